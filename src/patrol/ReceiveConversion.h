#pragma once
// The one pass every received block makes on the UI thread before anybody else
// sees it: telnet commands taken out, the bytes written onto the terminal's
// lines, and the text that the engine's waits match and the raw log records
// produced. That text holds what the screen shows: double-byte pairs whole, CR,
// LF, BS and TAB kept, other control bytes dropped, IAC IAC as one 0xFF.
//
// The conversion owns none of its surroundings: the ring and the raw log are the
// document's, and the steps that reach the line, the telnet protocol, the main
// window and the transfer come in as hooks, so the conversion can be tested
// alone. UI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

class CTermRing;
class CRawLog;

// The filter's verdicts, as the telnet protocol's receive filter gives them.
inline constexpr int RECV_FILTER_DATA = 0;     // an ordinary data byte
inline constexpr int RECV_FILTER_DROP = 1;     // part of a telnet command
inline constexpr int RECV_FILTER_DATA_FF = 2;  // the data byte 0xFF (IAC IAC)

inline constexpr int32_t IDS_BELL_RECEIVED = 16845;  // "ﾋﾞｰﾌﾟ音を受信しました"

struct ReceiveHooks {
    // The telnet line's receive filter, one byte at a time (RECV_FILTER_...);
    // none on a serial line, where every byte is data.
    std::function<int(uint8_t)> telnetFilter;
    // The host rang the bell: the main window's status line shows IDS_BELL_RECEIVED.
    std::function<void()> bell;
    // Sends bytes on the line (the answer to the host's ENQ).
    std::function<bool(const uint8_t* data, size_t size)> sendBytes;
    // The host asked for a B-Plus transfer; called after the answer went out.
    std::function<void()> startTransfer;
};

class CReceiveConversion {
public:
    // The receive path's output for the 12800-byte staging buffer; twice its size,
    // so received blocks never meet the bound.
    static constexpr size_t RECEIVE_OUTPUT_SIZE = 25600;
    // The answer to ENQ at the end of a block: DLE "+" "+" DLE "0".
    static constexpr uint8_t ENQ_ANSWER[5] = {0x10, 0x2B, 0x2B, 0x10, 0x30};

    // The raw log may be none.
    CReceiveConversion(CTermRing& ring, CRawLog* log);

    void SetHooks(ReceiveHooks hooks) { m_hooks = std::move(hooks); }

    // Converts n received bytes: the screen lines change and send their hints,
    // out receives at most cap bytes of text (0-terminated when room remains, the
    // 0 not counted), and the raw log records them. Bytes that do not fit in out
    // still reach the screen. Returns the number of bytes in out.
    size_t ConvertReceived(char* out, size_t cap, const void* in, size_t n);
    // A text of this side (the telnet negotiation log) on the terminal and in the
    // raw log, not for the engine. It is not taken for line bytes: it passes no
    // telnet filter and starts no transfer, and a double-byte character that a
    // received block left half done waits for its second byte unharmed.
    void ShowLocalText(const char* text, size_t n);
    // Bytes that a transfer took off the line and gave back: converted as line
    // bytes for the screen and the engine, but the telnet filter saw them already
    // and a transfer that has just ended is not started again.
    size_t ConvertReturned(char* out, size_t cap, const void* in, size_t n);

private:
    size_t Convert(char* out, size_t cap, const uint8_t* in, size_t n, bool fromLine);
    void AnswerEnq();

    CTermRing& m_ring;
    CRawLog* m_log;
    ReceiveHooks m_hooks;
    int m_depth = 0;  // conversions under way: a local text may arrive from inside one
};
