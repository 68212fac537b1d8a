// The scriptable test host, driven by a tiny raw client: a socket for telnet,
// the pty slave for the fake modem.

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "testhost/HostSession.h"
#include "testhost/HostTexts.h"
#include "testhost/ModemHost.h"
#include "testhost/SjisLine.h"
#include "testhost/TelnetCodec.h"
#include "testhost/TelnetHost.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// In milliseconds. A wait returns as soon as its condition holds, so a passing run rarely spends
// the whole bound.
constexpr uint32_t kWait = 3000;  // bound of every wait of the raw client

// The list holds ints so that values above 0x7F need no cast at the call. The string is built byte
// by byte, so a zero inside it counts: Bytes({0xFF, 0xFD, 0}) is three bytes long, where a plain C
// literal would end at the zero.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// The client's opening after the connect notice: DO SGA, WILL SGA, DO ECHO,
// DO BINARY, WILL BINARY.
const std::string kClientOpening = Bytes({0xFF, 0xFD, 3, 0xFF, 0xFB, 3, 0xFF, 0xFD, 1, 0xFF, 0xFD, 0, 0xFF, 0xFB, 0});

// A raw line to the host: reads what comes, strips telnet commands when asked,
// and answers negotiation the way the client does (its own requests are not
// answered twice; the terminal type is "UNKNOWN").
class CRawLine {
public:
    ~CRawLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opens the loopback connection and, unless told otherwise, sends the client's opening. Each
    // request is recorded before it is sent, so that Reply() can tell the host's agreement from a
    // new request. The host's own commands are handled later, inside the read methods: there is no
    // reading thread, so negotiation moves on only while a test reads.
    bool ConnectTelnet(uint16_t port, bool sendOpening = true)
    {
        m_telnet = true;
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return false;
        if (sendOpening) {
            // The opening is a run of three-byte commands: byte i is IAC, i + 1 the verb, i + 2
            // the option. DO ECHO, for instance, puts 0xFD into m_their[1], and the host's WILL
            // ECHO then needs no reply.
            for (size_t i = 0; i + 2 < kClientOpening.size(); i += 3)
                Record(static_cast<uint8_t>(kClientOpening[i + 1]), static_cast<uint8_t>(kClientOpening[i + 2]));
            return Send(kClientOpening);
        }
        return true;
    }

    // Opens the pty slave as the terminal program would open its port. Raw mode is needed because
    // the tty layer would otherwise echo input, translate CR and hold data back until a line is
    // complete, and the tests compare exact bytes. O_NOCTTY keeps the pty from becoming the test
    // process's controlling terminal.
    bool OpenSerial(const std::string& path)
    {
        // With this off, Filter() passes 0xFF through as data, since a serial line has no telnet
        // commands.
        m_telnet = false;
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (m_fd < 0)
            return false;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        return tcsetattr(m_fd, TCSANOW, &t) == 0;
    }

    // Serves both kinds of line: send() fails on a pty because it is not a socket, and the same
    // bytes then go out through write(). Nothing is escaped here, so a caller who wants a 0xFF
    // data byte over telnet has to double it.
    bool Send(std::string_view bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) ||
               ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // The tests are written in UTF-8 and the line speaks Shift-JIS, so text is converted here. Raw
    // bytes and telnet commands go through Send() instead.
    bool SendText(std::string_view utf8) { return Send(Sjis(utf8)); }

    // Reads until the data holds the text after the given position; false on time-out or close.
    bool ReadUntil(std::string_view sjis, uint32_t timeoutMs = kWait, size_t from = 0)
    {
        // The deadline is fixed once and the time left is worked out anew in each round, so a host
        // that sends in small pieces cannot stretch the wait beyond timeoutMs.
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The search runs over all data kept since the connection began, not just over new bytes.
        // With from at 0, a prompt seen earlier matches at once; to wait for a repeated prompt,
        // take Mark() before sending and pass it as from.
        while (m_data.find(sjis, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 || ReadOnce(static_cast<int>(left)) <= 0)
                return m_data.find(sjis, from) != std::string::npos;
        }
        return true;
    }
    // Has no start position, so it suits text that has not appeared on this line before.
    bool ReadUntilText(std::string_view utf8, uint32_t timeoutMs = kWait) { return ReadUntil(Sjis(utf8), timeoutMs); }

    // Reads until the host is quiet for quietMs (bounded by timeoutMs).
    void ReadQuiet(uint32_t quietMs, uint32_t timeoutMs = kWait)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Each read gets the full quietMs again, so the loop ends at the first gap of that length,
        // at a close or after the deadline. A read that brought only telnet commands counts as
        // activity too, which lets negotiation finish here.
        while (Clock::now() < until && ReadOnce(static_cast<int>(quietMs)) > 0) {
        }
    }

    // true when the other end closes within the time-out.
    bool WaitClosed(uint32_t timeoutMs = kWait)
    {
        // Goes on reading while it waits, because the end of the stream shows up only after the
        // pending bytes have been taken. Those bytes are kept and can be checked afterwards
        // through Data().
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            ReadOnce(static_cast<int>(left));
        }
        return true;
    }

    const std::string& Data() const { return m_data; }
    // The bytes as they arrived, with telnet commands and doubled 0xFF still in place; Data()
    // holds what is left after Filter().
    const std::string& Wire() const { return m_wire; }
    const std::vector<std::string>& Commands() const { return m_commands; }
    // The number of data bytes each read added, in order; reads that brought nothing but commands
    // are left out.
    const std::vector<size_t>& DataReads() const { return m_dataReads; }
    bool Closed() const { return m_closed; }
    // The current end of the data. Taken before sending, it marks where the answer to that send
    // will begin.
    size_t Mark() const { return m_data.size(); }
    // Time of the first read that brought data after a mark.
    Clock::time_point LastDataTime() const { return m_lastData; }

private:
    // Does one poll and at most one read, and is the one place where bytes enter the object.
    // Returns 0 when nothing came in time, -1 when the other end is gone, and otherwise the raw
    // byte count, which is positive even if no data byte was among them.
    int ReadOnce(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return 0;
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        // End of stream and a read error are both taken as closed; a pty whose master side has
        // gone reports an error rather than a zero read.
        if (n <= 0) {
            m_closed = true;
            return -1;
        }
        m_wire.append(buf, static_cast<size_t>(n));
        const size_t before = m_data.size();
        // Bytes are fed singly because a telnet command may be cut anywhere by a read boundary.
        // Filter() keeps the unfinished part in m_cmd until the next read.
        for (ssize_t i = 0; i < n; ++i)
            Filter(static_cast<uint8_t>(buf[i]));
        // A read holding just a three-byte command adds nothing to m_data and is not counted, so
        // the split-write test measures text and not negotiation.
        if (m_data.size() > before) {
            m_dataReads.push_back(m_data.size() - before);
            m_lastData = Clock::now();
        }
        return static_cast<int>(n);
    }

    // Remembers the last verb sent for an option. WILL and WONT (0xFB, 0xFC) speak about this side
    // and go to m_our; DO and DONT (0xFD, 0xFE) speak about the host's side and go to m_their.
    void Record(uint8_t verb, uint8_t option)
    {
        if (verb == 0xFB || verb == 0xFC)
            m_our[option] = verb;
        else
            m_their[option] = verb;
    }

    // Works out the answer to a host command, and stays silent if that same verb is already on
    // record for the option: the command is then the host's response to what was sent here.
    // Answering it again could start an endless exchange. The record is cleared at that point, so
    // a later request is treated as new.
    void Reply(uint8_t verb, uint8_t option)
    {
        uint8_t answer;
        if (verb == 0xFB || verb == 0xFC) {
            // The host speaks about its own side. Its offers of BINARY (0), SUPPRESS-GO-AHEAD (3)
            // and ECHO (1) get DO; an unknown one gets DONT. WILL 200 is thus answered with FF FE
            // 200, while WILL ECHO after the usual opening gives 0xFD, finds it in m_their[1] and
            // sends nothing.
            answer = (option == 0 || option == 3 || (option == 1 && verb == 0xFB)) ? 0xFD : 0xFE;
            if (m_their[option] == answer) {
                m_their[option] = 0;
                return;
            }
        } else {
            // The host speaks about this side. DO TERMINAL-TYPE (24) is accepted with WILL
            // although the opening never offered it, and this is what leads the host to ask for
            // the name. BINARY and SUPPRESS-GO-AHEAD get WILL, other options WONT.
            answer = (option == 24 ? (verb == 0xFD ? 0xFB : 0xFC) : (option == 0 || option == 3) ? 0xFB : 0xFC);
            if (m_our[option] == answer) {
                m_our[option] = 0;
                return;
            }
        }
        // The answer is recorded like a request of our own, so a host command that merely confirms
        // it is not answered again.
        Record(answer, option);
        Send(Bytes({0xFF, answer, option}));
    }

    // Sorts one byte into data or command. An empty m_cmd means plain data; a 0xFF opens a
    // command, and m_cmd then grows until one of the endings below is recognised. Finished
    // commands are filed in m_commands before any reply is sent, except the doubled 0xFF, which is
    // data.
    void Filter(uint8_t b)
    {
        if (!m_telnet) {
            m_data += static_cast<char>(b);
            return;
        }
        if (m_cmd.empty()) {
            if (b == 0xFF)
                m_cmd += static_cast<char>(b);
            else
                m_data += static_cast<char>(b);
            return;
        }
        m_cmd += static_cast<char>(b);
        // At least two bytes are present here: the 0xFF that opened the command and the byte just
        // appended.
        const uint8_t verb = static_cast<uint8_t>(m_cmd[1]);
        // IAC IAC stands for a single 0xFF of data.
        if (m_cmd.size() == 2 && verb == 0xFF) {
            m_data += '\xFF';
            m_cmd.clear();
        } else if (m_cmd.size() == 2 && verb != 0xFA && (verb < 0xFB)) {
            // A two-byte command such as NOP (0xF1) is complete with its verb and gets no answer.
            m_commands.push_back(m_cmd);
            m_cmd.clear();
        } else if (m_cmd.size() == 3 && verb >= 0xFB) {
            // WILL, WONT, DO and DONT are complete once the option byte, b, is in.
            m_commands.push_back(m_cmd);
            Reply(verb, b);
            m_cmd.clear();
        } else if (verb == 0xFA && b == 0xF0 && static_cast<uint8_t>(m_cmd[m_cmd.size() - 2]) == 0xFF) {
            // A subnegotiation ends at IAC SE (0xFF 0xF0), not at a lone 0xF0, so the byte before
            // has to be checked too.
            m_commands.push_back(m_cmd);
            // FF FA 24 1 FF F0 is the host asking for the terminal type (1 is SEND). The answer
            // carries 0 (IS) before the name.
            if (m_cmd.size() >= 4 && static_cast<uint8_t>(m_cmd[2]) == 24 && static_cast<uint8_t>(m_cmd[3]) == 1)
                Send(Bytes({0xFF, 0xFA, 24, 0}) + "UNKNOWN" + Bytes({0xFF, 0xF0}));
            m_cmd.clear();
        }
    }

    int m_fd = -1;
    bool m_telnet = true;
    bool m_closed = false;
    std::string m_wire;
    std::string m_data;
    // The telnet command collected so far, starting with its 0xFF, and empty between commands. It
    // has to outlive a single read.
    std::string m_cmd;
    std::vector<std::string> m_commands;
    std::vector<size_t> m_dataReads;
    // Moves with each read that adds data; reads holding only commands leave it alone.
    Clock::time_point m_lastData{};
    // Indexed by option byte, hence 256 entries. Holds the last WILL or WONT sent for this side,
    // or 0 when no answer is outstanding; m_their does the same for DO and DONT.
    uint8_t m_our[256] = {};
    uint8_t m_their[256] = {};
};

// The lines of a text, split at CR LF.
std::vector<std::string> LinesOf(const std::string& text)
{
    // The piece after the last CR LF is kept as well, so the result is never empty: "a\r\nb" gives
    // "a" and "b", and a text ending in CR LF gives a final empty string.
    std::vector<std::string> out;
    size_t pos = 0;
    for (size_t e; (e = text.find("\r\n", pos)) != std::string::npos; pos = e + 2)
        out.push_back(text.substr(pos, e - pos));
    out.push_back(text.substr(pos));
    return out;
}

// The order counts: LoginToLogout() waits for the last entry in the transcript, and the telnet
// scenario compares the recorded lines in this order.
const char* const kSetCommands[] = {"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON"};

// From the service's ID prompt to the closed line: ID, password, banner, the four
// settings, logout. Returns the banner text as received.
std::string LoginToLogout(CRawLine& c, CHostTranscript& transcript)
{
    // This search starts at the beginning of the data, so it also succeeds when the caller has
    // already read the ID prompt. The caller must have brought the dialogue to that prompt.
    EXPECT_TRUE(c.ReadUntil("n-ID  --->"));
    c.SendText("KAV00001\r");
    EXPECT_TRUE(c.ReadUntil("d --->"));
    // Taken before the password goes out, so the returned text begins with the password's echo and
    // ends with the menu prompt.
    const size_t bannerStart = c.Mark();
    c.SendText("pass1234\r");
    EXPECT_TRUE(c.ReadUntilText("\r\n＞"));
    c.ReadQuiet(100);  // the prompt is the last thing before the host waits
    const std::string banner = c.Data().substr(bannerStart);
    // The prompt is four bytes in Shift-JIS: CR, LF and the two bytes 81 84 of the wide character.
    EXPECT_EQ(banner.substr(banner.size() - 4), Sjis("\r\n＞"));
    for (const char* set : kSetCommands) {
        // A fresh mark for each command, since the menu prompt from before is still in the data
        // and would match at once.
        const size_t mark = c.Mark();
        c.SendText(std::string(set) + "\r");
        EXPECT_TRUE(c.ReadUntil(Sjis("\n＞"), kWait, mark)) << set;
    }
    // The prompt shows what the client received; this checks that the host recorded the last
    // setting as a line of its own.
    EXPECT_TRUE(transcript.WaitForLine("SET DLM ON", kWait));
    const size_t logoutStart = c.Mark();
    c.SendText("BYE\r");
    EXPECT_TRUE(c.ReadUntilText("ご利用誠にありがとうございました。"));
    const std::string logout = c.Data().substr(logoutStart);
    const std::string line = Sjis("\n        LOG OUT －－－ ");
    const size_t at = logout.find(line);
    EXPECT_NE(at, std::string::npos);
    // Without this guard a missing line would make at + line.size() wrap around and compare some
    // unrelated piece of text.
    if (at != std::string::npos) {
        // The time is 19 characters long; the twentieth is the CR, which proves that nothing
        // follows the time on its line.
        EXPECT_EQ(logout.substr(at + line.size(), 20), "2026/12/26 10:46:22\r");
    }
    return banner;
}

// Sets a fixed logout time, so that LoginToLogout() can compare the logout line to the second.
CHostScenario FirstScenario()
{
    CHostScenario sc = CHostScenario::Standard("KAV00001", "pass1234");
    sc.logoutTime = "2026/12/26 10:46:22";
    return sc;
}

void ExpectBannerAsClientReadsIt(const std::string& banner)
{
    const std::vector<std::string> lines = LinesOf(banner);
    // Each check asks whether some line fits, wherever it stands in the banner; the order of the
    // lines is not compared.
    auto has = [&](auto pred) { return std::any_of(lines.begin(), lines.end(), pred); };
    EXPECT_TRUE(has([](const std::string& l) { return l.find(Sjis("ようこそKAVEX SERVEへ")) != std::string::npos; }));
    EXPECT_TRUE(has([](const std::string& l) { return l == " All Rights Reserved"; }));
    // The last-logout line: longer than 30 bytes, the first 11 bytes "前回LOG OUT",
    // the time from byte 12 on.
    EXPECT_TRUE(has([](const std::string& l) {
        // The four bytes of the two kanji and the seven of "LOG OUT" make 11. Byte 11 is skipped,
        // and the 19-character time from byte 12 brings the line to 31 bytes. The size test comes
        // first because substr(12) throws on a shorter line.
        return l.size() > 30 && l.compare(0, 11, Sjis("前回LOG OUT")) == 0 && l.substr(12) == "2026/12/25 21:03:11";
    }));
    // The main menu's title line ends in "   TOP" and comes after the opening message.
    EXPECT_TRUE(has([](const std::string& l) { return l.size() > 10 && l.substr(l.size() - 6) == "   TOP"; }));
    EXPECT_TRUE(has([](const std::string& l) { return l.find(Sjis("本日のお知らせ")) != std::string::npos; }));
}

}  // namespace

// ---------------------------------------------------------------------------
// The first scenario, over both lines

TEST(TestHostScenario, LoginBannerSettingsAndLogoutOverTelnet)
{
    CTelnetHost host(FirstScenario());
    ASSERT_TRUE(host.IsListening());
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntil(">"));
    c.SendText("SVC\r");
    const std::string banner = LoginToLogout(c, host.Transcript());
    ExpectBannerAsClientReadsIt(banner);
    // Waiting for the close first means the session is over before the transcript is compared as a
    // whole.
    EXPECT_TRUE(c.WaitClosed());

    // The password is recorded as four stars whatever its length; "pass1234" has eight characters.
    const std::vector<std::string> expected = {"SVC", "KAV00001", "****", "SET FF OFF", "SET MEN OFF",
                                               "SET PAG OFF", "SET DLM ON", "BYE"};
    EXPECT_EQ(host.Transcript().Lines(), expected);
    const std::map<std::string, std::string> settings = {{"FF", "OFF"}, {"MEN", "OFF"}, {"PAG", "OFF"}, {"DLM", "ON"}};
    EXPECT_EQ(host.Settings(), settings);
    EXPECT_TRUE(host.Transcript().WaitForNote("session end: logout", kWait));
    EXPECT_EQ(host.TerminalType(), "UNKNOWN");
}

TEST(TestHostScenario, ModemDialsThenTheSameDialogueThenNoCarrier)
{
    CModemHost modem(FirstScenario());
    ASSERT_TRUE(modem.IsOpen());
    modem.SetCommandResult("AT&F", "ERROR");
    // Used up one per dial, in this order: three calls fail in different ways and the fourth
    // connects. The dial entries in the exchanges below follow the same order.
    modem.SetDialResults({"BUSY", "NO CARRIER", "NO DIALTONE", "CONNECT 9600"});
    CRawLine c;
    ASSERT_TRUE(c.OpenSerial(modem.SlavePath()));

    struct Exchange {
        const char* command;
        const char* answer;
    };
    const Exchange exchanges[] = {
        {"ATZ\r", "\r\nOK\r\n"},          {"AT&F\r", "\r\nERROR\r\n"},       {"ATDT0312345678\r", "\r\nBUSY\r\n"},
        {"ATDT0312345678\r", "\r\nNO CARRIER\r\n"}, {"ATDT0312345678\r", "\r\nNO DIALTONE\r\n"},
        {"atdt0312345678\r", "\r\nCONNECT 9600\r\n"},
    };
    for (const Exchange& e : exchanges) {
        // The same dial command is sent several times, so the search must start behind the earlier
        // echoes.
        const size_t mark = c.Mark();
        c.SendText(e.command);
        // The modem echoes the command, then gives its word.
        EXPECT_TRUE(c.ReadUntil(std::string(e.command) + e.answer, kWait, mark)) << e.command;
    }
    // The packet network first, as the default route meets it.
    ASSERT_TRUE(c.ReadUntil("n: "));
    c.SendText("KAVEX\r");
    ASSERT_TRUE(c.ReadUntil("KAVEX\r\n"));  // the echo the client waits for
    ASSERT_TRUE(c.ReadUntil("d: "));
    c.SendText("\r");
    ASSERT_TRUE(c.ReadUntil("n-ID  --->"));
    // SVC at the ID prompt brings the same prompt a second time, and the mark tells the second
    // from the first.
    const size_t mark = c.Mark();
    c.SendText("SVC\r");
    ASSERT_TRUE(c.ReadUntil("n-ID  --->", kWait, mark));
    ExpectBannerAsClientReadsIt(LoginToLogout(c, modem.Transcript()));
    // The second dial already left a NO CARRIER in the data, so the search starts at the farewell
    // text, where the end of this call is announced.
    EXPECT_TRUE(c.ReadUntil("\r\nNO CARRIER\r\n", kWait, c.Data().find(Sjis("ご利用誠に"))));

    // Back in command mode.
    const size_t after = c.Mark();
    // An answer to AT shows that the modem takes commands again after the call.
    c.SendText("AT\r");
    EXPECT_TRUE(c.ReadUntil("OK\r\n", kWait, after));
    // Commands are listed as typed, without the CR and in their own case, although the lower-case
    // dial worked like the others.
    const std::vector<std::string> commands = {"ATZ", "AT&F", "ATDT0312345678", "ATDT0312345678",
                                               "ATDT0312345678", "atdt0312345678", "AT"};
    EXPECT_EQ(modem.Commands(), commands);
    EXPECT_EQ(modem.Settings().at("DLM"), "ON");
}

TEST(TestHostScenario, LoginOutcomesAsTheClientMatchesThem)
{
    struct Case {
        const char* name;
        HostLoginOutcome outcome;
        const char* password;
        const char* expected;  // UTF-8
        bool closes;
    };
    // A wrong password needs no special outcome: the host accepts logins, and "wrong" just does
    // not match the scenario's "pass1234". A null password means that the host answers right after
    // the ID and the test never reaches a password prompt.
    const Case cases[] = {
        {"wrong password", HostLoginOutcome::Accept, "wrong", "\r\n Password ERROR\r\n", false},
        {"double login", HostLoginOutcome::DoubleLogin, "pass1234", "◆二重ログインです◆", true},
        {"service busy", HostLoginOutcome::ServiceBusy, nullptr, HostTexts::kServiceBusy, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CHostScenario sc = FirstScenario();
        sc.outcome = k.outcome;
        // A new host for each case, since the outcome is part of the scenario it is built from.
        CTelnetHost host(sc);
        CRawLine c;
        ASSERT_TRUE(c.ConnectTelnet(host.Port()));
        ASSERT_TRUE(c.ReadUntil(">"));
        c.SendText("SVC\r");
        ASSERT_TRUE(c.ReadUntil("n-ID  --->"));
        c.SendText("KAV00001\r");
        if (k.password) {
            ASSERT_TRUE(c.ReadUntil("d --->"));
            c.SendText(std::string(k.password) + "\r");
        }
        EXPECT_TRUE(c.ReadUntilText(k.expected));
        // After a wrong password the session stays open and asks for the ID again. That prompt is
        // looked for behind the error text, because the first one is still in the data.
        if (k.closes)
            EXPECT_TRUE(c.WaitClosed());
        else
            EXPECT_TRUE(c.ReadUntil("n-ID  --->", kWait, c.Data().find("Password ERROR")));
    }
}

// ---------------------------------------------------------------------------
// Telnet negotiation

TEST(TestHostTelnet, NegotiationSettlesAsTheClientExpects)
{
    CTelnetHost host;
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntil(">"));
    // The reads made here are what answer DO TERMINAL-TYPE and the question that follows. Waiting
    // for the host's note without reading first could not succeed, as nothing else would send
    // those answers.
    c.ReadQuiet(100);
    ASSERT_TRUE(host.Transcript().WaitForNote("terminal type UNKNOWN", kWait));

    // The host's own requests, its answers to the client's opening, and the
    // terminal-type question once the client has agreed to name its terminal.
    const std::vector<std::string> toClient = {
        Bytes({0xFF, 0xFB, 1}),  Bytes({0xFF, 0xFB, 3}),  Bytes({0xFF, 0xFD, 24}),
        Bytes({0xFF, 0xFD, 3}),  Bytes({0xFF, 0xFB, 0}),  Bytes({0xFF, 0xFD, 0}),
        Bytes({0xFF, 0xFA, 24, 1, 0xFF, 0xF0}),
    };
    EXPECT_EQ(c.Commands(), toClient);
    EXPECT_EQ(host.Transcript().Telnet(HostDirection::ToClient), toClient);
    // The five requests of the opening, then just two more: WILL TERMINAL-TYPE and the name. The
    // host's remaining commands matched what was on record and drew no reply.
    const std::vector<std::string> fromClient = {
        Bytes({0xFF, 0xFD, 3}), Bytes({0xFF, 0xFB, 3}), Bytes({0xFF, 0xFD, 1}), Bytes({0xFF, 0xFD, 0}),
        Bytes({0xFF, 0xFB, 0}), Bytes({0xFF, 0xFB, 24}),
        Bytes({0xFF, 0xFA, 24, 0}) + "UNKNOWN" + Bytes({0xFF, 0xF0}),
    };
    EXPECT_EQ(host.Transcript().Telnet(HostDirection::FromClient), fromClient);
    EXPECT_EQ(host.TerminalType(), "UNKNOWN");
}

TEST(TestHostTelnet, RefusesWhatItDoesNotKnowAndIgnoresOtherCommands)
{
    CTelnetHost host;
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntil(">"));
    c.ReadQuiet(50);
    ASSERT_TRUE(host.Transcript().WaitForNote("terminal type", kWait));

    struct Case {
        const char* name;
        std::string sent;
        std::string reply;  // empty: none
    };
    // Refusals are repeated when the request is repeated, while a command that changes nothing
    // gets no reply. DO TERMINAL-TYPE is refused although the host asks for the client's type,
    // since the option is agreed separately for each direction. The 300 bytes of the overlong
    // subnegotiation must vanish without reaching the data.
    const Case cases[] = {
        {"WILL 200", Bytes({0xFF, 0xFB, 200}), Bytes({0xFF, 0xFE, 200})},
        {"WILL 200 again", Bytes({0xFF, 0xFB, 200}), Bytes({0xFF, 0xFE, 200})},
        {"DO 200", Bytes({0xFF, 0xFD, 200}), Bytes({0xFF, 0xFC, 200})},
        {"WILL STATUS", Bytes({0xFF, 0xFB, 5}), Bytes({0xFF, 0xFE, 5})},
        {"DO TERMINAL-TYPE", Bytes({0xFF, 0xFD, 24}), Bytes({0xFF, 0xFC, 24})},
        {"WONT of an option never on", Bytes({0xFF, 0xFC, 200}), ""},
        {"NOP", Bytes({0xFF, 0xF1}), ""},
        {"DO ECHO while echoing", Bytes({0xFF, 0xFD, 1}), ""},
        {"overlong subnegotiation", Bytes({0xFF, 0xFA, 24}) + std::string(300, 'x') + Bytes({0xFF, 0xF0}), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Commands and data are counted separately, so both positions are noted before sending.
        const size_t commands = c.Commands().size();
        const size_t mark = c.Mark();
        // A data byte after the command: its echo comes after any reply.
        ASSERT_TRUE(c.Send(k.sent + "z"));
        // No CR is sent, so the host has no complete line to act on and the echo is the one piece
        // of data expected. Once it is here, a missing reply is known to be missing without
        // waiting for a time-out.
        ASSERT_TRUE(c.ReadUntil("z", kWait, mark));
        const std::vector<std::string> got(c.Commands().begin() + static_cast<long>(commands), c.Commands().end());
        if (k.reply.empty())
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, std::vector<std::string>{k.reply});
        EXPECT_EQ(c.Data().substr(mark), "z");  // nothing of the command leaks into the data
    }
}

TEST(TestHostTelnet, ExtraOpeningBytesProbeTheClientWithoutLoops)
{
    CHostScenario sc = CHostScenario::Standard();
    sc.telnetOpeningExtra = Bytes({0xFF, 0xFB, 200, 0xFF, 0xF1});  // WILL 200, NOP
    CTelnetHost host(sc);
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntil(">"));
    c.ReadQuiet(100);
    ASSERT_TRUE(host.Transcript().WaitForNote("terminal type", kWait));
    const std::vector<std::string> from = host.Transcript().Telnet(HostDirection::FromClient);
    // The raw client's Reply() refuses option 200 with DONT, which shows that the extra bytes were
    // read as commands.
    EXPECT_NE(std::find(from.begin(), from.end(), Bytes({0xFF, 0xFE, 200})), from.end());
    // The refusal of an option the host never had on is taken without an answer.
    const std::vector<std::string> to = host.Transcript().Telnet(HostDirection::ToClient);
    EXPECT_EQ(std::count(to.begin(), to.end(), Bytes({0xFF, 0xFC, 200})), 0);
    EXPECT_EQ(c.Commands().size(), to.size() + 1);  // the extra bytes are two commands in one write
}

TEST(TestHostTelnet, CommandsAreNamedFromTheOptionTable)
{
    // An option the table lacks is shown by its number. For a subnegotiation the bytes after the
    // option are listed, without the closing IAC SE.
    const std::pair<std::string, const char*> cases[] = {
        {Bytes({0xFF, 0xFB, 1}), "WILL ECHO"},
        {Bytes({0xFF, 0xFE, 3}), "DONT SUPPRESS-GO-AHEAD"},
        {Bytes({0xFF, 0xFD, 200}), "DO 200"},
        {Bytes({0xFF, 0xF1}), "NOP"},
        {Bytes({0xFF, 0xFA, 24, 1, 0xFF, 0xF0}), "SB TERMINAL-TYPE 1"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CTelnetCodec::Describe(bytes), text);
}

// ---------------------------------------------------------------------------
// Echo and data rules

class TestHostEcho : public ::testing::Test {
protected:
    // The menus are completed before the host is built from the scenario, which is why the host is
    // a pointer made here and not a plain member. The quiet read at the end uses up the opening,
    // so that each test starts at a waiting prompt.
    void SetUp() override
    {
        CHostScenario sc = CHostScenario::Standard();
        sc.telnetStart = "TOP";  // straight to the main menu
        // With the menu text off, an answer holds little more than the echo and the prompt.
        sc.initialSettings["MEN"] = "OFF";
        // Gives the tests a command whose output holds a 0xFF data byte; PW below leads to the
        // password prompt without a login.
        sc.Menu("TOP").On("FF", [](CHostSession& s, const std::string&) { s.PrintBytes("\r\n\xFF"); });
        sc.Menu("TOP").On("PW", [](CHostSession& s, const std::string&) { s.Enter("PASSWORD"); });
        host = std::make_unique<CTelnetHost>(sc);
        ASSERT_TRUE(c.ConnectTelnet(host->Port()));
        ASSERT_TRUE(c.ReadUntilText("\r\n＞"));
        c.ReadQuiet(50);
    }

    // Sends the bytes and returns the data that came back within a short quiet time.
    std::string Answer(const std::string& bytes, const std::string& until)
    {
        // The result starts with the echo of the bytes sent and runs at least to the first match
        // of until, possibly further if the same read brought more.
        const size_t mark = c.Mark();
        EXPECT_TRUE(c.Send(bytes));
        EXPECT_TRUE(c.ReadUntil(until, kWait, mark));
        return c.Data().substr(mark);
    }

    // Members are destroyed in reverse order, so the client's socket is closed before the host
    // goes.
    std::unique_ptr<CTelnetHost> host;
    CRawLine c;
};

TEST_F(TestHostEcho, EveryByteComesBackAndCrAsCrLf)
{
    const std::string prompt = Sjis("\r\n＞");
    struct Case {
        const char* name;
        std::string sent;
        std::string echo;  // what comes back before the answer
        std::string line;  // the line the host took
    };
    // The length 12 is given because the NUL would otherwise end the literal: ten characters, CR
    // and NUL. In the last case a single backspace removes both bytes of the character; the echo
    // wipes it with one "\b \b", and the line the host takes holds nothing of it.
    const Case cases[] = {
        {"plain line", "SET FF OFF\r", "SET FF OFF\r\n", "SET FF OFF"},
        {"CR LF counts as one end", "SET PAG OFF\r\n", "SET PAG OFF\r\n", "SET PAG OFF"},
        {"CR NUL counts as one end", std::string("SET DLM ON\r\0", 12), "SET DLM ON\r\n", "SET DLM ON"},
        {"backspace takes a double-byte character", Sjis("あ") + "\bSET MEN OFF\r",
         Sjis("あ") + "\b \bSET MEN OFF\r\n", "SET MEN OFF"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string got = Answer(k.sent, prompt);
        // Only the start is compared, since the answer and the prompt follow the echo.
        EXPECT_EQ(got.substr(0, k.echo.size()), k.echo);
        EXPECT_TRUE(host->Transcript().WaitForLine(k.line, kWait));
    }
}

TEST_F(TestHostEcho, ByteFFIsDoubledOnTheWireBothWays)
{
    // From the client: IAC IAC is one data byte, echoed as IAC IAC.
    size_t wire = c.Wire().size();
    Answer(Bytes({0xFF, 0xFF}) + "\r", "\r\n");
    // Looked for in Wire(), because Data() has the pair already folded into one byte. The
    // transcript checked next holds a single 0xFF as well: the doubling exists only on the wire.
    EXPECT_NE(c.Wire().find(Bytes({0xFF, 0xFF, '\r', '\n'}), wire), std::string::npos);
    EXPECT_TRUE(host->Transcript().WaitForReceived("\xFF\r", kWait));
    // From the host: a text holding 0xFF.
    wire = c.Wire().size();
    // The command is the two letters F, not the byte; the byte is what its handler prints.
    Answer("FF\r", "\xFF");
    EXPECT_NE(c.Wire().find(Bytes({'\r', '\n', 0xFF, 0xFF}), wire), std::string::npos);
}

TEST_F(TestHostEcho, PasswordPromptEchoesStarsAndTheTranscriptHidesTheLine)
{
    Answer("PW\r", "d --->");
    const std::string got = Answer("secret\r", "\r\n");
    // Six characters give six stars, and with CR LF that is eight bytes. The transcript uses four
    // stars for any length, so it does not show how long the password was.
    EXPECT_EQ(got.substr(0, 8), "******\r\n");
    EXPECT_TRUE(host->Transcript().WaitForLine("****", kWait));
    for (const std::string& l : host->Transcript().Lines())
        EXPECT_EQ(l.find("secret"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Menus added by a test

TEST(TestHostMenus, AMenuIsOneTableEntryWithItsCommands)
{
    CHostScenario sc = CHostScenario::Standard();
    sc.telnetStart = "TOP";
    sc.initialSettings["MEN"] = "OFF";
    sc.AddMenu(HostMenu::Make("MAIL", "\r\nMAIL>", "", "\r\n＊ メールサービス ＊\r\n")
                   .On("E", [](CHostSession& s, const std::string&) { s.Enter("TOP"); })
                   .OnPrefix("READ ", [](CHostSession& s, const std::string& line) {
                       // The handler gets the whole line, so the five characters of "READ " are
                       // cut off. For "READ 12" the heading takes 4 bytes, "12" starts at column 8
                       // and the title at 16, which gives the four and six spaces expected below.
                       s.PrintBytes(CSjisLine().Text("番号").At(8, line.substr(5)).At(16, "件名").Crlf());
                   }));
    sc.Menu("TOP").On("MAIL", [](CHostSession& s, const std::string&) { s.Enter("MAIL"); });
    CTelnetHost host(sc);
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntilText("\r\n＞"));
    size_t mark = c.Mark();
    c.SendText("mail\r");  // commands are taken without regard to case
    ASSERT_TRUE(c.ReadUntil("\r\nMAIL>", kWait, mark));
    EXPECT_NE(c.Data().find(Sjis("メールサービス"), mark), std::string::npos);
    mark = c.Mark();
    c.SendText("READ 12\r");
    ASSERT_TRUE(c.ReadUntil("\r\nMAIL>", kWait, mark));
    EXPECT_NE(c.Data().find(Sjis("番号    12      件名\r\n"), mark), std::string::npos);
    mark = c.Mark();
    // A command the menu does not have brings an error text and the same menu's prompt again.
    c.SendText("XYZ\r");
    ASSERT_TRUE(c.ReadUntil("\r\nMAIL>", kWait, mark));
    EXPECT_NE(c.Data().find(Sjis("コマンドが正しくありません"), mark), std::string::npos);
    mark = c.Mark();
    c.SendText("E\r");
    ASSERT_TRUE(c.ReadUntil(Sjis("\r\n＞"), kWait, mark));
    const std::vector<HostEntry> entries = host.Transcript().Entries();
    // The entry also names the menu in which the line was taken, so a test can tell equal commands
    // in different menus apart.
    const auto read = std::find_if(entries.begin(), entries.end(),
                                   [](const HostEntry& e) { return e.kind == HostEntryKind::Line && e.bytes == "READ 12"; });
    ASSERT_NE(read, entries.end());
    EXPECT_EQ(read->menu, "MAIL");
}

TEST(TestHostMenus, TheMenuLinesShowUntilMenuDisplayIsOff)
{
    CHostScenario sc = CHostScenario::Standard();
    sc.telnetStart = "TOP";
    CTelnetHost host(sc);
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host.Port()));
    ASSERT_TRUE(c.ReadUntilText("\r\n＞"));
    EXPECT_NE(c.Data().find("   TOP\r\n"), std::string::npos);
    size_t mark = c.Mark();
    c.SendText("SET FF OFF\r");
    ASSERT_TRUE(c.ReadUntil(Sjis("\r\n＞"), kWait, mark));
    EXPECT_NE(c.Data().find("   TOP\r\n", mark), std::string::npos);
    mark = c.Mark();
    c.SendText("SET MEN OFF\r");
    ASSERT_TRUE(c.ReadUntil(Sjis("\r\n＞"), kWait, mark));
    // The setting already applies to the answer of the command that changes it: nothing but the
    // echo and the prompt comes back.
    EXPECT_EQ(c.Data().substr(mark), "SET MEN OFF\r\n" + Sjis("\r\n＞"));
    mark = c.Mark();
    // An unknown value is reported and the earlier setting stays in force.
    c.SendText("SET MEN MAYBE\r");
    ASSERT_TRUE(c.ReadUntil(Sjis("\r\n＞"), kWait, mark));
    EXPECT_NE(c.Data().find(Sjis("パラメータが正しくありません"), mark), std::string::npos);
    EXPECT_EQ(host.Settings().at("MEN"), "OFF");
}

// ---------------------------------------------------------------------------
// Timing knobs

class TestHostTiming : public ::testing::Test {
protected:
    // Not done in SetUp(), so that each test can set the knobs before the host greets its first
    // client.
    void Connect()
    {
        ASSERT_TRUE(c.ConnectTelnet(host.Port()));
        ASSERT_TRUE(c.ReadUntil(">"));
        c.ReadQuiet(50);
    }

    CTelnetHost host{FirstScenario()};
    CRawLine c;
};

TEST_F(TestHostTiming, SplitWritesArriveSplit)
{
    host.Knobs().SetSplit(4, 25);
    Connect();
    // The pieces of four bytes must join up to the same text, even where a cut falls inside a
    // double-byte character.
    const std::string greeting = Sjis(HostTexts::kGateGreeting) + Sjis(HostTexts::kGatePrompt);
    EXPECT_NE(c.Data().find(greeting), std::string::npos);
    // Guards the loop below, which would prove little if the greeting had come in one or two
    // reads.
    ASSERT_GT(c.DataReads().size(), 3u);
    for (size_t n : c.DataReads())
        EXPECT_LE(n, 4u);
    for (const std::string& w : host.Transcript().Writes())
        EXPECT_LE(w.size(), 4u);
}

TEST_F(TestHostTiming, LateEchoAndQuietGapBeforeThePrompt)
{
    // The first argument withholds the echo, the second delays it in milliseconds.
    host.Knobs().SetEcho(false, 150);
    host.Knobs().SetPromptGap(150);
    Connect();
    c.SendText("SVC\r");
    ASSERT_TRUE(c.ReadUntil("SVC\r\n"));
    ASSERT_TRUE(c.ReadUntil("n-ID  --->"));
    // The host notes a write once it is made, which may be after the client
    // has read it.
    ASSERT_TRUE(host.Transcript().WaitForSent(HostTexts::kUserIdPrompt, 2000));
    // Measured on the host's own clock: from the bytes' arrival to their echo,
    // and from the echo to the prompt.
    const std::vector<HostEntry> entries = host.Transcript().Entries();
    // Finds the first data entry with exactly these bytes, so the echo and the prompt must each
    // have been written in one piece.
    auto find = [&](HostDirection dir, const std::string& bytes) {
        return std::find_if(entries.begin(), entries.end(), [&](const HostEntry& e) {
            return e.kind == HostEntryKind::Data && e.dir == dir && e.bytes == bytes;
        });
    };
    const auto in = find(HostDirection::FromClient, "SVC\r");
    const auto echo = find(HostDirection::ToClient, "SVC\r\n");
    const auto prompt = find(HostDirection::ToClient, HostTexts::kUserIdPrompt);
    ASSERT_NE(in, entries.end());
    ASSERT_NE(echo, entries.end());
    ASSERT_NE(prompt, entries.end());
    EXPECT_GE(echo->when - in->when, 150ms);
    EXPECT_GE(prompt->when - echo->when, 150ms);
}

TEST_F(TestHostTiming, WithheldEchoStillAnswers)
{
    host.Knobs().SetEcho(true, 0);
    Connect();
    const size_t mark = c.Mark();
    c.SendText("SVC\r");
    ASSERT_TRUE(c.ReadUntil("n-ID  --->", kWait, mark));
    // The ID prompt has arrived by now, so an echo would already be in the data.
    EXPECT_EQ(c.Data().find("SVC", mark), std::string::npos);
}

TEST_F(TestHostTiming, SilenceAfterALine)
{
    host.Knobs().SilenceOnLine("SVC");
    Connect();
    const size_t mark = c.Mark();
    c.SendText("SVC\r");
    ASSERT_TRUE(c.ReadUntil("SVC\r\n", kWait, mark));  // the echo came before the host fell silent
    // This wait is meant to run out, so it is kept to 200 ms instead of the usual bound.
    EXPECT_FALSE(c.ReadUntil("n-ID", 200, mark));
    c.SendText("SVC\r");  // taken, but not acted on
    ASSERT_TRUE(host.Transcript().WaitForNote("silent", kWait));
    // Both lines count as received, though the data compared next holds the echo of the first one
    // alone.
    EXPECT_TRUE(host.Transcript().WaitForReceived("SVC\rSVC\r", kWait));
    c.ReadQuiet(100, 300);
    EXPECT_EQ(c.Data().substr(mark), "SVC\r\n");
    EXPECT_FALSE(c.Closed());
}

TEST_F(TestHostTiming, ADropClosesTheSocketAndTheNextClientIsServed)
{
    host.Knobs().DropOnLine("SVC");
    Connect();
    c.SendText("SVC\r");
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_TRUE(host.Transcript().WaitForNote("session end: dropped", kWait));

    CRawLine second;
    ASSERT_TRUE(second.ConnectTelnet(host.Port()));
    ASSERT_TRUE(second.ReadUntil(">"));
    host.DropConnection();  // from the test's thread, mid-dialogue
    EXPECT_TRUE(second.WaitClosed());
    // The dropped session and the one after it both count.
    EXPECT_EQ(host.Sessions(), 2);
}

TEST(TestHostModem, BytesRightBehindTheDialBelongToTheCall)
{
    CModemHost modem(FirstScenario());
    modem.SetCommandEcho(false);
    CRawLine c;
    ASSERT_TRUE(c.OpenSerial(modem.SlavePath()));
    // Sent in one go, so the bytes behind the dial's CR can reach the modem before the call is up.
    // They must go to the host as its first line and not be taken as a modem command.
    c.SendText("ATDT1\rKAVEX\r");
    ASSERT_TRUE(c.ReadUntil("d: "));
    // No modem echo; the host's echo of the line it took.
    EXPECT_EQ(c.Data().find("ATDT1"), std::string::npos);
    EXPECT_NE(c.Data().find("\r\nCONNECT 9600\r\n"), std::string::npos);
    EXPECT_NE(c.Data().find("KAVEX\r\n"), std::string::npos);
    EXPECT_TRUE(modem.Transcript().WaitForLine("KAVEX", kWait));
}

TEST(TestHostModem, ADropIsTheCarrierLost)
{
    CModemHost modem(FirstScenario());
    CRawLine c;
    ASSERT_TRUE(c.OpenSerial(modem.SlavePath()));
    c.SendText("ATDT1\r");
    ASSERT_TRUE(c.ReadUntil("n: "));
    // On this line the loss is told by the modem's own words, where the telnet client sees its
    // socket close.
    modem.DropConnection();
    EXPECT_TRUE(c.ReadUntil("\r\nNO CARRIER\r\n"));
    EXPECT_TRUE(modem.Transcript().WaitForNote("session end: dropped", kWait));
}

// ---------------------------------------------------------------------------
// Bounds: loopback only, bounded waits, a prompt stop

namespace {

// The local address of the listening TCP socket on the port, as /proc shows it.
std::string ListeningAddress(uint16_t port)
{
    std::ifstream f("/proc/net/tcp");
    std::string line;
    // Skips the table's heading line.
    std::getline(f, line);
    char want[8];
    // The table shows ports as four upper-case hex digits, so 8080 is looked for as "1F90".
    std::snprintf(want, sizeof want, "%04X", port);
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        // State 0A is LISTEN; other sockets on the same port, such as accepted connections, are
        // passed over. The local field has the form address:port, both in hex.
        if (state == "0A" && local.substr(local.find(':') + 1) == want)
            return local.substr(0, local.find(':'));
    }
    // Empty when no IPv4 socket listens on the port, which then fails the caller's comparison.
    return {};
}

}  // namespace

TEST(TestHostBounds, ListensOnLoopbackOnly)
{
    CTelnetHost host;
    ASSERT_TRUE(host.IsListening());
    ASSERT_NE(host.Port(), 0);
    // The kernel prints the address as a 32-bit number, so on a little-endian machine the bytes 7F
    // 00 00 01 appear reversed.
    EXPECT_EQ(ListeningAddress(host.Port()), "0100007F");  // 127.0.0.1

    // Not reachable over any other address of this machine.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, so the pointer is checked before the family.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        // A copy, so that the port can be set without touching the list.
        sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if ((ntohl(addr.sin_addr.s_addr) >> 24) == 127)
            continue;
        addr.sin_port = htons(host.Port());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << a->ifa_name;
        ::close(fd);
    }
    freeifaddrs(list);
}

TEST(TestHostBounds, WaitsEndAtTheirTimeOutAndTheHostStopsWithAClientOn)
{
    // Held by pointer so that the test can destroy the host midway and time it.
    auto host = std::make_unique<CTelnetHost>();
    CRawLine c;
    ASSERT_TRUE(c.ConnectTelnet(host->Port()));
    // Makes sure that the session is under way before the waits and the stop are timed.
    ASSERT_TRUE(host->Transcript().WaitForSent(">", kWait));
    auto start = Clock::now();
    EXPECT_FALSE(host->Transcript().WaitForReceived("never sent", 50));
    EXPECT_FALSE(host->Transcript().WaitForLine("never sent", 50));
    EXPECT_LT(Clock::now() - start, 1s);

    start = Clock::now();
    host.reset();  // a client still connected and the host in the middle of a session
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(c.WaitClosed());
}

// ---------------------------------------------------------------------------
// Host lines in Shift-JIS

TEST(TestHostText, ColumnsAreShiftJisByteOffsets)
{
    // Reference bytes from Python 3's cp932 codec.
    EXPECT_EQ(Sjis("＞"), "\x81\x84");
    EXPECT_EQ(Sjis("－－－"), "\x81\x7C\x81\x7C\x81\x7C");
    // The first word takes 4 bytes, so At(6) adds two spaces. The half-width katakana are one byte
    // each and end at 10, and RightTo(16) puts "12" at 14 after four spaces.
    const CSjisLine line = CSjisLine().Text("番号").At(6, "ﾀｲﾄﾙ").RightTo(16, "12");
    EXPECT_EQ(line.Str(), "\x94\xD4\x8D\x86  \xC0\xB2\xC4\xD9    12");
    EXPECT_EQ(line.Width(), 16u);
    // Text that does not fit raises an error instead of shifting the columns: three kanji take 6
    // bytes and already pass column 4, and two kanji need 4 bytes and cannot end at column 2.
    EXPECT_THROW(CSjisLine().Text("会議室").At(4, "x"), std::logic_error);
    EXPECT_THROW(CSjisLine().RightTo(2, "会議"), std::logic_error);
}
