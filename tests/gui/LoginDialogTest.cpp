// The login dialog: which folders it lists, when OK is offered, what OK, the
// new-user button and the customisation do.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/TestUiServices.h"
#include "platform/Profile.h"
#include "settings/LoginPath.h"
#include "settings/MyPropertySheet.h"
#include "shell/LoginDlg.h"

namespace {

// Runs a real login dialog over a temporary root whose subfolders stand for user IDs, and checks
// what it lists, enables, returns and remembers. A test makes its folders, builds a CLoginDlg on
// Root() and hands AnswerDialog a lambda that works the controls while the dialog is open.
// Messages the dialog raises go to m_ui, which records their ids. The profile folder and the
// services pointer belong to the whole process, so SetUp points them at this fixture and TearDown
// puts them back.
class LoginDialog : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_profile.isValid());
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        GetApp().m_pUiServices = &m_ui;
    }
    void TearDown() override
    {
        // m_ui dies with the fixture while the application object lives on, so the pointer has to
        // be cleared before the next test.
        GetApp().m_pUiServices = nullptr;
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    void MakeFolder(const char* name) { ASSERT_TRUE(QDir(m_root.path()).mkpath(QLatin1String(name))); }
    std::string Root() const { return m_root.path().toStdString(); }
    QStringList Listed(CLoginDlg& dialog) const
    {
        QStringList items;
        for (int i = 0; i < dialog.IdBox()->count(); ++i)
            items << dialog.IdBox()->itemText(i);
        return items;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_profile;
    // m_ui is built on this queue, so the queue has to stay declared before it; members are built
    // in this order and destroyed in the reverse.
    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
};

// Three letters and five digits make an ID, in either case. The others here have the wrong split
// (AB123456, ABCD1234), the wrong length (ABC0000, ABC000001) or a letter at the end. XYZ00001 is
// made first but expected second, so the list must come sorted.
TEST_F(LoginDialog, ListsOnlyFoldersNamedLikeUserIdsInUpperCase)
{
    for (const char* name : {"XYZ00001", "abc12345", "AB123456", "ABCD1234", "ABC0000", "ABC000001", "ABC1234X"})
        MakeFolder(name);
    // The name has the shape of an ID, so being a file is the one reason to leave it out.
    QFile file(m_root.path() + QStringLiteral("/DEF12345"));  // a file, not a folder
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CLoginDlg dialog(nullptr, Root(), {}, false);
    AnswerDialog(dialog, [&] { EXPECT_EQ(Listed(dialog), (QStringList{"ABC12345", "XYZ00001"})); });
}

TEST_F(LoginDialog, OkIsOfferedOnlyWithAnIdAndAPassword)
{
    MakeFolder("ABC12345");
    CLoginDlg dialog(nullptr, Root(), {}, false);
    AnswerDialog(dialog, [&] {
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.IdBox()->setEditText(QStringLiteral("ABC12345"));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.PasswordEdit()->setText(QStringLiteral("pw"));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.IdBox()->setEditText(QString());
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.IdBox()->setCurrentIndex(0);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.PasswordEdit()->clear();
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
    });
    EXPECT_EQ(dialog.PasswordEdit()->maxLength(), 24);
}

TEST_F(LoginDialog, OkTakesOnlyAnEightCharacterIdWithAFolder)
{
    MakeFolder("ABC12345");
    struct Case {
        const char* typed;
        bool ends;
        uint32_t message;  // 0: none
    };
    // Length is judged before shape, and shape before the folder: ../ABC12 has eight characters,
    // so it gets past the silent refusals and earns 1066, while XYZ00001 passes both and fails on
    // its folder. A case placed after the accepted one would start with the RecentUserID that one
    // writes.
    const Case cases[] = {
        {"ABC1234", false, 0},      // 7: refused silently
        {"ABC123456", false, 0},    // 9: refused silently
        {"XYZ00001", false, 1030},  // a good ID without a folder: its files were not found
        {"../ABC12", false, 1066},  // not an ID: never looked for outside the root
        {"abc12345", true, 0},
    };
    for (const Case& c : cases) {
        m_ui.Clear();
        CLoginDlg dialog(nullptr, Root(), {}, false);
        const int result = AnswerDialog(dialog, [&] {
            dialog.IdBox()->setEditText(QString::fromUtf8(c.typed));
            dialog.PasswordEdit()->setText(QStringLiteral("pw"));
            dialog.OkButton()->click();
            EXPECT_EQ(dialog.isVisible(), !c.ends) << c.typed;
        });
        EXPECT_EQ(result, c.ends ? IDOK : IDCANCEL) << c.typed;
        EXPECT_EQ(m_ui.AskedIds(), c.message ? std::vector<uint32_t>{c.message} : std::vector<uint32_t>{}) << c.typed;
        if (c.ends) {
            EXPECT_EQ(dialog.GetUserId(), "ABC12345");
            EXPECT_EQ(dialog.GetPassword(), "pw");
            EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "RecentUserID", ""), "ABC12345");
        }
    }
}

// The root is empty when the dialog opens, and the folder made meanwhile is not the ID typed, so
// the new entry shows that the root is read again while the dialog is open.
TEST_F(LoginDialog, AFolderMadeMeanwhileAppearsAfterTheRefusal)
{
    CLoginDlg dialog(nullptr, Root(), {}, false);
    AnswerDialog(dialog, [&] {
        MakeFolder("XYZ00001");
        dialog.IdBox()->setEditText(QStringLiteral("QQQ00001"));
        dialog.PasswordEdit()->setText(QStringLiteral("pw"));
        dialog.OkButton()->click();
        EXPECT_TRUE(m_ui.WasAsked(1030));
        EXPECT_EQ(Listed(dialog), QStringList{"XYZ00001"});
        EXPECT_EQ(dialog.IdBox()->currentText(), QStringLiteral("QQQ00001"));  // the typed text stays
    });
}

TEST_F(LoginDialog, TheRecentIdIsSelectedAndThePasswordHasTheFocus)
{
    MakeFolder("ABC12345");
    MakeFolder("XYZ00001");
    CProfile::Instance().WriteProfileString("Settings", "RecentUserID", "XYZ00001");
    // ABC12345 comes first in the sorted list, so showing XYZ00001 proves that the profile entry
    // was used and not simply the first item.
    CLoginDlg dialog(nullptr, Root(), {}, false);
    AnswerDialog(dialog, [&] {
        EXPECT_EQ(dialog.IdBox()->currentText(), QStringLiteral("XYZ00001"));
        EXPECT_TRUE(dialog.PasswordEdit()->hasFocus());
    });
    CLoginDlg given(nullptr, Root(), "ABC12345", false);  // an ID given wins over the recent one
    AnswerDialog(given, [&] { EXPECT_EQ(given.IdBox()->currentText(), QStringLiteral("ABC12345")); });
}

TEST_F(LoginDialog, NewUserEndsWithItsOwnResult)
{
    CLoginDlg dialog(nullptr, Root(), {}, false);
    EXPECT_EQ(AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }), LOGIN_NEW_USER);
}

TEST_F(LoginDialog, CustomisationOnlyInAdvancedModeChangesTheRoot)
{
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath(QStringLiteral("XYZ00001")));
    CLoginDlg plain(nullptr, Root(), {}, false);
    AnswerDialog(plain, [&] { EXPECT_FALSE(plain.CustomizeButton()->isVisible()); });

    MakeFolder("ABC12345");
    CLoginDlg dialog(nullptr, Root(), {}, true);
    // Stands in for the customisation sheet: root comes in as the dialog's current one, is changed
    // in place, and true says the change was accepted.
    dialog.SetCustomizeRunner([&](QWidget*, std::string& root) {
        EXPECT_EQ(root, Root());
        root = other.path().toStdString();
        return true;
    });
    AnswerDialog(dialog, [&] {
        ASSERT_TRUE(dialog.CustomizeButton()->isVisible());
        dialog.IdBox()->setCurrentIndex(0);
        dialog.PasswordEdit()->setText(QStringLiteral("pw"));
        dialog.CustomizeButton()->click();
        // The ID and password were entered for the old root, so the change clears both, and OK
        // goes with them.
        EXPECT_EQ(Listed(dialog), QStringList{"XYZ00001"});
        EXPECT_TRUE(dialog.IdBox()->currentText().isEmpty());
        EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
    });
    // OK was never pressed, yet the new root stays: a caller can read it even when the dialog ends
    // without a login.
    EXPECT_EQ(dialog.GetBasePath(), other.path().toStdString());
}

TEST_F(LoginDialog, HelpTopicsOfItsControls)
{
    CLoginDlg dialog(nullptr, Root(), {}, false);
    EXPECT_EQ(dialog.FindHelpId(104), 4701u);
    EXPECT_EQ(dialog.FindHelpId(116), 4702u);
    EXPECT_EQ(dialog.FindHelpId(204), 4703u);
    EXPECT_EQ(dialog.FindHelpId(224), 4704u);
    EXPECT_EQ(dialog.HelpModeId(IDCANCEL), 0x10000u + IDCANCEL);  // not in the table
}

}  // namespace

// The customisation sheet's login path page: left (and OK taken) only with a
// usable folder; a missing one is made after asking; the root comes back
// without its trailing "/".
TEST_F(LoginDialog, TheLoginPathSheetTakesOnlyAUsableFolder)
{
    const std::string missing = Root() + "/new/root";
    struct Step {
        std::string typed;
        std::vector<int> replies;
        bool closes;
    };
    // The no comes before the yes on the same path: had the first answer made the folder anyway,
    // the last step would have nothing to ask and would fail its AskedCount check.
    const Step steps[] = {
        {"relative/folder", {}, false},
        {"", {}, false},
        {missing, {IDNO}, false},
        {missing, {IDYES}, true},
    };
    std::vector<bool> closed;
    CMyPropertySheet::SetRunner([&](CMyPropertySheet& sheet) {
        auto* page = dynamic_cast<CLoginPath*>(sheet.GetPage(0));
        EXPECT_NE(page, nullptr);
        // ASSERT_NE returns without a value and so cannot stand in a lambda that returns an int.
        if (page == nullptr)
            return IDCANCEL;
        sheet.show();
        RunEventsFor(5);
        EXPECT_EQ(page->PathEdit()->text().toStdString(), Root());
        for (const Step& s : steps) {
            m_ui.Clear();
            for (int r : s.replies)
                m_ui.QueueReply(r);
            page->PathEdit()->setText(QString::fromStdString(s.typed));
            sheet.PressOk();
            closed.push_back(!sheet.isVisible() || sheet.result() == QDialog::Accepted);
            EXPECT_GT(m_ui.AskedCount(), 0u) << s.typed;
            if (closed.back())
                return IDOK;
        }
        return IDCANCEL;
    });
    std::string root = Root();
    EXPECT_TRUE(RunLoginPathSheet(nullptr, root));
    // The runner is shared by all sheets and holds references to this test's locals, so it must
    // not outlive them.
    CMyPropertySheet::SetRunner(nullptr);
    EXPECT_EQ(closed, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(root, missing);
    EXPECT_TRUE(QDir(QString::fromStdString(missing)).exists());
}
