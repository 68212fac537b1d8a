#pragma once
// The forum list the forum page offers: the member's own list (the profile's
// "ForumList", default "FORUM.USR", in the member's folder, written by the
// patrol) unless it is missing or older than FORUM.LST in the program folder.
// A line "[Category]" opens a category; a forum line is 61 to 77 bytes with its
// line end, holds "kavex:" and "[ kavex:", and gives the short name after the
// first "kavex:" (at most 8 bytes) and the name before the "[ kavex:".

#include <string>
#include <vector>

struct ForumListEntry {
    std::string m_strCode;  // at most 8 bytes
    std::string m_strName;
    std::string m_strCategory;
    std::string m_strDescription;  // empty when read from a file
};

// The forums of the text as the file holds it (Shift-JIS, CR LF).
std::vector<ForumListEntry> ParseForumList(const std::string& text);
// The file to read: the member's list or FORUM.LST, by the rule above.
std::string ChooseForumListFile(const std::string& userFolder, const std::string& programFolder);
// Reads the file; false when it cannot be opened.
bool ReadForumList(const std::string& path, std::vector<ForumListEntry>& entries);
