#include "patrol/ReceiveConversion.h"

#include "patrol/RawLog.h"
#include "platform/Cp932.h"
#include "store/TermRing.h"

#include <vector>

namespace {

constexpr uint8_t BEL = 0x07;
constexpr uint8_t BS = 0x08;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t ENQ = 0x05;

// The output of one conversion, bounded by its buffer.
class Output {
public:
    Output(char* out, size_t cap) : m_out(out), m_cap(cap) {}
    void Put(uint8_t b)
    {
        if (m_count < m_cap)
            m_out[m_count++] = static_cast<char>(b);
    }
    // A double-byte character goes in whole or not at all.
    void PutPair(uint8_t lead, uint8_t trail)
    {
        if (m_cap - m_count >= 2) {
            m_out[m_count++] = static_cast<char>(lead);
            m_out[m_count++] = static_cast<char>(trail);
        }
    }
    size_t Finish()
    {
        if (m_count < m_cap)
            m_out[m_count] = 0;
        return m_count;
    }
    const char* Data() const { return m_out; }

private:
    char* m_out;
    size_t m_cap;
    size_t m_count = 0;
};

}  // namespace

CReceiveConversion::CReceiveConversion(CTermRing& ring, CRawLog* log) : m_ring(ring), m_log(log) {}

size_t CReceiveConversion::ConvertReceived(char* out, size_t cap, const void* in, size_t n)
{
    return Convert(out, cap, static_cast<const uint8_t*>(in), n, true);
}

void CReceiveConversion::ShowLocalText(const char* text, size_t n)
{
    const uint8_t pending = m_ring.GetPendingLead();
    m_ring.SetPendingLead(0);
    // Never longer than the text: every byte gives at most one byte of output.
    std::vector<char> scratch(n + 1);
    Convert(scratch.data(), scratch.size(), reinterpret_cast<const uint8_t*>(text), n, false);
    m_ring.SetPendingLead(pending);
}

size_t CReceiveConversion::ConvertReturned(char* out, size_t cap, const void* in, size_t n)
{
    return Convert(out, cap, static_cast<const uint8_t*>(in), n, false);
}

void CReceiveConversion::AnswerEnq()
{
    // Without the answer the host never starts sending, so a transfer started
    // anyway would only wait for its time-out on a line that is gone.
    if (m_hooks.sendBytes && !m_hooks.sendBytes(ENQ_ANSWER, sizeof ENQ_ANSWER))
        return;
    if (m_hooks.startTransfer)
        m_hooks.startTransfer();
}

size_t CReceiveConversion::Convert(char* out, size_t cap, const uint8_t* in, size_t n, bool fromLine)
{
    Output text(out, out ? cap : 0);
    m_ring.BeginConversion(m_depth > 0);
    ++m_depth;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = in[i];
        if (fromLine && m_hooks.telnetFilter) {
            const int verdict = m_hooks.telnetFilter(b);
            if (verdict == RECV_FILTER_DROP)
                continue;
            if (verdict == RECV_FILTER_DATA_FF) {
                text.Put(0xFF);  // for the engine only: the screen has no glyph for it
                continue;
            }
        }
        if (const uint8_t lead = m_ring.GetPendingLead()) {
            m_ring.SetPendingLead(0);
            if (IsSjisTrailByte(b)) {
                m_ring.PutPair(lead, b);
                text.PutPair(lead, b);
                continue;
            }
            // A lead byte without its second byte (a host cutting a line inside a
            // character): it is dropped, and the byte after it keeps its meaning,
            // so a CR or LF there still ends the line.
        }
        if (IsSjisLeadByte(b)) {
            m_ring.SetPendingLead(b);
            continue;
        }
        if (b >= 0x20) {
            m_ring.PutChar(b);
            text.Put(b);
            continue;
        }
        switch (b) {
        case CR:
            m_ring.CarriageReturn();
            text.Put(b);
            break;
        case LF:
            m_ring.LineFeed();
            text.Put(b);
            break;
        case BEL:
            if (m_hooks.bell)
                m_hooks.bell();
            break;
        case BS:
            if (m_ring.Backspace())
                text.Put(b);
            break;
        case TAB:
            m_ring.Tab();
            text.Put(b);
            break;
        case ENQ:
            // Only as a block's last byte is ENQ the host's transfer request; in
            // the middle of a block it is noise like any other control byte.
            if (fromLine && i + 1 == n)
                AnswerEnq();
            break;
        default:
            break;  // ESC and the other control bytes are not shown
        }
    }
    --m_depth;
    m_ring.EndConversion();
    const size_t count = text.Finish();
    if (m_log && m_log->IsOpen() && count > 0)
        m_log->WriteLog(text.Data(), count);
    return count;
}
