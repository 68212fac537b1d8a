#pragma once
// The host's side of telnet: the options it offers and accepts, one function
// that applies a received WILL/WONT/DO/DONT to them (each side of an option moves
// through no, want-yes, yes, want-no, so crossing requests never loop), the
// terminal-type question, and 0xFF doubled in data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Telnet {
inline constexpr uint8_t IAC = 0xFF, DONT = 0xFE, DO = 0xFD, WONT = 0xFC, WILL = 0xFB;
inline constexpr uint8_t SB = 0xFA, SE = 0xF0, NOP = 0xF1;
inline constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24;
inline constexpr uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;
}  // namespace Telnet

class CTelnetCodec {
public:
    // A subnegotiation longer than this is discarded up to its IAC SE.
    static constexpr size_t kMaxSubnegotiation = 64;

    struct Output {
        std::string data;                   // data bytes for the dialogue
        std::string reply;                  // bytes to send back at once
        std::vector<std::string> received;  // each complete command, as on the wire
        std::vector<std::string> sent;      // each command in reply
    };

    CTelnetCodec();

    // The host's own requests when the client connects.
    std::string Opening(std::vector<std::string>* sent);
    void Feed(std::string_view wire, Output& out);

    static std::string EscapeData(std::string_view data);
    static std::string Command(uint8_t verb, uint8_t option);
    // "WILL ECHO", "DO 200", "SB TERMINAL-TYPE ...": one command for a log line,
    // named from the same table that gives the host its policy.
    static std::string Describe(std::string_view command);

    bool HostEnabled(uint8_t option) const;    // this host WILL the option
    bool ClientEnabled(uint8_t option) const;  // the client WILLs it
    const std::string& TerminalType() const { return m_terminalType; }

private:
    enum class Q : uint8_t { No, WantYes, Yes, WantNo };
    enum class State { Data, Iac, Verb, Sb, SbIac };

    void Negotiate(uint8_t verb, uint8_t option, Output& out);
    void EndSubnegotiation(Output& out);
    void Send(Output& out, std::string bytes);

    Q m_us[256];
    Q m_him[256];
    State m_state = State::Data;
    uint8_t m_verb = 0;
    std::string m_sb;
    bool m_sbOverflow = false;
    std::string m_terminalType;
};
