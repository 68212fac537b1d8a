/*
 * Reads an INI file into sections and entries that keep the file's order and spelling, and answers
 * lookups by name without regard to ASCII case. Read loads the bytes under a size limit and hands
 * them to Parse, which replaces the old content. Each section list and entry list has an index
 * from folded name to position, and the lookups fold and trim the name they are given before they
 * ask it.
 */
#include "platform/DataIniFile.h"

#include "platform/Codepage.h"

#include <cstdio>

namespace {

// Makes the keys of both indexes, so storing and looking up must both go through it.
std::string Folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The bytes removed all lie below 0x40, so none can be the trail byte of a double-byte character.
// The result is a view into the caller's text.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The closing bracket of a section head. A trail byte of a double-byte character
// can be 0x5D (']'), so the head is walked character by character.
size_t FindClosingBracket(std::string_view line)
{
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == ']')
            return i;
        if (IsSjisLeadByte(line[i]) && i + 1 < line.size())
            ++i;
    }
    return std::string_view::npos;
}

}  // namespace

bool CDataIniFile::Read(const std::string& path, size_t nMaxBytes)
{
    // Cleared first, so a failed read leaves no sections rather than the old ones.
    Clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string data;
    char buf[4096];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Compares with the room left, which cannot wrap because data never exceeds the limit.
        // With a limit of 5000 and 4096 bytes held, 904 more pass and 905 do not.
        if (n > nMaxBytes - data.size()) {
            tooLarge = true;
            break;
        }
        data.append(buf, n);
    }
    // A read of 0 bytes means end of file or an error; only the stream can tell which, and it must
    // be asked before it is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge || failed)
        return false;
    Parse(data);
    return true;
}

void CDataIniFile::Clear()
{
    m_sections.clear();
    m_index.clear();
}

size_t CDataIniFile::SectionFor(std::string_view name)
{
    // For a name already present, emplace keeps the old position, so a later [NET] adds its keys
    // to an earlier [Net].
    const auto [it, added] = m_index.emplace(Folded(name), m_sections.size());
    if (added)
        m_sections.push_back(Section{std::string(name), {}, {}});
    return it->second;
}

void CDataIniFile::Parse(std::string_view data)
{
    Clear();
    // Left in place, a UTF-8 byte order mark would hide the '[' of a head on the first line.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    // An index, not a pointer: adding a section may move the others.
    size_t current = std::string::npos;
    while (!data.empty()) {
        const size_t eol = data.find('\n');
        const std::string_view line = Trimmed(data.substr(0, eol));
        data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = FindClosingBracket(line);
            // Values under a broken head belong to no section.
            current = close == std::string_view::npos ? std::string::npos
                                                      : SectionFor(Trimmed(line.substr(1, close - 1)));
            continue;
        }
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (current == std::string::npos || eq == std::string_view::npos)
            continue;
        const std::string_view key = Trimmed(line.substr(0, eq));
        std::string_view value = Trimmed(line.substr(eq + 1));
        // Quotes come off after trimming, so blanks inside them survive. The size test leaves a
        // single '"' as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.empty())
            continue;
        // The reference holds for this line only, since a later head may move the sections.
        Section& s = m_sections[current];
        if (s.index.emplace(Folded(key), s.entries.size()).second)  // the first one stays
            s.entries.push_back(Entry{std::string(key), std::string(value)});
    }
}

const CDataIniFile::Section* CDataIniFile::FindSection(std::string_view name) const
{
    const auto it = m_index.find(Folded(Trimmed(name)));
    return it == m_index.end() ? nullptr : &m_sections[it->second];
}

// The result points into the section's entries and does not outlive the next Clear or Parse.
const CDataIniFile::Entry* CDataIniFile::FindEntry(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.find(Folded(Trimmed(key)));
    return it == s->index.end() ? nullptr : &s->entries[it->second];
}

// A missing key and an empty value both give an empty string; HasKey tells them apart.
std::string CDataIniFile::Get(std::string_view section, std::string_view key) const
{
    const Entry* e = FindEntry(section, key);
    return e ? e->value : std::string();
}

bool CDataIniFile::HasKey(std::string_view section, std::string_view key) const
{
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> CDataIniFile::GetSections() const
{
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const Section& s : m_sections)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> CDataIniFile::GetKeys(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section)) {
        keys.reserve(s->entries.size());
        for (const Entry& e : s->entries)
            keys.push_back(e.key);
    }
    return keys;
}
