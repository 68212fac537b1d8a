#pragma once
// One logical line of composed text (the bytes between two line breaks) and
// its display lines. The paragraph wraps itself with the process-wide wrap
// settings of store/ProcessSettings.h: the line width (a wider one for quoted
// lines), the tab width, English word wrap, kinsoku (characters that may not
// start or end a display line) and the words that must not be split.
//
// Text is Shift-JIS and may hold tabs and template field codes (0x01, name,
// optional blank and format, 0x02). A field code is never split by a break and
// is one character for every caret step. Offsets are byte offsets into the
// text. UI thread only, like the settings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What an edit did to the display lines, as the compose document passes it to
// its views.
enum ParagraphChange : int {
    PARA_CHANGE_LINE = 1,           // only the caret's display line changed
    PARA_CHANGE_LINE_COUNT = 2,     // the number of display lines changed
    PARA_CHANGE_LINE_START = 4,     // the start of the caret's display line moved
    PARA_CHANGE_PREVIOUS_LINE = 5,  // the start of the line before it moved as well
};

// A character taken out by Backspace or Delete: its code (one byte, or lead
// byte in the low and trail byte in the high byte), or 1 with the whole field
// code in text.
struct CRemovedChar {
    uint32_t m_nChar = 0;
    std::string m_strText;
    bool IsFieldCode() const { return m_nChar == 1; }
};

// A point of a paragraph: the display line and the column within it.
struct ColumnLine {
    int32_t m_nColumn = 0;
    int32_t m_nLine = 0;
};

class CParagraph {
public:
    explicit CParagraph(std::string text = {}, int32_t firstLine = 0, bool force = true);

    // Settings. ResetDefaults puts every wrap value back to its default and
    // empties the no-split list; FreeNoBreakList only empties the list.
    static void ResetDefaults();
    static void FreeNoBreakList();
    // The width that applies to a paragraph of this text (quoted or normal).
    static int32_t LineWidth(std::string_view text);

    // Computes the breaks of text from scratch; the number of display lines.
    // Without force a text shorter in bytes than the width is one line unseen.
    static int32_t WrapText(std::vector<uint32_t>& breaks, bool force, const std::string& text);
    int32_t Rewrap(bool force = true);

    const std::string& GetText() const { return m_strText; }
    int32_t GetLength() const { return static_cast<int32_t>(m_strText.size()); }
    int32_t GetLineCount() const { return static_cast<int32_t>(m_breaks.size()) + 1; }
    const std::vector<uint32_t>& GetBreaks() const { return m_breaks; }
    // 0 for line 0, the break for later lines, -1 one past the last line.
    int32_t GetLineStart(int32_t line) const;
    // The offset of the last character of a wrapped line (its end is the next
    // line's start, where the caret belongs to that line); the text length on
    // the last line.
    int32_t GetLineEnd(int32_t line) const;
    // The display line that holds the offset (a break belongs to the line that
    // starts there) and the column within it; 0x01 and 0x02 count one column.
    ColumnLine OffsetToColumnLine(int32_t offset) const;
    // Mode 0 or below steps back before a tab that passes the column; the
    // result is never inside a field code nor past GetLineEnd of the line.
    int32_t ColumnToOffset(int32_t column, int32_t line, int mode) const;
    std::string GetLineTextFrom(int32_t offset) const;

    // Edits; each rewraps. The offset moves to where the caret belongs.
    int InsertChar(uint32_t ch, int32_t& offset);
    int Backspace(int32_t& offset, CRemovedChar& removed);
    bool DeleteCharAt(int32_t offset, CRemovedChar& removed);  // true when the line count changed
    bool DeleteRange(int32_t from, int32_t to);                 // true when the line count changed
    int InsertString(std::string_view text, int32_t& offset);
    int32_t Append(const CParagraph& other);  // the new number of display lines
    std::string SplitAt(int32_t offset);      // the text from offset on, given up
    int32_t SetText(std::string text);
    // The leading blanks and tabs up to one tab stop, taken off when something
    // else follows them; empty (nothing taken) otherwise.
    std::string TakeIndent();

    // One character (a field code is one) or, in word mode, one run of a class.
    // False when already at the end (start).
    bool NextChar(int32_t& offset, bool word) const;
    bool PrevChar(int32_t& offset, bool word) const;
    bool Contains(std::string_view text, bool matchCase) const;

    // Whether the character at p (of a text that ends at end) is in the set.
    static bool IsNoLineStartChar(const char* p, const char* end);
    static bool IsNoLineEndChar(const char* p, const char* end);

    int32_t m_nFirstLine = 0;  // kept by the compose document

private:
    // The change kind of an edit that left the caret at offset, against the
    // breaks before it.
    int ChangeKind(const std::vector<uint32_t>& before, int32_t offset) const;
    // Length of the character at offset; a field code is one character.
    int32_t CharLengthAt(int32_t offset) const;
    int32_t CharStartBefore(int32_t offset) const;

    std::string m_strText;
    std::vector<uint32_t> m_breaks;  // offsets where the second, third, ... lines start
};
