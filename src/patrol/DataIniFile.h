#pragma once
// A data file of the program folder in the Windows INI form (MODEMDAT.INI,
// KAVMENU.INI): Shift-JIS bytes as they stand and no escapes (modem strings are
// full of backslashes, "\N3"), section and key names without regard to ASCII
// case, the first of two equal keys winning.
// TODO: this small reader belongs beside the profile's INI layer, which keeps its
// own reader private and stores text escaped and in UTF-8.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class DataIniFile {
public:
    // The program's data files are a few kilobytes; one far larger is damage.
    static constexpr size_t MAX_FILE = 1024 * 1024;

    // false for a missing, unreadable or oversized file (which then holds nothing).
    bool Read(const std::string& path);
    // The value, empty when the section or the key is missing.
    std::string Get(const std::string& section, const std::string& key) const;

private:
    void Parse(std::string_view data);

    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
