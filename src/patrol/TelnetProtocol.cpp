#include "patrol/TelnetProtocol.h"

#include <iterator>

// The host expects binary both ways and no go-ahead, and does the echo itself.
// BINARY and SUPPRESS-GO-AHEAD are answered "yes" even when the host turns them
// off: that is what the host has always been given; the option's state keeps the
// exchange from going round more than once.
const TelnetOption TelnetOptions[7] = {
    {TELOPT_BINARY, "BINARY", TelnetAnswer::Accept, TelnetAnswer::Accept},
    {TELOPT_ECHO, "ECHO", TelnetAnswer::Refuse, TelnetAnswer::Mirror},
    {TELOPT_SGA, "SUPRESS GO AHEAD", TelnetAnswer::Accept, TelnetAnswer::Accept},
    {TELOPT_STATUS, "STATUS", TelnetAnswer::Refuse, TelnetAnswer::Refuse},
    {TELOPT_TIMING_MARK, "TIMING MARK", TelnetAnswer::Refuse, TelnetAnswer::Refuse},
    {TELOPT_TERMINAL_TYPE, "TERMINAL TYPE", TelnetAnswer::Mirror, TelnetAnswer::Refuse},
    {TELOPT_LINEMODE, "LINE MODE", TelnetAnswer::Refuse, TelnetAnswer::Refuse},
};

namespace {

struct Request {
    uint8_t command;
    uint8_t option;
};

// The order the host has always seen at the start of a connection.
constexpr Request OpeningRequests[] = {
    {TELNET_DO, TELOPT_SGA},    {TELNET_WILL, TELOPT_SGA},   {TELNET_DO, TELOPT_ECHO},
    {TELNET_DO, TELOPT_BINARY}, {TELNET_WILL, TELOPT_BINARY},
};

bool IsNegotiation(uint8_t command)
{
    return command == TELNET_WILL || command == TELNET_WONT || command == TELNET_DO || command == TELNET_DONT;
}

uint8_t Wanted(TelnetAnswer answer, bool askedOn, uint8_t yes, uint8_t no)
{
    switch (answer) {
    case TelnetAnswer::Accept: return yes;
    case TelnetAnswer::Mirror: return askedOn ? yes : no;
    case TelnetAnswer::Refuse: break;
    }
    return no;
}

std::string NegotiationLine(bool sent, uint8_t command, uint8_t option)
{
    return std::string("[") + (sent ? "Sent" : "Recv") + " " + TelnetVerb(command) + " " + TelnetOptionName(option)
           + "]\r\n";
}

}  // namespace

const TelnetOption* FindTelnetOption(uint8_t code)
{
    for (const TelnetOption& option : TelnetOptions) {
        if (option.code == code)
            return &option;
    }
    return nullptr;
}

std::string TelnetOptionName(uint8_t code)
{
    if (const TelnetOption* option = FindTelnetOption(code))
        return option->name;
    return std::to_string(static_cast<int>(static_cast<int8_t>(code)));
}

const char* TelnetVerb(uint8_t command)
{
    switch (command) {
    case TELNET_WILL: return "will";
    case TELNET_WONT: return "won't";
    case TELNET_DO: return "do";
    case TELNET_DONT: return "don't";
    default: return "unknown";
    }
}

CTelnetProtocol::CTelnetProtocol(ITelnetLine& line) : m_line(line) {}

void CTelnetProtocol::Reset()
{
    m_ours.fill({});
    m_theirs.fill({});
    ResetCollector();
}

void CTelnetProtocol::ResetCollector()
{
    m_count = 0;
    m_seen = 0;
    m_subIac = false;
    m_overlong = false;
}

bool CTelnetProtocol::StartNegotiation()
{
    for (const Request& request : OpeningRequests) {
        if (!SendTelnetCommand(request.command, request.option))
            return false;
    }
    return true;
}

bool CTelnetProtocol::SendTelnetCommand(uint8_t command, uint8_t option)
{
    const uint8_t bytes[3] = {TELNET_IAC, command, option};
    if (!m_line.SendTelnetBytes(bytes, sizeof bytes))
        return false;
    if (m_logging)
        ShowLog(NegotiationLine(true, command, option));
    if (!IsNegotiation(command))
        return true;
    OptionState& state = (command == TELNET_WILL || command == TELNET_WONT) ? m_ours[option] : m_theirs[option];
    const bool on = command == TELNET_WILL || command == TELNET_DO;
    // An answer agrees to the state the option has taken already; anything else
    // asks for a change and waits for the host's answer.
    if (state.on != on)
        state.pending = command;
    if (!on)
        state.on = false;
    return true;
}

bool CTelnetProtocol::SendBreak()
{
    const uint8_t bytes[2] = {TELNET_IAC, TELNET_BRK};
    return m_line.SendTelnetBytes(bytes, sizeof bytes);
}

uint8_t CTelnetProtocol::ReplyTo(uint8_t command, uint8_t option)
{
    const TelnetOption* known = FindTelnetOption(option);
    if (command == TELNET_WILL || command == TELNET_WONT)
        return Answer(m_theirs[option], command == TELNET_WILL, known ? known->theirs : TelnetAnswer::Refuse, TELNET_DO,
                      TELNET_DONT);
    if (command == TELNET_DO || command == TELNET_DONT)
        return Answer(m_ours[option], command == TELNET_DO, known ? known->ours : TelnetAnswer::Refuse, TELNET_WILL,
                      TELNET_WONT);
    return 0;
}

uint8_t CTelnetProtocol::Answer(OptionState& state, bool askedOn, TelnetAnswer wanted, uint8_t yes, uint8_t no)
{
    // The host answering what this side asked for: the exchange is over, and a
    // refusal needs no answer of its own.
    if (state.pending != 0) {
        const bool agreed = (state.pending == yes) == askedOn;
        if (agreed)
            state.on = askedOn;
        state.pending = 0;
        return 0;
    }
    // A request for the state the option is in already.
    if (state.on == askedOn)
        return 0;
    const uint8_t reply = Wanted(wanted, askedOn, yes, no);
    if (askedOn) {
        state.on = reply == yes;
        return reply;
    }
    // Turned off: agreed to, or (for the options this side insists on) asked
    // on again, which SendTelnetCommand records as a request.
    state.on = false;
    return reply;
}

int CTelnetProtocol::TelnetFilter(uint8_t b)
{
    // The log line itself passes through the receive conversion; it is text.
    if (m_inLog)
        return TELNET_DATA;
    if (m_seen == 0) {
        if (b != TELNET_IAC)
            return TELNET_DATA;
        m_seen = 1;
        return TELNET_COMMAND;
    }
    if (m_seen == 1) {
        if (b == TELNET_IAC) {
            ResetCollector();
            return TELNET_DATA_FF;
        }
        if (!IsNegotiation(b) && b != TELNET_SB) {
            // NOP, GA, data mark and the like are two bytes long; the byte after
            // them is data again.
            ResetCollector();
            return TELNET_COMMAND;
        }
        m_collector[0] = b;
        m_count = 1;
        m_seen = 2;
        return TELNET_COMMAND;
    }
    if (m_collector[0] == TELNET_SB)
        return CollectSubnegotiation(b);

    const uint8_t command = m_collector[0];
    if (m_logging)
        ShowLog(NegotiationLine(false, command, b));
    const uint8_t reply = ReplyTo(command, b);
    ResetCollector();
    if (reply != 0)
        SendTelnetCommand(reply, b);
    return TELNET_COMMAND;
}

int CTelnetProtocol::CollectSubnegotiation(uint8_t b)
{
    ++m_seen;
    if (m_subIac) {
        m_subIac = false;
        if (b == TELNET_IAC)  // IAC IAC: one data byte 0xFF, the IAC kept stands for it
            return TELNET_COMMAND;
        Keep(b);
        if (b == TELNET_SE)
            EndSubnegotiation();
        return TELNET_COMMAND;
    }
    m_subIac = b == TELNET_IAC;
    Keep(b);
    return TELNET_COMMAND;
}

void CTelnetProtocol::Keep(uint8_t b)
{
    // Past the bound the bytes are only watched for the end, never kept.
    if (m_count < COLLECTOR_SIZE)
        m_collector[m_count++] = b;
    else
        m_overlong = true;
}

void CTelnetProtocol::EndSubnegotiation()
{
    if (m_overlong) {
        const uint8_t option = m_collector[1];
        const size_t length = m_seen;  // the whole command, its leading IAC too
        ++m_cutCount;
        ResetCollector();
        m_line.NoteSubnegotiationCut(option, length);
        return;
    }
    if (m_logging) {
        std::string line = "[Recv SB";
        for (size_t i = 1; i < m_count; ++i) {
            if (m_collector[i] == TELNET_SE)
                line += " SE";
            else if (m_collector[i] != TELNET_IAC)
                line += " " + std::to_string(static_cast<int>(static_cast<int8_t>(m_collector[i])));
        }
        line += "]\r\n";
        ShowLog(line);
    }
    const bool terminalTypeAsked = m_count >= 4 && m_collector[1] == TELOPT_TERMINAL_TYPE
                                   && m_collector[2] == TELQUAL_SEND && m_collector[3] == TELNET_IAC;
    ResetCollector();
    if (terminalTypeAsked) {
        std::string answer = {char(TELNET_IAC), char(TELNET_SB), char(TELOPT_TERMINAL_TYPE), char(TELQUAL_IS)};
        answer += TERMINAL_TYPE;
        answer += {char(TELNET_IAC), char(TELNET_SE)};
        m_line.SendTelnetBytes(reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    }
}

void CTelnetProtocol::Filter(const uint8_t* bytes, size_t size, std::string& data)
{
    for (size_t i = 0; i < size; ++i) {
        switch (TelnetFilter(bytes[i])) {
        case TELNET_DATA: data += char(bytes[i]); break;
        case TELNET_DATA_FF: data += char(0xFF); break;
        default: break;
        }
    }
}

void CTelnetProtocol::AppendEscaped(std::string& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        out += char(bytes[i]);
        if (bytes[i] == TELNET_IAC)
            out += char(TELNET_IAC);
    }
}

std::string CTelnetProtocol::Escaped(const std::string& data)
{
    std::string out;
    out.reserve(data.size());
    AppendEscaped(out, data.data(), data.size());
    return out;
}

void CTelnetProtocol::ShowLog(const std::string& line)
{
    m_inLog = true;
    m_line.ShowTelnetLog(line);
    m_inLog = false;
}
