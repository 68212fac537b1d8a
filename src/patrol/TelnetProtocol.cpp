#include "patrol/TelnetProtocol.h"

#include <iterator>

// The host expects binary both ways and no go-ahead, and does the echo itself.
// BINARY and SUPPRESS-GO-AHEAD are answered "yes" even when the host asks for them
// off: that is what the host has always been given, and the remembered answers
// keep the exchange from going round more than once.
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

uint8_t Answer(TelnetAnswer answer, bool askedOn, uint8_t yes, uint8_t no)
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
    std::fill(std::begin(m_ours), std::end(m_ours), uint8_t(0));
    std::fill(std::begin(m_theirs), std::end(m_theirs), uint8_t(0));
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
    if (option < TABLE_SIZE) {
        if (command == TELNET_WILL || command == TELNET_WONT)
            m_ours[option] = command;
        else if (command == TELNET_DO || command == TELNET_DONT)
            m_theirs[option] = command;
    }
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
    uint8_t reply;
    uint8_t* sentBefore;
    if (command == TELNET_WILL || command == TELNET_WONT) {
        reply = Answer(known ? known->theirs : TelnetAnswer::Refuse, command == TELNET_WILL, TELNET_DO, TELNET_DONT);
        sentBefore = m_theirs;
    } else if (command == TELNET_DO || command == TELNET_DONT) {
        reply = Answer(known ? known->ours : TelnetAnswer::Refuse, command == TELNET_DO, TELNET_WILL, TELNET_WONT);
        sentBefore = m_ours;
    } else {
        return 0;
    }
    // The host answering what this side asked for: the exchange is over.
    if (option < TABLE_SIZE && sentBefore[option] == reply) {
        sentBefore[option] = 0;
        return 0;
    }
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
