// Whole patrols against the test host's fake modem on a pseudo-terminal, driven
// through the document as the menu commands drive it: a full patrol, a login-only
// run and the patrol that follows it on the open line, staying logged in, the
// exit after a patrol, and a line lost in the middle. The logout's choices by
// final status run against a scripted host on the test's own thread.

#include "PatrolRig.h"

#include "framework/AppState.h"
#include "patrol/AutoPatrol.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/MainFrameRequests.h"
#include "patrol/SerialReader.h"
#include "platform/Profile.h"
#include "platform/Thread.h"
#include "store/DateTime.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "testhost/HostSession.h"
#include "testhost/ModemHost.h"
#include "testhost/SjisLine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The host prints this time in its goodbye, and the tests expect the same value in m_ftLastLogin.
constexpr const char kLogoutTime[] = "2026/12/26 10:00:00";
constexpr uint32_t kStayOnlineFlag = 0x10000000;

CHostScenario Scenario()
{
    CHostScenario sc = CHostScenario::Standard("KAV00001", "pass1234");
    sc.logoutTime = kLogoutTime;
    // A patrol on a line that stayed open logs in again from the main menu.
    sc.Menu("TOP").On("LOG", [](CHostSession& s, const std::string&) { s.Enter("LOGIN"); });
    return sc;
}

struct RunRig : PatrolRig {
    CModemHost modem;
    // The modem is built before this body runs, so its terminal path is known when the access
    // point is made.
    RunRig() : modem(Scenario()) { AddModemAccessPoint(modem.SlavePath(), "Tokyo", "0312345678"); }

    int Dials() const
    {
        const auto commands = modem.Commands();
        // Compares the first three characters, so "ATDT0312345678" counts as a dial and "ATZ" or
        // "AT" does not.
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [](const std::string& c) { return c.compare(0, 3, "ATD") == 0; }));
    }
    bool Received(const std::string& text) { return modem.Transcript().Received().find(text) != std::string::npos; }
    // The ids of the entries in order, only those of the given set.
    std::vector<uint32_t> Events(std::initializer_list<uint32_t> wanted) const
    {
        std::vector<uint32_t> out;
        // Filtering keeps the log's order, so a test can check the sequence of the chosen ids
        // while other entries come and go between them.
        for (uint32_t id : EventIds())
            if (std::find(wanted.begin(), wanted.end(), id) != wanted.end())
                out.push_back(id);
        return out;
    }
    void AddRoot(uint32_t flags)
    {
        CItemArray* tree = m_doc->GetPlaceTree();
        tree->InsertItem(-1, 0, 0, "", "KAVEX SERVE", -1, 0);
        // The flag goes to item 0, which is the new root as long as the tree was empty. It is
        // added with OR, so flags the item already has are kept.
        tree->GetItem(0)->m_dwFlags |= flags;
    }
};

TEST(PatrolRun, AFullPatrolDialsLogsInLogsOutAndHangsUp)
{
    RunRig rig;
    const int32_t patrolBefore = rig.m_doc->m_nPatrol;

    rig.m_doc->StartPatrolIfIdle();
    // The queue has not run since the start, so the patrol's end cannot have been handled yet and
    // these two checks do not race with a fast patrol.
    EXPECT_TRUE(rig.m_doc->IsAutoPatrol());
    EXPECT_FALSE(rig.m_doc->CanStartPatrol());
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    // The whole command list is compared, so an extra or repeated modem command fails too. The rig
    // emptied the prefix and area code, and the number is dialled as it was entered.
    EXPECT_EQ(rig.modem.Commands(), (std::vector<std::string>{"ATZ", DEFAULT_INIT2, "AT", "ATDT0312345678"}));
    // The network's name and empty password, the service, the member, the logout.
    EXPECT_EQ(rig.modem.Transcript().Lines(),
              (std::vector<std::string>{"KAVEX", "****", "SVC", "KAV00001", "****", "SET FF OFF", "SET MEN OFF",
                                        "SET PAG OFF", "SET DLM ON", "BYE"}));
    // The transcript's lines show a password as "****"; the raw bytes have to be searched to see
    // what was really sent.
    EXPECT_TRUE(rig.Received("pass1234\r")) << "the password went to the host";
    EXPECT_TRUE(rig.modem.Transcript().WaitForNote("session end: logout", 5000));
    // 30214 is asked for but not expected: the filter would let it through, so its presence would
    // make the comparison fail.
    EXPECT_EQ(rig.Events({16854, 1061, 1235, 1234, 16860, 30212, 30214}),
              (std::vector<uint32_t>{16854, 1061, 1235, 1234, 16860, 30212}));

    EXPECT_EQ(rig.m_relay.CountSerial(SERIAL_MODEM_CONNECT), 1);
    EXPECT_EQ(rig.Count(WM_KAV_PATROLSTEP, 182), 1);
    EXPECT_EQ(rig.Count(WM_KAV_PATROLSTEP, 183), 1);
    EXPECT_EQ(rig.Count(WM_KAV_PATROLSTEP, 204), 1);
    EXPECT_EQ(rig.HangUps(), 1);
    EXPECT_TRUE(rig.RunUntil([&] { return !rig.Block().m_bOnline; }, 5000));

    EXPECT_EQ(rig.m_doc->m_nPatrol, patrolBefore + 1);
    EXPECT_NE(rig.m_doc->m_ftPatrols[0], 0u);
    EXPECT_NE(rig.m_doc->m_ftFirstPatrol, 0u);
    EXPECT_EQ(rig.m_doc->m_ftLastLogin, ParseDateTime(kLogoutTime, 0));
    // ParseDateTime is given 0 as its fallback, so the comparison above would also hold if both
    // values were 0. This check rules that out.
    EXPECT_NE(rig.m_doc->m_ftLastLogin, 0u);
    EXPECT_FALSE(rig.m_doc->IsAutoPatrol());
    EXPECT_TRUE(rig.m_doc->CanStartPatrol());
    EXPECT_EQ(rig.PatrolEnds(), 1);
}

TEST(PatrolRun, LoginOnlyStaysOnlineAndTheNextPatrolUsesTheOpenLine)
{
    RunRig rig;
    rig.m_doc->OnLoginOnly();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    EXPECT_TRUE(rig.modem.Transcript().WaitForNote("logged in", 5000));
    EXPECT_TRUE(rig.Block().m_bOnline);
    // The run ends without a hang-up or a closing text, and the line stays up for the second half
    // of the test.
    EXPECT_EQ(rig.HangUps(), 0);
    EXPECT_FALSE(rig.HasEvent(16860));
    EXPECT_FALSE(rig.HasEvent(30212));
    EXPECT_FALSE(rig.HasEvent(30214));
    // The last word is the login's, not the prompt's that came before it.
    ASSERT_FALSE(rig.EventIds().empty());
    EXPECT_EQ(rig.EventIds().back(), 16858u);
    // The time comes from the host's goodbye, which a run without logout does not receive.
    EXPECT_EQ(rig.m_doc->m_ftLastLogin, 0u);
    EXPECT_EQ(rig.m_doc->m_nPatrol, 1) << "a login-only run is not counted";

    // On the open line: no dial, no network step, "LOG" and the service login.
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK) << "the hang-up after the logout is no failure";
    // Counted over both runs: the one dial belongs to the login-only run.
    EXPECT_EQ(rig.Dials(), 1);
    const auto lines = rig.modem.Transcript().Lines();
    // Skips the first run's five lines: the network name, its password, the service, the member
    // and the member's password. The "SET" lines are missing from that part, because the
    // login-only run did not send them.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{"LOG", "KAV00001", "****", "SET FF OFF", "SET MEN OFF", "SET PAG OFF",
                                        "SET DLM ON", "BYE"}));
    EXPECT_EQ(rig.Count(WM_KAV_PATROLSTEP, 182), 1) << "the second run did not dial";
    EXPECT_TRUE(rig.HasEvent(30212));
    // Also a total over both runs; the first had none, so this is the patrol's own hang-up.
    EXPECT_EQ(rig.HangUps(), 1);
}

TEST(PatrolRun, LoginOnlyIsADisconnectWhileOnline)
{
    RunRig rig;
    rig.m_doc->OnLoginOnly();
    ASSERT_TRUE(rig.WaitPatrolEnd());
    // The command acts as a disconnect only on an open line, so the test stops here if the login
    // did not leave one.
    ASSERT_TRUE(rig.Block().m_bOnline);

    // The question is asked inside the call below, so the answer must be queued before it.
    rig.Ui().QueueReply(IDYES);
    rig.m_doc->OnLoginOnly();
    EXPECT_TRUE(rig.Ui().WasAsked(18197));
    EXPECT_FALSE(rig.Block().m_bOnline);
    // No thread was started: the second call ended the connection and did not begin another login.
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());
    // The member logged in at the terminal; the host heard goodbye first.
    EXPECT_TRUE(rig.RunUntil([&] { return rig.modem.Transcript().WaitForReceived("BYE\r", 0); }, 5000))
        << ::testing::PrintToString(rig.modem.Transcript().Lines());
}

TEST(PatrolRun, TheRootsStayOnlineFlagKeepsTheMemberLoggedIn)
{
    RunRig rig;
    // The flag must be on the root before the patrol starts, as the finished run decides by it
    // whether to log out.
    rig.AddRoot(kStayOnlineFlag);
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    EXPECT_FALSE(rig.Received("BYE"));
    EXPECT_TRUE(rig.HasEvent(30213));
    EXPECT_FALSE(rig.HasEvent(30212)) << "no closing text of success";
    // The main window is told once that the line stays up; this takes the place of the hang-up.
    EXPECT_EQ(rig.Count(WM_KAV_STAYONLINE, 0), 1);
    EXPECT_EQ(rig.HangUps(), 0);
    EXPECT_TRUE(rig.Block().m_bOnline);
}

TEST(PatrolRun, ExitAfterPatrolLogsOutEvenWithTheStayOnlineFlagAndAsksToClose)
{
    RunRig rig;
    rig.AddRoot(kStayOnlineFlag);
    // Set after the rig is built, because its constructor clears this flag.
    GetApp().m_bExitAfterPatrol = true;
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    EXPECT_TRUE(rig.Received("BYE\r"));
    EXPECT_FALSE(rig.HasEvent(30213));
    EXPECT_EQ(rig.HangUps(), 1);
    // A successful patrol turns the wish to exit into a close request and uses it up, so a later
    // patrol would not close the program again.
    EXPECT_TRUE(GetApp().m_bCloseRequest);
    EXPECT_FALSE(GetApp().m_bExitAfterPatrol);
}

TEST(PatrolRun, ExitAfterPatrolStaysOpenWhenThePatrolWasCancelled)
{
    RunRig rig;
    // The modem holds back its answer to the dial, which keeps the patrol in the connect step
    // until the abort.
    rig.modem.SetDialDelay(20000);
    GetApp().m_bExitAfterPatrol = true;
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Dials() == 1; }, 20000));
    rig.m_doc->AbortPatrol();
    // The 10 s allowed are shorter than the 20 s dial delay, so the wait can succeed only if the
    // abort cuts the dial short.
    ASSERT_TRUE(rig.WaitPatrolEnd(10000));

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_FALSE(GetApp().m_bCloseRequest);
    // A cancelled run does not use up the wish. The flag is shared by the process, and the next
    // rig resets it.
    EXPECT_TRUE(GetApp().m_bExitAfterPatrol);
}

TEST(PatrolRun, AbortWhileWaitingForTheHostEndsAtOnceWithoutLogout)
{
    RunRig rig;
    // The host falls silent once it has the password, so the patrol is stopped in the middle of
    // the login.
    rig.modem.Knobs().SilenceOnLine("pass1234");
    rig.m_doc->StartPatrolIfIdle();
    // The note is polled with a wait of 0. A longer wait here would block the test thread, and
    // with it the queue that the patrol's requests depend on.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.modem.Transcript().WaitForNote("silent", 0); }, 20000));
    rig.Queue().RunFor(300);  // the patrol now waits for the banner
    const uint32_t start = GetTickCount32();
    rig.m_doc->AbortPatrol();
    ASSERT_TRUE(rig.WaitPatrolEnd(10000));

    EXPECT_LT(GetTickCount32() - start, 3000u) << "the wait would have lasted the 8 s time-out";
    // The abort's status is the result, although the patrol was inside a receive wait that has a
    // time-out status of its own.
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_FALSE(rig.Received("BYE"));
    EXPECT_TRUE(rig.HasEvent(30214));
    EXPECT_FALSE(rig.HasEvent(28713)) << "the connect step had ended";
    // A cancelled patrol asks for no hang-up; the logout table below expects the same.
    EXPECT_EQ(rig.HangUps(), 0);
}

TEST(PatrolRun, ClosingTheDocumentEndsARunningPatrolFirst)
{
    RunRig rig;
    rig.modem.Knobs().SilenceOnLine("pass1234");
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.modem.Transcript().WaitForNote("silent", 0); }, 20000));
    rig.Queue().RunFor(300);  // the patrol now waits for the banner
    const uint32_t start = GetTickCount32();
    // Destroying the document has to stop the thread and wait for it, so the time measured here is
    // that of the destructor.
    rig.m_doc.reset();  // the patrol still uses the document and its place tree
    EXPECT_LT(GetTickCount32() - start, 3000u) << "the patrol ran on to its 8 s time-out";
    // The rig and the application get a fresh document, so neither is left with the destroyed one
    // during the teardown.
    rig.m_doc = std::make_unique<CKavDoc>();
    GetApp().SetCurrentDoc(rig.m_doc.get());
}

TEST(PatrolRun, ALineLostMidPatrolEndsItAndTheNextPatrolRuns)
{
    RunRig rig;
    // The modem drops the call when it receives the password, before the member is logged in.
    rig.modem.Knobs().DropOnLine("pass1234");
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.modem.Transcript().WaitForNote("drop", 0); }, 20000));
    // A pseudo-terminal has no carrier line: the carrier-off notice's work by hand.
    rig.m_doc->GoOffline();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CONNECT_FAILED);
    EXPECT_FALSE(rig.Received("BYE"));
    EXPECT_TRUE(rig.HasEvent(30214));
    EXPECT_FALSE(rig.HasEvent(16860));
    // The line is already gone, so the end of the run asks for no hang-up.
    EXPECT_EQ(rig.HangUps(), 0);
    EXPECT_TRUE(rig.m_doc->CanStartPatrol());

    // Replaces the trigger with a text the patrol does not send, so the second call is not
    // dropped.
    rig.modem.Knobs().DropOnLine("\x01 never sent");
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    // Unlike the run after a login-only one, this patrol finds no open line and dials again.
    EXPECT_EQ(rig.Dials(), 2);
    // The search covers the whole transcript. The first run sent no "BYE", as checked above, so
    // this one is the second run's.
    EXPECT_TRUE(rig.Received("BYE\r"));
    EXPECT_TRUE(rig.HasEvent(30212));
}

// ---------------------------------------------------------------- the logout by final status

struct LogoutCase {
    const char* name;
    int32_t status;
    int32_t route;
    int32_t disconnectAfterLogout;
    // The expected results start here: whether "BYE" goes to the host, whether "off" goes to the
    // packet network, and whether a hang-up is requested. They are independent, and a row can have
    // one without the others.
    bool bye;
    bool networkLogout;
    bool hangUp;
    std::vector<uint32_t> texts;  // status texts in order
};

// Prints the row's name in messages. No name generator is given for this suite, so the tests
// themselves are numbered.
void PrintTo(const LogoutCase& c, std::ostream* os) { *os << c.name; }

class Logout : public ::testing::TestWithParam<LogoutCase> {};

TEST_P(Logout, ByFinalStatus)
{
    const LogoutCase& c = GetParam();
    PatrolRig rig;
    AccessPointRecord ap;
    ap.Line = LINE_COMPORT;
    ap.Route = c.route;
    ap.DisconnectAfterLogout = c.disconnectAfterLogout;
    HostSessionBlock& block = rig.Block();
    block.m_pAccessPoint = &ap;
    block.BeginPatrol();

    // The host: the logout text for "BYE", and the packet network's prompt after
    // it (waiting already where no "BYE" goes out); every other text echoed.
    const std::string network = "\r\n01+";
    // Filled by the handler on the test's own thread, so it needs no lock.
    std::vector<std::string> sent;
    rig.m_relay.SetCommHandler(KAV_COMM_SENDTEXT, [&](CKavDoc&, LPARAM arg) -> LRESULT {
        const std::string text = reinterpret_cast<const char*>(arg);
        sent.push_back(text);
        const std::string reply =
            text == "BYE\r" ? CHostScenario::LogoutText(kLogoutTime) + network : text;
        block.AppendToEngine(reply.data(), reply.size());
        return 0;
    });
    block.AppendToEngine(network.data(), network.size());

    {
        // The inner scope ends the patrol and its requests before the queue is drained and the
        // access point is taken away.
        CMainFrameRequests requests;
        CAutoPatrol patrol(&block, &requests);
        patrol.m_pDoc = rig.m_doc.get();
        patrol.m_bPasswordSent = true;  // these runs ended in the logged-in steps
        // The logout's own waits can change the block's status. It starts with the run's status,
        // so the checks below show that it is put back afterwards.
        block.SetStatus(c.status);
        EXPECT_EQ(patrol.FinishRun(c.status), c.status);
        EXPECT_EQ(block.GetStatus(), c.status) << "the run ends with its own status";
    }
    // Handles what is still queued, so the counts and the event log are complete before they are
    // compared.
    rig.Queue().RunUntilIdle();
    // The access point is declared after the rig and is destroyed before it, so the block must let
    // go of its address first.
    block.m_pAccessPoint = nullptr;

    EXPECT_EQ(std::count(sent.begin(), sent.end(), "BYE\r"), c.bye ? 1 : 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "off"), c.networkLogout ? 1 : 0);
    EXPECT_EQ(rig.HangUps(), c.hangUp ? 1 : 0);
    // Compares the entire log, so an extra text or a changed order fails the row.
    EXPECT_EQ(rig.EventIds(), c.texts);
    // Without a "BYE" the host sends no logout text, and the time stays 0.
    EXPECT_EQ(rig.m_doc->m_ftLastLogin, c.bye ? ParseDateTime(kLogoutTime, 0) : 0u);
}

// Reading the rows: PATROL_OK closes with 30212, any other status with 30214. After success "off"
// goes out on route 2 but not on 3 or 8, and a DisconnectAfterLogout of 0 leaves the line up. A
// receive time-out logs 28679, still says "BYE", then skips "off" and hangs up. A double login or
// a failed login skips "BYE" but sends "off"; a bad password leads to the hang-up alone. A lost,
// cancelled or skipped run sends nothing and asks for no hang-up.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Logout,
    ::testing::Values(
        LogoutCase{"ok", PATROL_OK, 2, 1, true, true, true, {16860, 30212}},
        LogoutCase{"ok_road7_no_network_logout", PATROL_OK, 3, 1, true, false, true, {16860, 30212}},
        LogoutCase{"ok_online_route_no_network_logout", PATROL_OK, 8, 1, true, false, true, {16860, 30212}},
        LogoutCase{"ok_stays_connected", PATROL_OK, 3, 0, true, false, false, {16860, 30212}},
        LogoutCase{"recv_timeout", PATROL_RECV_TIMEOUT, 2, 1, true, false, true, {28679, 16860, 30214}},
        LogoutCase{"unexpected_prompt", PATROL_UNEXPECTED_PROMPT, 2, 1, true, false, true, {28684, 16860, 30214}},
        LogoutCase{"bad_password", PATROL_BAD_PASSWORD, 2, 1, false, false, true, {30214}},
        LogoutCase{"double_login", PATROL_DOUBLE_LOGIN, 2, 1, false, true, true, {30214}},
        LogoutCase{"service_busy", PATROL_LOGIN_FAILED, 2, 1, false, true, true, {30214}},
        LogoutCase{"line_lost", PATROL_CONNECT_FAILED, 2, 1, false, false, false, {30214}},
        LogoutCase{"cancelled", PATROL_CANCELLED, 2, 1, false, false, false, {30214}},
        LogoutCase{"skipped", PATROL_SKIPPED, 2, 1, false, false, false, {30214}}));

// A cancel while the logout waits for the host's goodbye stays the run's result:
// the logout does not put its own status back over it, nor goes on to the
// packet network's logout.
TEST(LogoutCancel, ACancelDuringTheLogoutStaysTheResult)
{
    PatrolRig rig;
    AccessPointRecord ap;
    ap.Line = LINE_COMPORT;
    // On route 2 a successful run does send "off", as the first row of the table shows, so its
    // absence here is due to the cancel.
    ap.Route = 2;
    ap.DisconnectAfterLogout = 0;
    HostSessionBlock& block = rig.Block();
    block.m_pAccessPoint = &ap;
    block.BeginPatrol();
    const std::string network = "\r\n01+";
    std::vector<std::string> sent;
    rig.m_relay.SetCommHandler(KAV_COMM_SENDTEXT, [&](CKavDoc&, LPARAM arg) -> LRESULT {
        const std::string text = reinterpret_cast<const char*>(arg);
        sent.push_back(text);
        if (text == "BYE\r") {
            // The network's prompt is supplied, so a missing "off" cannot be explained by a prompt
            // that did not come.
            block.AppendToEngine(network.data(), network.size());
            // Set while the "BYE" is still being sent, so the status is already the cancel when
            // the logout begins to wait.
            block.SetStatus(PATROL_CANCELLED);  // the member's abort
        }
        return 0;
    });
    {
        CMainFrameRequests requests;
        CAutoPatrol patrol(&block, &requests);
        patrol.m_pDoc = rig.m_doc.get();
        // The run comes in as a success and must leave as cancelled, in the return value and in
        // the block alike.
        EXPECT_EQ(patrol.FinishRun(PATROL_OK), PATROL_CANCELLED);
        EXPECT_EQ(block.GetStatus(), PATROL_CANCELLED);
    }
    rig.Queue().RunUntilIdle();
    block.m_pAccessPoint = nullptr;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "off"), 0) << "no network logout after a cancel";
}

// ---------------------------------------------------------------- status texts

// The document's own status texts reach the event log through the same relay as
// the patrol's: the argument travels as a zero-terminated text.
TEST(StatusText, AnUnknownPatternOfTheCommandLineIsLoggedWithItsName)
{
    // The process id keeps test programs that run at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("velumin-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "profile");
    CProfile::Instance().SetFolder(root / "profile");
    CVeluminApp& app = GetApp();
    app.SetBasePath(root.string());
    app.SetPassword("pass1234");
    app.m_bOpenFromCommandLine = false;
    // The new folder holds no pattern of this name, so looking it up while the document opens
    // fails and produces the text.
    app.SetRequestPattern("night");
    {
        // Declared before the relay, which uses its queue, and therefore destroyed after it.
        CTestUiScope scope;
        CMainFrameRelay relay(scope.Queue());
        // The window must be in place before the document opens, because the text is sent during
        // the opening.
        app.SetMainWnd(&relay);
        auto doc = CKavDoc::OpenMemberDocument((root / "KAV00001" / "KAV00001.KAV").string());
        ASSERT_TRUE(doc);
        bool logged = false;
        // Id and argument have to match in the same entry; two entries with one match each would
        // not count.
        for (const auto& e : doc->GetEventLog().GetEntries())
            logged = logged || (e.m_nId == 28733 && e.m_strArg == "night");
        EXPECT_TRUE(logged);
        // The document goes while its main window still exists, and the application's pointer is
        // cleared before the relay leaves the scope.
        doc.reset();
        app.SetMainWnd(nullptr);
    }
    // The password belongs to the application object, which later tests share.
    app.ClearPassword();
    std::filesystem::remove_all(root);
}

// ---------------------------------------------------------------- the menu file

TEST(ForbiddenList, ReadsKeysInOrderUpToTheFirstGap)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("velumin-kavmenu-" + std::to_string(::getpid()) + ".ini");
    {
        // Binary mode writes the line ends exactly as given. The scope closes the file, so its
        // content is on disk before it is read.
        std::ofstream out(path, std::ios::binary);
        // Key 0 of the other section must not be taken. Key 2 is missing, so reading stops there
        // and key 3 is not reached. The value of 300 characters tests the length limit: 255 of
        // them are expected back.
        out << "[Other]\r\n0=not this\r\n"
            << "[Forbidden URL]\r\n0=/FORUM/SECRET\r\n1=" << std::string(300, 'x') << "\r\n3=/AFTER/GAP\r\n";
    }
    const auto list = CAutoPatrol::ReadForbiddenList(path.string());
    // Removed before the checks, because the last one uses the same path as a file that does not
    // exist.
    std::filesystem::remove(path);
    EXPECT_EQ(list, (std::vector<std::string>{"/FORUM/SECRET", std::string(255, 'x')}));
    EXPECT_TRUE(CAutoPatrol::ReadForbiddenList(path.string()).empty()) << "a missing file forbids nothing";
}

}  // namespace
