/*
 * Wraps one paragraph of Shift-JIS text into display lines and keeps the breaks in step with its
 * edits. CWrapper goes from line start to line start, asks FindMarkupBreak for a break at the
 * width, lets the enabled rules move it and stores the byte offset. The CParagraph queries work
 * out lines and columns from m_strText and m_breaks alone, so an edit must change the text and
 * then call Rewrap before it reports what changed. Settings are read anew at each call; after a
 * settings change, the stored breaks stay as they were until the next Rewrap.
 */
#include "mailtext/Paragraph.h"

#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "store/ProcessSettings.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// Kinsoku never pulls a character up at this width or wider: the line would
// pass the 80 columns of the host's screen.
constexpr int32_t NO_PULL_UP_WIDTH = 79;

uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// Length of the character at p of a text that ends at end (a lead byte takes
// its trail only when there is one).
size_t CharLength(const char* p, const char* end)
{
    return Cp932CharLength(std::string_view(p, static_cast<size_t>(end - p)));
}

// Lies strictly behind column, so a tab at a stop advances a whole stop: with tab 8, column 3
// gives 8 and column 8 gives 16. The tab must not be 0.
int32_t NextTabStop(int32_t column, int32_t tab) { return (column / tab + 1) * tab; }

// At least 1, because NextTabStop divides by it.
int32_t TabWidth() { return std::max<int32_t>(1, static_cast<int32_t>(GetProcessSettings().m_nTabWidth)); }

// The set is walked character by character, so a double-byte character of the
// set matches only a whole double-byte character of the text.
bool IsCharInSet(const char* p, const char* end, const std::string& set)
{
    if (p >= end)
        return false;
    const size_t len = CharLength(p, end);
    for (size_t i = 0; i < set.size();) {
        const size_t n = Cp932CharLength(std::string_view(set).substr(i));
        // The lengths are compared first, so memcmp stays within both characters.
        if (n == len && std::memcmp(set.data() + i, p, n) == 0)
            return true;
        i += n;
    }
    return false;
}

// The character boundaries of the text from lineStart up to (not past) limit,
// field codes counted as one character: the places where a word may start.
void CollectBoundaries(const char* lineStart, const char* limit, const char* end, std::vector<const char*>& out)
{
    out.clear();
    for (const char* p = lineStart; p < limit && p < end;) {
        out.push_back(p);
        // A 0x01 without a 0x02 behind it counts as an ordinary character.
        const char* next = *p == MARKUP_OPEN
                               ? static_cast<const char*>(std::memchr(p, MARKUP_CLOSE, static_cast<size_t>(end - p)))
                               : nullptr;
        p = next != nullptr ? next + 1 : p + CharLength(p, end);
    }
}

// One wrapping run. It keeps pointers into the text and a reference to the caller's breaks, so
// both must outlive it and the text must not change meanwhile. The width is chosen once from the
// start of the text: later display lines of a quoted paragraph use the quote width too.
class CWrapper {
public:
    CWrapper(const std::string& text, std::vector<uint32_t>& breaks)
        : m_ps(GetProcessSettings()), m_begin(text.c_str()), m_end(m_begin + text.size()), m_breaks(breaks),
          m_width(CParagraph::LineWidth(text))
    {
    }

    void Run(bool force)
    {
        m_breaks.clear();
        SetMarkupTabWidth(TabWidth());
        for (const char* lineStart = m_begin;;) {
            // Counts bytes of the rest, not columns, and is tested again for each line. Without
            // force, a rest shorter than the width ends the run without a look at its tabs.
            if (!force && m_end - lineStart < m_width)
                return;
            const char* brk = NextBreak(lineStart);
            // A break at the end would open an empty line, so it is not stored. Stored breaks
            // therefore rise strictly and lie inside the text.
            if (brk == nullptr || brk >= m_end)
                return;
            m_breaks.push_back(static_cast<uint32_t>(brk - m_begin));
            lineStart = brk;
        }
    }

private:
    // The start of the next display line, always past the line start; null or
    // the text's end when the rest is one line.
    const char* NextBreak(const char* lineStart)
    {
        const char* brk = FindMarkupBreak(lineStart, m_width);
        if (brk == nullptr)
            return nullptr;
        // The break has to move on by at least one character here, or Run would never end.
        if (brk == lineStart)  // a field code (or a character) wider than a whole line stands alone
            brk = *lineStart == MARKUP_OPEN ? PastFieldCode(lineStart) : lineStart + CharLength(lineStart, m_end);
        if (brk >= m_end)
            return m_end;
        // Kept as the fallback for a rule that moves the break back to the line start.
        const char* const first = brk;
        // The order matters: each rule starts from the break the one before it left, so the
        // no-split words have the last say, even over kinsoku.
        if (m_ps.m_bEnglishWrap)
            brk = WordStart(lineStart, brk);
        if (m_ps.m_bKinsoku)
            brk = Kinsoku(lineStart, brk);
        // Kinsoku may have pulled the last character up, which leaves the break at the end and
        // nothing to split.
        if (m_ps.m_bNoSplitWords && brk < m_end)
            brk = KeepWordsWhole(lineStart, brk);
        // Every rule only moves a break within the line; one that would reach
        // back to the line start would choose the same line again for ever.
        return brk > lineStart ? brk : first;
    }

    // An unclosed code takes the whole rest of the text.
    const char* PastFieldCode(const char* open) const
    {
        const void* close = std::memchr(open, MARKUP_CLOSE, static_cast<size_t>(m_end - open));
        return close != nullptr ? static_cast<const char*>(close) + 1 : m_end;
    }

    // The lead byte test keeps the first half of a double-byte character from being taken for a
    // letter.
    bool IsSingleAlnum(const char* p) const { return p < m_end && !IsSjisLeadByte(*p) && IsSjisAlnum(*p); }

    // Back over the letters and digits that run into the break, by whole
    // characters: a trail byte that looks like a letter is no letter here.
    const char* WordStart(const char* lineStart, const char* brk) const
    {
        // The next line would not begin with a letter or digit, so no word is cut here.
        if (!IsSingleAlnum(brk))
            return brk;
        const char* p = brk;
        // In "see foobar" with the break at 8, the walk passes b, o, o and f, stops at the blank
        // and gives 4, so "foobar" moves down whole.
        while (p > lineStart) {
            const char* prev = Cp932PrevChar(lineStart, p);
            if (p - prev != 1 || !IsSingleAlnum(prev))
                break;
            p = prev;
        }
        const char* second = lineStart + CharLength(lineStart, m_end);
        // A word that starts at the line's first or second character is split after all; moving it
        // would leave one character or nothing on this line.
        return p <= second ? brk : p;
    }

    const char* Kinsoku(const char* lineStart, const char* brk) const
    {
        const char* prev = Cp932PrevChar(lineStart, brk);
        // Moves back one character at most, and not when it is the only one on the line.
        if (prev > lineStart && CParagraph::IsNoLineEndChar(prev, m_end))
            brk = prev;
        // Tests the break as the step above left it. One character is pulled up, so the line may
        // pass the width by that character's length: two columns for a double-byte one.
        if (m_width < NO_PULL_UP_WIDTH && CParagraph::IsNoLineStartChar(brk, m_end))
            brk += CharLength(brk, m_end);
        return brk;
    }

    // A word of the list that straddles the break moves whole to the next line.
    // Matches count only where a character starts, and disabled words are skipped.
    const char* KeepWordsWhole(const char* lineStart, const char* brk)
    {
        // Each word is tested against the break that the words before it left, so the order of the
        // list can matter.
        for (const NoSplitWord& w : m_ps.m_listNoSplit) {
            const std::string& word = w.m_strWord;
            // A word of one byte has no inside where a break could fall.
            if (w.m_nState == 0 || word.size() < 2)
                continue;
            // A straddling word starts 1 to size - 1 bytes before the break. For a 4-byte word and
            // a break at 10, these are the starts 7 to 9, and its end lies at 13 or before.
            const ptrdiff_t reach = static_cast<ptrdiff_t>(word.size()) - 1;
            // The line start is left out: a word that begins there cannot move down, as the line
            // would be empty.
            const char* from = std::max(lineStart + 1, brk - reach);
            const char* to = std::min(m_end, brk + reach);
            // Collected anew for each word, since an earlier match may have moved the break.
            CollectBoundaries(lineStart, brk, m_end, m_boundaries);
            for (const char* start : m_boundaries) {
                // The size test also keeps memcmp from reading past the end of the text.
                if (start < from || static_cast<size_t>(to - start) < word.size())
                    continue;
                if (std::memcmp(start, word.data(), word.size()) == 0) {
                    brk = start;
                    break;
                }
            }
        }
        return brk;
    }

    const CProcessSettings& m_ps;
    const char* m_begin;
    const char* m_end;
    std::vector<uint32_t>& m_breaks;
    int32_t m_width;
    std::vector<const char*> m_boundaries;
};

// The start of the field code that holds offset (after its 0x01, up to its
// 0x02), or -1.
int32_t FieldStartHolding(const std::string& text, int32_t offset)
{
    // Looks at the bytes before offset only. With 0x01 at 1 and 0x02 at 4, offsets 2 to 4 give 1,
    // while 1 (before the code) and 5 (behind it) give -1.
    for (int32_t i = std::min<int32_t>(offset, static_cast<int32_t>(text.size())) - 1; i >= 0; --i) {
        const char c = text[static_cast<size_t>(i)];
        if (c == MARKUP_CLOSE)
            return -1;
        // An unclosed 0x01 holds nothing; the bytes behind it are plain text.
        if (c == MARKUP_OPEN)
            return text.find(MARKUP_CLOSE, static_cast<size_t>(i)) != std::string::npos ? i : -1;
    }
    return -1;
}

}  // namespace

// ---- Settings

void CParagraph::ResetDefaults() { GetProcessSettings().ResetWrap(); }

void CParagraph::FreeNoBreakList() { GetProcessSettings().m_listNoSplit.clear(); }

int32_t CParagraph::LineWidth(std::string_view text)
{
    const CProcessSettings& ps = GetProcessSettings();
    const std::string& quote = ps.m_strQuoteMark;
    // A text that is nothing but the quote mark counts as normal, since something must follow the
    // mark.
    const bool quoted = !quote.empty() && text.size() > quote.size() && text.substr(0, quote.size()) == quote;
    // Never 0, so a line always has some width to fill.
    return static_cast<int32_t>(std::max<uint32_t>(1, quoted ? ps.m_nQuoteWidth : ps.m_nWrapWidth));
}

bool CParagraph::IsNoLineStartChar(const char* p, const char* end)
{
    return IsCharInSet(p, end, GetProcessSettings().m_strKinsokuStart);
}

bool CParagraph::IsNoLineEndChar(const char* p, const char* end)
{
    return IsCharInSet(p, end, GetProcessSettings().m_strKinsokuEnd);
}

// ---- Wrapping

CParagraph::CParagraph(std::string text, int32_t firstLine, bool force)
    : m_nFirstLine(firstLine), m_strText(std::move(text))
{
    Rewrap(force);
}

int32_t CParagraph::WrapText(std::vector<uint32_t>& breaks, bool force, const std::string& text)
{
    CWrapper(text, breaks).Run(force);
    // One more than the breaks, so an empty text is one line.
    return static_cast<int32_t>(breaks.size()) + 1;
}

int32_t CParagraph::Rewrap(bool force) { return WrapText(m_breaks, force, m_strText); }

// ---- Lines and columns

int32_t CParagraph::GetLineStart(int32_t line) const
{
    if (line <= 0)
        return 0;
    if (line > static_cast<int32_t>(m_breaks.size()))
        return -1;
    return static_cast<int32_t>(m_breaks[static_cast<size_t>(line - 1)]);
}

int32_t CParagraph::GetLineEnd(int32_t line) const
{
    if (line < 0 || line >= static_cast<int32_t>(m_breaks.size()))
        return GetLength();
    // The break itself belongs to the next line. With a break at 10 the end is 9 after a
    // single-byte character, 8 after a double-byte one.
    return CharStartBefore(static_cast<int32_t>(m_breaks[static_cast<size_t>(line)]));
}

ColumnLine CParagraph::OffsetToColumnLine(int32_t offset) const
{
    offset = std::clamp<int32_t>(offset, 0, GetLength());
    const auto line = std::upper_bound(m_breaks.begin(), m_breaks.end(), static_cast<uint32_t>(offset)) -
                      m_breaks.begin();
    const int32_t tab = TabWidth();
    int32_t column = 0;
    // Goes byte by byte, so a double-byte character takes two columns.
    for (int32_t i = GetLineStart(static_cast<int32_t>(line)); i < offset; ++i)
        column = m_strText[static_cast<size_t>(i)] == '\t' ? NextTabStop(column, tab) : column + 1;
    return {column, static_cast<int32_t>(line)};
}

int32_t CParagraph::ColumnToOffset(int32_t column, int32_t line, int mode) const
{
    line = std::clamp<int32_t>(line, 0, static_cast<int32_t>(m_breaks.size()));
    const int32_t tab = TabWidth();
    int32_t offset = GetLineStart(line);
    int32_t count = 0;
    bool overshot = false;
    // Does not stop at the end of the display line; the last step cuts the result back to it.
    while (count < column && offset < GetLength()) {
        const bool isTab = m_strText[static_cast<size_t>(offset)] == '\t';
        count = isTab ? NextTabStop(count, tab) : count + 1;
        // With tab 8 and column 3, a leading tab takes count to 8 and passes the column: mode 0
        // then gives the offset before the tab, mode 1 the one behind it.
        overshot = isTab && count > column;
        ++offset;
    }
    if (overshot && mode <= 0)
        --offset;
    const int32_t field = FieldStartHolding(m_strText, offset);
    if (field >= 0)
        offset = field;
    // Keeps the caret on the asked line when the column lies past its end.
    return std::min(offset, GetLineEnd(line));
}

std::string CParagraph::GetLineTextFrom(int32_t offset) const
{
    offset = std::clamp<int32_t>(offset, 0, GetLength());
    const int32_t line = OffsetToColumnLine(offset).m_nLine;
    // Reads up to the next line's start, not GetLineEnd, which would lose the line's last
    // character.
    const int32_t next = GetLineStart(line + 1);
    const int32_t end = next < 0 ? GetLength() : next;
    return m_strText.substr(static_cast<size_t>(offset), static_cast<size_t>(std::max(0, end - offset)));
}

// ---- Characters

int32_t CParagraph::CharLengthAt(int32_t offset) const
{
    // Only the upper end is checked; the offset must not be negative.
    if (offset >= GetLength())
        return 0;
    const char* p = m_strText.c_str() + offset;
    if (*p == MARKUP_OPEN) {
        const size_t close = m_strText.find(MARKUP_CLOSE, static_cast<size_t>(offset));
        if (close != std::string::npos)
            return static_cast<int32_t>(close) + 1 - offset;
    }
    return static_cast<int32_t>(CharLength(p, m_strText.c_str() + m_strText.size()));
}

int32_t CParagraph::CharStartBefore(int32_t offset) const
{
    const char* start = m_strText.c_str();
    return static_cast<int32_t>(PrevCharSkipMarkup(start, start + std::clamp<int32_t>(offset, 0, GetLength())) -
                                start);
}

bool CParagraph::NextChar(int32_t& offset, bool word) const
{
    if (offset >= GetLength())
        return false;
    if (!word) {
        offset += CharLengthAt(offset);
        return true;
    }
    const char* start = m_strText.c_str();
    const char* next = SkipSameClass(start + offset);
    // Null means the run goes on to the end of the text.
    int32_t to = next != nullptr ? static_cast<int32_t>(next - start) : GetLength();
    const int32_t field = FieldStartHolding(m_strText, to);
    // A run that ends inside a field code is carried on behind the whole code, so the caret never
    // stops within it.
    if (field >= 0)
        to = field + CharLengthAt(field);
    // Moves at least one character, so a caller that loops on the result gets to the end.
    offset = std::max(to, offset + CharLengthAt(offset));
    return true;
}

bool CParagraph::PrevChar(int32_t& offset, bool word) const
{
    if (offset <= 0)
        return false;
    if (!word) {
        offset = CharStartBefore(offset);
        return true;
    }
    const char* start = m_strText.c_str();
    int32_t to = static_cast<int32_t>(BackSameClass(start, start + std::min(offset, GetLength())) - start);
    const int32_t field = FieldStartHolding(m_strText, to);
    // Backwards, the near side of a field code is its 0x01, so the caret stops there.
    if (field >= 0)
        to = field;
    // Steps back at least the one character before the offset.
    offset = std::min(to, CharStartBefore(offset));
    return true;
}

bool CParagraph::Contains(std::string_view text, bool matchCase) const
{
    if (matchCase)
        return FindAtCharBoundary(m_strText, text) != std::string::npos;
    return FindAtCharBoundary(SjisUpper(m_strText), SjisUpper(text)) != std::string::npos;
}

// ---- Edits

int CParagraph::ChangeKind(const std::vector<uint32_t>& before, int32_t offset) const
{
    // From here on both lists have the same size, so an index valid in one is valid in the other.
    if (before.size() != m_breaks.size())
        return PARA_CHANGE_LINE_COUNT;
    const int32_t line = OffsetToColumnLine(offset).m_nLine;
    if (line >= 2 && before[static_cast<size_t>(line - 2)] != m_breaks[static_cast<size_t>(line - 2)])
        return PARA_CHANGE_PREVIOUS_LINE;
    if (line >= 1 && before[static_cast<size_t>(line - 1)] != m_breaks[static_cast<size_t>(line - 1)])
        return PARA_CHANGE_LINE_START;
    return PARA_CHANGE_LINE;
}

int CParagraph::InsertChar(uint32_t ch, int32_t& offset)
{
    // The lead byte is in the low byte: 0xA082 is stored as 82 A0. Codes below 256 are one byte.
    char bytes[2] = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF)};
    return InsertString(std::string_view(bytes, ch < 256 ? 1 : 2), offset);
}

int CParagraph::InsertString(std::string_view text, int32_t& offset)
{
    offset = std::clamp<int32_t>(offset, 0, GetLength());
    const std::vector<uint32_t> before = m_breaks;
    m_strText.insert(static_cast<size_t>(offset), text);
    // The caret goes behind the new text before the rewrap, so ChangeKind looks at the line where
    // it ends up.
    offset += static_cast<int32_t>(text.size());
    Rewrap(true);
    return ChangeKind(before, offset);
}

int CParagraph::Backspace(int32_t& offset, CRemovedChar& removed)
{
    offset = std::clamp<int32_t>(offset, 0, GetLength());
    removed = {};
    if (offset == 0)
        return PARA_CHANGE_LINE;
    const int32_t start = CharStartBefore(offset);
    const std::vector<uint32_t> before = m_breaks;
    // Must be taken before the erase below, while the bytes are still in the text.
    removed = [&] {
        CRemovedChar r;
        const std::string piece = m_strText.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start));
        // A character has two bytes at most, so a longer piece is a field code. The test for 0x01
        // also puts an unclosed one here, with its text.
        if (piece.size() > 2 || piece[0] == MARKUP_OPEN) {
            r.m_nChar = 1;
            r.m_strText = piece;
        } else {
            // The same layout InsertChar reads, so the code can be put back with it. U8 keeps
            // bytes from 0x80 up from being sign-extended.
            r.m_nChar = U8(piece[0]) | (piece.size() == 2 ? static_cast<uint32_t>(U8(piece[1])) << 8 : 0u);
        }
        return r;
    }();
    m_strText.erase(static_cast<size_t>(start), static_cast<size_t>(offset - start));
    offset = start;
    Rewrap(true);
    return ChangeKind(before, offset);
}

bool CParagraph::DeleteCharAt(int32_t offset, CRemovedChar& removed)
{
    removed = {};
    if (offset < 0 || offset >= GetLength())
        return false;
    // Deletes forwards as a Backspace from behind the character. The moved offset stays local,
    // since the caller's caret does not move.
    int32_t end = offset + CharLengthAt(offset);
    return Backspace(end, removed) == PARA_CHANGE_LINE_COUNT;
}

bool CParagraph::DeleteRange(int32_t from, int32_t to)
{
    // Both ends are taken as they are, so the caller must pass character boundaries.
    if (from < 0 || from >= GetLength() || to <= from)
        return false;
    to = std::min(to, GetLength());
    const size_t lines = m_breaks.size();
    m_strText.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    Rewrap(true);
    return lines != m_breaks.size();
}

int32_t CParagraph::Append(const CParagraph& other)
{
    // The other paragraph is left unchanged. The joined text takes its width from the start of
    // this one, whatever the other's was.
    m_strText += other.m_strText;
    return Rewrap(true);
}

std::string CParagraph::SplitAt(int32_t offset)
{
    offset = std::clamp<int32_t>(offset, 0, GetLength());
    // Copied before the resize cuts it off. It comes back as plain text, and wrapping it is up to
    // the caller.
    std::string rest = m_strText.substr(static_cast<size_t>(offset));
    m_strText.resize(static_cast<size_t>(offset));
    Rewrap(true);
    return rest;
}

int32_t CParagraph::SetText(std::string text)
{
    m_strText = std::move(text);
    return Rewrap(true);
}

std::string CParagraph::TakeIndent()
{
    const int32_t tab = TabWidth();
    int32_t column = 0;
    size_t i = 0;
    // With tab 4, two blanks and a tab reach column 4 and are taken as three bytes; of eight
    // blanks only the first four go.
    while (i < m_strText.size() && column < tab) {
        const char c = m_strText[i];
        if (c == ' ')
            ++column;
        else if (c == '\t')
            column = NextTabStop(column, tab);
        else
            break;
        ++i;
    }
    // The text ended within the indent, so it stays as it is and is not rewrapped.
    if (i >= m_strText.size())
        return {};
    std::string indent = m_strText.substr(0, i);
    m_strText.erase(0, i);
    Rewrap(true);
    return indent;
}
