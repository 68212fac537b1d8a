#include "platform/IniFile.h"

#include "platform/Hex.h"

#include "platform/Codepage.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

void AppendHexEscape(std::string& out, uint8_t b)
{
    out += "\\x";
    AppendHexByte(out, b);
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
        } else if (e == 'x' && i + 3 < text.size() && HexDigitValue(text[i + 2]) >= 0 && HexDigitValue(text[i + 3]) >= 0) {
            const auto b = static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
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

CIniFile::CIniFile(fs::path path) : m_path(std::move(path)) {}

std::optional<std::string> CIniFile::Get(std::string_view section, std::string_view key)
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

bool CIniFile::Change(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value)
{
    // A line "=value" is no value line, so a value without a name could never be
    // read back.
    if (key && key->empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batchDepth > 0) {
        // Unsaved changes must not be thrown away by a re-read.
        if (m_tooLarge)
            return false;
        if (Apply(section, key, std::move(value)))
            m_batchDirty = true;
        return true;
    }
    MakeFolder(m_path.parent_path());
    CProcessFileLock processLock(fs::path(m_path).concat(".lock"));
    Refresh();
    if (m_tooLarge)
        return false;  // never replace a file that was not read whole
    if (!Apply(section, key, std::move(value)))
        return true;  // nothing to remove
    return Save();
}

void CIniFile::BeginBatch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batchDepth++ == 0) {
        Refresh();
        m_batchDirty = false;
    }
}

bool CIniFile::EndBatch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batchDepth == 0 || --m_batchDepth > 0 || !m_batchDirty)
        return true;
    m_batchDirty = false;
    MakeFolder(m_path.parent_path());
    CProcessFileLock processLock(fs::path(m_path).concat(".lock"));
    return !m_tooLarge && Save();
}

CIniFile::Section* CIniFile::Find(std::string_view name)
{
    for (Section& s : m_sections)
        if (EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

bool CIniFile::Apply(std::string_view section, std::optional<std::string_view> key, std::optional<std::string> value)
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

void CIniFile::Refresh()
{
    if (m_batchDepth > 0 && m_loaded)
        return;  // the batch's own changes are what counts until it ends
    const Stamp now = StampOf(m_path);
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
// skipped; so is a value before the first section. The first of two equal keys
// wins, as it does for the system's own profile reader.
void CIniFile::Parse(std::string_view data)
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
        // A name of blanks and a CR (" \r=x") trims to nothing: like "=x" it is no
        // value line, or it would be read now and lost at the next rewrite.
        if (key.empty())
            continue;
        bool known = false;
        for (const Entry& e : current->entries)
            known = known || EqualNoCase(e.key, key);
        if (!known)
            current->entries.push_back({std::move(key), UnescapeText(TrimBlanks(line.substr(eq + 1)))});
    }
}

std::string CIniFile::Render() const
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

bool CIniFile::Save()
{
    if (!WriteWholeFile(m_path.string(), Render())) {
        m_loaded = false;  // read the file as it is at the next access
        return false;
    }
    m_stamp = StampOf(m_path);
    return true;
}

CIniFile::Stamp CIniFile::StampOf(const fs::path& path)
{
    struct stat st {};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return s;
}
