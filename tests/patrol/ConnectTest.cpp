// The connect step against the test host's fake modem on a pseudo-terminal: the
// modem's answers, the init and dial strings, redials over the access points
// with their pauses, skip and abort; and the login's network steps and script
// against a scripted host on the test's own thread.

#include "PatrolRig.h"

#include "framework/Messages.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/MainFrameRequests.h"
#include "patrol/SerialReader.h"
#include "platform/Codepage.h"
#include "testhost/ModemHost.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Joins the patrol rig to a fake modem and reads the dials back in two ways: the command list
// gives their text and order, the transcript gives their times. The modem's terminal path goes
// into each access point made by Add, so such a patrol talks to this modem.
struct ModemRig : PatrolRig {
    CModemHost modem;
    ModemRig() : modem(CHostScenario::Standard()) {}

    AccessPointRecord& Add(const std::string& name, const std::string& number)
    {
        return AddModemAccessPoint(modem.SlavePath(), name, number);
    }
    std::vector<std::string> Dials() const
    {
        std::vector<std::string> dials;
        // Init commands are dropped. A dial with modem options before the D, such as
        // "AT&Q5%C1DT...", does not start with "ATD" either, so tests with such options compare
        // Commands() instead.
        for (const std::string& c : modem.Commands())
            if (c.compare(0, 3, "ATD") == 0)
                dials.push_back(c);
        return dials;
    }
    // When the modem took each dial command.
    std::vector<Clock::time_point> DialTimes()
    {
        std::vector<Clock::time_point> times;
        // The prefix is nine characters long, "modem " and "ATD", so notes about init commands and
        // other events are passed over.
        for (const HostEntry& e : modem.Transcript().Entries())
            if (e.kind == HostEntryKind::Note && e.bytes.compare(0, 9, "modem ATD") == 0)
                times.push_back(e.when);
        return times;
    }
    bool DialSeen(const std::string& number)
    {
        // The zero makes each look at the transcript return at once; the waiting is left to
        // RunUntil, with 20 seconds as its limit.
        return RunUntil([&] { return modem.Transcript().WaitForNote("modem ATDT" + number, 0); }, 20000);
    }
};

long long Ms(Clock::duration d)
{
    // The cast cuts off fractions: 4999.9 ms becomes 4999 and would fail a check for at least
    // 5000.
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// ---------------------------------------------------------------- answers

struct AnswerCase {
    const char* word;
    int32_t status;
    // The id of the event log entry that must go with the status.
    uint32_t text;
};

// GoogleTest calls this to name the parameter in its output, in place of a dump of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.word; }

class ModemAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ModemAnswer, EndsTheConnectWithItsStatusWordAndText)
{
    const AnswerCase& c = GetParam();
    ModemRig rig;
    ASSERT_TRUE(rig.modem.IsOpen());
    rig.modem.SetDialResults({c.word});
    // CdAlwaysOn is set on purpose: the checks below require that a failed dial leaves the line
    // offline even then.
    rig.Add("Tokyo", "0312345678").CdAlwaysOn = 1;

    rig.m_doc->StartPatrolIfIdle();
    // The patrol's result is read only after it has ended; before that the checks would race with
    // it.
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), c.status);
    EXPECT_TRUE(rig.HasEvent(c.text));
    // One access point and no redial setting give exactly one dial, whatever the answer was.
    EXPECT_EQ(rig.Dials(), std::vector<std::string>{"ATDT0312345678"});
    // A dial that failed is no carrier: nothing may mark the line online.
    EXPECT_EQ(rig.m_relay.CountSerial(SERIAL_MODEM_CONNECT), 0);
    EXPECT_FALSE(rig.Block().m_bOnline);
    EXPECT_FALSE(rig.HasEvent(1235)) << "no login after a failed connect";
    EXPECT_FALSE(rig.HasEvent(30214)) << "the connect step reports its own failure only";
    EXPECT_EQ(rig.HangUps(), 0);
    // A failed connect must leave the document ready for another patrol.
    EXPECT_TRUE(rig.m_doc->CanStartPatrol());
}

// Five different words share one status and one text; only BUSY and ERROR have their own.
INSTANTIATE_TEST_SUITE_P(Words, ModemAnswer,
                         ::testing::Values(AnswerCase{"BUSY", PATROL_LINE_BUSY, 28682},
                                           AnswerCase{"NO CARRIER", PATROL_NO_CONNECT, 30215},
                                           AnswerCase{"NO DIALTONE", PATROL_NO_CONNECT, 30215},
                                           AnswerCase{"NO ANSWER", PATROL_NO_CONNECT, 30215},
                                           AnswerCase{"FORBIDDEN", PATROL_NO_CONNECT, 30215},
                                           AnswerCase{"DELAYED", PATROL_NO_CONNECT, 30215},
                                           AnswerCase{"ERROR", PATROL_MODEM_ERROR, 28681}));

TEST(ModemDialogue, AnErrorToAnInitStringStopsBeforeTheDial)
{
    ModemRig rig;
    rig.modem.SetCommandResult("AT&F", "ERROR");
    rig.Add("Tokyo", "0312345678").Init2 = "AT&F";

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_MODEM_ERROR);
    EXPECT_TRUE(rig.HasEvent(28681));
    // The whole list is compared, so neither a later init string nor a dial may follow the refused
    // command.
    EXPECT_EQ(rig.modem.Commands(), (std::vector<std::string>{"ATZ", "AT&F"}));
}

TEST(ModemDialogue, AnInitStringGoesOutWithItsFirst127Characters)
{
    ModemRig rig;
    rig.modem.SetDialResults({"BUSY"});
    AccessPointRecord& ap = rig.Add("Tokyo", "0312345678");
    // An empty Init2 sends no command of its own, so the expected list goes straight from ATZ to
    // the Init3 string.
    ap.Init2.clear();
    // The string is 202 characters long. Cut to 127 it keeps "AT" and 125 of the 200 letters, and
    // the dial still follows as a separate command.
    ap.Init3 = "AT" + std::string(200, 'S');

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());
    EXPECT_EQ(rig.modem.Commands(),
              (std::vector<std::string>{"ATZ", "AT" + std::string(125, 'S'), "ATDT0312345678"}));
}

TEST(ModemDialogue, APortThatWillNotOpenIsAModemError)
{
    ModemRig rig;
    // Added directly and not through Add, so the path is not the fake modem's; that modem must
    // then receive nothing, not even ATZ.
    rig.AddModemAccessPoint("/dev/velumin-no-such-port", "Tokyo", "0312345678");

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_MODEM_ERROR);
    EXPECT_TRUE(rig.modem.Commands().empty());
}

// ---------------------------------------------------------------- dial strings

struct DialCase {
    const char* name;
    int32_t route;
    int32_t dialType;
    const char* init2;
    const char* prefix;
    const char* homeArea;
    const char* area;
    const char* number;
    // Everything the modem must receive, in order, from the first ATZ to the dial.
    std::vector<std::string> commands;
};

void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

class DialString : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialString, FollowsRouteDialTypeAndNumber)
{
    const DialCase& c = GetParam();
    ModemRig rig;
    rig.modem.SetDialResults({"BUSY"});
    // The fake modem knows a dial only by "ATD" at the start; the others time out.
    rig.Block().m_dwTimeout = 1500;
    // Prefix and home area belong to the shared connection settings, while the area code further
    // down belongs to the access point; the dial string is built from both.
    GetConnectionSettings().PrefixCode = c.prefix;
    GetConnectionSettings().PlaceAreaCode = c.homeArea;
    AccessPointRecord& ap = rig.Add("Tokyo", c.number);
    ap.Route = c.route;
    ap.DialType = c.dialType;
    ap.Init2 = c.init2;
    ap.AreaCode = c.area;
    // All four option strings are filled with different values, so the dial command shows which
    // pair was picked. Routes 2 and 3 give "&Q5%C1" from V42 and Compress, routes 0 and 1 give
    // "\N3%C0" from MNP and NoCompress.
    ap.V42 = "&Q5";
    ap.Compress = "%C1";
    ap.MNP = "\\N3";
    ap.NoCompress = "%C0";

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());
    EXPECT_EQ(rig.modem.Commands(), c.commands);
}

// The last case shows the number being put together: prefix "0", then area "03" split into "0 3"
// because it differs from the home area "06", then the number, which makes "0 0 3 12345678". With
// those codes empty the number goes out alone. Tone adds T after the D, pulse adds P and ISDN adds
// nothing. The pulse case keeps DEFAULT_INIT2 and so has one more command than the others.
INSTANTIATE_TEST_SUITE_P(
    Routes, DialString,
    ::testing::Values(
        DialCase{"road7_tone_empty_init2", 3, DIAL_TONE, "", "", "", "", "0312345678",
                 {"ATZ", "AT", "AT&Q5%C1DT0312345678"}},
        DialCase{"road2_pulse_takes_mnp", 1, DIAL_PULSE, DEFAULT_INIT2, "", "", "", "0312345678",
                 {"ATZ", DEFAULT_INIT2, "AT", "AT\\N3%C0DP0312345678"}},
        DialCase{"road1_tone_takes_mnp", 0, DIAL_TONE, "", "", "", "", "0312345678",
                 {"ATZ", "AT", "AT\\N3%C0DT0312345678"}},
        DialCase{"isdn_has_no_dial_letter", 2, DIAL_ISDN, "", "", "", "", "0312345678",
                 {"ATZ", "AT", "AT&Q5%C1D0312345678"}},
        DialCase{"outside_line_and_other_area", 3, DIAL_TONE, "", "0", "06", "03", "12345678",
                 {"ATZ", "AT", "AT&Q5%C1DT0 0 3 12345678"}}));

// ---------------------------------------------------------------- redial

TEST(Redial, TheNextAccessPointFollowsAfterFiveSeconds)
{
    ModemRig rig;
    // One result serves both dials, so each access point finds the line busy.
    rig.modem.SetDialResults({"BUSY"});
    rig.Add("Osaka", "111");
    rig.Add("Kobe", "222");

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_LINE_BUSY);
    EXPECT_EQ(rig.Dials(), (std::vector<std::string>{"ATDT111", "ATDT222"}));
    const auto times = rig.DialTimes();
    // Fatal, because the lines below index the vector and a missing dial would read past its end.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(Ms(times[1] - times[0]), 5000);
    // The upper limit is loose so that a slow machine does not fail the test; the lower one is the
    // rule being checked.
    EXPECT_LT(Ms(times[1] - times[0]), 20000);
    // Each attempt names its access point; no redial pass without "Redial".
    std::vector<std::pair<uint32_t, std::string>> log;
    // 1112 is let through although none is expected, so an unwanted redial pass would show up in
    // the comparison.
    for (const auto& e : rig.m_doc->GetEventLog().m_entries)
        if (e.id == 1061 || e.id == 28682 || e.id == 1112)
            log.emplace_back(e.id, e.arg);
    EXPECT_EQ(log, (std::vector<std::pair<uint32_t, std::string>>{
                       {1061, "Osaka"}, {28682, ""}, {1061, "Kobe"}, {28682, ""}}));
}

TEST(Redial, PassesOverTheListUpToTheMaximumCount)
{
    ModemRig rig;
    rig.modem.SetDialResults({"NO CARRIER"});
    rig.Add("Osaka", "111");
    // The disabled access point must be passed over in every pass, so 999 never appears among the
    // dials.
    rig.Add("Off", "999").Enable = 0;
    GetConnectionSettings().Redial = 1;
    // The maximum counts the passes after the first: 2 gives three dials to the one enabled access
    // point and two 1112 entries.
    GetConnectionSettings().RedialMaxCount = 2;
    // Counted in seconds, which is why the gap between dials is checked against 1000 ms.
    GetConnectionSettings().RedialInterval = 1;

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_NO_CONNECT);
    EXPECT_EQ(rig.Dials(), (std::vector<std::string>{"ATDT111", "ATDT111", "ATDT111"}));
    const auto ids = rig.EventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1112u), 2);
    const auto times = rig.DialTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(Ms(times[1] - times[0]), 1000);
    EXPECT_LT(Ms(times[1] - times[0]), 5000) << "a pass waits RedialInterval, not the five seconds";
}

TEST(Redial, NoEnabledAccessPointStartsNothing)
{
    ModemRig rig;
    rig.Add("Off", "999").Enable = 0;

    rig.m_doc->StartPatrolIfIdle();

    // The refusal happens inside the call, so there is no patrol end to wait for before these
    // checks.
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());
    EXPECT_FALSE(rig.m_doc->IsAutoPatrol());
    EXPECT_TRUE(rig.Ui().WasAsked(18194));
    EXPECT_TRUE(rig.modem.Commands().empty());
}

TEST(Redial, SkipDuringADialMovesToTheNextAccessPoint)
{
    ModemRig rig;
    // Keeps the first dial unanswered for four seconds, so that the skip arrives while it is still
    // pending.
    rig.modem.SetDialDelay(4000);
    // Results are used up in order: the first belongs to the skipped dial to Osaka, the second
    // lets Kobe connect.
    rig.modem.SetDialResults({"NO CARRIER", "CONNECT 9600"});
    rig.Add("Osaka", "111");
    rig.Add("Kobe", "222");

    rig.m_doc->OnLoginOnly();
    // CanSkip is asked only once the modem has taken the dial, since skipping is possible only
    // while dialling.
    ASSERT_TRUE(rig.DialSeen("111"));
    EXPECT_TRUE(rig.m_doc->CanSkip());
    rig.m_doc->OnSkip();
    ASSERT_TRUE(rig.WaitPatrolEnd());

    EXPECT_TRUE(rig.HasEvent(16837));
    EXPECT_EQ(rig.Dials(), (std::vector<std::string>{"ATDT111", "ATDT222"}));
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    // The transcript is the host's side of the call, so this confirms the login independently of
    // the patrol's own status.
    EXPECT_TRUE(rig.modem.Transcript().WaitForNote("logged in", 10000));
    EXPECT_FALSE(rig.m_doc->CanSkip());
}

TEST(Redial, SkipWhileNotDiallingDoesNothing)
{
    ModemRig rig;
    // No patrol was started, so the skip must neither write its entry nor change the status.
    rig.m_doc->OnSkip();
    EXPECT_FALSE(rig.HasEvent(16837));
    EXPECT_EQ(rig.Block().GetStatus(), PATROL_OK);
}

TEST(Abort, DuringTheDialWaitEndsAtOnce)
{
    ModemRig rig;
    // Far longer than the four seconds allowed below, so the test cannot pass just because the
    // dial ran out.
    rig.modem.SetDialDelay(20000);
    rig.Add("Osaka", "111");
    rig.Add("Kobe", "222");

    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.DialSeen("111"));
    // The clock starts once the dial is under way, which leaves port opening and init strings out
    // of the measurement.
    const auto start = Clock::now();
    rig.m_doc->AbortPatrol();
    ASSERT_TRUE(rig.WaitPatrolEnd(10000));

    EXPECT_LT(Ms(Clock::now() - start), 4000);
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_TRUE(rig.HasEvent(28713));
    EXPECT_EQ(rig.Dials().size(), 1u) << "no further access point after a cancel";
}

TEST(Abort, DuringTheRedialPauseEndsAtOnce)
{
    ModemRig rig;
    rig.modem.SetDialResults({"BUSY"});
    rig.Add("Osaka", "111");
    rig.Add("Kobe", "222");

    rig.m_doc->StartPatrolIfIdle();
    // The busy entry marks the end of the first attempt; the pause before the second access point
    // follows it.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.HasEvent(28682); }, 20000));
    rig.Queue().RunFor(300);  // well inside the five seconds
    const auto start = Clock::now();
    rig.m_doc->AbortPatrol();
    ASSERT_TRUE(rig.WaitPatrolEnd(10000));

    // At the abort about 4.7 of the five seconds remain, so a pause that ran to its end would
    // break this limit.
    EXPECT_LT(Ms(Clock::now() - start), 3000);
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_EQ(rig.Dials().size(), 1u);
}

// ---------------------------------------------------------------- lines not built yet

TEST(OtherLines, TelephonyAndTelnetFailTheConnectWithAnEntry)
{
    struct Case {
        int32_t line;
        const char* dialup;
        uint32_t entry;
    };
    // The status is the same in all three cases and only the entry tells them apart. For telnet
    // the choice depends on the dialup name: an empty one gives 28701, a filled one 30215.
    for (const Case& c : {Case{LINE_TAPI, "", 18288}, Case{LINE_TELNET, "", 28701},
                          Case{LINE_TELNET, "Provider", 30215}}) {
        // A new rig for each case, so an entry logged for one line cannot satisfy the check for
        // the next.
        PatrolRig rig;
        auto ap = std::make_unique<AccessPointRecord>();
        ap->Line = c.line;
        ap->DialupName = c.dialup;
        GetConnectionSettings().GetList().Add(std::move(ap));

        rig.m_doc->StartPatrolIfIdle();
        ASSERT_TRUE(rig.WaitPatrolEnd());
        EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CONNECT_FAILED) << c.line << c.dialup;
        EXPECT_TRUE(rig.HasEvent(c.entry)) << c.line << c.dialup;
    }
}

// ---------------------------------------------------------------- login steps

// A host that answers each text the patrol sends on the test's own thread: the
// patrol runs there too, so a request is answered before the next wait begins.
struct ScriptedLogin : PatrolRig {
    AccessPointRecord ap;
    std::vector<std::string> sent;
    // When unset, each text is simply echoed back.
    std::function<std::string(const std::string&)> answer;

    CMainFrameRequests requests;

    ScriptedLogin()
    {
        // Takes the place of the real send. The text is copied into a string at once, recorded,
        // and the reply is in the receive engine before the handler returns, so the patrol's next
        // wait finds it there.
        m_relay.SetCommHandler(KAV_COMM_SENDTEXT, [this](CKavDoc&, LPARAM arg) -> LRESULT {
            const std::string text = reinterpret_cast<const char*>(arg);
            sent.push_back(text);
            const std::string reply = answer ? answer(text) : text;
            Block().AppendToEngine(reply.data(), reply.size());
            return 0;
        });
        // Login is called here without a connect step, so the access point and the start of the
        // patrol are set by hand.
        Block().m_pAccessPoint = &ap;
        Block().BeginPatrol();
    }
    // ap is destroyed before the PatrolRig base, so the block's pointer to it is cleared while
    // both still exist.
    ~ScriptedLogin() { Block().m_pAccessPoint = nullptr; }

    int32_t Login()
    {
        CAutoPatrol patrol(&Block(), &requests);
        // Limits a wait for text that never comes to three seconds, so a wrong script fails soon
        // instead of hanging.
        Block().m_dwRecvTimeout = 3000;
        patrol.Login();
        // Lets messages still queued by the login be handled before the test looks at the status
        // and the log.
        Queue().RunUntilIdle();
        return Block().GetStatus();
    }
};

// The service's own prompts, after the network step.
std::string ServiceAnswer(const std::string& text)
{
    // Each known text is echoed and followed by the prompt that calls for the next one: the
    // service name brings the id prompt, the id brings the password prompt. Anything else, the
    // password included, gets its echo only.
    if (text == "SVC\r")
        return text + "\r\nLogin-ID  --->";
    if (text == "KAV00001\r")
        return text + "\r\nPassword --->";
    return text;
}

TEST(LoginScript, WaitsSendsAndSleepsCharacterByCharacter)
{
    ScriptedLogin rig;
    rig.ap.Route = 6;
    // Read from left to right: wait for "login:", then send a carriage return for each quote and
    // the letters one by one. The asterisk sends nothing, as the list of sent texts below shows.
    rig.ap.Script = "[login:]'*guest'";
    rig.answer = ServiceAnswer;
    const std::string greeting = "\r\nlogin:";
    // Put in before the login starts, so the script's first wait is met by text that has already
    // arrived.
    rig.Block().AppendToEngine(greeting.data(), greeting.size());

    const auto start = Clock::now();
    EXPECT_EQ(rig.Login(), PATROL_OK);
    // Only a lower limit: the pauses of the script must add up to at least 2500 ms.
    EXPECT_GE(Ms(Clock::now() - start), 500 + 2000);
    EXPECT_EQ(rig.sent, (std::vector<std::string>{"\r", "g", "u", "e", "s", "t", "\r", "SVC\r", "KAV00001\r",
                                                  "pass1234\r"}));
    EXPECT_FALSE(rig.HasEvent(1234)) << "a script route has no login-prompt text";
}

TEST(LoginScript, WithoutAClosingBracketEndsTheScript)
{
    ScriptedLogin rig;
    rig.ap.Route = 7;
    // "a" and "b" go out, then the open bracket drops the rest. Nothing waits for "login:", and
    // the service login follows as if the script had ended normally.
    rig.ap.Script = "ab[login:";
    rig.answer = ServiceAnswer;
    EXPECT_EQ(rig.Login(), PATROL_OK);
    EXPECT_EQ(rig.sent, (std::vector<std::string>{"a", "b", "SVC\r", "KAV00001\r", "pass1234\r"}));
}

struct RouteCase {
    const char* name;
    int32_t route;
    std::string greeting;  // what the network showed before the step
    // Receives each text the patrol sends and returns what the network or the service shows for
    // it.
    std::function<std::string(const std::string&)> answer;
    std::vector<std::string> sent;
    bool loginTexts;  // 1235 and 1234
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, NetworkStepThenTheServiceLogin)
{
    const RouteCase& c = GetParam();
    ScriptedLogin rig;
    rig.ap.Route = c.route;
    rig.answer = c.answer;
    // Empty for the routes where the patrol has to send first; the others wait for this text
    // before they send anything.
    rig.Block().AppendToEngine(c.greeting.data(), c.greeting.size());

    EXPECT_EQ(rig.Login(), PATROL_OK);
    EXPECT_EQ(rig.sent, c.sent);
    // The two texts go together: a route logs both or neither.
    EXPECT_EQ(rig.HasEvent(1235), c.loginTexts);
    EXPECT_EQ(rig.HasEvent(1234), c.loginTexts);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, Route,
    ::testing::Values(
        RouteCase{"road1", 0, "",
                  [](const std::string& t) {
                      // This text goes out without a carriage return, and the answer is the prompt
                      // alone without an echo.
                      return t == ".00+" ? std::string("\r\nLogin-ID  --->") : ServiceAnswer(t);
                  },
                  {".00+", "SVC\r", "KAV00001\r", "pass1234\r"}, true},
        RouteCase{"road2", 1, "",
                  [](const std::string& t) {
                      // Two steps before the service: "@P" brings the network's "*", and only then
                      // does "C KAV" bring the id prompt.
                      if (t == "@P\r")
                          return t + "\r\n*";
                      if (t == "C KAV\r")
                          return t + "\r\nLogin-ID  --->";
                      return ServiceAnswer(t);
                  },
                  {"@P\r", "C KAV\r", "SVC\r", "KAV00001\r", "pass1234\r"}, true},
        RouteCase{"cis", 4, "",
                  [](const std::string& t) {
                      // A bare carriage return wakes the network, which then asks for the host
                      // name.
                      if (t == "\r")
                          return t + "\r\nHost Name: ";
                      if (t == "KAVEX\r")
                          return t + "\r\nLogin-ID  --->";
                      return ServiceAnswer(t);
                  },
                  {"\r", "KAVEX\r", "SVC\r", "KAV00001\r", "pass1234\r"}, true},
        RouteCase{"telnet_gateway", 5, "\r\nKAVEX SERVE telnet gateway\r\n>", ServiceAnswer,
                  {"SVC\r", "KAV00001\r", "pass1234\r"}, true},
        RouteCase{"service_asks_again", 5, "\r\n>",
                  [](const std::string& t) {
                      // The host asks for the user id after every service name, so the name is
                      // sent twice. After the second time the patrol goes on with the id instead
                      // of repeating the name for ever.
                      if (t == "SVC\r")
                          return t + "\r\nUser-ID  --->";
                      return ServiceAnswer(t);
                  },
                  {"SVC\r", "SVC\r", "KAV00001\r", "pass1234\r"}, true},
        RouteCase{"already_online", 8, "",
                  [](const std::string& t) {
                      // "LOG" takes the place of the service name here: its answer is already the
                      // id prompt, so the id comes next.
                      return t == "LOG\r" ? t + "\r\nLogin-ID  --->" : ServiceAnswer(t);
                  },
                  {"LOG\r", "KAV00001\r", "pass1234\r"}, false}));

TEST(NetworkStep, PacketNetworkRetriesUntilTheServiceAnswers)
{
    struct Case {
        int notReady;  // "*" answers before the service prompt; -1 never
        int32_t status;
        int tries;
    };
    // With 2 the first two tries get "*" and the third gets the prompt, so three are counted. With
    // -1 the prompt never comes, and the patrol gives up after eleven tries.
    for (const Case& c : {Case{2, PATROL_OK, 3}, Case{-1, PATROL_CONNECT_FAILED, 11}}) {
        ScriptedLogin rig;
        rig.ap.Route = 2;
        // Declared inside the loop, so each case counts its answers from zero.
        int calls = 0;
        rig.answer = [&](const std::string& text) {
            if (text == "C KAV\r")
                return text + (c.notReady < 0 || calls++ < c.notReady ? "\r\n*" : "\r\nLogin-ID  --->");
            return ServiceAnswer(text);
        };
        EXPECT_EQ(rig.Login(), c.status);
        EXPECT_EQ(std::count(rig.sent.begin(), rig.sent.end(), "C KAV\r"), c.tries);
        const bool gaveUp = c.notReady < 0;
        // Giving up has its own ending: one "off" to the network, one hang-up and entry 28718,
        // none of which may appear when a retry succeeded.
        EXPECT_EQ(std::count(rig.sent.begin(), rig.sent.end(), "off\r"), gaveUp ? 1 : 0);
        EXPECT_EQ(rig.HangUps(), gaveUp ? 1 : 0);
        EXPECT_EQ(rig.HasEvent(28718), gaveUp);
        EXPECT_EQ(rig.HasEvent(1234), !gaveUp);
    }
}

TEST(NetworkStep, ServiceBusyAtTheIdPromptFailsTheLogin)
{
    ScriptedLogin rig;
    rig.ap.Route = 3;
    rig.answer = [](const std::string& text) {
        // The network asks for a password after the host name, and an empty line is enough to
        // reach the service's id prompt.
        if (text == "KAVEX\r")
            return text + "\r\nPassword: ";
        if (text == "\r")
            return text + "\r\nLogin-ID  --->";
        // Tested before ServiceAnswer is reached, so the id brings the busy text where the
        // password prompt would have come. It is converted to code page 932 because the engine
        // receives the line's bytes.
        if (text == "KAV00001\r")
            return text + "\r\n" + Utf8ToCp932("現在、サービスは大変混雑しています。後ほどのご利用をお願いします。");
        return ServiceAnswer(text);
    };
    const std::string greeting = "\r\nConnection: ";
    rig.Block().AppendToEngine(greeting.data(), greeting.size());

    EXPECT_EQ(rig.Login(), PATROL_LOGIN_FAILED);
    EXPECT_TRUE(rig.HasEvent(28718));
    // The last text sent shows where the login stopped; the status alone would not tell whether
    // the password had still gone out.
    EXPECT_EQ(rig.sent.back(), "KAV00001\r") << "no password after the busy text";
}

}  // namespace
