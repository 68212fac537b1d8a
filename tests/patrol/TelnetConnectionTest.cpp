// The document's telnet line against the test host: resolving, connecting, the
// option negotiation with its log, data both ways, a refused connect and a host
// that closes.

#include "TelnetDocHarness.h"

#include "patrol/TelnetLine.h"
#include "patrol/TelnetProtocol.h"
#include "platform/HostLookup.h"
#include "platform/Thread.h"
#include "testhost/TelnetCodec.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t IDS_CONNECTING_TO = 1124;
constexpr uint32_t IDS_LINE_CONNECTED = 16832;
constexpr uint32_t IDS_LINE_DISCONNECTED = 16833;
constexpr uint32_t IDS_NO_HOST_INFO = 28701;
constexpr uint32_t IDS_CONNECT_FAILED = 30215;

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- Negotiation

class TelnetDocNegotiation : public ::testing::Test {
protected:
    TelnetDocNegotiation()
    {
        // The host also offers an option nobody knows, asks this side for one,
        // sends a NOP and a data byte 0xFF before its greeting.
        CHostScenario sc = CHostScenario::Standard();
        sc.telnetOpeningExtra = Bytes({0xFF, 0xFB, 200, 0xFF, 0xFD, 200, 0xFF, 0xF1, 0xFF, 0xFF});
        host = std::make_unique<CTelnetHost>(sc);
        t.doc.m_bShowTelnetOptions = true;  // the member's option, applied at the connect
    }

    bool ConnectAndSettle()
    {
        if (!t.Connect(host->Port()))
            return false;
        // Settled once the host has been told the terminal type and the gate's
        // prompt has come.
        std::string text;
        return t.RunUntil([&] {
            text += t.TakeEngineText();
            return !host->TerminalType().empty() && text.find(">") != std::string::npos;
        }) && (engine = text, true);
    }

    std::unique_ptr<CTelnetHost> host;
    TelnetDocHarness t;
    std::string engine;
};

TEST_F(TelnetDocNegotiation, OpeningRequestsAnswersAndTerminalType)
{
    ASSERT_TRUE(ConnectAndSettle());
    const std::vector<std::string> from = host->Transcript().Telnet(HostDirection::FromClient);
    // This side's opening, in its order, first.
    const std::vector<std::string> opening = {Bytes({0xFF, 0xFD, 3}), Bytes({0xFF, 0xFB, 3}), Bytes({0xFF, 0xFD, 1}),
                                              Bytes({0xFF, 0xFD, 0}), Bytes({0xFF, 0xFB, 0})};
    ASSERT_GE(from.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(from.begin(), from.begin() + 5), opening);
    EXPECT_TRUE(Contains(from, Bytes({0xFF, 0xFB, 24})));   // WILL TERMINAL-TYPE
    EXPECT_TRUE(Contains(from, Bytes({0xFF, 0xFE, 200})));  // DONT 200
    EXPECT_TRUE(Contains(from, Bytes({0xFF, 0xFC, 200})));  // WONT 200
    EXPECT_TRUE(Contains(from, Bytes({0xFF, 0xFA, 24, 0}) + "UNKNOWN" + Bytes({0xFF, 0xF0})));
    EXPECT_EQ(host->TerminalType(), "UNKNOWN");
    // The host's answers to this side's own requests are not answered again.
    for (const std::string& c : opening)
        EXPECT_EQ(std::count(from.begin(), from.end(), c), 1) << CTelnetCodec::Describe(c);
    // The data byte 0xFF (IAC IAC) reaches the engine once; no command leaks.
    EXPECT_EQ(std::count(engine.begin(), engine.end(), '\xFF'), 1);
    EXPECT_EQ(engine.find('\xFB'), std::string::npos);
    EXPECT_EQ(engine.find('\xFA'), std::string::npos);
    EXPECT_TRUE(t.HasEvent(IDS_LINE_CONNECTED));
    EXPECT_EQ(t.EventArg(IDS_CONNECTING_TO), "127.0.0.1");
}

TEST_F(TelnetDocNegotiation, EveryStepOnTheNegotiationLog)
{
    ASSERT_TRUE(ConnectAndSettle());
    const std::vector<std::string> expected = {
        "[Sent do SUPRESS GO AHEAD]\r\n", "[Sent will SUPRESS GO AHEAD]\r\n", "[Sent do ECHO]\r\n",
        "[Sent do BINARY]\r\n",           "[Sent will BINARY]\r\n",           "[Recv will ECHO]\r\n",
        "[Recv do TERMINAL TYPE]\r\n",    "[Sent will TERMINAL TYPE]\r\n",    "[Recv will -56]\r\n",
        "[Sent don't -56]\r\n",           "[Recv do -56]\r\n",                "[Sent won't -56]\r\n",
        "[Recv SB 24 1 SE]\r\n",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(Contains(t.logLines, line)) << line;
    // The log reaches the terminal, not the engine.
    EXPECT_EQ(engine.find("[Sent"), std::string::npos);
}

TEST_F(TelnetDocNegotiation, DataByteFFIsDoubledOnTheWireAndComesBackOnce)
{
    ASSERT_TRUE(ConnectAndSettle());
    // The gate echoes what it gets; the host decodes IAC IAC, so the echo holds
    // the byte only when it went out doubled.
    ASSERT_TRUE(t.doc.SendString("A\xFF" "B"));
    std::string text;
    ASSERT_TRUE(t.RunUntil([&] {
        text += t.TakeEngineText();
        return text.find("B") != std::string::npos;
    }));
    EXPECT_NE(text.find("A\xFF" "B"), std::string::npos);
}

TEST_F(TelnetDocNegotiation, WithoutTheLogOptionNothingIsShown)
{
    t.doc.m_bShowTelnetOptions = false;
    ASSERT_TRUE(ConnectAndSettle());
    EXPECT_TRUE(t.logLines.empty());
}

// ---- Resolving

struct ResolveCase {
    const char* name;
    std::string host;
    std::string service;
    bool atOnce;          // no look-up: the event is set by the request itself
    bool ok;
    uint32_t address;     // host order
    uint16_t port;        // host order
    std::string failedName;  // the entry 28701's argument
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class TelnetResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(TelnetResolve, AddressAndPort)
{
    const ResolveCase& c = GetParam();
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    block.m_hResolvedEvent.ResetEvent();
    ASSERT_TRUE(t.doc.ResolveTelnetHost(c.host, c.service));
    EXPECT_EQ(block.m_hResolvedEvent.Wait(0), c.atOnce);
    ASSERT_TRUE(t.RunUntil([&] { return block.m_hResolvedEvent.Wait(0); }));
    if (c.ok) {
        EXPECT_EQ(block.GetStatus(), PATROL_OK);
        EXPECT_EQ(ntohl(t.doc.GetTelnetAddress()), c.address);
        EXPECT_EQ(ntohs(t.doc.GetTelnetPort()), c.port);
        EXPECT_FALSE(t.HasEvent(IDS_NO_HOST_INFO));
    } else {
        EXPECT_EQ(block.GetStatus(), PATROL_CONNECT_FAILED);
        EXPECT_EQ(t.EventArg(IDS_NO_HOST_INFO), c.failedName);
        EXPECT_FALSE(t.doc.IsWinsockStarted());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetResolve,
    ::testing::Values(
        ResolveCase{"dotted_and_number", "127.0.0.1", "2323", true, true, 0x7F000001, 2323, ""},
        ResolveCase{"localhost_and_number", "localhost", "2323", false, true, 0x7F000001, 2323, ""},
        ResolveCase{"dotted_and_service", "127.0.0.1", "telnet", false, true, 0x7F000001, 23, ""},
        ResolveCase{"localhost_and_service", "localhost", "telnet", false, true, 0x7F000001, 23, ""},
        ResolveCase{"unknown_host", "no-such-host.invalid", "23", false, false, 0, 0, "no-such-host.invalid"},
        ResolveCase{"unknown_service", "127.0.0.1", "no-such-service", false, false, 0, 0, "no-such-service"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetResolveEdge, ALaterResolveForgetsTheEarlierLookUps)
{
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    ASSERT_TRUE(t.doc.ResolveTelnetHost("no-such-host.invalid", "telnet"));
    block.m_hResolvedEvent.ResetEvent();
    ASSERT_TRUE(t.doc.ResolveTelnetHost("127.0.0.1", "2424"));
    EXPECT_TRUE(block.m_hResolvedEvent.Wait(0));
    t.queue.RunFor(500);  // a late notice of the first look-ups changes nothing
    EXPECT_EQ(block.GetStatus(), PATROL_OK);
    EXPECT_EQ(ntohs(t.doc.GetTelnetPort()), 2424);
    EXPECT_FALSE(t.HasEvent(IDS_NO_HOST_INFO));
}

// ---- Connecting and closing

TEST(TelnetConnect, ARefusedConnectFailsTheConnect)
{
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    EXPECT_FALSE(t.Connect(UnusedLoopbackPort()));
    EXPECT_TRUE(block.m_hDataEvent.Wait(0));
    EXPECT_EQ(block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_FALSE(block.m_bOnline);
    EXPECT_TRUE(t.HasEvent(IDS_CONNECT_FAILED));
    EXPECT_FALSE(t.HasEvent(IDS_LINE_CONNECTED));
    EXPECT_EQ(t.doc.GetCommPort().m_hSocket, CommPort::INVALID_HANDLE);
}

TEST(TelnetConnect, TheHostClosingEndsTheLine)
{
    CTelnetHost host;
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    ASSERT_TRUE(t.Connect(host.Port()));
    // Dropped before the negotiation's answers went out, the line ends in a
    // failed write instead, which logs that failure and not the close.
    ASSERT_TRUE(t.RunUntil([&] { return !host.TerminalType().empty(); }));
    host.DropConnection();
    ASSERT_TRUE(t.RunUntil([&] { return !block.m_bOnline; }));
    EXPECT_TRUE(t.HasEvent(IDS_LINE_DISCONNECTED));
    EXPECT_EQ(block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_EQ(t.doc.GetCommPort().m_hSocket, CommPort::INVALID_HANDLE);
    EXPECT_FALSE(t.doc.SendString("x"));  // nothing is sent on a closed line
}

TEST(TelnetConnect, ANoticeOfAnEarlierSocketIsIgnored)
{
    CTelnetHost host;
    TelnetDocHarness t;
    ASSERT_TRUE(t.Connect(host.Port()));
    const int socket = t.doc.GetCommPort().m_hSocket;
    EXPECT_EQ(t.doc.OnSocketNotice(static_cast<WPARAM>(socket + 1), PackSocketNotice(SocketNotice::Closed, 0)), 0);
    EXPECT_TRUE(t.doc.GetHostSession().m_bOnline);
    EXPECT_FALSE(t.HasEvent(IDS_LINE_DISCONNECTED));
}

TEST(TelnetConnect, ReconnectGivesANewSocketAndANewNegotiation)
{
    CTelnetHost host;
    TelnetDocHarness t;
    ASSERT_TRUE(t.Connect(host.Port()));
    ASSERT_TRUE(t.RunUntil([&] { return !host.TerminalType().empty(); }));
    const int first = t.doc.GetCommPort().m_hSocket;
    t.doc.GetHostSession().m_hDataEvent.ResetEvent();
    ASSERT_TRUE(t.doc.Reconnect());
    EXPECT_NE(t.doc.GetCommPort().m_hSocket, first);
    ASSERT_TRUE(t.RunUntil([&] { return host.Sessions() == 2 && t.doc.GetHostSession().m_hDataEvent.Wait(0); }));
    // The option tables started empty: the opening went out in full again. The
    // host notes the client's answers as it reads them, which may come after the
    // host's own text has reached the client.
    const auto opened = [&] {
        const auto from = host.Transcript().Telnet(HostDirection::FromClient);
        return std::count(from.begin(), from.end(), Bytes({0xFF, 0xFB, 0}));
    };
    EXPECT_TRUE(t.RunUntil([&] { return opened() >= 2; }));
    EXPECT_EQ(opened(), 2);
}

TEST(TelnetConnect, CleanupWakesAPatrolWaitingForTheResolution)
{
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    ASSERT_TRUE(t.doc.ResolveTelnetHost("no-such-host.invalid", "telnet"));
    block.m_hResolvedEvent.ResetEvent();
    t.doc.CleanupWinsock();
    EXPECT_TRUE(block.m_hResolvedEvent.Wait(0));
    EXPECT_FALSE(t.doc.IsWinsockStarted());
    t.queue.RunFor(300);
    EXPECT_FALSE(t.HasEvent(IDS_NO_HOST_INFO));  // the cancelled look-ups report nothing
}

}  // namespace

namespace {

TEST(TelnetConnect, DuringATransferTheBytesAreStagedFilteredForTheTransfer)
{
    CTelnetHost host;
    TelnetDocHarness t;
    ASSERT_TRUE(t.Connect(host.Port()));
    std::string text;
    ASSERT_TRUE(t.RunUntil([&] {
        text += t.TakeEngineText();
        return text.find(">") != std::string::npos;
    }));
    CommPort& port = t.doc.GetCommPort();
    port.m_bTransfer = true;
    port.m_hRecvEvent.ResetEvent();
    // The host's echo comes back with 0xFF doubled on the wire.
    ASSERT_TRUE(t.doc.SendString("A\xFF" "B"));
    ASSERT_TRUE(t.RunUntil([&] {
        CSingleLock lock(port.m_csPort);
        return std::string(port.m_abStaging, static_cast<size_t>(port.m_nStaged)).find('B') != std::string::npos;
    }));
    EXPECT_TRUE(port.m_hRecvEvent.Wait(0));
    {
        CSingleLock lock(port.m_csPort);
        EXPECT_EQ(std::string(port.m_abStaging, static_cast<size_t>(port.m_nStaged)), "A\xFF" "B");
        port.m_nStaged = 0;
    }
    EXPECT_EQ(t.TakeEngineText(), "");  // none of it reached the engine
    port.m_bTransfer = false;
}

}  // namespace

namespace {

TEST(TelnetConnect, ASendOnAConnectionThatIsGoneLosesTheLine)
{
    CTelnetHost host;
    TelnetDocHarness t;
    HostSessionBlock& block = t.doc.GetHostSession();
    ASSERT_TRUE(t.Connect(host.Port()));
    host.DropConnection();
    // Before the close notice is handled: the first send may still be taken by
    // the kernel, a later one meets the reset.
    bool sent = true;
    for (int i = 0; i < 50 && sent; ++i) {
        SleepMs(20);
        sent = t.doc.SendString("x");
    }
    ASSERT_FALSE(sent);
    EXPECT_TRUE(t.HasEvent(28703));
    EXPECT_EQ(block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_FALSE(block.m_bOnline);
    EXPECT_EQ(t.doc.GetCommPort().m_hSocket, CommPort::INVALID_HANDLE);
    t.queue.RunFor(100);  // the close notice of the socket that is gone changes nothing
    EXPECT_FALSE(t.HasEvent(16833));
}

}  // namespace
