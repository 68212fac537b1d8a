/*
 * Writes received text into the 80-column rows of a ring and tells the views what changed. The Put
 * and control methods work at the current row and column; a wrap or a line feed sends the row's
 * hint before NewTermLine moves on, because the hint carries the current row number. Added and
 * scrolled rows are counted during a conversion and reported as totals by EndConversion. Loading
 * needs RestoreValues first, then Serialize.
 */
#include "store/TermRing.h"

#include "framework/Archive.h"
#include "framework/Hints.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t COLUMNS = CTermRing::TERM_COLUMNS;
constexpr int32_t TAB_STOP = 8;

int32_t ClampLines(int32_t lines)
{
    return std::clamp(lines, int32_t{1}, CTermRing::MAX_TERM_LINES);
}

}  // namespace

CTermRing::CTermRing(int32_t lines)
{
    Reset(lines);
}

void CTermRing::Allocate(int32_t lines)
{
    m_nTermLines = ClampLines(lines);
    m_pTermLines.assign(static_cast<size_t>(m_nTermLines) * COLUMNS, 0);
}

void CTermRing::Reset(int32_t lines)
{
    Allocate(lines);
    m_nTermWrap = m_nTermLine = m_nTermColumn = m_nChangedFrom = 0;
    m_bPendingLead = 0;
    m_nRowsAdded = m_nRowsScrolled = 0;
    m_bCaretPending = false;
    m_nRestoredRow = -1;
}

const char* CTermRing::GetTermLine(int32_t row) const
{
    const int64_t count = m_nTermLines;
    int64_t line = (static_cast<int64_t>(m_nTermWrap) + row) % count;
    if (line < 0)
        line += count;
    return m_pTermLines.data() + static_cast<size_t>(line) * COLUMNS;
}

char* CTermRing::LineAt(int32_t row)
{
    // The storage itself is not const, so writing through the cast pointer is legal.
    return const_cast<char*>(GetTermLine(row));
}

size_t CTermRing::GetWritePos() const
{
    return static_cast<size_t>(GetTermLine(m_nTermLine) - m_pTermLines.data()) + static_cast<size_t>(m_nTermColumn);
}

void CTermRing::Send(int32_t code, int32_t column, int32_t rowOrCount)
{
    if (m_update)
        m_update(MakeTermHint(code, column, rowOrCount), rowOrCount);
}

void CTermRing::SetTermLines(int32_t lines)
{
    lines = ClampLines(lines);
    if (lines == m_nTermLines)
        return;
    // The rows up to the current one are the text; rows below it are blank.
    const int32_t kept = std::min(m_nTermLine + 1, lines);
    // Going from 3000 to 1000 lines at row 1499 keeps rows 500 to 1499, and the current row
    // becomes 999.
    const int32_t firstKept = m_nTermLine + 1 - kept;
    std::vector<char> ring(static_cast<size_t>(lines) * COLUMNS, 0);
    // The copy must come before the members change: GetTermLine still maps rows with the old ring,
    // line count and first line.
    for (int32_t i = 0; i < kept; ++i)
        std::memcpy(ring.data() + static_cast<size_t>(i) * COLUMNS, GetTermLine(firstKept + i), COLUMNS);
    m_pTermLines.swap(ring);
    m_nTermLines = lines;
    m_nTermWrap = 0;
    m_nTermLine = kept - 1;
    m_nChangedFrom = std::min(m_nChangedFrom, m_nTermColumn);
    Send(HINT_TERM_RESET, 0, 0);
}

void CTermRing::ClearTermLines()
{
    std::fill(m_pTermLines.begin(), m_pTermLines.end(), 0);
    m_nTermWrap = m_nTermLine = m_nTermColumn = m_nChangedFrom = 0;
}

void CTermRing::ClearTerminal()
{
    ClearTermLines();
    Send(HINT_TERM_RESET, 0, 0);
}

void CTermRing::FlushTermLine()
{
    // Only columns from m_nChangedFrom up to the current one count as changed. The mark is not
    // moved here, so a caller that goes on writing sets it afterwards, or the same columns are
    // reported again.
    if (m_nTermColumn <= m_nChangedFrom)
        return;
    // Few rows moved: the view can repaint the row alone.
    const bool quiet = m_nRowsAdded < 2 && m_nRowsScrolled <= 1;
    Send(quiet ? HINT_TERM_ROW : HINT_TERM_ROW_REDRAW, m_nChangedFrom, m_nTermLine);
}

void CTermRing::WrapTermLine()
{
    FlushTermLine();
    m_nTermColumn = 0;
    m_nChangedFrom = 0;
    NewTermLine();
}

void CTermRing::NewTermLine()
{
    ++m_nTermLine;
    if (m_nTermLine < m_nTermLines) {
        ++m_nRowsAdded;
    } else {
        // Full: the oldest line becomes the new last row.
        m_nTermLine = m_nTermLines - 1;
        m_nTermWrap = (m_nTermWrap + 1) % m_nTermLines;
        ++m_nRowsScrolled;
    }
    // A reused line still holds the oldest text, so it is blanked once the current row points at
    // it.
    std::memset(LineAt(m_nTermLine), 0, COLUMNS);
}

void CTermRing::PutChar(uint8_t b)
{
    LineAt(m_nTermLine)[m_nTermColumn] = static_cast<char>(b);
    // Wrapping right after column 79 is filled keeps the column within 0 to 79 between calls.
    if (++m_nTermColumn >= TERM_COLUMNS)
        WrapTermLine();
}

void CTermRing::PutPair(uint8_t lead, uint8_t trail)
{
    // At column 79 only one byte is left, so that column stays as it is and the pair starts the
    // next row. A pair at column 78 fits and wraps afterwards.
    if (m_nTermColumn >= TERM_COLUMNS - 1)
        WrapTermLine();
    char* line = LineAt(m_nTermLine);
    line[m_nTermColumn] = static_cast<char>(lead);
    line[m_nTermColumn + 1] = static_cast<char>(trail);
    m_nTermColumn += 2;
    if (m_nTermColumn >= TERM_COLUMNS)
        WrapTermLine();
}

void CTermRing::CarriageReturn()
{
    FlushTermLine();
    m_nTermColumn = 0;
    // What follows overwrites the row from its start; the row's next hint must
    // say so, or a row rewritten after its last hint would never be repainted.
    m_nChangedFrom = 0;
}

void CTermRing::LineFeed()
{
    FlushTermLine();
    // The column is kept: after a line feed alone, text goes on at the same column one row down.
    m_nChangedFrom = m_nTermColumn;
    NewTermLine();
}

bool CTermRing::Backspace()
{
    if (m_nTermColumn <= 0)
        return false;
    // Must run before the column steps back, since the hint covers only columns left of the
    // current one.
    FlushTermLine();
    --m_nTermColumn;
    LineAt(m_nTermLine)[m_nTermColumn] = ' ';
    m_nChangedFrom = m_nTermColumn;
    Send(HINT_TERM_BACKSPACE, m_nTermColumn, m_nTermLine);
    return true;
}

void CTermRing::Tab()
{
    // The blanks wrap at the row's end like any text, so a tab never writes
    // past column 79.
    const int32_t stop = std::min((m_nTermColumn / TAB_STOP + 1) * TAB_STOP, TERM_COLUMNS);
    // From column 10 the stop is 16, which gives six blanks; from 16 it is 24, which gives eight.
    // The count is fixed before the loop because a wrap resets the column.
    for (int32_t n = stop - m_nTermColumn; n > 0; --n)
        PutChar(' ');
}

void CTermRing::BeginConversion(bool nested)
{
    if (nested) {
        FlushTermLine();
    } else {
        m_nRowsAdded = 0;
        m_nRowsScrolled = 0;
    }
    m_nChangedFrom = m_nTermColumn;
}

void CTermRing::EndConversion()
{
    if (m_nRowsAdded > 0)
        Send(HINT_TERM_ROWS_ADDED, 0, m_nRowsAdded);
    if (m_nRowsScrolled > 0)
        Send(HINT_TERM_SCROLLED, 0, m_nRowsScrolled);
    // Cleared before the last flush, so the closing hint is HINT_TERM_ROW; the moved rows have
    // just been reported by the totals.
    m_nRowsAdded = 0;
    m_nRowsScrolled = 0;
    FlushTermLine();
    m_bCaretPending = true;
}

void CTermRing::OnCaretTimer()
{
    if (!m_bCaretPending)
        return;
    // Several conversions between two ticks give a single caret hint.
    m_bCaretPending = false;
    Send(HINT_TERM_CARET, m_nTermColumn, m_nTermLine);
}

void CTermRing::RestoreValues(int32_t lines, int32_t row, int32_t column)
{
    Reset(lines >= 1 && lines <= MAX_TERM_LINES ? lines : DEFAULT_TERM_LINES);
    // Limited by the largest ring and not by the present one, because Serialize may still grow the
    // ring far enough to hold this row.
    m_nRestoredRow = std::clamp(row, int32_t{0}, MAX_TERM_LINES);
    m_nTermLine = std::min(m_nRestoredRow, m_nTermLines - 1);
    m_nTermColumn = std::clamp(column, int32_t{0}, TERM_COLUMNS - 1);
}

void CTermRing::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(0);
        ar.WriteUInt32(TERM_MARKER);
        ar.WriteUInt32(static_cast<uint32_t>(m_nTermLine + 1));
        for (int32_t i = 0; i <= m_nTermLine; ++i)
            ar.WriteBytes(GetTermLine(i), COLUMNS);
        return;
    }
    ar.ReadUInt32();  // the zero and the marker are not checked
    ar.ReadUInt32();
    const uint32_t stored = ar.ReadUInt32();
    // Dividing avoids the overflow that a large count times 80 could cause. The check runs before
    // the ring is touched, so a throw leaves the old lines in place.
    if (stored > ar.Remaining() / COLUMNS)
        throw CArchiveException("terminal lines beyond the end of the file");
    // The restored row is used once; without one waiting, the current row is kept.
    const int32_t row = m_nRestoredRow >= 0 ? m_nRestoredRow : m_nTermLine;
    m_nRestoredRow = -1;
    const int32_t column = m_nTermColumn;
    // A file holding more lines than its line count grows the ring to hold them;
    // the lines fill the ring from its start, so it is stored unwrapped.
    const int32_t lines = std::max(m_nTermLines, static_cast<int32_t>(stored));
    m_pTermLines.assign(static_cast<size_t>(lines) * COLUMNS, 0);
    m_nTermLines = lines;
    m_nTermWrap = 0;
    if (stored > 0)
        ar.ReadBytes(m_pTermLines.data(), static_cast<size_t>(stored) * COLUMNS);
    // For a count of 3000, a restored row of 3999 and 4000 stored lines, the ring has grown to
    // 4000 and row 3999 survives, where m_nTermLine alone would give 2999.
    m_nTermLine = std::clamp(row, int32_t{0}, m_nTermLines - 1);
    m_nTermColumn = column;
    m_nChangedFrom = column;
}
