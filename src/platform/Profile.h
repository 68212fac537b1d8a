#pragma once
// The profile: the application's settings and each member's own values, kept as
// INI files in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config, then "velumin"). The application profile is "velumin.ini" there;
// a member's section lives in "users/<ID>.ini" so that one member's values never
// travel with another's.
//
// Values are stored as text: integers in decimal, strings as UTF-8 with
// backslash escapes for what UTF-8 cannot carry back exactly, binary values as
// hexadecimal digits. Every write goes to a temporary file in the same folder
// that is then renamed over the old one, so a crash leaves the old file or the
// new one, never a half-written one. All functions may be called from any thread,
// and several running instances share the files: a write re-reads a file that
// another process has replaced before changing it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;

// One section of one profile file, as an open registry key is for the program.
// A default-constructed key is the null key: getters give their defaults and
// setters do nothing, as they do for a registry key that could not be opened.
class ProfileKey {
public:
    ProfileKey() = default;
    explicit operator bool() const { return m_file != nullptr; }
    const std::string& GetSectionName() const { return m_section; }

    // A value that is missing or cannot be read as the wanted type gives the
    // default (getters) or false (GetBinary).
    uint32_t GetDword(std::string_view name, uint32_t def) const;
    int32_t GetInt(std::string_view name, int32_t def) const;
    std::string GetString(std::string_view name, std::string_view def) const;
    bool GetBinary(std::string_view name, std::vector<uint8_t>& out) const;
    bool HasValue(std::string_view name) const;

    // false when the key is null or the file could not be written.
    bool SetDword(std::string_view name, uint32_t value) const;
    bool SetInt(std::string_view name, int32_t value) const;
    bool SetString(std::string_view name, std::string_view text) const;
    bool SetBinary(std::string_view name, const void* data, size_t size) const;
    bool DeleteValue(std::string_view name) const;
    // Removes the whole section with its values.
    bool DeleteSection() const;

private:
    friend class CProfile;
    friend class CProfileBatch;
    ProfileKey(std::shared_ptr<CIniFile> file, std::string section);
    std::optional<std::string> GetRaw(std::string_view name) const;
    bool SetRaw(std::string_view name, std::optional<std::string> value) const;

    std::shared_ptr<CIniFile> m_file;
    std::string m_section;
};

// Collects the changes made through keys of one profile file while it lives and
// writes the file once at its end.
class CProfileBatch {
public:
    explicit CProfileBatch(const ProfileKey& key);
    ~CProfileBatch();
    CProfileBatch(const CProfileBatch&) = delete;
    CProfileBatch& operator=(const CProfileBatch&) = delete;
    // Ends the batch early; false when the write failed.
    bool Commit();

private:
    std::shared_ptr<CIniFile> m_file;
};

class CProfile {
public:
    static CProfile& Instance();

    // $XDG_CONFIG_HOME/velumin, or ~/.config/velumin when that is unset or not an
    // absolute path. Only computed; nothing is created.
    static std::filesystem::path DefaultFolder();

    // Moves the profile to another folder (tests, and a portable set-up). Keys
    // opened before go on using the files they were opened on.
    void SetFolder(const std::filesystem::path& folder);
    std::filesystem::path GetFolder() const;

    // A section of the application profile ("Settings", "AP0", "Load" ...).
    ProfileKey OpenSection(std::string_view section);
    // The member's own section, named by the user ID (compared without regard to
    // case, like the IDs themselves).
    ProfileKey OpenUserSection(std::string_view userId);

    // Section/entry forms on the application profile.
    int32_t GetProfileInt(std::string_view section, std::string_view entry, int32_t def);
    std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view def);
    bool GetProfileBinary(std::string_view section, std::string_view entry, std::vector<uint8_t>& out);
    bool WriteProfileInt(std::string_view section, std::string_view entry, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view text);
    bool WriteProfileBinary(std::string_view section, std::string_view entry, const void* data, size_t size);

    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

private:
    CProfile() = default;
    std::shared_ptr<CIniFile> FileAt(const std::filesystem::path& relative);

    struct State;
    std::shared_ptr<State> m_state = MakeState();
    static std::shared_ptr<State> MakeState();
};

// The registry-style calls of the per-user settings, on a profile section.
uint32_t RegGetDword(const ProfileKey& key, std::string_view name, uint32_t def);
std::string RegGetString(const ProfileKey& key, std::string_view name, std::string_view def);
void RegSetDword(const ProfileKey& key, std::string_view name, uint32_t value);
void RegSetString(const ProfileKey& key, std::string_view name, std::string_view text);

// The file name a user ID is kept under: letters (upper-cased), digits, "-" and
// "_" stand as they are, every other byte as "%XX", so no ID can reach outside
// the users folder. Exposed for tests.
std::string ProfileUserFileName(std::string_view userId);
