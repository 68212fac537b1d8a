#pragma once
// The document's line block: the state of the serial line or socket that the UI
// thread, the serial reader thread and the transfer thread share, with the
// staging buffer the reader fills and the buffer of bytes waiting to be sent.
// m_csPort guards the staging buffer and its count, and is taken alone (never
// together with the engine lock of the host block or a list lock). The flags
// are atomic because the three threads read them without the lock.
//
// The reader thread and the UI thread take turns through m_hRunEvent: the
// reader resets it before it tells the main window that bytes (or a carrier
// change) wait, and looks for input again only once the UI thread has set it.
//
// The block owns the reader thread's object, so the object can never go while
// the thread runs: StopReader() asks the thread to end and joins it, and the
// destructor does the same.

#include "platform/SerialPort.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CMessageQueue;

// The queue of the main window when the caller is its thread, else none: a
// join there of a thread of the line (the reader, a transfer) must serve that
// thread's sends, or the two wait for each other.
CMessageQueue* QueueOfThisThread();

struct CommPort {
    static constexpr size_t STAGING_SIZE = 12800;
    static constexpr size_t SEND_SIZE = 2000;
    static constexpr int INVALID_HANDLE = -1;
    // The driver queues are 12800 bytes; at least 16 stay free so that a write
    // never meets a full queue.
    static constexpr size_t OUTPUT_QUEUE_LIMIT = 12784;
    // The transfer mode while a transfer owns the line.
    static constexpr int32_t TRANSFER_MODE_BINARY = 3;

    CommPort() = default;
    ~CommPort();  // stops and joins the reader thread, closes the port
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // The serial port, or the port of a telephony call; closed when there is
    // none. The reader thread closes it when it ends.
    CSerialPort m_hComm;
    int m_hSocket = INVALID_HANDLE;  // the telnet socket

    std::atomic<bool> m_bStop{false};      // asks the reader thread to end
    std::atomic<bool> m_bTransfer{false};  // a transfer owns the received bytes
    std::atomic<bool> m_bTelnet{false};    // the transfer runs over telnet
    std::atomic<bool> m_bAbort{false};     // the line went offline or was hung up

    CCriticalSection m_csPort;
    CEvent m_hRecvEvent{true, false};    // bytes were staged
    CEvent m_hInWaitEvent{true, false};  // the reader waits for a line event
    CEvent m_hRunEvent{true, true};      // the reader may look for input again
    // The reader waits here before it touches the port, so the opener can set
    // the port up (DTR) first; set once, and by a stop.
    CEvent m_hStartGate{true, false};

    // Progress of the running transfer.
    std::atomic<uint32_t> m_nXferDone{0};
    std::atomic<uint32_t> m_nXferResumed{0};
    std::atomic<uint32_t> m_nXferTotal{0};

    // Filled by the reader up to STAGING_SIZE; it stops reading at the bound until
    // the UI thread has taken the bytes.
    char m_abStaging[STAGING_SIZE] = {};
    int32_t m_nStaged = 0;

    // Output waits for room once this many bytes would be queued. The default fits
    // the 12800-byte driver queue the program asks for; a device whose driver
    // queue is smaller may be given its own figure.
    size_t m_nOutputLimit = OUTPUT_QUEUE_LIMIT;

    // Bytes collected for one write while buffering is on (UI thread only).
    char m_szSend[SEND_SIZE] = {};
    int32_t m_nSend = 0;

    // ---- The reader thread
    // Starts body at the lowest priority, held at m_hStartGate until
    // ReleaseReader(). false when a reader still exists or the start failed.
    bool StartReader(std::function<int(CommPort&)> body);
    void ReleaseReader() { m_hStartGate.SetEvent(); }
    bool HasReader() const { return m_pReader != nullptr; }
    bool IsStoppingReader() const { return m_bStopping; }
    bool IsReaderRunning() const { return m_pReader && m_pReader->IsRunning(); }
    // Asks the reader to end, wakes every wait it may be in and joins it. On the
    // UI thread the join serves the sends to the main window meanwhile, so a
    // reader blocked in its first (sent) notice can finish it. The reader's own
    // waits are short, so it always ends; if it has not after a few rounds the
    // port is closed under it, which ends any call it is in. The thread object is
    // deleted only after the join.
    void StopReader();
    // The reader's result once it has ended: 0, or 1 when it could not arm the port.
    int ReaderResult() const { return m_nReaderResult.load(); }

private:
    bool JoinReader(uint32_t timeoutMs);

    std::unique_ptr<CThread> m_pReader;
    // A stop serves the main window's sends while it joins; a handler among them
    // that stops the reader again leaves the join to the stop already running.
    bool m_bStopping = false;
    std::atomic<int> m_nReaderResult{0};
};
