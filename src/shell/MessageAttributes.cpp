/*
 * Scans a Shift-JIS message line once from left to right and turns what it recognises into marks
 * that are in order and do not overlap. The marks feed two users: the attribute runs for drawing,
 * and the lookup of the link under a column. Matching is done on an upper-cased copy of the same
 * length, so an offset found there also fits the original line. The remaining functions take a
 * link's text and derive its menu wording, its path or whether it may be opened.
 */
#include "shell/MessageAttributes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/qt/TextView.h"
#include "platform/Codepage.h"
#include "store/KavDoc.h"

namespace {

// A half-open byte range: start is included, end is not.
struct Mark {
    size_t start;
    size_t end;
    int attribute;
};

// The range '-' to ';' takes in the dot, slash, digits and colon; '?' to '~' takes in the letters
// and '@'. Spaces, quotation marks, parentheses, commas and angle brackets end a URL.
bool IsUrlChar(unsigned char c)
{
    return c == '#' || c == '$' || c == '%' || c == '&' || c == '+' || (c >= '-' && c <= ';') || c == '=' ||
           (c >= '?' && c <= '~');
}

// Accepts capital letters only, so the text must have gone through Upper first; the same holds for
// IsWordChar.
bool IsServiceChar(unsigned char c)
{
    return c == '/' || std::isdigit(c) || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c == '!';
}

bool IsWordChar(unsigned char c)
{
    return std::isdigit(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
}

bool StartsWith(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Changes single-byte letters only. The second byte of a double-byte character can have the value
// of a small letter, and altering it would yield a different character, so such pairs are skipped
// whole.
std::string Upper(const std::string& line)
{
    std::string upper = line;
    for (size_t i = 0; i < upper.size(); ++i) {
        if (IsSjisLeadByte(upper[i]) && i + 1 < upper.size()) {
            ++i;
            continue;
        }
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    }
    return upper;
}

// A lead byte at the very end of the text counts as one byte, so stepping by this length never
// passes the end.
size_t CharLength(const std::string& text, size_t at)
{
    return IsSjisLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// Compares whole characters, so the second byte of a double-byte quote mark cannot match a
// single-byte character at the start of the line.
bool IsQuoted(const std::string& line, const std::string& marks)
{
    if (line.empty())
        return false;
    const std::string first = line.substr(0, CharLength(line, 0));
    for (size_t i = 0; i < marks.size(); i += CharLength(marks, i))
        if (marks.compare(i, CharLength(marks, i), first) == 0)
            return true;
    return false;
}

// Three capital letters and five digits, with three prefixes excluded: ABC12345 passes, INT12345
// does not.
bool IsUserIdText(const std::string& word)
{
    if (word.size() != 8)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (word[i] < 'A' || word[i] > 'Z')
            return false;
    for (size_t i = 3; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    const std::string prefix = word.substr(0, 3);
    return prefix != "INE" && prefix != "WID" && prefix != "INT";
}

// The length of a highlighted word matching at the position (its group in
// group), or 0.
size_t MatchWord(const std::string& upper, size_t at, const MessageAttributeSettings& s, int& group)
{
    // The first word in list order wins, not the longest, so a short word listed before a longer
    // one with the same beginning hides it.
    for (const HighlightWord& word : s.m_words) {
        if (word.m_strWord.empty() || word.m_nColor > 4)
            continue;
        const std::string w = Upper(word.m_strWord);
        if (upper.compare(at, w.size(), w) == 0) {
            group = static_cast<int>(word.m_nColor);
            return w.size();
        }
    }
    return 0;
}

// The returned view points into the settings, which must outlive it. An empty view means that
// neither text starts here.
std::pair<std::string_view, int> SearchTextAt(const std::string& upper, size_t at, const MessageAttributeSettings& s)
{
    if (!s.m_strQueryUpper.empty() && upper.compare(at, s.m_strQueryUpper.size(), s.m_strQueryUpper) == 0)
        return {s.m_strQueryUpper, ATTR_QUERY};
    if (!s.m_strFindUpper.empty() && upper.compare(at, s.m_strFindUpper.size(), s.m_strFindUpper) == 0)
        return {s.m_strFindUpper, ATTR_FIND};
    return {};
}

std::vector<Mark> FindMarks(const std::string& line, const MessageAttributeSettings& s)
{
    const std::string u = Upper(line);
    const size_t n = u.size();
    std::vector<Mark> marks;
    // A number or a library reference spans several turns of the loop, so its start is kept here
    // until a character that does not belong to it, or the end of the line, closes it.
    size_t numberStart = std::string::npos;
    size_t numberDigits = 0;
    // Progress through a library reference: 1 after DL# or LIB#, 2 within the first digits, 3
    // after the hyphen, 4 within the second digits. DL#12-345 passes through all four and is
    // marked whole; DL#12 stops at 2 and leaves no mark.
    int libState = 0;
    size_t libStart = 0;
    // A # without digits after it is dropped here.
    const auto closeNumber = [&](size_t end) {
        if (numberStart != std::string::npos && numberDigits > 0)
            marks.push_back({numberStart, end, ATTR_NUMBER});
        numberStart = std::string::npos;
        numberDigits = 0;
    };
    const auto closeLibrary = [&](size_t end) {
        if (libState == 4)
            marks.push_back({libStart, end, ATTR_LIBRARY_REF});
        libState = 0;
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        const size_t step = CharLength(u, i);
        const bool digit = step == 1 && std::isdigit(c);
        // Digits of an open number are taken before any other rule, so a search text or
        // highlighted word within them cannot split the link.
        if (numberStart != std::string::npos) {
            if (digit) {
                ++numberDigits;
                ++i;
                continue;
            }
            closeNumber(i);
        }
        if (libState == 4) {
            if (digit) {
                ++i;
                continue;
            }
            closeLibrary(i);
        }
        // The query's text, else the find's, each with the same text right
        // after it, before the member's highlighted words.
        if (const auto [text, attribute] = SearchTextAt(u, i, s); !text.empty()) {
            // A match gives up a library reference that is still incomplete.
            libState = 0;
            while (i < n && u.compare(i, text.size(), text) == 0) {
                marks.push_back({i, i + text.size(), attribute});
                i += text.size();
            }
            continue;
        }
        int group = 0;
        if (s.m_bHighlight && MatchWord(u, i, s, group) > 0) {
            libState = 0;
            size_t length;
            // The group is set anew by each match, so words standing side by side may have
            // different colours.
            while (i < n && (length = MatchWord(u, i, s, group)) > 0) {
                marks.push_back({i, i + length, ATTR_HIGHLIGHT + group});
                i += length;
            }
            continue;
        }
        if (s.m_bUrls && (StartsWith(u, i, "HTTP://") || StartsWith(u, i, "HTTPS://") || StartsWith(u, i, "FTP://") ||
                          StartsWith(u, i, "GOPHER://") || StartsWith(u, i, "NEWS://"))) {
            size_t j = i;
            while (j < n && CharLength(u, j) == 1 && IsUrlChar(static_cast<unsigned char>(u[j])))
                ++j;
            marks.push_back({i, j, ATTR_URL});
            libState = 0;
            i = j;
            continue;
        }
        // The scan starts behind the six bytes of the prefix because its colon is not a service
        // character.
        if (s.m_bServiceLinks && StartsWith(u, i, "KAVEX:")) {
            size_t j = i + 6;
            while (j < n && CharLength(u, j) == 1 && IsServiceChar(static_cast<unsigned char>(u[j])))
                ++j;
            marks.push_back({i, j, ATTR_SERVICE_LINK});
            libState = 0;
            i = j;
            continue;
        }
        // A template field runs from 0x01 through its closing 0x02, or to the end of the line if
        // that is absent. No setting turns this off.
        if (c == 0x01) {
            const size_t close = u.find('\x02', i);
            const size_t end = close == std::string::npos ? n : close + 1;
            marks.push_back({i, end, ATTR_TEMPLATE_FIELD});
            libState = 0;
            i = end;
            continue;
        }
        if (s.m_bLibraryRefs) {
            if (libState == 0 && (StartsWith(u, i, "DL#") || StartsWith(u, i, "LIB#"))) {
                libStart = i;
                libState = 1;
                i += u[i] == 'D' ? 3 : 4;
                continue;
            }
            if (libState == 1 || libState == 3) {
                if (digit) {
                    ++libState;
                    ++i;
                    continue;
                }
                libState = 0;
            } else if (libState == 2) {
                if (digit || c == '-') {
                    libState = digit ? 2 : 3;
                    ++i;
                    continue;
                }
                libState = 0;
            }
        }
        // Whether the previous character is a single-byte word character. The byte before it is
        // checked too, since the second byte of a double-byte character may look like a letter.
        const bool afterWord = i > 0 && CharLength(u, i - 1) == 1 &&
                               (i < 2 || !IsSjisLeadByte(u[i - 2])) &&
                               IsWordChar(static_cast<unsigned char>(u[i - 1]));
        if (s.m_bNumbers && c == '#' && libState == 0 && (i == 0 || (!afterWord && u[i - 1] != '.'))) {
            numberStart = i;
            numberDigits = 0;
            ++i;
            continue;
        }
        // Looks only at the start of a word, so an id or address is not picked out of the middle
        // of a longer one.
        if (step == 1 && IsWordChar(c) && (i == 0 || !afterWord)) {
            size_t j = i;
            bool at = false;
            while (j < n && CharLength(u, j) == 1 &&
                   (IsWordChar(static_cast<unsigned char>(u[j])) || (u[j] == '@' && s.m_bMailAddresses))) {
                at = at || u[j] == '@';
                ++j;
            }
            // Full stops at the end are left out of the address, as they usually close the
            // sentence, but the scan still moves past them.
            if (at) {
                size_t end = j;
                while (end > i && u[end - 1] == '.')
                    --end;
                marks.push_back({i, end, ATTR_MAIL_ADDRESS});
                i = j;
                continue;
            }
            // The original line is tested here, not the upper-cased copy, so an id in small
            // letters is not a link. The word must be exactly eight characters long.
            if (s.m_bUserIds && j - i == 8 && IsUserIdText(line.substr(i, 8))) {
                marks.push_back({i, j, ATTR_USER_ID});
                i = j;
                continue;
            }
        }
        i += step;
    }
    // The line may end within a number or reference, which no following character has closed.
    closeNumber(n);
    closeLibrary(n);
    return marks;
}

}  // namespace

// Takes a snapshot, so a change to the document or to the find state needs a new call. The search
// texts are upper-cased here because SearchTextAt compares them with an upper-cased line.
MessageAttributeSettings MessageAttributeSettingsOf(const CKavDoc& doc)
{
    MessageAttributeSettings s;
    s.m_bUrls = doc.m_bUrlOpensBrowser;
    s.m_bServiceLinks = doc.m_bServiceUrlJumps;
    s.m_bUserIds = doc.m_bIdReservesMail;
    s.m_bMailAddresses = doc.m_bAddressReservesMail;
    s.m_bNumbers = doc.m_bNumberJumps;
    s.m_bLibraryRefs = doc.m_bDlReserves;
    s.m_bHighlight = doc.m_bHighlight;
    s.m_words = doc.m_listHighlight;
    s.m_strQuoteMarks = doc.m_strQuoteMarks;
    if (doc.m_bSearchActive != 0)
        s.m_strQueryUpper = Upper(doc.m_strSearch);
    if (const TextFindState& find = GetTextFindState(); find.highlightOn)
        s.m_strFindUpper = Upper(find.highlightText);
    return s;
}

// With numbers turned on, the unquoted line "A #12 B" gives (2, ATTR_NUMBER), (5, 0) and (7, -1).
// In a quoted line the text around marks gets ATTR_QUOTE instead of 0.
void FindMessageAttributes(const std::string& line, const MessageAttributeSettings& settings, AttributeRuns& runs)
{
    const int base = IsQuoted(line, settings.m_strQuoteMarks) ? ATTR_QUOTE : 0;
    if (base != 0)
        runs.Add(0, base);
    const std::vector<Mark> marks = FindMarks(line, settings);
    for (size_t m = 0; m < marks.size(); ++m) {
        runs.Add(static_cast<int>(marks[m].start), marks[m].attribute);
        // When the next mark begins where this one ends, its own run takes over and no return to
        // the base is added.
        const bool next = m + 1 < marks.size() && marks[m + 1].start == marks[m].end;
        if (marks[m].end < line.size() && !next)
            runs.Add(static_cast<int>(marks[m].end), base);
    }
    runs.Add(static_cast<int>(line.size()), -1);
}

// The column is a byte offset. In "A #12 B", columns 2 to 4 give "#12" and column 5 gives nothing.
std::optional<MessageLink> FindLinkAt(const std::string& line, int column, const MessageAttributeSettings& settings)
{
    if (!settings.AnyLinks() || column < 0)
        return std::nullopt;
    for (const Mark& mark : FindMarks(line, settings)) {
        // Find, query, highlight and template marks lie outside this range, so a link covered by
        // one of them is not found.
        if (mark.attribute < ATTR_SERVICE_LINK || mark.attribute > ATTR_LIBRARY_REF)
            continue;
        if (static_cast<size_t>(column) >= mark.start && static_cast<size_t>(column) < mark.end)
            return MessageLink{line.substr(mark.start, mark.end - mark.start), mark.attribute};
    }
    return std::nullopt;
}

// The link's text is already Shift-JIS, so only the literal is converted before joining. A kind
// that is not a link gives an empty string.
std::string LinkMenuText(const MessageLink& link)
{
    switch (link.m_nKind) {
    case ATTR_SERVICE_LINK:
    case ATTR_URL:
        return link.m_strText + Utf8ToCp932(" を表示");
    case ATTR_USER_ID:
    case ATTR_MAIL_ADDRESS:
        return link.m_strText + Utf8ToCp932(" へﾒｰﾙ予約");
    case ATTR_NUMBER:
        return link.m_strText + Utf8ToCp932(" へｼﾞｬﾝﾌﾟ");
    case ATTR_LIBRARY_REF:
        return link.m_strText + Utf8ToCp932(" をﾀﾞｳﾝﾛｰﾄﾞ予約");
    default:
        return {};
    }
}

// Stricter than the scan: something must follow the scheme, and a single character outside the URL
// set rejects the whole text.
bool IsOpenableUrl(const std::string& text)
{
    const std::string u = Upper(text);
    const char* schemes[] = {"HTTP://", "HTTPS://", "FTP://", "GOPHER://", "NEWS://"};
    const bool scheme = std::any_of(std::begin(schemes), std::end(schemes),
                                    [&](const char* s) { return StartsWith(u, 0, s) && u.size() > std::strlen(s); });
    return scheme && std::all_of(u.begin(), u.end(), [](char c) { return IsUrlChar(static_cast<unsigned char>(c)); });
}

// The path comes back in capitals and ends at the first character not allowed: "kavex:forum/1 x"
// gives "FORUM/1".
std::string ServiceLinkPath(const std::string& text)
{
    const std::string u = Upper(text);
    if (!StartsWith(u, 0, "KAVEX:"))
        return {};
    std::string path;
    for (size_t i = 6; i < u.size() && IsServiceChar(static_cast<unsigned char>(u[i])); ++i)
        path += u[i];
    return path;
}
