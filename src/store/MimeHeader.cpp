#include "store/MimeHeader.h"

#include "platform/Codepage.h"
#include "store/Base64.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"
#include "store/Jis.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

constexpr std::string_view kWordStart = "=?ISO-2022-JP?B?";
constexpr std::string_view kUtf8WordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
constexpr size_t kWordFrame = 18;  // kWordStart and kWordEnd
constexpr size_t kUtf8WordFrame = 12;
// RFC 2047 keeps an encoded word within 75 characters.
constexpr size_t kUtf8WordMax = 75;

// A run of non-ASCII text goes through the converter in pieces that it always
// takes whole: 90 Shift-JIS bytes give at most 186 JIS bytes, below its bound of
// 190 for a 200-byte buffer.
constexpr size_t kRunBytes = 90;
constexpr size_t kJisBuffer = 200;

constexpr size_t kFieldNameMax = 259;

constexpr std::string_view kBoundaryChars = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-";

// Fields that a mail passed on must not carry over. "Resent-To:" and
// "Resent-Reply-To:" are the fields of RFC 822 that belong in this family.
constexpr std::string_view kRemovedFields[] = {
    "To:", "Resent-To:", "Cc:", "Resent-Cc:", "Bcc:", "Resent-Bcc:", "From:", "Resent-From:",
    "Subject:", "Message-Id:", "Resent-Message-Id:", "In-Reply-To:", "Reply-To:", "Resent-Reply-To:",
    "Sender:", "Resent-Sender:", "Date:", "Received:", "Return-Path:",
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != Lower(prefix[i]))
            return false;
    return true;
}


// Whether the byte at i belongs to a run of non-ASCII text that goes into one
// encoded word: blanks between two such characters do, since a reader drops
// the blanks between two words ("山田 太郎" must not come back as "山田太郎").
bool IsInRun(std::string_view text, size_t i)
{
    if (static_cast<uint8_t>(text[i]) >= 0x80)
        return true;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i < text.size() && i > 0 && text[i - 1] == ' ' && static_cast<uint8_t>(text[i]) >= 0x80;
}

// The longest run of non-ASCII characters from i whose UTF-8 word fits room
// (and one word's bound); its end, i when not even one character fits.
size_t Utf8Run(std::string_view text, size_t i, size_t room, std::string& utf8)
{
    const size_t fit = std::min(room, kUtf8WordMax);
    size_t j = i;
    utf8.clear();
    while (j < text.size() && IsInRun(text, j)) {
        const size_t len = IsSjisLeadByte(text[j]) && j + 1 < text.size() ? 2 : 1;
        std::string longer = utf8 + Cp932ToUtf8(text.substr(j, len));
        if (kUtf8WordFrame + Base64EncodedLength(longer.size()) > fit)
            break;
        utf8 = std::move(longer);
        j += len;
    }
    return j;
}

}  // namespace

std::string EncodeUtf8Words(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    // 45 bytes give 60 characters of base64: a word of 72 with its frame.
    constexpr size_t kPiece = 45;
    while (i < utf8.size()) {
        size_t n = std::min(kPiece, utf8.size() - i);
        // A word ends on a character's end: no continuation byte starts the next.
        while (n > 1 && i + n < utf8.size() && (static_cast<uint8_t>(utf8[i + n]) & 0xC0) == 0x80)
            --n;
        if (!out.empty())
            out += ' ';
        out += kUtf8WordStart;
        out += Base64Encode(utf8.substr(i, n));
        out += kWordEnd;
        i += n;
    }
    return out;
}

size_t EncodeMimeHeader(std::string& dst, std::string_view text, size_t room, HeaderCharset charset)
{
    dst.clear();
    size_t ltText = std::string_view::npos;
    size_t ltDst = 0;
    size_t i = 0;
    const size_t n = text.size();
    bool wordAtEnd = false;
    while (i < n && room >= 1) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            wordAtEnd = false;
            if (b == '<' && i > 0) {
                ltText = i;
                ltDst = dst.size();
            }
            dst.push_back(static_cast<char>(b));
            --room;
            ++i;
            continue;
        }
        if (charset == HeaderCharset::Utf8) {
            // Two words in a row are parted by a blank, which readers drop.
            const size_t gap = wordAtEnd ? 1 : 0;
            std::string utf8;
            const size_t j = room > gap ? Utf8Run(text, i, room - gap, utf8) : i;
            if (j == i)
                break;
            const std::string word = std::string(gap, ' ') + std::string(kUtf8WordStart) + Base64Encode(utf8) +
                                     std::string(kWordEnd);
            dst += word;
            room -= word.size();
            i = j;
            wordAtEnd = true;
            continue;
        }
        if (room <= 32)
            break;
        // The estimate, divided by 3, stays above the base64 length of the run
        // with its escapes; the run ends once the next word could not fit.
        size_t estimate = 40;
        size_t j = i;
        while (j < n && IsInRun(text, j)) {
            const size_t len = IsSjisLeadByte(text[j]) && j + 1 < n ? 2 : 1;
            if (j + len - i > kRunBytes)
                break;
            j += len;
            estimate += 8;
            if (room - kWordFrame <= estimate / 3)
                break;
        }
        char jis[kJisBuffer];
        const size_t jisLength = SjisToJis(jis, text.substr(i, j - i), sizeof jis);
        const size_t b64Length = Base64EncodedLength(jisLength);
        if (kWordFrame + b64Length > room)
            break;
        i = j;
        if (jisLength == 0)
            continue;
        dst += kWordStart;
        const size_t at = dst.size();
        dst.resize(at + b64Length + 1);
        Base64Encode(jisLength, jis, dst.data() + at, b64Length + 1);
        dst.resize(at + b64Length);
        dst += kWordEnd;
        room -= kWordFrame + b64Length;
    }
    if (i < n && ltText != std::string_view::npos) {
        dst.resize(ltDst);
        return ltText;
    }
    return i;
}

std::string DecodeMimeHeaderField(std::string_view text, const SafeFileNameMaker& makeSafe)
{
    std::string packed;
    for (size_t i = 0; i < text.size() && packed.size() < kFieldNameMax; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (IsSjisLeadByte(c)) {
            if (i + 1 >= text.size() || packed.size() + 2 > kFieldNameMax)
                break;
            packed += c;
            packed += text[++i];
            continue;
        }
        packed += c;
    }
    const std::string decoded = TrimString(DecodeMimeHeader(packed));
    const std::string name = GetFileNamePart(decoded);
    return TrimString(makeSafe ? makeSafe(name) : std::string(name));
}

std::string MakeUniqueName(size_t size)
{
    if (size <= 1)
        return {};
    // One generator per thread: the patrol thread makes boundaries while the user
    // interface may make its own.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string out(size - 1, '_');
    uint64_t bits = 0;
    int left = 0;
    for (size_t k = 2; k < out.size(); ++k) {
        if (left < 6) {
            bits = generator();
            left = 64;
        }
        out[k] = kBoundaryChars[bits & 63];
        bits >>= 6;
        left -= 6;
    }
    return out;
}

std::string RemoveHeaderFields(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    bool inHeader = true;
    bool dropping = false;
    size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (inHeader) {
            if (line.empty()) {
                inHeader = false;
            } else {
                if (dropping && (line[0] == ' ' || line[0] == '\t'))
                    continue;
                dropping = false;
                for (std::string_view field : kRemovedFields)
                    if (StartsWithNoCase(line, field))
                        dropping = true;
                if (dropping)
                    continue;
            }
        }
        out.append(line);
        out += "\r\n";
    }
    if (!inHeader)
        out += "\r\n";
    return out;
}
