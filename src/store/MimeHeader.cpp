#include "store/MimeHeader.h"

#include "platform/Codepage.h"
#include "store/Base64.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"
#include "store/Jis.h"

#include <cstdint>
#include <random>

namespace {

constexpr std::string_view kWordStart = "=?ISO-2022-JP?B?";
constexpr std::string_view kWordEnd = "?=";
constexpr size_t kWordFrame = 18;  // kWordStart and kWordEnd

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


}  // namespace

size_t EncodeMimeHeader(std::string& dst, std::string_view text, size_t room)
{
    dst.clear();
    size_t ltText = std::string_view::npos;
    size_t ltDst = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && room >= 1) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            if (b == '<' && i > 0) {
                ltText = i;
                ltDst = dst.size();
            }
            dst.push_back(static_cast<char>(b));
            --room;
            ++i;
            continue;
        }
        if (room <= 32)
            break;
        // The estimate, divided by 3, stays above the base64 length of the run
        // with its escapes; the run ends once the next word could not fit.
        size_t estimate = 40;
        size_t j = i;
        while (j < n && static_cast<uint8_t>(text[j]) >= 0x80) {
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
