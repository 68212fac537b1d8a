/*
 * Checks how a dialog's controls lead to help topics, and what a modal dialog returns. F1 or a
 * right click picks a control, the dialog's table turns the control's ID into a topic ID, and the
 * help system looks up the text and hands both to a popup hook, which records them here. The text
 * comes from a help file or, failing that, from the string table; with neither, nothing is shown.
 * The help system must be attached to a dialog before a key or click is sent.
 */
#include "GuiTestSupport.h"
#include "framework/UiServices.h"
#include "framework/qt/HelpSystem.h"
#include "framework/qt/MyHelpDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog laid out as the login dialog: the ID list, the password, and a
// button that the help table leaves out.
class LoginLikeDialog : public CMyHelpDialog {
public:
    // The table is borrowed and must outlive the dialog; the tables here are constants at
    // namespace scope. 102 is the template ID that GetTemplateId gives back.
    explicit LoginLikeDialog(const HelpIdPair* table) : CMyHelpDialog(102), m_table(table)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(Screen("ﾕｰｻﾞｰ ID(&I):")));
        m_id = new QComboBox;
        m_id->setEditable(true);
        // The ID set here is what the help table and GetDlgItem go by; without it the control
        // would have no topic.
        SetControlId(m_id, 104);
        layout->addWidget(m_id);
        layout->addWidget(new QLabel(Screen("ﾊﾟｽﾜｰﾄﾞ(&P):")));
        m_password = new QLineEdit;
        m_password->setEchoMode(QLineEdit::Password);
        SetControlId(m_password, 116);
        layout->addWidget(m_password);
        m_new = new QPushButton(Screen("新規作成(&N)"));
        SetControlId(m_new, 204);
        layout->addWidget(m_new);
        auto* ok = new QPushButton(Screen("OK"));
        SetControlId(ok, IDOK);
        connect(ok, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
        // A button may end the dialog with its own ID, which DoModal then returns.
        connect(m_new, &QPushButton::clicked, this, [this] { EndDialog(204); });
        layout->addWidget(ok);
        setWindowTitle(Screen("ﾛｸﾞｲﾝ"));
    }
    const HelpIdPair* GetHelpIds() const override { return m_table; }

    QComboBox* m_id;
    QLineEdit* m_password;
    QPushButton* m_new;

private:
    const HelpIdPair* m_table;
};

// Each pair is a control ID and its topic ID. The table is passed as a bare pointer with no
// length, so the pair of zeros marks its end.
const HelpIdPair kLoginHelp[] = {{104, 4701}, {116, 4702}, {0, 0}};
// 1066 is also a text of the string table: without a help file that text shows.
const HelpIdPair kHelpWithStringText[] = {{116, 1066}, {0, 0}};

class HelpDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Takes the place of the popup window, so the tests can read the topics in the order they
        // were asked for.
        m_help.SetPopupHook([this](uint32_t id, const QString& text) { m_shown.push_back({id, text}); });
    }
    void PressF1(QWidget* control)
    {
        // The event goes to the control as a real key press would; the dialog gets it when the
        // control does not use it. sendEvent is synchronous, so m_shown is up to date on return.
        control->setFocus();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(control, &f1);
    }
    void RightClick(CMyDialog& dialog, QWidget* control)
    {
        // Unlike F1, the event is sent to the dialog itself, so the dialog has to find the control
        // from the position, which must therefore be in its own coordinates.
        const QPoint pos = control->mapTo(&dialog, control->rect().center());
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, dialog.mapToGlobal(pos));
        QApplication::sendEvent(&dialog, &e);
    }
    QPoint CentreOf(CMyDialog& dialog, QWidget* control) { return control->mapTo(&dialog, control->rect().center()); }

    // A member, so it outlives the dialogs, which are locals of the tests and keep a pointer to
    // it.
    CHelpSystem m_help;
    std::vector<std::pair<uint32_t, QString>> m_shown;
};

TEST_F(HelpDialog, MissingHelpFileShowsNothingAndNeverAnError)
{
    EXPECT_FALSE(m_help.SetHelpFile(QStringLiteral("/nonexistent/velumin.hlp")));
    LoginLikeDialog dialog(kLoginHelp);
    dialog.SetHelpSystem(&m_help);
    dialog.show();
    PressF1(dialog.m_password);
    RightClick(dialog, dialog.m_id);
    RunEventsFor(20);
    EXPECT_TRUE(m_shown.empty());
    // No box came up to complain.
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    // A complaint need not be modal, so every other top-level window is checked too.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w != &dialog) << w->metaObject()->className();
}

TEST_F(HelpDialog, MissingHelpFileShowsTheTopicsOwnTextWhereThereIsOne)
{
    m_help.SetHelpFile(QStringLiteral("/nonexistent/velumin.hlp"));
    LoginLikeDialog dialog(kHelpWithStringText);
    dialog.SetHelpSystem(&m_help);
    dialog.show();
    PressF1(dialog.m_password);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].first, 1066u);
    EXPECT_EQ(m_shown[0].second, Screen("ﾕｰｻﾞｰIDが正しくありません。半角8文字で入力してください。"));
}

TEST_F(HelpDialog, HelpFileTopicsShowForF1AndTheRightClick)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velumin.hlp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Spaces around the equals sign are dropped, and a backslash followed by n in the file becomes
    // a line break. The comment, the line without an equals sign and the one without a number must
    // not disturb the topics around them.
    file.write("# topics\n4701=ﾕｰｻﾞｰ ID を選びます\n4702 = ﾊﾟｽﾜｰﾄﾞ\\n(24 文字まで)\nnot a topic\n=5\n");
    // Ten bytes over the bound and the prefix besides. The topic after it shows that reading
    // resumes at the next line, not in the middle of the long one.
    file.write("4703=" + QByteArray(CHelpSystem::kMaxLineBytes + 10, 'x') + "\n4704=after the long line\n");
    // Closing flushes the buffered text; before that the help system might read an incomplete
    // file.
    file.close();
    ASSERT_TRUE(m_help.SetHelpFile(path));
    LoginLikeDialog dialog(kLoginHelp);
    dialog.SetHelpSystem(&m_help);
    dialog.show();
    PressF1(dialog.m_password);
    RightClick(dialog, dialog.m_id);
    RightClick(dialog, dialog.m_new);  // not in the table: nothing
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0], std::make_pair(4702u, Screen("ﾊﾟｽﾜｰﾄﾞ\n(24 文字まで)")));
    EXPECT_EQ(m_shown[1], std::make_pair(4701u, Screen("ﾕｰｻﾞｰ ID を選びます")));
    EXPECT_TRUE(m_help.GetHelpText(4703).isEmpty());  // over the bound: skipped
    EXPECT_EQ(m_help.GetHelpText(4704), Screen("after the long line"));
}

TEST_F(HelpDialog, HelpModeHitTestGivesTableIdOrTheControlIdAbove0x10000)
{
    LoginLikeDialog dialog(kLoginHelp);
    dialog.resize(300, 240);
    dialog.show();
    EXPECT_EQ(dialog.HelpHitTest(CentreOf(dialog, dialog.m_id)), 4701u);
    EXPECT_EQ(dialog.HelpHitTest(CentreOf(dialog, dialog.m_password)), 4702u);
    // A control outside the table is still told apart from a miss: 0x10000 + 204 = 65740 cannot be
    // mistaken for control 204's bare ID, and 0 means no control.
    EXPECT_EQ(dialog.HelpHitTest(CentreOf(dialog, dialog.m_new)), 0x10000u + 204);
    EXPECT_EQ(dialog.HelpHitTest(QPoint(1, 1)), 0u);  // the margin: no control
}

TEST_F(HelpDialog, DoModalGivesTheFamiliarResults)
{
    struct Case {
        int end;
        int expected;
    };
    for (const Case c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{204, 204}}) {
        LoginLikeDialog dialog(kLoginHelp);
        // The timer fires once DoModal runs its event loop, so the dialog is ended while it is
        // modal and not before.
        QTimer::singleShot(0, &dialog, [&dialog, c] { dialog.EndDialog(c.end); });
        EXPECT_EQ(dialog.DoModal(), c.expected);
    }
    LoginLikeDialog dialog(kLoginHelp);
    EXPECT_EQ(dialog.GetDlgItem(204), dialog.m_new);
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
    EXPECT_EQ(dialog.GetTemplateId(), 102u);
}

}  // namespace
