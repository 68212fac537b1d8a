/*
 * Carries out file transfers in both directions over a packet protocol. Run sets up the state,
 * handles a first packet, then reads bytes until one arrives that is not part of the protocol,
 * which it passes on before it ends. HandlePacket answers transport parameters or hands a transfer
 * to ReceiveFile or SendFile. Below them ReadPacket drives a state machine that takes in packets
 * and acknowledgements. They share m_state, with its packet counter, ring of unacknowledged
 * packets, receive buffer and last result, so what one ReadPacket call leaves there must be used
 * before the next call overwrites it.
 */
#include "patrol/BPlus.h"

#include "patrol/BPlusCodec.h"
#include "platform/PlainFile.h"
#include "res/StringTable.h"
#include "store/PathUtil.h"

#include <algorithm>
#include <cstring>

using namespace bplus;

namespace {

// Run's reply to an ENQ that arrives between packets; within a packet wait an ENQ is answered by
// SendAck instead.
constexpr uint8_t kEnqAnswer[] = {DLE, '+', '+', DLE, '0'};
// A longer name from the host is cut to this many bytes, not refused.
constexpr size_t kMaxHostName = 259;
constexpr size_t kMaxHostText = 78;
constexpr uint32_t IDS_RECOVERY_RENAMED = 1100;  // "ｸﾗｯｼｭ ﾘｶﾊﾞﾘに失敗しました。..." with the new name

// "しばらくお待ち下さい": the host checks the part it already sent.
constexpr const char* kPleaseWait = "\x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xA8\x91\xD2\x82\xBF\x89\xBA\x82\xB3\x82\xA2";

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The pointer becomes null so that a second close does nothing: AbortTransfer closes the file
// inside ReceiveLoop, and ReceiveFile closes it once more on its way out.
void CloseFile(std::FILE*& file)
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

// A download that did not end with the host's end of file leaves nothing
// behind that a patrol could take for the whole file.
void DropPartial(std::FILE*& file, const std::string& path)
{
    // Closed first, because Windows does not delete a file that the C runtime still holds open.
    CloseFile(file);
    std::remove(path.c_str());
}

}  // namespace

// Reads digits up to the first other character: "1024 5" gives 1024, and text that does not start
// with a number gives 0. A leading minus is skipped without effect, so "-12" gives 12. Values
// beyond 32 bits wrap, so 4294967296 gives 0.
uint32_t ParseNumber(const char* text, size_t size)
{
    size_t i = 0;
    if (i < size && text[i] == '-')
        ++i;
    uint32_t value = 0;
    for (; i < size && IsDigit(text[i]); ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return value;
}

// ---- Set-up

bool CBPlus::Init(bool sendAhead, bool allocate)
{
    BPlusState& s = m_state;
    s.recvLength = 0;
    s.window = 0;
    s.unacked = 0;
    s.oldest = 0;
    s.counter = 0;
    for (auto& slot : s.slots)
        slot = BPlusState::Slot{};
    s.sendAhead = sendAhead;
    // A block size already in force is kept: HandlePacket calls Init again after a transfer, and
    // the negotiated size outlives that call.
    if (s.bufferLength == 0)
        s.bufferLength = BPlusState::MAX_BUFFER;
    s.errorLimit = 10;
    s.fullQuote = false;
    // Back to the plain checksum and the default quote table; CRC comes into force again only
    // through another parameter exchange.
    s.crcMethod = false;
    ResetQuoteTable(s.quoteTable);
    if (allocate) {
        // The buffers always take the largest block, so a renegotiation never
        // needs new ones.
        s.send.assign(BPlusState::MAX_BUFFER, 0);
        s.recv.assign(BPlusState::MAX_BUFFER, 0);
    }
    return true;
}

// ---- Check values and quoting

void CBPlus::StartCheck()
{
    m_state.check = m_state.crcMethod ? 0xFFFF : 0;
}

void CBPlus::UpdateCheck(uint8_t byte)
{
    BPlusState& s = m_state;
    s.check = s.crcMethod ? CrcUpdate(s.check, byte) : ChecksumUpdate(static_cast<uint8_t>(s.check), byte);
}

bool CBPlus::PutQuoted(uint8_t byte)
{
    const BPlusState& s = m_state;
    if (!NeedsQuote(byte, s.quoteTable, s.fullQuote, s.highQuote))
        return PutByte(byte);
    return PutByte(DLE) && PutByte(QuotedForm(byte));
}

int CBPlus::GetRaw(bool timed)
{
    const int c = GetByte(timed ? Setup().packetTimeoutMs : 0);
    return c < 0 ? -1 : c;
}

// lastQuoted tells the caller how to read the byte: a bare ETX ends the packet, while an ETX that
// came quoted is data. It holds for the latest byte only, so it must be looked at before the next
// call.
int CBPlus::GetQuoted()
{
    int c = GetRaw(true);
    m_state.lastQuoted = false;
    if (c != DLE)
        return c;
    c = GetRaw(true);
    if (c < 0)
        return -1;
    m_state.lastQuoted = true;
    return UnquotedForm(static_cast<uint8_t>(c));
}

// ---- Packets out

bool CBPlus::SendAck()
{
    // The digit is the counter as it stands, so OnAccept must move the counter on first; at 7 the
    // host gets DLE '7'.
    const uint8_t ack[2] = {DLE, static_cast<uint8_t>('0' + m_state.counter)};
    return PutBytes(ack, sizeof ack);
}

// The check value covers the number, the data before quoting and the ETX, but not the leading DLE
// 'B'. Quoting and check value are worked out afresh on each call, so a packet sent again goes by
// the settings in force at that moment.
bool CBPlus::SendPacket(size_t length, int sequence, const uint8_t* data)
{
    StartCheck();
    EnableBuffering();
    const auto digit = static_cast<uint8_t>('0' + sequence);
    bool ok = PutByte(DLE) && PutByte('B') && PutByte(digit);
    UpdateCheck(digit);
    for (size_t i = 0; ok && i < length; ++i) {
        ok = PutQuoted(data[i]);
        UpdateCheck(data[i]);
    }
    ok = ok && PutByte(ETX);
    UpdateCheck(ETX);
    if (m_state.crcMethod)
        ok = ok && PutQuoted(static_cast<uint8_t>(m_state.check >> 8)) && PutQuoted(static_cast<uint8_t>(m_state.check));
    else
        ok = ok && PutQuoted(static_cast<uint8_t>(m_state.check));
    // Flush stands first so that it runs even when a byte could not be put.
    return Flush() && ok;
}

// Waits until at most limit packets are unacknowledged. A failure packet ends
// the wait: the host has given the transfer up and acknowledges nothing more,
// and what it sends next (its failure notice and prompt) is text for the
// patrol, which further waiting would swallow as line noise.
bool CBPlus::WaitForAcknowledgements(int limit)
{
    BPlusState& s = m_state;
    // SendDataPacket passes the window here before it adds its own packet: with window 0 the
    // previous packet must be acknowledged first, with 2 up to three packets are out together.
    // FlushSendAhead passes 0 and so waits for an empty ring.
    while (s.unacked > limit) {
        if (!ReadPacket(true, false, true, true))
            return false;
        if (s.result == BPlusResult::PacketReceived && s.ReceivedType() == 'F')
            return false;
    }
    return true;
}

bool CBPlus::SendDataPacket(size_t length)
{
    BPlusState& s = m_state;
    if (!WaitForAcknowledgements(s.window))
        return false;
    // The next free slot lies unacked places after the oldest, modulo the ring size. The slot
    // keeps its own copy, so the caller may refill s.send at once and ResendAll can still repeat
    // the same bytes.
    BPlusState::Slot& slot = s.slots[(s.oldest + s.unacked) % BPlusState::SLOTS];
    slot.data.assign(s.send.begin(), s.send.begin() + static_cast<std::ptrdiff_t>(length));
    slot.length = length;
    ++s.unacked;
    // Both directions share this counter: after packet 9 from the host is taken, the next one sent
    // from here is number 0.
    s.counter = (s.counter + 1) % 10;
    slot.sequence = s.counter;
    s.packetsSinceSend = 0;
    return SendPacket(length, slot.sequence, slot.data.data());
}

bool CBPlus::FlushSendAhead()
{
    return WaitForAcknowledgements(0);
}

void CBPlus::SendFailure(char code, const std::string& text)
{
    BPlusState& s = m_state;
    // Passing resend as false means that packets still out are waited for but not sent again.
    // While IsAborted holds, ReadPacket leaves at once, so a cancelled transfer sends its notice
    // without this wait.
    while (s.unacked > 0 && ReadPacket(true, false, false, false)) {
    }
    std::vector<uint8_t> data{'F', static_cast<uint8_t>(code)};
    data.insert(data.end(), text.begin(), text.end());
    // The failure packet bypasses the ring and leaves the counter unchanged, so ResendAll never
    // repeats it.
    SendPacket(data.size(), (s.counter + 1) % 10, data.data());
    // Takes in what the host still sends; the first call that brings no packet ends the loop, be
    // it an acknowledgement or too many errors.
    do {
        ReadPacket(true, false, false, false);
    } while (s.result == BPlusResult::PacketReceived);
}

void CBPlus::ProcessAck(int digit)
{
    BPlusState& s = m_state;
    s.lastAck = digit;
    // An acknowledgement covers the older packets too. With 7, 8 and 9 out, digit 8 is found at i
    // = 1, so oldest moves on by two and only 9 stays unacknowledged. A digit not in the ring
    // frees nothing.
    for (int i = s.unacked - 1; i >= 0; --i) {
        if (s.slots[(s.oldest + i) % BPlusState::SLOTS].sequence == digit) {
            s.oldest = (s.oldest + i + 1) % BPlusState::SLOTS;
            s.unacked -= i + 1;
            return;
        }
    }
}

bool CBPlus::ResendAll()
{
    BPlusState& s = m_state;
    // Oldest first and under their old numbers, because the receiver takes packets in sequence.
    for (int i = 0; i < s.unacked; ++i) {
        const BPlusState::Slot& slot = s.slots[(s.oldest + i) % BPlusState::SLOTS];
        if (!SendPacket(slot.length, slot.sequence, slot.data.data()))
            return false;
    }
    return true;
}

// ---- The packet wait

CBPlus::WaitState CBPlus::OnIdle(PacketWait& w)
{
    BPlusState& s = m_state;
    // The host keeps sending while this side's packets stay unanswered: ask.
    if (s.packetsSinceSend > s.window + 2 && s.unacked > 0) {
        // Cleared here, or the next idle pass would enquire again at once. With a window of 2 it
        // is the fifth packet accepted since the last send that leads here.
        s.packetsSinceSend = 0;
        s.result = BPlusResult::TooManyPackets;
        return WaitState::Enquire;
    }
    const int c = GetRaw(w.timed);
    if (c < 0) {
        if (!w.timed)
            return w.Finish(false);
        s.result = BPlusResult::TimedOut;
        return WaitState::Enquire;
    }
    switch (c) {
    case DLE: return WaitState::AfterDle;
    case NAK: return WaitState::Enquire;
    case ENQ: return WaitState::Acknowledge;
    case ETX:
        s.result = BPlusResult::StrayEtx;
        return WaitState::Reject;
    default: return WaitState::Idle;
    }
}

CBPlus::WaitState CBPlus::OnAfterDle(PacketWait& w)
{
    const int c = GetRaw(true);
    if (c < 0)
        return WaitState::Enquire;
    if (IsDigit(c))
        return OnAckDigit(w, c - '0');
    if (c == 'B')
        return WaitState::AfterLeadIn;
    if (c == ENQ)
        return WaitState::Acknowledge;
    return WaitState::Idle;  // ";" (wait) and anything else
}

CBPlus::WaitState CBPlus::OnAckDigit(PacketWait& w, int digit)
{
    BPlusState& s = m_state;
    // After ENQ ENQ the host repeats its acknowledgement: the second of the
    // same digit says it has nothing newer, so what is unacknowledged goes again.
    if (s.waitingAfterEnqEnq && digit == s.lastAck) {
        s.waitingAfterEnqEnq = false;
        return s.unacked == 0 ? w.Finish(true) : WaitState::Resend;
    }
    // The first digit after an enquiry frees packets and the wait goes on for its repeat. With 4
    // and 5 out and only 4 received by the host, the first '4' frees packet 4 and the second '4'
    // makes 5 go out again.
    ProcessAck(digit);
    return s.waitingAfterEnqEnq ? WaitState::Idle : w.Finish(true);
}

CBPlus::WaitState CBPlus::OnAfterLeadIn(PacketWait& w)
{
    const int c = GetRaw(true);
    if (c < 0)
        return WaitState::Reject;
    if (c == ENQ)
        return WaitState::Acknowledge;
    StartCheck();
    // Kept as the raw character and not judged yet; OnAccept compares it once the check value has
    // shown the packet intact.
    w.sequence = c;
    UpdateCheck(static_cast<uint8_t>(c));
    w.length = 0;
    return WaitState::Data;
}

CBPlus::WaitState CBPlus::OnData(PacketWait& w)
{
    BPlusState& s = m_state;
    const int c = GetQuoted();
    if (c < 0)
        return WaitState::Reject;
    if (!s.lastQuoted && c == ETX)
        return WaitState::Check1;
    if (!s.lastQuoted && c == ENQ)
        return WaitState::Acknowledge;
    // The limit includes the type byte: with blocks of 1,024 bytes it is 1,025, and one byte more
    // rejects the packet. Testing before the store keeps the index inside the receive buffer.
    if (w.length >= s.bufferLength) {
        s.result = BPlusResult::TooLong;
        return WaitState::Reject;
    }
    s.recv[w.length++] = static_cast<uint8_t>(c);
    UpdateCheck(static_cast<uint8_t>(c));
    return WaitState::Data;
}

// A check byte, possibly quoted; an unquoted ENQ there is the host asking.
CBPlus::WaitState CBPlus::OnCheckByte(PacketWait& w, WaitState next)
{
    w.c = GetQuoted();
    if (w.c < 0)
        return WaitState::Reject;
    if (!m_state.lastQuoted && w.c == ENQ)
        return WaitState::Acknowledge;
    return next;
}

CBPlus::WaitState CBPlus::OnVerify(PacketWait& w, bool crc)
{
    BPlusState& s = m_state;
    // Check2 has already added the first CRC byte, this adds the second; a CRC run over its own
    // two bytes ends at 0. The plain sum is compared directly instead, in its low eight bits.
    if (crc)
        UpdateCheck(static_cast<uint8_t>(w.c));
    const bool good = crc ? s.check == 0 : w.c == (s.check & 0xFF);
    if (good)
        return WaitState::Accept;
    s.result = crc ? BPlusResult::CrcError : BPlusResult::ChecksumError;
    return WaitState::Reject;
}

CBPlus::WaitState CBPlus::OnAccept(PacketWait& w)
{
    BPlusState& s = m_state;
    const int digit = w.sequence - '0';
    // With the counter at 9 the digit expected is 0. A failure packet is taken whatever its
    // number, so a host that is out of step can still end the transfer.
    if (digit == (s.counter + 1) % 10 || (w.length > 0 && s.recv[0] == 'F')) {
        ++s.packetsSinceSend;
        // Must come before SendAck, which takes its digit from the counter.
        s.counter = digit;
        if (w.acknowledge)
            SendAck();
        s.recvLength = w.length;
        s.result = BPlusResult::PacketReceived;
        return w.Finish(false);
    }
    if (digit == s.counter)
        return WaitState::Acknowledge;  // a repeat: taken once, acknowledged again
    s.result = BPlusResult::SequenceError;
    return WaitState::Reject;
}

CBPlus::WaitState CBPlus::OnEnquire(PacketWait& w)
{
    BPlusState& s = m_state;
    // With nothing unacknowledged an enquiry has nothing to settle, so the host gets a NAK
    // instead.
    if (s.unacked == 0)
        return WaitState::Reject;
    ++w.errors;
    s.waitingAfterEnqEnq = true;
    const uint8_t enqEnq[2] = {ENQ, ENQ};
    PutBytes(enqEnq, sizeof enqEnq);
    // No digit equals -1, so the first acknowledgement after the enquiry cannot pass for the
    // repeat, even when the same digit came shortly before.
    s.lastAck = -1;
    return WaitState::Idle;
}

CBPlus::WaitState CBPlus::Step(WaitState state, PacketWait& w)
{
    switch (state) {
    case WaitState::Idle: return OnIdle(w);
    case WaitState::AfterDle: return OnAfterDle(w);
    case WaitState::AfterLeadIn: return OnAfterLeadIn(w);
    case WaitState::Data: return OnData(w);
    case WaitState::Check1:
        // OnData returns at the ETX without adding it, so it enters the check value here, just as
        // SendPacket adds it on the way out.
        UpdateCheck(ETX);
        return OnCheckByte(w, m_state.crcMethod ? WaitState::Check2 : WaitState::VerifySum);
    case WaitState::Check2:
        UpdateCheck(static_cast<uint8_t>(w.c));
        return OnCheckByte(w, WaitState::VerifyCrc);
    case WaitState::VerifyCrc: return OnVerify(w, true);
    case WaitState::VerifySum: return OnVerify(w, false);
    case WaitState::Accept: return OnAccept(w);
    case WaitState::Reject:
        // Rejects and enquiries count towards errorLimit; repeating an acknowledgement does not.
        ++w.errors;
        PutByte(NAK);
        return WaitState::Idle;
    case WaitState::Acknowledge:
        SendAck();
        return WaitState::Idle;
    case WaitState::Enquire: return OnEnquire(w);
    case WaitState::Resend:
        if (!w.resend)
            return w.Finish(false);
        ResendAll();
        return WaitState::Idle;
    }
    return WaitState::Idle;
}

bool CBPlus::ReadPacket(bool timed, bool afterLeadIn, bool acknowledge, bool resend)
{
    BPlusState& s = m_state;
    // Cleared so that an earlier packet cannot pass for a new one: callers that need a packet test
    // s.result for PacketReceived.
    s.result = BPlusResult::None;
    s.recvLength = 0;
    PacketWait w;
    w.timed = timed;
    w.acknowledge = acknowledge;
    w.resend = resend;
    WaitState state = afterLeadIn ? WaitState::AfterLeadIn : WaitState::Idle;
    while (w.errors < s.errorLimit && !IsAborted()) {
        state = Step(state, w);
        if (w.ended)
            return w.result;
    }
    return false;
}

// ---- Transport parameters

uint8_t CBPlus::QuoteLevelByte() const
{
    // Finds the highest level that the quote table calls for. Just the six initial characters give
    // level 0 and byte 1, NUL raises that to level 1 and byte 0, 0x91 or 0x93 to level 2, and
    // other entries to level 3.
    int level = 0;
    for (int c = 0; c < 32; ++c) {
        const uint8_t entry = m_state.quoteTable[c];
        if (entry & QUOTE_LOW) {
            const bool initial = c == ETX || c == ENQ || c == DLE || c == XON || c == XOFF || c == NAK;
            level = std::max(level, c == 0 ? 1 : initial ? 0 : 3);
        }
        if (entry & QUOTE_HIGH)
            level = std::max(level, c + 0x80 == 0x91 || c + 0x80 == 0x93 ? 2 : 3);
    }
    static constexpr uint8_t kLevelByte[4] = {1, 0, 2, 3};
    return kLevelByte[level];
}

void CBPlus::ApplyParameters(const uint8_t* host, const uint8_t* mine)
{
    BPlusState& s = m_state;
    s.crcMethod = std::min<int>(host[4], 1) == 1;
    s.window = std::min<int>(host[2], mine[1]);
    // A short "+" leaves the block size field 0: the size in force stays, else
    // every data packet of the host would count as too long.
    const int units = host[3] == 0 ? mine[3] : std::min<int>(host[3], mine[3]);
    // The smaller block size wins, plus one for the type byte: 4 units against 8 give 4 * 128 + 1
    // = 513. The size can only stay or shrink, so the buffers Init allocated remain large enough.
    s.bufferLength = static_cast<size_t>(units) * 128 + 1;
}

void CBPlus::BuildParameters(uint8_t* mine) const
{
    const BPlusState& s = m_state;
    mine[0] = '+';
    mine[1] = s.sendAhead ? 2 : 0;
    mine[2] = 2;
    mine[3] = static_cast<uint8_t>((s.bufferLength - 1) / 128);
    mine[4] = 1;
    mine[6] = 0;
    // Two bit maps of 32 characters, highest bit first: character 17 sets 0x40 in byte 9 for the
    // low half and in byte 13 for the high half. Bits are or-ed in, so the caller must pass a
    // zeroed array.
    for (int c = 0; c < 32; ++c) {
        if (s.quoteTable[c] & QUOTE_LOW)
            mine[7 + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
        if (s.quoteTable[c] & QUOTE_HIGH)
            mine[11 + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
    }
    mine[15] = 2;
    mine[16] = 0;
    mine[17] = 1;
}

void CBPlus::MergeHostQuotes(const uint8_t* host)
{
    // Reads the same bit layout as BuildParameters writes. The host's characters are added to the
    // table and none is taken out, so the needs of both sides are met.
    for (int c = 0; c < 32; ++c) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (c % 8));
        if (host[7 + c / 8] & bit)
            m_state.quoteTable[c] |= QUOTE_LOW;
        if (host[11 + c / 8] & bit)
            m_state.quoteTable[c] |= QUOTE_HIGH;
    }
}

bool CBPlus::TransportParameters()
{
    BPlusState& s = m_state;
    uint8_t mine[PARAMETERS_SIZE] = {};
    BuildParameters(mine);
    // A short packet from the host reads as if padded with zeros.
    uint8_t host[PARAMETERS_SIZE] = {};
    // Copied before the reply goes out, since waiting for its acknowledgement may read another
    // packet into s.recv.
    std::memcpy(host, s.recv.data(), std::min(s.recvLength, PARAMETERS_SIZE));
    if (s.recvLength >= PARAMETERS_SIZE) {
        mine[5] = 1;
        MergeHostQuotes(host);
    } else {
        mine[5] = QuoteLevelByte();
    }
    s.fullQuote = true;
    s.highQuote = true;
    std::memcpy(s.send.data(), mine, PARAMETERS_SIZE);
    // The new settings apply only once the host has acknowledged the reply; until then both sides
    // still use the old check method and block size.
    const bool ok = SendDataPacket(PARAMETERS_SIZE) && FlushSendAhead();
    if (ok)
        ApplyParameters(host, mine);
    s.fullQuote = false;
    return ok;
}

// ---- Files

void CBPlus::AbortTransfer(std::FILE*& file)
{
    ReportText("Transfer abort acknowledged");
    SendFailure('A', "Transfer cancelled");
    CloseFile(file);
}

bool CBPlus::StartNewDownload(std::FILE*& file, std::string& path)
{
    CloseFile(file);
    NotifyStart();
    // The new download goes under a numbered name and leaves the earlier part alone; an empty
    // result keeps the name. The path is a reference, so ReceiveFile goes on with the name really
    // used.
    const std::string numbered = MakeNumberedFileName(path);
    if (!numbered.empty())
        path = numbered;
    ReportText(FormatStringId(IDS_RECOVERY_RENAMED, {path}));
    file = CreateNewPlainFile(path);
    if (file)
        return true;
    SendFailure('C', "Cannot create file");
    ReportText("Cannot create file");
    return false;
}

bool CBPlus::ReceiveLoop(std::FILE*& file, std::string& path)
{
    BPlusState& s = m_state;
    uint32_t done = 0;
    for (;;) {
        if (IsAborted()) {
            AbortTransfer(file);
            return false;
        }
        // The packet is acknowledged before its data reaches the disk, so a write error can be
        // told to the host only by a failure packet.
        ReadPacket(true, false, true, true);
        if (s.result != BPlusResult::PacketReceived)
            return false;
        const uint8_t* data = s.recv.data();
        const size_t length = s.recvLength;
        const uint8_t type = s.ReceivedType();
        const uint8_t sub = length > 1 ? data[1] : 0;
        if (type == 'N') {
            const size_t n = length - 1;
            if (n > 0 && std::fwrite(data + 1, 1, n, file) != n) {
                ReportText("Disk write error");
                SendFailure('I', "Disk write error");
                return false;
            }
            done += static_cast<uint32_t>(n);
            NotifyProgress(done);
        } else if (type == 'T' && sub == 'C') {
            // The host already has its acknowledgement, but data that cannot be flushed still
            // makes the download count as failed.
            return std::fflush(file) == 0;
        } else if (type == 'T' && sub == 'I') {
            const auto* text = reinterpret_cast<const char*>(data);
            const auto* nul = static_cast<const char*>(std::memchr(text + 3, 0, length > 3 ? length - 3 : 0));
            // The size is the number after the first zero byte from index 3 on. Without such a
            // byte the range is empty and the total becomes 0.
            const size_t at = nul ? static_cast<size_t>(nul - text) + 1 : length;
            SetTotalSize(ParseNumber(text + at, length - at));
            SetResumeOffset(m_nResumed);
        } else if (type == 'T' && sub == 'f') {
            // The host sends the whole file instead of the rest, so progress and resume offset
            // start from 0 again along with the new file.
            done = 0;
            m_nResumed = 0;
            if (!StartNewDownload(file, path))
                return false;
        } else if (type == 'F') {
            const auto* text = reinterpret_cast<const char*>(data);
            ReportText((m_nResumed ? "Can not resume transfer: " : "B protocol Failure: ") +
                       std::string(text + std::min<size_t>(2, length), text + length));
            return false;
        } else {
            ReportText("Unexpected packet type");
            SendFailure('N', "Unexpected packet type");
            return false;
        }
    }
}

bool CBPlus::RequestResume(std::FILE*& file)
{
    BPlusState& s = m_state;
    // The CRC runs on from block to block over the whole partial file, so the host can compare it
    // with its own first length bytes.
    uint16_t crc = 0xFFFF;
    uint32_t length = 0;
    std::vector<uint8_t> block(s.bufferLength - 1);
    for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
        if (IsAborted()) {
            AbortTransfer(file);
            return false;
        }
        crc = Crc16(block.data(), n, crc);
        length += static_cast<uint32_t>(n);
    }
    // Length and CRC in decimal: an empty partial file gives "Tr0 65535", since no byte changes
    // the starting value.
    const std::string request = "Tr" + std::to_string(length) + " " + std::to_string(crc);
    std::memcpy(s.send.data(), request.data(), request.size());
    if (!SendDataPacket(request.size()) || !FlushSendAhead())
        return false;
    // The C library requires a positioning call between reading and writing the same stream; this
    // one also puts the new data after the old.
    std::fseek(file, 0, SEEK_END);
    m_nResumed = length;
    ReportText(kPleaseWait);
    return true;
}

bool CBPlus::ReceiveFile(std::string name)
{
    if (!DownloadName(name)) {
        SendFailure('A', "Transfer cancelled");
        return false;
    }
    // With resume on, a plain file of the name is what an earlier download
    // left; otherwise the name is a free one and the file is made new.
    const bool resume = Setup().resume && IsPlainFile(name);
    std::FILE* file = resume ? OpenPlainFileForUpdate(name) : CreateNewPlainFile(name);
    if (!file) {
        SendFailure('C', "Cannot create file " + name);
        ReportText("Cannot create file " + name);
        return false;
    }
    m_nResumed = 0;
    // If the request fails, the file is closed but not removed, so the part already there is kept.
    if (resume && !RequestResume(file)) {
        CloseFile(file);
        ReportText("Can not resume transfer");
        return false;
    }
    // HandlePacket left the host's request unacknowledged. A new download acknowledges it here,
    // once the file is open; for a resumed one the "Tr" packet was the answer.
    if (!resume)
        SendAck();
    NotifyStart();
    const bool ok = ReceiveLoop(file, name);
    if (!ok) {
        // Without resume a partial file is of no use; with it, the next
        // download goes on from there.
        if (Setup().resume)
            CloseFile(file);
        else
            DropPartial(file, name);
        return false;
    }
    CloseFile(file);
    RecordReceivedPath(name);
    return true;
}

bool CBPlus::SendFile(std::string name)
{
    const std::string hostName = name;
    if (!UploadName(name)) {
        if (IsAborted()) {
            SendFailure('A', "Transfer cancelled");
        } else {
            ReportText("Cannot access file " + hostName);
            SendFailure('M', "Cannot access file " + hostName);
        }
        return false;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        ReportText("Cannot access file " + name);
        SendFailure('M', "Cannot access file " + name);
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell gives -1 on failure, which is shown as a total of 0.
    SetTotalSize(static_cast<uint32_t>(std::max(size, 0L)));
    NotifyStart();
    BPlusState& s = m_state;
    uint32_t done = 0;
    for (;;) {
        s.send[0] = 'N';
        const size_t n = std::fread(s.send.data() + 1, 1, s.bufferLength - 1, file);
        if (n == 0 && std::ferror(file)) {
            CloseFile(file);
            ReportText("Disk read error");
            SendFailure('I', "Disk read error");
            return false;
        }
        // Nothing read and no error means the end of the file; an empty file goes straight to the
        // closing "TC".
        if (n == 0)
            break;
        if (!SendDataPacket(n + 1)) {
            CloseFile(file);
            ReportText(ErrorText(BPlusResult::None));
            return false;
        }
        if (IsAborted()) {
            AbortTransfer(file);
            return false;
        }
        done += static_cast<uint32_t>(n);
        NotifyProgress(done);
    }
    CloseFile(file);
    s.send[0] = 'T';
    s.send[1] = 'C';
    if (!SendDataPacket(2)) {
        ReportText(ErrorText(BPlusResult::None));
        return false;
    }
    // The upload counts as done only when the host has acknowledged the closing packet too.
    return FlushSendAhead();
}

std::string CBPlus::ErrorText(BPlusResult sendResult)
{
    if (sendResult != BPlusResult::None) {
        SendFailure('E', "Protocol out of sequence");
        return "Protocol out of sequence";
    }
    // Works from the result and packet that the failed send left behind, so no other ReadPacket
    // may come between that send and this call.
    const BPlusState& s = m_state;
    if (s.result != BPlusResult::PacketReceived)
        return "Remote is not responding";
    if (s.ReceivedType() == 'F') {
        if (s.recvLength < 2)
            return "Empty error packet from remote";
        const auto* text = reinterpret_cast<const char*>(s.recv.data());
        return std::string(text + 1, text + 1 + std::min(s.recvLength - 1, kMaxHostText));
    }
    SendFailure('E', "Unexpected packet type");
    return "Unexpected packet type";
}

// ---- The command loop

bool CBPlus::HandlePacket(bool afterLeadIn)
{
    BPlusState& s = m_state;
    // Not acknowledged on receipt, because the answer depends on the type: parameters get a reply
    // packet, an upload an acknowledgement, and a download its answer in ReceiveFile.
    ReadPacket(true, afterLeadIn, false, true);
    if (s.result != BPlusResult::PacketReceived) {
        ReportText("Remote is not responding");
        return false;
    }
    const uint8_t type = s.ReceivedType();
    if (type == '+') {
        TransportParameters();
        return true;
    }
    if (type != 'T') {
        ReportText("Unexpected packet type");
        SendFailure('N', "Unexpected packet type");
        return false;
    }
    const uint8_t direction = s.recvLength > 1 ? s.recv[1] : 0;
    const uint8_t kind = s.recvLength > 2 ? s.recv[2] : 0;
    if (direction != 'D' && direction != 'U') {
        SendFailure('N', "Not implemented");
        ReportText("Invalid transfer direction");
        return false;
    }
    if (kind != 'A' && kind != 'B') {
        SendFailure('N', "Not implemented");
        ReportText("Invalid transfer type");
        return false;
    }
    // kind is 'A' or 'B' here, so at least three bytes arrived and the subtraction cannot go below
    // 0. "TDBlist.txt" gives the name "list.txt".
    const size_t nameLength = std::min(s.recvLength - 3, kMaxHostName);
    const std::string name(s.recv.begin() + 3, s.recv.begin() + 3 + static_cast<std::ptrdiff_t>(nameLength));
    bool ok = false;
    if (direction == 'U') {
        SendAck();
        ok = SendFile(name);
    } else {
        ok = ReceiveFile(name);
    }
    // Numbering and ring start afresh for the next command, while the allocated buffers are kept.
    Init(true, false);
    return ok;
}

bool CBPlus::Run()
{
    if (!Init(true, true))
        return false;
    HandlePacket(false);
    bool result = false;
    const uint32_t limit = Setup().commandTimeoutMs;
    for (;;) {
        const int c = GetByte(limit);
        // Silence for the whole limit ends the run as failed, even after a transfer that
        // succeeded.
        if (c < 0)
            return false;
        if (c == ENQ) {
            if (!PutBytes(kEnqAnswer, sizeof kEnqAnswer))
                return result;
        } else if (c == DLE) {
            // The lead-in is already read at this point, hence true. After any other byte both it
            // and the DLE are dropped.
            if (GetByte(limit) == 'B')
                result = HandlePacket(true);
        } else if (c == ESC) {
            const int next = GetByte(limit);
            if (next == 'I') {
                PutBytes(reinterpret_cast<const uint8_t*>(IDENTIFICATION), std::strlen(IDENTIFICATION));
            } else {
                // The ESC was not for the protocol, so it is handed on with the byte after it, in
                // the order received, and the run ends.
                PassChar(ESC);
                if (next >= 0)
                    PassChar(static_cast<uint8_t>(next));
                return result;
            }
        } else {
            PassChar(static_cast<uint8_t>(c));
            return result;
        }
    }
}
