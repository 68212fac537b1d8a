#pragma once
// A TCP client socket that never blocks its owner, with notices from a poller
// thread of its own.
//
// Connect starts a non-blocking connect and returns at once. The poller thread
// then reports, through the notice callback:
//   Connected      the connect succeeded (its outcome is checked, never assumed);
//   ConnectFailed  the connect failed (error: the errno value, e.g. ECONNREFUSED);
//   Read           bytes are waiting. Only one read notice is outstanding: the
//                  next comes only after the owner has called Receive again, and
//                  then only when bytes are (still) waiting;
//   Closed         the peer closed (error 0) or the connection broke (errno).
//                  After an orderly close by the peer the bytes it sent before
//                  are handed out first: Closed comes once none is left unread.
// Each kind but Read comes at most once per connection. The callback runs on the
// poller thread, so the owner turns it into something its own thread picks up
// (the document posts a message to the UI thread). It must not wait for the
// owner's thread while that thread may be closing the socket.
//
// Close may be called at any time, from the owner's thread or from inside the
// callback: after it has returned no further notice is delivered. Send and
// RearmRead may run on another thread (a file transfer) while the owner closes:
// they then fail or do nothing, and the descriptor stays valid while they use it. The socket is
// released only once the poller no longer looks at it, so a closed descriptor
// number is never polled or reused under the poller.
//
// Send waits for room only up to a time-out given by the caller (a bounded wait,
// no send queue): partial writes continue where they stopped, a full socket
// buffer is waited out in short slices (calling the wait hook between them), and
// any error other than "would block" ends the send as a lost connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum class SocketNotice { Connected, ConnectFailed, Read, Closed };

enum class SocketSendResult { Sent, TimedOut, Failed };

class CTcpSocket {
public:
    using NoticeCallback = std::function<void(SocketNotice notice, int error)>;

    // How long Close waits for the poller to let go of the socket (it normally
    // does so at once; only a callback that is still running can hold it up).
    static constexpr uint32_t CLOSE_WAIT_MS = 2000;
    // Longest single wait for room inside Send, between calls of the wait hook.
    static constexpr uint32_t SEND_SLICE_MS = 50;

    CTcpSocket();
    ~CTcpSocket();  // closes
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Starts connecting to the IPv4 address and port (both in network order) and
    // nothing else: no bind, no other address. An open socket is closed first.
    // false (with the errno value in *error) when the connect failed at once or
    // could not start; true when its outcome will come as a notice.
    bool Connect(uint32_t address, uint16_t port, NoticeCallback notice, int* error = nullptr);

    bool IsOpen() const;       // from Connect until Close
    bool IsConnected() const;  // the Connected notice has come and the line has not ended

    // Reads what is waiting, up to size bytes, without waiting, and re-arms the
    // read notice. Bytes read (> 0); 0 when nothing is waiting; -1 when the
    // connection has ended (*error: 0 for the peer's orderly close, else errno).
    int Receive(void* buffer, size_t size, int* error = nullptr);
    // Re-arms the read notice without reading, for an owner that had to pass a
    // read notice by (it comes again at once when bytes are waiting, so call it
    // only when ready to read).
    void RearmRead();

    // Sends all bytes, waiting for room at most timeoutMs in all. *sent says how
    // many went out (also on time-out and failure); *error holds errno on failure.
    SocketSendResult Send(const void* data, size_t size, uint32_t timeoutMs, size_t* sent = nullptr,
                          int* error = nullptr);
    // Called between the slices of a wait for room (the owner's thread may serve
    // its pending work there). It must not send on or close this socket.
    void SetSendWaitHook(std::function<void()> hook);

    void Close();

private:
    struct State;
    static void PollerLoop(std::shared_ptr<State> state);
    // The connection's state as it stands now; none once closed.
    std::shared_ptr<State> CurrentState() const;
    void SetState(std::shared_ptr<State> state);

    mutable std::mutex m_stateMutex;  // guards m_state itself, not what it points to
    std::shared_ptr<State> m_state;
    std::thread m_poller;
    std::function<void()> m_sendWaitHook;
};
