/*
 * Gives timed reads and writes on a descriptor that the object owns and closes. Reset makes the
 * descriptor non-blocking, so that waiting happens in poll, where it can be limited. Read makes
 * one attempt and may return early with nothing, while WriteAll repeats until all bytes are taken
 * or its deadline passes.
 */
#include "testhost/FdStream.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

CFdStream::CFdStream(int fd)
{
    Reset(fd);
}

CFdStream::~CFdStream()
{
    Close();
}

void CFdStream::Reset(int fd)
{
    Close();
    m_fd = fd;
    if (m_fd >= 0) {
        const int flags = fcntl(m_fd, F_GETFL);
        fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
        struct stat st {};
        // Remembered for WriteAll: send with MSG_NOSIGNAL works on sockets only, and a pty needs
        // write.
        m_isSocket = fstat(m_fd, &st) == 0 && S_ISSOCK(st.st_mode);
    }
}

void CFdStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int CFdStream::Read(char* buf, size_t max, uint32_t timeoutMs)
{
    if (m_fd < 0)
        return -1;
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    // A signal cut the wait short; this counts as nothing received, not as a lost peer.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    const ssize_t n = ::read(m_fd, buf, max);
    if (n > 0)
        return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return -1;  // end of stream, or EIO on a pty whose other side has gone
}

bool CFdStream::WriteAll(const char* data, size_t n, uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        if (m_fd < 0)
            return false;
        // A client that has gone must not kill the test with SIGPIPE.
        const ssize_t w = m_isSocket ? ::send(m_fd, data, n, MSG_NOSIGNAL) : ::write(m_fd, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Measured against one fixed deadline, so a reader that takes a few bytes at a time cannot
        // prolong the call.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}
