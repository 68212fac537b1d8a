// The password dialogs and the reservation-pattern dialog: what they refuse,
// what they give back, and the document's commands that run them on the screen.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/TestUiServices.h"
#include "settings/DocSheetsOnScreen.h"
#include "settings/PasswordDialogs.h"
#include "settings/RsrvPatDlg.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_BAD_NEW_PASSWORD = 18304;
constexpr uint32_t IDS_WRONG_PASSWORD = 28685;

class PasswordDialogs : public testing::Test {
protected:
    // The application holds a plain pointer to the fixture's services, so TearDown has to clear it
    // before m_ui goes away with the fixture.
    void SetUp() override { GetApp().m_pUiServices = &m_ui; }
    void TearDown() override { GetApp().m_pUiServices = nullptr; }

    // Types the new password and presses OK: whether the dialog closed.
    bool TryNew(bool shortForm, bool noCurrent, const char* password)
    {
        CChangePasswordDlg dialog(nullptr);
        // Both flags choose the rule that OnOK applies, so they are set before the dialog runs. A
        // refused password does not end the dialog with IDOK, and that is how the caller tells the
        // two outcomes apart.
        dialog.m_bShort = shortForm;
        dialog.m_bNoCurrent = noCurrent;
        return AnswerDialog(dialog, [&] {
                   dialog.NewEdit()->setText(QString::fromLatin1(password));
                   dialog.OnOK();
               }) == IDOK;
    }

    CMessageQueue m_queue;
    // Built on m_queue, which must therefore stay declared above it: members are constructed from
    // top to bottom and destroyed in reverse.
    CTestUiServices m_ui{m_queue};
};

// Answers the modal dialogs that the code under test opens, one step for each
// dialog in the order they come.
class ModalScript {
public:
    explicit ModalScript(std::vector<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps))
    {
        // A modal dialog blocks the code that opened it but runs its own event loop. The timer
        // keeps firing inside that loop, so the steps reach dialogs which the test has no variable
        // for.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog that stays open over several ticks is answered once only, because m_last
            // remembers it. When the steps are used up, further dialogs are left alone.
            if (modal == nullptr || modal == m_last || m_next >= m_steps.size())
                return;
            // The dialog is noted and m_next moved on before the step runs. A step may itself spin
            // the event loop, and a tick arriving then must not start the same step again.
            m_last = modal;
            m_steps[m_next++](modal);
        });
        m_timer.start(5);
    }
    // Counts the steps that were started, including one whose assertion failed halfway.
    size_t Answered() const { return m_next; }

private:
    std::vector<std::function<void(QWidget*)>> m_steps;
    size_t m_next = 0;
    // A QPointer turns null when its dialog is destroyed. With a plain pointer, a second dialog
    // created at the same address would pass for the one already answered.
    QPointer<QWidget> m_last;
    // Declared last and so destroyed first: no tick can come once the steps are gone.
    QTimer m_timer;
};

std::function<void(QWidget*)> ChangeTo(const char* current, const char* next, bool already = false)
{
    // Captures the bare char pointers, not the text, so callers must pass strings that outlive the
    // step; the tests pass literals.
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<CChangePasswordDlg*>(w);
        // A failed ASSERT leaves only this lambda. The test itself goes on, which is why the
        // callers also check Answered() or the dialog's result.
        ASSERT_NE(dialog, nullptr);
        dialog->CurrentEdit()->setText(QString::fromLatin1(current));
        dialog->NewEdit()->setText(QString::fromLatin1(next));
        dialog->AlreadyChangedBox()->setChecked(already);
        dialog->OnOK();
    };
}

std::function<void(QWidget*)> ConfirmWith(const char* text)
{
    // Types the second entry only. The dialog is never told the first one, so comparing the two is
    // left to the command that opened both.
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<CConfirmPasswordDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->PasswordEdit()->setText(QString::fromLatin1(text));
        dialog->OnOK();
    };
}

}  // namespace

// The new password's rule: 6 to 24 printable characters (8 in the short mode)
// with a digit and no blank at either end; with no current password, 6 to 8
// characters of any kind.
TEST_F(PasswordDialogs, NewPasswordIsRefusedUnlessItKeepsTheRule)
{
    // Each refused row breaks one part of the rule. " abc123" has seven characters and a digit, so
    // only its leading blank can be the cause. In "a23456789012345678901234" each digit is the
    // last digit of its position, which shows the length to be exactly 24. "abcdef" has no digit
    // and still passes, because noCurrent lifts that demand.
    const struct {
        bool shortForm, noCurrent;
        const char* password;
        bool accepted;
    } cases[] = {
        {false, false, "abcde1f", true},
        {false, false, "abcdefg", false},
        {false, false, " abc123", false},
        {false, false, "abc123 ", false},
        {false, false, "ab1", false},
        {false, false, "a23456789012345678901234", true},
        {true, false, "abcd1234", true},
        {true, false, "abcdefgh", false},
        {true, true, "abcdef", true},
        {true, true, "abcde", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // The recorded messages pile up otherwise, and a row after a refusal would see the earlier
        // row's message as its own.
        m_ui.Clear();
        EXPECT_EQ(TryNew(c.shortForm, c.noCurrent, c.password), c.accepted);
        EXPECT_EQ(m_ui.AskedIds(), c.accepted ? std::vector<uint32_t>{} : std::vector<uint32_t>{IDS_BAD_NEW_PASSWORD});
    }
}

TEST_F(PasswordDialogs, ChangeGivesBackWhatWasTyped)
{
    CChangePasswordDlg dialog(nullptr);
    EXPECT_EQ(AnswerDialog(dialog, [&] {
                  EXPECT_EQ(dialog.CurrentEdit()->maxLength(), 24);
                  EXPECT_EQ(dialog.NewEdit()->echoMode(), QLineEdit::Password);
                  EXPECT_EQ(dialog.CurrentEdit()->echoMode(), QLineEdit::Password);
                  EXPECT_TRUE(dialog.CurrentEdit()->isEnabled());
                  // The script's step is called by hand here, since this test owns the dialog and
                  // needs no timer to find it.
                  ChangeTo("old4567", "new1234x", true)(&dialog);
              }),
              IDOK);
    EXPECT_EQ(dialog.m_strCurrent, "old4567");
    EXPECT_EQ(dialog.m_strNew, "new1234x");
    EXPECT_TRUE(dialog.m_bAlreadyChanged);
    EXPECT_TRUE(dialog.NewEdit()->text().isEmpty());  // nothing left on the screen

    CChangePasswordDlg set(nullptr);
    // Set before the dialog runs; the shorter limit and the disabled fields are then looked at
    // while it is open. The result is not checked, as nothing is typed.
    set.m_bShort = set.m_bNoCurrent = true;
    AnswerDialog(set, [&] {
        EXPECT_EQ(set.NewEdit()->maxLength(), 8);
        EXPECT_FALSE(set.CurrentEdit()->isEnabled());
        EXPECT_FALSE(set.AlreadyChangedBox()->isEnabled());
    });

    CConfirmPasswordDlg confirm(nullptr);
    EXPECT_EQ(AnswerDialog(confirm, [&] { ConfirmWith("new1234x")(&confirm); }), IDOK);
    EXPECT_EQ(confirm.m_strPassword, "new1234x");
    EXPECT_EQ(confirm.PasswordEdit()->echoMode(), QLineEdit::Password);
}

// The file menu's password change on the screen: the two dialogs, then the
// reserved change; a wrong current password changes nothing.
TEST_F(PasswordDialogs, MemberChangeRunsBothDialogs)
{
    CKavDoc doc;
    CDocSheetsOnScreen sheets;
    // The document's commands reach the real dialogs through this global pointer to a local
    // object, so it is reset before the test returns.
    SetDocSheets(&sheets);
    GetApp().SetPassword("pass1234");
    {
        // The inner block ends this script's timer before the next script starts, so two scripts
        // never compete for one dialog.
        ModalScript script({ChangeTo("pass1234", "next5678"), ConfirmWith("next5678")});
        doc.OnChangePassword();
        EXPECT_EQ(script.Answered(), 2u);
    }
    EXPECT_STREQ(doc.GetHostSession().m_szNewPassword, "next5678");
    EXPECT_TRUE(m_ui.WasAsked(18302));

    m_ui.Clear();
    // Queued ahead, because the question comes up inside OnChangePassword before its first dialog.
    // The recorded order below shows it: 18303, then the wrong password.
    m_ui.QueueReply(IDYES);  // give up the reserved change
    {
        ModalScript script({ChangeTo("pass9999", "other123")});
        doc.OnChangePassword();
        EXPECT_EQ(script.Answered(), 1u);
    }
    EXPECT_EQ(m_ui.AskedIds(), (std::vector<uint32_t>{18303, IDS_WRONG_PASSWORD}));
    // Even after the yes, the earlier reservation stands: the wrong current password ends the
    // command before anything is replaced, and no confirmation dialog appears.
    EXPECT_STREQ(doc.GetHostSession().m_szNewPassword, "next5678");
    EXPECT_TRUE(GetApp().PasswordEquals("pass1234"));
    SetDocSheets(nullptr);
    GetApp().ClearPassword();
}

namespace {

class PatternDialog : public testing::Test {
protected:
    void SetUp() override
    {
        GetApp().m_pUiServices = &m_ui;
        CItemArray& tree = *m_doc.GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        m_forum = tree.InsertItem(0, 0, 0, "FABC", "forum", KIND_FORUM, 0);
        tree.GetItem(m_forum)->m_nReserve = 3;
        auto& patterns = m_doc.GetPatterns();
        patterns.clear();
        patterns.push_back(std::make_unique<CRsrvPat>("daily"));
        patterns.push_back(std::make_unique<CRsrvPat>("weekly"));
        // Set directly, without a switch, so the 3 just put on the forum counts as what the
        // current pattern "daily" carries.
        m_doc.m_nPattern = 0;
    }
    void TearDown() override { GetApp().m_pUiServices = nullptr; }
    QStringList Rows(CRsrvPatDlg& dialog) const
    {
        QStringList rows;
        for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
            rows << dialog.List()->topLevelItem(i)->text(0);
        return rows;
    }
    // Reads the value from the place tree and not from a pattern, so the tests see whether a
    // switch was really applied to the places.
    int32_t Reserve() const { return m_doc.GetPlaceTree()->GetItem(m_forum)->m_nReserve; }
    int SelectedRow(CRsrvPatDlg& dialog) const
    {
        const auto selected = dialog.List()->selectedItems();
        return selected.isEmpty() ? -1 : dialog.List()->indexOfTopLevelItem(selected.front());
    }

    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
    CKavDoc m_doc;
    int32_t m_forum = -1;
};

}  // namespace

TEST_F(PatternDialog, ChoosingARowSwitchesThePattern)
{
    CRsrvPatDlg dialog(m_doc, nullptr);
    AnswerDialog(dialog, [&] {
        EXPECT_EQ(Rows(dialog), (QStringList{"daily", "weekly"}));
        EXPECT_EQ(SelectedRow(dialog), 0);
        EXPECT_TRUE(dialog.CopyButton()->isEnabled());
        EXPECT_TRUE(dialog.DeleteButton()->isEnabled());

        // Selecting the row is enough to switch. "weekly" has no reservation stored, so the forum
        // falls to 0; going back brings the 3, which shows that leaving "daily" saved the tree's
        // value.
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
        EXPECT_EQ(m_doc.GetPatternIndex(), 1);
        EXPECT_EQ(Reserve(), 0);
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(0));
        EXPECT_EQ(m_doc.GetPatternIndex(), 0);
        EXPECT_EQ(Reserve(), 3);

        dialog.List()->clearSelection();
        EXPECT_FALSE(dialog.CopyButton()->isEnabled());
        EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    });
}

TEST_F(PatternDialog, NewCopyRenameAndDelete)
{
    CRsrvPatDlg dialog(m_doc, nullptr);
    AnswerDialog(dialog, [&] {
        // A copy of the current pattern holds what the places carry now.
        m_doc.GetPlaceTree()->GetItem(m_forum)->m_nReserve = 5;
        // The copy goes to the end under its source's name and becomes current. It takes the 5
        // just set in the tree, not the 3 from SetUp.
        dialog.OnCopy();
        EXPECT_EQ(Rows(dialog), (QStringList{"daily", "weekly", "daily"}));
        EXPECT_EQ(SelectedRow(dialog), 2);
        EXPECT_EQ(m_doc.GetPatternIndex(), 2);
        EXPECT_EQ(Reserve(), 5);
        // Its name is being edited; the edit's end stores the name, an empty one too.
        auto* editor = dialog.List()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        RunEventsFor(10);  // the view commits the edit from its queue
        EXPECT_EQ(m_doc.GetPatterns()[2]->m_strName, "");
        EXPECT_EQ(Rows(dialog)[2], QString());

        // A new pattern starts empty, so the forum shows 0. The copy's 5 is saved on the way out
        // and comes back after the delete below.
        dialog.OnNew();
        EXPECT_EQ(Rows(dialog).size(), 4);
        EXPECT_EQ(Rows(dialog).last(), Screen("新しい予約ﾊﾟﾀｰﾝ"));
        EXPECT_EQ(m_doc.GetPatternIndex(), 3);
        EXPECT_EQ(Reserve(), 0);

        // The last pattern deleted: the one before it becomes current and applies.
        dialog.OnDelete();
        EXPECT_EQ(Rows(dialog).size(), 3);
        EXPECT_EQ(m_doc.GetPatternIndex(), 2);
        EXPECT_EQ(SelectedRow(dialog), 2);
        EXPECT_EQ(Reserve(), 5);

        // The current row is the last one each time, so three rows shrink to two and then to
        // "daily" alone.
        dialog.OnDelete();
        dialog.OnDelete();
        EXPECT_EQ(Rows(dialog), QStringList{"daily"});
        dialog.OnDelete();  // the only one stays
        EXPECT_EQ(Rows(dialog), QStringList{"daily"});
        EXPECT_EQ(m_doc.GetPatterns().size(), 1u);
    });
}

TEST_F(PatternDialog, TheCommandIgnoresASecondRequest)
{
    CDocSheetsOnScreen sheets;
    SetDocSheets(&sheets);
    int opened = 0;
    ModalScript script({[&](QWidget* w) {
        ++opened;
        ASSERT_NE(qobject_cast<CRsrvPatDlg*>(w), nullptr);
        // Runs inside the open dialog's event loop, so both commands arrive while the first
        // request is still on the stack. If either opened a dialog here, accept() would have to
        // wait for it.
        m_doc.OnReservationPatterns();  // ignored while this one runs
        m_doc.OnChangePassword();
        static_cast<QDialog*>(w)->accept();
    }});
    m_doc.OnReservationPatterns();
    EXPECT_EQ(opened, 1);
    SetDocSheets(nullptr);
}
