/*
 * Opens and examines files through POSIX calls that do not follow a symbolic link in the last part
 * of the path, and hands an open descriptor over to a stdio stream.
 */
#include "platform/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes over fd: the stream owns it on success, and when fdopen fails it is closed here.
std::FILE* Wrap(int fd, const char* mode)
{
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr)
        ::close(fd);
    return file;
}

}  // namespace

std::FILE* CreateNewPlainFile(const std::string& path)
{
    return Wrap(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), "wb");
}

std::FILE* OpenPlainFileForUpdate(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // The check is on the descriptor, so renaming the path meanwhile cannot change what was
    // checked.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    // Non-blocking was only for the open (a FIFO must not hang it).
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Wrap(fd, "r+b");
}

bool IsPlainFile(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsTakenName(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
