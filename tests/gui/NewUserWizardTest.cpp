// The first start as a new member meets it: an empty profile runs the new-user
// wizard, which makes the data folder, the document, the first access point
// (through the connection sheet) and the forums to patrol; a patrol against the
// test host then runs on what the wizard wrote, with no file edited by hand.
// Also: Cancel after the document exists keeps the data folder root, the
// existing-data choice goes back to the login, and the add-forum page's loop.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "settings/APAdvanced.h"
#include "settings/APList.h"
#include "settings/APNumber.h"
#include "settings/ForumList.h"
#include "settings/NewForum.h"
#include "settings/NewUserPages.h"
#include "settings/NewUserWizard.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "testhost/HostAccount.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

namespace {

// The IDs by which the patrol test finds its entries in the event log.
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;
constexpr uint32_t IDS_AT_UNKNOWN_PLACE = 16891;  // an unknown place explored

// Starts the program with an empty profile and answers its sheets from a queue. The shell fixture
// supplies the app, the login hook with its count, and the recorded message boxes.
class NewUserWizard : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        // An empty profile: no data folder root, no access point.
        CProfile::Instance().WriteProfileString("Settings", "BasePath", "");
    }
    // The access point list belongs to the process and not to the app, so one added here would
    // turn up in the next test.
    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    // A folder that does not exist yet, with a space in its name, so both making it and handling
    // such a path are covered.
    std::string Root() const { return DataRoot() + "/chosen root"; }

    // The connection sheet as the wizard opens it: one telnet access point.
    static SheetAnswers::Answer AddTelnetAccessPoint(SheetAnswers& answers, uint16_t port)
    {
        // The queue is captured by reference and must outlive the returned answer, which adds
        // another answer to it when it runs.
        return [&answers, port](CMyPropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(0));  // the sheet opens where it was last closed
        auto* list = PageOf<CAPList>(sheet);
            ASSERT_NE(list, nullptr);
            // Queued before the click on Add, because the click returns only when the second sheet
            // has been answered and closed.
            answers.Queue([port](CMyPropertySheet& ap) {
                auto* number = PageOf<CAPNumber>(ap);
                number->NameEdit()->setText(QStringLiteral("test host"));
                number->RouteBox()->setCurrentIndex(ROUTE_TELNET);
                ASSERT_TRUE(ap.SetActivePage(1));
                PageOf<CAPAdvanced>(ap)->TelnetHostBox()->setEditText(QStringLiteral("127.0.0.1"));
                PageOf<CAPAdvanced>(ap)->TelnetPortEdit()->setText(QString::number(port));
                ap.PressOk();
            });
            list->Button(CAPList::IDC_ADD)->click();
            // The click has returned, so the new access point must already be in the list.
            EXPECT_EQ(list->List()->count(), 1);
            sheet.PressOk();
        };
    }
};

TEST_F(NewUserWizard, AFirstStartMakesEverythingAPatrolNeedsAndThePatrolRunsOnIt)
{
    // The first patrol registers the handle the wizard took.
    CHostScenario scenario = CHostScenario::Standard("KAV00001", "pass1234");
    AddPlaces(scenario, {});
    // The account's state is shared with the host, so what the patrol changes there can be read at
    // the end of the test.
    HostAccount account;
    AddAccountServices(scenario, account);
    // The scenario is moved into the host, so places and account services have to be added before
    // this line.
    CTelnetHost host(std::move(scenario));
    ASSERT_TRUE(host.IsListening());
    SheetAnswers answers;
    // The ID is typed in lower case on purpose; folder, file and profile are all expected to hold
    // KAV00001.
    NewUserAnswer member{"kav00001", "pass1234", "ﾃｽﾄ太郎", Root()};
    member.forums = {{"FTEST", Sjis("テストフォーラム")}, {"FSECOND", Sjis("二番目のフォーラム")}};
    member.picturePrefix = "settings-newuser";
    // Answers are used in the order they were queued: first the wizard, then the connection sheet
    // that follows it.
    answers.Queue(AnswerNewUserWizard(member));
    answers.Queue(AddTelnetAccessPoint(answers, host.Port()));
    realLink = true;
    {
        // The first app lives in its own block and is destroyed at its end, so the second start
        // can take nothing from memory and must read what is on disk.
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({}));
        // The wizard stands in for the login on a first start.
        EXPECT_EQ(loginShown, 0);
        // Both sheets must have come up; an answer left over would mean that one never opened.
        EXPECT_EQ(answers.Left(), 0u);
        CKavDoc* doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        const CItem* root = doc->GetItem(0);
        EXPECT_EQ(std::string(root->m_szName), Sjis("ﾃｽﾄ太郎"));
        // Marks the handle as not yet registered with the host. The patrol clears the flag, which
        // is checked after the second start.
        EXPECT_TRUE(root->m_dwFlags & ROOT_CHANGE_HANDLE);
        // The forums went in below the forum folder as unknown places with their GO words.
        std::vector<std::string> paths;
        // The walk ends when an index is negative. Other kinds of place may sit in the same
        // folder, hence the check of the kind.
        for (int32_t i = doc->GetFirstChild(PLACE_FORUMS); i >= 0; i = doc->GetNextSibling(i))
            if (doc->GetItemKind(i) == KIND_UNKNOWN_PLACE)
                paths.push_back(doc->GetItem(i)->m_strPath);
        EXPECT_NE(std::find(paths.begin(), paths.end(), "FTEST"), paths.end());
        EXPECT_NE(std::find(paths.begin(), paths.end(), "FSECOND"), paths.end());
        EXPECT_TRUE(CloseMainWindow());
        DestroyApp();
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Root() + "/KAV00001/KAV00001.KAV")));
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "BasePath", ""), Root());
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "RecentUserID", ""), "KAV00001");
    // The count is 1, while the sections are numbered from 0, so the first access point is AP0.
    EXPECT_EQ(CProfile::Instance().GetProfileInt("Settings", "NumberOfAP", 0), 1);
    EXPECT_EQ(CProfile::Instance().GetProfileString("AP0", "TelnetName", ""), "127.0.0.1");

    // The next start patrols with what the wizard wrote.
    CShellApp& app = MakeApp();
    // The ID and password in one argument let the program log in with no dialog and go straight on
    // to the patrol.
    ASSERT_TRUE(app.InitInstance({"/x", "KAV00001;pass1234"}));
    CKavDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    // Set before the event loop below runs, so that the session works with these values and not
    // its defaults.
    doc->GetHostSession().m_dwIdleTime = 150;
    doc->GetHostSession().m_dwTimeout = 8000;
    CMainFrame* frame = app.GetMainFrame();
    // The program hides its main window when the patrol is over, which is the sign waited for; the
    // limit keeps a stuck patrol from hanging the test.
    EXPECT_TRUE(RunEventsUntil([&] { return !frame->isVisible(); }, 120000));
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);
    const std::vector<std::string> lines = host.Transcript().Lines();
    // Guards the index and the back() below, which would be undefined on a shorter transcript.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "KAV00001");
    EXPECT_EQ(lines.back(), "BYE");
    bool loggedIn = false, forumVisited = false;
    // Each flag stays set once found, so neither the order of the entries nor later ones matter.
    for (const auto& e : doc->GetEventLog().GetEntries()) {
        loggedIn = loggedIn || e.m_nId == IDS_LOGIN_SUCCEEDED;
        forumVisited = forumVisited || (e.m_nId == IDS_AT_UNKNOWN_PLACE &&
                                        e.m_strText.find(Sjis("テストフォーラム")) != std::string::npos);
    }
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(forumVisited);
    EXPECT_FALSE(doc->GetItem(0)->m_dwFlags & ROOT_CHANGE_HANDLE);
    // The host's side also uses this state, so it is read under its lock.
    std::lock_guard<std::mutex> lock(account.state->mutex);
    EXPECT_EQ(account.state->handle, Sjis("ﾃｽﾄ太郎"));
}

TEST_F(NewUserWizard, CancelAfterTheDocumentWasMadeStillRecordsTheDataFolderRoot)
{
    SheetAnswers answers;
    NewUserAnswer member{"KAV00002", "pw", "", Root()};
    // The answer makes the document but does not finish the wizard.
    member.finish = false;
    answers.Queue(AnswerNewUserWizard(member));
    // For the sheet that may follow; nothing is added in it.
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    CShellApp& app = MakeApp();
    app.InitInstance({});
    // Either trace will do: what matters is that data was made below the chosen root.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Root() + "/KAV00002/KAV00002.KAV")) ||
                QDir(QString::fromStdString(Root() + "/KAV00002")).exists());
    // The member finds the data at the next start, in the folder chosen.
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "BasePath", ""), Root());
    // The member never got in, so no ID is remembered, although the root is.
    EXPECT_EQ(CProfile::Instance().GetProfileString("Settings", "RecentUserID", ""), "");
    // The start may or may not leave a document open; if it does, the handle must be empty because
    // none was entered.
    if (app.GetDocument())
        EXPECT_EQ(std::string(app.GetDocument()->GetItem(0)->m_szName), "");
}

TEST_F(NewUserWizard, ChoosingExistingDataGoesToTheLoginWithTheChosenRoot)
{
    SheetAnswers answers;
    answers.Queue([this](CMyPropertySheet& sheet) {
        // Goes from the first page to the folder page, which is part of the wizard here because
        // the profile holds no root.
        sheet.PressNext();
        auto* base = dynamic_cast<CNewUserBase*>(sheet.GetActivePage());
        ASSERT_NE(base, nullptr);
        base->PathEdit()->setText(QString::fromStdString(Root()));
        base->UseExistingBox()->setChecked(true);
        sheet.PressNext();
        // With existing data there is no account to make, so Next closes the wizard instead of
        // showing another page.
        EXPECT_FALSE(sheet.isVisible());
    });
    std::string rootShown;
    // Records the root that the login was given and then cancels, which is why InitInstance is
    // expected to return false.
    login = [&](CLoginDlg& dialog) {
        rootShown = dialog.GetBasePath();
        return IDCANCEL;
    };
    CShellApp& app = MakeApp();
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(loginShown, 1);
    EXPECT_EQ(rootShown, Root());
    // The choice of existing data ends the first start, so the program must not fall back into the
    // wizard.
    EXPECT_FALSE(app.IsFirstStart());
    EXPECT_TRUE(QDir(QString::fromStdString(Root())).exists());  // the folder check made it
}

TEST_F(NewUserWizard, ARelativeDataFolderIsRefused)
{
    SheetAnswers answers;
    answers.Queue([this](CMyPropertySheet& sheet) {
        sheet.PressNext();
        auto* base = dynamic_cast<CNewUserBase*>(sheet.GetActivePage());
        ASSERT_NE(base, nullptr);
        base->PathEdit()->setText(QStringLiteral("relative/folder"));
        sheet.PressNext();
        // Next was refused: the same page object is still the active one.
        EXPECT_EQ(sheet.GetActivePage(), base);
        EXPECT_EQ(ui->AskedIds(), std::vector<uint32_t>{0});  // the invalid-path text
        sheet.PressCancel();
    });
    CShellApp& app = MakeApp();
    EXPECT_FALSE(app.InitInstance({}));
    // A relative path would be resolved against the working directory, so this shows that nothing
    // was made there.
    EXPECT_FALSE(QDir(QStringLiteral("relative")).exists());
}

TEST_F(NewUserWizard, TheAddForumPageComesBackUncheckedAfterAForumAndItsIndexIsGiven)
{
    // With a root in the profile the program starts at the login, and the wizard opens from its
    // new-user button without the folder page.
    CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot());
    login = [](CLoginDlg& dialog) { return AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }); };
    SheetAnswers answers;
    answers.Queue([](CMyPropertySheet& sheet) {
        // A cast to a reference throws if another sheet has come up, so the answer cannot go on
        // with the wrong one.
        auto& wizard = dynamic_cast<CNewUserWizard&>(sheet);
        EXPECT_EQ(wizard.ForumPageIndex(), 4);  // no folder page: the forum page is the fifth
        // The helper returns an answer, which is called at once on this sheet so that the page
        // index could be checked first. The root is empty because there is no folder page to fill
        // in.
        AnswerNewUserWizard({"KAV00003", "pw", "", "", {{"FONE", "one"}}})(sheet);
    });
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    // The answer above checks the loop's pages; the second visit's text:
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(app.GetDocument()->HasPlaceWithPath("FONE"));
    EXPECT_TRUE(CloseMainWindow());
}

// The program's own forum list, as the build put it beside the program.
std::string ProgramForumList()
{
    // The path of the program is fixed at build time by the macro; the list is looked for in the
    // same folder.
    return QFileInfo(QStringLiteral(VELUMIN_PROGRAM)).dir().filePath(QStringLiteral("FORUM.LST")).toStdString();
}

TEST(ProgramForumList, ListsTheServicesForumsInTheFormTheForumPageReads)
{
    QFile file(QString::fromStdString(ProgramForumList()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept as they are, with no decoding, because both the search below and the
    // parser work on Shift-JIS.
    const std::string text = file.readAll().toStdString();
    // Shift-JIS with CR LF: the bytes the host's list would give.
    EXPECT_NE(text.find(Sjis("テスト広場")), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    const std::vector<ForumListEntry> forums = ParseForumList(text);
    // Stops here on a wrong count, since the checks below index the entries.
    ASSERT_EQ(forums.size(), 2u);
    EXPECT_EQ(forums[0].m_strCode, "TEST");
    EXPECT_EQ(forums[0].m_strName, Sjis("テスト広場"));
    EXPECT_EQ(forums[0].m_strCategory, Sjis("趣味とテスト"));
    EXPECT_EQ(forums[1].m_strCode, "HOBBY");
    EXPECT_EQ(forums[1].m_strName, Sjis("趣味の部屋"));
}

// The wizard's pages up to the forum list, with the member's ID and handle.
void WalkToTheForumList(CMyPropertySheet& sheet)
{
    // The first two pages are passed only if they are there: the wizard may open further on, and
    // the folder page is left out when a root is known.
    if (dynamic_cast<CNewUser*>(sheet.GetActivePage()))
        sheet.PressNext();
    if (dynamic_cast<CNewUserBase*>(sheet.GetActivePage()))
        sheet.PressNext();
    auto* id = dynamic_cast<CNewUserID*>(sheet.GetActivePage());
    ASSERT_NE(id, nullptr);
    id->IdEdit()->setText(QStringLiteral("KAV00004"));
    id->PasswordEdit()->setText(QStringLiteral("pw"));
    // The password is entered twice, and both fields are given the same text.
    id->ConfirmEdit()->setText(QStringLiteral("pw"));
    sheet.PressNext();
    // The handle is left empty; the next page must be reached without one.
    ASSERT_NE(dynamic_cast<CNewUserHandleName*>(sheet.GetActivePage()), nullptr);
    sheet.PressNext();
    auto* add = dynamic_cast<CNewUserAddForum*>(sheet.GetActivePage());
    ASSERT_NE(add, nullptr);
    // On the first visit the offer is already accepted, so Next leads to the forum list.
    ASSERT_TRUE(add->AddForumBox()->isChecked());
    sheet.PressNext();
    // A failed ASSERT leaves only this function and not its caller, so the callers check the page
    // again before they use it.
    ASSERT_NE(dynamic_cast<CNewForum*>(sheet.GetActivePage()), nullptr);
}

TEST_F(NewUserWizard, TheForumListBesideTheProgramOffersItsForums)
{
    CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot());
    // Copied before the app starts, so that the list is in the program folder when the wizard
    // comes to look for it.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ProgramForumList()),
                            QString::fromStdString(ModuleFolder() + "/FORUM.LST")));
    login = [](CLoginDlg& dialog) { return AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }); };
    SheetAnswers answers;
    answers.Queue([](CMyPropertySheet& sheet) {
        WalkToTheForumList(sheet);
        auto* forum = dynamic_cast<CNewForum*>(sheet.GetActivePage());
        ASSERT_NE(forum, nullptr);
        EXPECT_FALSE(forum->MissingListNote()->isVisible());
        ASSERT_EQ(forum->List()->topLevelItemCount(), 2);
        EXPECT_EQ(ListColumn(*forum->List(), 1), (std::vector<std::string>{"TEST", "HOBBY"}));  // by name
        // The member clicks the forum in the list.
        forum->List()->setCurrentItem(forum->List()->topLevelItem(1));
        // Choosing a row is enough to go on; nothing has to be typed.
        EXPECT_TRUE(sheet.NextButton()->isEnabled());
        sheet.PressNext();
        sheet.PressNext();  // inserted
        auto* add = dynamic_cast<CNewUserAddForum*>(sheet.GetActivePage());
        ASSERT_NE(add, nullptr);
        // Left checked, the box would lead back to the forum list for another forum instead of on
        // to the last page.
        add->AddForumBox()->setChecked(false);
        sheet.PressNext();
        sheet.PressFinish();
    });
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });  // no access point here
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(app.GetDocument()->HasPlaceWithPath("HOBBY"));
    EXPECT_TRUE(ui->AskedIds().empty());
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(NewUserWizard, WithoutAForumListThePageSaysSoAndTheMemberGoesOnWithoutAForum)
{
    CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot());
    // The test means nothing if a list is lying in the folder, so its absence is checked first.
    ASSERT_FALSE(QFile::exists(QString::fromStdString(ModuleFolder() + "/FORUM.LST")));
    login = [](CLoginDlg& dialog) { return AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }); };
    SheetAnswers answers;
    answers.Queue([this](CMyPropertySheet& sheet) {
        WalkToTheForumList(sheet);
        auto* forum = dynamic_cast<CNewForum*>(sheet.GetActivePage());
        ASSERT_NE(forum, nullptr);
        // No message box: a sentence on the page names the missing file.
        EXPECT_TRUE(ui->AskedIds().empty());
        EXPECT_TRUE(forum->MissingListNote()->isVisible());
        EXPECT_TRUE(forum->MissingListNote()->text().contains(QStringLiteral("FORUM.LST")));
        EXPECT_EQ(forum->List()->topLevelItemCount(), 0);
        // The way to a forum that is not listed stays open even when the list is empty.
        EXPECT_TRUE(forum->OtherButton()->isEnabled());
        // Back to the offer, which the member leaves unchecked.
        ASSERT_TRUE(sheet.BackButton()->isEnabled());
        sheet.PressBack();
        auto* add = dynamic_cast<CNewUserAddForum*>(sheet.GetActivePage());
        ASSERT_NE(add, nullptr);
        // Unchecked, Next skips the forum list and goes to the last page, which is how a member
        // gets past a missing list.
        add->AddForumBox()->setChecked(false);
        sheet.PressNext();
        ASSERT_NE(dynamic_cast<CNewUserFinish*>(sheet.GetActivePage()), nullptr);
        sheet.PressFinish();
    });
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.GetDocument(), nullptr);
    // Checked again at the end, because finishing without a forum must not bring up a message
    // either.
    EXPECT_TRUE(ui->AskedIds().empty());
    EXPECT_TRUE(CloseMainWindow());
}

}  // namespace
