// The terminal window: the ring's lines and the host cursor, typing and its
// refusal during a patrol, the keys that only scroll, a member who scrolled
// back, and the text send that pastes and sends files line by line.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/TestUiServices.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "framework/qt/QtMessagePump.h"
#include "mailtext/Paragraph.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/HostInput.h"
#include "shell/PatrolLink.h"
#include "shell/TermFrame.h"
#include "shell/TermView.h"
#include "shell/TextSendDlg.h"
#include "shell/TextSendSource.h"
#include "shell/TextViewPrinting.h"
#include "store/KavDoc.h"
#include "store/ProcessSettings.h"

namespace {

// Empties the source as the send itself would: one TakeNextPart call per part, until it returns
// false. The byte position that comes back in before is ignored here; the file test below checks
// it.
std::vector<std::string> AllParts(CTextSendSource& source)
{
    std::vector<std::string> parts;
    std::string part;
    uint32_t before = 0;
    while (source.TakeNextPart(part, before))
        parts.push_back(part);
    return parts;
}

TEST(TextSendSource, EachLineGoesWithCrAndLongOnesInWrappedParts)
{
    CParagraph::ResetDefaults();
    // The wrap width and the paragraph defaults are process-wide, so both are set here and put
    // back at the end. A width of 10 left behind would wrap the text of later tests in the same
    // run.
    GetProcessSettings().m_nWrapWidth = 10;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> parts;
    };
    // A line's break, CR LF or LF, becomes a single CR, and a last line without a break gets none.
    // The tab after "a" fills up to column 8, so seven blanks stand before the "b". With width 10
    // the long line is cut after "aaaa bbbb ", and that piece gets a CR of its own although the
    // text has no break there.
    const std::vector<Case> cases = {
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", {"one\r", "two\r", "three\r"}},
        {"last line without a break", "one\r\ntwo", {"one\r", "two"}},
        {"LF alone", "one\ntwo\n", {"one\r", "two\r"}},
        {"a tab becomes blanks", "a\tb\r\n", {"a       b\r"}},
        {"a long line", "aaaa bbbb cccc dddd\r\n", {"aaaa bbbb \r", "cccc dddd\r"}},
    };
    for (const Case& c : cases) {
        CTextSendSource source;
        source.SetText(c.text);
        EXPECT_EQ(AllParts(source), c.parts) << c.name;
        EXPECT_TRUE(source.IsExhausted()) << c.name;
    }
    CParagraph::ResetDefaults();
    GetProcessSettings().Reset();
}

// Two short lines come first, with different breaks, then 2000 bytes without one. That run is
// longer than a single piece may be, so reading it has to go on across a piece boundary.
TEST(TextSendSource, AFileIsReadAsTextInPiecesOfAtMost1998Bytes)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("text.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "ab\r\ncd\n" << std::string(2000, 'x');
    CTextSendSource source;
    ASSERT_TRUE(source.OpenFile(path));
    // 4 bytes for "ab" with CR LF, 3 for "cd" with LF, and the 2000: the total counts the file's
    // bytes as stored, not what is sent.
    EXPECT_EQ(source.GetTotal(), 2007u);
    std::string part;
    uint32_t before = 0;
    ASSERT_TRUE(source.TakeNextPart(part, before));
    EXPECT_EQ(part, "ab\r");
    ASSERT_TRUE(source.TakeNextPart(part, before));
    EXPECT_EQ(part, "cd\r");
    // The position is also in file bytes: "ab" and its CR LF make 4, although only 3 bytes were
    // handed out for them.
    EXPECT_EQ(before, 4u);
    size_t rest = 0;
    // A CR at the end of a part may have been added by wrapping, so it is not counted. The file's
    // tail has no CR of its own, which makes the sum exactly the number of x's.
    while (source.TakeNextPart(part, before))
        rest += part.size() - (part.back() == '\r' ? 1 : 0);
    EXPECT_EQ(rest, 2000u);  // nothing lost between the pieces
    EXPECT_TRUE(source.IsExhausted());
    EXPECT_FALSE(CTextSendSource().OpenFile(dir.filePath("none").toStdString()));
}

// The comparison has to go by characters, not bytes, and both texts must end together: "ab" does
// not match "abc".
TEST(TextFind, CaseIsIgnoredOnlyForSingleByteLetters)
{
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC", true},
        {"abc", "abd", false},
        {"ab", "abc", false},
        {Sjis("ア"), Sjis("ア"), true},
        // 0x83 0x61 and 0x83 0x41 are two characters whose second bytes look
        // like "a" and "A".
        {"\x83\x61", "\x83\x41", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameTextNoCase(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Codes are read from left to right, so "&&" is used up as a plain "&" and the "p" after it is no
// longer a page code. An unknown code and a lone "&" at the end stay as written. The time has
// two-digit hours and minutes without seconds, and the result is cut at 255 bytes.
TEST(Printing, TheHeaderAndFooterCodes)
{
    // A fixed time keeps the expected text independent of the clock. The one-digit hour and minute
    // show the leading zeros.
    const QDateTime when(QDate(2026, 12, 27), QTime(9, 5, 30));
    struct Case {
        std::string format, expanded;
    };
    const std::vector<Case> cases = {
        {"&s", "TITLE"},
        {Sjis("&p ページ"), Sjis("3 ページ")},
        {"&&p", "&p"},
        {"&x&", "&x&"},
        {"&t", "09:05"},
        {std::string(300, 'a'), std::string(255, 'a')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPrintFormat(c.format, "TITLE", 3, when), c.expanded) << c.format;
}

TEST(Printing, RowsForTheBodyAfterTheMarginsHeaderAndFooter)
{
    // 1100 pixels at 100 per inch less 40 mm of margins (160 pixels): 47 rows.
    PrintLayout layout = ComputePrintLayout(1100, 100, 20, 20, 20, true, true, 100);
    EXPECT_TRUE(layout.ok);
    EXPECT_EQ(layout.rowsPerPage, 47);
    EXPECT_EQ(layout.bodyRows, 43);
    EXPECT_EQ(layout.bodyRow, 2);
    EXPECT_EQ(layout.pages, 3);
    // Without header and footer all 47 rows are body, and 94 lines fill exactly two pages; no
    // empty third page may follow.
    layout = ComputePrintLayout(1100, 100, 20, 20, 20, false, false, 94);
    EXPECT_EQ(layout.bodyRow, 0);
    EXPECT_EQ(layout.pages, 2);
    // 250 less 160 leaves 90 pixels, or 4 whole rows, and header and footer use them all.
    EXPECT_FALSE(ComputePrintLayout(250, 100, 20, 20, 20, true, true, 10).ok);  // no body row left
}

// A document with an open line but no host: typed and pasted bytes end up in m_sent, and
// HostWrites plays the receiving side. The window is made only when a test first calls View(), so
// text can be in the ring before it exists.
class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_dir.path().toStdString());
        GetApp().m_pUiServices = &m_ui;
        // Stands in for the connection. The sink is process-wide and captures this fixture, so
        // TearDown has to remove it before the fixture goes.
        SetHostInputSink([this](CKavDoc&, const std::string& bytes) {
            m_sent += bytes;
            return true;
        });
        // Sending text is refused while the line is closed, so the tests start online.
        m_doc.GetHostSession().m_bOnline = true;
    }
    void TearDown() override
    {
        // The order matters: the sink goes first because it points into this fixture, then the
        // window and a text send still running, which both work on m_doc. The queue is emptied
        // while the document still exists, so no posted message is left to arrive after it.
        SetHostInputSink(nullptr);
        m_frame.reset();
        if (CTextSendDlg* send = CTextSendDlg::GetRunning(m_doc))
            delete send;
        GetApp().m_pUiServices = nullptr;
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    // Some tests call this only for its effect, to have the window there before they send keys or
    // change the session.
    CTermView& View()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CTermFrame>(m_doc);
            // A low window shows only a few lines, so the scrolling tests have something to
            // scroll.
            m_frame->resize(640, 200);
            m_frame->show();
            // Lets the show and resize events take effect before a test reads line counts or
            // scroll positions.
            RunEventsFor(10);
        }
        return m_frame->GetView();
    }
    // Host text into the ring, with the hints the receive path gives.
    void HostWrites(const std::string& text)
    {
        CTermRing& ring = m_doc.m_TermRing;
        // Each hint from the ring goes to the document's views at once, so a view is already up to
        // date when HostWrites returns. The callback is set again on every call.
        ring.SetViewUpdate([this](int32_t hint, int32_t value) {
            CUpdateHint object(value, 0, 0);
            m_doc.UpdateAllViews(nullptr, hint, &object);
        });
        ring.BeginConversion(false);
        // LF and CR move the cursor separately, as on a terminal: a text needs "\r\n" to start the
        // next line at its first column.
        for (char c : text) {
            if (c == '\n')
                ring.LineFeed();
            else if (c == '\r')
                ring.CarriageReturn();
            else
                ring.PutChar(static_cast<uint8_t>(c));
        }
        ring.EndConversion();
    }
    void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The event is delivered directly and handled before this returns, so m_sent can be
        // checked right after. Delivered this way it skips Qt's shortcut handling, which is why
        // claiming a key is tested with a ShortcutOverride event of its own. Keys without a
        // character pass an empty text.
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&View(), &press);
    }

    QTemporaryDir m_dir;
    // The pump and the UI services hold on to the queue, so it must be declared before them and is
    // destroyed after them.
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CTestUiServices m_ui{m_queue};
    CKavDoc m_doc;
    std::unique_ptr<CTermFrame> m_frame;
    std::string m_sent;
};

TEST_F(Terminal, ShowsTheRingUpToTheCursorLineWithTheHostCursorAsCaret)
{
    HostWrites("login: ");
    EXPECT_EQ(View().GetLineCount(), 1);
    EXPECT_EQ(View().GetLine(0), "login: ");
    // A TextPoint is column first, then line: the cursor stands after the seven characters of
    // "login: ".
    EXPECT_EQ(View().GetCaretPos(), (TextPoint{7, 0}));
    HostWrites("\r\nPassword:");
    EXPECT_EQ(View().GetLineCount(), 2);
    EXPECT_EQ(View().GetLine(1), "Password:");
    EXPECT_EQ(m_frame->windowTitle(), Screen("ﾀｰﾐﾅﾙ"));
}

TEST_F(Terminal, TypedKeysGoToTheHostAndTheCaretKeysOnlyScroll)
{
    View();
    Key(Qt::Key_A, QStringLiteral("a"));
    Key(Qt::Key_Return, QStringLiteral("\r"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Left);
    Key(Qt::Key_Home, {}, Qt::ControlModifier);
    EXPECT_EQ(m_sent, "a\r");
    EXPECT_EQ(View().GetCaretPos(), (TextPoint{0, 0}));  // the host cursor did not move
    // Esc scrolls to the newest line, and its character still reaches the host.
    Key(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(m_sent, "a\r\x1b");
    // The view claims typed letters before the menus do, but not Alt with a
    // letter: that opens the menu.
    for (const auto& [mods, claimed] : {std::pair{Qt::KeyboardModifiers(Qt::NoModifier), true},
                                        std::pair{Qt::KeyboardModifiers(Qt::AltModifier), false}}) {
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, mods, QStringLiteral("f"));
        // A new key event starts out accepted. Only by ignoring it first does the result show what
        // the view decided.
        override.ignore();
        QApplication::sendEvent(&View(), &override);
        EXPECT_EQ(override.isAccepted(), claimed) << mods.toInt();
    }
}

TEST_F(Terminal, TypingDuringAPatrolIsRefusedUnlessTheTerminalAllowsIt)
{
    View();
    m_doc.GetHostSession().m_bAutoPatrol = true;
    // Read before the key, the count is also the index of the entry the refusal will add.
    const int before = m_doc.GetEventLog().GetEventLogCount();
    Key(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(m_sent, "");
    ASSERT_EQ(m_doc.GetEventLog().GetEventLogCount(), before + 1);
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogEntry(before)->m_strText, Sjis("自動巡回中の入力は禁止されています。"));
    EXPECT_EQ(m_ui.BeepCount(), 1u);
    m_doc.m_bTermInputDuringPatrol = 1;
    Key(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(m_sent, "a");
    m_doc.GetHostSession().m_bAutoPatrol = false;
}

TEST_F(Terminal, AMemberWhoScrolledBackKeepsSeeingTheSameLines)
{
    // With room for 60 lines, 59 written lines and the cursor's line fill the ring exactly, so
    // every further line feed drops the oldest line.
    m_doc.m_TermRing.Reset(60);
    for (int i = 0; i < 59; ++i)
        HostWrites("line " + std::to_string(i) + "\r\n");
    CTermView& view = View();
    view.UpdateAndFollow();
    ASSERT_TRUE(view.IsVerticalBarShown());
    const int bottom = view.FirstVisibleLine();
    // Twenty lines back is well clear of the end, so the five new lines cannot bring the view back
    // to it.
    for (int i = 0; i < 20; ++i)
        view.ScrollVert(SB_LINEUP);
    ASSERT_TRUE(view.IsNotAtEnd());
    const int back = view.FirstVisibleLine();
    const std::string shown = view.GetLine(back);
    HostWrites("new 1\r\nnew 2\r\nnew 3\r\nnew 4\r\nnew 5\r\n");  // the full ring scrolls by 5
    // Five lines fell off the top, so the same text now has an index lower by 5. Keeping the old
    // index would make the text jump under the reader.
    EXPECT_EQ(view.FirstVisibleLine(), back - 5);
    EXPECT_EQ(view.GetLine(view.FirstVisibleLine()), shown);
    // At the end again, the view follows the newest line.
    view.ScrollVert(SB_BOTTOM);
    EXPECT_FALSE(view.IsNotAtEnd());
    HostWrites("more\r\n");
    EXPECT_EQ(view.FirstVisibleLine(), view.verticalScrollBar()->maximum());
    EXPECT_GE(view.FirstVisibleLine(), bottom - 5);
}

TEST_F(Terminal, APasteGoesLineByLineEachAfterTheHostsLineFeed)
{
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));
    ASSERT_TRUE(View().Paste());
    CTextSendDlg* send = CTextSendDlg::GetRunning(m_doc);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->windowTitle(), Screen("貼り付け"));
    EXPECT_EQ(send->GetSourceName(), Screen("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"));
    EXPECT_FALSE(View().Paste());  // one text send at a time
    // The first line goes out from the event loop, not from within Paste().
    ASSERT_TRUE(RunEventsUntil([&] { return m_sent == "one\r"; }, 3000));
    // A line feed from the host releases exactly one more line; received text without one releases
    // nothing.
    send->OnReceived("ok\r\n", 4);
    EXPECT_EQ(m_sent, "one\rtwo\r");
    send->OnReceived("no line feed", 12);
    EXPECT_EQ(m_sent, "one\rtwo\r");
    // Skip sends the next line without waiting for the host. "three" has no break in the
    // clipboard, so it goes without a CR, and as the last part it finishes the send.
    send->Skip();
    EXPECT_EQ(m_sent, "one\rtwo\rthree");
    EXPECT_TRUE(send->IsFinished());
    EXPECT_EQ(send->GetPercent(), 100);
    EXPECT_TRUE(RunEventsUntil([&] { return !CTextSendDlg::IsRunning(m_doc); }, 3000));
    const int count = m_doc.GetEventLog().GetEventLogCount();
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogEntry(count - 1)->m_strText, Sjis("ﾃｷｽﾄ送信が終了しました"));
}

TEST_F(Terminal, ACancelledSendSendsNothingMoreAndAnEmptyFileIsTold)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "1\r\n2\r\n3\r\n";
    CTextSendDlg* send = CTextSendDlg::StartTextSend(m_doc, path);
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(RunEventsUntil([&] { return m_sent == "1\r"; }, 3000));
    send->Cancel();
    // The dialog is still there right after Cancel and leaves only when events run, so it can be
    // given a line feed that would otherwise have sent "2".
    send->OnReceived("\n", 1);
    EXPECT_EQ(m_sent, "1\r");
    EXPECT_TRUE(RunEventsUntil([&] { return !CTextSendDlg::IsRunning(m_doc); }, 3000));

    const std::string empty = dir.filePath("empty.txt").toStdString();
    std::ofstream(empty, std::ios::binary).flush();
    // An empty file still starts a send; the message comes while events run, and then the dialog
    // closes by itself.
    ASSERT_NE(CTextSendDlg::StartTextSend(m_doc, empty), nullptr);
    EXPECT_TRUE(RunEventsUntil([&] { return !CTextSendDlg::IsRunning(m_doc); }, 3000));
    ASSERT_TRUE(m_ui.WasAsked(18211));
    EXPECT_EQ(m_ui.GetAsked().back().request.text, empty + Sjis(" は空です。"));
    EXPECT_EQ(m_sent, "1\r");
}

TEST_F(Terminal, PasteAndDropNeedAnOpenLineAndNoPatrol)
{
    QApplication::clipboard()->setText(QStringLiteral("x"));
    View();
    m_doc.GetHostSession().m_bOnline = false;
    EXPECT_FALSE(View().CanSendText());
    EXPECT_FALSE(View().Paste());
    m_doc.GetHostSession().m_bOnline = true;
    m_doc.GetHostSession().m_bAutoPatrol = true;
    EXPECT_FALSE(View().CanSendText());
    m_doc.GetHostSession().m_bAutoPatrol = false;
    EXPECT_TRUE(View().CanSendText());
}

TEST_F(Terminal, FindGoesOnFromAFoundTextAndAMissIsLogged)
{
    HostWrites("alpha one\r\nbeta ALPHA\r\ngamma\r\n");
    CTermView& view = View();
    ASSERT_TRUE(view.FindNext("alpha", true, false));
    TextPoint from, to;
    view.GetOrderedSelection(from, to);
    EXPECT_EQ(from, (TextPoint{0, 0}));
    EXPECT_EQ(to, (TextPoint{5, 0}));
    ASSERT_TRUE(view.FindNext("alpha", true, false));  // past the one found
    view.GetOrderedSelection(from, to);
    EXPECT_EQ(from, (TextPoint{5, 1}));
    ASSERT_TRUE(view.FindNext("alpha", false, false));
    view.GetOrderedSelection(from, to);
    EXPECT_EQ(from, (TextPoint{0, 0}));

    const int before = m_doc.GetEventLog().GetEventLogCount();
    // The second argument is the direction, true for down, and the third asks for matching case.
    EXPECT_FALSE(view.FindNext("GAMMA", false, true));  // only in another case
    ASSERT_EQ(m_doc.GetEventLog().GetEventLogCount(), before + 1);
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogEntry(before)->m_strText, Sjis("GAMMA が見つかりません"));
    EXPECT_EQ(m_ui.BeepCount(), 1u);
    // The text is kept for the next search even though it was not found.
    EXPECT_EQ(GetTextFindState().lastText, "GAMMA");
    EXPECT_TRUE(view.FindNext("ALPHA", false, true));  // from the end, upwards
}

TEST_F(Terminal, AMatchNeverStartsOnTheSecondByteOfACharacter)
{
    // The literal is split because "b" and "c" are hex digits: written together, they would be
    // read as part of the \x61 escape. The bytes do contain "abc", but its "a" is the second half
    // of a two-byte character.
    HostWrites("\x83\x61" "bc\r\n");
    EXPECT_FALSE(View().FindText("abc", true, false));
    EXPECT_TRUE(View().FindText("bc", true, false));
}

TEST_F(Terminal, PrintsAllLinesOrTheSelection)
{
    m_doc.m_TermRing.Reset(400);
    for (int i = 0; i < 300; ++i)
        HostWrites("line " + std::to_string(i) + "\r\n");
    QTemporaryDir dir;
    const auto pages = [&](bool selection) {
        const QString path = dir.filePath(selection ? "selection.pdf" : "all.pdf");
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_TRUE(PrintTextView(View(), "T", printer, selection));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Counts the page objects in the PDF. The [^s] leaves out the "/Pages" node, which is not
        // a page, and Latin-1 turns every byte into one character, so binary data cannot upset the
        // search.
        return static_cast<int>(QString::fromLatin1(file.readAll())
                                    .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    };
    EXPECT_GT(pages(false), 2);
    View().SetSelection({2, 10}, {4, 12});
    EXPECT_EQ(pages(true), 1);
}

TEST_F(Terminal, TheTextSendCommandSendsTheChosenFileAndRemembersItsFolder)
{
    std::strcpy(m_doc.GetHostSession().m_szUserID, "ABC12345");
    QTemporaryDir dir;
    const std::string path = dir.filePath("send.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "hello\r\n";
    // A value the command would not pass, so the empty folder checked below proves that the
    // chooser was really called.
    std::string offered = "none";
    CPatrolLink::SetTextFileChooser([&](const std::string& folder) {
        offered = folder;
        return path;
    });
    EXPECT_TRUE(CPatrolLink::CanSendText(m_doc));
    CPatrolLink::OnSendText(m_doc);
    EXPECT_EQ(offered, "");
    EXPECT_TRUE(RunEventsUntil([&] { return m_sent == "hello\r"; }, 3000));
    EXPECT_TRUE(RunEventsUntil([&] { return !CTextSendDlg::IsRunning(m_doc); }, 3000));
    // The chooser gives the same file again, so this starts a second send, which TearDown removes.
    CPatrolLink::OnSendText(m_doc);
    EXPECT_EQ(offered, dir.path().toStdString());
    // The chooser above refers to this test's local variables and must be replaced before they go.
    // The checks here are all EXPECT, so a failing one does not skip this line.
    CPatrolLink::SetTextFileChooser([](const std::string&) { return std::string(); });
}

}  // namespace
