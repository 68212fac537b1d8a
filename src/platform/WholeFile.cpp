/*
 * Replaces or creates a file in one step, so that a reader never meets a half-written one.
 * WriteWholeFileFrom fills a temporary file through a sink handed to the producer, then syncs,
 * closes and moves it to the target name. The WriteWholeFile forms wrap a ready buffer as such a
 * producer, and RemoveLeftoverTempFiles clears temporary files that an interrupted write left
 * behind.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on the disk only once the folder's entry is.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Six characters after the mark, as mkstemp makes them.
bool IsTempName(std::string_view name, std::string_view prefix)
{
    const size_t mark = name.rfind(TEMP_FILE_MARK);
    if (mark == std::string_view::npos || name.size() != mark + TEMP_FILE_MARK.size() + 6)
        return false;
    return prefix.empty() || name.substr(0, mark) == prefix;
}

bool PutInPlace(const std::string& temp, const std::string& path, const WholeFileOptions& options)
{
    if (options.beforeRename)
        options.beforeRename();
    if (!options.noReplace)
        return ::rename(temp.c_str(), path.c_str()) == 0;
    // Unlike rename, link fails with EEXIST when the target exists. On success the file has two
    // names until the temporary one is unlinked; errno is kept because that unlink may overwrite
    // it.
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return linked;
}

}  // namespace

bool WriteAllBytes(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // A write may take only part: if 6 of 10 bytes go out, the next round offers the remaining
        // 4 from p + 6.
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWholeFileFrom(const std::string& path, const WholeFileProducer& produce, const WholeFileOptions& options)
{
    // The temporary file lies beside the target because rename and link cannot cross file systems.
    std::string temp = path + std::string(TEMP_FILE_MARK) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The cause of a failed write, which the producer's own clean-up must not hide.
    int writeError = 0;
    const WholeFileSink sink = [&](const uint8_t* data, size_t n) {
        if (WriteAllBytes(fd, data, n))
            return true;
        writeError = errno;
        return false;
    };
    bool ok = ::fchmod(fd, options.mode) == 0;
    int error = errno;
    if (ok) {
        ok = produce(sink);
        error = writeError != 0 ? writeError : errno;
    }
    if (ok) {
        // The data must reach the disk before the rename does, or a crash could leave the target
        // name on an incomplete file.
        ok = ::fsync(fd) == 0;
        error = errno;
    }
    // The close stands first in the condition so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        ok = PutInPlace(temp, path, options);
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes, const WholeFileOptions& options)
{
    return WriteWholeFileFrom(path, [&](const WholeFileSink& sink) { return sink(bytes.data(), bytes.size()); },
                              options);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, const WholeFileOptions& options)
{
    return WriteWholeFile(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), options);
}

int RemoveLeftoverTempFiles(const std::string& folder, std::string_view prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTempName(e->d_name, prefix))
            continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link with a matching name is left alone, as
        // is a folder.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
