#include "store/TextUtil.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<int> g_tabWidth{8};

uint8_t U8(char c) { return static_cast<uint8_t>(c); }

bool IsWideBlank(const char* p) { return U8(p[0]) == 0x81 && U8(p[1]) == 0x40; }

// One character at p in a NUL-terminated text: a lead byte takes its trail only
// when the trail is not the terminator.
const char* NextChar(const char* p)
{
    if (*p == '\0')
        return p;
    if (IsSjisLeadByte(*p) && p[1] != '\0')
        return p + 2;
    return p + 1;
}

bool IsBlankClass(int cls) { return cls == CHARCLASS_BLANK || cls == CHARCLASS_WIDE_BLANK; }

// end: null for none. An end that lies inside a double-byte character still ends
// the walk (at end), rather than being stepped over.
template <typename Step>
const char* SkipWord(const char* p, const char* end, Step next)
{
    if (*p == '\0')
        return nullptr;
    auto more = [end](const char* q) { return (end == nullptr || q < end) && *q != '\0'; };
    const int cls = GetCharClass(p);
    while (more(p) && GetCharClass(p) == cls)
        p = next(p);
    while (more(p) && IsBlankClass(GetCharClass(p)))
        p = next(p);
    return end != nullptr && p > end ? end : p;
}

template <typename Step>
const char* BackWord(const char* start, const char* p, Step prev)
{
    while (p > start && IsBlankClass(GetCharClass(prev(start, p))))
        p = prev(start, p);
    if (p <= start)
        return start;
    const int cls = GetCharClass(prev(start, p));
    while (p > start && GetCharClass(prev(start, p)) == cls)
        p = prev(start, p);
    return p;
}

// FindMarkupBreak with the choice of keeping open runs whole; without it the
// break falls inside a run (for a run wider than a whole line).
const char* FindBreak(const char* text, int width, bool keepRuns)
{
    const int tab = GetMarkupTabWidth();
    int column = 0;
    const char* runStart = nullptr;
    for (const char* p = text;;) {
        const char* here = p;
        const char c = *p;
        if (c == '\0')
            return nullptr;
        if (c == MARKUP_OPEN) {
            runStart = p++;
            continue;
        }
        if (c == MARKUP_CLOSE) {
            runStart = nullptr;
            ++p;
            continue;
        }
        if (c == '\t') {
            column = (column / tab + 1) * tab;
            ++p;
        } else if (IsSjisLeadByte(c)) {
            if (p[1] == '\0')
                return nullptr;
            column += 2;
            p += 2;
        } else {
            ++column;
            ++p;
        }
        if (column > width)
            return (keepRuns && runStart) ? runStart : here;
    }
}

// Every c of the text doubled.
std::string DoubleEach(std::string_view text, char c)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char t : text) {
        out += t;
        if (t == c)
            out += c;
    }
    return out;
}

}  // namespace

void SetMarkupTabWidth(int width) { g_tabWidth = std::max(1, width); }

int GetMarkupTabWidth() { return g_tabWidth; }

// ----------------------------------------------------------------- characters

int GetCharClass(const char* p)
{
    if (IsSjisLeadByte(*p) && p[1] != '\0')
        return Cp932DoubleClass(U8(p[0]), U8(p[1]));
    // A lone lead byte before the end counts as some other single-byte character.
    if (IsSjisLeadByte(*p))
        return CHARCLASS_OTHER;
    return Cp932SingleClass(U8(*p));
}

const char* NextCharSkipMarkup(const char* p)
{
    if (*p == MARKUP_OPEN) {
        const char* close = std::strchr(p, MARKUP_CLOSE);
        if (close)
            return close + 1;
    }
    return NextChar(p);
}

const char* PrevCharSkipMarkup(const char* start, const char* p)
{
    const char* prev = Cp932PrevChar(start, p);
    if (prev == p || *prev != MARKUP_CLOSE)
        return prev;
    // 0x01 can never be a trail byte, so a byte search back is exact.
    for (const char* q = prev; q > start;) {
        --q;
        if (*q == MARKUP_OPEN)
            return q;
    }
    return prev;
}

const char* SkipSameClass(const char* p) { return SkipWord(p, nullptr, NextCharSkipMarkup); }

const char* SkipSameClassLimited(const char* p, const char* end)
{
    if (p == end)
        return end;
    return SkipWord(p, end, NextChar);
}

const char* BackSameClass(const char* start, const char* p) { return BackWord(start, p, PrevCharSkipMarkup); }

const char* BackSameClassLimited(const char* start, const char* p) { return BackWord(start, p, Cp932PrevChar); }

// ---------------------------------------------------------- lines and strings

size_t FindAtCharBoundary(std::string_view text, std::string_view needle, size_t from)
{
    if (needle.empty())
        return std::string_view::npos;
    size_t i = 0;
    while (i < text.size()) {
        if (i >= from && text.compare(i, needle.size(), needle) == 0)
            return i;
        i += Cp932CharLength(text.substr(i));
    }
    return std::string_view::npos;
}

const char* FindCR(const char* text) { return std::strchr(text, '\r'); }

const char* FindMarkupBreak(const char* text, int width) { return FindBreak(text, width, true); }

void SplitMarkupLines(const char* text, std::vector<int32_t>& offsets)
{
    constexpr int LINE_WIDTH = 80;
    offsets.push_back(0);
    const char* line = text;
    for (;;) {
        const char* brk = FindBreak(line, LINE_WIDTH, true);
        if (brk == line)
            brk = FindBreak(line, LINE_WIDTH, false);
        if (!brk)
            return;
        if (brk == line)  // cannot happen at 80 columns; never loop in place
            brk = NextChar(line);
        offsets.push_back(static_cast<int32_t>(brk - text));
        line = brk;
    }
}

char* GetNextLine(char** cursor, int32_t* length)
{
    *length = 0;
    if (!cursor || !*cursor || **cursor == '\0')
        return nullptr;
    char* line = *cursor;
    char* cr = std::strchr(line, '\r');
    if (!cr) {
        const size_t n = std::strlen(line);
        *length = static_cast<int32_t>(n);
        *cursor = line + n;
        return line;
    }
    *length = static_cast<int32_t>(cr - line);
    *cr = '\0';
    *cursor = cr[1] == '\n' ? cr + 2 : cr + 1;
    return line;
}

void SplitToStringArray(std::vector<std::string>& pieces, std::string_view text, std::string_view separator)
{
    pieces.clear();
    size_t from = 0;
    while (from < text.size()) {
        const size_t at = FindAtCharBoundary(text, separator, from);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(from));
            return;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

std::string JoinStringArray(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string out;
    for (const std::string& piece : pieces) {
        out += piece;
        out += separator;
    }
    return out;
}

void TrimTrailingLines(std::string& text, int count)
{
    if (count <= 0)
        return;
    size_t cut = 0;
    size_t pos = text.size();
    for (int seen = 0; seen < count; ++seen) {
        const size_t lf = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
        if (lf == std::string::npos) {
            pos = std::string::npos;
            break;
        }
        pos = lf;
    }
    if (pos != std::string::npos)
        cut = (pos > 0 && text[pos - 1] == '\r') ? pos - 1 : pos;  // a bare LF keeps the byte before it
    text.resize(cut);
    text += "\r\n";
}

std::string EscapeAmpersands(std::string_view text)
{
    return DoubleEach(text, '&');
}

size_t SafeStrCopyN(char* dest, const char* src, size_t size)
{
    if (size == 0)
        return 0;
    const size_t n = Cp932CutLength(std::string_view(src, strnlen(src, size)), size - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return n;
}

void AppendBytesSafe(char** cursor, const char* end, const char* src, int32_t* count)
{
    size_t want = *count > 0 ? static_cast<size_t>(*count) : 0;
    want = std::min(want, static_cast<size_t>(end - *cursor));
    const size_t n = Cp932CutLength(std::string_view(src, want), want);
    std::memcpy(*cursor, src, n);
    *cursor += n;
    *count = static_cast<int32_t>(n);
}

void AppendBytes(char** cursor, const char* end, const void* src, size_t count)
{
    const size_t n = std::min(count, static_cast<size_t>(end - *cursor));
    std::memcpy(*cursor, src, n);
    *cursor += n;
}

void AppendString(char** cursor, const char* end, const char* text)
{
    const std::string_view s(text);
    const size_t room = static_cast<size_t>(end - *cursor);
    const size_t n = Cp932FitLength(s, room);
    std::memcpy(*cursor, text, n);
    *cursor += n;
}

std::string DecodeCaretNotation(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = Cp932CharLength(text.substr(i));
        if (len == 2 || text[i] != '^') {
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        if (i + 1 >= text.size())
            break;  // a caret at the end is dropped
        const uint8_t b = U8(text[i + 1]);
        if (b == '^')
            out += '^';
        else if (b >= 0x40 && b <= 0x5F)
            out += static_cast<char>(b - 0x40);
        else if (b >= 0x60 && b <= 0x7F)
            out += static_cast<char>(b - 0x60);
        else if (b == '?')
            out += '\x7F';
        else if (b == ' ')
            out += '\0';
        // Any other byte goes with the caret; a double-byte character goes whole,
        // so that its trail byte is not read as a character of its own.
        i += 1 + Cp932CharLength(text.substr(i + 1));
    }
    return out;
}

// ------------------------------------------------------------------------ CSV

std::string QuoteCsvField(std::string_view text)
{
    // A line break is quoted too, so that a reader taking the text line by line
    // can tell it from the end of the record.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    return '"' + DoubleQuotes(text) + '"';
}

std::string DoubleQuotes(std::string_view text)
{
    return DoubleEach(text, '"');
}

std::string ExtractCsvField(const char** cursor)
{
    if (!cursor || !*cursor)
        return std::string();
    const char* p = *cursor;
    bool quoted = false;
    // Comma and double quote are never trail bytes, so a byte scan is exact.
    while (*p != '\0' && (quoted || *p != ',')) {
        if (*p == '"')
            quoted = !quoted;
        ++p;
    }
    std::string field = UnquoteCsvField(std::string_view(*cursor, static_cast<size_t>(p - *cursor)));
    *cursor = *p == ',' ? p + 1 : nullptr;
    return field;
}

std::string UnquoteCsvField(std::string_view text)
{
    if (text.empty() || text[0] != '"')
        return std::string(text);
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            if (++i >= text.size())
                break;
        }
        out += text[i];
    }
    return out;
}

// -------------------------------------------------------------------- trimming

std::string TrimRightString(std::string_view text)
{
    // Walk forward by characters: a 0x40 or a blank may be the trail byte of the
    // character before it, which a walk back from the end cannot tell.
    size_t keep = 0;
    const size_t whole = Cp932CutLength(text, text.size());  // drops a lone lead byte at the end
    for (size_t i = 0; i < whole;) {
        const size_t len = Cp932CharLength(text.substr(i, whole - i));
        const char c = text[i];
        const bool trimmed = len == 2 ? IsWideBlank(text.data() + i) : (c == ' ' || c == '\r' || c == '\n');
        i += len;
        if (!trimmed)
            keep = i;
    }
    return std::string(text.substr(0, keep));
}

std::string TrimString(std::string_view text)
{
    size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ')
        ++lead;
    return TrimRightString(text.substr(lead));
}

int GetDBCSByteType(int index, std::string_view text)
{
    if (index < 0 || static_cast<size_t>(index) >= text.size())
        return CP932_SINGLE;
    return Cp932ByteTypeAt(text, static_cast<size_t>(index));
}

bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size())
        return false;
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
        end = text.size();
    line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r')
        ++pos;
    if (pos < text.size() && text[pos] == '\n')
        ++pos;
    return true;
}

std::string SjisUpper(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsSjisLeadByte(out[i])) {
            ++i;
            continue;
        }
        if (out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    return out;
}
