// A whole patrol from the command line through the real main window, over
// loopback telnet against the test host: the access point comes from the
// profile as the member left it, the patrol connects, negotiates, logs in, sets
// the terminal, logs out and the program ends.

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <algorithm>
#include <ostream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/RawLog.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolBar.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/Reserve.h"
#include "store/TermRing.h"
#include "testhost/TelnetHost.h"

namespace {

constexpr uint32_t IDS_LINE_CONNECTED = 16832;
constexpr uint32_t IDS_PATROL_STARTED = 16854;
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;
constexpr uint32_t IDS_LOGGED_OUT = 16860;
constexpr uint32_t IDS_PATROL_ENDED = 30212;
constexpr uint32_t IDS_PATROL_BROKEN_OFF = 30214;

class TelnetPatrolShell : public testing::Test, public ShellFixture {
protected:

    // Starts the program as "/x" does and serves it until its window has closed.
    CKavDoc* RunPatrolThenQuit()
    {
        realLink = true;
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"/x", "KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        if (doc == nullptr)
            return nullptr;
        EXPECT_EQ(GetConnectionSettings().GetList().GetCount(), 1);
        doc->GetHostSession().m_dwIdleTime = 150;  // short, with margins under the sanitizers
        doc->GetHostSession().m_dwTimeout = 8000;
        CMainFrame* frame = app.GetMainFrame();
        EXPECT_TRUE(RunEventsUntil([&] { return !frame->isVisible(); }, 120000));
        EXPECT_FALSE(doc->HasPatrolThread());
        EXPECT_FALSE(doc->IsOnline());
        return doc;
    }

    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    static std::vector<uint32_t> EventIds(CKavDoc& doc)
    {
        std::vector<uint32_t> ids;
        for (const auto& e : doc.GetEventLog().GetEntries())
            ids.push_back(e.m_nId);
        return ids;
    }

    static bool Has(const std::vector<uint32_t>& ids, uint32_t id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Every row of the terminal, as one text.
    static std::string TerminalText(const CTermRing& ring)
    {
        std::string text;
        for (int32_t row = 0; row < ring.GetLineCount(); ++row) {
            text.append(ring.GetTermLine(row), CTermRing::TERM_COLUMNS);
            text += '\n';
        }
        return text;
    }
};

TEST_F(TelnetPatrolShell, PatrolThenQuitOverTelnetLogsInSetsTheTerminalAndEnds)
{
    CreateMember("KAV00001", "pass1234");
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    // The log folder as the member's answer to the open's folder check leaves it.
    const std::string logFolder = DataRoot() + "/KAV00001/LOG";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logFolder)));
    CKavDoc* doc = RunPatrolThenQuit();
    ASSERT_NE(doc, nullptr);

    // The host saw the whole dialogue (its transcript masks the password line);
    // a new member's maker forum is an unknown place reserved for exploring.
    const std::vector<std::string> expected = {"SVC",         "KAV00001",    "****",       "SET FF OFF", "SET MEN OFF",
                                               "SET PAG OFF", "SET DLM ON",  "GO FDUVARN", "BYE"};
    EXPECT_EQ(host.Transcript().Lines(), expected);
    EXPECT_EQ(host.Settings().at("DLM"), "ON");
    // The host's terminal-type question was taken up and answered.
    const std::vector<std::string> fromClient = host.Transcript().Telnet(HostDirection::FromClient);
    EXPECT_NE(std::find(fromClient.begin(), fromClient.end(), std::string("\xff\xfb\x18")), fromClient.end());
    EXPECT_EQ(host.TerminalType(), "UNKNOWN");

    const std::vector<uint32_t> events = EventIds(*doc);
    for (uint32_t id : {IDS_PATROL_STARTED, IDS_LINE_CONNECTED, IDS_LOGIN_SUCCEEDED, IDS_LOGGED_OUT, IDS_PATROL_ENDED})
        EXPECT_TRUE(Has(events, id)) << id;
    EXPECT_FALSE(Has(events, IDS_PATROL_BROKEN_OFF));
    EXPECT_FALSE(Has(events, IDS_LOG_OPEN_FAILED));
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);

    // The host's lines went through the receive conversion onto the terminal.
    const std::string terminal = TerminalText(doc->m_TermRing);
    EXPECT_NE(terminal.find(Utf8ToCp932("年末年始もサービスは休まず運営いたします。")), std::string::npos);
    EXPECT_EQ(terminal.find('\xff'), std::string::npos);  // no telnet command reached the screen
    // ... and into the raw log.
    QFile log(QString::fromStdString(logFolder + "/KAVEX.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string logged = log.readAll().toStdString();
    EXPECT_NE(logged.find(Utf8ToCp932("年末年始もサービスは休まず運営いたします。")), std::string::npos);
    EXPECT_EQ(logged.find("pass1234"), std::string::npos);

    DestroyApp();
    EXPECT_EQ(CProfile::Instance().OpenUserSection("KAV00001").GetDword("CloseSuccess", 7), 1u);
    EXPECT_EQ(CProfile::Instance().GetProfileString("AP0", "TelnetName", ""), "127.0.0.1");
    // Two runs (the member's first start and this one), each saving several
    // times, kept one backup generation each.
    const auto backup = [this](int n) {
        return QString::fromStdString(DataRoot() + "/KAV00001/KAV00001.BK" + std::to_string(n));
    };
    EXPECT_TRUE(QFile::exists(backup(2)));
    EXPECT_FALSE(QFile::exists(backup(3))) << "one generation per run, not per save";
}

// The status bar follows the patrol's texts as they come; Shift+F5 against a
// host that has gone silent ends the patrol and the connection with it.
TEST_F(TelnetPatrolShell, TheStatusBarFollowsThePatrolAndAnAbortEndsTheConnection)
{
    CreateMember("KAV00001", "pass1234");
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    host.Knobs().SilenceOnLine("SET FF OFF");
    realLink = true;
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
    CKavDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->GetHostSession().m_dwIdleTime = 150;
    doc->GetHostSession().m_dwTimeout = 120000;  // only the abort can end this wait
    CMainFrame& frame = *app.GetMainFrame();
    std::vector<QString> shown;
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_AUTOPATROL));
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            const QString text = frame.GetPaneText(0);
            if (shown.empty() || shown.back() != text)
                shown.push_back(text);
            return host.Transcript().WaitForNote("silent", 0);
        },
        60000));
    RunEventsFor(300);
    // The pane changed as the patrol went on, and shows the log's newest entry.
    const auto newest = [&] {
        const std::vector<CEventLogEntry> entries = doc->GetEventLog().GetEntries();
        return entries.empty() ? QString() : QString::fromStdString(Cp932ToUtf8(entries.back().m_strText));
    };
    EXPECT_GE(shown.size(), 3u);
    EXPECT_EQ(frame.GetPaneText(0), newest());
    EXPECT_FALSE(newest().isEmpty());
    EXPECT_TRUE(doc->IsOnline());
    // The patrol bar shows the same, with the step's animation.
    CPatrolBar* bar = frame.GetPatrolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisibleTo(&frame));
    EXPECT_EQ(bar->GetText(), newest());
    EXPECT_NE(bar->GetAnimation(), 0u);

    // Its button aborts; the bar goes with the patrol and comes back with the next.
    bar->GetAbortButton()->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !doc->HasPatrolThread() && !doc->IsOnline(); }, 20000));
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_FALSE(bar->isVisibleTo(&frame));
    EXPECT_EQ(bar->GetAnimation(), 0u);
    EXPECT_EQ(doc->m_bShowPatrolBar, 1);
    EXPECT_EQ(frame.GetPaneText(0), newest());
    // The host saw the line close: no session is left open there.
    EXPECT_TRUE(host.Transcript().WaitForNote("session end: client gone", 10000));
    EXPECT_TRUE(CloseMainWindow());
}

// The member's option to see the telnet negotiation puts every step of it on
// the terminal; without it the terminal shows only the host's text.
TEST_F(TelnetPatrolShell, TheNegotiationLogOptionShowsTheNegotiationOnTheTerminal)
{
    CreateMember("KAV00001", "pass1234");
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    realLink = true;
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        doc->GetHostSession().m_dwIdleTime = 150;
        doc->m_bShowTelnetOptions = option;
        ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_COMM_AUTOPATROL));
        ASSERT_TRUE(RunEventsUntil([&] { return !doc->HasPatrolThread() && !doc->IsAutoPatrol(); }, 60000));
        const std::string terminal = TerminalText(doc->m_TermRing);
        EXPECT_EQ(terminal.find("[Sent do SUPRESS GO AHEAD]") != std::string::npos, option);
        EXPECT_EQ(terminal.find("[Recv SB 24 1 SE]") != std::string::npos, option);
        EXPECT_TRUE(CloseMainWindow());
        DestroyApp();
    }
}

// The member's priority choice, from the command line or the menu, decides
// which reserved places the patrol takes: here two bills reserved at A and D.
struct PriorityChoiceCase {
    const char* name;
    const char* priorityArg;  // a command-line switch, or null
    uint32_t menuCommand;     // a priority command chosen before the patrol, or 0
    std::vector<std::string> visited;
};

void PrintTo(const PriorityChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class TelnetPatrolShellPriority : public TelnetPatrolShell,
                                  public testing::WithParamInterface<PriorityChoiceCase> {
protected:
    static void AddReservedBill(CKavDoc& doc, const char* title, int32_t priority)
    {
        CItemArray& tree = *doc.GetPlaceTree();
        const int32_t i = tree.InsertItem(0, 0, 0, "", title, KIND_BILLING, 0);
        tree.GetItem(i)->m_nReserve =
            static_cast<int32_t>(doc.GetReserveArray(KIND_BILLING)->AddNew("def", 0, priority, 0));
    }

    // The billing places the patrol took: this host has no statement for them.
    static std::vector<std::string> VisitedBills(CKavDoc& doc)
    {
        std::vector<std::string> out;
        for (const auto& e : doc.GetEventLog().GetEntries())
            if (e.m_nId == 28722 && e.m_strArg.rfind("bill-", 0) == 0)
                out.push_back(e.m_strArg);
        return out;
    }
};

TEST_P(TelnetPatrolShellPriority, DecidesTheReservedPlacesThePatrolTakes)
{
    const PriorityChoiceCase& c = GetParam();
    CreateMember("KAV00001", "pass1234");
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    realLink = true;
    CShellApp& app = MakeApp();
    std::vector<std::string> args;
    if (c.priorityArg)
        args.push_back(c.priorityArg);
    args.push_back("KAV00001;pass1234");
    ASSERT_TRUE(app.InitInstance(args));
    CKavDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->GetHostSession().m_dwIdleTime = 150;
    doc->GetHostSession().m_dwTimeout = 8000;
    AddReservedBill(*doc, "bill-A", 0);
    AddReservedBill(*doc, "bill-D", 3);
    CMainFrame& frame = *app.GetMainFrame();
    if (c.menuCommand != 0)
        ASSERT_TRUE(frame.ExecuteCommand(c.menuCommand));
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_AUTOPATROL));
    ASSERT_TRUE(RunEventsUntil([&] { return !doc->HasPatrolThread() && !doc->IsAutoPatrol(); }, 60000));
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);
    EXPECT_EQ(VisitedBills(*doc), c.visited);
    EXPECT_TRUE(CloseMainWindow());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelnetPatrolShellPriority,
    testing::Values(PriorityChoiceCase{"default_A_to_C", nullptr, 0, {"bill-A"}},
                    PriorityChoiceCase{"switch_a", "/a", 0, {"bill-A"}},
                    PriorityChoiceCase{"switch_d", "/d", 0, {"bill-A", "bill-D"}},
                    PriorityChoiceCase{"switch_e", "/E", 0, {"bill-A", "bill-D"}},
                    PriorityChoiceCase{"menu_all", nullptr, ID_COMM_PRIORITY_ALL, {"bill-A", "bill-D"}},
                    PriorityChoiceCase{"menu_A_only_over_switch_d", "/d", ID_COMM_PRIORITY_A, {"bill-A"}}),
    [](const testing::TestParamInfo<PriorityChoiceCase>& info) { return std::string(info.param.name); });

// A patrol that cannot get in still ends the program, with its failure as the
// result and no logout.
struct FailedPatrolCase {
    const char* name;
    bool hostListens;
    HostLoginOutcome outcome;
    int32_t result;
    uint32_t event;
    bool brokenOff;  // a connect that failed has reported itself: no closing entry
};

void PrintTo(const FailedPatrolCase& c, std::ostream* os)
{
    *os << c.name;
}

class TelnetPatrolShellFails : public TelnetPatrolShell, public testing::WithParamInterface<FailedPatrolCase> {};

TEST_P(TelnetPatrolShellFails, EndsTheProgramWithTheFailure)
{
    const FailedPatrolCase& c = GetParam();
    CreateMember("KAV00001", "pass1234");
    CHostScenario scenario = CHostScenario::Standard("KAV00001", "pass1234");
    scenario.outcome = c.outcome;
    CTelnetHost host(scenario);
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    if (!c.hostListens)
        host.Stop();  // the port is then closed: the connect is refused

    CKavDoc* doc = RunPatrolThenQuit();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLastPatrolResult(), c.result);
    const std::vector<uint32_t> events = EventIds(*doc);
    EXPECT_TRUE(Has(events, c.event));
    EXPECT_EQ(Has(events, IDS_PATROL_BROKEN_OFF), c.brokenOff);
    EXPECT_FALSE(Has(events, IDS_LOGIN_SUCCEEDED));
    EXPECT_FALSE(Has(events, IDS_LOGGED_OUT));
    EXPECT_FALSE(Has(events, IDS_PATROL_ENDED));
    const std::vector<std::string> lines = host.Transcript().Lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "BYE"), lines.end());
    DestroyApp();
    EXPECT_EQ(CProfile::Instance().OpenUserSection("KAV00001").GetDword("CloseSuccess", 7), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelnetPatrolShellFails,
    testing::Values(FailedPatrolCase{"refused", false, HostLoginOutcome::Accept, PATROL_CONNECT_FAILED, 30215, false},
                    FailedPatrolCase{"busy", true, HostLoginOutcome::ServiceBusy, PATROL_LOGIN_FAILED, 28718, true}),
    [](const testing::TestParamInfo<FailedPatrolCase>& info) { return std::string(info.param.name); });

}  // namespace
