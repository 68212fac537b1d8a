// Whole patrols over loopback telnet against the test host: from the connect
// through the login, the logged-in steps and the logout to the hang-up, and the
// ways such a patrol ends early.

#include "TelnetDocHarness.h"

#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "testhost/TelnetHost.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t IDS_PATROL_STARTED = 16854;
constexpr uint32_t IDS_LINE_CONNECTED = 16832;
constexpr uint32_t IDS_LINE_DISCONNECTED = 16833;
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;
constexpr uint32_t IDS_LOGGED_OUT = 16860;
constexpr uint32_t IDS_HANGING_UP = 16880;
constexpr uint32_t IDS_RECV_TIMEOUT = 28679;
constexpr uint32_t IDS_PATROL_ENDED = 30212;
constexpr uint32_t IDS_PATROL_BROKEN_OFF = 30214;
constexpr uint32_t IDS_PLACE_PASSED_OVER = 30300;

// A member with a few places that have nothing due, whose only access point is
// the test host on loopback.
class TelnetPatrol : public ::testing::Test {
protected:
    explicit TelnetPatrol(CHostScenario scenario = CHostScenario::Standard()) : host(std::move(scenario)) {}

    void SetUp() override
    {
        ASSERT_TRUE(host.IsListening());
        CItemArray& tree = *t.doc.GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "", "KAVEX SERVE", KIND_ROOT, 0);
        tree.InsertItem(0, 0, 0, "", "billing", KIND_BILLING, 0);
        tree.InsertItem(0, 0, 0, "", "unknown", KIND_UNKNOWN_PLACE, 0);

        HostSessionBlock& block = t.doc.GetHostSession();
        std::strcpy(block.m_szUserID, "KV01234");
        std::strcpy(block.m_szPassword, "secret");
        block.m_dwIdleTime = 100;
        block.m_pAccessPoint = nullptr;  // the patrol takes its own copy

        auto ap = std::make_unique<AccessPointRecord>();
        ap->Line = LINE_TELNET;
        ap->Route = 5;
        ap->Enable = 1;
        ap->APName = "loopback";
        ap->TelnetName = "localhost";
        ap->TelnetPort = std::to_string(host.Port());
        ap->DisconnectAfterLogout = 1;
        ConnectionSettings& settings = GetConnectionSettings();
        settings.GetList().RemoveAll();
        settings.GetList().Add(std::move(ap));
        settings.Redial = 0;
    }

    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    // Starts a full patrol and serves the main window until its thread is joined.
    bool RunPatrol()
    {
        t.doc.StartPatrolIfIdle();
        if (!t.doc.HasPatrolThread())
            return false;
        return t.RunUntil([&] { return !t.doc.HasPatrolThread(); }, 60000);
    }

    CTelnetHost host;
    TelnetDocHarness t;
};

TEST_F(TelnetPatrol, NothingDueFromConnectToHangUp)
{
    ASSERT_TRUE(RunPatrol());
    for (uint32_t id : {IDS_PATROL_STARTED, IDS_LINE_CONNECTED, IDS_LOGIN_SUCCEEDED, IDS_LOGGED_OUT, IDS_PATROL_ENDED})
        EXPECT_TRUE(t.HasEvent(id)) << id;
    // The host closes after its thanks and the patrol hangs up: whichever comes
    // first ends the line.
    EXPECT_TRUE(t.HasEvent(IDS_LINE_DISCONNECTED) || t.HasEvent(IDS_HANGING_UP));
    EXPECT_FALSE(t.HasEvent(IDS_PLACE_PASSED_OVER));  // nothing was due
    EXPECT_FALSE(t.HasEvent(IDS_PATROL_BROKEN_OFF));
    const std::map<std::string, std::string> settings = host.Settings();
    EXPECT_EQ(settings.at("FF"), "OFF");
    EXPECT_EQ(settings.at("MEN"), "OFF");
    EXPECT_EQ(settings.at("PAG"), "OFF");
    EXPECT_EQ(settings.at("DLM"), "ON");
    EXPECT_EQ(host.TerminalType(), "UNKNOWN");
    EXPECT_FALSE(t.doc.GetHostSession().m_bOnline);
    EXPECT_EQ(t.doc.GetCommPort().m_hSocket, CommPort::INVALID_HANDLE);
    EXPECT_NE(t.doc.m_ftLastLogin, 0u);  // the host's logout time, for the next banner
}

TEST_F(TelnetPatrol, TheHostClosingMidPatrolEndsItWithoutLogout)
{
    host.Knobs().DropOnLine("SET MEN OFF");
    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_CONNECT_FAILED);
    EXPECT_TRUE(t.HasEvent(IDS_LINE_DISCONNECTED));
    EXPECT_TRUE(t.HasEvent(IDS_PATROL_BROKEN_OFF));
    EXPECT_FALSE(t.HasEvent(IDS_LOGGED_OUT));
    EXPECT_FALSE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
    EXPECT_FALSE(t.doc.GetHostSession().m_bOnline);
}

TEST_F(TelnetPatrol, ASilentHostEndsThePatrolWithTheReceiveTimeOut)
{
    t.doc.GetHostSession().m_dwTimeout = 1500;
    host.Knobs().SilenceOnLine("SET FF OFF");
    host.Knobs().DropOnLine("BYE");  // so that the logout's own wait ends early
    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_RECV_TIMEOUT);
    EXPECT_TRUE(t.HasEvent(IDS_RECV_TIMEOUT));
    EXPECT_TRUE(t.HasEvent(IDS_PATROL_BROKEN_OFF));
    EXPECT_FALSE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
}

class TelnetPatrolUnknownHost : public TelnetPatrol {
protected:
    void SetUp() override
    {
        TelnetPatrol::SetUp();
        GetConnectionSettings().GetList().GetAt(0)->TelnetName = "no-such-host.invalid";
    }
};

TEST_F(TelnetPatrolUnknownHost, AHostThatCannotBeFoundFailsTheConnect)
{
    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_CONNECT_FAILED);
    EXPECT_EQ(t.EventArg(28701), "no-such-host.invalid");
    EXPECT_EQ(host.Sessions(), 0);
}

}  // namespace
