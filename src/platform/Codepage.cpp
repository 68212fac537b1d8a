#include "platform/Codepage.h"

#include <cerrno>
#include <iconv.h>

namespace {

// iconv descriptors are not safe to share between threads; each conversion opens
// its own, which costs little next to what the callers do with the text.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // Invalid or incomplete input: replace one byte and go on.
            out.append(replacement);
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    return out;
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

// Code page 932 of whole UTF-32 characters: one that has no form there is one
// '?', as the four bytes of a character say where the next one starts.
std::string Utf32ToCp932(std::string_view utf32)
{
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string out;
    out.reserve(utf32.size() / 2);
    char buf[1024];
    char* src = const_cast<char*>(utf32.data());
    size_t left = utf32.size() - utf32.size() % 4;
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';
            const size_t skip = left < 4 ? left : 4;
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool ConvertToCp932(std::string_view text, std::string_view charset, std::string& out)
{
    if (!IsCharsetName(charset))
        return false;
    const std::string name(charset);
    iconv_t probe = iconv_open("UTF-32LE", name.c_str());
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    // U+FFFD for a byte that does not decode; it has no form in code page 932,
    // so it comes out as the one '?'.
    out = Utf32ToCp932(Convert("UTF-32LE", name.c_str(), text, std::string_view("\xFD\xFF\x00\x00", 4)));
    return true;
}

std::string Utf8ToCp932(std::string_view utf8)
{
    return Convert("CP932", "UTF-8", utf8, "?");
}

std::string Cp932ToUtf8(std::string_view sjis)
{
    return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD");
}
