#include "store/DiskBodyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CDiskBodyFile::Open()
{
    if (m_fd >= 0)
        return true;
    // TODO: the member is told of a failure here once the message boxes exist.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    return m_fd >= 0;
}

bool CDiskBodyFile::OpenOrCreate()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return m_fd >= 0;
}

void CDiskBodyFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CDiskBodyFile::GetLength(uint64_t& length)
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    length = static_cast<uint64_t>(st.st_size);
    return true;
}

namespace {

// pread or pwrite until every byte is through; false on an error or at the end
// of the file.
template <class Io, class Buffer>
bool TransferAll(Io io, int fd, Buffer* p, size_t n, uint64_t pos)
{
    while (n > 0) {
        const ssize_t r = io(fd, p, n, static_cast<off_t>(pos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        pos += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

bool CDiskBodyFile::ReadAt(uint64_t pos, void* buf, size_t n)
{
    return TransferAll(::pread, m_fd, static_cast<char*>(buf), n, pos);
}

bool CDiskBodyFile::WriteAt(uint64_t pos, const void* buf, size_t n)
{
    return TransferAll(::pwrite, m_fd, static_cast<const char*>(buf), n, pos);
}

bool CDiskBodyFile::SetLength(uint64_t length)
{
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(length)) == 0;
}
