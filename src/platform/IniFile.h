#pragma once
// One INI file of the profile: sections of named text values, cached in memory
// and read again when another process has replaced the file. Names and values
// are Shift-JIS bytes in memory and readable UTF-8 in the file (with backslash
// escapes for whatever would not come back exactly). A change rewrites the
// whole file through a temporary file in the same folder and a rename, so a
// crash leaves either the old or the new file. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class CIniFile {
public:
    explicit CIniFile(std::filesystem::path path);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Section and key names compare without regard to ASCII case.
    std::optional<std::string> Get(std::string_view section, std::string_view key);
    // value nullopt removes the key; key nullopt removes the whole section.
    // false when the file could not be written, and for an empty key, which the
    // file cannot hold.
    bool Change(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value);

    // Between these, changes stay in memory and the file is written once at the
    // end (saving many values would otherwise rewrite the file for each). Batches
    // nest; EndBatch gives false when the final write failed.
    void BeginBatch();
    bool EndBatch();

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    struct Stamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    Section* Find(std::string_view name);
    bool Apply(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value);
    void Refresh();
    void Parse(std::string_view data);
    std::string Render() const;
    bool Save();
    static Stamp StampOf(const std::filesystem::path& path);

    const std::filesystem::path m_path;
    std::mutex m_mutex;
    std::vector<Section> m_sections;
    bool m_loaded = false;
    bool m_tooLarge = false;  // read only in part: never rewritten
    int m_batchDepth = 0;
    bool m_batchDirty = false;
    Stamp m_stamp;
};
