#include "platform/Profile.h"

#include "platform/Codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* APP_PROFILE_FILE = "velumin.ini";
constexpr const char* USERS_FOLDER = "users";
// Another instance holds the lock only for the few milliseconds of one write.
constexpr int LOCK_TRIES = 200;
constexpr useconds_t LOCK_RETRY_US = 10'000;
// Far beyond any real profile; a larger file is read up to here and never
// rewritten, so that what lies beyond is not lost.
constexpr size_t MAX_FILE_BYTES = 16u << 20;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

const char HEX[] = "0123456789ABCDEF";

void AppendHexEscape(std::string& out, uint8_t b)
{
    out += "\\x";
    out += HEX[b >> 4];
    out += HEX[b & 15];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendAsciiEscaped(std::string& out, char c, bool atEdge, std::string_view special)
{
    const auto b = static_cast<uint8_t>(c);
    if (c == '\\')
        out += "\\\\";
    else if (c == '\n')
        out += "\\n";
    else if (c == '\r')
        out += "\\r";
    else if (b < 0x20 || b == 0x7F || (atEdge && c == ' ') || special.find(c) != std::string_view::npos)
        AppendHexEscape(out, b);
    else
        out += c;
}

// The text of a name or value in the file: UTF-8 where the Shift-JIS bytes
// convert back exactly; a character that does not (a broken one, or one of the
// code page's duplicate codes) is kept as \x escapes of its bytes. Backslash,
// control bytes and the characters in `special` are escaped, and so are blanks
// at either end, which a reader would otherwise lose.
std::string EscapeText(std::string_view sjis, std::string_view special)
{
    std::string out;
    out.reserve(sjis.size() + sjis.size() / 2);
    const std::string whole = Cp932ToUtf8(sjis);
    if (Utf8ToCp932(whole) == sjis) {
        for (size_t i = 0; i < whole.size(); ++i) {
            if (static_cast<uint8_t>(whole[i]) >= 0x80)
                out += whole[i];
            else
                AppendAsciiEscaped(out, whole[i], i == 0 || i + 1 == whole.size(), special);
        }
        return out;
    }
    for (size_t i = 0; i < sjis.size();) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        if (b < 0x80) {
            AppendAsciiEscaped(out, sjis[i], i == 0 || i + 1 == sjis.size(), special);
            ++i;
            continue;
        }
        const size_t len = (IsSjisLeadByte(b) && i + 1 < sjis.size()) ? 2 : 1;
        const std::string_view ch = sjis.substr(i, len);
        const std::string u = Cp932ToUtf8(ch);
        if (Utf8ToCp932(u) == ch) {
            out += u;
        } else {
            for (char c : ch)
                AppendHexEscape(out, static_cast<uint8_t>(c));
        }
        i += len;
    }
    return out;
}

// Inverse of EscapeText. Literal runs are UTF-8; \x escapes are Shift-JIS bytes
// as they stand. An unknown or cut escape is taken literally.
std::string UnescapeText(std::string_view text)
{
    std::string out, run;
    auto flush = [&] {
        if (!run.empty()) {
            out += Utf8ToCp932(run);
            run.clear();
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            run += c;
            continue;
        }
        const char e = text[i + 1];
        if (e == '\\' || e == 'n' || e == 'r') {
            run += e == '\\' ? '\\' : (e == 'n' ? '\n' : '\r');
            ++i;
        } else if (e == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            const auto b = static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            if (static_cast<uint8_t>(b) < 0x80) {
                run += b;
            } else {
                flush();
                out += b;
            }
            i += 3;
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<int64_t> ParseInteger(std::string_view s)
{
    s = TrimBlanks(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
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

struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const fs::path& path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return s;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Serialises writers of one file across processes; a lock not had in time is
// gone without (the write itself stays atomic, only a concurrent change by
// another instance could then be overwritten).
class CProcessFileLock {
public:
    explicit CProcessFileLock(const fs::path& lockPath)
    {
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        for (int i = 0; i < LOCK_TRIES; ++i) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep(LOCK_RETRY_US);
        }
    }
    ~CProcessFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // closing releases the lock
    }
    CProcessFileLock(const CProcessFileLock&) = delete;
    CProcessFileLock& operator=(const CProcessFileLock&) = delete;

private:
    int m_fd = -1;
};

// The configuration folders are the user's own: made without access for others.
void MakeFolder(const fs::path& folder)
{
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return;
    MakeFolder(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

}  // namespace

// One INI file, cached in memory and re-read when another writer replaced it.
class CIniFile {
public:
    explicit CIniFile(fs::path path) : m_path(std::move(path)) {}

    std::optional<std::string> Get(std::string_view section, std::string_view key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh();
        const Section* s = Find(section);
        if (!s)
            return std::nullopt;
        for (const Entry& e : s->entries)
            if (EqualNoCase(e.key, key))
                return e.value;
        return std::nullopt;
    }

    // value nullopt removes the key; key nullopt removes the section.
    bool Change(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        MakeFolder(m_path.parent_path());
        CProcessFileLock processLock(fs::path(m_path).concat(".lock"));
        Refresh();
        if (m_tooLarge)
            return false;  // never replace a file that was not read whole
        if (!Apply(section, key, std::move(value)))
            return true;  // nothing to remove
        return Save();
    }

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    Section* Find(std::string_view name)
    {
        for (Section& s : m_sections)
            if (EqualNoCase(s.name, name))
                return &s;
        return nullptr;
    }

    bool Apply(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value)
    {
        Section* s = Find(section);
        if (!key) {
            if (!s)
                return false;
            m_sections.erase(m_sections.begin() + (s - m_sections.data()));
            return true;
        }
        if (!s) {
            if (!value)
                return false;
            m_sections.push_back({std::string(section), {}});
            s = &m_sections.back();
        }
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
            if (!EqualNoCase(it->key, *key))
                continue;
            if (value)
                it->value = std::move(*value);
            else
                s->entries.erase(it);
            return true;
        }
        if (!value)
            return false;
        s->entries.push_back({std::string(*key), std::move(*value)});
        return true;
    }

    void Refresh()
    {
        const FileStamp now = StampOf(m_path);
        if (m_loaded && now == m_stamp)
            return;
        m_sections.clear();
        m_loaded = true;
        m_tooLarge = false;
        m_stamp = now;
        if (!now.exists)
            return;
        FILE* f = std::fopen(m_path.c_str(), "rb");
        if (!f)
            return;
        std::string data;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (data.size() + n > MAX_FILE_BYTES) {
                m_tooLarge = true;
                break;
            }
            data.append(buf, n);
        }
        std::fclose(f);
        Parse(data);
    }

    // A line that is neither a section head, a value nor a comment is damaged and
    // skipped; so is a value before the first section. The first of two equal
    // keys wins, as it does for the system's own profile reader.
    void Parse(std::string_view data)
    {
        Section* current = nullptr;
        while (!data.empty()) {
            const size_t eol = data.find('\n');
            std::string_view line = TrimBlanks(data.substr(0, eol));
            data.remove_prefix(eol == std::string_view::npos ? data.size() : eol + 1);
            if (line.empty() || line[0] == ';' || line[0] == '#')
                continue;
            if (line.front() == '[') {
                if (line.back() != ']' || line.size() < 2) {
                    current = nullptr;  // values under a broken head belong to no section
                    continue;
                }
                const std::string name = UnescapeText(line.substr(1, line.size() - 2));
                current = Find(name);
                if (!current) {
                    m_sections.push_back({name, {}});
                    current = &m_sections.back();
                }
                continue;
            }
            const size_t eq = line.find('=');
            if (!current || eq == std::string_view::npos || eq == 0)
                continue;
            std::string key = UnescapeText(TrimBlanks(line.substr(0, eq)));
            bool known = false;
            for (const Entry& e : current->entries)
                known = known || EqualNoCase(e.key, key);
            if (!known)
                current->entries.push_back({std::move(key), UnescapeText(TrimBlanks(line.substr(eq + 1)))});
        }
    }

    std::string Render() const
    {
        std::string out;
        for (const Section& s : m_sections) {
            if (!out.empty())
                out += '\n';
            out += '[' + EscapeText(s.name, "[]") + "]\n";
            for (const Entry& e : s.entries)
                out += EscapeText(e.key, "=[;#") + '=' + EscapeText(e.value, "") + '\n';
        }
        return out;
    }

    bool Save()
    {
        std::string tmp = m_path.string() + ".XXXXXX";
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0)
            return false;
        const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, Render()) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), m_path.c_str()) != 0) {
            ::unlink(tmp.c_str());
            m_loaded = false;  // read the file as it is at the next access
            return false;
        }
        // The rename is durable only once the folder itself is on disk.
        const int dirFd = ::open(m_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        m_stamp = StampOf(m_path);
        return true;
    }

    const fs::path m_path;
    std::mutex m_mutex;
    std::vector<Section> m_sections;
    bool m_loaded = false;
    bool m_tooLarge = false;
    FileStamp m_stamp;
};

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

bool ProfileKey::GetBinary(std::string_view name, std::vector<uint8_t>& out) const
{
    const auto raw = GetRaw(name);
    if (!raw || raw->size() % 2 != 0)
        return false;
    std::vector<uint8_t> bytes(raw->size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexValue((*raw)[2 * i]), lo = HexValue((*raw)[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = std::move(bytes);
    return true;
}

bool ProfileKey::HasValue(std::string_view name) const { return GetRaw(name).has_value(); }

bool ProfileKey::SetDword(std::string_view name, uint32_t value) const { return SetRaw(name, std::to_string(value)); }

bool ProfileKey::SetInt(std::string_view name, int32_t value) const { return SetRaw(name, std::to_string(value)); }

bool ProfileKey::SetString(std::string_view name, std::string_view text) const
{
    return SetRaw(name, std::string(text));
}

bool ProfileKey::SetBinary(std::string_view name, const void* data, size_t size) const
{
    std::string hex;
    hex.reserve(size * 2);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hex += HEX[p[i] >> 4];
        hex += HEX[p[i] & 15];
    }
    return SetRaw(name, std::move(hex));
}

bool ProfileKey::DeleteValue(std::string_view name) const { return SetRaw(name, std::nullopt); }

bool ProfileKey::DeleteSection() const
{
    if (!m_file)
        return false;
    return m_file->Change(m_section, std::nullopt, std::nullopt);
}

// ------------------------------------------------------------------ CProfile

struct CProfile::State {
    std::mutex mutex;
    std::optional<fs::path> folder;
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
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            homeDir = found->pw_dir;
    }
    // Without any home folder the working folder at first use stands in (not a
    // shared folder such as /tmp, where another user could have placed a file).
    std::error_code ec;
    const fs::path base = homeDir.empty() ? fs::current_path(ec) : fs::path(homeDir);
    return base / ".config" / "velumin";
}

void CProfile::SetFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->folder = folder;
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
    if (userId.empty())
        return ProfileKey();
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
            name += '%';
            name += HEX[b >> 4];
            name += HEX[b & 15];
        }
    }
    return name + ".ini";
}
