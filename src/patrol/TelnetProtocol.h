#pragma once
// Telnet on the host line, without the line: bytes come in, data bytes and the
// answers to send go out.
//
// What this side wants of each option is one table (TelnetOptions), which also
// gives the names the negotiation log shows, so the log cannot drift from the
// code. The host's WILL/WONT/DO/DONT is answered from it by ReplyTo. Each side of
// every one of the 256 option codes has a state (on or off, and the request this
// side sent that awaits its answer), so that a request for what already stands
// is never answered (the loop every telnet pair must avoid): an option that is
// on is not agreed to again, and one that is off is never refused again.
//
// The receive filter keeps its place in a command between calls, so a command
// split across two reads is taken apart the same as a whole one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint8_t TELNET_IAC = 0xFF;
inline constexpr uint8_t TELNET_DONT = 0xFE;
inline constexpr uint8_t TELNET_DO = 0xFD;
inline constexpr uint8_t TELNET_WONT = 0xFC;
inline constexpr uint8_t TELNET_WILL = 0xFB;
inline constexpr uint8_t TELNET_SB = 0xFA;
inline constexpr uint8_t TELNET_BRK = 0xF3;
inline constexpr uint8_t TELNET_NOP = 0xF1;
inline constexpr uint8_t TELNET_SE = 0xF0;

inline constexpr uint8_t TELOPT_BINARY = 0;
inline constexpr uint8_t TELOPT_ECHO = 1;
inline constexpr uint8_t TELOPT_SGA = 3;  // suppress go-ahead
inline constexpr uint8_t TELOPT_STATUS = 5;
inline constexpr uint8_t TELOPT_TIMING_MARK = 6;
inline constexpr uint8_t TELOPT_TERMINAL_TYPE = 24;
inline constexpr uint8_t TELOPT_LINEMODE = 34;

inline constexpr uint8_t TELQUAL_IS = 0;
inline constexpr uint8_t TELQUAL_SEND = 1;

// The filter's verdict on one received byte.
enum TelnetByte { TELNET_DATA = 0, TELNET_COMMAND = 1, TELNET_DATA_FF = 2 };

// How this side answers a request about one option.
enum class TelnetAnswer : uint8_t {
    Refuse,  // WONT / DONT
    Accept,  // WILL / DO, whether the host asked for it on or off
    Mirror,  // agree to what was asked: on for on, off for off
};

struct TelnetOption {
    uint8_t code;
    const char* name;     // as the negotiation log shows it
    TelnetAnswer ours;    // to the host's DO/DONT (about this side)
    TelnetAnswer theirs;  // to the host's WILL/WONT (about the host)
};

// Every option this side knows; any other is refused and logged by its number.
extern const TelnetOption TelnetOptions[7];
const TelnetOption* FindTelnetOption(uint8_t code);
// The log's name of an option: the table's, else the code as a signed byte.
std::string TelnetOptionName(uint8_t code);
// "will", "won't", "do", "don't", else "unknown".
const char* TelnetVerb(uint8_t command);

// The line under the protocol, as the protocol needs it.
class ITelnetLine {
public:
    virtual ~ITelnetLine() = default;
    // false when the bytes could not be sent (the line handles its own loss).
    virtual bool SendTelnetBytes(const uint8_t* data, size_t size) = 0;
    // One negotiation log line ("...\r\n"), only while the log option is on.
    virtual void ShowTelnetLog(const std::string& line) = 0;
    // A subnegotiation ran past the collector and was cut (dropped unanswered).
    virtual void NoteSubnegotiationCut(uint8_t option, size_t length) {}
};

class CTelnetProtocol {
public:
    // Bytes of one command after IAC that are kept; a longer subnegotiation is cut.
    static constexpr size_t COLLECTOR_SIZE = 80;
    // The answer to the host's request for the terminal type.
    static constexpr const char* TERMINAL_TYPE = "UNKNOWN";

    explicit CTelnetProtocol(ITelnetLine& line);

    void SetLogging(bool on) { m_logging = on; }
    bool IsLogging() const { return m_logging; }

    // A new socket: every option off, no request pending, no command half taken.
    void Reset();
    // A new connection: drop a command half taken.
    void ResetCollector();

    // The opening requests: DO and WILL SUPPRESS-GO-AHEAD, DO ECHO, DO and WILL
    // BINARY, in that order; false at the first that cannot be sent.
    bool StartNegotiation();
    // Sends IAC command option, logs it and records it in the option's state (a
    // request for a change awaits its answer); false when not sent.
    bool SendTelnetCommand(uint8_t command, uint8_t option);
    // IAC BRK.
    bool SendBreak();

    // The answer to the host's negotiation command about the option (WILL, WONT,
    // DO or DONT), or 0 when none is due: an unknown command, the host answering
    // what this side asked for, or a request for the state the option is in.
    uint8_t ReplyTo(uint8_t command, uint8_t option);

    // One received byte: TELNET_DATA, TELNET_COMMAND (drop it) or TELNET_DATA_FF
    // (from IAC IAC). Replies go out on the line as the command completes.
    int TelnetFilter(uint8_t b);
    // A received block: appends its data bytes (0xFF for IAC IAC) to data.
    void Filter(const uint8_t* bytes, size_t size, std::string& data);

    // Data to send with every 0xFF doubled, so the host takes it for data.
    static void AppendEscaped(std::string& out, const void* data, size_t size);
    static std::string Escaped(const std::string& data);

    bool IsCollecting() const { return m_count > 0; }
    size_t CutCount() const { return m_cutCount; }
    // The request (WILL/WONT for ours, DO/DONT for theirs) this side sent about
    // an option that awaits the host's answer; 0 = none.
    uint8_t OurSide(uint8_t option) const { return m_ours[option].pending; }
    uint8_t TheirSide(uint8_t option) const { return m_theirs[option].pending; }
    // The option is on for this side (ours) or for the host (theirs).
    bool IsOurOptionOn(uint8_t option) const { return m_ours[option].on; }
    bool IsTheirOptionOn(uint8_t option) const { return m_theirs[option].on; }

private:
    int CollectSubnegotiation(uint8_t b);
    void Keep(uint8_t b);
    void EndSubnegotiation();
    void ShowLog(const std::string& line);

    // One side of one option.
    struct OptionState {
        bool on = false;
        uint8_t pending = 0;  // the request sent, until the host answers it
    };
    using OptionStates = std::array<OptionState, 256>;
    // The host's request (WILL/WONT or DO/DONT) against one side's state.
    static uint8_t Answer(OptionState& state, bool askedOn, TelnetAnswer wanted, uint8_t yes, uint8_t no);

    ITelnetLine& m_line;
    bool m_logging = false;
    bool m_inLog = false;  // the log line is on its way through the receive conversion
    OptionStates m_ours{};
    OptionStates m_theirs{};
    // The command after IAC: the bytes kept (from the command byte on), how many
    // were seen (from the IAC on), and whether an IAC inside a subnegotiation
    // waits for the byte that says what it is.
    uint8_t m_collector[COLLECTOR_SIZE] = {};
    size_t m_count = 0;
    size_t m_seen = 0;
    bool m_subIac = false;
    bool m_overlong = false;  // bytes past the bound were dropped
    size_t m_cutCount = 0;
};
