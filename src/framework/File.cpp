/*
 * Carries byte-level file access over one POSIX descriptor, where -1 means closed. Reads, writes
 * and seeks share the position the kernel keeps for that descriptor, so their order matters.
 * Failures after opening go through Fail, which turns errno into a CFileException; ReadWholeFile
 * turns those exceptions back into false.
 */
#include "framework/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    // Saved first, because building the message may itself change errno.
    const int error = errno;
    throw CFileException(what + " " + path + ": " + std::strerror(error), error);
}

}  // namespace

CFile::~CFile()
{
    // The result of close is dropped, since a destructor must not throw; a caller that has to know
    // calls Close first.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFile::Open(const std::string& path, unsigned flags)
{
    if (IsOpen())
        Close();
    // modeRead is 0 and cannot be tested as a bit, so reading is the default; modeReadWrite wins
    // over modeWrite when both are set.
    int mode = O_RDONLY;
    if (flags & modeReadWrite)
        mode = O_RDWR;
    else if (flags & modeWrite)
        mode = O_WRONLY;
    if (flags & modeCreate)
        mode |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
    const int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    return true;
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    // The member is cleared before closing, so when Fail throws, the object already counts as
    // closed and the destructor does not close a number that may by then belong to another file.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail("close", m_path);
}

size_t CFile::Read(void* buffer, size_t count)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, count);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            Fail("read", m_path);
    }
}

void CFile::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const char*>(buffer);
    // The kernel may take fewer bytes than asked, so the rest is offered again.
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("write", m_path);
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
}

uint64_t CFile::CopyFrom(const CFile& source, uint64_t offset, uint64_t count)
{
    // copy_file_range advances this offset itself, so the buffered loop below goes on exactly
    // where the kernel's copying stopped.
    auto from = static_cast<off_t>(offset);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = ::copy_file_range(source.m_fd, &from, m_fd, nullptr, count - done, 0);
        if (n > 0) {
            done += static_cast<uint64_t>(n);
            continue;
        }
        if (n == 0)
            return done;  // the source ended
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            Fail("write", m_path);
        break;  // a pair of files the kernel cannot copy between: through a buffer
    }
    // At most 1 MiB at a time: 2.5 MiB left take at least three rounds.
    std::vector<char> buffer(std::min<uint64_t>(count - done, 1 << 20));
    while (done < count) {
        // pread leaves the source's own position where it was.
        const ssize_t n = ::pread(source.m_fd, buffer.data(), std::min<uint64_t>(count - done, buffer.size()), from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("read", source.m_path);
        if (n == 0)
            break;
        Write(buffer.data(), static_cast<size_t>(n));
        from += n;
        done += static_cast<uint64_t>(n);
    }
    return done;
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from)
{
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        Fail("seek", m_path);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        Fail("seek", m_path);
    return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        Fail("stat", m_path);
    return static_cast<uint64_t>(st.st_size);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes)
{
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
            return false;
        const uint64_t length = file.GetLength();
        // The second bound keeps the cast to size_t from cutting the length where size_t is
        // narrower than 64 bits.
        if (length > maxBytes || length > SIZE_MAX / 2)
            return false;
        bytes.resize(static_cast<size_t>(length));
        size_t got = 0;
        while (got < bytes.size()) {
            const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
            if (n == 0)
                break;  // the file became shorter while it was read
            got += n;
        }
        // A file of 100 bytes that ends after 60 yields 60 bytes and still true.
        bytes.resize(got);
        return true;
    } catch (const CFileException&) {
        return false;
    }
}
