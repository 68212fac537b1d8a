/*
 * Turns typed reads and writes of settings into text entries of INI files. CProfile settles on a
 * folder at first use, keeps one shared CIniFile per path and hands out ProfileKey objects that
 * pair such a file with a section name. The typed getters and setters all pass through GetRaw and
 * SetRaw, where the null key is dealt with. CProfileBatch holds a run of changes between
 * BeginBatch and EndBatch of the same file object. One mutex guards the folder and the map of
 * files, not the values in them.
 */
#include "platform/Profile.h"

#include "platform/Hex.h"

#include "platform/IniFile.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* APP_PROFILE_FILE = "velumin.ini";
constexpr const char* USERS_FOLDER = "users";


std::optional<int64_t> ParseInteger(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Ten digits, leading zeros included, are enough for 4294967295 and keep the sum below far
    // from overflowing 64 bits. "99999999999" fails here, "4294967296" only at the range check.
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    v = negative ? -v : v;
    // Both the signed and the unsigned reading of a 32-bit value are accepted.
    if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
        return std::nullopt;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- ProfileKey

ProfileKey::ProfileKey(std::shared_ptr<CIniFile> file, std::string section)
    : m_file(std::move(file)), m_section(std::move(section))
{
}

std::optional<std::string> ProfileKey::GetRaw(std::string_view name) const
{
    if (!m_file)
        return std::nullopt;
    return m_file->Get(m_section, name);
}

// The batch keeps its own reference to the file, so it may outlive the key. A null key gives a
// batch that does nothing.
CProfileBatch::CProfileBatch(const ProfileKey& key) : m_file(key.m_file)
{
    if (m_file)
        m_file->BeginBatch();
}

CProfileBatch::~CProfileBatch()
{
    Commit();
}

bool CProfileBatch::Commit()
{
    if (!m_file)
        return true;
    const bool ok = m_file->EndBatch();
    // Letting go of the file makes a second Commit, or the destructor after a Commit, a no-op that
    // reports true, so one BeginBatch meets one EndBatch. The destructor drops the result; call
    // Commit to learn of a failed write.
    m_file.reset();
    return ok;
}

// An empty optional asks for the entry to be removed, which is how DeleteValue uses it.
bool ProfileKey::SetRaw(std::string_view name, std::optional<std::string> value) const
{
    if (!m_file)
        return false;
    return m_file->Change(m_section, name, std::move(value));
}

uint32_t ProfileKey::GetDword(std::string_view name, uint32_t def) const
{
    const auto raw = GetRaw(name);
    const auto v = raw ? ParseInteger(*raw) : std::nullopt;
    // The cast wraps negative numbers: "-1" is read as 4294967295, which GetInt casts back to -1.
    return v ? static_cast<uint32_t>(*v) : def;
}

int32_t ProfileKey::GetInt(std::string_view name, int32_t def) const
{
    return static_cast<int32_t>(GetDword(name, static_cast<uint32_t>(def)));
}

std::string ProfileKey::GetString(std::string_view name, std::string_view def) const
{
    auto raw = GetRaw(name);
    return raw ? std::move(*raw) : std::string(def);
}

// When the value is missing, out is left as it was, because DecodeHex is not reached.
bool ProfileKey::GetBinary(std::string_view name, std::vector<uint8_t>& out) const
{
    const auto raw = GetRaw(name);
    return raw && DecodeHex(*raw, out);
}

bool ProfileKey::HasValue(std::string_view name) const { return GetRaw(name).has_value(); }

bool ProfileKey::SetDword(std::string_view name, uint32_t value) const { return SetRaw(name, std::to_string(value)); }

bool ProfileKey::SetInt(std::string_view name, int32_t value) const { return SetRaw(name, std::to_string(value)); }

bool ProfileKey::SetString(std::string_view name, std::string_view text) const
{
    return SetRaw(name, std::string(text));
}

// Two digits are stored per byte; with size 0 data is not touched and an empty string is written.
bool ProfileKey::SetBinary(std::string_view name, const void* data, size_t size) const
{
    std::string hex;
    hex.reserve(size * 2);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        AppendHexByte(hex, p[i]);
    }
    return SetRaw(name, std::move(hex));
}

bool ProfileKey::DeleteValue(std::string_view name) const { return SetRaw(name, std::nullopt); }

bool ProfileKey::DeleteSection() const
{
    if (!m_file)
        return false;
    // No name and no value together stand for the whole section; SetRaw, by contrast, passes a
    // name.
    return m_file->Change(m_section, std::nullopt, std::nullopt);
}

// ------------------------------------------------------------------ CProfile

struct CProfile::State {
    std::mutex mutex;
    // Empty until SetFolder or the first use; after that, changes to the environment no longer
    // matter.
    std::optional<fs::path> folder;
    // Keyed by full path, so that keys opened on one path share one CIniFile and see each other's
    // changes.
    std::map<fs::path, std::shared_ptr<CIniFile>> files;
};

std::shared_ptr<CProfile::State> CProfile::MakeState() { return std::make_shared<State>(); }

CProfile& CProfile::Instance()
{
    static CProfile profile;
    return profile;
}

fs::path CProfile::DefaultFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return fs::path(xdg) / "velumin";
    const char* home = std::getenv("HOME");
    std::string homeDir = (home && home[0] == '/') ? home : "";
    if (homeDir.empty()) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        // The strings of the entry live in buf, so the folder is copied into homeDir before buf
        // goes out of scope.
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            homeDir = found->pw_dir;
    }
    // Without any home folder the working folder at first use stands in (not a
    // shared folder such as /tmp, where another user could have placed a file).
    std::error_code ec;
    // With an error code this does not throw; if it fails, base is empty and the result is the
    // relative path ".config/velumin".
    const fs::path base = homeDir.empty() ? fs::current_path(ec) : fs::path(homeDir);
    return base / ".config" / "velumin";
}

void CProfile::SetFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->folder = folder;
    // This only drops the map's references. Keys and batches hold their own, while later calls to
    // FileAt make new objects under the new folder.
    m_state->files.clear();
}

fs::path CProfile::GetFolder() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->folder)
        m_state->folder = DefaultFolder();
    return *m_state->folder;
}

std::shared_ptr<CIniFile> CProfile::FileAt(const fs::path& relative)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->folder)
        m_state->folder = DefaultFolder();
    const fs::path path = *m_state->folder / relative;
    // A new path gets a null pointer here, which is filled in below. Doing both under the lock
    // keeps two threads from making separate objects for one file.
    auto& file = m_state->files[path];
    if (!file)
        file = std::make_shared<CIniFile>(path);
    return file;
}

ProfileKey CProfile::OpenSection(std::string_view section)
{
    return ProfileKey(FileAt(APP_PROFILE_FILE), std::string(section));
}

ProfileKey CProfile::OpenUserSection(std::string_view userId)
{
    // Without this check an empty ID would lead to a file named just ".ini".
    if (userId.empty())
        return ProfileKey();
    // "bob" and "BOB" lead to the same file, BOB.ini, but the section name is passed on as the
    // caller spelled it.
    return ProfileKey(FileAt(fs::path(USERS_FOLDER) / ProfileUserFileName(userId)), std::string(userId));
}

int32_t CProfile::GetProfileInt(std::string_view section, std::string_view entry, int32_t def)
{
    return OpenSection(section).GetInt(entry, def);
}

std::string CProfile::GetProfileString(std::string_view section, std::string_view entry, std::string_view def)
{
    return OpenSection(section).GetString(entry, def);
}

bool CProfile::GetProfileBinary(std::string_view section, std::string_view entry, std::vector<uint8_t>& out)
{
    return OpenSection(section).GetBinary(entry, out);
}

bool CProfile::WriteProfileInt(std::string_view section, std::string_view entry, int32_t value)
{
    return OpenSection(section).SetInt(entry, value);
}

bool CProfile::WriteProfileString(std::string_view section, std::string_view entry, std::string_view text)
{
    return OpenSection(section).SetString(entry, text);
}

bool CProfile::WriteProfileBinary(std::string_view section, std::string_view entry, const void* data, size_t size)
{
    return OpenSection(section).SetBinary(entry, data, size);
}

// ----------------------------------------------------------- registry style

uint32_t RegGetDword(const ProfileKey& key, std::string_view name, uint32_t def) { return key.GetDword(name, def); }

std::string RegGetString(const ProfileKey& key, std::string_view name, std::string_view def)
{
    return key.GetString(name, def);
}

// The result of the write is dropped; use ProfileKey::SetDword where a failure matters.
void RegSetDword(const ProfileKey& key, std::string_view name, uint32_t value) { key.SetDword(name, value); }

void RegSetString(const ProfileKey& key, std::string_view name, std::string_view text) { key.SetString(name, text); }

std::string ProfileUserFileName(std::string_view userId)
{
    std::string name;
    for (char c : userId) {
        const auto b = static_cast<uint8_t>(c);
        if ((b >= 'a' && b <= 'z'))
            name += static_cast<char>(b - 32);
        else if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_')
            name += c;
        else {
            // The percent sign is escaped too, so different IDs do not meet in one name: "a b"
            // gives "A%20B.ini", while "a%20b" gives "A%2520B.ini". Bytes above 127 are escaped
            // without any change of case.
            name += '%';
            AppendHexByte(name, b);
        }
    }
    return name + ".ini";
}
