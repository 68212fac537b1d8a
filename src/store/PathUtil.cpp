#include "store/PathUtil.h"

#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "store/TextUtil.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr unsigned NUMBERED_NAME_LIMIT = 1'000'000;

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Length of the character at path[i] for the separator scans: a lead byte takes
// the next byte only when that is a real trail byte. "/" and ":" never are, so a
// stray lead byte before one cannot hide it ("\x81/.." is a folder and "..").
size_t PathCharLength(std::string_view path, size_t i)
{
    return IsSjisLeadByte(path[i]) && i + 1 < path.size() && IsSjisTrailByte(path[i + 1]) ? 2 : 1;
}

// Offset of the last separator at a character boundary, or npos.
size_t LastSeparator(std::string_view path)
{
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < path.size(); i += PathCharLength(path, i))
        if (IsSeparator(path[i]))
            last = i;
    return last;
}

bool HoldsPathSeparator(std::string_view name)
{
    for (size_t i = 0; i < name.size(); i += PathCharLength(name, i))
        if (name[i] == '/' || name[i] == '\\')
            return true;
    return false;
}

bool IsAllowedPunctuation(char c)
{
    static const char ALLOWED[] = " .$%'-_@~`!(){}^#&+,;=[]";
    return c != '\0' && std::strchr(ALLOWED, c) != nullptr;
}

bool IsAsciiAlnum(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

}  // namespace

std::string ExpandEnvironment(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('%', i);  // "%" is never a trail byte
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(i, open - i));
        const std::string name(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            i = close + 1;
        } else {
            // Left as written; the closing "%" may open the next name.
            out.append(text.substr(open, close - open));
            i = close;
        }
    }
    out.append(text.substr(i));
    return out;
}

int ParseContentsFileNumber(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.size() - dot - 1 != 3)
        return -1;
    const std::string_view ext = fileName.substr(dot + 1);
    return (ext[2] - '0') * 26 + (ext[1] - 'A');
}

std::string GetFileNameOfPath(std::string_view path)
{
    return GetFileNamePart(ExpandEnvironment(path));
}

std::string GetFileNamePart(std::string_view path)
{
    const size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string GetFolderOfPath(std::string_view path)
{
    const size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos)
        return std::string();
    std::string folder(path.substr(0, sep + 1));
    if (path[sep] == ':')
        folder += '/';
    return folder;
}

std::string MakeFullPath(std::string_view folder, std::string_view name)
{
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (folder.empty() || HoldsPathSeparator(name))
        return std::string(name);
    std::string path = ExpandEnvironment(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool IsPlainNamePart(std::string_view name)
{
    for (char c : name)
        if (static_cast<uint8_t>(c) < 0x20)
            return false;
    return !HoldsPathSeparator(name);
}

namespace {

// Room for the ".1000000" of the last numbered name MakeNumberedFileName makes.
constexpr size_t NUMBER_ROOM = 8;
// An extension longer than this is part of the name when the name is cut.
constexpr size_t KEPT_EXTENSION_MAX = 16;

// The UTF-8 form of a Shift-JIS name is never shorter than the name itself.
std::string CutToNameBytes(const std::string& leaf, size_t limit)
{
    if (Cp932ToUtf8(leaf).size() <= limit)
        return leaf;
    const size_t dot = leaf.find_last_of('.');
    const bool keepExtension = dot != std::string::npos && dot > 0 && leaf.size() - dot <= KEPT_EXTENSION_MAX;
    const std::string ext = keepExtension ? leaf.substr(dot) : std::string();
    std::string base = keepExtension ? leaf.substr(0, dot) : leaf;
    const size_t extBytes = Cp932ToUtf8(ext).size();
    base.resize(Cp932CutLength(base, limit > extBytes ? limit - extBytes : 0));
    while (!base.empty() && Cp932ToUtf8(base).size() + extBytes > limit)
        base.resize(Cp932CutLength(base, base.size() - 1));
    return base + ext;
}

}  // namespace

std::string MakeSafeLeafName(std::string_view name)
{
    const size_t sep = LastSeparator(name);
    std::string leaf(sep == std::string_view::npos ? name : name.substr(sep + 1));
    while (!leaf.empty() && leaf.back() == ' ')
        leaf.pop_back();
    leaf = CutToNameBytes(leaf, NAME_BYTES_MAX - NUMBER_ROOM);
    while (!leaf.empty() && leaf.back() == ' ')
        leaf.pop_back();
    if (leaf.empty() || leaf == "." || leaf == "..")
        leaf = "_";
    return leaf;
}

std::string MakeSafeChildPath(std::string_view folder, std::string_view name)
{
    const std::string leaf = MakeSafeLeafName(name);
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + leaf;
}

std::string FormatFileName83(std::string_view name)
{
    if (name.empty())
        return std::string();
    const size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // Cut at character boundaries so that a double-byte name stays readable.
    std::string out(base.substr(0, Cp932CutLength(base, 8)));
    out.resize(8, ' ');
    out += '.';
    out += ext.substr(0, Cp932CutLength(ext, 3));
    return out;
}

bool IsExistingFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// lstat: a dangling link takes its name as much as a file does.
std::string MakeNumberedFileName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return path;
    // Only a dot of the file name itself starts the extension, not one of a folder.
    const size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && slash != std::string::npos && dot < slash)
        dot = std::string::npos;
    const std::string base = path.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    for (unsigned n = 1; n <= NUMBERED_NAME_LIMIT; ++n) {
        std::string candidate = base + '.' + std::to_string(n) + ext;
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
    return std::string();
}

std::string MakeSafeFileName(std::string_view source, bool shortForm)
{
    std::string name;
    name.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const auto b = static_cast<uint8_t>(c);
        if (c == '\0')
            break;
        // A lead byte takes the next byte with it only when that is a real trail
        // byte: a "/" after a lead byte must not slip through as half a character.
        if (IsSjisLeadByte(b) && i + 1 < source.size() && IsSjisTrailByte(source[i + 1])) {
            name += c;
            name += source[++i];
        } else if (IsAsciiAlnum(b) || b > 128 || IsAllowedPunctuation(c)) {
            name += c;
        } else {
            name += ' ';
        }
    }
    if (shortForm) {
        name.resize(Cp932CutLength(name, 12));
        std::string cut;
        bool dotSeen = false;
        for (size_t i = 0; i < name.size();) {
            const size_t len = Cp932CharLength(std::string_view(name).substr(i));
            const char c = name[i];
            if (len == 1 && c == ' ') {
                if (dotSeen)
                    break;
            } else {
                cut.append(name, i, len);
                dotSeen = dotSeen || (len == 1 && c == '.');
            }
            i += len;
        }
        name = TrimRightString(cut);
    }
    if (name == "." || name == "..")
        name.assign(name.size(), '_');
    return name;
}

void MakeSafeFileName(char* dest, size_t destSize, const char* source, bool shortForm)
{
    SafeStrCopyN(dest, MakeSafeFileName(source, shortForm).c_str(), destSize);
}

namespace {

constexpr size_t kNameMax = 255;  // bytes of one name on the file systems of Linux
constexpr size_t kExtensionKept = 16;

// The longest prefix of UTF-8 text within limit bytes that ends on a
// character's end.
size_t Utf8CutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t n = limit;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

}  // namespace

std::string OutsideFileName(std::string_view sjisName)
{
    std::string name = Cp932ToUtf8(GetFileNamePart(sjisName));
    if (name.size() <= kNameMax)
        return name;
    // A name too long loses the end of its stem, not its extension.
    const size_t dot = name.find_last_of('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= kExtensionKept ? name.substr(dot) : std::string();
    const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
    return std::string(stem.substr(0, Utf8CutLength(stem, kNameMax - extension.size()))) + extension;
}
