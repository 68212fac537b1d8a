#pragma once
// A serial device (a modem port, a USB adapter or a pseudo-terminal) opened in raw
// mode, without becoming the controlling terminal, and driven without blocking.
// Everything that knows termios and the modem-line ioctls lives behind this class.
//
// Threads: one object is shared by the line's owner (writes, DTR, break, purge,
// queue counts), the reader thread (the comm-event wait, reads, modem lines,
// close) and a transfer thread (reads, writes). Every call is safe against the
// others; Close() ends every wait in progress first, then closes the device.
// Only one comm-event wait may be in progress at a time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

enum class SerialResult {
    Ok,
    NotFound,         // no such device
    AccessDenied,     // no permission to open it
    Busy,             // in use by another opener, or a comm-event wait runs already
    NotATerminal,     // the path is not a serial device
    InvalidArgument,  // empty path, speed 0, port already open
    Refused,          // the device would not take the settings; the old ones stay
    Failed,           // settings refused and the old ones could not be restored
    NotSupported,     // the device has no such line or signal (a pseudo-terminal)
    Closed,           // the port is not open, or was closed during the call
    TimedOut,
    Cancelled,        // the comm-event wait ended because the event mask was set
    Aborted,          // a purge ended the read or write
    Hangup,           // the device went away or the other end closed
    CarrierLost,      // the carrier dropped during an output-queue wait
    IoError,
};

const char* SerialResultText(SerialResult result);

enum class SerialFlow { None, RtsCts, XonXoff };

// The access points' "Flow" value: 1 RTS/CTS, 2 XON/XOFF, anything else none.
SerialFlow SerialFlowFromSetting(int32_t flow);

struct SerialSettings {
    uint32_t baudRate = 38400;  // any speed the driver takes, not only the standard ones
    SerialFlow flow = SerialFlow::None;
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

// The usual five comm time-outs, all in milliseconds. Reads never wait without
// bound: with no total read time-out a read returns what is waiting at once.
// Writes always have a bound: with no total write time-out kDefaultWriteTimeoutMs.
struct SerialTimeouts {
    uint32_t readIntervalMs = 0;         // after the first byte, keep reading while the next comes within this
    uint32_t readTotalMultiplierMs = 0;  // per byte asked for
    uint32_t readTotalConstantMs = 0;
    uint32_t writeTotalMultiplierMs = 0;  // per byte written
    uint32_t writeTotalConstantMs = 0;
};

// Events of the comm-event wait.
inline constexpr uint32_t SERIAL_EV_RXCHAR = 0x0001;   // input is waiting
inline constexpr uint32_t SERIAL_EV_TXEMPTY = 0x0004;  // output written since the last report has left the queue
inline constexpr uint32_t SERIAL_EV_RLSD = 0x0020;     // the carrier-detect line changed

// Modem input lines.
inline constexpr uint32_t SERIAL_LINE_CTS = 0x0010;
inline constexpr uint32_t SERIAL_LINE_DSR = 0x0020;
inline constexpr uint32_t SERIAL_LINE_RING = 0x0040;
inline constexpr uint32_t SERIAL_LINE_RLSD = 0x0080;  // carrier detect

// Queues for Purge().
inline constexpr uint32_t SERIAL_PURGE_INPUT = 0x0001;
inline constexpr uint32_t SERIAL_PURGE_OUTPUT = 0x0002;

enum class CarrierState { Off, On, Unknown };

class CSerialPort {
public:
    static constexpr uint32_t kDefaultWriteTimeoutMs = 5000;
    // Close() gives queued output this long to leave before it discards the rest,
    // so that closing a line stopped by flow control never hangs.
    static constexpr uint32_t kCloseDrainMs = 500;

    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device for reading and writing, not shared with other openers,
    // and puts it in raw mode with the line's modem-control lines ignored for
    // I/O (the carrier is watched, not obeyed). Speed and flow stay as they were
    // until Configure().
    SerialResult Open(const std::string& devicePath);
    void Close();
    bool IsOpen() const;
    // Calls under way on this port from any thread, and whether one of them is
    // a comm-event wait that a re-arm or a close would now end: what a test
    // waits for before it acts on a call that blocks.
    int CallsInProgress() const;
    bool IsEventWaitInProgress() const;
    // A Write() is under way that has noted the purge count a purge ends it by.
    bool IsWriteInProgress() const;
    std::string DevicePath() const;

    // Speed, 8 data bits, no parity, one stop bit, the flow control chosen. When
    // the device refuses, the settings it had are put back (Refused); when even
    // that fails the port is unusable (Failed) and the caller should close it.
    SerialResult Configure(const SerialSettings& settings);
    SerialResult GetSettings(SerialSettings& settings) const;
    SerialResult SetTimeouts(const SerialTimeouts& timeouts);
    SerialTimeouts Timeouts() const;

    SerialResult SetDtr(bool on);
    SerialResult SetBreak(bool on);
    // The modem input lines (SERIAL_LINE_*); NotSupported when the device reports none.
    SerialResult GetModemLines(uint32_t& lines) const;
    // Unknown when the device reports no modem lines (a pseudo-terminal) or is closed.
    CarrierState Carrier() const;

    // Bytes waiting to be read and bytes queued but not yet sent.
    SerialResult QueueCounts(size_t& input, size_t& output) const;
    // Discards the queues named (SERIAL_PURGE_*) and ends a read or write in
    // progress on them with Aborted.
    SerialResult Purge(uint32_t queues);

    // Writes all bytes, waiting for room within the write time-out. On TimedOut,
    // Aborted, Closed or Hangup, written tells how many went out before.
    SerialResult Write(const void* data, size_t size, size_t& written);
    // Reads what is waiting, up to size bytes, within the read time-outs. Ok with
    // fewer bytes (or none) when the time-outs end the read.
    SerialResult Read(void* buffer, size_t size, size_t& received);
    // Waits until no more than limit bytes are queued for output. CarrierLost when
    // the carrier was on at the start and drops meanwhile.
    SerialResult WaitOutputQueue(size_t limit, uint32_t timeoutMs);

    // Arms the events (SERIAL_EV_*) of the comm-event wait. A wait in progress
    // ends with Cancelled, so setting the same mask again wakes the reader and an
    // empty mask disarms it.
    SerialResult SetEventMask(uint32_t mask);
    uint32_t EventMask() const;
    // Waits until an armed event is there (events tells which), the mask is set
    // (Cancelled; also at once when the mask is empty), the port is closed
    // (Closed), the device goes away (Hangup) or the time-out passes. Input that
    // is already waiting counts as an event, so a byte that came just before the
    // wait is never missed.
    SerialResult WaitCommEvent(uint32_t& events, uint32_t timeoutMs);

    // The system error of the latest failure on this port and a text with what
    // failed, for the event log.
    int LastSystemError() const;
    std::string LastErrorText() const;

private:
    class Use;
    struct Handles {
        int fd = -1;
        int wakeFd = -1;
        int closeFd = -1;
    };

    bool Acquire(Handles& handles) const;
    void Release() const;
    void Fail(const char* what, int error) const;
    uint32_t PendingEvents(int fd, uint32_t mask);
    bool ReadLines(int fd, uint32_t& lines) const;

    std::mutex m_openMutex;  // Open() and Close() one at a time
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_idle;  // m_users reached 0
    Handles m_handles;
    std::string m_path;
    mutable int m_users = 0;
    bool m_closing = false;
    bool m_linesSupported = false;
    bool m_waiting = false;  // a comm-event wait is in progress
    bool m_waitArmed = false;  // and has noted the arm count that ends it
    bool m_writeArmed = false;  // a write has noted the purge count that ends it
    uint32_t m_mask = 0;
    uint64_t m_armCount = 0;  // bumped by SetEventMask: ends the wait in progress
    uint32_t m_lastLines = 0;  // modem lines as last reported, for SERIAL_EV_RLSD
    uint64_t m_readAborts = 0;
    uint64_t m_writeAborts = 0;
    SerialTimeouts m_timeouts;
    std::atomic<bool> m_txPending{false};
    std::mutex m_writeMutex;  // the bytes of one Write() are never interleaved with another's

    mutable std::mutex m_errorMutex;
    mutable int m_lastError = 0;
    mutable std::string m_lastErrorText;
};
