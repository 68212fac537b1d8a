/*
 * Separates telnet commands from data in the byte stream of a client and negotiates options for
 * the host. Opening sends the host's own requests, then Feed runs each received byte through a
 * state machine that fills Output with data, received commands and replies. Option commands go to
 * Negotiate, which keeps one state for each side of each option and stays silent where a reply
 * could start a loop. State lives in the object, so use one codec per connection and feed it the
 * bytes in order.
 */
#include "testhost/TelnetCodec.h"

#include <algorithm>

using namespace Telnet;

namespace {

// What this host does with each option: whether it will enable the option on its
// own side, whether it wants the client to enable it, and whether it asks at
// connect time. Options not listed are refused both ways.
struct OptionPolicy {
    uint8_t code;
    const char* name;
    bool hostWill;     // answers DO with WILL
    bool clientMay;    // answers WILL with DO
    bool offerWill;    // sends WILL at connect
    bool askDo;        // sends DO at connect
};

// BINARY is accepted both ways but not raised by the host. ECHO is for the host alone, so a
// client's WILL ECHO is answered with DONT. The terminal type is for the client alone and is asked
// for at connect time.
constexpr OptionPolicy kOptions[] = {
    {OPT_BINARY, "BINARY", true, true, false, false},
    {OPT_ECHO, "ECHO", true, false, true, false},
    {OPT_SGA, "SUPPRESS-GO-AHEAD", true, true, true, false},
    {OPT_TTYPE, "TERMINAL-TYPE", false, true, false, true},
};

// Null means an unlisted option: Negotiate then refuses it and OptionText shows its number.
const OptionPolicy* FindOption(uint8_t code)
{
    for (const OptionPolicy& o : kOptions)
        if (o.code == code)
            return &o;
    return nullptr;
}

}  // namespace

// Telnet starts with every option off on both sides, until it is negotiated.
CTelnetCodec::CTelnetCodec()
{
    std::fill(std::begin(m_us), std::end(m_us), Q::No);
    std::fill(std::begin(m_him), std::end(m_him), Q::No);
}

std::string CTelnetCodec::Command(uint8_t verb, uint8_t option)
{
    return std::string{static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

namespace {

std::string OptionText(uint8_t option)
{
    const OptionPolicy* o = FindOption(option);
    return o ? std::string(o->name) : std::to_string(option);
}

const char* VerbText(uint8_t verb)
{
    switch (verb) {
    case WILL: return "WILL";
    case WONT: return "WONT";
    case DO: return "DO";
    case DONT: return "DONT";
    case SB: return "SB";
    case NOP: return "NOP";
    default: return nullptr;
    }
}

}  // namespace

// Gives a readable form for messages: IAC WILL ECHO becomes "WILL ECHO". Unknown verbs and options
// appear as numbers, and anything too short or without a leading IAC gives "?".
std::string CTelnetCodec::Describe(std::string_view command)
{
    if (command.size() < 2 || static_cast<uint8_t>(command[0]) != IAC)
        return "?";
    const uint8_t verb = static_cast<uint8_t>(command[1]);
    const char* name = VerbText(verb);
    std::string out = name ? name : std::to_string(verb);
    if (command.size() >= 3)
        out += " " + OptionText(static_cast<uint8_t>(command[2]));
    if (verb == SB)
        for (size_t i = 3; i + 2 < command.size(); ++i)
            out += " " + std::to_string(static_cast<uint8_t>(command[i]));
    return out;
}

std::string CTelnetCodec::EscapeData(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        // A data byte of 0xFF must be doubled, or the client would take it for the start of a
        // command.
        if (static_cast<uint8_t>(c) == IAC)
            out += c;
    }
    return out;
}

// An offer still waiting for its answer does not count as enabled.
bool CTelnetCodec::HostEnabled(uint8_t option) const
{
    return m_us[option] == Q::Yes;
}

bool CTelnetCodec::ClientEnabled(uint8_t option) const
{
    return m_him[option] == Q::Yes;
}

void CTelnetCodec::Send(Output& out, std::string bytes)
{
    // The reply must be extended first, because the next line moves the bytes away.
    out.reply += bytes;
    out.sent.push_back(std::move(bytes));
}

// Call it before feeding the client's answers. By the table it gives WILL ECHO, WILL
// SUPPRESS-GO-AHEAD and DO TERMINAL-TYPE, nine bytes in all; sent may be null.
std::string CTelnetCodec::Opening(std::vector<std::string>* sent)
{
    std::string bytes;
    for (const OptionPolicy& o : kOptions) {
        std::string cmd;
        if (o.offerWill) {
            // Marks the request as open, so that the client's DO is taken as its answer and gets
            // no reply.
            m_us[o.code] = Q::WantYes;
            cmd = Command(WILL, o.code);
        } else if (o.askDo) {
            m_him[o.code] = Q::WantYes;
            cmd = Command(DO, o.code);
        } else {
            continue;
        }
        bytes += cmd;
        if (sent)
            sent->push_back(cmd);
    }
    return bytes;
}

// WILL and WONT concern the client's side and are answered with DO or DONT; DO and DONT concern
// the host's side and are answered with WILL or WONT.
void CTelnetCodec::Negotiate(uint8_t verb, uint8_t option, Output& out)
{
    const OptionPolicy* policy = FindOption(option);
    const bool him = verb == WILL || verb == WONT;  // the client speaks of its own side
    const bool yes = verb == WILL || verb == DO;
    // A reference, so the changes below go straight into the table of the side concerned.
    Q& q = him ? m_him[option] : m_us[option];
    const bool allowed = policy && (him ? policy->clientMay : policy->hostWill);
    const uint8_t agree = him ? DO : WILL;
    const uint8_t refuse = him ? DONT : WONT;

    if (yes) {
        switch (q) {
        case Q::No:
            if (allowed) {
                q = Q::Yes;
                Send(out, Command(agree, option));
            } else {
                // The state stays at No, so a repeated request is refused again.
                Send(out, Command(refuse, option));
            }
            break;
        case Q::WantYes: q = Q::Yes; break;  // the answer to our own request
        case Q::WantNo: q = Q::No; break;
        // Already on: an answer here could make both ends confirm each other without end.
        case Q::Yes: break;
        }
    } else {
        switch (q) {
        case Q::Yes:
            q = Q::No;
            // Switching off is always accepted, and confirmed once, as the state is No from here
            // on.
            Send(out, Command(refuse, option));
            break;
        // The client turned down our request; that is itself the answer, so none goes back.
        case Q::WantYes:
        case Q::WantNo: q = Q::No; break;
        case Q::No: break;
        }
    }

    // Once the client agrees to name its terminal, ask for the name.
    if (him && option == OPT_TTYPE && yes && q == Q::Yes && m_terminalType.empty()) {
        // Asked only while no name is known, so a client that offers the option again after giving
        // its name is not asked twice.
        std::string ask{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(OPT_TTYPE),
                        static_cast<char>(TTYPE_SEND), static_cast<char>(IAC), static_cast<char>(SE)};
        Send(out, std::move(ask));
    }
}

void CTelnetCodec::EndSubnegotiation(Output& out)
{
    std::string wire = std::string{static_cast<char>(IAC), static_cast<char>(SB)} + m_sb +
                       std::string{static_cast<char>(IAC), static_cast<char>(SE)};
    out.received.push_back(wire);
    // Takes the name only from a complete answer: option, TTYPE_IS, then the name, which may be
    // empty. For seven bytes ending in "VT100" the name is the last five. A cut answer is recorded
    // but leaves the name as it was.
    if (!m_sbOverflow && m_sb.size() >= 2 && static_cast<uint8_t>(m_sb[0]) == OPT_TTYPE &&
        static_cast<uint8_t>(m_sb[1]) == TTYPE_IS)
        m_terminalType = m_sb.substr(2);
    m_sb.clear();
    m_sbOverflow = false;
}

// Appends to out without clearing it. A command may be split between calls at any byte: if one
// call ends with IAC, the first byte of the next decides what it meant.
void CTelnetCodec::Feed(std::string_view wire, Output& out)
{
    for (char ch : wire) {
        const uint8_t b = static_cast<uint8_t>(ch);
        switch (m_state) {
        case State::Data:
            if (b == IAC)
                m_state = State::Iac;
            else
                out.data += ch;
            break;
        case State::Iac:
            // A doubled IAC is one data byte of 0xFF.
            if (b == IAC) {
                out.data += ch;
                m_state = State::Data;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                // The verb is kept until the option byte comes, perhaps in a later call.
                m_verb = b;
                m_state = State::Verb;
            } else if (b == SB) {
                m_sb.clear();
                m_sbOverflow = false;
                m_state = State::Sb;
            } else {
                out.received.push_back(std::string{static_cast<char>(IAC), ch});  // NOP, GA, ...: no reply
                m_state = State::Data;
            }
            break;
        case State::Verb:
            // Recorded before negotiating and whatever the outcome, so refused and repeated
            // commands are listed too.
            out.received.push_back(Command(m_verb, b));
            Negotiate(m_verb, b, out);
            m_state = State::Data;
            break;
        case State::Sb:
            // Bytes in here never reach the data. Past the limit they are dropped and flagged, but
            // reading goes on to IAC SE so that the rest does not spill into the data.
            if (b == IAC)
                m_state = State::SbIac;
            else if (m_sb.size() < kMaxSubnegotiation)
                m_sb += ch;
            else
                m_sbOverflow = true;
            break;
        case State::SbIac:
            // SE closes only right after IAC; the same byte value on its own is content.
            if (b == SE) {
                EndSubnegotiation(out);
                m_state = State::Data;
            } else {
                // IAC IAC inside a subnegotiation is one 0xFF; anything else is
                // malformed and kept as it stands until the IAC SE comes.
                if (m_sb.size() < kMaxSubnegotiation)
                    m_sb += ch;
                else
                    m_sbOverflow = true;
                m_state = State::Sb;
            }
            break;
        }
    }
}
