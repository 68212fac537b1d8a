#include "platform/TcpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

enum class Phase { Connecting, Connected, Finished };

int PendingSocketError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int BytesWaiting(int fd)
{
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

}  // namespace

// One connection's descriptors and flags. The poller thread holds it too, so the
// descriptors are closed only when both the owner and the poller have let go:
// the poller never polls a descriptor number that was closed and maybe reused.
struct CTcpSocket::State {
    std::mutex mutex;
    std::condition_variable changed;
    int fd = -1;
    int wake = -1;  // eventfd that ends the poller's wait when the flags change
    Phase phase = Phase::Connecting;
    bool readArmed = true;   // a read notice may be given
    bool peerClosed = false; // the peer's end of the stream has been seen
    bool started = false;    // the owner has finished setting up the poller thread
    bool stop = false;
    bool pollerEnded = false;
    NoticeCallback notice;

    ~State()
    {
        if (fd >= 0)
            ::close(fd);
        if (wake >= 0)
            ::close(wake);
    }

    void Wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake, &one, sizeof one);
    }

    // What the poll result means, under the mutex; false when it gives no notice.
    bool Evaluate(short revents, SocketNotice* notice, int* error)
    {
        *error = 0;
        if (phase == Phase::Connecting) {
            if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
                return false;
            // Writable only says that the attempt is over; SO_ERROR says how it went.
            int result = PendingSocketError(fd);
            if (result == 0 && (revents & POLLERR))
                result = ECONNREFUSED;
            if (result == 0) {
                phase = Phase::Connected;
                *notice = SocketNotice::Connected;
            } else {
                phase = Phase::Finished;
                *notice = SocketNotice::ConnectFailed;
                *error = result;
            }
            return true;
        }
        if (phase != Phase::Connected)
            return false;
        if (revents & POLLERR) {
            phase = Phase::Finished;
            *notice = SocketNotice::Closed;
            *error = PendingSocketError(fd);
            if (*error == 0)
                *error = ECONNRESET;
            return true;
        }
        if (revents & (POLLRDHUP | POLLHUP))
            peerClosed = true;
        if (!readArmed)
            return false;
        if (peerClosed) {
            // The bytes the peer sent before closing are handed out before the close.
            if (BytesWaiting(fd) > 0) {
                readArmed = false;
                *notice = SocketNotice::Read;
            } else {
                phase = Phase::Finished;
                *notice = SocketNotice::Closed;
            }
            return true;
        }
        if (revents & POLLIN) {
            readArmed = false;
            *notice = SocketNotice::Read;
            return true;
        }
        return false;
    }

    // The descriptor and events to watch now; fd -1 watches nothing but the wake.
    pollfd Watch() const
    {
        pollfd p{-1, 0, 0};
        if (phase == Phase::Connecting) {
            p = {fd, POLLOUT, 0};
        } else if (phase == Phase::Connected) {
            if (readArmed)
                p = {fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
            else if (!peerClosed)
                p = {fd, POLLRDHUP, 0};
            // Else nothing: the end already seen would wake the poll again and again
            // until the owner reads.
        }
        return p;
    }
};

CTcpSocket::CTcpSocket() = default;

std::shared_ptr<CTcpSocket::State> CTcpSocket::CurrentState() const
{
    std::lock_guard lock(m_stateMutex);
    return m_state;
}

void CTcpSocket::SetState(std::shared_ptr<State> state)
{
    std::lock_guard lock(m_stateMutex);
    m_state = std::move(state);
}

CTcpSocket::~CTcpSocket()
{
    Close();
}

bool CTcpSocket::Connect(uint32_t address, uint16_t port, NoticeCallback notice, int* error)
{
    Close();
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    if (!notice || address == 0 || port == 0) {
        err = EINVAL;
        return false;
    }
    auto state = std::make_shared<State>();
    state->notice = std::move(notice);
    state->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (state->fd < 0) {
        err = errno;
        return false;
    }
    state->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->wake < 0) {
        err = errno;
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = port;
    target.sin_addr.s_addr = address;
    if (::connect(state->fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0
        && errno != EINPROGRESS && errno != EINTR) {
        err = errno;
        return false;
    }
    try {
        m_poller = std::thread(PollerLoop, state);
    } catch (const std::system_error&) {
        err = EAGAIN;
        return false;
    }
    SetState(state);
    {
        std::lock_guard lock(state->mutex);
        state->started = true;
    }
    state->changed.notify_all();
    return true;
}

bool CTcpSocket::IsOpen() const
{
    return CurrentState() != nullptr;
}

bool CTcpSocket::IsConnected() const
{
    const std::shared_ptr<State> state = CurrentState();
    if (!state)
        return false;
    std::lock_guard lock(state->mutex);
    return state->phase == Phase::Connected;
}

int CTcpSocket::Receive(void* buffer, size_t size, int* error)
{
    int dummy = 0;
    int& err = error ? *error : dummy;
    err = 0;
    const std::shared_ptr<State> state = CurrentState();
    if (!state) {
        err = ENOTCONN;
        return -1;
    }
    {
        std::lock_guard lock(state->mutex);
        if (state->phase == Phase::Connecting)
            return 0;
    }
    int result = 0;
    if (size > 0) {
        const ssize_t n = ::recv(state->fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) {
            result = static_cast<int>(std::min<ssize_t>(n, 0x7FFFFFFF));
        } else if (n == 0) {
            result = -1;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            err = errno;
            result = -1;
        }
    }
    RearmRead();
    return result;
}

void CTcpSocket::RearmRead()
{
    const std::shared_ptr<State> state = CurrentState();
    if (!state)
        return;
    {
        std::lock_guard lock(state->mutex);
        state->readArmed = true;
    }
    state->Wake();
}

SocketSendResult CTcpSocket::Send(const void* data, size_t size, uint32_t timeoutMs, size_t* sent, int* error)
{
    size_t dummySent = 0;
    int dummyError = 0;
    size_t& done = sent ? *sent : dummySent;
    int& err = error ? *error : dummyError;
    done = 0;
    err = 0;
    const std::shared_ptr<State> state = CurrentState();
    bool connected = false;
    if (state) {
        std::lock_guard lock(state->mutex);
        connected = state->phase == Phase::Connected;
    }
    if (!connected) {
        err = ENOTCONN;
        return SocketSendResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (done < size) {
        const ssize_t n = ::send(state->fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return SocketSendResult::TimedOut;
            pollfd p{state->fd, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, SEND_SLICE_MS)));
            if (m_sendWaitHook)
                m_sendWaitHook();
            if (CurrentState() != state) {  // closed meanwhile (by the hook, or by the owner)
                err = ENOTCONN;
                return SocketSendResult::Failed;
            }
            continue;
        }
        // Anything else (reset, broken pipe, not connected) is a lost connection:
        // trying again would never end.
        err = n < 0 ? errno : EIO;
        return SocketSendResult::Failed;
    }
    return SocketSendResult::Sent;
}

void CTcpSocket::SetSendWaitHook(std::function<void()> hook)
{
    m_sendWaitHook = std::move(hook);
}

void CTcpSocket::Close()
{
    std::shared_ptr<State> state;
    {
        std::lock_guard lock(m_stateMutex);
        state = std::move(m_state);
        m_state = nullptr;
    }
    if (!state) {
        if (m_poller.joinable())
            m_poller.join();
        return;
    }
    {
        std::lock_guard lock(state->mutex);
        state->stop = true;
    }
    state->Wake();
    if (!m_poller.joinable())
        return;
    if (m_poller.get_id() == std::this_thread::get_id()) {
        // Inside a notice: the poller ends as soon as the callback returns, and
        // its hold on the state closes the socket then.
        m_poller.detach();
        return;
    }
    bool ended;
    {
        std::unique_lock lock(state->mutex);
        ended = state->changed.wait_for(lock, std::chrono::milliseconds(CLOSE_WAIT_MS),
                                        [&] { return state->pollerEnded; });
    }
    if (ended) {
        m_poller.join();
    } else {
        // A callback still runs; end the connection now and let the poller
        // release the descriptor when it returns.
        ::shutdown(state->fd, SHUT_RDWR);
        m_poller.detach();
    }
}

void CTcpSocket::PollerLoop(std::shared_ptr<State> state)
{
    {
        // Connect sets this right after the thread object exists, so that a Close
        // from inside the first notice finds it; no one else is waited for here.
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->started || state->stop; });
    }
    for (;;) {
        pollfd fds[2] = {{state->wake, POLLIN, 0}, {-1, 0, 0}};
        {
            std::lock_guard lock(state->mutex);
            if (state->stop)
                break;
            fds[1] = state->Watch();
        }
        // The time-out only bounds the wait; every change of the flags wakes it.
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t ignored = ::read(state->wake, &count, sizeof count);
        }
        SocketNotice notice = SocketNotice::Read;
        int error = 0;
        NoticeCallback callback;
        {
            std::lock_guard lock(state->mutex);
            if (state->stop)
                break;
            if (fds[1].fd < 0 || !state->Evaluate(fds[1].revents, &notice, &error))
                continue;
            callback = state->notice;
        }
        callback(notice, error);
    }
    {
        std::lock_guard lock(state->mutex);
        state->pollerEnded = true;
    }
    state->changed.notify_all();
}
