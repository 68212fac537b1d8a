#pragma once
// A world for the test host, read from a text file (UTF-8): sections in
// brackets, each a kind and its arguments ("[room TEST 1]"), and under each
// "key = value" lines; a key may repeat (each "body" line is one line of a
// text). Blank lines and lines that begin with "#" are passed over. A section
// that names the same kind and arguments as an earlier one changes it: each key
// it gives replaces all the earlier values of that key. So the state that a
// host writes after a session is a file of the same form, read after the world.
// The kinds and keys are listed in worlds/README.md.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HostWorldSection {
    std::string kind;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> values;  // in file order
    std::string where;  // "file:line" of its header, for messages

    std::string Arg(size_t i) const { return i < args.size() ? args[i] : std::string(); }
    bool Has(std::string_view key) const;
    std::string Get(std::string_view key, std::string fallback = {}) const;
    std::vector<std::string> All(std::string_view key) const;
    int Int(std::string_view key, int fallback = 0) const;
    // "yes"/"no" (also "on"/"off", "true"/"false", "1"/"0").
    bool Flag(std::string_view key, bool fallback = false) const;
};

class CHostWorldFile {
public:
    // Reads a file and adds its sections; false with the reason in error
    // ("file:line: what"). A missing file is an error unless optional.
    bool Read(const std::string& path, std::string* error, bool optional = false);
    bool ReadText(std::string_view text, const std::string& name, std::string* error);

    const std::vector<HostWorldSection>& Sections() const { return m_sections; }
    std::vector<const HostWorldSection*> OfKind(std::string_view kind) const;
    const HostWorldSection* Find(std::string_view kind, const std::vector<std::string>& args = {}) const;

    // The folder of the first file read: files a world names are relative to it.
    const std::string& Folder() const { return m_folder; }
    // A file the world names, its bytes; false when it cannot be read.
    bool ReadNamedFile(const std::string& name, std::string& bytes) const;

private:
    void Merge(HostWorldSection section);

    std::vector<HostWorldSection> m_sections;
    std::string m_folder;
};

// The escapes of values that hold line ends or tabs: "\n", "\r", "\t", "\\".
std::string HostWorldUnescape(std::string_view value);
std::string HostWorldEscape(std::string_view value);
