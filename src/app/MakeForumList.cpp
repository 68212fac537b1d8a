// Makes FORUM.LST, the program's own forum list, from its UTF-8 source: the
// groups and forums laid out as the host's forum list shows them (the name,
// "[ kavex:CODE ]" at column 48, a line of at least 61 bytes), in Shift-JIS
// with CR LF, so that the new-forum page reads it as it reads the list the
// patrol fetched.
//
// Usage: velumin_make_forum_list SOURCE OUTPUT

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Codepage.h"

namespace {

constexpr size_t kLinkColumn = 48;
// The reader takes forum lines of 61 to 77 bytes, the line end counted.
constexpr size_t kShortestLine = 61 - 2;
constexpr size_t kLongestLine = 77 - 2;

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// One forum: "CODE name" of the source, as the host's list line.
bool ForumLine(const std::string& entry, std::string& line)
{
    const size_t gap = entry.find(' ');
    if (gap == std::string::npos)
        return false;
    const std::string code = entry.substr(0, gap);
    line = Utf8ToCp932(Trimmed(entry.substr(gap + 1)));
    if (code.empty() || code.size() > 8 || line.empty() || line.size() >= kLinkColumn)
        return false;
    line.resize(kLinkColumn, ' ');
    line += "[ kavex:" + code + " ]";
    if (line.size() < kShortestLine)
        line.resize(kShortestLine, ' ');
    return line.size() <= kLongestLine;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: velumin_make_forum_list SOURCE OUTPUT\n";
        return 2;
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream out;
    std::string entry;
    for (int number = 1; std::getline(source, entry); ++number) {
        entry = Trimmed(entry);
        if (entry.empty() || entry[0] == '#')
            continue;
        std::string line;
        if (entry.front() == '[' && entry.back() == ']')
            line = Utf8ToCp932(entry);
        else if (!ForumLine(entry, line)) {
            std::cerr << argv[1] << ":" << number << ": not a forum (CODE name, a short name of at most 8 bytes, a name of at most 47): " << entry
                      << "\n";
            return 1;
        }
        out << line << "\r\n";
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
