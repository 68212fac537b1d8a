// Start-up and shut-down of the program as a whole: the command line, the login
// dialog, the program folder's files, the hand-off to a running instance and
// the idle requests.

#include <QComboBox>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "settings/NewUserPages.h"
#include "framework/AppState.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MyCommandLineInfo.h"
#include "shell/VersionDlg.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "store/KavDoc.h"
#include "testhost/ModemHost.h"

namespace {

// ---- The command line ----

struct CommandLineCase {
    std::vector<std::string> args;
    // The first plain argument, whole: an ID with its password stays together here, as in
    // "abc12345;pw".
    std::string fileName;
    // 0 without a patrol switch, 1 for "r" (patrol only), 2 for "x" (patrol, then quit).
    int32_t patrol;
    // The switches "a" to "e" give 0 to 4; -1 means that none was given.
    int32_t priority;
    // The plain word that "rp" takes for itself; it then no longer counts as the ID.
    std::string pattern;
    bool advanced;
};

// GoogleTest finds this by its name and the argument's type, and prints a failing case as its
// command line instead of raw bytes. The case without arguments prints nothing.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    for (const std::string& a : c.args)
        *os << a << ' ';
}

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ParsesSwitchesAndTheIdArgument)
{
    const CommandLineCase& c = GetParam();
    // A new object for each case, so the rows also check the defaults of the fields their switches
    // leave alone.
    CMyCommandLineInfo info;
    info.ParseCommandLine(c.args);
    EXPECT_EQ(info.m_strFileName, c.fileName);
    EXPECT_EQ(info.m_nPatrolMode, c.patrol);
    EXPECT_EQ(info.m_nPriority, c.priority);
    EXPECT_EQ(info.m_strPattern, c.pattern);
    EXPECT_EQ(info.m_bAdvanced, c.advanced);
}

// Switches work with "/" or "-" and in either letter case, but must match as a whole: "/rx" is
// neither "r" nor "x". In the last row "rp" waits past another switch for its word: "/rp /x P1
// ID000001" gives the pattern P1, patrol mode 2 and the ID ID000001.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(CommandLineCase{{}, "", 0, -1, "", false},
                    CommandLineCase{{"/r", "ABC12345"}, "ABC12345", 1, -1, "", false},
                    CommandLineCase{{"-X", "abc12345;pw"}, "abc12345;pw", 2, -1, "", false},
                    CommandLineCase{{"/a"}, "", 0, 0, "", false}, CommandLineCase{{"/B"}, "", 0, 1, "", false},
                    CommandLineCase{{"-c"}, "", 0, 2, "", false}, CommandLineCase{{"/d"}, "", 0, 3, "", false},
                    CommandLineCase{{"/E"}, "", 0, 4, "", false}, CommandLineCase{{"/z"}, "", 0, -1, "", true},
                    CommandLineCase{{"/q", "/f", "/rx"}, "", 0, -1, "", false},  // unknown switches
                    CommandLineCase{{"/rp", "Night", "ABC12345"}, "ABC12345", 0, -1, "Night", false},
                    CommandLineCase{{"ABC12345", "-RP", "Night"}, "ABC12345", 0, -1, "Night", false},
                    CommandLineCase{{"ABC12345", "/rp"}, "ABC12345", 0, -1, "", false},  // "rp" last: nothing
                    CommandLineCase{{"ABC12345", "XYZ00001"}, "ABC12345", 0, -1, "", false},  // later plain: ignored
                    CommandLineCase{{"/rp", "/x", "P1", "ID000001"}, "ID000001", 2, -1, "P1", false}));

TEST(CommandLineId, SplitsAtTheFirstSemicolonAndUpperCasesTheId)
{
    struct Case {
        const char* arg;
        const char* id;
        bool hasPassword;
        const char* password;
    };
    // Everything after the first semicolon is the password, so "abc12345;Secret;2" gives
    // "Secret;2". A semicolon with nothing behind it still counts as a password given, an empty
    // one, which HasPassword tells apart from no semicolon at all.
    const Case cases[] = {
        {"abc12345;Secret;2", "ABC12345", true, "Secret;2"},
        {"abc12345;", "ABC12345", true, ""},
        {"Abc12345", "ABC12345", false, ""},
    };
    for (const Case& c : cases) {
        CMyCommandLineInfo info;
        info.ParseCommandLine({c.arg});
        EXPECT_EQ(info.GetUserId(), c.id) << c.arg;
        EXPECT_EQ(info.HasPassword(), c.hasPassword) << c.arg;
        EXPECT_EQ(info.GetPassword(), c.password) << c.arg;
    }
}

TEST(CommandLineId, OfferedNameIsTheIdOfADocumentPath)
{
    // An ID of 8 characters plus ".KAV" makes 12, so a path to a member's document is longer than
    // that. The second path has only 10 characters and comes back unchanged.
    EXPECT_EQ(CShellApp::OfferedName("/data/Velumin Users/ABC12345/ABC12345.KAV"), "ABC12345");
    EXPECT_EQ(CShellApp::OfferedName("/a/ABC.KAV"), "/a/ABC.KAV");  // 12 characters or fewer: whole
}

// ---- Start-up and shut-down ----

class Startup : public testing::Test, public ShellFixture {};

TEST_F(Startup, NewMemberFromTheLoginDialogThenTheCommandLineOpensIt)
{
    CreateMember("abc12345", "pw");
    // The ID was typed in lower case; the folder and the document carry it in upper case.
    const std::string folder = DataRoot() + "/ABC12345";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/ABC12345.KAV")));
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "RecentUserID", ""), "ABC12345");
    // The default of 7 is neither of the stored values, so a missing entry cannot pass for a 1 or
    // a 0.
    EXPECT_EQ(CProfile::Instance().OpenUserSection("ABC12345").GetDword("CloseSuccess", 7), 1u);
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "ModulePath", ""), ModuleFolder() + "/");
    std::vector<uint8_t> placement;
    EXPECT_TRUE(CProfile::Instance().GetProfileBinary("Settings", "MainFrame", placement));
    EXPECT_EQ(placement.size(), PLACEMENT_BYTES);

    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"abc12345;pw"}));
    // CreateMember set the count back to 0, so this shows that the password on the command line
    // was enough and no dialog came up.
    EXPECT_EQ(loginShown, 0);
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(GetApp().GetCurrentDoc(), app.GetDocument());
    EXPECT_EQ(app.GetUserId(), "ABC12345");
    EXPECT_TRUE(app.GetMainFrame()->windowTitle().contains(QStringLiteral("ABC12345")));
    // The flag is 0 as long as the document is open and turns 1 when it is closed properly, so a
    // session that breaks off leaves 0 behind.
    EXPECT_EQ(CProfile::Instance().OpenUserSection("ABC12345").GetDword("CloseSuccess", 7), 0u);
    EXPECT_TRUE(ui->AskedIds().empty());
    EXPECT_TRUE(CloseMainWindow());
    // The current document is checked only after the application object is gone, since closing the
    // window alone does not end the application.
    DestroyApp();
    EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
    EXPECT_EQ(CProfile::Instance().OpenUserSection("ABC12345").GetDword("CloseSuccess", 7), 1u);
}

TEST_F(Startup, AWrongPasswordOnTheCommandLineEndsTheStartWithoutSaving)
{
    CreateMember("ABC12345", "pw");
    CShellApp& app = MakeApp();
    EXPECT_FALSE(app.InitInstance({"ABC12345;PW"}));  // the case of a password counts
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(app.IsQuitWithoutSaving());
    EXPECT_TRUE(ui->WasAsked(28685));
    // A wrong password given on the command line ends the start at once. Only an ID without a
    // password falls back to the login dialog.
    EXPECT_EQ(loginShown, 0);
}

TEST_F(Startup, AnUnknownIdFromTheCommandLineIsNotSetUp)
{
    CShellApp& app = MakeApp();
    // No member was created in this test, so the data root has no folder for the ID, and the
    // refused start must not leave one behind.
    EXPECT_FALSE(app.InitInstance({"/x", "QQQ99999;pw"}));
    EXPECT_TRUE(ui->WasAsked(1030));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(DataRoot() + "/QQQ99999")));
}

TEST_F(Startup, AnIdWithoutPasswordShowsTheLoginDialogWithThatId)
{
    CreateMember("ABC12345", "pw");
    std::vector<std::string> passwords{"wrong", "pw"};
    login = [&](CLoginDlg& dialog) {
        return AnswerDialog(dialog, [&] {
            EXPECT_EQ(dialog.IdBox()->currentText(), QStringLiteral("ABC12345"));
            EXPECT_TRUE(dialog.PasswordEdit()->hasFocus());
            // The fixture raises loginShown before it calls login, so the first dialog takes entry
            // 0 ("wrong") and the second entry 1 ("pw"). A third dialog would make at() throw
            // instead of looping on.
            dialog.PasswordEdit()->setText(QString::fromStdString(passwords.at(static_cast<size_t>(loginShown - 1))));
            dialog.OkButton()->click();
        });
    };
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"abc12345"}));
    EXPECT_EQ(loginShown, 2);  // the wrong password brought the dialog back
    EXPECT_TRUE(ui->WasAsked(28685));
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(CloseMainWindow());
}

// File > Exit of the main window while the login dialog asks (the member
// chosen in it) ends the program: the dialog does not come back.
TEST_F(Startup, ExitWhileTheLoginDialogAsksEndsTheProgram)
{
    CreateMember("ABC12345", "pw");
    // Filled in after MakeApp and before InitInstance, the call during which the login function
    // runs and needs it.
    CShellApp* appPtr = nullptr;
    login = [&](CLoginDlg& dialog) {
        return AnswerDialog(dialog, [&] {
            dialog.IdBox()->setCurrentIndex(dialog.IdBox()->findText(QStringLiteral("ABC12345")));
            dialog.PasswordEdit()->setText(QStringLiteral("pw"));
            // The command runs inside the dialog's own answer, while InitInstance is still waiting
            // for the login to return.
            appPtr->GetMainFrame()->ExecuteCommand(ID_APP_EXIT);
            RunEventsFor(10);
            EXPECT_FALSE(dialog.isVisible());  // the exit ended the dialog too
            EXPECT_FALSE(appPtr->GetMainFrame()->isVisible());
        });
    };
    CShellApp& app = MakeApp();
    appPtr = &app;
    EXPECT_FALSE(app.InitInstance({}));
    // A count of 2 would mean that the start had taken the ended dialog for a failed login and
    // asked again.
    EXPECT_EQ(loginShown, 1);
    // The new-member test gets 1066 for a malformed ID; the exit must not bring up that message.
    EXPECT_FALSE(ui->WasAsked(1066));
    EXPECT_EQ(app.GetDocument(), nullptr);
}

TEST_F(Startup, CancellingTheLoginEndsTheStart)
{
    CShellApp& app = MakeApp();
    // With no login function set, the fixture answers the dialog with IDCANCEL.
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(loginShown, 1);
    EXPECT_EQ(app.GetDocument(), nullptr);
}

TEST_F(Startup, AtTheFirstStartTheWizardComesWithoutTheLoginAndTheRootIsInTheDataFolder)
{
    // Undoes the base path written by the fixture's constructor; with it empty the program takes
    // this for a first start.
    CProfile::Instance().WriteProfileString("Settings", "BasePath", "");
    SheetAnswers answers;
    answers.Queue([](CMyPropertySheet& sheet) {
        // Leaves the wizard's opening page. On later starts the same step leads straight to the ID
        // page, as the next test shows.
        sheet.PressNext();
        auto* base = dynamic_cast<CNewUserBase*>(sheet.GetActivePage());
        ASSERT_NE(base, nullptr);  // the data folder is asked at the first start only
        AnswerNewUserWizard({"new00001", "pw"})(sheet);  // goes on from the folder page
    });
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });  // the connection sheet
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(loginShown, 0);
    // The start stops counting as the first once the member is set up, still within the same run.
    EXPECT_FALSE(app.IsFirstStart());
    const std::string root = GetApp().GetBasePath();
    // The folder page's default was accepted, because the answer names no root of its own.
    EXPECT_EQ(root, DataHome() + "/velumin");
    EXPECT_EQ(root.find(QDir::homePath().toStdString() + "/.local"), std::string::npos);  // never the real home
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/NEW00001/NEW00001.KAV")));
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "BasePath", ""), root);
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "RecentUserID", ""), "NEW00001");
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(Startup, ANewMemberNeedsAUserIdAndTheSamePasswordTwice)
{
    login = [](CLoginDlg& dialog) { return AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }); };
    SheetAnswers answers;
    answers.Queue([this](CMyPropertySheet& sheet) {
        sheet.PressNext();
        auto* id = dynamic_cast<CNewUserID*>(sheet.GetActivePage());
        ASSERT_NE(id, nullptr);
        struct Case {
            const char* id;
            const char* password;
            const char* confirm;
            uint32_t message;
        };
        // The first three cases fail on the ID: it is empty, has only seven characters, or has a
        // letter in fourth place where "new00001" has a digit. The fourth has a good ID, but its
        // two passwords differ in case.
        for (const Case& c : {Case{"", "pw", "pw", 1138}, Case{"NEW0001", "pw", "pw", 1066},
                              Case{"NEWA0001", "pw", "pw", 1066}, Case{"new00001", "pw", "PW", 30360}}) {
            // Cleared for each case, so the comparison below demands exactly one message and not
            // merely that the expected one is among several.
            ui->Clear();
            id->IdEdit()->setText(QString::fromUtf8(c.id));
            id->PasswordEdit()->setText(QString::fromUtf8(c.password));
            id->ConfirmEdit()->setText(QString::fromUtf8(c.confirm));
            sheet.PressNext();
            // A refused Next leaves the wizard on the ID page, which is why the same edit fields
            // can be filled again for the next case.
            EXPECT_EQ(sheet.GetActivePage(), id) << c.id;
            EXPECT_EQ(ui->AskedIds(), std::vector<uint32_t>{c.message}) << c.id;
        }
        // Drops the last refusal, so the check for no messages after the start covers the good
        // entry and all that follows it.
        ui->Clear();
        // Goes on from the ID page, where the refused cases have left the sheet.
        AnswerNewUserWizard({"new00001", "pw"})(sheet);
    });
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(ui->AskedIds().empty());
    EXPECT_EQ(app.GetUserId(), "NEW00001");  // typed in lower case, kept in upper case
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(Startup, AMissingProgramFileEndsTheStartWithItsName)
{
    // Each round takes away one file and puts it back at the end, so the second round misses only
    // its own.
    for (const char* name : {"MODEMDAT.INI", "KAVMENU.INI"}) {
        RemoveProgramFile(name);
        ui->Clear();
        CShellApp& app = MakeApp();
        EXPECT_FALSE(app.InitInstance({"ABC12345;pw"})) << name;
        // The member does not exist either, which would ask 1030. Getting 1042 alone shows that
        // the program files are checked before the ID.
        ASSERT_EQ(ui->AskedIds(), std::vector<uint32_t>{1042}) << name;
        const auto asked = ui->GetAsked();
        EXPECT_EQ(asked[0].request.args.at(0), ModuleFolder() + "/" + name);
        // Message texts are held in code page 932, so the UTF-8 literal has to be converted before
        // the search.
        EXPECT_NE(asked[0].request.text.find(Utf8ToCp932(" が見つかりません")), std::string::npos);
        // The start ends before the main window is made, unlike a cancelled login, after which the
        // window exists.
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        DestroyApp();
        QFile::copy(QStringLiteral(VELUMIN_TEST_TOOLS "/../../src/res/") + QLatin1String(name),
                    QString::fromStdString(ModuleFolder() + "/" + name));
    }
}

TEST_F(Startup, AShutDownIsRefusedWhileThePatrolRuns)
{
    CreateMember("ABC12345", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"ABC12345;pw"}));
    // The fake link answers CanCloseNow with the opposite of busy, so this alone makes the window
    // refuse to close.
    link.busy = true;
    EXPECT_FALSE(CloseMainWindow());
    EXPECT_TRUE(app.GetMainFrame()->isVisible());
    link.busy = false;
    EXPECT_TRUE(CloseMainWindow());
}

// ---- The idle requests ----

TEST_F(Startup, PatrolThenQuitRunsOnceAndClosesWhenNothingIsConnected)
{
    CreateMember("ABC12345", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"/x", "/b", "ABC12345;pw"}));
    // "/b" is the second priority switch; counting from 0 at "/a" gives 1.
    EXPECT_EQ(app.GetDocument()->m_nPriorityFilter, 1);
    CMainFrame* frame = app.GetMainFrame();
    // Idle work is called by hand, so each step can be checked without waiting for the event loop.
    frame->RunIdle();
    EXPECT_EQ(link.patrolStarts, 1);
    EXPECT_TRUE(GetApp().m_bExitAfterPatrol);
    frame->RunIdle();
    EXPECT_EQ(link.patrolStarts, 1);  // the request is used once

    // The document asks to close once the patrol has ended.
    link.busy = true;
    // Set by the test itself, because the fake link only counts the patrol start and no patrol
    // ever ends to set it.
    GetApp().m_bCloseRequest = true;
    // A close request that meets a busy line is kept, not dropped: the window stays now and closes
    // at the next idle run after the line is free.
    frame->RunIdle();
    EXPECT_TRUE(frame->isVisible());
    link.busy = false;
    frame->RunIdle();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(GetApp().m_bCloseRequest);
}

TEST_F(Startup, PatrolOnlyAsksNoClose)
{
    CreateMember("ABC12345", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"/r", "ABC12345;pw"}));
    app.GetMainFrame()->RunIdle();
    EXPECT_EQ(link.patrolStarts, 1);
    // This is the difference from "/x": the same patrol start, but no exit is noted for its end.
    EXPECT_FALSE(GetApp().m_bExitAfterPatrol);
    EXPECT_TRUE(app.GetMainFrame()->isVisible());
    EXPECT_TRUE(CloseMainWindow());
}

// ---- One ID, one instance ----

TEST_F(Startup, ASecondInstanceForTheSameIdHandsOverAndEnds)
{
    CreateMember("ABC12345", "pw");
    int fronted = 0;
    // Plays the running instance from within the test. It has to listen on the same folder as the
    // application before InitInstance makes its offer.
    CInstanceHandoff first(HandoffFolder());
    ASSERT_TRUE(first.Listen([](const std::string& id) { return CInstanceHandoff::SameUserId(id, "ABC12345"); },
                             [&] { ++fronted; }, QStringLiteral("main-first")));
    CShellApp& app = MakeApp();
    EXPECT_FALSE(app.InitInstance({"abc12345;pw"}));
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(app.IsQuitWithoutSaving());
    // The listener's callback comes through the event loop, so the test waits for it instead of
    // checking the count at once.
    EXPECT_TRUE(RunEventsUntil([&] { return fronted == 1; }));
    // Handing over is a silent end; the member sees no message from the second instance.
    EXPECT_TRUE(ui->AskedIds().empty());
}

TEST_F(Startup, ASecondInstanceForAnotherIdOpensIt)
{
    CreateMember("ABC12345", "pw");
    int fronted = 0;
    CInstanceHandoff first(HandoffFolder());
    // This listener accepts only XYZ00001, so the offer of ABC12345 is declined and the start goes
    // on to open the document.
    ASSERT_TRUE(first.Listen([](const std::string& id) { return CInstanceHandoff::SameUserId(id, "XYZ00001"); },
                             [&] { ++fronted; }, QStringLiteral("main-first")));
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"ABC12345;pw"}));
    EXPECT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(fronted, 0);

    // The open instance answers the next one that asks for its ID.
    CInstanceHandoff third(HandoffFolder());
    // Here the application under test is the one listening: it accepts its own ID in either letter
    // case and declines a different one.
    EXPECT_TRUE(third.OfferUserId("abc12345"));
    EXPECT_FALSE(third.OfferUserId("QQQ99999"));
    EXPECT_TRUE(CloseMainWindow());
}

// ---- Another ID while one is open ----

TEST_F(Startup, OpeningTheSameIdAgainSaysItIsOpen)
{
    CreateMember("ABC12345", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"ABC12345;pw"}));
    CKavDoc* doc = app.GetDocument();
    login = [](CLoginDlg& dialog) {
        return AnswerDialog(dialog, [&] {
            dialog.IdBox()->setEditText(QStringLiteral("abc12345"));
            dialog.PasswordEdit()->setText(QStringLiteral("pw"));
            dialog.OkButton()->click();
        });
    };
    // The result is true although nothing new was opened: it goes with a document being open, and
    // that is still the first one.
    EXPECT_TRUE(app.OpenUserID({}));
    EXPECT_TRUE(ui->WasAsked(1134));
    // The same pointer as before shows that the document was kept, not closed and loaded again.
    EXPECT_EQ(app.GetDocument(), doc);
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(Startup, AnotherIdReplacesTheOpenOneAfterSavingIt)
{
    CreateMember("ABC12345", "pw");
    // Each call runs a whole session of its own, so both members are on disk before the start that
    // is tested.
    CreateMember("XYZ00001", "pw2");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"ABC12345;pw"}));
    login = [](CLoginDlg& dialog) {
        return AnswerDialog(dialog, [&] {
            dialog.IdBox()->setEditText(QStringLiteral("XYZ00001"));
            dialog.PasswordEdit()->setText(QStringLiteral("pw2"));
            dialog.OkButton()->click();
        });
    };
    EXPECT_TRUE(app.OpenUserID({}));
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetUserId(), "XYZ00001");
    // The first member's flag is back at 1 while the second document is open, so the swap closed
    // the first one properly and did not leave that to the program's end.
    EXPECT_EQ(CProfile::Instance().OpenUserSection("ABC12345").GetDword("CloseSuccess", 7), 1u);
    EXPECT_TRUE(app.GetMainFrame()->windowTitle().contains(QStringLiteral("XYZ00001")));
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(Startup, OtherIdWithoutADocumentAfterwardsClosesWithoutSaving)
{
    CreateMember("ABC12345", "pw");
    CreateMember("XYZ00001", "pw2");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"ABC12345;pw"}));
    // Cancelled at once: the open document stays.
    EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_FILE_OTHERID));
    // Cancelling the first dialog comes before the open document is touched; only an ID and
    // password entered in it put that document at stake.
    EXPECT_NE(app.GetDocument(), nullptr);
    EXPECT_FALSE(app.IsQuitWithoutSaving());

    // A wrong password for the other ID, then cancelled: nothing is open.
    login = [&](CLoginDlg& dialog) {
        // The cancelled dialog above was number 1, so the wrong password goes into number 2, and
        // the dialog that comes back as number 3 is cancelled.
        if (loginShown > 2)
            return IDCANCEL;
        return AnswerDialog(dialog, [&] {
            dialog.IdBox()->setEditText(QStringLiteral("XYZ00001"));
            dialog.PasswordEdit()->setText(QStringLiteral("wrong"));
            dialog.OkButton()->click();
        });
    };
    EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_FILE_OTHERID));
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_TRUE(app.IsQuitWithoutSaving());
    // With no document left, the ID and password of the earlier member must not linger in the
    // shared state.
    EXPECT_TRUE(app.GetUserId().empty());
    EXPECT_FALSE(GetApp().HasPassword());
    // The window is not closed within the command itself but by later events, hence the wait.
    EXPECT_TRUE(RunEventsUntil([&] { return !app.GetMainFrame()->isVisible(); }));
    // The first document was closed properly before the failed login, so quitting without saving
    // does not cost the member that session.
    EXPECT_EQ(CProfile::Instance().OpenUserSection("ABC12345").GetDword("CloseSuccess", 7), 1u);
}

TEST_F(Startup, TheVersionCommandShowsTheVersionDialog)
{
    CShellApp& app = MakeApp();
    int shown = 0;
    app.SetAboutRunner([&](QWidget& dialog) {
        ++shown;
        EXPECT_TRUE(dynamic_cast<CVersionDlg*>(&dialog) != nullptr);
    });
    login = [](CLoginDlg&) { return IDCANCEL; };
    // The start fails on the cancelled login, but the main window is already there, so the command
    // works without a document.
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_APP_ABOUT));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(CVersionDlg::VersionText().startsWith(QStringLiteral("Velumin Version ")));
}

// ---- A patrol from the command line, against the test host's fake modem ----

TEST_F(Startup, PatrolThenQuitDialsLogsInAndEndsTheProgram)
{
    CreateMember("KAV00001", "pass1234");
    // The host accepts the same ID and password that the member was created with; the patrol's
    // login depends on the two matching.
    CModemHost modem(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(modem.IsOpen());
    // Must come before MakeApp, which otherwise puts the fake link in and no call would be
    // dialled.
    realLink = true;
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"/x", "KAV00001;pass1234"}));
    CKavDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    // The member's only access point is the fake modem (the list came from the
    // temporary profile, which has none).
    auto ap = std::make_unique<AccessPointRecord>();
    ap->Line = LINE_COMPORT;
    ap->Port = 1;
    ap->Flow = 0;
    // Leads the serial line to the fake modem's side of the connection instead of a real port.
    ap->PortDevice = modem.SlavePath();
    ap->APName = "Tokyo";
    ap->PhoneNumber = "0312345678";
    // Added after InitInstance but before any events are run by the test, so the access point and
    // the short times below are in place when the idle work starts the patrol.
    GetConnectionSettings().GetList().Add(std::move(ap));
    doc->GetHostSession().m_dwIdleTime = 150;  // short, with margins under the sanitizers
    doc->GetHostSession().m_dwTimeout = 8000;

    CMainFrame* frame = app.GetMainFrame();
    // The test never closes the window: it must disappear on its own once the patalog has ended.
    // The limit is 120000 ms, two minutes.
    EXPECT_TRUE(RunEventsUntil([&] { return !frame->isVisible(); }, 120000));
    // The document is still there after its window has closed; the pointer is good until
    // DestroyApp below.
    EXPECT_FALSE(doc->HasPatrolThread());
    EXPECT_FALSE(doc->IsOnline());
    const std::vector<std::string> commands = modem.Commands();
    // The dial command is ATDT followed directly by the access point's number.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "ATDT0312345678"), commands.end());
    const std::string received = modem.Transcript().Received();
    // The ID shows that the login reached the host, and BYE that the patrol signed off instead of
    // just dropping the line.
    EXPECT_NE(received.find("KAV00001"), std::string::npos);
    EXPECT_NE(received.find("BYE"), std::string::npos);
    // The patrol logged out as it should ("正常にﾛｸﾞｱｳﾄしました") and ended.
    std::vector<uint32_t> events;
    for (const auto& e : doc->GetEventLog().GetEntries())
        events.push_back(e.m_nId);
    // Each event is looked for on its own, so their order and other entries in the log do not
    // matter.
    EXPECT_NE(std::find(events.begin(), events.end(), 16860u), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), 30212u), events.end());
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);
    DestroyApp();
    EXPECT_EQ(CProfile::Instance().OpenUserSection("KAV00001").GetDword("CloseSuccess", 7), 1u);
    // The connection settings were saved at the end, with the access point.
    EXPECT_EQ(CProfile::Instance().GetProfileInt("Settings", "NumberOfAP", 0), 1);
    EXPECT_EQ(CProfile::Instance().GetProfileString("AP0", "APName", ""), "Tokyo");
    // The list belongs to the whole process, not to the fixture, so the fake modem's entry would
    // otherwise stay for the tests that run later.
    GetConnectionSettings().GetList().RemoveAll();
}

}  // namespace
