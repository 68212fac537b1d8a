#pragma once
// A read-only data file of the program folder in the Windows INI form
// (MODEMDAT.INI, KAVMENU.INI): Shift-JIS bytes as they stand and no escapes
// (modem strings are full of backslashes, "\N3"), section and key names without
// regard to ASCII case, the first of two equal keys winning, a value in double
// quotes taken without them. CR LF or LF line ends and a leading UTF-8 BOM are
// accepted; lines beginning with ';' are comments.
//
// Unlike the profile's INI layer this never writes and keeps the bytes of the
// file exactly: these files are shipped with the program and edited by hand.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CDataIniFile {
public:
    // The data files are a few kilobytes; one far larger is not ours.
    static constexpr size_t DEFAULT_MAX_BYTES = 1024 * 1024;

    // Reads the whole file. A missing or unreadable file, or one larger than
    // nMaxBytes, gives false and leaves the object empty; damaged lines are
    // passed over.
    bool Read(const std::string& path, size_t nMaxBytes = DEFAULT_MAX_BYTES);
    // The same for text already in memory (no bound: the caller has one).
    void Parse(std::string_view data);
    void Clear();

    // The value, empty when the section or the key is missing.
    std::string Get(std::string_view section, std::string_view key) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // Names as the file writes them, in the order they first appear. A section
    // written twice is one section; its keys follow in file order.
    std::vector<std::string> GetSections() const;
    std::vector<std::string> GetKeys(std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::map<std::string, size_t> index;  // folded key -> entry
    };

    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;
    size_t SectionFor(std::string_view name);  // index of the section, added when new

    std::vector<Section> m_sections;
    std::map<std::string, size_t> m_index;  // folded section name -> section
};
