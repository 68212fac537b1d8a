/*
 * Parses the text of a host world into sections and answers lookups by kind, arguments and key.
 * ReadText collects one section at a time and hands it to Merge when the next header or the end of
 * the text comes, so later text can override what earlier text set. A failing line ends the parse
 * with false, but the sections merged before it stay. Lookups return pointers into the section
 * list, so finish reading before keeping any of them.
 */
#include "testhost/HostWorldFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Carriage return counts as blank, so files with CR LF line ends read the same as those with LF
// alone. Text of nothing but blanks gives an empty string.
std::string Trim(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// Any run of white space separates words, so "room  TEST 1" gives three words and a blank text
// gives none.
std::vector<std::string> Words(std::string_view s)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// An empty file is a success with empty bytes; only a file that cannot be opened gives false.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

}  // namespace

bool HostWorldSection::Has(std::string_view key) const
{
    return std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
}

// Searches from the back, so when a key repeats its last value wins: after "a = 1" and "a = 2"
// this gives "2", where All gives both in order.
std::string HostWorldSection::Get(std::string_view key, std::string fallback) const
{
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->first == key)
            return it->second;
    return fallback;
}

std::vector<std::string> HostWorldSection::All(std::string_view key) const
{
    std::vector<std::string> all;
    for (const auto& [k, v] : values)
        if (k == key)
            all.push_back(v);
    return all;
}

// The whole value must be a decimal number: "12" gives 12, while "12x", an empty value and an
// absent key give the fallback.
int HostWorldSection::Int(std::string_view key, int fallback) const
{
    const std::string v = Get(key);
    if (v.empty())
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return *end == '\0' ? static_cast<int>(n) : fallback;
}

// Words match exactly and in lower case. An absent key reads as an empty string, matches neither
// list and so ends at the fallback.
bool HostWorldSection::Flag(std::string_view key, bool fallback) const
{
    const std::string v = Get(key);
    if (v == "yes" || v == "on" || v == "true" || v == "1")
        return true;
    if (v == "no" || v == "off" || v == "false" || v == "0")
        return false;
    return fallback;
}

bool CHostWorldFile::Read(const std::string& path, std::string* error, bool optional)
{
    // Only the first call sets the folder, even if that file is optional and absent, so a state
    // file read later from elsewhere does not move the base for named files. A path without a
    // slash gives ".".
    if (m_folder.empty()) {
        const size_t slash = path.rfind('/');
        m_folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    std::string text;
    if (!ReadWhole(path, text)) {
        if (optional)
            return true;
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    return ReadText(text, path, error);
}

bool CHostWorldFile::ReadText(std::string_view text, const std::string& name, std::string* error)
{
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    HostWorldSection current;
    bool inSection = false;
    // Reads number when it is called, so the message carries the line being parsed at that moment.
    const auto fail = [&](const std::string& what) {
        if (error)
            *error = name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = Trim(raw);
        // The mark counts only at the start of a line; a "#" further on is part of the value.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("a section header ends with ']'");
            // The checks above leave at least the two brackets, so the length cannot wrap. "[room
            // TEST 1]" becomes kind "room" with arguments "TEST" and "1", and "[]" gives no words
            // and fails.
            std::vector<std::string> words = Words(std::string_view(line).substr(1, line.size() - 2));
            if (words.empty())
                return fail("a section header names its kind");
            if (inSection)
                Merge(std::move(current));
            // The old section has been moved from, so it is built afresh before it is filled
            // again.
            current = HostWorldSection{};
            current.kind = words.front();
            current.args.assign(words.begin() + 1, words.end());
            current.where = name + ":" + std::to_string(number);
            inSection = true;
            continue;
        }
        // The first "=" splits the line, so a value may itself contain "=".
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected \"key = value\"");
        if (!inSection)
            return fail("a value before the first section");
        // Trimming comes before unescaping; the other way round, blanks written as "\s" at the
        // ends of a value would be lost.
        current.values.emplace_back(Trim(std::string_view(line).substr(0, eq)),
                                    HostWorldUnescape(Trim(std::string_view(line).substr(eq + 1))));
    }
    if (inSection)
        Merge(std::move(current));
    return true;
}

// Keeps the rule that each pair of kind and arguments occurs once in m_sections. A changed section
// keeps its place in the list and the position of its first header.
void CHostWorldFile::Merge(HostWorldSection section)
{
    auto same = std::find_if(m_sections.begin(), m_sections.end(), [&](const HostWorldSection& s) {
        return s.kind == section.kind && s.args == section.args;
    });
    if (same == m_sections.end()) {
        m_sections.push_back(std::move(section));
        return;
    }
    // All old values go before any new one is added. In a single pass, the second "body" of a
    // section would erase the first one it had just brought.
    for (const auto& [key, value] : section.values) {
        (void)value;
        std::erase_if(same->values, [&](const auto& v) { return v.first == key; });
    }
    for (auto& v : section.values)
        same->values.push_back(std::move(v));
}

// Sections come in the order of their first appearance. The pointers stop being valid once a
// further read adds a section.
std::vector<const HostWorldSection*> CHostWorldFile::OfKind(std::string_view kind) const
{
    std::vector<const HostWorldSection*> found;
    for (const HostWorldSection& s : m_sections)
        if (s.kind == kind)
            found.push_back(&s);
    return found;
}

// Arguments must agree in number, order and case, so the default empty list finds only a section
// without arguments.
const HostWorldSection* CHostWorldFile::Find(std::string_view kind, const std::vector<std::string>& args) const
{
    for (const HostWorldSection& s : m_sections)
        if (s.kind == kind && s.args == args)
            return &s;
    return nullptr;
}

// A name that starts with "/" is used as it stands; any other needs the folder set by an earlier
// Read.
bool CHostWorldFile::ReadNamedFile(const std::string& name, std::string& bytes) const
{
    return ReadWhole(!name.empty() && name[0] == '/' ? name : m_folder + "/" + name, bytes);
}

std::string HostWorldUnescape(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        // Covers the doubled backslash, and drops the backslash before any other character: "\q"
        // becomes "q".
        default: out += value[i]; break;
        }
    }
    return out;
}

// Inverse of HostWorldUnescape, also after the trimming in ReadText: " a b " becomes "\sa b\s" and
// reads back unchanged.
std::string HostWorldEscape(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case ' ':
            // Blanks at either end would be trimmed away when read back.
            out += (i == 0 || i + 1 == value.size()) ? "\\s" : " ";
            break;
        default: out += c; break;
        }
    }
    return out;
}
