// The host-dialogue engine against the test host over a real socket: login, the
// banner, the terminal settings and the logout, as the patrol drives them, with
// the host's timing knobs turned.

#include "LoopbackLine.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "platform/Thread.h"
#include "testhost/HostTexts.h"
#include "testhost/SjisLine.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// The engine's quiet time is short so that runs stay fast; every gap of the host
// that must not end a prompt is several times as long, and every time-out that
// must not pass is seconds, so that a loaded machine or the sanitizers do not
// turn the margins over.
constexpr uint32_t kIdleMs = 150;
constexpr uint32_t kTimeoutMs = 10000;
constexpr uint32_t kLongGapMs = 3 * kIdleMs;
constexpr uint32_t kBound = 20000;  // bound of every wait of the test itself

const char* const kSetCommands[] = {"SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r", "SET DLM ON\r"};
const char kUserId[] = "KAV00001";
const char kPassword[] = "pass1234";

struct StepResult {
    std::string name;
    int result;
};

// What the patrol thread saw: each engine step with its result, in order; the
// run stops at the first negative result, as a procedure does.
struct PatrolRun {
    std::vector<StepResult> steps;
    std::vector<std::string> banner;
    std::string logoutTime;
    uint32_t lastStepMs = 0;  // how long the last step took

    int Last() const { return steps.empty() ? 1 : steps.back().result; }
    std::string LastName() const { return steps.empty() ? "" : steps.back().name; }
};

class CFirstScenarioDriver {
public:
    CFirstScenarioDriver(CAutoPatrol& patrol, PatrolRun& run) : m_patrol(patrol), m_run(run) {}

    // The route of a telnet access point, then the service login, the banner up
    // to the main prompt, the terminal settings and the logout. The settings go
    // out without echo as the logged-in steps send them, or with the echo wait
    // that most procedures' commands use.
    void Drive(uint32_t logoutTimeoutMs, bool echoSettings = false)
    {
        HostSessionBlock& block = *m_patrol.m_pBlock;
        block.m_dwRecvTimeout = block.m_dwTimeout.load();
        if (!Step("gate", [&] { return m_patrol.WaitFor1(">", false); }))
            return;
        SleepMs(100);
        m_patrol.SendText("SVC\r", false);
        if (!Step("id prompt", [&] { return m_patrol.WaitFor2("n-ID  --->", "r-ID  --->", false); }))
            return;
        m_patrol.SendText(kUserId, false);
        m_patrol.SendText("\r", false);
        const std::string busy = Sjis(HostTexts::kServiceBusy);
        if (!Step("password prompt", [&] { return m_patrol.WaitFor2("d --->", busy.c_str(), false); }))
            return;
        if (m_run.Last() == 1) {
            Refuse("service busy", PATROL_LOGIN_FAILED);
            return;
        }
        m_patrol.SendText(kPassword, false);
        m_patrol.SendText("\r", false);
        if (!ReadBanner())
            return;
        for (const char* set : kSetCommands) {
            m_patrol.SendText(set, echoSettings);
            if (!Step(set, [&] { return m_patrol.WaitFor1(HOST_PROMPT_GT, false); }))
                return;
        }
        block.m_dwRecvTimeout = logoutTimeoutMs;
        m_patrol.SendText("BYE\r", false);
        const std::string logoutLine = Sjis("\n        LOG OUT －－－ ");
        if (!Step("logout line", [&] { return m_patrol.WaitFor1(logoutLine.c_str(), false); }))
            return;
        if (!Step("logout time", [&] { return m_patrol.CaptureUntil1(m_run.logoutTime, "\r"); }))
            return;
        const std::string thanks = Sjis(HostTexts::kThanks);
        Step("thanks", [&] { return m_patrol.WaitFor1(thanks.c_str(), false); });
    }

private:
    bool Step(std::string name, const std::function<int()>& wait)
    {
        const uint32_t start = GetTickCount32();
        const int r = wait();
        m_run.lastStepMs = GetTickCount32() - start;
        m_run.steps.push_back({std::move(name), r});
        return r >= 0;
    }

    // The host refused the login: the status word says why, as the login and the
    // banner check set it.
    void Refuse(std::string name, int32_t status)
    {
        m_patrol.m_pBlock->SetStatus(status);
        m_run.steps.push_back({std::move(name), status});
    }

    bool ReadBanner()
    {
        constexpr size_t kMaxLines = 1000;
        const std::string doubleLogin = Sjis(HostTexts::kDoubleLogin);
        for (size_t n = 0; n < kMaxLines; ++n) {
            std::string line;
            const int r = m_patrol.ReadLine(line, HOST_FULLWIDTH_GT);
            if (r == 0) {
                m_run.banner.push_back(line);
                if (line.find(" Password ERROR") != line.npos) {
                    Refuse("password error", PATROL_BAD_PASSWORD);
                    return false;
                }
                if (line.find(doubleLogin) != line.npos) {
                    Refuse("double login", PATROL_DOUBLE_LOGIN);
                    return false;
                }
                continue;
            }
            return Step("main prompt", [r] { return r; });
        }
        return Step("main prompt", [] { return PATROL_UNEXPECTED_PROMPT; });
    }

    CAutoPatrol& m_patrol;
    PatrolRun& m_run;
};

// The first scenario with the member the patrol logs in as and a fixed logout time.
CHostScenario MemberScenario()
{
    CHostScenario sc = CHostScenario::Standard(kUserId, kPassword);
    sc.logoutTime = "2026/12/26 10:46:22";
    return sc;
}

// One patrol against one host: the block, the line (the UI thread) and the
// patrol thread, which runs the driver and records what it saw.
struct Patrol {
    HostSessionBlock block;
    CLoopbackLine line{block};
    PatrolRun run;
    CThread thread;

    explicit Patrol(uint32_t timeoutMs = kTimeoutMs)
    {
        block.m_dwIdleTime = kIdleMs;
        block.m_dwTimeout = timeoutMs;
        block.BeginPatrol();
    }

    bool Start(const CTelnetHost& host, bool echoSettings = false)
    {
        if (!line.Connect(host.Port()))
            return false;
        return thread.Start([this, echoSettings] {
            CAutoPatrol patrol(&block, &line);
            CFirstScenarioDriver(patrol, run).Drive(kTimeoutMs, echoSettings);
        });
    }
    bool Finish() { return thread.Join(kBound); }
};

const std::vector<std::string> kHostLines = {"SVC",        "KAV00001",    "****",       "SET FF OFF",
                                             "SET MEN OFF", "SET PAG OFF", "SET DLM ON", "BYE"};

bool HasLine(const std::vector<std::string>& lines, const std::function<bool(const std::string&)>& pred)
{
    return std::any_of(lines.begin(), lines.end(), pred);
}

void ExpectFullRun(const PatrolRun& run)
{
    const std::vector<std::string> names = {"gate",       "id prompt",     "password prompt", "main prompt",
                                            "SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r",    "SET DLM ON\r",
                                            "logout line", "logout time",   "thanks"};
    std::vector<std::string> got;
    for (const StepResult& s : run.steps) {
        got.push_back(s.name);
        EXPECT_EQ(s.result, s.name == "main prompt" ? 1 : 0) << s.name;
    }
    EXPECT_EQ(got, names);
    EXPECT_EQ(run.logoutTime, "2026/12/26 10:46:22");

    // The banner as the logged-in steps read it: the masked echo of the password
    // first (all of it, or nothing when the send of the CR threw it away before
    // the wait began), the lines the banner check looks for, the main menu's
    // title; the password itself nowhere.
    ASSERT_FALSE(run.banner.empty());
    EXPECT_EQ(run.banner.front().find_first_not_of('*'), std::string::npos) << run.banner.front();
    EXPECT_FALSE(HasLine(run.banner, [](const std::string& l) { return l.find(kPassword) != l.npos; }));
    EXPECT_TRUE(HasLine(run.banner, [](const std::string& l) { return l.find(Sjis(HostTexts::kWelcome)) != l.npos; }));
    EXPECT_TRUE(HasLine(run.banner, [](const std::string& l) { return l == " All Rights Reserved"; }));
    EXPECT_TRUE(HasLine(run.banner, [](const std::string& l) {
        return l.size() > 30 && l.compare(0, 11, Sjis("前回LOG OUT")) == 0 && l.substr(12) == "2026/12/25 21:03:11";
    }));
    EXPECT_TRUE(HasLine(run.banner, [](const std::string& l) { return l.size() > 10 && l.ends_with("   TOP"); }));
}

void ExpectHostSawTheFirstScenario(CTelnetHost& host)
{
    CHostTranscript& t = host.Transcript();
    EXPECT_EQ(t.Lines(), kHostLines);
    // Byte for byte, in order: one CR ends each line, nothing else came.
    EXPECT_EQ(t.Received(), "SVC\rKAV00001\rpass1234\rSET FF OFF\rSET MEN OFF\rSET PAG OFF\rSET DLM ON\rBYE\r");
    const std::map<std::string, std::string> settings = {{"FF", "OFF"}, {"MEN", "OFF"}, {"PAG", "OFF"}, {"DLM", "ON"}};
    EXPECT_EQ(host.Settings(), settings);
    EXPECT_TRUE(t.WaitForNote("session end: logout", kBound));
}

struct KnobCase {
    const char* name;
    std::function<void(CHostKnobs&)> turn;
    bool echoSettings = false;
};

void PrintTo(const KnobCase& c, std::ostream* os) { *os << c.name; }

class FirstScenario : public ::testing::TestWithParam<KnobCase> {};

}  // namespace

TEST_P(FirstScenario, LoginBannerSettingsLogout)
{
    CTelnetHost host(MemberScenario());
    ASSERT_TRUE(host.IsListening());
    GetParam().turn(host.Knobs());
    Patrol p;
    ASSERT_TRUE(p.Start(host, GetParam().echoSettings));
    ASSERT_TRUE(p.Finish());

    ExpectFullRun(p.run);
    ExpectHostSawTheFirstScenario(host);
    EXPECT_EQ(p.line.Sent(), (std::vector<std::string>{"SVC\r", kUserId, "\r", kPassword, "\r", kSetCommands[0],
                                                        kSetCommands[1], kSetCommands[2], kSetCommands[3], "BYE\r"}));
    // The host closes after the logout: the line-lost path, and every data byte
    // the host wrote reached the engine exactly as written.
    ASSERT_TRUE(p.line.WaitLineLost(kBound));
    EXPECT_EQ(p.block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_FALSE(p.line.IsOnline());
    EXPECT_EQ(p.line.DataReceived(), host.Transcript().Sent());
}

INSTANTIATE_TEST_SUITE_P(
    EngineHost, FirstScenario,
    ::testing::Values(
        KnobCase{"as_the_host_writes", [](CHostKnobs&) {}},
        KnobCase{"one_byte_per_write", [](CHostKnobs& k) { k.SetSplit(1, 0); }},
        KnobCase{"small_writes_with_short_gaps", [](CHostKnobs& k) { k.SetSplit(3, 2); }},
        KnobCase{"late_echoes", [](CHostKnobs& k) { k.SetEcho(false, kLongGapMs); }},
        KnobCase{"settings_wait_for_their_echo", [](CHostKnobs&) {}, true},
        KnobCase{"settings_wait_for_their_late_echo", [](CHostKnobs& k) { k.SetEcho(false, kLongGapMs); }, true},
        KnobCase{"settings_wait_for_their_echo_in_small_writes", [](CHostKnobs& k) { k.SetSplit(2, 1); }, true},
        KnobCase{"quiet_gap_before_each_prompt", [](CHostKnobs& k) { k.SetPromptGap(kLongGapMs); }},
        KnobCase{"quiet_gap_inside_each_prompt", [](CHostKnobs& k) { k.SetPromptInnerGap(kLongGapMs); }},
        KnobCase{"slow_answers", [](CHostKnobs& k) { k.SetAnswerDelay(kLongGapMs); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The host drops the line while the patrol waits for the prompt after a setting:
// the wait ends with the lost line's status long before the receive time-out.
TEST(EngineHost, DroppedLineEndsTheWaitWithTheLostLineStatus)
{
    CTelnetHost host(MemberScenario());
    host.Knobs().DropOnLine("SET PAG OFF");
    Patrol p(60000);
    ASSERT_TRUE(p.Start(host));
    ASSERT_TRUE(p.Finish());

    EXPECT_EQ(p.run.Last(), PATROL_CONNECT_FAILED);
    EXPECT_EQ(p.run.LastName(), "SET PAG OFF\r");
    EXPECT_LT(p.run.lastStepMs, 10000u);
    EXPECT_EQ(p.block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_FALSE(p.line.IsOnline());
    // Nothing was sent after the line was lost.
    const std::vector<std::string> lines(kHostLines.begin(), kHostLines.begin() + 6);
    EXPECT_EQ(host.Transcript().Lines(), lines);
    EXPECT_TRUE(host.Transcript().WaitForNote("session end: dropped", kBound));
    EXPECT_EQ(p.line.Sent().back(), "SET PAG OFF\r");
}

// The host takes a setting and then says nothing: the receive time-out ends the
// wait. The logout is still tried, as the run does after a time-out, and the
// host gets it but stays silent, so that wait times out as well.
TEST(EngineHost, HostSilenceGivesTheReceiveTimeout)
{
    constexpr uint32_t kShortTimeout = 1000;
    CTelnetHost host(MemberScenario());
    host.Knobs().SilenceOnLine("SET MEN OFF");
    HostSessionBlock block;
    block.m_dwIdleTime = kIdleMs;
    block.m_dwTimeout = kShortTimeout;
    block.BeginPatrol();
    CLoopbackLine line(block);
    ASSERT_TRUE(line.Connect(host.Port()));
    PatrolRun run, logout;
    CThread thread;
    ASSERT_TRUE(thread.Start([&] {
        CAutoPatrol patrol(&block, &line);
        CFirstScenarioDriver(patrol, run).Drive(kShortTimeout);
        // The run's logout after a time-out: the status word cleared so that it
        // can send, then "BYE" and the wait for the logout line.
        block.SetStatus(PATROL_OK);
        block.m_dwRecvTimeout = kShortTimeout;
        patrol.SendText("BYE\r", false);
        const std::string logoutLine = Sjis("\n        LOG OUT －－－ ");
        const uint32_t start = GetTickCount32();
        logout.steps.push_back({"logout line", patrol.WaitFor1(logoutLine.c_str(), false)});
        logout.lastStepMs = GetTickCount32() - start;
    }));
    ASSERT_TRUE(thread.Join(kBound));

    EXPECT_EQ(run.Last(), PATROL_RECV_TIMEOUT);
    EXPECT_EQ(run.LastName(), "SET MEN OFF\r");
    EXPECT_GE(run.lastStepMs, kShortTimeout - 50);  // the tick may round down once
    EXPECT_EQ(logout.Last(), PATROL_RECV_TIMEOUT);
    EXPECT_GE(logout.lastStepMs, kShortTimeout - 50);
    EXPECT_TRUE(host.Transcript().WaitForLine("BYE", kBound));
    const std::vector<std::string> lines = {"SVC", "KAV00001", "****", "SET FF OFF", "SET MEN OFF", "BYE"};
    EXPECT_EQ(host.Transcript().Lines(), lines);
    EXPECT_TRUE(line.IsOnline());  // silence is not a lost line
}

// The host refuses the login in each of its ways: the texts are matched where
// the login and the banner check look for them, and a host that hangs up after
// its refusal does not turn the refusal into a lost line.
TEST(EngineHost, RefusedLoginsEndWithTheirStatus)
{
    struct Case {
        const char* name;
        HostLoginOutcome outcome;
        const char* hostPassword;
        int32_t status;
        const char* step;
        std::vector<std::string> hostLines;
        bool hangsUp;
    };
    const Case cases[] = {
        {"wrong password", HostLoginOutcome::Accept, "other", PATROL_BAD_PASSWORD, "password error",
         {"SVC", "KAV00001", "****"}, false},
        {"double login", HostLoginOutcome::DoubleLogin, kPassword, PATROL_DOUBLE_LOGIN, "double login",
         {"SVC", "KAV00001", "****"}, true},
        {"service busy", HostLoginOutcome::ServiceBusy, kPassword, PATROL_LOGIN_FAILED, "service busy",
         {"SVC", "KAV00001"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHostScenario sc = MemberScenario();
        sc.outcome = c.outcome;
        sc.password = c.hostPassword;
        CTelnetHost host(sc);
        Patrol p;
        ASSERT_TRUE(p.Start(host));
        ASSERT_TRUE(p.Finish());
        EXPECT_EQ(p.run.Last(), c.status);
        EXPECT_EQ(p.run.LastName(), c.step);
        EXPECT_EQ(host.Transcript().Lines(), c.hostLines);
        if (c.hangsUp) {
            EXPECT_TRUE(p.line.WaitLineLost(kBound));
            EXPECT_TRUE(host.Transcript().WaitForNote("session end: ended", kBound));
        } else {
            EXPECT_TRUE(p.line.IsOnline());
        }
        EXPECT_EQ(p.block.GetStatus(), c.status);
    }
}

// The line refuses every option but the two the host needs, answers only changes
// of state, and hands the engine the data bytes alone (IAC IAC as one 0xFF).
TEST(EngineHost, LineNegotiatesMinimallyAndStripsTelnetCommands)
{
    auto b = [](std::initializer_list<int> l) {
        std::string s;
        for (int c : l)
            s += static_cast<char>(c);
        return s;
    };
    CHostScenario sc = MemberScenario();
    // An option the line must refuse either way, a repeated offer of one it has
    // agreed to, a NOP, a stray subnegotiation and a doubled 0xFF in the data.
    sc.telnetOpeningExtra = b({0xFF, 0xFB, 200, 0xFF, 0xFD, 201, 0xFF, 0xFB, 1, 0xFF, 0xF1, 0xFF, 0xFA, 24, 1, 0xFF,
                               0xF0, 0xFF, 0xFF});
    CTelnetHost host(sc);
    Patrol p;
    ASSERT_TRUE(p.Start(host));
    ASSERT_TRUE(p.Finish());
    ExpectFullRun(p.run);
    ExpectHostSawTheFirstScenario(host);

    const std::vector<std::string> replies = {b({0xFF, 0xFD, 1}), b({0xFF, 0xFD, 3}), b({0xFF, 0xFC, 24}),
                                              b({0xFF, 0xFE, 200}), b({0xFF, 0xFC, 201})};
    EXPECT_EQ(p.line.TelnetSent(), replies);
    // Every command the host sent was taken out of the data (the subnegotiation
    // is skipped whole and not listed).
    const std::vector<std::string> fromHost = {b({0xFF, 0xFB, 1}),   b({0xFF, 0xFB, 3}),   b({0xFF, 0xFD, 24}),
                                               b({0xFF, 0xFB, 200}), b({0xFF, 0xFD, 201}), b({0xFF, 0xFB, 1}),
                                               b({0xFF, 0xF1})};
    EXPECT_EQ(p.line.TelnetReceived(), fromHost);
    EXPECT_EQ(host.Transcript().Telnet(HostDirection::FromClient), replies);
    EXPECT_TRUE(host.TerminalType().empty());
    ASSERT_TRUE(p.line.WaitLineLost(kBound));
    EXPECT_EQ(p.line.DataReceived(), "\xFF" + host.Transcript().Sent());
}
