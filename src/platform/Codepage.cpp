#include "platform/Codepage.h"

#include <cerrno>
#include <iconv.h>
#include <utility>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The converters of one thread, kept once opened: opening one loads its module
// and costs more than converting a whole mail, and a descriptor must not be
// shared between threads. A few names at most: a mail names the sets it
// wants, and a sender naming many new ones only makes the oldest go.
class ConverterCache {
public:
    ~ConverterCache()
    {
        for (Entry& e : m_entries)
            iconv_close(e.cd);
    }
    // Null when the system has no such converter. The shift state is reset.
    iconv_t Get(const char* to, const char* from)
    {
        for (Entry& e : m_entries)
            if (e.to == to && e.from == from) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return nullptr;
        if (m_entries.size() >= kMaxEntries) {
            iconv_close(m_entries.front().cd);
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back({to, from, cd});
        return cd;
    }

private:
    static constexpr size_t kMaxEntries = 16;
    struct Entry {
        std::string to, from;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

ConverterCache& Converters()
{
    thread_local ConverterCache cache;
    return cache;
}

// Code page 932 of every character of the Basic Multilingual Plane (0: none),
// from the system's own decoder, so that both directions agree. Where the code
// page holds a character twice the first code wins, except that the NEC
// selection of IBM characters (lead bytes 0xED, 0xEE) yields to the IBM codes,
// as Windows writes them. The characters that the JIS tables (EUC-JP,
// ISO-2022-JP decoders) give where code page 932 has its own forms go to the
// same codes, as the system's encoder writes them: a wave dash from an EUC-JP
// mail is the member's wave dash, not a '?'.
class Cp932Table {
public:
    Cp932Table() : m_codes(0x10000, 0)
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        for (int b = 0; b < 0x100; ++b)
            if (!IsSjisLeadByte(static_cast<uint8_t>(b)))
                Learn(cd, static_cast<uint16_t>(b));
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsSjisLeadByte(static_cast<uint8_t>(lead)) || lead == 0xED || lead == 0xEE)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    Learn(cd, static_cast<uint16_t>(lead << 8 | trail));
        }
        iconv_close(cd);
        for (const auto& [u, code] : kJisForms)
            if (m_codes[u] == 0)
                m_codes[u] = code;
    }
    uint16_t Code(char32_t c) const { return c < m_codes.size() ? m_codes[c] : 0; }

private:
    void Learn(iconv_t cd, uint16_t code)
    {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
        char* src = code > 0xFF ? in : in + 1;
        size_t left = code > 0xFF ? 2 : 1;
        char32_t u = 0;
        char* dst = reinterpret_cast<char*>(&u);
        size_t room = sizeof u;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || room != 0 || u >= m_codes.size())
            return;
        if (m_codes[u] == 0 && (u != 0 || code == 0))
            m_codes[u] = code;
    }
    static constexpr std::pair<char32_t, uint16_t> kJisForms[] = {
        {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00A5, 0x5C},   {0x00AC, 0x81CA}, {0x2014, 0x815C},
        {0x2016, 0x8161}, {0x203E, 0x7E},   {0x2212, 0x817C}, {0x301C, 0x8160},
    };
    std::vector<uint16_t> m_codes;
};

const Cp932Table& Table()
{
    static const Cp932Table table;
    return table;
}

// Appends one character in code page 932; '?' for one it lacks.
inline void PutCp932(std::string& out, const Cp932Table& table, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const uint16_t code = table.Code(c);
    if (code == 0)
        out += '?';
    else if (code > 0xFF)
        out.append({static_cast<char>(code >> 8), static_cast<char>(code)});
    else
        out += static_cast<char>(code);
}

// The next character of UTF-8 at p; an ill-formed sequence gives U+FFFD for its
// longest valid start (one byte at least), as the Unicode standard recommends.
char32_t NextUtf8(const uint8_t*& p, const uint8_t* end)
{
    const uint8_t b = *p++;
    if (b < 0x80)
        return b;
    int length;
    char32_t c;
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 2;
        c = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 3;
        c = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < length; ++i) {
        if (p == end || *p < low || *p > high)
            return kReplacement;
        c = c << 6 | (*p++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

std::string Utf8ToCp932Text(std::string_view utf8)
{
    const Cp932Table& table = Table();
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        // ASCII runs are the bulk of most texts.
        const uint8_t* run = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        if (p < end)
            PutCp932(out, table, NextUtf8(p, end));
    }
    return out;
}

// The named set through the system's converter into UTF-32, each character
// then written in code page 932 in the same pass: a byte that does not decode
// is one U+FFFD ('?') and the converter goes on behind it.
void ConvertThroughUtf32(iconv_t cd, std::string_view text, std::string& out)
{
    const Cp932Table& table = Table();
    out.clear();
    out.reserve(text.size());
    char32_t buf[512];
    char* src = const_cast<char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        char* dst = reinterpret_cast<char*>(buf);
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        const size_t count = (sizeof buf - room) / sizeof(char32_t);
        for (size_t i = 0; i < count; ++i)
            PutCp932(out, table, buf[i]);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

bool IsUtf8Name(std::string_view name)
{
    return name.size() >= 4 && (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 't' && (name[2] | 0x20) == 'f' &&
           (name.substr(3) == "-8" || name.substr(3) == "8" || name.substr(3) == "_8");
}

bool IsCharsetName(std::string_view name)
{
    if (name.empty() || name.size() > 40)
        return false;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain && c != '-' && c != '_' && c != '.' && c != ':' && c != '+')
            return false;
    }
    return true;
}

}  // namespace

bool ConvertToCp932(std::string_view text, std::string_view charset, std::string& out)
{
    if (!IsCharsetName(charset))
        return false;
    if (IsUtf8Name(charset)) {
        out = Utf8ToCp932Text(text);
        return true;
    }
    const std::string name(charset);
    iconv_t cd = Converters().Get("UTF-32LE", name.c_str());
    if (cd == nullptr)
        return false;
    ConvertThroughUtf32(cd, text, out);
    return true;
}

std::string Utf8ToCp932(std::string_view utf8)
{
    return Utf8ToCp932Text(utf8);
}

bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const uint8_t* from = p;
        // U+FFFD itself is three bytes; an ill-formed sequence gives it from fewer.
        if (NextUtf8(p, end) == kReplacement && (p - from != 3 || from[0] != 0xEF))
            return false;
    }
    return true;
}

std::string Cp932ToUtf8(std::string_view sjis)
{
    iconv_t cd = Converters().Get("UTF-8", "CP932");
    if (cd == nullptr)
        return std::string(sjis);
    std::string out;
    out.reserve(sjis.size() * 2);
    char buf[1024];
    char* src = const_cast<char*>(sjis.data());
    size_t left = sjis.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or incomplete input: one replacement character per byte.
            out.append("\xEF\xBF\xBD");
            ++src;
            --left;
        }
    }
    return out;
}
