// The text view's caret commands, the window following the caret, and the
// selection's text for the clipboard and for quoting.

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "framework/CaretCommands.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/TextView.h"
#include "framework/qt/TextViewSettings.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"

namespace {

inline constexpr uint32_t ID_EDIT_COPY_QUOTED = 32825;

// A trail byte answers 9, a marker that SelectWordAt tests for; a character's class is found at
// its lead byte. Columns from 80 on count as the end, so word selection stops there, while
// MoveCaretPos passes everything beyond as one run.
int CharClassAt(const std::string& text, int column)
{
    if (column < 0 || static_cast<size_t>(column) >= text.size() || column >= TEXT_RIGHT_EDGE)
        return CHARCLASS_END;
    const auto at = static_cast<size_t>(column);
    switch (Cp932ByteTypeAt(text, at)) {
    case CP932_TRAIL:
        return 9;
    case CP932_LEAD:
        return at + 1 < text.size() ? Cp932DoubleClass(static_cast<uint8_t>(text[at]), static_cast<uint8_t>(text[at + 1]))
                                    : CHARCLASS_OTHER;
    default:
        return Cp932SingleClass(static_cast<uint8_t>(text[at]));
    }
}

// The column must not be past the text's end, or substr throws. The step is at least 1, so the
// word loop in MoveCaretPos ends even if a character length of 0 comes back.
int NextCharColumn(const std::string& text, int column)
{
    return column + static_cast<int>(std::max<size_t>(1, Cp932CharLength(std::string_view(text).substr(column))));
}

// Needs a column above 0 and not past the text's end; callers test for 0 and first cut a caret
// beyond the line to its length.
int PrevCharColumn(const std::string& text, int column)
{
    return static_cast<int>(Cp932PrevChar(text.data(), text.data() + column) - text.data());
}

}  // namespace

TextPoint CTextView::MoveCaretPos(TextPoint caret, int columns, int rows, int command) const
{
    const int count = GetLineCount();
    if (count <= 0)
        return {0, 0};
    const std::string text = GetExpandedLine(caret.line);
    const int length = static_cast<int>(text.size());
    const int lastLine = count - 1;
    switch (command) {
    case CARET_NEXT_CHAR:
    case CARET_NEXT_CHAR_SELECT:
        if (caret.column < length)
            return {NextCharColumn(text, caret.column), caret.line};
        // Only a plain move runs on into the next line; a selection stops.
        return caret.line < lastLine && command == CARET_NEXT_CHAR ? TextPoint{0, caret.line + 1} : caret;
    case CARET_PREV_CHAR:
    case CARET_PREV_CHAR_SELECT:
        // Going back, the selecting command crosses into the line above too, unlike the forward
        // one, which stops at the line's end.
        if (caret.column > 0)
            return {PrevCharColumn(text, std::min(caret.column, length)), caret.line};
        return caret.line > 0 ? TextPoint{static_cast<int>(GetExpandedLine(caret.line - 1).size()), caret.line - 1}
                              : caret;
    case CARET_NEXT_WORD:
    case CARET_NEXT_WORD_SELECT: {
        if (caret.column >= length)
            return caret.line < lastLine ? TextPoint{0, caret.line + 1} : caret;
        // The target is the start of the next run, so blanks are a stop of their own when their
        // class differs. With two letters and then three blanks, column 0 leads to 2 and then to
        // 5.
        const int cls = CharClassAt(text, caret.column);
        int column = NextCharColumn(text, caret.column);
        while (column < length && CharClassAt(text, column) == cls)
            column = NextCharColumn(text, column);
        return {column, caret.line};
    }
    case CARET_PREV_WORD:
    case CARET_PREV_WORD_SELECT: {
        if (caret.column <= 0)
            return caret.line > 0 ? TextPoint{static_cast<int>(GetExpandedLine(caret.line - 1).size()), caret.line - 1}
                                  : caret;
        // The character before the caret sets the class, not the one under it, so from the start
        // of a run the caret goes to the start of the run before.
        int column = PrevCharColumn(text, std::min(caret.column, length));
        const int cls = CharClassAt(text, column);
        while (column > 0 && CharClassAt(text, PrevCharColumn(text, column)) == cls)
            column = PrevCharColumn(text, column);
        return {column, caret.line};
    }
    case CARET_LINE_START:
    case CARET_LINE_START_SELECT:
        return {0, caret.line};
    case CARET_LINE_END:
    case CARET_LINE_END_SELECT:
        return {length, caret.line};
    case CARET_DOWN:
    case CARET_DOWN_SELECT:
        // ClampPosition pulls the column in on a shorter line; the wanted column survives in
        // m_nPreferredColumn, which ExecuteCaretCommand puts back before the next vertical move.
        return ClampPosition(caret.column, std::min(caret.line + 1, lastLine));
    case CARET_UP:
    case CARET_UP_SELECT:
        return ClampPosition(caret.column, std::max(caret.line - 1, 0));
    case CARET_PAGE_DOWN:
    case CARET_PAGE_DOWN_SELECT:
        return ClampPosition(caret.column, std::min(caret.line + std::max(rows, 1), lastLine));
    case CARET_PAGE_UP:
    case CARET_PAGE_UP_SELECT:
        return ClampPosition(caret.column, std::max(caret.line - std::max(rows, 1), 0));
    case CARET_TEXT_START:
    case CARET_TEXT_START_SELECT:
        return {0, 0};
    case CARET_TEXT_END:
    case CARET_TEXT_END_SELECT:
        return ClampPosition(caret.column, lastLine);
    default:
        return caret;
    }
}

void CTextView::ExecuteCaretCommand(int command)
{
    const bool vertical = IsVerticalCaretCommand(command);
    TextPoint from = GetCaretPos();
    // Vertical moves start from the preferred column and store no new one. From a preferred column
    // of 40, a 10-byte line puts the caret at 10, and the next long line at 40 again. A value of
    // -1 means none is kept yet.
    if (vertical && m_nPreferredColumn >= 0)
        from.column = m_nPreferredColumn;
    const TextPoint to = MoveCaretPos(from, m_nVisibleColumns, m_nVisibleRows, command);
    if (!vertical)
        m_nPreferredColumn = to.column;
    const bool page = command == CARET_PAGE_DOWN || command == CARET_PAGE_DOWN_SELECT || command == CARET_PAGE_UP ||
                      command == CARET_PAGE_UP_SELECT;
    if (page && m_bVertBar)
        ScrollVert(command == CARET_PAGE_DOWN || command == CARET_PAGE_DOWN_SELECT ? SB_PAGEDOWN : SB_PAGEUP);
    SetCaretPos(to);
    if (!page)
        EnsureCaretVisible();
}

void CTextView::EnsureCaretVisible()
{
    UpdateScrollSizes();
    const TextPoint caret = GetCaretPos();
    int line = FirstVisibleLine();
    int column = FirstVisibleColumn();
    if (caret.line < line)
        line = caret.line;
    else if (m_nVisibleRows > 0 && caret.line >= line + m_nVisibleRows)
        line = caret.line - m_nVisibleRows + 1;
    // Sideways the window moves in steps of eight columns.
    const int visible = std::max(1, m_nVisibleColumns - 1);
    // Leftwards the column is rounded down to a multiple of eight; rightwards it goes far enough
    // for the caret to fit. With 41 visible columns, visible is 40, and a caret at 45 moves the
    // window from 0 to (45 - 40 + 8) / 8 * 8 = 8.
    if (caret.column < column)
        column = std::max(0, caret.column / 8 * 8);
    else if (caret.column >= column + visible)
        column = (caret.column - visible + 8) / 8 * 8;
    // The rounding can pass the scroll bar's end, so its maximum caps the column.
    if (m_bHorzBar)
        column = std::min(column, horizontalScrollBar()->maximum());
    else
        column = 0;
    if (line != FirstVisibleLine() || column != FirstVisibleColumn())
        ScrollTo(column, line);
    UpdateCaretPos();
}

bool CTextView::IsInSelection(TextPoint point) const
{
    if (!m_bSelection)
        return false;
    TextPoint from, to;
    GetOrderedSelection(from, to);
    // The start belongs to the selection and the end does not: from column 2 to 5 of a line, 2, 3
    // and 4 are inside. With equal ends no point is.
    return !(point < from) && point < to;
}

void CTextView::SelectWordAt(TextPoint point)
{
    // The old selection goes before any test, so a negative column or a line's end just removes
    // it.
    ClearSelection();
    if (point.column < 0)
        return;
    const TextPoint at = ClampPosition(point.column, point.line);
    const std::string text = GetExpandedLine(at.line);
    int column = at.column;
    if (CharClassAt(text, column) == 9)
        --column;
    const int cls = CharClassAt(text, column);
    if (cls == CHARCLASS_END)
        return;
    const auto same = [&](int c) {
        const int k = CharClassAt(text, c);
        return k != CHARCLASS_END && (k == cls || k == 9);
    };
    int end = column;
    while (end < TEXT_RIGHT_EDGE && same(end))
        ++end;
    // Going left, a trail byte is accepted before its lead byte is known. With a double-byte
    // character of another class at 0 and 1 and letters at 2 to 4, a start from 3 walks to 1,
    // stops there, and is moved up to 2; end is 5.
    int start = column;
    while (start > 0 && same(start - 1))
        --start;
    // A trail byte reached on the way left belongs to a character of another class.
    if (CharClassAt(text, start) == 9)
        ++start;
    SetSelection({start, at.line}, {end, at.line});
    SetCaretPos({end, at.line});
}

void CTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bSelectable || !HasText()) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    SelectWordAt(ClientToText(event->position().toPoint()));
}

std::string CTextView::GetSelectedText(bool quote) const
{
    if (!m_bSelection)
        return {};
    TextPoint from, to;
    GetOrderedSelection(from, to);
    const std::string mark = quote ? GetTextViewSettings().quoteMark : std::string();
    // A selection inside one line gets no CR LF, and an empty piece gives no quote mark either.
    // The columns are cut to the line's length because substr throws on a start beyond it.
    if (from.line == to.line) {
        const std::string line = GetLine(from.line);
        const auto start = std::min<size_t>(static_cast<size_t>(from.column), line.size());
        const auto end = std::min<size_t>(static_cast<size_t>(to.column), line.size());
        return end > start ? mark + line.substr(start, end - start) : std::string();
    }
    const std::string first = GetLine(from.line);
    std::string text = mark + first.substr(std::min<size_t>(static_cast<size_t>(from.column), first.size())) + "\r\n";
    for (int line = from.line + 1; line < to.line; ++line)
        text += mark + GetLine(line) + "\r\n";
    if (to.column > 0 && to.line < GetLineCount()) {
        const std::string last = GetLine(to.line);
        text += mark + last.substr(0, std::min<size_t>(static_cast<size_t>(to.column), last.size())) + "\r\n";
    }
    return text;
}

std::string CTextView::GetQuotedText(int firstLine) const
{
    if (m_bSelection)
        return GetSelectedText(true);
    const int count = GetLineCount();
    if (firstLine < 0 || firstLine >= count)
        return {};
    const std::string& mark = GetTextViewSettings().quoteMark;
    const auto cut = [](std::string line) {
        line.resize(Cp932CutLength(line, TEXT_RIGHT_EDGE));
        return line;
    };
    // A single line comes back without CR LF; the loop below ends each of its lines with one.
    if (firstLine == count - 1)
        return mark + cut(GetLine(firstLine));
    std::string text;
    for (int line = firstLine; line < count - 1; ++line)
        text += mark + GetLine(line) + "\r\n";
    // An empty last line adds nothing, not even the quote mark.
    const std::string last = cut(GetLine(count - 1));
    if (!last.empty())
        text += mark + last + "\r\n";
    return text;
}

void CTextView::SetClipboardText(bool quote)
{
    if (!m_bSelection)
        return;
    // The view's text is Shift-JIS and QString::fromStdString reads UTF-8, hence the conversion.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(Cp932ToUtf8(GetSelectedText(quote))));
}

void CTextView::RegisterCopyCommands()
{
    OnCommand(ID_EDIT_COPY, [this] { SetClipboardText(false); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(m_bSelection); });
    OnCommand(ID_EDIT_COPY_QUOTED, [this] { SetClipboardText(true); });
    OnUpdateCommand(ID_EDIT_COPY_QUOTED, [this](CCmdUI& ui) { ui.Enable(m_bSelection); });
}
