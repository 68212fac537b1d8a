#include "store/FieldKeyFile.h"

#include "platform/Profile.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool ReadAll(int fd, uint8_t* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Exactly one key's bytes in a regular file; anything else is not a key file.
std::optional<FieldKey> ReadKeyFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<FieldKey> key;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(FieldKey().size())) {
        FieldKey k{};
        if (ReadAll(fd, k.data(), k.size()))
            key = k;
        // A key file that others can read is tightened rather than refused.
        if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
    }
    ::close(fd);
    return key;
}

// Writes a fresh key beside the final name and links it into place, so that two
// processes making the key at once end with one key file, never a half-written
// one; the loser reads the winner's key.
std::optional<FieldKey> CreateKeyFile(const fs::path& path)
{
    const FieldKey key = MakeFieldKey();
    WholeFileOptions once;
    once.noReplace = true;
    if (WriteWholeFile(path.string(), std::span<const uint8_t>(key), once))
        return key;
    if (errno == EEXIST)
        return ReadKeyFile(path);
    return std::nullopt;
}

}  // namespace

fs::path FieldKeyFilePath(std::string_view userID)
{
    return CProfile::Instance().GetFolder() / "users" / (ProfileUserFileName(userID) + ".key");
}

std::optional<FieldKey> LoadOrCreateFieldKey(std::string_view userID)
{
    const fs::path path = FieldKeyFilePath(userID);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return ReadKeyFile(path);
    if (errno != ENOENT)
        return std::nullopt;
    std::error_code ec;
    if (fs::create_directories(path.parent_path(), ec))
        ::chmod(path.parent_path().c_str(), 0700);
    if (ec)
        return std::nullopt;
    return CreateKeyFile(path);
}
