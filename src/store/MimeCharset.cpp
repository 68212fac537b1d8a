/*
 * Turns received text into Shift-JIS in two steps: escapes or base64 are resolved to bytes, then
 * MimeTextToSjis converts these by their charset. DecodeMimeHeader looks for encoded words
 * throughout a header value, DecodeExtendedValue takes a parameter value apart, and both end in
 * that conversion.
 */
#include "store/MimeCharset.h"

#include "platform/Codepage.h"
#include "platform/Hex.h"
#include "store/Base64.h"
#include "store/Jis.h"
#include "store/MimeHeader.h"

#include <strings.h>

namespace {

bool IsSjisCharset(std::string_view charset)
{
    for (std::string_view name : {"shift_jis", "shift-jis", "sjis", "x-sjis", "cp932", "windows-31j", "ms932", "ms_kanji"})
        if (EqualNoCase(charset, name))
            return true;
    return false;
}

// "%XX" escapes (RFC 2231) or "=XX" and "_" for a blank (the Q form of RFC 2047).
std::string Unescape(std::string_view text, char escape, bool underscoreIsBlank)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two characters after it, so "%41%4" gives "A%4": 4 * 16 + 1 = 65 is "A",
        // and the cut-off escape stays as written.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (c == escape && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += underscoreIsBlank && c == '_' ? ' ' : c;
        }
    }
    return out;
}

// One encoded word at the start of text; its length, 0 when it is none.
size_t DecodeWord(std::string_view text, std::string& out)
{
    if (text.substr(0, 2) != "=?")
        return 0;
    const size_t q1 = text.find('?', 2);
    if (q1 == std::string_view::npos || q1 + 2 >= text.size() || text[q1 + 2] != '?')
        return 0;
    // The search starts behind the question mark that follows the form letter; otherwise a Q text
    // beginning with an escape, as in "?Q?=41?=", would seem to end at once.
    const size_t close = text.find("?=", q1 + 3);
    if (close == std::string_view::npos)
        return 0;
    std::string_view charset = text.substr(2, q1 - 2);
    charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
    const char form = text[q1 + 1];
    const std::string_view body = text.substr(q1 + 3, close - q1 - 3);
    std::string bytes;
    if (form == 'B' || form == 'b') {
        // Base64 that gives no bytes makes no word, so the text stays as written.
        if (Base64DecodeLine(body, bytes) == 0)
            return 0;
    } else if (form == 'Q' || form == 'q') {
        bytes = Unescape(body, '=', true);
    } else {
        return 0;
    }
    out += MimeTextToSjis(bytes, charset);
    return close + 2;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsJisCharset(std::string_view charset)
{
    return charset.empty() || EqualNoCase(charset, "us-ascii") || EqualNoCase(charset, "iso-2022-jp");
}

std::string MimeTextToSjis(std::string_view bytes, std::string_view charset)
{
    if (IsSjisCharset(charset))
        return std::string(bytes);
    std::string out;
    // Variants such as "iso-2022-jp-2" match on their first 11 characters and go to JisToSjis, as
    // does a charset for which ConvertToCp932 fails.
    if (!IsJisCharset(charset) && !EqualNoCase(charset.substr(0, 11), "iso-2022-jp") &&
        ConvertToCp932(bytes, charset, out))
        return out;
    return JisToSjis(bytes);
}

std::string DecodeMimeHeader(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    size_t afterWord = std::string::npos;  // where out stood behind the last word
    while (i < text.size()) {
        const size_t length = DecodeWord(text.substr(i), out);
        if (length > 0) {
            i += length;
            afterWord = out.size();
            continue;
        }
        // True only while nothing has been added behind the last word; before the first word
        // afterWord is npos and does not match.
        if (IsBlank(text[i]) && afterWord == out.size()) {
            // Blanks between two words belong to neither; keep them only when
            // no word follows.
            size_t j = i;
            while (j < text.size() && IsBlank(text[j]))
                ++j;
            // The probe only tells whether a word follows; the main loop decodes that word again
            // at j.
            std::string probe;
            if (j < text.size() && DecodeWord(text.substr(j), probe) > 0) {
                i = j;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string PercentDecode(std::string_view text)
{
    return Unescape(text, '%', false);
}

std::string DecodeExtendedValue(std::string_view value)
{
    const size_t q1 = value.find('\'');
    const size_t q2 = q1 == std::string_view::npos ? q1 : value.find('\'', q1 + 1);
    if (q2 == std::string_view::npos)
        return MimeTextToSjis(Unescape(value, '%', false), "us-ascii");
    // For "shift_jis'ja'a%20b" the quotes are at 9 and 12, so the charset is "shift_jis", the text
    // is "a b" and the language is passed over.
    return MimeTextToSjis(Unescape(value.substr(q2 + 1), '%', false), value.substr(0, q1));
}
