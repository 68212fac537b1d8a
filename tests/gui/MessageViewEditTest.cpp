// Editing a composed entry in the message pane with keys, commands and drag
// and drop, and what the entry holds afterwards; the caret and selection
// commands of a message read from the host; printing the pane.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "BrowserFixture.h"
#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/CaretCommands.h"
#include "framework/TestUiServices.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/TextView.h"
#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "mailtext/TemplateFields.h"
#include "shell/BrowserDefaults.h"
#include "shell/InsertFieldDlg.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "shell/TextViewPrinting.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

namespace {

// Binary mode keeps line ends as stored, so tests can compare exact bytes. A file that can't be
// opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test a received message in the room and two unsent mails in the mail place, the first
// holding "abcd" and "efgh". Points are written {column, line}, both from 0, and columns count
// code page 932 bytes, so a kanji takes two.
class MessageViewEditFixture : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The documents hold code page 932 text while Qt's clipboard holds Unicode, so pasted text
        // is converted here. The reader is static and outlives the fixture object unless TearDown
        // clears it.
        CComDoc::SetClipboardReader([]() -> std::optional<std::string> {
            return Utf8ToCp932(QApplication::clipboard()->text().toStdString());
        });
        CItemArray* room = m_doc->LoadContents2(m_doc->GetItem(m_room));
        ASSERT_NE(room, nullptr);
        m_message = AddEntry(*room, 0, 4, "read", "一行目のテキスト\r\nsecond line\r\nthird\r\n");
        ASSERT_TRUE(m_doc->SaveContents(room));
        m_doc->ReleaseContents(room);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
        ASSERT_NE(list, nullptr);
        // The number and kind given here are the key under which GetComDoc finds the entry's text.
        // The second mail gets number 8 and so a text of its own.
        m_composed = list->InsertItem(0, kNumber, 0, "", Sjis("送るメール").c_str(), KIND_MAIL_TO_SEND, 0);
        m_other = list->InsertItem(0, kNumber + 1, 0, "", "other", KIND_MAIL_TO_SEND, 0);
        ASSERT_NE(CComDoc::From(m_doc->GetComDoc(kNumber, KIND_MAIL_TO_SEND)), nullptr);
        ResetText();
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
    }
    void TearDown() override
    {
        // Both hooks are static, and a runner set by DropAt refers to a view of the finished test,
        // so they are cleared before the base tears down.
        CMsgView::SetDragRunner(nullptr);
        CComDoc::SetClipboardReader(nullptr);
        BrowserFixture::TearDown();
    }
    // The composed entry's text as every test starts from it.
    void ResetText()
    {
        CComDoc* text = CComDoc::From(m_doc->GetComDoc(kNumber, KIND_MAIL_TO_SEND));
        // The end lies far past any text these tests make, so the whole text goes, whatever the
        // last case left.
        text->DeleteRange({0, 0}, {999, 999});
        // Goes in with "\r\n" but reads back from GetText with "\n" alone. GetSelectedText, in
        // contrast, gives "\r\n".
        text->InsertTextBlock({0, 0}, "abcd\r\nefgh", false);
        text->DoFileSave();
    }
    CSplitterFrame* Open(int32_t place, int32_t entry)
    {
        // Opens a new browser window per call, so a test can hold a reader and a composer side by
        // side. The place has to be selected before the entry, which is looked up in it.
        CSplitterFrame* frame = OpenBrowser();
        EXPECT_TRUE(frame->GetPlaceView()->SelectItem(place));
        EXPECT_TRUE(frame->GetSubView()->SelectMessage(entry));
        frame->GetMsgView()->setFocus();
        return frame;
    }
    CSplitterFrame* OpenComposed() { return Open(m_mail, m_composed); }
    static std::string Text(CSplitterFrame* frame) { return frame->GetComDoc()->GetText(); }
    static void Keys(CMsgView& view, std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys)
    {
        for (const auto& [key, mods] : keys)
            QTest::keyClick(&view, key, mods);
    }
    // Reads the file on disk rather than the document in memory, so it shows what has really been
    // saved.
    std::string StoredText() const { return ReadFile(m_doc->GetComDoc(kNumber, KIND_MAIL_TO_SEND)->GetPathName()); }

    static constexpr int32_t kNumber = 7;
    int32_t m_message = -1, m_composed = -1, m_other = -1;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

TEST_F(MessageViewEditFixture, TypedTextGoesIntoTheEntryAndIsStoredWhenTheMemberMovesOn)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    // Mode 2 is an entry that can be edited; a message that is only read shows mode 1.
    ASSERT_EQ(frame->GetMode(), 2);
    Keys(view, {{Qt::Key_End, Qt::ControlModifier}});
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{4, 1}));
    QTest::keyClicks(&view, "ij");
    QTest::keyClick(&view, Qt::Key_Return);
    // What an input method hands over comes as one text.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("日本語"));
    QApplication::sendEvent(&view, &typed);
    // One Backspace takes both bytes of the last character, leaving two of the three typed.
    QTest::keyClick(&view, Qt::Key_Backspace);
    Keys(view, {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Delete, kNone}});
    EXPECT_EQ(Text(frame), "bcd\nefghij\n" + Sjis("日本"));
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{0, 0}));

    // Moving to another entry stores the text in the entry's file and its
    // line count in the entry.
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_other));
    EXPECT_EQ(StoredText(), "bcd\nefghij\n" + Sjis("日本"));
    CItemArray* list = frame->GetCurrentPlace();
    // The three lines are "bcd", "efghij" and the Japanese one.
    EXPECT_EQ(list->GetNewCount(m_composed), 3);
    EXPECT_TRUE(list->m_bModified);
}

TEST_F(MessageViewEditFixture, CaretCommandsEndASelectionAtTheEndTheyPointTo)
{
    struct Case {
        const char* name;
        bool composed;
        Qt::Key plain;
        TextPoint caret;
    };
    // Shift+Right twice from column 1, then a plain key.
    const Case cases[] = {
        {"composed, left goes to the start", true, Qt::Key_Left, {1, 0}},
        {"composed, right goes to the end", true, Qt::Key_Right, {3, 0}},
        {"composed, down stays at the end", true, Qt::Key_Down, {3, 0}},
        {"read, left moves from the caret", false, Qt::Key_Left, {2, 0}},
        {"read, right moves from the caret", false, Qt::Key_Right, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitterFrame* frame = c.composed ? OpenComposed() : Open(m_room, m_message);
        CMsgView& view = *frame->GetMsgView();
        if (!c.composed)
            Keys(view, {{Qt::Key_Down, kNone}});  // the second line is ASCII
        // Selects columns 1 to 3 with the caret at 3. In a composed text Left then goes to 1 and
        // Right to 3, the ends of the selection; in a read message the caret steps on from 3, to 2
        // or 4.
        Keys(view, {{Qt::Key_Home, kNone}, {Qt::Key_Right, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}});
        EXPECT_TRUE(view.HasSelection());
        Keys(view, {{c.plain, kNone}});
        EXPECT_FALSE(view.HasSelection());
        TextPoint expected = c.caret;
        if (!c.composed)
            expected.line += 1;
        EXPECT_EQ(view.GetCaretPos(), expected);
        // Closes the window so that the next case starts with a fresh caret. The text needs no
        // reset, as these keys change nothing in it.
        delete frame;
    }
}

TEST_F(MessageViewEditFixture, ShiftingBackOverTheStartEndsTheSelection)
{
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    // A double-byte character is one step.
    Keys(view, {{Qt::Key_Right, kShift}});
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.GetSelectedText(false), Sjis("一"));
    // Back at the anchor the range is empty, and an empty range counts as no selection.
    Keys(view, {{Qt::Key_Left, kShift}});
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{0, 0}));
}

TEST_F(MessageViewEditFixture, TypingOverASelectionIsUndoneInOneStep)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    CComDoc& text = *frame->GetComDoc();
    // Selects "bc". Typing X deletes it and inserts the letter, and a single undo has to reverse
    // both.
    Keys(view, {{Qt::Key_Right, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}});
    QTest::keyClick(&view, 'X');
    EXPECT_EQ(text.GetText(), "aXd\nefgh");
    view.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(text.GetText(), "abcd\nefgh");
    view.OnCmdMsg(ID_EDIT_REDO, nullptr);
    EXPECT_EQ(text.GetText(), "aXd\nefgh");

    // Backspace over a selection only deletes it, as an undo step of its own.
    Keys(view, {{Qt::Key_Home, kNone}, {Qt::Key_End, kShift}, {Qt::Key_Backspace, kNone}});
    // Shift+End stops before the line break, so the emptied line stays.
    EXPECT_EQ(text.GetText(), "\nefgh");
    // Returns to "aXd", not "abcd": the deletion must not merge with the typing before it.
    view.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(text.GetText(), "aXd\nefgh");
}

TEST_F(MessageViewEditFixture, TabOverASelectionIndentsItsLinesAndShiftTabTakesThemBack)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    Keys(view, {{Qt::Key_Right, kNone}, {Qt::Key_Down, kShift}});
    Keys(view, {{Qt::Key_Tab, kNone}});
    EXPECT_EQ(Text(frame), "\tabcd\n\tefgh");
    // The selection has to survive the indent, since the Shift+Tab that follows works on the same
    // lines.
    EXPECT_TRUE(view.HasSelection());
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    Keys(view, {{Qt::Key_Backtab, kShift}});
    EXPECT_EQ(Text(frame), "abcd\nefgh");
    // Without a selection Shift+Tab only moves the caret to the previous stop.
    Keys(view, {{Qt::Key_Home, kNone}, {Qt::Key_End, kNone}});
    ASSERT_EQ(view.GetCaretPos().column, 4);
    Keys(view, {{Qt::Key_Backtab, kShift}});
    EXPECT_EQ(Text(frame), "abcd\nefgh");
    // From column 4 the previous tab stop is column 0.
    EXPECT_EQ(view.GetCaretPos().column, 0);
}

TEST_F(MessageViewEditFixture, ADoubleByteCharacterTypedInTwoHalvesGoesInOnce)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    const std::string kanji = Sjis("字");
    // The cast keeps the lead byte positive where char is signed. This first half is held back, so
    // the text stays unchanged until its partner arrives.
    view.TypeChar(static_cast<uint8_t>(kanji[0]));
    EXPECT_EQ(frame->GetComDoc()->GetText(), "abcd\nefgh");
    view.TypeChar(static_cast<uint8_t>(kanji[1]));
    EXPECT_EQ(frame->GetComDoc()->GetText(), kanji + "abcd\nefgh");
    // One character, but two columns. The undo below takes both bytes together, so no half
    // character can remain.
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{2, 0}));
    view.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(frame->GetComDoc()->GetText(), "abcd\nefgh");
}

TEST_F(MessageViewEditFixture, CutAndPasteGoThroughTheClipboard)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    Keys(view, {{Qt::Key_Right, kNone}, {Qt::Key_Down, kShift}});
    EXPECT_EQ(view.GetSelectedText(false), "bcd\r\ne");
    view.OnCmdMsg(ID_EDIT_CUT, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "bcd\r\ne");
    EXPECT_EQ(Text(frame), "afgh");
    Keys(view, {{Qt::Key_End, Qt::ControlModifier}});
    view.OnCmdMsg(ID_EDIT_PASTE, nullptr);
    EXPECT_EQ(Text(frame), "afghbcd\ne");
    // The pasted text ends with "e" on a new line, which puts the caret behind it at column 1.
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{1, 1}));
    // One undo takes the whole paste back.
    view.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(Text(frame), "afgh");
}

TEST_F(MessageViewEditFixture, ALockedTextBeepsAndKeepsItsText)
{
    CSplitterFrame* frame = OpenComposed();
    CMsgView& view = *frame->GetMsgView();
    frame->GetComDoc()->m_bLocked = true;
    // The count runs on from earlier beeps, so the difference is what matters: two letters,
    // Delete, Backspace and one insert make 5. A refused insert beeps once, not once per
    // character.
    const size_t beeps = m_scope.Ui().BeepCount();
    QTest::keyClicks(&view, "zz");
    Keys(view, {{Qt::Key_Delete, kNone}, {Qt::Key_Backspace, kNone}});
    view.InsertTextAtCaret("quote");
    EXPECT_EQ(Text(frame), "abcd\nefgh");
    EXPECT_EQ(m_scope.Ui().BeepCount(), beeps + 5);
    frame->GetComDoc()->m_bLocked = false;
}

TEST_F(MessageViewEditFixture, AReadMessageTakesNoTyping)
{
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    ASSERT_EQ(frame->GetMode(), 1);
    QTest::keyClicks(&view, "zz");
    view.InsertTextAtCaret("quote");
    EXPECT_EQ(frame->GetMessageLine(0), Sjis("一行目のテキスト"));
    // Passing a CCmdUI asks for the command's state; passing nullptr, as other tests do, carries
    // the command out.
    CCmdUI paste(ID_EDIT_PASTE);
    view.OnCmdMsg(ID_EDIT_PASTE, &paste);
    EXPECT_FALSE(paste.m_bEnabled);
}

// ---- Drag and drop

class MessageViewDragFixture : public MessageViewEditFixture {
protected:
    // Drops what the drag carries at a text point of the target view, with
    // the keys held, and gives the outcome back to the source.
    void DropAt(CMsgView& target, TextPoint at, Qt::KeyboardModifiers mods)
    {
        // Nothing is dropped yet: the runner stands in for the drag loop and is called when a view
        // starts a drag. DropAt therefore has to come before DragSelection, and the target must
        // live until then.
        CMsgView::SetDragRunner([&target, at, mods](QDrag& drag) {
            // The small offset puts the point inside the character cell instead of on its edge.
            const QPointF p = target.TextToClient(at) + QPoint(1, 4);
            // The drop goes where the drag entered.
            QDragEnterEvent enter(p.toPoint(), Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, mods);
            QApplication::sendEvent(target.viewport(), &enter);
            // A refused enter ends the drag without a drop event, and the source learns that
            // nothing was taken.
            if (!enter.isAccepted())
                return Qt::IgnoreAction;
            QDropEvent drop(p, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, mods);
            QApplication::sendEvent(target.viewport(), &drop);
            // The source needs the action to know whether its text was moved, and must go, or was
            // copied.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        });
    }
    // Makes the mouse gesture that starts a drag: a press inside the selection, a move with the
    // button held, a release. The view must have a selection when this is called.
    static void DragSelection(CMsgView& source)
    {
        TextPoint from, to;
        source.GetOrderedSelection(from, to);
        const QPoint press = source.TextToClient(from) + QPoint(2, 4);
        QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, press);
        // The event names no button as the cause but the left one as held, as Qt does for real
        // moves. The 30 pixels lie well past Qt's default start distance of 10.
        QMouseEvent move(QEvent::MouseMove, press + QPoint(30, 0), source.viewport()->mapToGlobal(press + QPoint(30, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source.viewport(), &move);
        QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 0));
    }
};

TEST_F(MessageViewDragFixture, WithinAComposedTextADragMovesCtrlCopiesAndOntoItselfDoesNothing)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers mods;
        TextPoint at;
        std::string text;
    };
    // "bc" of the first line is dragged.
    const Case cases[] = {
        {"plain: moved", Qt::NoModifier, {2, 1}, "ad\nefbcgh"},
        {"ctrl: copied", Qt::ControlModifier, {2, 1}, "abcd\nefbcgh"},
        {"onto itself", Qt::NoModifier, {2, 0}, "abcd\nefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitterFrame* frame = OpenComposed();
        CMsgView& view = *frame->GetMsgView();
        // Selects columns 1 to 3. The third case drops at column 2 of the same line, inside the
        // selection, and has to leave the text alone.
        Keys(view, {{Qt::Key_Right, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}});
        DropAt(view, c.at, c.mods);
        DragSelection(view);
        EXPECT_EQ(Text(frame), c.text);
        delete frame;
        // Dropping changes the shared entry, so its text is put back for the next case.
        ResetText();
    }
}

TEST_F(MessageViewDragFixture, TextDraggedFromAReadMessageIsCopiedAndTheMessageKeepsIt)
{
    CSplitterFrame* source = Open(m_room, m_message);
    CSplitterFrame* target = OpenComposed();
    CMsgView& from = *source->GetMsgView();
    Keys(from, {{Qt::Key_Down, kNone}, {Qt::Key_End, kShift}});
    ASSERT_EQ(from.GetSelectedText(false), "second line");
    // Column 4 is the end of "abcd". No key is held, which within a composed text would mean a
    // move, yet the read message has to keep its line.
    DropAt(*target->GetMsgView(), {4, 0}, Qt::NoModifier);
    DragSelection(from);
    EXPECT_EQ(Text(target), "abcdsecond line\nefgh");
    EXPECT_EQ(source->GetMessageLine(1), "second line");
    // The dropped text is the target's selection.
    EXPECT_EQ(target->GetMsgView()->GetSelectedText(false), "second line");
}

TEST_F(MessageViewDragFixture, NothingDropsOnAReadMessageOrALockedText)
{
    CSplitterFrame* reader = Open(m_room, m_message);
    CSplitterFrame* composed = OpenComposed();
    CMsgView& view = *composed->GetMsgView();
    Keys(view, {{Qt::Key_Right, kShift}});
    DropAt(*reader->GetMsgView(), {0, 0}, Qt::NoModifier);
    DragSelection(view);
    EXPECT_EQ(Text(composed), "abcd\nefgh");
    EXPECT_EQ(reader->GetMessageLine(0), Sjis("一行目のテキスト"));
    // Even a refused drag ends the selection in the source view.
    EXPECT_FALSE(view.HasSelection());

    // While the patrol sends it, the composed text takes no drop either.
    CMsgView& from = *reader->GetMsgView();
    Keys(from, {{Qt::Key_Right, kShift}});
    // The lock now guards the view that accepted drops in the tests above, so a refusal here comes
    // from the lock and not from the entry's kind.
    composed->GetComDoc()->m_bLocked = true;
    DropAt(view, {0, 0}, Qt::NoModifier);
    DragSelection(from);
    composed->GetComDoc()->m_bLocked = false;
    EXPECT_EQ(Text(composed), "abcd\nefgh");
}

TEST_F(MessageViewEditFixture, TheContextMenuOffersWhatTheShownTextTakes)
{
    // Maps each label to its enabled state. A label that is missing makes at() throw and fails the
    // test, so count() is used where an item must be absent.
    const auto texts = [](QMenu& menu) {
        std::map<std::string, bool> enabled;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                enabled[action->text().toStdString()] = action->isEnabled();
        return enabled;
    };
    CSplitterFrame* reader = Open(m_room, m_message);
    std::unique_ptr<QMenu> read = reader->GetMsgView()->BuildContextMenu();
    std::map<std::string, bool> items = texts(*read);
    EXPECT_FALSE(items.at("ｺﾋﾟｰ"));  // nothing selected
    EXPECT_TRUE(items.at("すべて選択"));
    EXPECT_TRUE(items.at("印刷"));
    // A read message has no paste item at all, not a disabled one.
    EXPECT_EQ(items.count("貼り付け"), 0u);
    // The attachment popups of a mail without attachments offer nothing.
    for (QAction* action : read->actions())
        if (action->menu() != nullptr && action->text() == QString::fromUtf8("添付ﾌｧｲﾙの保存"))
            EXPECT_FALSE(action->menu()->actions().value(0)->isEnabled());

    CSplitterFrame* composed = OpenComposed();
    // Set before the menu is built, because the paste item's state is taken from the finished
    // menu.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    std::unique_ptr<QMenu> edit = composed->GetMsgView()->BuildContextMenu();
    items = texts(*edit);
    EXPECT_TRUE(items.at("貼り付け"));
    EXPECT_TRUE(items.at("添付ﾌｧｲﾙを追加..."));
    // Cut is present but disabled, as nothing is selected.
    EXPECT_FALSE(items.at("切り取り"));
    // The field item is left out for a mail; fields belong to templates.
    EXPECT_EQ(items.count("ﾌｨｰﾙﾄﾞの挿入"), 0u);
}

TEST_F(MessageViewEditFixture, AFieldGoesIntoATemplateOnlyAsTheDialogChoseIt)
{
    CInsertFieldDlg dialog;
    // The callback works on the open dialog and must end it with OnOK; its result is what
    // AnswerDialog returns.
    const int result = AnswerDialog(dialog, [&dialog] {
        EXPECT_EQ(dialog.GetKindList()->count(), TEMPLATE_FIELD_KINDS);
        EXPECT_TRUE(dialog.GetFormatBox()->isEnabled());  // the first kind is a date
        EXPECT_FALSE(dialog.GetSample()->text().isEmpty());
        // This kind has no format, so the format box is disabled and the sample is empty.
        dialog.GetKindList()->setCurrentRow(FIELD_PARTNER_HANDLE);
        EXPECT_FALSE(dialog.GetFormatBox()->isEnabled());
        EXPECT_TRUE(dialog.GetSample()->text().isEmpty());
        dialog.GetKindList()->setCurrentRow(FIELD_CREATION_TIME);
        dialog.GetFormatBox()->setEditText(QStringLiteral("HH:mm"));
        // A time such as 09:05 has five characters. The check is on length because the time itself
        // varies.
        EXPECT_EQ(dialog.GetSample()->text().size(), 5);
        dialog.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetKind(), FIELD_CREATION_TIME);
    EXPECT_EQ(dialog.GetFormat(), "HH:mm");

    // A mail takes no field; a template does, as one undo step.
    CSplitterFrame* mail = OpenComposed();
    // Has no effect on a mail, even when called directly without the menu.
    mail->GetMsgView()->InsertFieldAtCaret(FIELD_MY_ID, "");
    EXPECT_EQ(Text(mail), "abcd\nefgh");
    CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
    ASSERT_NE(list, nullptr);
    const int32_t tmpl = list->InsertItem(0, 3, 0, "", "template", KIND_TEMPLATE, 0);
    m_doc->ReleaseContents(list);
    CSplitterFrame* frame = Open(m_mail, tmpl);
    ASSERT_EQ(frame->GetMode(), 2);
    CMsgView& view = *frame->GetMsgView();
    ASSERT_TRUE(view.IsTemplateShown());
    QTest::keyClicks(&view, "ID:");
    view.InsertFieldAtCaret(FIELD_MY_ID, "");
    EXPECT_EQ(Text(frame), "ID:" + MakeFieldCode(FIELD_MY_ID, ""));
    // Takes back the field code alone. The "ID:" typed before it is a separate undo step and
    // stays.
    view.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    EXPECT_EQ(Text(frame), "ID:");
}

// Pixels of the cell after a line's text that differ from the empty cells
// further right.
int MarkPixels(CMsgView& view, int line)
{
    view.viewport()->repaint();
    const QImage image = view.viewport()->grab().toImage();
    // The expanded line gives the width as drawn, so the point lies behind the text even when the
    // line holds tabs.
    const QPoint at = view.TextToClient({static_cast<int>(view.GetExpandedLine(line).size()), line});
    // Cell width and line height are measured from neighbouring text points, which keeps the count
    // independent of the font.
    const int cell = view.TextToClient({1, 0}).x() - view.TextToClient({0, 0}).x();
    const int height = view.TextToClient({0, 1}).y() - view.TextToClient({0, 0}).y();
    // The reference is taken four cells further right, where the line is expected to be blank. It
    // must lie inside the image.
    const QRgb empty = image.pixel(at.x() + 4 * cell, at.y() + 1);
    int marked = 0;
    // The last pixel row of the line is left out of the count.
    for (int y = at.y(); y < at.y() + height - 1; ++y)
        for (int x = at.x(); x < at.x() + cell; ++x)
            marked += image.pixel(x, y) != empty ? 1 : 0;
    return marked;
}

TEST_F(MessageViewEditFixture, AComposedTextMarksWhereItsParagraphsEnd)
{
    CSplitterFrame* composed = OpenComposed();
    EXPECT_GT(MarkPixels(*composed->GetMsgView(), 1), 0);
    CSplitterFrame* reader = Open(m_room, m_message);
    EXPECT_EQ(MarkPixels(*reader->GetMsgView(), 1), 0);
}

TEST_F(MessageViewEditFixture, ADoubleClickSelectsTheRunOfOneKindOfCharacter)
{
    // The point is the place clicked and the word is the selection expected from it.
    struct Case {
        TextPoint at;
        std::string word;
    };
    // "一行目のテキスト": kanji, then kana; "second line".
    const Case cases[] = {
        {{1, 0}, Sjis("一行目")},  // a trail byte: the word of its character
        {{10, 0}, Sjis("のテキスト")},
        {{2, 1}, "second"},
        {{6, 1}, " "},
        {{11, 1}, ""},  // the line's end
    };
    // Column 10 is the second kana after the first one of its run, which starts at column 6. The
    // selection therefore has to grow to the left as well, and hiragana and katakana count as one
    // kind.
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        view.SelectWordAt(c.at);
        EXPECT_EQ(view.GetSelectedText(false), c.word);
        // With an empty word there is no selection end to compare the caret with.
        if (!c.word.empty())
            EXPECT_EQ(view.GetCaretPos().column, view.GetSelectionEnd().column);
    }
}

// ---- Quoting and printing

TEST_F(MessageViewEditFixture, QuotedTextOfASelectionOrOfTheLinesFromOneOn)
{
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    EXPECT_EQ(view.GetQuotedText(1), ">second line\r\n>third\r\n");
    // A single quoted line comes without a line break, while several lines each end in one. Past
    // the last line the result is empty.
    EXPECT_EQ(view.GetQuotedText(2), ">third");
    EXPECT_EQ(view.GetQuotedText(3), "");
    view.SetSelection({4, 0}, {2, 2});
    EXPECT_EQ(view.GetQuotedText(1), ">" + Sjis("目のテキスト") + "\r\n>second line\r\n>th\r\n");
    view.SetSelection({4, 0}, {0, 2});
    EXPECT_EQ(view.GetSelectedText(true), ">" + Sjis("目のテキスト") + "\r\n>second line\r\n");
    view.SetSelection({1, 1}, {4, 1});
    EXPECT_EQ(view.GetSelectedText(false), "eco");
}

// With no printer on the machine the print command still prints: the dialog
// offers a PDF file, and OK writes the shown message there.
TEST_F(MessageViewEditFixture, WithoutAPrinterThePrintCommandWritesAPdfFile)
{
    // With a printer installed the dialog would not start out on a PDF file.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    // The default PDF path follows HOME, so HOME points into the test's directory for the duration
    // and is put back after printing.
    const QByteArray home = qgetenv("HOME");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir + "/home/Documents")));
    qputenv("HOME", QByteArray::fromStdString(m_dir + "/home"));
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    // Worked out after HOME has changed, so that it matches what the dialog will offer.
    const QString expected = DefaultPdfPath(view.GetPrintTitle());
    EXPECT_TRUE(expected.startsWith(QString::fromStdString(m_dir + "/home/")));
    QString offered;
    bool printToFile = false;
    // The print command blocks inside its modal dialog, so the answer is queued beforehand. The
    // callback runs further events until that dialog is the active one.
    QTimer::singleShot(0, [&] {
        RunEventsUntil([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; });
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            printToFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
            // The offered path is read before accept, while the dialog and its printer exist.
            offered = dialog->printer()->outputFileName();
            dialog->accept();
        }
    });
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, nullptr));
    qputenv("HOME", home);
    EXPECT_TRUE(printToFile);
    EXPECT_EQ(offered, expected);
    const std::string pdf = ReadFile(expected.toStdString());
    // A PDF file begins with these five bytes. The size check then rules out a file that is all
    // but empty.
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_GT(pdf.size(), 500u);
}

TEST_F(MessageViewEditFixture, ThePrintCommandPrintsTheShownEntryUnderItsTitle)
{
    CSplitterFrame* frame = Open(m_room, m_message);
    CMsgView& view = *frame->GetMsgView();
    EXPECT_EQ(view.GetPrintTitle(), "read");
    CCmdUI print(ID_FILE_PRINT);
    view.OnCmdMsg(ID_FILE_PRINT, &print);
    EXPECT_TRUE(print.m_bEnabled);
    // From the trees the window prints what the pane shows.
    CCmdUI fromTree(ID_FILE_PRINT);
    // The same question put to the frame has to reach the message pane; m_bHandled shows that
    // someone answered it.
    frame->OnCmdMsg(ID_FILE_PRINT, &fromTree);
    EXPECT_TRUE(fromTree.m_bHandled && fromTree.m_bEnabled);
    // Prints straight to a PDF file without the dialog, so this part runs on machines with or
    // without a printer.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = m_dir + "/out.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    EXPECT_TRUE(PrintTextView(view, view.GetPrintTitle(), printer, false));
    EXPECT_GT(ReadFile(pdf).size(), 500u);

    // Nothing shown, nothing to print.
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(0));
    // Selecting place 0 leaves the pane without an entry, and both routes, pane and frame, must
    // then report the command as disabled.
    CCmdUI none(ID_FILE_PRINT);
    frame->GetMsgView()->OnCmdMsg(ID_FILE_PRINT, &none);
    EXPECT_FALSE(none.m_bEnabled);
    CCmdUI noneFromTree(ID_FILE_PRINT);
    frame->OnCmdMsg(ID_FILE_PRINT, &noneFromTree);
    EXPECT_FALSE(noneFromTree.m_bEnabled);
}

}  // namespace
