// Whole patrols over loopback telnet against the test host: from the connect
// through the login, the logged-in steps and the logout to the hang-up, and the
// ways such a patrol ends early.

#include "TelnetDocHarness.h"

#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/ItemKinds.h"
#include "testhost/HostSession.h"
#include "testhost/TelnetHost.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_OK);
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

// The gateway may answer the service name with "User-ID  --->" first; after
// the second service name it shows that prompt again or the login prompt.
// Either way the login goes on, also where the gateway does not echo.
struct LoginVariantCase {
    const char* name;
    int userIdPrompts;   // "User-ID" prompts in all
    bool loginIdLast;    // after them "Login-ID" takes the ID; else the last "User-ID" does
    bool withholdEcho;
};

CHostScenario LoginVariantScenario(const LoginVariantCase& c)
{
    CHostScenario sc = CHostScenario::Standard("KV01234", "secret");
    HostMenu idMenu = sc.Menu("LOGIN");
    std::string next = "LOGIN";
    if (!c.loginIdLast) {
        // The last "User-ID" prompt takes the ID as the login prompt does.
        idMenu.name = "USERID_LAST";
        idMenu.prompt = "\r\nUser-ID  --->";
        sc.AddMenu(idMenu);
        next = "USERID_LAST";
    }
    for (int i = c.loginIdLast ? c.userIdPrompts : c.userIdPrompts - 1; i > 0; --i) {
        const std::string name = "USERID" + std::to_string(i);
        sc.AddMenu(HostMenu::Make(name, "\r\nUser-ID  --->")
                       .On("SVC", [next](CHostSession& s, const std::string&) { s.Enter(next); }));
        next = name;
    }
    sc.Menu("GATE").commands.clear();
    sc.Menu("GATE").On("SVC", [next](CHostSession& s, const std::string&) { s.Enter(next); });
    return sc;
}

class TelnetLoginVariants : public TelnetPatrol, public ::testing::WithParamInterface<LoginVariantCase> {
protected:
    TelnetLoginVariants() : TelnetPatrol(LoginVariantScenario(GetParam())) {}
};

TEST_P(TelnetLoginVariants, EitherIdPromptAfterTheSecondServiceNameLogsIn)
{
    const LoginVariantCase& c = GetParam();
    host.Knobs().SetEcho(c.withholdEcho, 0);
    // The retry waits for the echo of the service name by its nature.
    t.doc.m_bRetryTelnetLogin = !c.withholdEcho;
    t.doc.GetHostSession().m_dwTimeout = 5000;
    const uint32_t start = GetTickCount32();
    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_OK);
    EXPECT_TRUE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
    std::vector<std::string> expected(static_cast<size_t>(c.userIdPrompts ? 2 : 1), "SVC");
    for (const char* line : {"KV01234", "****", "SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON", "BYE"})
        expected.push_back(line);
    EXPECT_EQ(host.Transcript().Lines(), expected);
    // No send waited for an echo that never came.
    EXPECT_LT(GetTickCount32() - start, 4000u);
}

INSTANTIATE_TEST_SUITE_P(Login, TelnetLoginVariants,
                         ::testing::Values(LoginVariantCase{"LoginIdAtOnce", 0, true, false},
                                           LoginVariantCase{"UserIdThenLoginId", 1, true, false},
                                           LoginVariantCase{"UserIdTwice", 2, false, false},
                                           LoginVariantCase{"UserIdThenLoginIdWithoutEcho", 1, true, true},
                                           LoginVariantCase{"UserIdTwiceWithoutEcho", 2, false, true}),
                         [](const ::testing::TestParamInfo<LoginVariantCase>& info) {
                             return std::string(info.param.name);
                         });

// A login that times out at a login prompt has nobody to log out from: no
// "BYE" goes into the ID or password prompt, and no 20 s wait for a goodbye.
TEST_F(TelnetPatrol, ATimeOutAtTheLoginPromptsSendsNoLogout)
{
    t.doc.GetHostSession().m_dwTimeout = 1500;
    host.Knobs().SilenceOnLine("KV01234");
    const uint32_t start = GetTickCount32();
    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_RECV_TIMEOUT);
    EXPECT_TRUE(t.HasEvent(IDS_RECV_TIMEOUT));
    EXPECT_TRUE(t.HasEvent(IDS_PATROL_BROKEN_OFF));
    const std::vector<std::string> expected = {"SVC", "KV01234"};
    EXPECT_EQ(host.Transcript().Lines(), expected);
    EXPECT_LT(GetTickCount32() - start, 10000u);
    EXPECT_FALSE(t.doc.GetHostSession().m_bOnline);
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

// ---- A telnet server nobody here wrote

namespace {

bool IsExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

std::string ThisProgramFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// The port is in the kernel's table of listening TCP sockets.
bool IsListening(uint16_t port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char local[16];
    std::snprintf(local, sizeof local, ":%04X ", port);
    while (std::getline(tcp, line))
        if (line.find(local) != std::string::npos && line.find(" 0A ") != std::string::npos)
            return true;
    return false;
}

// socat on 127.0.0.1, handing one connection to the system's telnetd, whose
// login program is the test host speaking on its terminal.
class SystemTelnetd {
public:
    SystemTelnetd(const std::string& socat, const std::string& telnetd, const std::string& kavhost)
    {
        char dirTemplate[] = "/tmp/velumin-telnetd-XXXXXX";
        if (!::mkdtemp(dirTemplate))
            return;
        m_dir = dirTemplate;
        m_transcript = m_dir + "/transcript";
        const std::string wrapper = m_dir + "/login";
        {
            // telnetd ends the connection the moment its child exits and drops
            // what the child wrote last but it has not passed on yet (at random,
            // under load: the logout's text). The terminal is therefore held
            // until the line drops, which the patrol does after its logout.
            std::ofstream w(wrapper);
            w << "#!/bin/sh\n'" << kavhost << "' --stdio --transcript '" << m_transcript << "'\n"
              << "exec cat >/dev/null\n";
        }
        ::chmod(wrapper.c_str(), 0700);
        m_port = UnusedLoopbackPort();
        const std::string listen = "TCP-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr";
        const std::string exec = "EXEC:" + telnetd + " -h -E " + wrapper;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            ::execl(socat.c_str(), socat.c_str(), listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && m_pid > 0 && !IsListening(m_port); ++i)
            SleepMs(20);
    }
    ~SystemTelnetd()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) {
            ::unlink(m_transcript.c_str());
            ::unlink((m_dir + "/login").c_str());
            ::rmdir(m_dir.c_str());
        }
    }
    bool Ready() const { return m_pid > 0 && IsListening(m_port); }
    uint16_t Port() const { return m_port; }
    // The host's command lines, once its dialogue has ended.
    std::vector<std::string> Lines(uint32_t waitMs) const
    {
        const uint32_t start = GetTickCount32();
        for (;;) {
            std::ifstream in(m_transcript);
            std::vector<std::string> lines;
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            if ((!lines.empty() && lines.back().rfind("end ", 0) == 0) || GetTickCount32() - start > waitMs)
                return lines;
            SleepMs(20);
        }
    }

private:
    std::string m_dir;
    std::string m_transcript;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

TEST_F(TelnetPatrol, ThroughTheSystemTelnetServer)
{
    const std::string socat = "/usr/bin/socat", telnetd = "/usr/sbin/telnetd";
    const std::string kavhost = ThisProgramFolder() + "/testhost/kavhost";
    if (!IsExecutable(socat) || !IsExecutable(telnetd))
        GTEST_SKIP() << "socat or inetutils-telnetd is not installed (scripts/setup.sh installs both)";
    if (!IsExecutable(kavhost))
        GTEST_SKIP() << "the test host program is not built beside the tests: " << kavhost;
    SystemTelnetd server(socat, telnetd, kavhost);
    ASSERT_TRUE(server.Ready());
    AccessPointRecord& ap = *GetConnectionSettings().GetList().GetAt(0);
    ap.TelnetName = "127.0.0.1";
    ap.TelnetPort = std::to_string(server.Port());
    t.doc.m_bShowTelnetOptions = true;  // the member's option

    ASSERT_TRUE(RunPatrol());
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_OK);
    for (uint32_t id : {IDS_LINE_CONNECTED, IDS_LOGIN_SUCCEEDED, IDS_LOGGED_OUT, IDS_PATROL_ENDED})
        EXPECT_TRUE(t.HasEvent(id)) << id;
    // The server asks for the terminal type and offers options this side refuses.
    for (const char* line : {"[Recv do TERMINAL TYPE]\r\n", "[Sent will TERMINAL TYPE]\r\n", "[Recv SB 24 1 SE]\r\n",
                             "[Recv do 32]\r\n", "[Sent won't 32]\r\n", "[Recv will 37]\r\n", "[Sent don't 37]\r\n"})
        EXPECT_NE(std::find(t.logLines.begin(), t.logLines.end(), line), t.logLines.end()) << line;
    const std::vector<std::string> lines = server.Lines(TelnetDocHarness::kWaitMs);
    const std::vector<std::string> expected = {"SVC",         "KV01234",     "****",       "SET FF OFF",
                                               "SET MEN OFF", "SET PAG OFF", "SET DLM ON", "BYE",
                                               "end logout"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
