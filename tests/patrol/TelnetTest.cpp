/*
 * Feeds raw Telnet bytes to CTelnetProtocol and checks its two outputs: the data left after
 * filtering and the bytes sent back through ITelnetLine. Most tests pair a fresh RecordingLine
 * with a fresh protocol object, because option state persists in the object and changes later
 * replies. A table of exchanges runs first as whole blocks and then at every split; further tests
 * cover the opening requests, the subnegotiation bound, the log lines and the escaping of sent
 * data. The last test runs the same protocol over a loopback TCP connection, with SocketLine as
 * the line and the test itself playing the host.
 */
#include "patrol/TelnetProtocol.h"
#include "platform/Sync.h"
#include "platform/TcpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <ostream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The line as the protocol sees it: what was sent, what was logged, what was cut.
class RecordingLine : public ITelnetLine {
public:
    // A refused send records nothing, so sent holds just what went out. The counter stops at 0 and
    // from then on each send fails: with failAfter = 2, two sends succeed and the third and later
    // ones return false. A negative value is never counted down.
    bool SendTelnetBytes(const uint8_t* data, size_t size) override
    {
        if (failAfter == 0)
            return false;
        if (failAfter > 0)
            --failAfter;
        sent.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    void ShowTelnetLog(const std::string& line) override
    {
        // The line is stored before the callback runs, because onLog may call back into the
        // protocol while it is still handling a command.
        log.push_back(line);
        if (onLog)
            onLog();
    }
    void NoteSubnegotiationCut(uint8_t option, size_t length) override
    {
        cutOption = option;
        cutLength = length;
    }

    // All sends are joined into one string, so tests check the bytes and their order but not how
    // they were divided into calls.
    std::string sent;
    std::vector<std::string> log;
    int failAfter = -1;  // sends that succeed before the line fails; -1 = never fails
    std::function<void()> onLog;
    // An int, not a uint8_t, so that -1 can mean "no cut reported" and stay distinct from the
    // option codes 0 to 255.
    int cutOption = -1;
    size_t cutLength = 0;
};

// Stands for one read from the connection. The result holds only what this call produced, while a
// half-received command stays inside telnet and is continued by the next call.
std::string Filtered(CTelnetProtocol& telnet, const std::string& bytes)
{
    std::string data;
    telnet.Filter(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data);
    return data;
}

// Takes ints so that values above 127 can be listed without a narrowing error. It also keeps zero
// bytes, at which a std::string built from a C string would end.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

const std::string IAC = "\xFF";
// IAC SB, option 24, then 1 to ask for the type or 0 to state it, closed by IAC SE. The two
// strings differ in that byte and in the name that follows it in the answer.
const std::string TERMINAL_TYPE_REQUEST = Bytes({0xFF, 0xFA, 24, 1, 0xFF, 0xF0});
const std::string TERMINAL_TYPE_ANSWER = Bytes({0xFF, 0xFA, 24, 0}) + "UNKNOWN" + Bytes({0xFF, 0xF0});

std::string Command(int command, int option)
{
    return Bytes({0xFF, command, option});
}

// One exchange with a protocol that has sent no opening requests, so all options start off and
// none is being asked for. Both expected strings must match exactly; an empty reply means that the
// protocol must stay silent.
struct FilterCase {
    const char* name;
    std::string received;
    std::string data;   // what reaches the terminal and the engine
    std::string reply;  // what goes back to the host
};

// Names must remain distinct after punctuation and spaces become underscores, since they turn into
// test names. Rows must also end on a complete command, because WholeBlock checks that nothing is
// still being collected. Options differ in how they are switched off: after DO, a DONT for
// TERMINAL-TYPE is agreed to with WONT, but a DONT for SGA is met with a new WILL. Literals such
// as "a\xFF" "b" are split because a hex escape would otherwise take in the following b.
const FilterCase kFilterCases[] = {
    {"plain data", "hello\r\n", "hello\r\n", ""},
    {"IAC IAC is a data 0xFF", "a" + IAC + IAC + "b", "a\xFF" "b", ""},
    {"IAC IAC twice", IAC + IAC + IAC + IAC, "\xFF\xFF", ""},
    {"WILL ECHO gets DO", Command(TELNET_WILL, TELOPT_ECHO), "", Command(TELNET_DO, TELOPT_ECHO)},
    {"WONT ECHO while it is off gets nothing", Command(TELNET_WONT, TELOPT_ECHO), "", ""},
    {"WILL BINARY gets DO", Command(TELNET_WILL, TELOPT_BINARY), "", Command(TELNET_DO, TELOPT_BINARY)},
    {"WONT BINARY while it is off gets nothing", Command(TELNET_WONT, TELOPT_BINARY), "", ""},
    {"WILL SGA gets DO", Command(TELNET_WILL, TELOPT_SGA), "", Command(TELNET_DO, TELOPT_SGA)},
    {"WILL TERMINAL-TYPE gets DONT", Command(TELNET_WILL, TELOPT_TERMINAL_TYPE), "",
     Command(TELNET_DONT, TELOPT_TERMINAL_TYPE)},
    {"WILL STATUS gets DONT", Command(TELNET_WILL, TELOPT_STATUS), "", Command(TELNET_DONT, TELOPT_STATUS)},
    {"WILL unknown gets DONT", Command(TELNET_WILL, 200), "", Command(TELNET_DONT, 200)},
    {"DO TERMINAL-TYPE gets WILL", Command(TELNET_DO, TELOPT_TERMINAL_TYPE), "",
     Command(TELNET_WILL, TELOPT_TERMINAL_TYPE)},
    {"DONT TERMINAL-TYPE while it is off gets nothing", Command(TELNET_DONT, TELOPT_TERMINAL_TYPE), "", ""},
    {"DONT TERMINAL-TYPE after DO gets WONT", Command(TELNET_DO, TELOPT_TERMINAL_TYPE) +
     Command(TELNET_DONT, TELOPT_TERMINAL_TYPE), "",
     Command(TELNET_WILL, TELOPT_TERMINAL_TYPE) + Command(TELNET_WONT, TELOPT_TERMINAL_TYPE)},
    {"DO BINARY gets WILL", Command(TELNET_DO, TELOPT_BINARY), "", Command(TELNET_WILL, TELOPT_BINARY)},
    {"DONT SGA while it is off gets nothing", Command(TELNET_DONT, TELOPT_SGA), "", ""},
    {"DONT SGA after DO turns it off and asks again", Command(TELNET_DO, TELOPT_SGA) + Command(TELNET_DONT, TELOPT_SGA),
     "", Command(TELNET_WILL, TELOPT_SGA) + Command(TELNET_WILL, TELOPT_SGA)},
    {"DO ECHO gets WONT", Command(TELNET_DO, TELOPT_ECHO), "", Command(TELNET_WONT, TELOPT_ECHO)},
    {"DO LINEMODE gets WONT", Command(TELNET_DO, TELOPT_LINEMODE), "", Command(TELNET_WONT, TELOPT_LINEMODE)},
    {"DO unknown gets WONT", Command(TELNET_DO, 200), "", Command(TELNET_WONT, 200)},
    {"data around a command", "ab" + Command(TELNET_WILL, TELOPT_ECHO) + "cd", "abcd",
     Command(TELNET_DO, TELOPT_ECHO)},
    {"IAC NOP keeps the next byte", IAC + "\xF1" "A", "A", ""},
    {"IAC GA keeps the next byte", "x" + IAC + "\xF9" "yz", "xyz", ""},
    {"terminal type asked", TERMINAL_TYPE_REQUEST, "", TERMINAL_TYPE_ANSWER},
    {"other subnegotiation is dropped", Bytes({0xFF, 0xFA, 31, 0, 80, 0, 24, 0xFF, 0xF0}) + "x", "x", ""},
    {"IAC IAC inside a subnegotiation does not end it",
     Bytes({0xFF, 0xFA, 31, 0xFF, 0xFF, 0xF0, 1, 0xFF, 0xF0}) + "x", "x", ""},
    {"two commands back to back", Command(TELNET_DO, TELOPT_BINARY) + Command(TELNET_WILL, 200) + "ok", "ok",
     Command(TELNET_WILL, TELOPT_BINARY) + Command(TELNET_DONT, 200)},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; each TEST_P on it runs once per row of kFilterCases.
class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, WholeBlock)
{
    const FilterCase& c = GetParam();
    RecordingLine line;
    CTelnetProtocol telnet(line);
    EXPECT_EQ(Filtered(telnet, c.received), c.data);
    EXPECT_EQ(line.sent, c.reply);
    EXPECT_FALSE(telnet.IsCollecting());
}

// Every split of the received bytes into two reads gives the same result, and
// so does reading them one byte at a time.
TEST_P(FilterTable, SplitAcrossReads)
{
    const FilterCase& c = GetParam();
    // The range includes 0 and the full size, so an empty read before or after the bytes must
    // change nothing either. Line and protocol are rebuilt for each cut, because an option agreed
    // in one pass would not be answered in the next.
    for (size_t cut = 0; cut <= c.received.size(); ++cut) {
        SCOPED_TRACE(cut);
        RecordingLine line;
        CTelnetProtocol telnet(line);
        std::string data = Filtered(telnet, c.received.substr(0, cut));
        data += Filtered(telnet, c.received.substr(cut));
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(line.sent, c.reply);
    }
    RecordingLine line;
    CTelnetProtocol telnet(line);
    std::string data;
    for (char ch : c.received)
        data += Filtered(telnet, std::string(1, ch));
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(line.sent, c.reply);
}

// googletest accepts only letters, digits and underscores in these names, so "WILL ECHO gets DO"
// becomes WILL_ECHO_gets_DO.
INSTANTIATE_TEST_SUITE_P(Telnet, FilterTable, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             // The cast in the loop body matters: std::isalnum is undefined for a
                             // negative char.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Follows the verdict for single bytes. The second 0xFF completes an escaped pair and yields data,
// so the third starts a new command instead of joining the pair. The option byte still counts as
// command, and only the byte after it is data again.
TEST(TelnetFilter, ByteVerdicts)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    EXPECT_EQ(telnet.TelnetFilter('a'), TELNET_DATA);
    EXPECT_EQ(telnet.TelnetFilter(0xFF), TELNET_COMMAND);
    EXPECT_EQ(telnet.TelnetFilter(0xFF), TELNET_DATA_FF);
    EXPECT_EQ(telnet.TelnetFilter(0xFF), TELNET_COMMAND);
    EXPECT_EQ(telnet.TelnetFilter(TELNET_WILL), TELNET_COMMAND);
    EXPECT_EQ(telnet.TelnetFilter(TELOPT_ECHO), TELNET_COMMAND);
    EXPECT_EQ(telnet.TelnetFilter('b'), TELNET_DATA);
}

// --- the opening and the remembered answers ---

TEST(TelnetNegotiation, OpeningRequestsInOrder)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    ASSERT_TRUE(telnet.StartNegotiation());
    EXPECT_EQ(line.sent, Command(TELNET_DO, TELOPT_SGA) + Command(TELNET_WILL, TELOPT_SGA)
                             + Command(TELNET_DO, TELOPT_ECHO) + Command(TELNET_DO, TELOPT_BINARY)
                             + Command(TELNET_WILL, TELOPT_BINARY));
    // While a request waits for the host's answer, OurSide and TheirSide return the verb that was
    // sent. This memory is what lets a later DO or WILL be taken as an acknowledgement.
    EXPECT_EQ(telnet.OurSide(TELOPT_BINARY), TELNET_WILL);
    EXPECT_EQ(telnet.TheirSide(TELOPT_ECHO), TELNET_DO);
}

TEST(TelnetNegotiation, OpeningStopsAtTheFirstFailedSend)
{
    RecordingLine line;
    // Each request is one send, so SGA uses up both successes and DO ECHO is the first to fail.
    line.failAfter = 2;
    CTelnetProtocol telnet(line);
    EXPECT_FALSE(telnet.StartNegotiation());
    EXPECT_EQ(line.sent, Command(TELNET_DO, TELOPT_SGA) + Command(TELNET_WILL, TELOPT_SGA));
    EXPECT_EQ(telnet.TheirSide(TELOPT_ECHO), 0);  // not sent, not remembered
}

// The same bytes mean something else once the opening is out: WILL ECHO gets DO in kFilterCases
// but nothing here, since it answers a pending request. In the BINARY row, WILL settles the
// request and turns the option on, the first WONT turns it off and triggers a new DO, and the
// second WONT refuses that DO and so ends the matter. Without such memory both ends could answer
// each other forever.
TEST(TelnetNegotiation, HostAcknowledgementIsNotAnsweredAgain)
{
    struct Case {
        const char* name;
        std::string received;  // after the opening requests
        std::string reply;
    } cases[] = {
        {"DO BINARY acknowledges WILL BINARY", Command(TELNET_DO, TELOPT_BINARY), ""},
        {"a second DO BINARY finds it on", Command(TELNET_DO, TELOPT_BINARY) + Command(TELNET_DO, TELOPT_BINARY), ""},
        {"WILL ECHO again and again finds it on", Command(TELNET_WILL, TELOPT_ECHO) + Command(TELNET_WILL, TELOPT_ECHO)
         + Command(TELNET_WILL, TELOPT_ECHO), ""},
        {"WILL SGA acknowledges DO SGA", Command(TELNET_WILL, TELOPT_SGA), ""},
        {"WILL ECHO acknowledges DO ECHO", Command(TELNET_WILL, TELOPT_ECHO), ""},
        {"WONT ECHO refuses DO ECHO: that ends it", Command(TELNET_WONT, TELOPT_ECHO) + Command(TELNET_WONT, TELOPT_ECHO),
         ""},
        {"WONT ECHO once it was on is agreed to", Command(TELNET_WILL, TELOPT_ECHO) + Command(TELNET_WONT, TELOPT_ECHO),
         Command(TELNET_DONT, TELOPT_ECHO)},
        {"WONT BINARY once it was on is asked on again once", Command(TELNET_WILL, TELOPT_BINARY)
         + Command(TELNET_WONT, TELOPT_BINARY) + Command(TELNET_WONT, TELOPT_BINARY), Command(TELNET_DO, TELOPT_BINARY)},
        {"unsolicited WONT 200 gets nothing", Command(TELNET_WONT, 200) + Command(TELNET_WONT, 200)
         + Command(TELNET_WONT, 200), ""},
        {"unknown options are answered every time", Command(TELNET_WILL, 200) + Command(TELNET_WILL, 200),
         Command(TELNET_DONT, 200) + Command(TELNET_DONT, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLine line;
        CTelnetProtocol telnet(line);
        ASSERT_TRUE(telnet.StartNegotiation());
        // Drops the opening's own bytes but keeps the pending requests, so only the replies to
        // c.received are compared.
        line.sent.clear();
        EXPECT_EQ(Filtered(telnet, c.received), "");
        EXPECT_EQ(line.sent, c.reply);
    }
}

TEST(TelnetNegotiation, AcknowledgementEndsTheRequestAndTheOptionStaysOn)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    ASSERT_TRUE(telnet.StartNegotiation());
    // Having asked for an option does not turn it on; that takes the host's DO.
    EXPECT_FALSE(telnet.IsOurOptionOn(TELOPT_BINARY));
    // ReplyTo returns the verb to send back, or 0 for no reply. This DO settles the pending WILL,
    // which clears the request and turns the option on.
    EXPECT_EQ(telnet.ReplyTo(TELNET_DO, TELOPT_BINARY), 0);
    EXPECT_EQ(telnet.OurSide(TELOPT_BINARY), 0);
    EXPECT_TRUE(telnet.IsOurOptionOn(TELOPT_BINARY));
    EXPECT_EQ(telnet.ReplyTo(TELNET_DO, TELOPT_BINARY), 0);
    // NOP is not a negotiation verb, so it gets no reply whatever the option's state.
    EXPECT_EQ(telnet.ReplyTo(TELNET_NOP, TELOPT_BINARY), 0);
    // SGA was requested by the opening and never answered here, so its request is still pending.
    // Reset must forget that as well as the options already on.
    telnet.Reset();
    EXPECT_EQ(telnet.TheirSide(TELOPT_SGA), 0);
    EXPECT_FALSE(telnet.IsOurOptionOn(TELOPT_BINARY));
}

// Every option code, known or not, has its state: a request is answered once,
// a request for the state that stands never, whatever the code.
TEST(TelnetNegotiation, EveryOptionCodeKeepsItsState)
{
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto option = static_cast<uint8_t>(code);
        RecordingLine line;
        CTelnetProtocol telnet(line);
        // Options start off, so a WONT or DONT asks for the state that already stands.
        for (const uint8_t negative : {TELNET_WONT, TELNET_DONT})
            EXPECT_EQ(telnet.ReplyTo(negative, option), 0);
        // Pairs each request with its accepting and refusing verbs. The two directions are
        // separate: even if WILL was just agreed to, the DO for the same code must still get its
        // own first answer.
        for (const auto& [request, yes, no] : {std::tuple{TELNET_WILL, TELNET_DO, TELNET_DONT},
                                               std::tuple{TELNET_DO, TELNET_WILL, TELNET_WONT}}) {
            const uint8_t first = telnet.ReplyTo(request, option);
            ASSERT_TRUE(first == yes || first == no);
            // Agreed: it is on, and asking again gets nothing; refused: it is
            // off, and each new request is refused again.
            EXPECT_EQ(telnet.ReplyTo(request, option), first == yes ? 0 : no);
        }
        // Answering a host's request must not leave a request of our own pending.
        EXPECT_EQ(telnet.OurSide(option), 0);
        EXPECT_EQ(telnet.TheirSide(option), 0);
    }
}

TEST(TelnetNegotiation, OptionNamesComeFromTheTable)
{
    for (const TelnetOption& option : TelnetOptions) {
        // Compares addresses, not contents, so a second table entry with the same code would fail
        // here.
        EXPECT_EQ(FindTelnetOption(option.code), &option);
        EXPECT_EQ(TelnetOptionName(option.code), option.name);
    }
    EXPECT_EQ(FindTelnetOption(200), nullptr);
    // Codes missing from the table are printed as signed bytes: 200 - 256 = -56, while 39 stays
    // 39.
    EXPECT_EQ(TelnetOptionName(200), "-56");
    EXPECT_EQ(TelnetOptionName(39), "39");
}

// --- the subnegotiation bound ---

std::string Subnegotiation(int option, size_t bodyBytes)
{
    return Bytes({0xFF, 0xFA, option}) + std::string(bodyBytes, 'x') + Bytes({0xFF, 0xF0});
}

TEST(TelnetSubnegotiation, OverlongIsCutAndTheDataAfterItKept)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    // Begins like a genuine terminal type request, so a filter that answered from a truncated copy
    // would be caught. The total is 4 + 500 + 2 = 506 bytes.
    const std::string overlong = Bytes({0xFF, 0xFA, 24, 1}) + std::string(500, 'x') + Bytes({0xFF, 0xF0});
    std::string data;
    for (char ch : overlong + "after")  // one byte per read, the hardest split
        data += Filtered(telnet, std::string(1, ch));
    EXPECT_EQ(data, "after");
    EXPECT_EQ(line.sent, "");  // a cut request is not answered
    EXPECT_EQ(telnet.CutCount(), 1u);
    EXPECT_EQ(line.cutOption, 24);
    // The reported length covers the whole sequence as received, including both IACs, not just the
    // part that was kept.
    EXPECT_EQ(line.cutLength, overlong.size());
    EXPECT_FALSE(telnet.IsCollecting());
    // The filter is in step again.
    EXPECT_EQ(Filtered(telnet, Command(TELNET_WILL, TELOPT_ECHO) + "z"), "z");
    EXPECT_EQ(line.sent, Command(TELNET_DO, TELOPT_ECHO));
}

TEST(TelnetSubnegotiation, BoundIsTheCollectorSize)
{
    // SB, the option, the body, IAC and SE are kept: 76 body bytes fit, 77 do not.
    const size_t fits = CTelnetProtocol::COLLECTOR_SIZE - 4;
    RecordingLine line;
    CTelnetProtocol telnet(line);
    EXPECT_EQ(Filtered(telnet, Subnegotiation(31, fits) + "a"), "a");
    EXPECT_EQ(telnet.CutCount(), 0u);
    EXPECT_EQ(Filtered(telnet, Subnegotiation(31, fits + 1) + "b"), "b");
    // The count runs on over the life of the object, so 1 here means that only the second, longer
    // sequence was cut.
    EXPECT_EQ(telnet.CutCount(), 1u);
}

TEST(TelnetSubnegotiation, OverlongEndsOnlyAtIacSe)
{
    // An escaped 0xFF followed by a data byte SE does not end it.
    RecordingLine line;
    CTelnetProtocol telnet(line);
    // The 100 x bytes pass the bound before the escaped pair arrives, so this tests how the end is
    // found after collecting has overflowed. If 0xFF 0xFF 0xF0 were taken for the end, the ten y
    // bytes would show up as data.
    std::string body = std::string(100, 'x') + Bytes({0xFF, 0xFF, 0xF0}) + std::string(10, 'y');
    std::string received = Bytes({0xFF, 0xFA, 31}) + body + Bytes({0xFF, 0xF0}) + "tail";
    EXPECT_EQ(Filtered(telnet, received), "tail");
    EXPECT_EQ(telnet.CutCount(), 1u);
}

// --- the log lines ---

TEST(TelnetLog, LinesForReceivedAndSentNegotiation)
{
    // Expected lines are in order, the received command before the reply to it. A command that
    // gets no reply logs one line, an escaped 0xFF logs none, and the terminal type answer is sent
    // without a line of its own.
    struct Case {
        std::string received;
        std::vector<std::string> log;
    } cases[] = {
        {Command(TELNET_WILL, TELOPT_ECHO), {"[Recv will ECHO]\r\n", "[Sent do ECHO]\r\n"}},
        {Command(TELNET_DO, 200), {"[Recv do -56]\r\n", "[Sent won't -56]\r\n"}},
        {Command(TELNET_DONT, TELOPT_TERMINAL_TYPE),
         {"[Recv don't TERMINAL TYPE]\r\n"}},  // off already: nothing to agree to
        {Command(TELNET_WONT, TELOPT_LINEMODE), {"[Recv won't LINE MODE]\r\n"}},
        {Command(TELNET_WILL, TELOPT_TIMING_MARK), {"[Recv will TIMING MARK]\r\n", "[Sent don't TIMING MARK]\r\n"}},
        {Command(TELNET_WILL, TELOPT_STATUS), {"[Recv will STATUS]\r\n", "[Sent don't STATUS]\r\n"}},
        {Command(TELNET_DO, TELOPT_SGA), {"[Recv do SUPRESS GO AHEAD]\r\n", "[Sent will SUPRESS GO AHEAD]\r\n"}},
        {Command(TELNET_DO, TELOPT_BINARY), {"[Recv do BINARY]\r\n", "[Sent will BINARY]\r\n"}},
        {TERMINAL_TYPE_REQUEST, {"[Recv SB 24 1 SE]\r\n"}},
        {Bytes({0xFF, 0xFA, 31, 0, 200, 0xFF, 0xF0}), {"[Recv SB 31 0 -56 SE]\r\n"}},
        {IAC + IAC + "x", {}},
    };
    for (const Case& c : cases) {
        RecordingLine line;
        CTelnetProtocol telnet(line);
        telnet.SetLogging(true);
        Filtered(telnet, c.received);
        EXPECT_EQ(line.log, c.log);
    }
}

TEST(TelnetLog, OpeningIsLoggedAndNothingWithTheOptionOff)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    ASSERT_TRUE(telnet.StartNegotiation());
    EXPECT_TRUE(line.log.empty());
    Filtered(telnet, Command(TELNET_WILL, 200) + TERMINAL_TYPE_REQUEST);
    EXPECT_TRUE(line.log.empty());

    // Logging is switched on before Reset and the lines still appear, so Reset must leave this
    // setting alone. It does clear the first opening's pending requests, so the second opening
    // starts as on a new connection.
    telnet.SetLogging(true);
    telnet.Reset();
    ASSERT_TRUE(telnet.StartNegotiation());
    const std::vector<std::string> expected = {
        "[Sent do SUPRESS GO AHEAD]\r\n", "[Sent will SUPRESS GO AHEAD]\r\n", "[Sent do ECHO]\r\n",
        "[Sent do BINARY]\r\n", "[Sent will BINARY]\r\n"};
    EXPECT_EQ(line.log, expected);
    EXPECT_STREQ(TelnetVerb(TELNET_NOP), "unknown");
}

TEST(TelnetLog, LogTextPassingTheFilterAgainIsData)
{
    // The log line is shown through the receive conversion, which filters again.
    RecordingLine line;
    CTelnetProtocol telnet(line);
    telnet.SetLogging(true);
    std::vector<int> verdicts;
    // Feeds a 0xFF into the same filter while it is still busy with the WILL ECHO command. It must
    // be judged plain data; if it started a command, the state would be disturbed and "ok" would
    // not come through whole.
    line.onLog = [&] { verdicts.push_back(telnet.TelnetFilter(0xFF)); };
    EXPECT_EQ(Filtered(telnet, Command(TELNET_WILL, TELOPT_ECHO) + "ok"), "ok");
    // Two verdicts, because the command logs two lines: the received WILL and the sent DO.
    EXPECT_EQ(verdicts, (std::vector<int>{TELNET_DATA, TELNET_DATA}));
    EXPECT_FALSE(telnet.IsCollecting());
}

// --- sending ---

TEST(TelnetSend, IacIsDoubled)
{
    // Only 0xFF is doubled. The verb bytes 0xFB to 0xFE pass unchanged, as they mean something
    // only after an IAC.
    const struct {
        std::string data, sent;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {IAC, IAC + IAC},
        {"a" + IAC + IAC + "b", "a" + IAC + IAC + IAC + IAC + "b"},
        {"\xFB\xFC\xFD\xFE", "\xFB\xFC\xFD\xFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTelnetProtocol::Escaped(c.data), c.sent);
}

TEST(TelnetSend, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    RecordingLine line;
    CTelnetProtocol telnet(line);
    // Doubling the 256 values gives 512 bytes, or 514 once escaped. It also puts 0x00 right after
    // a 0xFF, so a pair that was not closed properly would swallow the next byte.
    EXPECT_EQ(Filtered(telnet, CTelnetProtocol::Escaped(all + all)), all + all);
    // An empty reply shows that no data byte was mistaken for a negotiation command.
    EXPECT_EQ(line.sent, "");
}

TEST(TelnetSend, BreakIsIacBrk)
{
    RecordingLine line;
    CTelnetProtocol telnet(line);
    EXPECT_TRUE(telnet.SendBreak());
    // A break is a two-byte command without an option, so it does not have the three-byte form
    // that Command builds.
    EXPECT_EQ(line.sent, Bytes({0xFF, 0xF3}));
}

}  // namespace

// --- over a real socket: the pieces a connection is built from ---

namespace {

// The telnet line on a socket, as the connection will wire it.
class SocketLine : public ITelnetLine {
public:
    // Keeps a reference and does not own the socket, so the socket must outlive the line.
    explicit SocketLine(CTcpSocket& socket) : m_socket(socket) {}
    bool SendTelnetBytes(const uint8_t* data, size_t size) override
    {
        // Any result other than Sent counts as a failed send, which is how StartNegotiation learns
        // that it has to stop.
        return m_socket.Send(data, size, 2000) == SocketSendResult::Sent;
    }
    void ShowTelnetLog(const std::string&) override {}

private:
    CTcpSocket& m_socket;
};

// Reads from the host's side until the expected count arrived (bounded).
std::string ReadExactly(int fd, size_t count)
{
    // On a timeout, an error or a closed connection the bytes read so far are returned, so the
    // caller's comparison fails with the partial text instead of hanging. The 5000 ms limit
    // applies to each wait, not to the whole read.
    std::string got;
    char buffer[256];
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            break;
        // Never asks for more than is still missing, so bytes beyond count stay in the socket for
        // the next call.
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
        if (n <= 0)
            break;
        got.append(buffer, size_t(n));
    }
    return got;
}

}  // namespace

TEST(TelnetOverLoopback, NegotiatesAndHandsOutTheData)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    // The port is left at 0, so the system picks a free one; getsockname then writes it into a,
    // from where Connect takes it.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    CTcpSocket socket;
    SocketLine line(socket);
    CTelnetProtocol telnet(line);
    CEvent connected(true, false), readable(false, false), closed(true, false);
    // The callback only sets events, and the test body waits on them. Every notice other than
    // Connected and Read ends up in closed.
    ASSERT_TRUE(socket.Connect(a.sin_addr.s_addr, a.sin_port, [&](SocketNotice n, int) {
        if (n == SocketNotice::Connected)
            connected.SetEvent();
        else if (n == SocketNotice::Read)
            readable.SetEvent();
        else
            closed.SetEvent();
    }));
    // Waiting for the listener to become readable first keeps accept4 from blocking if the
    // connection never arrives.
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    const int host = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(host, 0);
    ASSERT_TRUE(connected.Wait(5000));

    telnet.Reset();
    ASSERT_TRUE(telnet.StartNegotiation());
    // Five requests of three bytes each make 15.
    EXPECT_EQ(ReadExactly(host, 15), Command(TELNET_DO, TELOPT_SGA) + Command(TELNET_WILL, TELOPT_SGA)
                                         + Command(TELNET_DO, TELOPT_ECHO) + Command(TELNET_DO, TELOPT_BINARY)
                                         + Command(TELNET_WILL, TELOPT_BINARY));

    // The host's request for the terminal type arrives in two pieces around its prompt.
    const std::string fromHost = Command(TELNET_DO, TELOPT_TERMINAL_TYPE) + "log" + TERMINAL_TYPE_REQUEST + "in: ";
    // Seven bytes are the DO command (3), "log" (3) and the lone IAC that opens the
    // subnegotiation. The split thus falls inside a command, and the filter has to remember that
    // IAC until the next read.
    ASSERT_EQ(::send(host, fromHost.data(), 7, 0), 7);
    std::string data;
    bool restSent = false;
    // "login: " has 7 characters, which ends the loop; the limit of 100 rounds ends it if data
    // goes missing.
    for (int rounds = 0; rounds < 100 && data.size() < 7; ++rounds) {
        if (!readable.Wait(50))
            continue;
        uint8_t buffer[64];
        int n;
        // Reads until nothing is left, since one notice may stand for more bytes than the buffer
        // holds.
        while ((n = socket.Receive(buffer, sizeof buffer)) > 0)
            telnet.Filter(buffer, size_t(n), data);
        // The rest is sent only after "log" has come out, which forces two separate reads. The
        // flag prevents a second send if another notice arrives while data is still "log".
        if (data == "log" && !restSent) {
            restSent = true;
            const std::string rest = fromHost.substr(7);
            ASSERT_EQ(::send(host, rest.data(), rest.size(), 0), ssize_t(rest.size()));
        }
    }
    EXPECT_EQ(data, "login: ");
    // The DO is answered with WILL (3 bytes) before the type itself (13 bytes), so 16 bytes are
    // due in this order.
    EXPECT_EQ(ReadExactly(host, 3 + TERMINAL_TYPE_ANSWER.size()),
              Command(TELNET_WILL, TELOPT_TERMINAL_TYPE) + TERMINAL_TYPE_ANSWER);

    ::close(host);
    // Checked before socket.Close(), so the notice must come from the host closing its end and not
    // from our own close.
    EXPECT_TRUE(closed.Wait(5000));
    socket.Close();
    ::close(listener);
}
