/*
 * Picks one of two forum list files and turns its bytes into entries. ChooseForumListFile gives
 * the path and ReadForumList loads that file and hands the bytes to ParseForumList, which cuts
 * them into lines and carries the current category into each entry that ReadForum accepts. Nothing
 * is kept between calls except what the profile holds.
 */
#include "settings/ForumList.h"

#include <fstream>
#include <sys/stat.h>

#include "platform/Profile.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

namespace {

constexpr size_t kMaxLine = 4999;
constexpr size_t kShortestForumLine = 61;
constexpr size_t kLongestForumLine = 77;
constexpr size_t kMaxCode = 8;
// The service's list holds a few thousand forums; a far larger file is not one.
constexpr std::streamsize kMaxFile = 8 * 1024 * 1024;

bool ReadForum(const std::string& line, const std::string& category, ForumListEntry& entry)
{
    // The size includes the line end, so with CR LF the text itself is 59 to 75 bytes long.
    if (line.size() < kShortestForumLine || line.size() > kLongestForumLine)
        return false;
    const size_t link = line.find("kavex:");
    const size_t bracket = line.find("[ kavex:");
    if (link == std::string::npos || bracket == std::string::npos)
        return false;
    // Skips the six bytes of "kavex:". The first match may be the one inside the bracket: "Chess [
    // kavex:FCHESS ]" gives the code "FCHESS" and the name "Chess".
    const size_t start = link + 6;
    const size_t end = line.find_first_of(" \r", start);
    std::string code = line.substr(start, (end == std::string::npos ? line.size() : end) - start);
    if (code.size() > kMaxCode)
        code.resize(kMaxCode);
    if (code.empty())
        return false;
    entry.m_strCode = code;
    entry.m_strName = TrimString(line.substr(0, bracket));
    entry.m_strCategory = category;
    entry.m_strDescription.clear();
    return true;
}

bool ModifiedAt(const std::string& path, struct timespec& when)
{
    // A folder or device of that name counts as missing, just as a failed stat does.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    when = st.st_mtim;
    return true;
}

}  // namespace

std::vector<ForumListEntry> ParseForumList(const std::string& text)
{
    std::vector<ForumListEntry> entries;
    std::string category;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The line keeps its '\n', which ReadForum's length limits count; a last line without one
        // ends with the text.
        end = end == std::string::npos ? text.size() : end + 1;
        // A line longer than the reader's buffer arrives in pieces; none of them
        // is a forum line.
        const std::string line = text.substr(pos, std::min(end - pos, kMaxLine));
        pos = end;
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            if (close != std::string::npos) {
                // "[Games]" has its bracket at 6, so five bytes from 1 give "Games". Without a
                // closing bracket the line is tried as a forum line.
                category = line.substr(1, close - 1);
                continue;
            }
        }
        ForumListEntry entry;
        if (ReadForum(line, category, entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ChooseForumListFile(const std::string& userFolder, const std::string& programFolder)
{
    const std::string name = CProfile::Instance().GetProfileString("Settings", "ForumList", "FORUM.USR");
    const std::string own = userFolder + MakeSafeFileName(name, false);
    const std::string shipped = programFolder + "FORUM.LST";
    struct timespec ownTime {}, shippedTime {};
    if (!ModifiedAt(own, ownTime))
        return shipped;
    // Equal times, down to the nanosecond, keep the member's list, and so does a missing
    // FORUM.LST.
    if (ModifiedAt(shipped, shippedTime) &&
        (ownTime.tv_sec < shippedTime.tv_sec ||
         (ownTime.tv_sec == shippedTime.tv_sec && ownTime.tv_nsec < shippedTime.tv_nsec)))
        return shipped;
    return own;
}

bool ReadForumList(const std::string& path, std::vector<ForumListEntry>& entries)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string text;
    text.resize(size_t(kMaxFile));
    file.read(text.data(), kMaxFile);
    // Cuts the buffer to the bytes really read. An empty file therefore succeeds with no entries,
    // and a file over 8 MB is read only up to that size.
    text.resize(size_t(file.gcount()));
    entries = ParseForumList(text);
    return true;
}
