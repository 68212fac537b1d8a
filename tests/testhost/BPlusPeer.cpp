/*
 * Plays the host in a B-Plus file transfer. Download and Upload both open with Start, which sends
 * ENQ and lets Negotiate settle the check method, window, block size and quoting. File packets go
 * out through SendWindowed, which keeps a copy in m_unacked until WaitAcks sees it acknowledged;
 * ReadEvent turns incoming bytes into events. Both sides share one packet counter, so taking a
 * client packet also moves the host's next number. Faults are keyed on m_dataPackets, which Reset
 * leaves alone, as it does the statistics.
 */
#include "testhost/BPlusPeer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr char kEtx = '\x03';
constexpr char kEnq = '\x05';
constexpr char kDle = '\x10';
constexpr char kNak = '\x15';
constexpr char kEsc = '\x1B';
// What the client answers to ENQ outside a packet: DLE "++" DLE "0".
const std::string kEnqReply = std::string("\x10++\x10") + "0";
constexpr size_t kParameterBytes = 18;
// A packet numbered up to this many before the last one taken is a repeat of
// one the host has already (the client keeps five copies for resending).
constexpr int kRepeatRange = 5;

// Plain char may be signed: without this, '\xD4' would widen to -44 and never match the 0 to 255
// that ReadByte returns.
uint8_t U(char c)
{
    return static_cast<uint8_t>(c);
}

// Bit by bit on purpose: the client uses a table.
uint16_t CrcStep(uint16_t crc, uint8_t byte)
{
    // The byte enters at the top and the high bit leaves first. From crc 0, byte 0x01 gives
    // 0x0100, seven shifts make it 0x8000, and the eighth drops the bit and leaves 0x1021.
    crc ^= static_cast<uint16_t>(byte) << 8;
    for (int i = 0; i < 8; ++i)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    return crc;
}

// Rotates the sum left by one, then adds the byte, folding each carry back into bit 0. Sum 0xC0
// and byte 0x90: 0x180 folds to 0x81, plus 0x90 is 0x111, which folds to 0x12.
uint8_t SumStep(uint8_t sum, uint8_t byte)
{
    unsigned s = static_cast<unsigned>(sum) << 1;
    if (s & 0x100)
        s = (s & 0xFF) + 1;
    s += byte;
    if (s & 0x100)
        s = (s & 0xFF) + 1;
    return static_cast<uint8_t>(s);
}

// Reverses the shift made in Quote. 0x40 to 0x5F stand for 0x00 to 0x1F and 0x60 to 0x7F for 0x80
// to 0x9F, so 0x43 gives 0x03 and 0x71 gives 0x91.
uint8_t Unquote(uint8_t c)
{
    return static_cast<uint8_t>(c >= 0x60 ? c + 0x20 : c - 0x40);
}

// A steady clock, so that setting the system time during a test cannot stretch or skip the pacing.
uint64_t NowUs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

char Digit(int n)
{
    return static_cast<char>('0' + n % 10);
}

}  // namespace

CBPlusPeer::CBPlusPeer(IHostChannel& channel, BPlusPeerOptions options) : m_channel(channel), m_options(options)
{
    Reset();
    // Has to follow Reset, which sets the counter to 0. The configured start therefore holds for
    // the first transfer only; one begun after a Reset starts from 0.
    m_sequence = m_options.parameterSequenceStart % 10;
}

void CBPlusPeer::Reset()
{
    m_sequence = 0;
    m_lastReceived = 0;
    m_crc = false;
    m_quoteAll = false;
    m_window = 0;
    std::fill(std::begin(m_quote), std::end(m_quote), false);
    // These are quoted whatever the client asks for; Negotiate only adds to them. Without ETX and
    // DLE here, file data could end a packet or be taken for a quote.
    for (uint8_t c : {0x03, 0x05, 0x10, 0x11, 0x13, 0x15})
        m_quote[c] = true;
    m_unacked.clear();
}

// ---- The line

void CBPlusPeer::Pace(size_t bytes, uint64_t& total)
{
    if (m_options.bitsPerSecond == 0)
        return;
    // The first paced bytes of either direction start the clock for both. 0 means it has not
    // started.
    if (m_paceStartUs == 0)
        m_paceStartUs = NowUs();
    total += bytes;
    // Computed from the running total and not per call, so a sleep that runs long is made up by
    // the next one. At 9600 bits per second, 960 bytes are due 960 * 10 * 1000000 / 9600 = 1000000
    // microseconds after the start.
    const uint64_t due = m_paceStartUs + total * 10 * 1000000 / m_options.bitsPerSecond;
    const uint64_t now = NowUs();
    if (due > now)
        std::this_thread::sleep_for(std::chrono::microseconds(due - now));
}

bool CBPlusPeer::Write(const std::string& bytes)
{
    // A silent host reports success, so the callers carry on reading and run into their own
    // time-outs.
    if (m_silent)
        return true;
    if (m_options.bitsPerSecond == 0)
        return m_channel.Send(bytes);
    // In slices, so that the pacing holds within a long packet too.
    for (size_t pos = 0; pos < bytes.size(); pos += 64) {
        const std::string part = bytes.substr(pos, 64);
        if (!m_channel.Send(part))
            return false;
        Pace(part.size(), m_sentBytes);
    }
    return true;
}

// Returns 0 to 255, -1 when the time is up and -2 when the channel has gone. Bytes already
// buffered are handed out without looking at the clock, even when ms is 0.
int CBPlusPeer::ReadByte(uint32_t ms)
{
    // A read that brought only telnet commands is no byte yet: wait on for the rest of the time.
    const auto start = std::chrono::steady_clock::now();
    while (m_inputPos >= m_input.size()) {
        m_input.clear();
        m_inputPos = 0;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (spent.count() >= ms)
            return -1;
        // The subtraction cannot wrap, because spent was found below ms just above.
        if (m_channel.Receive(m_input, ms - static_cast<uint32_t>(spent.count())) < 0)
            return -2;
        Pace(m_input.size(), m_readBytes);
    }
    return U(m_input[m_inputPos++]);
}

// ---- Packets out

std::string CBPlusPeer::Quote(uint8_t byte) const
{
    // Only the two control ranges have a quoted form. Other bytes go out as they are, whatever
    // m_quote says of them.
    const bool control = byte < 0x20 || (byte >= 0x80 && byte < 0xA0);
    if (!control || !(m_quoteAll || m_quote[byte]))
        return std::string(1, static_cast<char>(byte));
    // ETX 0x03 becomes DLE 0x43, and 0x91 becomes DLE 0x71.
    const uint8_t form = byte < 0x20 ? static_cast<uint8_t>(byte + 0x40) : static_cast<uint8_t>(byte - 0x20);
    return std::string{kDle, static_cast<char>(form)};
}

// The check covers the digit, the data before quoting and the closing ETX, but not the leading DLE
// "B". Quoting therefore cannot change it. For digit 1 and data "N" the checksum runs 0x31, 0xB0,
// 0x64.
uint16_t CBPlusPeer::CheckOf(int sequence, const std::string& data) const
{
    std::string covered(1, Digit(sequence));
    covered += data;
    covered += kEtx;
    if (m_crc) {
        uint16_t crc = 0xFFFF;
        for (char c : covered)
            crc = CrcStep(crc, U(c));
        return crc;
    }
    uint8_t sum = 0;
    for (char c : covered)
        sum = SumStep(sum, U(c));
    return sum;
}

std::string CBPlusPeer::Frame(int sequence, const std::string& data, bool spoil) const
{
    std::string wire{kDle, 'B', Digit(sequence)};
    for (char c : data)
        wire += Quote(U(c));
    // Written without Quote: the bare ETX ends the packet, while one inside the data goes out as
    // DLE "C".
    wire += kEtx;
    uint16_t check = CheckOf(sequence, data);
    // Flips bits in the low byte, so the value differs from the right one under both check
    // methods.
    if (spoil)
        check ^= 0x5A;
    if (m_crc) {
        // A check value can be any byte, control codes included, so it is quoted like data.
        wire += Quote(static_cast<uint8_t>(check >> 8));
        wire += Quote(static_cast<uint8_t>(check & 0xFF));
    } else {
        wire += Quote(static_cast<uint8_t>(check));
    }
    return wire;
}

bool CBPlusPeer::SendAck(int digit)
{
    return Write(std::string{kDle, Digit(digit)});
}

// ---- Packets in

int CBPlusPeer::ReadQuoted(bool& quoted, uint32_t ms)
{
    // The quoted flag lets the caller tell an ETX that is data from the one that ends the packet.
    // Negative results of ReadByte pass through unchanged.
    int c = ReadByte(ms);
    quoted = false;
    if (c != U(kDle))
        return c;
    c = ReadByte(ms);
    if (c < 0)
        return c;
    quoted = true;
    return Unquote(static_cast<uint8_t>(c));
}

// Reads on from just after DLE "B". False means that the packet broke off or was malformed; one
// that is complete but has a wrong check value returns true with checkOk false.
bool CBPlusPeer::ReadPacketBody(Event& event)
{
    const int sequence = ReadByte(m_options.waitMs);
    // Also catches the negative results for time-out and a lost channel.
    if (sequence < '0' || sequence > '9')
        return false;
    event.digit = sequence - '0';
    std::string data;
    bool quoted = false;
    for (;;) {
        const int c = ReadQuoted(quoted, m_options.waitMs);
        // The size limit ends the packet if its ETX was lost; otherwise a client that keeps
        // sending would make data grow without end.
        if (c < 0 || data.size() > 2 * 1025)
            return false;
        if (c == U(kEtx) && !quoted)
            break;
        data += static_cast<char>(c);
    }
    uint16_t got = 0;
    const int first = ReadQuoted(quoted, m_options.waitMs);
    if (first < 0)
        return false;
    got = static_cast<uint16_t>(first);
    if (m_crc) {
        const int second = ReadQuoted(quoted, m_options.waitMs);
        if (second < 0)
            return false;
        // High byte first, as Frame sends it.
        got = static_cast<uint16_t>(got << 8 | second);
    }
    event.kind = Event::Packet;
    event.data = data;
    event.checkOk = got == CheckOf(event.digit, data);
    return true;
}

// Bytes that belong to no event are skipped. ms applies to each byte, so stray input prolongs the
// wait. A fresh Event already says Timeout.
CBPlusPeer::Event CBPlusPeer::ReadEvent(uint32_t ms)
{
    Event event;
    for (;;) {
        const int c = ReadByte(ms);
        if (c == -2) {
            event.kind = Event::Gone;
            return event;
        }
        if (c < 0)
            return event;  // time-out
        if (c == U(kNak)) {
            ++m_stats.naksReceived;
            event.kind = Event::Nak;
            return event;
        }
        if (c == U(kEnq)) {
            ++m_stats.enquiries;
            event.kind = Event::Enq;
            return event;
        }
        if (c != U(kDle))
            continue;
        const int next = ReadByte(ms);
        if (next >= '0' && next <= '9') {
            event.kind = Event::Ack;
            event.digit = next - '0';
            return event;
        }
        if (next == 'B') {
            if (ReadPacketBody(event))
                return event;
            // ReadPacketBody may have stored a digit before it failed. Starting afresh with -1
            // keeps that half-read packet from matching a real number.
            event = Event{};
            event.kind = Event::Packet;  // unreadable: treated as damaged
            event.checkOk = false;
            event.digit = -1;
            return event;
        }
    }
}

// ---- Sending with the window

bool CBPlusPeer::WaitAcks(size_t allowed)
{
    // Counts time-outs in a row; an acknowledgement or NAK sets it back to 0.
    int quiet = 0;
    // One NAK resends what is unacknowledged; the NAKs the client sends for the
    // rest of the spoiled window meanwhile are not answered again, or every
    // repeat would start another round of them.
    bool resent = false;
    // allowed is how many packets may stay unacknowledged on return: 0 waits for all of them,
    // while SendWindowed passes the window size before it adds one more.
    while (m_unacked.size() > allowed) {
        const Event event = ReadEvent(m_options.waitMs);
        switch (event.kind) {
        case Event::Gone:
            return false;
        case Event::Timeout:
            if (++quiet >= m_options.tries)
                return false;
            // The earlier repeat may itself have been lost, so the next NAK has to be answered
            // again.
            resent = false;
            if (!Write(std::string(1, kEnq)))  // asks the client where it stands
                return false;
            break;
        case Event::Ack: {
            quiet = 0;
            const auto it = std::find_if(m_unacked.begin(), m_unacked.end(),
                                         [&](const Outgoing& o) { return o.sequence == event.digit; });
            if (it != m_unacked.end()) {
                // An acknowledgement covers the packets before it too: with 3, 4 and 5 waiting, a
                // 4 leaves only 5. A digit that is not in the queue removes nothing.
                m_unacked.erase(m_unacked.begin(), it + 1);
                resent = false;
            }
            break;
        }
        case Event::Nak:
            quiet = 0;
            if (resent)
                break;
            resent = true;
            // Frames are built anew from the kept data with spoil off, so the repeat mends a
            // packet that was corrupted or dropped on purpose.
            for (const Outgoing& o : m_unacked) {
                ++m_stats.resent;
                ++m_stats.packetsSent;
                if (!Write(Frame(o.sequence, o.data, false)))
                    return false;
            }
            break;
        case Event::Enq:
            SendAck(m_lastReceived);
            break;
        case Event::Packet:
            if (event.checkOk && event.data.rfind("Tr", 0) == 0) {
                // The client's resume request answers the host's "T" in place of an ACK.
                m_stats.resumeRequest = event.data.substr(2);
                m_unacked.clear();
                // The host takes over the client's number: after a request numbered 3, the host's
                // next packet is 4.
                m_lastReceived = m_sequence = event.digit;
                SendAck(event.digit);
                break;
            }
            if (event.checkOk && !event.data.empty() && event.data[0] == 'F') {
                // Skips "F" and the code letter after it, so "FAfull" leaves "full". The min
                // matters for a lone "F", where substr(2) would throw.
                m_stats.failure = event.data.substr(std::min<size_t>(2, event.data.size()));
                SendAck(event.digit);
                return false;
            }
            break;
        }
    }
    return true;
}

bool CBPlusPeer::SendWindowed(const std::string& data, bool counted, const std::string& trailer)
{
    // Makes room before numbering the packet. With a window of 2, up to three packets are in
    // flight after the send; with 0, just one.
    if (!WaitAcks(static_cast<size_t>(m_window)))
        return false;
    m_sequence = (m_sequence + 1) % 10;
    // Queued before the faults are looked at, so a packet that is dropped below still waits for
    // its acknowledgement and can be resent.
    m_unacked.push_back({m_sequence, data});
    const BPlusPeerFaults& f = m_options.faults;
    // Packets other than file data get -1 and do not advance the count. The default fault index is
    // -1 too, hence the test of counted beside each comparison.
    const int index = counted ? m_dataPackets++ : -1;
    if (counted && index == f.dropPacket)
        return true;
    std::string wire = Frame(m_sequence, data, counted && index == f.corruptPacket);
    if (counted && index == f.duplicatePacket)
        wire += wire;
    ++m_stats.packetsSent;
    // The trailer is not kept in m_unacked, so a repeat of the packet goes out without it.
    return Write(wire + trailer);
}

bool CBPlusPeer::SendFailure(const std::string& text)
{
    // failureSequence is a character such as '7', not a number; 0 picks the next in turn.
    // m_sequence itself is left as it was.
    const int sequence = m_options.failureSequence ? m_options.failureSequence - '0' : (m_sequence + 1) % 10;
    ++m_stats.packetsSent;
    if (!Write(Frame(sequence, "FA" + text, false)))
        return false;
    // The client acknowledges the failure; the acknowledgements of the packets
    // still in flight may come before it. All of them are taken here, or the
    // session would read them as typed text.
    for (;;) {
        const Event event = ReadEvent(m_options.waitMs);
        if (event.kind == Event::Timeout || event.kind == Event::Gone)
            return true;
        if (event.kind == Event::Ack && event.digit == sequence)
            return true;
    }
}

// In an upload, a refused packet comes back with the same index, because m_dataPackets grows only
// on acceptance. Without this record the fault would strike every repeat and the transfer could
// not finish.
bool CBPlusPeer::FirstSpoil(int index)
{
    if (std::find(m_spoiled.begin(), m_spoiled.end(), index) != m_spoiled.end())
        return false;
    m_spoiled.push_back(index);
    return true;
}

// ---- The transfer's opening

bool CBPlusPeer::Start()
{
    if (!Write(std::string(1, kEnq)))
        return false;
    std::string seen;
    // Anything the client sends before its reply is collected and passed over. waitMs limits the
    // gap between bytes, not the whole wait.
    while (seen.find(kEnqReply) == std::string::npos) {
        const int c = ReadByte(m_options.waitMs);
        if (c < 0)
            return false;
        seen += static_cast<char>(c);
    }
    if (!Negotiate())
        return false;
    if (m_askIdentification) {
        // Only a client in its transfer mode answers: after the parameters.
        Write(std::string{kEsc, 'I'});
        // The closing CR is kept. On a time-out the part received so far is stored, and the
        // transfer goes on either way.
        std::string line;
        for (int c; (c = ReadByte(m_options.waitMs)) >= 0;) {
            line += static_cast<char>(c);
            if (c == '\r')
                break;
        }
        m_stats.identification = line;
    }
    return true;
}

bool CBPlusPeer::Negotiate()
{
    // Bytes left at zero offer nothing. Bytes 7 to 10 are a bit map of the codes 0x00 to 0x1F,
    // high bit first: 0x14 in byte 7 sets bits 3 and 5.
    std::string mine(kParameterBytes, '\0');
    mine[0] = '+';
    mine[1] = static_cast<char>(m_options.window);
    mine[2] = static_cast<char>(m_options.window);
    mine[3] = static_cast<char>(m_options.zeroBlockField ? 0 : m_options.blockUnits);
    mine[4] = static_cast<char>(m_options.crc ? 1 : 0);
    mine[5] = 1;
    mine[7] = '\x14';  // ETX, ENQ
    mine[9] = '\xD4';  // DLE, XON, XOFF, NAK
    // A length of 6 keeps bytes 0 to 5 and so leaves out the whole quoting map. The min keeps a
    // large shortLength from lengthening the packet.
    if (!m_options.fullParameters)
        mine.resize(std::min(m_options.shortLength, kParameterBytes));
    // No quoting set is agreed yet, so the parameter packet has its control codes quoted without
    // exception.
    m_quoteAll = true;
    m_sequence = (m_sequence + 1) % 10;
    // Each retry goes out under the same number and is thus a repeat, not a new packet.
    const int mySequence = m_sequence;
    std::string client;
    for (int tries = 0; client.empty(); ++tries) {
        if (tries >= m_options.tries || !Write(Frame(mySequence, mine, false)))
            return false;
        ++m_stats.packetsSent;
        // The client's "+" answers the host's; no other acknowledgement comes.
        for (;;) {
            const Event event = ReadEvent(m_options.waitMs);
            if (event.kind == Event::Gone)
                return false;
            // Leaves the inner loop only; the outer one sends the parameters again, up to the
            // limit of tries.
            if (event.kind == Event::Timeout || event.kind == Event::Nak)
                break;
            if (event.kind == Event::Packet && event.checkOk && !event.data.empty() && event.data[0] == '+') {
                client = event.data;
                m_lastReceived = event.digit;
                m_sequence = event.digit;
                break;
            }
        }
    }
    SendAck(m_lastReceived);
    m_quoteAll = false;
    m_stats.clientParameters = client;
    // The statistics have taken the packet at its real length. Padding with zeros makes the fields
    // missing from a short "+" read as not offered, and keeps the indexes below in range.
    client.resize(kParameterBytes, '\0');
    m_crc = m_options.crc && client[4] == 1;
    // The smaller wish wins: a client that offers 3 and a host set to 2 use 2.
    m_window = std::min<int>(U(client[2]), m_options.window);
    const int units = m_options.zeroBlockField ? U(client[3]) : std::min<int>(U(client[3]), m_options.blockUnits);
    // At least one unit, so the block is never 0, which would keep Download's loop in place. 8
    // units give 1024 bytes, 0 units give 128.
    m_block = static_cast<size_t>(std::max(units, 1)) * 128;
    for (int i = 0; i < 32; ++i) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (i % 8));
        // Bit 0x40 of client[9] is i = 17, so it asks for 0x11 to be quoted. The second map, from
        // byte 11, covers 0x80 to 0x9F in the same way.
        if (U(client[7 + i / 8]) & bit)
            m_quote[i] = true;
        if (U(client[11 + i / 8]) & bit)
            m_quote[0x80 + i] = true;
    }
    return true;
}

// ---- The two directions

bool CBPlusPeer::Download(const std::string& hostName, const std::string& data, const std::string& trailer)
{
    if (!Start())
        return false;
    const BPlusPeerFaults& f = m_options.faults;
    // Waits for the answer before any data goes out, since a resume request may come in place of
    // the acknowledgement and changes where the data starts.
    bool ok = SendWindowed("TDB" + hostName, false) && WaitAcks(0);
    size_t from = 0;
    if (ok && !m_stats.resumeRequest.empty())
        ok = ResumeFrom(data, from);
    // A NUL parts the name from the size, which is written in decimal.
    std::string info = std::string("TI\x01", 3) + hostName + '\0' + std::to_string(data.size());
    ok = ok && SendWindowed(info, false);
    for (size_t pos = from; ok && pos < data.size(); pos += m_block) {
        // Tested before the send, so silentAfter = 3 lets packets 0 to 2 out.
        if (m_dataPackets == f.silentAfter) {
            m_silent = true;
            // Goes on reading what the client sends, while Write swallows the answers.
            WaitAcks(0);
            return false;
        }
        if (m_dataPackets == f.abortAfter) {
            SendFailure("Transfer cancelled");
            return false;
        }
        // The last block may be short: 2500 bytes in blocks of 1024 go out as 1024, 1024 and 452.
        ok = SendWindowed("N" + data.substr(pos, m_block), true);
    }
    ok = ok && SendWindowed("TC", false, trailer) && WaitAcks(0);
    Reset();
    return ok;
}

bool CBPlusPeer::ResumeFrom(const std::string& data, size_t& from)
{
    // "length crc": the host goes on after them when its own first bytes give
    // the same CRC, else it says "T" "f" and sends the whole file again.
    const std::string& request = m_stats.resumeRequest;
    const size_t blank = request.find(' ');
    const size_t length = std::strtoul(request.c_str(), nullptr, 10);
    const unsigned long crc = blank == std::string::npos ? 0 : std::strtoul(request.c_str() + blank + 1, nullptr, 10);
    uint16_t mine = 0xFFFF;
    // The length comes from the client and may exceed the file, so the file's size bounds the loop
    // as well.
    for (size_t i = 0; i < length && i < data.size(); ++i)
        mine = CrcStep(mine, U(data[i]));
    // A length beyond the file is refused even if the CRC over the whole file agrees. Both numbers
    // are decimal, and a missing CRC counts as 0.
    if (length <= data.size() && mine == crc) {
        from = length;
        m_stats.resumedFrom = length;
        return true;
    }
    from = 0;
    // The answer is not waited for here; it takes its place in the window ahead of the file
    // information.
    return SendWindowed("Tf", false);
}

bool CBPlusPeer::Upload(const std::string& hostName, std::string& data)
{
    data.clear();
    if (!Start())
        return false;
    if (!SendWindowed("TUB" + hostName, false) || !WaitAcks(0)) {
        Reset();
        return false;
    }
    // One counter serves both directions: the client's first packet follows the host's "T".
    m_lastReceived = m_sequence;
    const BPlusPeerFaults& f = m_options.faults;
    int quiet = 0;
    bool done = false;
    bool nakSent = false;  // the client resends on one NAK; more would only repeat it
    while (!done) {
        const Event event = ReadEvent(m_options.waitMs);
        if (event.kind == Event::Gone)
            break;
        if (event.kind == Event::Timeout) {
            if (++quiet >= m_options.tries)
                break;
            // Sent even if a NAK is already out, since that one or the client's repeat may have
            // been lost.
            nakSent = true;
            Write(std::string(1, kNak));
            continue;
        }
        quiet = 0;
        // Input is still read so that the client can run its course; the loop ends on time-outs or
        // a lost channel.
        if (m_silent)
            continue;
        if (event.kind == Event::Packet)
            m_stats.largestPacket = std::max(m_stats.largestPacket, event.data.size());
        if (event.kind == Event::Enq) {
            SendAck(m_lastReceived);
            continue;
        }
        if (event.kind != Event::Packet)
            continue;
        const int expected = (m_lastReceived + 1) % 10;
        // Looked at before the sequence check, so the client's failure is taken under any digit.
        const bool failure = event.checkOk && !event.data.empty() && event.data[0] == 'F';
        if (failure) {
            m_stats.failure = event.data.substr(std::min<size_t>(2, event.data.size()));
            SendAck(event.digit);
            break;
        }
        // The distance is counted backwards around 10. After packet 2, a 9 is (2 - 9 + 10) % 10 =
        // 3 back and so a repeat, while the expected 3 comes out as 9 and passes.
        const bool behind = event.checkOk && (m_lastReceived - event.digit + 10) % 10 < kRepeatRange;
        if (behind) {
            ++m_stats.repeatsReceived;
            SendAck(m_lastReceived);
            continue;
        }
        const bool isData = event.checkOk && event.data[0] == 'N';
        const int index = isData ? m_dataPackets : -1;
        if (isData && index == f.silentAfter) {
            m_silent = true;
            continue;
        }
        if (isData && index == f.abortAfter) {
            SendFailure("Transfer cancelled");
            break;
        }
        // A damaged packet or a gap leaves m_lastReceived alone, so the client has to go back to
        // the expected number.
        if (!event.checkOk || event.digit != expected || (isData && index == f.corruptPacket && FirstSpoil(index))) {
            if (!nakSent)
                Write(std::string(1, kNak));
            nakSent = true;
            continue;
        }
        nakSent = false;
        // Neither stored nor acknowledged. As nakSent was just cleared, a packet arriving after
        // the gap draws a NAK.
        if (isData && index == f.dropPacket && FirstSpoil(index))
            continue;
        m_lastReceived = event.digit;
        m_sequence = event.digit;
        if (isData) {
            ++m_dataPackets;
            // Drops the type byte "N". Packets of other types are acknowledged but add nothing to
            // the file.
            data += event.data.substr(1);
        } else if (event.data.rfind("TC", 0) == 0) {
            done = true;
        }
        SendAck(m_lastReceived);
        if (isData && index == f.duplicatePacket)
            SendAck(m_lastReceived);
    }
    Reset();
    // True only after "TC". On failure, data keeps what had arrived by then.
    return done;
}
