/*
 * Loads a whole INI file into memory and answers look-ups from a map of sections, each a map of
 * keys to values. Read empties the map, gathers the bytes and parses them only after reading has
 * succeeded, so a failed Read leaves nothing to find. Parse and Get fold names the same way, which
 * is what makes their keys match.
 */
#include "patrol/DataIniFile.h"

#include <cstdio>

namespace {

std::string Folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool DataIniFile::Read(const std::string& path)
{
    m_sections.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string data;
    char buf[4096];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (data.size() + n > MAX_FILE) {
            tooLarge = true;
            break;
        }
        data.append(buf, n);
    }
    // fread returns 0 at the end and on an error alike, so ferror must tell them apart before the
    // file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge || failed)
        return false;
    Parse(data);
    return true;
}

std::string DataIniFile::Get(const std::string& section, const std::string& key) const
{
    auto s = m_sections.find(Folded(section));
    if (s == m_sections.end())
        return {};
    auto k = s->second.find(Folded(key));
    return k == s->second.end() ? std::string() : k->second;
}

void DataIniFile::Parse(std::string_view data)
{
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    std::map<std::string, std::string>* current = nullptr;
    while (!data.empty()) {
        const size_t eol = data.find('\n');
        const std::string_view line = Trimmed(data.substr(0, eol));
        // A last line without a newline takes all that remains; npos + 1 would wrap to 0 and loop
        // forever.
        data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // Values under a broken head belong to no section.
            current = close == std::string_view::npos ? nullptr
                                                      : &m_sections[Folded(Trimmed(line.substr(1, close - 1)))];
            continue;
        }
        // Only the first '=' splits, so "A=B=C" gives key "a" and value "B=C".
        const size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos)
            continue;
        const std::string key = Folded(Trimmed(line.substr(0, eq)));
        std::string_view value = Trimmed(line.substr(eq + 1));
        // The size check keeps a lone quote from counting as both ends. Blanks inside the quotes
        // survive, as trimming came earlier.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!key.empty())
            current->emplace(key, std::string(value));  // the first one stays
    }
}
