#pragma once
// The terminal's screen lines: a ring of 80-byte lines (text padded with 0 bytes)
// that the receive conversion writes and the terminal view draws. Row 0 is the
// oldest line kept; the current row is the one being written. Once the ring is
// full every new line reuses the oldest one, so the ring scrolls by moving its
// first line instead of moving text.
//
// The ring tells the views what changed only through the update callback, with
// the packed HINT_TERM numbers of framework/Hints.h; the owning document passes
// its UpdateAllViews there. UI thread only.

#include <cstdint>
#include <functional>
#include <vector>

class CArchive;

// (hint number, value): for the terminal's hints the packed number, and the
// full row or count that the number holds in 16 bits.
using ViewUpdateFn = std::function<void(int32_t hint, int32_t value)>;

class CTermRing {
public:
    static constexpr int32_t TERM_COLUMNS = 80;
    static constexpr int32_t DEFAULT_TERM_LINES = 3000;
    // The settings accept 10 to 100000; the ring itself works from one line on.
    static constexpr int32_t MAX_TERM_LINES = 100000;
    static constexpr uint32_t TERM_MARKER = 0xAAAAAAAA;

    explicit CTermRing(int32_t lines = DEFAULT_TERM_LINES);

    void SetViewUpdate(ViewUpdateFn fn) { m_update = std::move(fn); }

    // The 80 bytes of row i: ring line (first line + i) modulo the line count.
    const char* GetTermLine(int32_t row) const;
    int32_t GetLineCount() const { return m_nTermLines; }
    int32_t GetFirstLine() const { return m_nTermWrap; }
    int32_t GetRow() const { return m_nTermLine; }
    int32_t GetColumn() const { return m_nTermColumn; }
    int32_t GetChangedFrom() const { return m_nChangedFrom; }
    // Offset in the ring of the next byte to write: always the current row at the
    // current column, so text and caret cannot drift apart.
    size_t GetWritePos() const;
    uint8_t GetPendingLead() const { return m_bPendingLead; }
    void SetPendingLead(uint8_t lead) { m_bPendingLead = lead; }
    int32_t GetRowsAdded() const { return m_nRowsAdded; }
    int32_t GetRowsScrolled() const { return m_nRowsScrolled; }
    bool IsCaretTickPending() const { return m_bCaretPending; }

    // A new ring of n lines (clamped to 1 to MAX_TERM_LINES) holding the newest
    // lines up to the current row in order; the current row keeps its text and
    // stays current. Sends HINT_TERM_RESET. Nothing when n is the line count.
    void SetTermLines(int32_t lines);
    // Every line blank, first line, row and column 0; no hint.
    void ClearTermLines();
    // The terminal's clear command after the member agreed: ClearTermLines and
    // HINT_TERM_RESET.
    void ClearTerminal();
    // A new document's ring: lines (clamped) blank lines, every position and
    // counter 0, no lead byte pending.
    void Reset(int32_t lines = DEFAULT_TERM_LINES);

    // Row handling of the conversion.
    void FlushTermLine();  // the current row's update hint, when it changed
    void WrapTermLine();   // hint, column 0, and a new line
    void NewTermLine();    // the next row, blanked; scrolls when the ring is full

    // Text on the current row at the current column, wrapping at 80 columns.
    void PutChar(uint8_t b);
    void PutPair(uint8_t lead, uint8_t trail);  // never split over two rows
    void CarriageReturn();
    void LineFeed();
    bool Backspace();  // false at column 0 (nothing happens)
    void Tab();        // blanks up to the next multiple of 8

    // Around one conversion. A nested one (a local text shown from inside a
    // conversion) first reports the outer one's pending change of the row and
    // keeps its counters, so none of the outer's hints are lost.
    void BeginConversion(bool nested);
    void EndConversion();
    // The one-second timer: the caret hint when a conversion ran since the last tick.
    void OnCaretTimer();

    // The stored terminal lines: DWORD 0, marker, the number of rows up to the
    // current one, then those rows of 80 bytes from the oldest on. The line
    // count, row and column are stored among the document's values; on loading
    // they are given with RestoreValues before Serialize reads the lines.
    void Serialize(CArchive& ar);
    // Line count, row and column as the document file holds them, checked: a
    // count outside 1 to MAX_TERM_LINES becomes the default, the row and column
    // are kept inside the ring. Leaves a blank ring of that count.
    void RestoreValues(int32_t lines, int32_t row, int32_t column);

private:
    char* LineAt(int32_t row);
    void Send(int32_t code, int32_t column, int32_t rowOrCount);
    void Allocate(int32_t lines);

    ViewUpdateFn m_update;
    std::vector<char> m_pTermLines;
    int32_t m_nTermLines = DEFAULT_TERM_LINES;
    int32_t m_nTermWrap = 0;     // ring line shown as row 0
    int32_t m_nTermLine = 0;     // current row, 0 to m_nTermLines - 1
    int32_t m_nTermColumn = 0;   // 0 to 79
    int32_t m_nChangedFrom = 0;  // first column of the row changed since its last hint
    uint8_t m_bPendingLead = 0;  // first byte of a double-byte character still waiting
    int32_t m_nRowsAdded = 0;
    int32_t m_nRowsScrolled = 0;
    bool m_bCaretPending = false;
    // The row as the file's values gave it, before it could be checked against
    // the lines the file holds; -1 when none is waiting for Serialize.
    int32_t m_nRestoredRow = -1;
};
