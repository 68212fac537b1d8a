#pragma once
// One reversible step of a compose document: what an edit did, from which the
// edit can be undone, or what an undo did, from which it can be redone.

#include <cstdint>
#include <string>

// A place in the text: the byte offset within a paragraph and the paragraph.
struct TextPosition {
    int32_t m_nOffset = 0;
    int32_t m_nParagraph = 0;
    bool operator==(const TextPosition&) const = default;
    auto operator<=>(const TextPosition& o) const
    {
        return m_nParagraph != o.m_nParagraph ? m_nParagraph <=> o.m_nParagraph : m_nOffset <=> o.m_nOffset;
    }
};

// The record kinds: what the edit did (and so what replaying it does).
enum UndoKind : uint32_t {
    UNDO_CHAR_INSERTED = 0,    // replay: backspace at the position
    UNDO_CHAR_BACKSPACED = 1,  // replay: insert the character at the position
    UNDO_CHAR_DELETED = 2,     // replay: insert the character at the position
    UNDO_TEXT_INSERTED = 3,    // replay: delete the range
    UNDO_TEXT_INSERTED_4 = 4,  // replayed as 3; no edit writes it
    UNDO_TEXT_DELETED = 5,     // replay: insert the text at the position
    UNDO_LONG_TEXT_DELETED = 6,
    UNDO_INDENTED = 7,  // replay: unindent the paragraphs of the range
};

inline constexpr uint32_t UNDO_KIND_MASK = 0xFFFF;
inline constexpr uint32_t UNDO_MODIFIED_BEFORE = 0x10000;  // the document was modified when it was made
inline constexpr uint32_t UNDO_CHAINED = 0x20000;          // one user action with the record before it
// Deleted texts from this length on are kept as kind 6 rather than 5.
inline constexpr size_t UNDO_LONG_TEXT = 32000;

class CUndoRecord {
public:
    TextPosition m_pos;    // the caret position of the record
    TextPosition m_start;  // a range
    TextPosition m_end;
    uint32_t m_dwKind = 0;  // kind in the low 16 bits, then the two marks
    uint32_t m_nChar = 0;   // one byte, or lead byte low and trail byte high; 10 a line break
    std::string m_strText;

    UndoKind Kind() const { return static_cast<UndoKind>(m_dwKind & UNDO_KIND_MASK); }
    bool WasModifiedBefore() const { return (m_dwKind & UNDO_MODIFIED_BEFORE) != 0; }
    bool IsChained() const { return (m_dwKind & UNDO_CHAINED) != 0; }
};
