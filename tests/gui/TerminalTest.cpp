// The terminal window: the ring's lines and the host cursor, typing and its
// refusal during a patrol, the keys that only scroll, a member who scrolled
// back, and the text send that pastes and sends files line by line.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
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
#include "store/KavDoc.h"
#include "store/ProcessSettings.h"

namespace {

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
    GetProcessSettings().m_nWrapWidth = 10;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> parts;
    };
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

TEST(TextSendSource, AFileIsReadAsTextInPiecesOfAtMost1998Bytes)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("text.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "ab\r\ncd\n" << std::string(2000, 'x');
    CTextSendSource source;
    ASSERT_TRUE(source.OpenFile(path));
    EXPECT_EQ(source.GetTotal(), 2007u);
    std::string part;
    uint32_t before = 0;
    ASSERT_TRUE(source.TakeNextPart(part, before));
    EXPECT_EQ(part, "ab\r");
    ASSERT_TRUE(source.TakeNextPart(part, before));
    EXPECT_EQ(part, "cd\r");
    EXPECT_EQ(before, 4u);
    size_t rest = 0;
    while (source.TakeNextPart(part, before))
        rest += part.size() - (part.back() == '\r' ? 1 : 0);
    EXPECT_EQ(rest, 2000u);  // nothing lost between the pieces
    EXPECT_TRUE(source.IsExhausted());
    EXPECT_FALSE(CTextSendSource().OpenFile(dir.filePath("none").toStdString()));
}

class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_dir.path().toStdString());
        GetApp().m_pUiServices = &m_ui;
        SetHostInputSink([this](CKavDoc&, const std::string& bytes) {
            m_sent += bytes;
            return true;
        });
        m_doc.GetHostSession().m_bOnline = true;
    }
    void TearDown() override
    {
        SetHostInputSink(nullptr);
        m_frame.reset();
        if (CTextSendDlg* send = CTextSendDlg::GetRunning(m_doc))
            delete send;
        GetApp().m_pUiServices = nullptr;
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    CTermView& View()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CTermFrame>(m_doc);
            m_frame->resize(640, 200);
            m_frame->show();
            RunEventsFor(10);
        }
        return m_frame->GetView();
    }
    // Host text into the ring, with the hints the receive path gives.
    void HostWrites(const std::string& text)
    {
        CTermRing& ring = m_doc.m_TermRing;
        ring.SetViewUpdate([this](int32_t hint, int32_t value) {
            CUpdateHint object(value, 0, 0);
            m_doc.UpdateAllViews(nullptr, hint, &object);
        });
        ring.BeginConversion(false);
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
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&View(), &press);
    }

    QTemporaryDir m_dir;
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
}

TEST_F(Terminal, TypingDuringAPatrolIsRefusedUnlessTheTerminalAllowsIt)
{
    View();
    m_doc.GetHostSession().m_bAutoPatrol = true;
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
    m_doc.m_TermRing.Reset(60);
    for (int i = 0; i < 59; ++i)
        HostWrites("line " + std::to_string(i) + "\r\n");
    CTermView& view = View();
    view.UpdateAndFollow();
    ASSERT_TRUE(view.IsVerticalBarShown());
    const int bottom = view.FirstVisibleLine();
    for (int i = 0; i < 20; ++i)
        view.ScrollVert(SB_LINEUP);
    ASSERT_TRUE(view.IsNotAtEnd());
    const int back = view.FirstVisibleLine();
    const std::string shown = view.GetLine(back);
    HostWrites("new 1\r\nnew 2\r\nnew 3\r\nnew 4\r\nnew 5\r\n");  // the full ring scrolls by 5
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
    ASSERT_TRUE(RunEventsUntil([&] { return m_sent == "one\r"; }, 3000));
    send->OnReceived("ok\r\n", 4);
    EXPECT_EQ(m_sent, "one\rtwo\r");
    send->OnReceived("no line feed", 12);
    EXPECT_EQ(m_sent, "one\rtwo\r");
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
    send->OnReceived("\n", 1);
    EXPECT_EQ(m_sent, "1\r");
    EXPECT_TRUE(RunEventsUntil([&] { return !CTextSendDlg::IsRunning(m_doc); }, 3000));

    const std::string empty = dir.filePath("empty.txt").toStdString();
    std::ofstream(empty, std::ios::binary).flush();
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

TEST_F(Terminal, TheTextSendCommandSendsTheChosenFileAndRemembersItsFolder)
{
    std::strcpy(m_doc.GetHostSession().m_szUserID, "ABC12345");
    QTemporaryDir dir;
    const std::string path = dir.filePath("send.txt").toStdString();
    std::ofstream(path, std::ios::binary) << "hello\r\n";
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
    CPatrolLink::OnSendText(m_doc);
    EXPECT_EQ(offered, dir.path().toStdString());
    CPatrolLink::SetTextFileChooser([](const std::string&) { return std::string(); });
}

}  // namespace
