/*
 * Checks and takes apart short texts such as user IDs, passwords and reply references, and builds
 * range, dial and menu texts. The functions keep no state between calls; unsuitable input gives
 * false, 0 or an empty text, and IsValidForumCode also shows a message. ParseReferenceNumbers
 * first has CutReference remove a reply reference, then splits what is left at the earliest
 * separator. Its searches respect character boundaries, so the second byte of a double-byte
 * character is not taken for a marker.
 */
#include "store/TextChecks.h"

#include "platform/Cp932.h"
#include "store/ShellServices.h"
#include "store/TextUtil.h"

#include <cstdio>

namespace {

constexpr uint32_t MSG_BAD_FORUM_CODE = 1150;
constexpr size_t RANGE_TEXT_LIMIT = 60;
constexpr size_t REFERENCE_DIGITS_MAX = 9;  // keeps the number inside int32

// Plain comparisons do not depend on the locale and accept negative char values, which the ctype
// functions do not.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

size_t CountDigits(std::string_view text, size_t from)
{
    size_t n = 0;
    while (from + n < text.size() && IsDigit(text[from + n]))
        ++n;
    return n;
}

std::string_view DropLeadingZero(std::string_view s) { return (!s.empty() && s[0] == '0') ? s.substr(1) : s; }

// Cuts the first reply reference out of text; the number, or 0 (text unchanged).
int32_t CutReference(std::string& text)
{
    static const char* const MARKERS[] = {"RE:", "Re:", "re:"};
    size_t at = std::string::npos;
    for (const char* marker : MARKERS) {
        // The order of the spellings decides, not their place in the text: an "RE:" further on
        // wins over an earlier "re:".
        at = FindAtCharBoundary(text, marker);
        if (at != std::string::npos)
            break;
    }
    // At least one byte must follow the three-byte marker, as the next step reads it.
    if (at == std::string::npos || at + 3 >= text.size())
        return 0;
    size_t digits = at + 3;
    if (text[digits] == '#')
        ++digits;
    const size_t n = CountDigits(text, digits);
    if (n == 0 || n > REFERENCE_DIGITS_MAX)
        return 0;
    const size_t after = digits + n;
    // The number must end at a separator or the end of the text, so "RE:12abc" is left whole.
    if (after < text.size() && text[after] != ' ' && text[after] != '/' && text[after] != ':')
        return 0;
    const auto number = static_cast<int32_t>(std::stol(text.substr(digits, n)));
    // One separator goes with the number: "RE:#12 Hello" gives 12 and leaves "Hello".
    text.erase(at, std::min(after + 1, text.size()) - at);
    return number;
}

}  // namespace

bool IsUserID(std::string_view text)
{
    if (text.size() != 8)
        return false;
    // Three capitals, then five digits: "ABC12345" passes, "AB123456" fails at index 2.
    for (size_t i = 0; i < 8; ++i)
        if (i < 3 ? !IsUpper(text[i]) : !IsDigit(text[i]))
            return false;
    return true;
}

bool IsValidPassword(std::string_view text, bool shortForm)
{
    const size_t maxLength = shortForm ? 8 : 24;
    if (text.size() < 6 || text.size() > maxLength || text.front() == ' ' || text.back() == ' ')
        return false;
    bool digit = false;
    for (char c : text) {
        // Bytes from 0x80 up fail whether char is signed (below 0x20) or unsigned (above 0x7E).
        // Blanks inside the password pass.
        if (c < 0x20 || c > 0x7E)
            return false;
        digit = digit || IsDigit(c);
    }
    return digit;
}

bool IsValidForumCode(std::string_view text)
{
    // An empty text passes; the first bad character shows the message and ends the check.
    for (char c : text) {
        if (!IsDigit(c) && !IsUpper(c) && c != '-' && c != '#' && c != '!') {
            ShowMessageBoxId(MSG_BAD_FORUM_CODE, MB_ICONEXCLAMATION, 0);
            return false;
        }
    }
    return true;
}

bool IsUrlChar(char c)
{
    return IsDigit(c) || IsUpper(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
}

bool IsKind5to10(int32_t value) { return value >= 5 && value < 11; }

void ParseReferenceNumbers(std::string_view separators, std::string& rest, std::string_view text,
                           std::string& head, int32_t& number)
{
    number = 0;
    std::string line(text);
    // A text of five bytes or fewer keeps its reference: "RE:12" gives number 0.
    if (line.size() > 5)
        number = CutReference(line);
    size_t best = std::string::npos, bestLen = 0;
    for (size_t i = 0; i < separators.size();) {
        // Separators may be double-byte characters, so the list is walked by whole characters.
        const size_t len = Cp932CharLength(separators.substr(i));
        const size_t at = FindAtCharBoundary(line, separators.substr(i, len));
        // npos is the largest size_t, so a separator that is not found never wins. With "/:" as
        // separators, "a:b/c" splits into "a" and "b/c".
        if (at < best) {
            best = at;
            bestLen = len;
        }
        i += len;
    }
    // A separator at position 0 would leave an empty head, so the line then goes to rest unsplit.
    if (best != std::string::npos && best > 0) {
        head = TrimString(std::string_view(line).substr(0, best));
        rest = TrimString(std::string_view(line).substr(best + bestLen));
    } else {
        head.clear();
        rest = TrimString(line);
    }
}

int32_t IsReferenceToken(std::string_view text)
{
    bool hash = false;
    size_t from;
    if (text.substr(0, 3) == "RE:")
        from = 3;
    else if (!text.empty() && text[0] == '#')
        from = 1, hash = true;
    else
        return 0;
    const size_t n = CountDigits(text, from);
    if (n == 0 || n > 5)
        return 0;
    const size_t after = from + n;
    // A blank may end only the "#" form: "#12 x" gives 12, "RE:12 x" gives 0.
    if (after < text.size() && text[after] != '\r' && !(hash && text[after] == ' '))
        return 0;
    return static_cast<int32_t>(std::stol(std::string(text.substr(from, n))));
}

std::string FormatNumberRanges(const int32_t* numbers, int32_t count, int32_t* consumed)
{
    *consumed = 0;
    if (count <= 0)
        return std::string();
    std::string text = std::to_string(numbers[0]);
    bool inRun = false;
    // A run is written when it breaks: 1, 2, 3, 7 becomes "1-3,7".
    for (int32_t i = 1; i < count; ++i) {
        if (int64_t{numbers[i]} == int64_t{numbers[i - 1]} + 1) {  // no overflow at the top
            inRun = true;
            continue;
        }
        // Two int32 values of at most 11 characters, dash, comma and ending zero need 25 bytes.
        char piece[32];
        if (inRun)
            std::snprintf(piece, sizeof piece, "-%d,%d", numbers[i - 1], numbers[i]);
        else
            std::snprintf(piece, sizeof piece, ",%d", numbers[i]);
        text += piece;
        inRun = false;
        // Tested after adding, so the text may pass the limit by one piece; the caller can go on
        // from the consumed count.
        if (text.size() > RANGE_TEXT_LIMIT) {
            *consumed = i + 1;
            return text;
        }
    }
    // A run still open at the end lacks its last number.
    if (inRun)
        text += '-' + std::to_string(numbers[count - 1]);
    *consumed = count;
    return text;
}

std::string MakeDialNumber(std::string_view number, std::string_view areaCode, std::string_view prefix,
                           std::string_view homeAreaCode)
{
    std::string dial;
    if (!prefix.empty()) {
        dial += prefix;
        dial += ' ';
    }
    const std::string_view area = DropLeadingZero(areaCode);
    // Leading zeros are ignored, so "03" and "3" are the same area. With home "03", area "06" puts
    // "0 6 " before the number.
    if (!areaCode.empty() && area != DropLeadingZero(homeAreaCode)) {
        dial += "0 ";
        dial += area;
        dial += ' ';
    }
    dial += number;
    return dial;
}

std::string MakeLinkMenuText(int32_t kind, std::string_view text)
{
    // The suffixes are code page 932 bytes written as escapes, so the literals do not depend on
    // the source file's encoding.
    const char* suffix = nullptr;
    switch (kind) {
    case 5:
    case 6:
        suffix = " \x82\xF0\x95\x5C\x8E\xA6";  // " を表示"
        break;
    case 7:
    case 8:
        suffix = " \x82\xD6\xD2\xB0\xD9\x97\x5C\x96\xF1";  // " へﾒｰﾙ予約"
        break;
    case 9:
        suffix = " \x82\xD6\xBC\xDE\xAC\xDD\xCC\xDF";  // " へｼﾞｬﾝﾌﾟ"
        break;
    case 10:
        suffix = " \x82\xF0\xC0\xDE\xB3\xDD\xDB\xB0\xC4\xDE\x97\x5C\x96\xF1";  // " をﾀﾞｳﾝﾛｰﾄﾞ予約"
        break;
    default:
        return std::string();
    }
    return std::string(text) + suffix;
}
