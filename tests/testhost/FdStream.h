#pragma once
// A file descriptor the host talks over (a connected socket or a pty master),
// with reads and writes that never wait longer than they are told to.

#include <cstddef>
#include <cstdint>

class CFdStream {
public:
    CFdStream() = default;
    explicit CFdStream(int fd);
    ~CFdStream();
    CFdStream(const CFdStream&) = delete;
    CFdStream& operator=(const CFdStream&) = delete;

    void Reset(int fd);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // >0 bytes read, 0 when nothing came within the time-out, -1 when the other
    // end has gone (or the descriptor failed).
    int Read(char* buf, size_t max, uint32_t timeoutMs);
    // Writes all bytes in one go where the kernel takes them; false when the
    // other end has gone or does not take them within the time-out.
    bool WriteAll(const char* data, size_t n, uint32_t timeoutMs);

private:
    int m_fd = -1;
    bool m_isSocket = false;
};
