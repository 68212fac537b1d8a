// The insert-place wizards: a forum from the forum list (or typed), a patio, a
// home party and an unknown place go into the place tree with their codes,
// paths and reservations; duplicates are refused; the main window's inserts
// refuse a default place that is no longer a folder; and a patrol against the
// test host then walks to every inserted place.

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "settings/ForumList.h"
#include "settings/ForumReserve.h"
#include "settings/NewForum.h"
#include "settings/NewPatio.h"
#include "settings/NewUnknownPlace.h"
#include "settings/PatioReserve.h"
#include "settings/APAdvanced.h"
#include "settings/APList.h"
#include "settings/APNumber.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/ShellApp.h"
#include "shell/ShellWindows.h"
#include "shell/SplitterFrame.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

namespace {

// The patrol test picks its visits out of the event log by this number, which it compares with
// each entry's m_nId.
constexpr uint32_t IDS_AT_UNKNOWN_PLACE = 16891;  // an unknown place explored

// A forum line of the list file, padded with blanks to the given length with
// its CR LF.
std::string ForumLine(const std::string& name, const std::string& code, size_t length)
{
    // The length counts bytes of the finished line, CR LF included. For code F61 at length 61 the
    // tail takes 8 + 3 + 4 = 15 bytes, so name and blanks are filled up to 46. At least two blanks
    // part the name from the tail. A name too long for the length is not cut: the line just comes
    // out longer than asked.
    std::string line = name + "  ";
    const std::string tail = "[ kavex:" + code + " ]\r\n";
    while (line.size() + tail.size() < length)
        line += ' ';
    return line + tail;
}

// Seven forum lines go in and four come out. The lines of 60 and 78 bytes lie just outside the
// accepted range, those of 61 and 77 on its two ends, and the one without brackets is dropped
// whatever its length.
TEST(ForumListFile, ReadsForumLinesOfTheRightLengthWithTheirCategory)
{
    // A bracketed line without the kavex mark sets the category for the forum lines after it,
    // until the next such line.
    std::string text = "[" + Sjis("趣味") + "]\r\n";
    text += ForumLine(Sjis("六十一"), "F61", 61);
    text += ForumLine(Sjis("六十"), "F60", 60);
    text += ForumLine(Sjis("七十七"), "F77", 77);
    text += ForumLine(Sjis("七十八"), "F78", 78);
    text += ForumLine(Sjis("長い略名"), "LONGNAME12", 70);
    // Written out by hand, because ForumLine would add the brackets this line has to lack.
    text += Sjis("括弧なし") + "  kavex:FNONE                                         \r\n";
    text += "[Computers]\r\n";
    text += ForumLine("  Linux  ", "FLINUX", 65);
    const std::vector<ForumListEntry> forums = ParseForumList(text);
    ASSERT_EQ(forums.size(), 4u);
    EXPECT_EQ(forums[0].m_strCode, "F61");
    EXPECT_EQ(forums[0].m_strName, Sjis("六十一"));
    EXPECT_EQ(forums[0].m_strCategory, Sjis("趣味"));
    // Index 1 is already F77, since F60 between them left no entry behind.
    EXPECT_EQ(forums[1].m_strCode, "F77");
    EXPECT_EQ(forums[2].m_strCode, "LONGNAME");  // cut to 8
    // The blanks around the name were put in on purpose: the parser trims both sides, not just the
    // padding before the bracket.
    EXPECT_EQ(forums[3].m_strName, "Linux");
    EXPECT_EQ(forums[3].m_strCategory, "Computers");
}

// Each test starts with one member and a list file of three forums in two categories. Insert
// commands run their wizard inside the call and return when it closes, so a test first queues an
// answer in m_answers and then gives the command. The queued function plays the user on the sheet
// it is handed.
class InsertPlaces : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        CreateMember("KAV00001", "pass1234");
        // The list has to be in the module folder before a forum wizard opens. It is opened
        // without text mode, so that the bytes, and with them the line lengths the parser checks,
        // stay as ForumLine built them.
        QFile list(QString::fromStdString(ModuleFolder() + "/FORUM.LST"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        const std::string text = "[" + Sjis("趣味") + "]\r\n" + ForumLine(Sjis("釣りフォーラム"), "FFISH", 66) +
                                 ForumLine(Sjis("鉄道フォーラム"), "FRAIL", 66) + "[PC]\r\n" +
                                 ForumLine("Linux Forum", "FLINUX", 66);
        list.write(text.data(), qint64(text.size()));
    }
    // The access points hang on the connection settings, not on this fixture. One added by
    // AddTelnetAccessPoint is therefore taken out here, or a later test in the same process could
    // find it.
    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    CKavDoc& Open()
    {
        // The document belongs to the app made here. Tests that go on to PatrolAtStart, which
        // makes another app, keep this reference inside a block of its own.
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        return *app.GetDocument();
    }

    // Looks the code up in column 1 and makes that row current, as a click would. A code that is
    // not listed leaves the selection as it was.
    static void ChooseForum(CNewForum& page, const char* code)
    {
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
            if (page.List()->topLevelItem(i)->text(1) == QLatin1String(code))
                page.List()->setCurrentItem(page.List()->topLevelItem(i));
    }

    // The patio wizard's answer: name, ID and password typed, the first
    // reservation definition kept, Finish.
    static SheetAnswers::Answer PatioAnswer(const char* name, const char* id, const char* password)
    {
        // The lambda copies the pointers, not the text, and runs only when a sheet opens. The
        // strings must live until then, which the literals passed in this file do.
        return [=](CMyPropertySheet& sheet) {
            auto* patio = PageOf<CNewPatio>(sheet);
            patio->NameEdit()->setText(QString::fromUtf8(name));
            patio->IdEdit()->setText(QString::fromUtf8(id));
            patio->PasswordEdit()->setText(QString::fromUtf8(password));
            sheet.PressNext();
            sheet.PressFinish();
        };
    }

    // The access point to the host through the connection sheet, as a member
    // sets it up.
    void AddTelnetAccessPoint(const CTelnetHost& host)
    {
        // Two sheets are nested here. The outer answer works the connection sheet, and before it
        // presses Add it queues the inner one, which then answers the access point sheet that
        // OnAdd opens. Queued after OnAdd, the inner answer would come too late.
        m_answers.Queue([this, &host](CMyPropertySheet& sheet) {
            m_answers.Queue([&host](CMyPropertySheet& ap) {
                PageOf<CAPNumber>(ap)->RouteBox()->setCurrentIndex(ROUTE_TELNET);
                ASSERT_TRUE(ap.SetActivePage(1));
                PageOf<CAPAdvanced>(ap)->TelnetHostBox()->setEditText(QStringLiteral("127.0.0.1"));
                // The port is read from the running host, so the host must be listening before
                // this is called.
                PageOf<CAPAdvanced>(ap)->TelnetPortEdit()->setText(QString::number(host.Port()));
                ap.PressOk();
            });
            ASSERT_TRUE(sheet.SetActivePage(0));
            PageOf<CAPList>(sheet)->OnAdd();
            sheet.PressOk();
        });
        EXPECT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_OPT_CONNECTION));
    }

    // Runs the patrol of a fresh start (/x) to its end.
    CKavDoc* PatrolAtStart()
    {
        // Set before the app is made, so that this run talks to the test host over a real
        // connection.
        realLink = true;
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"/x", "KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        // Both limits are set after InitInstance, which makes the document, and before the event
        // loop below is entered.
        doc->GetHostSession().m_dwIdleTime = 150;
        doc->GetHostSession().m_dwTimeout = 8000;
        CMainFrame* frame = app.GetMainFrame();
        // The main window closing by itself is the sign that the /x run is over. If it stays open
        // for 120 seconds the check fails instead of hanging the test.
        EXPECT_TRUE(RunEventsUntil([&] { return !frame->isVisible(); }, 120000));
        return doc;
    }

    // Answers are used up in the order they were queued, one for each sheet. SheetsRun() counts
    // the sheets shown, which is how a test proves that a refused command opened none.
    SheetAnswers m_answers;
};

// The browser window's place tree, with the focus in it.
CPlaceView& PlaceTreeOf(CShellApp& app, CKavDoc& doc)
{
    CSplitterFrame* browser = app.GetWindows().ShowBrowser(doc);
    EXPECT_NE(browser, nullptr);
    browser->SetActivePane(1);
    return *browser->GetPlaceView();
}

// Asks the way a menu does before it opens: the command is sent with a CCmdUI, and the target's
// update code sets the flag. The check on OnCmdMsg keeps a command the target does not know from
// passing for a disabled one.
bool IsEnabled(CCmdTarget& target, uint32_t id)
{
    CCmdUI cmdUI(id);
    EXPECT_TRUE(target.OnCmdMsg(id, &cmdUI));
    return cmdUI.m_bEnabled;
}

TEST_F(InsertPlaces, AForumFromTheListGoesInAsAnUnknownPlaceWithTheFirstDefinition)
{
    CKavDoc& doc = Open();
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* forum = PageOf<CNewForum>(sheet);
        // An ASSERT in an answer leaves only that lambda. The test body goes on, so the results
        // are checked again after the command returns.
        ASSERT_NE(forum, nullptr);
        EXPECT_EQ(forum->List()->topLevelItemCount(), 3);
        // With no forum chosen there is nothing to go on with; Next comes on further down, once
        // FRAIL is current.
        EXPECT_FALSE(sheet.NextButton()->isEnabled());
        // Typing starts a timer, and the list is filtered when it runs out. The second text is set
        // before any event is handled, so the list is looked at only after the timer has ended
        // with "f" in the field.
        forum->FilterEdit()->setText(QStringLiteral("fforum"));  // no match: nothing listed
        EXPECT_TRUE(forum->IsFilterTimerRunning());
        forum->FilterEdit()->setText(QStringLiteral("f"));
        EXPECT_TRUE(RunEventsUntil([&] { return !forum->IsFilterTimerRunning(); }));
        // The match must come through the codes FFISH, FRAIL and FLINUX, since two of the three
        // names hold no Latin letter at all.
        EXPECT_EQ(forum->List()->topLevelItemCount(), 3);  // lower case matches upper case
        // Column 1 holds the code, so the order becomes FFISH, FLINUX, FRAIL.
        forum->SortBy(1);
        EXPECT_EQ(forum->List()->topLevelItem(0)->text(1), QStringLiteral("FFISH"));
        ChooseForum(*forum, "FRAIL");
        EXPECT_EQ(forum->m_strCode, "FRAIL");
        EXPECT_EQ(forum->DescriptionEdit()->text(), Screen("鉄道フォーラム  (FRAIL)"));
        EXPECT_TRUE(sheet.NextButton()->isEnabled());
        EXPECT_TRUE(SavePagePictures(sheet, "settings-insertforum"));
        sheet.PressNext();
        auto* reserve = PageOf<CForumReserve>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), reserve);
        EXPECT_EQ(reserve->CodeEdit()->text(), QStringLiteral("FRAIL"));
        EXPECT_TRUE(sheet.FinishButton()->isVisible());
        EXPECT_TRUE(SavePagePictures(sheet, "settings-insertforum-reserve"));
        sheet.PressFinish();
    });
    // Runs the queued answer to its end and gives the new item's index, or -1 when the wizard was
    // cancelled or not shown.
    const int32_t index = doc.OnInsertForum();
    ASSERT_GE(index, 0);
    const CItem* place = doc.GetItem(index);
    EXPECT_EQ(doc.GetItemParent(index), PLACE_FORUMS);
    EXPECT_EQ(place->m_nKind, KIND_UNKNOWN_PLACE);
    // The forum's code does not become the item's code. The item gets a generated one that begins
    // with ~U, and FRAIL is kept as the path the patrol follows.
    EXPECT_EQ(std::string(place->m_szCode).substr(0, 2), "~U");
    EXPECT_EQ(place->m_strPath, "FRAIL");
    EXPECT_EQ(std::string(place->m_szTitle), Sjis("鉄道フォーラム"));
    const CReserveArray* definitions = doc.GetReserveArray(KIND_UNKNOWN_PLACE);
    ASSERT_TRUE(definitions && definitions->GetSize() > 0);
    // The item stores the definition's own ID, not its position in the array. The reserve page was
    // left as it opened, so the first definition is what it offers by default.
    EXPECT_EQ(place->m_nReserve, int32_t(definitions->GetAt(0)->m_nId));

    // The same forum again is refused before the last page.
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        auto* forum = PageOf<CNewForum>(sheet);
        ChooseForum(*forum, "FRAIL");
        sheet.PressNext();
        // Next is refused and the sheet stays on its first page, so the second page never opens
        // for a duplicate.
        EXPECT_EQ(sheet.GetActivePage(), forum);
        EXPECT_TRUE(ui->WasAsked(1046));
        // A typed forum goes through the same check: another name does not help when the code is
        // already in the tree.
        EXPECT_FALSE(forum->TakeOtherForum("FRAIL", "again"));
        sheet.PressCancel();
    });
    EXPECT_EQ(doc.OnInsertForum(), -1);
}

// Patio and home party share their wizard pages, so one answer serves both. The difference lies in
// what is stored: the patio gets a path made from its ID and children below it, the home party the
// path "/" and no children.
TEST_F(InsertPlaces, APatioGetsItsPathAndGuestAreaAndAHomePartyNeither)
{
    CKavDoc& doc = Open();
    const auto answer = [](const char* name, const char* id, const char* password, const char* handle) {
        return [=](CMyPropertySheet& sheet) {
            auto* patio = PageOf<CNewPatio>(sheet);
            // Next needs both a name and an ID. It is on before the password is typed, so a place
            // without a password can be inserted too.
            EXPECT_FALSE(sheet.NextButton()->isEnabled());
            patio->NameEdit()->setText(QString::fromUtf8(name));
            patio->IdEdit()->setText(QString::fromUtf8(id));
            EXPECT_TRUE(sheet.NextButton()->isEnabled());
            patio->PasswordEdit()->setText(QString::fromUtf8(password));
            EXPECT_EQ(patio->PasswordEdit()->echoMode(), QLineEdit::Password);
            // Any title contains the empty string, so the check would fail for the party, which
            // has no password; it runs only when there is one.
            if (*password)
                EXPECT_FALSE(sheet.windowTitle().contains(QString::fromUtf8(password)));
            EXPECT_TRUE(SavePagePictures(sheet, std::string("settings-insertpatio-") + id));
            sheet.PressNext();
            auto* reserve = PageOf<CPatioReserve>(sheet);
            ASSERT_EQ(sheet.GetActivePage(), reserve);
            reserve->HandleEdit()->setText(QString::fromUtf8(handle));
            EXPECT_TRUE(SavePagePictures(sheet, std::string("settings-insertpatio-") + id));
            sheet.PressFinish();
        };
    };
    m_answers.Queue(answer("My patio", "KAV00001", "pw1", "me"));
    const int32_t own = doc.OnInsertPatio();
    ASSERT_GE(own, 0);
    EXPECT_EQ(doc.GetItemParent(own), PLACE_PATIOS);
    EXPECT_EQ(doc.GetItem(own)->m_nKind, KIND_PATIO);
    EXPECT_EQ(std::string(doc.GetItem(own)->m_szCode), "KAV00001");
    // The field names mislead here: m_szCode holds the patio's ID, m_szID its password and
    // m_szName the member's handle.
    EXPECT_EQ(std::string(doc.GetItem(own)->m_szID), "pw1");
    EXPECT_EQ(std::string(doc.GetItem(own)->m_szName), "me");
    // The path is the menu that asks for patio IDs, followed by the ID itself.
    EXPECT_EQ(doc.GetItem(own)->m_strPath, "PATIOID/KAV00001");
    // Counts the direct children by walking from the first one along its siblings until the index
    // turns negative.
    const int guestAreaChildren = [&] {
        int n = 0;
        for (int32_t i = doc.GetFirstChild(own); i >= 0; i = doc.GetNextSibling(i))
            ++n;
        return n;
    }();
    EXPECT_GE(guestAreaChildren, 2);  // the user list and, for the member's own patio, the maintenance node

    m_answers.Queue(answer("Party", "pty00001", "", ""));
    const int32_t party = doc.OnInsertHomeParty();
    ASSERT_GE(party, 0);
    EXPECT_EQ(doc.GetItemParent(party), PLACE_HOME_PARTIES);
    EXPECT_EQ(doc.GetItem(party)->m_nKind, KIND_HOME_PARTY);
    EXPECT_EQ(std::string(doc.GetItem(party)->m_szCode), "PTY00001");  // typed in lower case
    EXPECT_EQ(doc.GetItem(party)->m_strPath, "/");
    EXPECT_EQ(doc.GetFirstChild(party), -1);

    // A patio of the same ID again is refused on its first page.
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        auto* patio = PageOf<CNewPatio>(sheet);
        // The name differs from the first patio's and the ID does not, so it is the ID that
        // decides what counts as a duplicate.
        patio->NameEdit()->setText(QStringLiteral("again"));
        patio->IdEdit()->setText(QStringLiteral("KAV00001"));
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), patio);
        EXPECT_TRUE(ui->WasAsked(1046));
        sheet.PressCancel();
    });
    EXPECT_EQ(doc.OnInsertPatio(), -1);
}

TEST_F(InsertPlaces, AnUnknownPlaceTakesItsGoWordAndAnExistingOneIsRefused)
{
    CKavDoc& doc = Open();
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* place = PageOf<CNewUnknownPlace>(sheet);
        EXPECT_EQ(place->NameEdit()->text(), Screen("新しい未知の場所"));
        // Typed in lower case, so the search for an existing place must ignore case. Next then
        // stays on the page, and the message it shows is checked after the wizard has closed.
        place->GoEdit()->setText(QStringLiteral("fduvarn"));  // the new member's tree has it
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), place);
        // The refused page stays usable: a new go word in the same sheet gets through.
        place->GoEdit()->setText(QStringLiteral("QNEWPLACE"));
        sheet.PressNext();
        auto* reserve = PageOf<CPatioReserve>(sheet);
        // The patio's reserve page is used again here, with its handle field hidden.
        EXPECT_FALSE(reserve->HandleEdit()->isVisible());
        reserve->ReserveBox()->setCurrentIndex(0);  // "(なし)"
        EXPECT_TRUE(SavePagePictures(sheet, "settings-insertunknown"));
        sheet.PressFinish();
    });
    const int32_t index = doc.OnInsertUnknownPlace();
    ASSERT_GE(index, 0);
    EXPECT_TRUE(ui->WasAsked(28725));
    // The document's own command puts an unknown place directly below item 0. The place tree's
    // command uses the service guide folder instead, as a later test shows.
    EXPECT_EQ(doc.GetItemParent(index), 0);
    EXPECT_EQ(doc.GetItem(index)->m_strPath, "QNEWPLACE");
    // The choice "(なし)" is stored as reservation 0.
    EXPECT_EQ(doc.GetItem(index)->m_nReserve, 0);
}

TEST_F(InsertPlaces, TheMenuInsertsRefuseADefaultPlaceThatIsNoLongerAFolder)
{
    CKavDoc& doc = Open();
    doc.GetItem(PLACE_PATIOS)->m_nKind = KIND_UNKNOWN_PLACE;  // as after the member moved the folders
    EXPECT_FALSE(doc.CanInsertPlaceAt(PLACE_PATIOS));
    // Received mail fails without having been changed: it does not take inserted places, whereas
    // item 0 does.
    EXPECT_FALSE(doc.CanInsertPlaceAt(PLACE_RECEIVED_MAIL));
    EXPECT_TRUE(doc.CanInsertPlaceAt(0));
    EXPECT_EQ(doc.OnInsertPatio(), -1);
    EXPECT_EQ(m_answers.SheetsRun(), 0);  // no wizard was shown
    // The forum folder is untouched, so this refusal comes from the switch alone. With it off the
    // parent would be the selection, and the document's command has none to go by.
    doc.m_bInsertAtDefault = false;
    EXPECT_EQ(doc.OnInsertForum(), -1);
    EXPECT_EQ(m_answers.SheetsRun(), 0);
}

// Covers the whole way: places inserted in one run of the program must be kept when it closes,
// loaded by the next run and then visited on the host.
TEST_F(InsertPlaces, APatrolWalksToEveryInsertedPlace)
{
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    {
        CKavDoc& doc = Open();
        m_answers.Queue([](CMyPropertySheet& sheet) {
            auto* forum = PageOf<CNewForum>(sheet);
            ChooseForum(*forum, "FFISH");
            sheet.PressNext();
            sheet.PressFinish();
        });
        ASSERT_GE(doc.OnInsertForum(), 0);
        m_answers.Queue([](CMyPropertySheet& sheet) {
            auto* place = PageOf<CNewUnknownPlace>(sheet);
            place->NameEdit()->setText(QStringLiteral("Unknown news"));
            place->GoEdit()->setText(QStringLiteral("QNEWPLACE"));
            sheet.PressNext();
            sheet.PressFinish();  // with the first definition
        });
        ASSERT_GE(doc.OnInsertUnknownPlace(), 0);
        AddTelnetAccessPoint(host);
        // The places and the access point must be stored by now, since PatrolAtStart begins with a
        // new app.
        EXPECT_TRUE(CloseMainWindow());
    }
    CKavDoc* doc = PatrolAtStart();
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);
    // The forum is looked for among the unknown places too, because that is the kind it was
    // inserted with.
    std::vector<std::string> visited;
    for (const auto& e : doc->GetEventLog().GetEntries())
        if (e.m_nId == IDS_AT_UNKNOWN_PLACE)
            visited.push_back(e.m_strText);
    // A title is searched for within the entry's text, so other words around it do not matter.
    // Both sides are Shift-JIS bytes.
    const auto has = [&](const std::string& title) {
        return std::any_of(visited.begin(), visited.end(),
                           [&](const std::string& t) { return t.find(title) != std::string::npos; });
    };
    EXPECT_TRUE(has(Sjis("釣りフォーラム")));
    EXPECT_TRUE(has("Unknown news"));
}

TEST_F(InsertPlaces, APlaceInsertedFromTheMainMenuIsShownInTheBrowser)
{
    CKavDoc& doc = Open();
    // With no window left for the document, the browser found below must have been opened by the
    // command.
    App().GetWindows().CloseDocumentWindows(doc);
    m_answers.Queue(PatioAnswer("Menu patio", "PAT09", ""));
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_INSERT_PATIO));
    // ExecuteCommand tells only whether the command ran, so the new item is looked up by its code
    // and kind.
    const int32_t index = doc.GetPlaceTree()->FindByCodeAndKind("PAT09", KIND_PATIO);
    ASSERT_GE(index, 0);
    EXPECT_EQ(doc.GetItemParent(index), PLACE_PATIOS);
    // The browser window was opened for it, with the new place selected.
    CSplitterFrame* browser = nullptr;
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        if (auto* b = dynamic_cast<CSplitterFrame*>(frame))
            browser = b;
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), index);
    // A place is open in the browser exactly when its contents file exists, so the check holds
    // whether or not the insert made one.
    EXPECT_EQ(browser->GetCurrentPlace() != nullptr, doc.ContentsFileExists(index));
}

// Goes through the ways the place tree finds a parent: the default folder, the selection when that
// folder cannot take places, and the selection alone when the switch is off. The steps build on
// each other, since the changed kind and the switch stay as set.
TEST_F(InsertPlaces, ThePlaceTreeInsertsBelowTheDefaultFolderOrTheSelection)
{
    CKavDoc& doc = Open();
    CPlaceView& places = PlaceTreeOf(App(), doc);
    const int32_t mine = doc.InsertItem(0, "", "mine", KIND_FOLDER, "", 0);
    ASSERT_GE(mine, 0);
    // The folder was put into the document directly, so the view is rebuilt before the folder can
    // be selected.
    places.Rebuild();

    // With the default switch on, a home party goes below its folder, which
    // is selected while the wizard runs.
    ASSERT_TRUE(places.SelectItem(mine));
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(places.GetSelectedIndex(), PLACE_HOME_PARTIES);
        // Builds the usual patio answer and plays it at once on the sheet that is already open.
        PatioAnswer("Party", "PTY00001", "")(sheet);
    });
    const int32_t party = places.OnInsertHomeParty();
    ASSERT_GE(party, 0);
    EXPECT_EQ(doc.GetItemParent(party), PLACE_HOME_PARTIES);
    EXPECT_EQ(places.GetSelectedIndex(), party);

    // The unknown place's default is the service guide folder.
    m_answers.Queue([](CMyPropertySheet& sheet) {
        // Only the go word is typed; the name keeps the wizard's proposal.
        PageOf<CNewUnknownPlace>(sheet)->GoEdit()->setText(QStringLiteral("QGUIDE"));
        sheet.PressNext();
        sheet.PressFinish();
    });
    const int32_t unknown = places.OnInsertUnknownPlace();
    ASSERT_GE(unknown, 0);
    EXPECT_EQ(std::string(doc.GetItem(doc.GetItemParent(unknown))->m_szTitle), Sjis("ｻｰﾋﾞｽ案内"));
    EXPECT_EQ(places.GetSelectedIndex(), unknown);

    // A default folder that is no longer a folder says so, and the place goes
    // below the selection.
    doc.GetItem(PLACE_PATIOS)->m_nKind = KIND_UNKNOWN_PLACE;
    ASSERT_TRUE(places.SelectItem(mine));
    // Forgets earlier messages, so that message 1053 can only have come from this insert.
    ui->Clear();
    m_answers.Queue(PatioAnswer("Patio", "PAT01", "kagi"));
    // Here the tree differs from the document's command, which gives -1 in the same case: the tree
    // has a selection to fall back on.
    const int32_t patio = places.OnInsertPatio();
    ASSERT_GE(patio, 0);
    EXPECT_TRUE(ui->WasAsked(1053));
    EXPECT_EQ(doc.GetItemParent(patio), mine);
    EXPECT_EQ(places.GetSelectedIndex(), patio);

    // With the switch off the selection is the parent, and only a folder takes
    // places: the command is disabled elsewhere and runs no wizard.
    doc.m_bInsertAtDefault = false;
    ASSERT_TRUE(places.SelectItem(mine));
    EXPECT_TRUE(IsEnabled(places, ID_INSERT_FORUM));
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* forum = PageOf<CNewForum>(sheet);
        ChooseForum(*forum, "FRAIL");
        sheet.PressNext();
        sheet.PressFinish();
    });
    const int32_t forum = places.OnInsertForum();
    ASSERT_GE(forum, 0);
    EXPECT_EQ(doc.GetItemParent(forum), mine);
    EXPECT_EQ(places.GetSelectedIndex(), forum);
    ASSERT_TRUE(places.SelectItem(PLACE_RECEIVED_MAIL));
    EXPECT_FALSE(IsEnabled(places, ID_INSERT_FORUM));
    // Wizards have already run in this test, so the count is compared with its value just before
    // the refused command, not with 0.
    const int run = m_answers.SheetsRun();
    EXPECT_EQ(places.OnInsertForum(), -1);
    EXPECT_EQ(m_answers.SheetsRun(), run);
    // The PLACE_ constants are used as indexes after all these inserts, and they still name the
    // same items.
    EXPECT_EQ(doc.GetItemParent(PLACE_RECEIVED_MAIL), PLACE_MAIL);
}

TEST_F(InsertPlaces, APatrolVisitsAPatioInsertedFromThePlaceTree)
{
    CHostScenario scenario = CHostScenario::Standard("KAV00001", "pass1234");
    HostWorld world;
    world.patios.push_back({"PAT01", "合言葉", "kagi", false, false, {1}});
    // The patio must be in the scenario before the next lines move it into the host.
    AddPlaces(scenario, world);
    CTelnetHost host(std::move(scenario));
    ASSERT_TRUE(host.IsListening());
    {
        CKavDoc& doc = Open();
        CPlaceView& places = PlaceTreeOf(App(), doc);
        m_answers.Queue(PatioAnswer("合言葉", "PAT01", "kagi"));
        const int32_t patio = places.OnInsertPatio();
        ASSERT_GE(patio, 0);
        EXPECT_EQ(places.GetSelectedIndex(), patio);
        AddTelnetAccessPoint(host);
        EXPECT_TRUE(CloseMainWindow());
    }
    CKavDoc* doc = PatrolAtStart();
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);
    // The host was asked for the patio by its ID and took its password.
    std::vector<std::string> patioLines;
    // Keeps the lines that answered the host's two patio prompts, in the order they came.
    // Comparing the whole list also shows that each prompt was answered just once.
    for (const HostEntry& e : host.Transcript().Entries())
        if (e.kind == HostEntryKind::Line && (e.menu == "PATIOID" || e.menu == "PATIOPW"))
            patioLines.push_back(e.menu + ":" + e.bytes);
    EXPECT_EQ(patioLines, (std::vector<std::string>{"PATIOID:PAT01", "PATIOPW:****"}));
    // The transcript shows the password as asterisks, so the bytes received are searched for the
    // real one.
    EXPECT_TRUE(host.Transcript().WaitForReceived("kagi", 0));
}

TEST_F(InsertPlaces, ALinkToNoKnownPlaceIsOfferedAsAnUnknownPlace)
{
    CKavDoc& doc = Open();
    CSplitterFrame* browser = App().GetWindows().ShowBrowser(doc);
    ASSERT_NE(browser, nullptr);
    ui->QueueReplies({IDNO});
    // The answer No leaves everything as it was: the link is not opened, no wizard runs and no
    // item is added.
    EXPECT_FALSE(browser->OpenLink("QLINKED"));
    EXPECT_TRUE(ui->WasAsked(1201));
    EXPECT_EQ(m_answers.SheetsRun(), 0);
    EXPECT_LT(doc.GetPlaceTree()->FindByPathName("QLINKED"), 0);

    ui->QueueReplies({IDYES});
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* place = PageOf<CNewUnknownPlace>(sheet);
        EXPECT_EQ(place->GoEdit()->text(), QStringLiteral("QLINKED"));  // the link's path
        sheet.PressNext();
        sheet.PressFinish();
    });
    EXPECT_TRUE(browser->OpenLink("QLINKED"));
    const int32_t index = doc.GetPlaceTree()->FindByPathName("QLINKED");
    ASSERT_GE(index, 0);
    EXPECT_EQ(doc.GetItemKind(index), KIND_UNKNOWN_PLACE);
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), index);

    // Known now: the link goes there without a question.
    ui->Clear();
    // Moves the selection away first, or the last check would hold even if the link did nothing.
    ASSERT_TRUE(browser->GetPlaceView()->SelectItem(0));
    EXPECT_TRUE(browser->OpenLink("QLINKED"));
    EXPECT_FALSE(ui->WasAsked(1201));
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), index);
}

}  // namespace
