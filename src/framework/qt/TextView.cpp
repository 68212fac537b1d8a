/*
 * Shows lines of Shift-JIS text on a grid of fixed cells, with a caret, mouse selection, scrolling
 * and coloured runs. A column is a byte index into the tab-expanded line, so a two-byte character
 * takes two cells. The scroll bars hold the scroll position in lines and columns, and
 * UpdateScrollSizes must run when the text or the pane changes size. Input moves the caret and
 * selection and marks areas for redraw; paintEvent then draws background, lines, selection and
 * caret in that order, with SelectAttribute tracking the colours in use.
 */
#include "framework/qt/TextView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "framework/qt/TextViewSettings.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"

namespace {

// The screen form of one character (one or two bytes), made once per character.
const QString& ScreenChar(const std::string& text, size_t at, size_t length)
{
    // References into an unordered_map survive later insertions, so the returned QString stays
    // valid while the cache grows. The map has no lock, which is enough as long as only painting
    // on the UI thread uses it.
    static std::unordered_map<uint32_t, QString> cache;
    const auto b0 = static_cast<uint8_t>(text[at]);
    // Bit 16 keeps two-byte keys apart from single bytes: 0x82 0xA0 becomes 0x182A0, while a lone
    // 0x82 stays 0x82.
    const uint32_t key = length == 2 ? (0x10000u | (static_cast<uint32_t>(b0) << 8) | static_cast<uint8_t>(text[at + 1]))
                                     : b0;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, QString::fromStdString(Cp932ToUtf8(std::string_view(text).substr(at, length)))).first;
    return it->second;
}

bool IsControlByte(uint8_t b)
{
    return b < 0x20 || b == 0x7F;
}

// The letter a control byte shows as: "@" to "_" for 0x00 to 0x1F (0x1E as
// "~"), "?" for 0x7F.
char ControlGlyph(uint8_t b)
{
    if (b == 0x7F)
        return '?';
    if (b == 0x1E)
        return '~';
    return static_cast<char>(b + 0x40);
}

// A lead byte at the very end of the text counts as one byte, so callers that step by this length
// do not run past the end or read a missing second byte.
size_t CharLengthAt(const std::string& text, size_t at)
{
    return IsSjisLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

const TextViewFonts& F()
{
    return GetTextViewFonts();
}

const TextAttribute& Attr(int index)
{
    // Out-of-range indexes are clamped to the first or last attribute, so an odd value in a run
    // gives a wrong colour rather than a read outside the table.
    return GetTextViewSettings().attributes[static_cast<size_t>(std::clamp(index, 0, TEXTVIEW_ATTRIBUTE_COUNT - 1))];
}

// Where a scroll-bar code goes from the position, clamped to 0..maximum; -1
// for a code that does nothing.
int ScrollTarget(int code, int position, int maximum, int page, int thumb)
{
    int target = position;
    switch (code) {
    case SB_LINEUP: target = position - 1; break;
    case SB_LINEDOWN: target = position + 1; break;
    case SB_PAGEUP: target = position - page; break;
    case SB_PAGEDOWN: target = position + page; break;
    case SB_THUMBTRACK: target = thumb; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = maximum; break;
    default: return -1;
    }
    // Clamping also keeps real targets from being negative, which leaves -1 free to mean "no
    // action".
    return std::clamp(target, 0, maximum);
}

// Rounds up, since a bar that covers part of a row costs the whole row: 17 pixels over rows of 16
// give 2. A divisor of zero or less gives 0.
int CeilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

}  // namespace

CTextView::CTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A text found in a message is no longer marked once another view opens.
    GetTextFindState().highlightOn = false;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and viewportEvent could not
    // change the cursor over the margin.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole clip itself, so a fill by Qt beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
}

CTextView::~CTextView() = default;

// ---- Geometry ----

int CTextView::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int CTextView::FirstVisibleColumn() const
{
    return horizontalScrollBar()->value();
}

QPoint CTextView::TextToClient(TextPoint point) const
{
    const int rows = point.line - FirstVisibleLine();
    // The + 1 leaves a margin one cell wide: unscrolled, column 0 starts at x = cellWidth.
    const int x = (point.column - FirstVisibleColumn() + 1) * F().cellWidth;
    // Rows too far away are not turned into pixels. Callers have to compare y with OFF_SCREEN_Y
    // before they use the point.
    if (std::abs(rows) >= F().rowLimit)
        return {x, OFF_SCREEN_Y};
    return {x, rows * F().lineHeight};
}

// With cells of 8 pixels, column 0 lies at x = 8 and column 1 at x = 16. A click at 11 gives (11 -
// 4) / 8 = 0 and one at 13 gives 1. The result is not limited to the text; SetCaretPos does that.
TextPoint CTextView::ClientToText(QPoint client) const
{
    // Half a cell to the left, so that a click goes to the nearer boundary.
    return {(client.x() - F().cellWidth / 2) / F().cellWidth + FirstVisibleColumn(),
            client.y() / F().lineHeight + FirstVisibleLine()};
}

std::string CTextView::GetExpandedLine(int line) const
{
    const std::string raw = GetLine(line);
    if (raw.find('\t') == std::string::npos)
        return raw;
    // A tab width of 0 would make the modulo below divide by zero.
    const int tab = std::max(1, GetTextViewSettings().tabWidth);
    std::string out;
    for (char c : raw) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Testing after the first space makes a tab that already stands on a stop move to the next
        // one. With a width of 8, "ab" and a tab fill up to column 8, and a second tab goes on to
        // 16.
        do
            out += ' ';
        while (out.size() % static_cast<size_t>(tab) != 0);
    }
    return out;
}

// The line may equal the line count: the caret can stand on the empty row after the last line,
// where only column 0 exists.
TextPoint CTextView::ClampPosition(int column, int line) const
{
    const int count = GetLineCount();
    line = std::clamp(line, 0, std::max(count, 0));
    const int length = line < count ? static_cast<int>(GetExpandedLine(line).size()) : 0;
    return {std::clamp(column, 0, length), line};
}

// The second byte of a character is no place for the caret, so such a column moves back to the
// first byte. The column must already be clamped.
TextPoint CTextView::SnapToCharacter(TextPoint point) const
{
    const std::string text = GetExpandedLine(point.line);
    if (point.column > 0 && static_cast<size_t>(point.column) < text.size() &&
        Cp932ByteTypeAt(text, static_cast<size_t>(point.column)) == CP932_TRAIL)
        --point.column;
    return point;
}

// ---- Caret and selection ----

void CTextView::SetCaretPos(TextPoint point)
{
    TextPoint p = ClampPosition(point.column, point.line);
    p = SnapToCharacter(p);
    // AdjustCaretPoint comes last, so its result is stored without another clamp or snap.
    p = AdjustCaretPoint(p.column, p.line);
    const TextPoint old = m_ptCaret;
    m_ptCaret = p;
    // m_ptCaret has already moved, so the line it left is invalidated here from the saved
    // position; UpdateCaretPos takes care of the new one.
    InvalidateRange({0, old.line}, {TEXT_DEFAULT_WIDTH, old.line + 1});
    UpdateCaretPos();
}

void CTextView::UpdateCaretPos()
{
    const QPoint at = TextToClient(GetCaretPos());
    if (at.y() == OFF_SCREEN_Y)
        return;
    viewport()->update(QRect(at.x() - 1, at.y(), 4, F().lineHeight));
    // The whole line is redrawn, not just the caret, because a selectable view gives the caret's
    // line its own attribute.
    if (m_bSelectable)
        InvalidateRange({0, GetCaretPos().line}, {TEXT_DEFAULT_WIDTH, GetCaretPos().line + 1});
}

void CTextView::SetSelection(TextPoint start, TextPoint end)
{
    // Has to run while m_bSelection is still false: paintEvent stops highlighting the caret line
    // once there is a selection.
    if (!m_bSelection)
        UnhighlightCaretLine();
    m_ptSelStart = start;
    m_ptSelEnd = end;
    // Equal ends mean no selection, though both points are kept. mouseMoveEvent relies on this
    // when a drag returns to its start.
    m_bSelection = !(start == end);
    viewport()->update();
}

void CTextView::ClearSelection()
{
    m_bSelection = false;
    m_ptSelStart = m_ptSelEnd = m_ptCaret;
    viewport()->update();
}

// A drag upwards leaves the end before the start. PaintSelection needs the two in text order,
// while the stored points keep the direction of the drag.
void CTextView::GetOrderedSelection(TextPoint& from, TextPoint& to) const
{
    from = std::min(m_ptSelStart, m_ptSelEnd);
    to = std::max(m_ptSelStart, m_ptSelEnd);
}

// ---- Redrawing ----

void CTextView::InvalidateRange(TextPoint from, TextPoint to)
{
    const QPoint a = TextToClient(from);
    const QPoint b = TextToClient(to);
    // OFF_SCREEN_Y is a marker and not a coordinate, so no rectangle can be built from it and the
    // whole viewport is redrawn.
    if (a.y() == OFF_SCREEN_Y || b.y() == OFF_SCREEN_Y) {
        viewport()->update();
        return;
    }
    // The rectangle spans only the columns between the two points. For whole lines callers pass
    // column 0 and TEXT_DEFAULT_WIDTH; the added line height takes in the lower point's row.
    viewport()->update(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                             QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()) + F().lineHeight))
                           .normalized());
}

void CTextView::InvalidateFrom(TextPoint from)
{
    const QPoint a = TextToClient(from);
    if (a.y() == OFF_SCREEN_Y || a.y() <= 0) {
        viewport()->update();
        return;
    }
    viewport()->update(QRect(a.x(), a.y(), viewport()->width() - a.x(), viewport()->height() - a.y()));
}

// ---- Size and scrolling ----

int CTextView::VerticalMaximum() const
{
    return verticalScrollBar()->maximum();
}

// Works out which bars are needed, their ranges and the visible rows and columns. Example outside
// page mode: 400 x 320 pixels, cells 8 x 16, bars 16 thick, 60 columns, 30 lines. The pane holds
// 50 columns and 20 rows, so both ranges start at 10. The horizontal bar costs one row (range 11)
// and the vertical bar two columns (range 12), which leaves 48 columns and 19 rows visible.
void CTextView::UpdateScrollSizes()
{
    // Changing a bar's policy resizes the viewport and so leads back here through resizeEvent. The
    // flag stops that nested call, and each way out below has to clear it.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    const int cell = F().cellWidth;
    const int lineHeight = F().lineHeight;
    m_nLineCount = GetLineCount();
    // The size the viewport would have without bars, so the result does not depend on which bars
    // are showing now.
    const QSize trueSize = maximumViewportSize();
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int barHeight = barWidth;
    m_nVisibleColumns = std::max(0, (trueSize.width() - barWidth) / cell);
    m_nVisibleRows = std::max(0, (trueSize.height() - barHeight) / lineHeight);
    if (trueSize.width() <= barWidth || trueSize.height() <= barHeight) {
        m_bHorzBar = m_bVertBar = false;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_bUpdating = false;
        return;
    }
    int horzRange = m_nWidthInColumns - trueSize.width() / cell;
    // In page mode the range starts from count - 1, so that the last line can be scrolled up to
    // the top row.
    int vertRange = m_bPageMode ? m_nLineCount - 1 : m_nLineCount - trueSize.height() / lineHeight;
    bool horz = m_nWidthInColumns > 0 && horzRange > 0;
    if (horz)
        vertRange += CeilDiv(barHeight, lineHeight);
    // True as soon as the lines fill the pane: 20 lines in 20 rows already show the bar.
    const bool vert = m_nLineCount - trueSize.height() / lineHeight + 1 > 0;
    if (vert) {
        horzRange += CeilDiv(barWidth, cell);
        // The vertical bar may take the very columns the text needed, so the horizontal bar gets a
        // second chance here. The vertical bar is already decided by then; only its range still
        // grows.
        if (!horz && m_nWidthInColumns > 0 && horzRange > 0) {
            horz = true;
            vertRange += CeilDiv(barHeight, lineHeight);
        }
    }
    horzRange = std::max(horzRange, 0);
    vertRange = std::max(vertRange, 0);
    // Reads the old bar flags and positions, so it has to come before the flags are replaced and
    // before setRange, which may move the values. A bar that was hidden until now starts at 0.
    int column = m_bHorzBar && horz ? std::min(FirstVisibleColumn(), horzRange) : 0;
    int line = m_bVertBar && vert ? std::min(FirstVisibleLine(), vertRange) : 0;
    m_bHorzBar = horz;
    m_bVertBar = vert;
    m_nVisibleColumns = m_nWidthInColumns > 0 ? m_nWidthInColumns - horzRange : m_nVisibleColumns;
    if (!m_bPageMode)
        m_nVisibleRows = m_nLineCount - vertRange;
    // In page mode the range is not the overflow, so the rows come from the pane's height instead
    // of from count minus range.
    if (m_bVertBar && m_bPageMode)
        m_nVisibleRows = std::max(0, (trueSize.height() - (horz ? barHeight : 0)) / lineHeight);

    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setPageStep(std::max(1, m_nVisibleColumns));
    h->setRange(0, horz ? horzRange : 0);
    v->setPageStep(std::max(1, m_nVisibleRows));
    v->setRange(0, vert ? vertRange : 0);
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ScrollTo(column, line);
    m_bUpdating = false;
}

void CTextView::ScrollTo(int column, int line)
{
    horizontalScrollBar()->setValue(column);
    verticalScrollBar()->setValue(line);
    viewport()->update();
}

// Qt passes old value minus new, here in columns and lines: scrolling down 3 lines gives dy = -3,
// and the pixels move up by three line heights.
void CTextView::scrollContentsBy(int dx, int dy)
{
    // Moves within a page shift the pixels; longer ones draw everything.
    if (std::abs(dx) < std::max(1, m_nVisibleColumns) && std::abs(dy) <= std::max(1, m_nVisibleRows))
        viewport()->scroll(dx * F().cellWidth, dy * F().lineHeight);
    else
        viewport()->update();
}

void CTextView::ScrollVertTo(int target, bool keepNotAtEnd)
{
    verticalScrollBar()->setValue(target);
    UpdateCaretPos();
    // repaint draws at once, where update would wait for the event loop; SmoothPage needs each
    // step on screen before it sleeps.
    viewport()->repaint();
    // m_bNotAtEnd records whether lines remain below the target. SmoothPage passes true for its
    // steps and its final move, so a smooth page leaves the flag as it was.
    if (!keepNotAtEnd)
        m_bNotAtEnd = VerticalMaximum() > target;
}

// Goes in fixed steps and covers the rest in one last move, so it does not overshoot. With a step
// of 3, going from 10 to 20 stops at 13, 16, 19 and 20, and m_nSmoothSteps ends at 4. The UI
// thread is held throughout.
void CTextView::SmoothPage(int target)
{
    int position = FirstVisibleLine();
    const int step = target > position ? SMOOTH_STEP_LINES : -SMOOTH_STEP_LINES;
    m_nSmoothSteps = 0;
    while (std::abs(target - position) > SMOOTH_STEP_LINES) {
        position += step;
        ScrollVertTo(position, true);
        ++m_nSmoothSteps;
        QThread::msleep(SMOOTH_STEP_PAUSE_MS);
    }
    ScrollVertTo(target, true);
    ++m_nSmoothSteps;
}

void CTextView::ScrollVert(int code)
{
    if (!m_bVertBar)
        return;
    const int position = FirstVisibleLine();
    const int maximum = VerticalMaximum();
    if (maximum < 1)
        return;
    const int target = ScrollTarget(code, position, maximum, m_nVisibleRows, verticalScrollBar()->sliderPosition());
    if (target < 0)
        return;
    // At either end a further step changes nothing, and returning here avoids the immediate
    // repaint in ScrollVertTo.
    if (target == position)
        return;
    m_nSmoothSteps = 0;
    if (GetTextViewSettings().smoothScroll && m_bPageMode && (code == SB_PAGEUP || code == SB_PAGEDOWN)) {
        SmoothPage(target);
        return;
    }
    ScrollVertTo(target, false);
}

void CTextView::ScrollHorz(int code)
{
    if (!m_bHorzBar)
        return;
    QScrollBar* h = horizontalScrollBar();
    const int position = h->value();
    const int maximum = h->maximum();
    if (maximum < 1)
        return;
    const int target = ScrollTarget(code, position, maximum, m_nVisibleColumns, h->sliderPosition());
    if (target < 0)
        return;
    if (target == position)
        return;
    h->setValue(target);
    UpdateCaretPos();
}

// Collects wheel movement until it makes a full notch, as fine wheels report less than WHEEL_DELTA
// (120) at a time. Two deltas of 60 make one notch; a delta of 180 scrolls one notch and keeps 60.
// A setting of 0 turns the wheel off, and -1 scrolls a page per notch.
void CTextView::OnWheelDelta(int delta)
{
    const int setting = GetTextViewSettings().wheelLines;
    if (!m_bVertBar || setting == 0)
        return;
    m_nWheelRemainder += delta;
    if (std::abs(m_nWheelRemainder) < WHEEL_DELTA)
        return;
    const int perNotch = setting == -1 && m_nVisibleRows > 0 ? m_nVisibleRows : setting;
    const int lines = m_nWheelRemainder / WHEEL_DELTA * perNotch;
    // The remainder keeps its sign, so turning the wheel back first uses up what was left over.
    m_nWheelRemainder %= WHEEL_DELTA;
    const int target = std::clamp(FirstVisibleLine() - lines, 0, VerticalMaximum());
    if (target != FirstVisibleLine())
        ScrollVertTo(target, false);
}

void CTextView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // An ignored wheel event goes on to the parent widget, which can use Shift or Ctrl with
        // the wheel for its own purposes.
        event->ignore();
        return;
    }
    OnWheelDelta(event->angleDelta().y());
    event->accept();
}

void CTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!window()->isMinimized())
        UpdateScrollSizes();
}

void CTextView::OnUpdate(CView*, LPARAM hint, CHintObject*)
{
    if (hint == 0) {
        UpdateScrollSizes();
        viewport()->update();
    }
}

// ---- Input ----

void CTextView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && HasText()) {
        const bool extend = m_bSelectable && (event->modifiers() & Qt::ShiftModifier);
        // Taken before SetCaretPos moves the caret: a Shift click extends from the existing
        // selection's start, or from where the caret stood.
        const TextPoint from = m_bSelection ? m_ptSelStart : m_ptCaret;
        SetCaretPos(ClientToText(event->position().toPoint()));
        m_nPreferredColumn = m_ptCaret.column;
        if (extend) {
            SetSelection(from, m_ptCaret);
        } else {
            ClearSelection();
            m_ptAnchor = m_ptCaret;
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_bSelectable || !HasText()) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const TextPoint before = m_ptCaret;
    SetCaretPos(ClientToText(event->position().toPoint()));
    // Moves within the same character leave the caret where it is, so the selection need not be
    // redrawn.
    if (m_ptCaret == before)
        return;
    // The first move of a drag starts at the anchor set by the press; later ones keep the
    // selection's own start.
    SetSelection(m_bSelection ? m_ptSelStart : m_ptAnchor, m_ptCaret);
    if (!m_bSelection)
        HighlightCaretLine();
}

void CTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_bHasCaret = true;
    viewport()->update();
}

void CTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_bHasCaret = false;
    viewport()->update();
}

bool CTextView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The left margin selects whole lines, and shows it.
        viewport()->setCursor(move->position().x() < F().cellWidth ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Painting ----

void CTextView::SelectAttribute(QPainter& painter, int index)
{
    if (index == m_nCurAttr)
        return;
    const TextAttribute& next = Attr(index);
    const bool wasUnderlined = m_nCurAttr >= 0 && Attr(m_nCurAttr).underline;
    if (m_nCurAttr < 0 || next.underline != wasUnderlined)
        painter.setFont(next.underline ? F().underlined : F().normal);
    m_curText = next.text;
    m_curBack = next.back;
    painter.setPen(m_curText);
    m_nCurAttr = index;
}

void CTextView::PaintBackground(QPainter& painter, const QRect& clip)
{
    const QColor normal = Attr(ATTR_NORMAL).back;
    const QColor outside = Attr(ATTR_OUTSIDE).back;
    painter.fillRect(clip, normal);
    if (!m_bPageMode || outside == normal)
        return;
    const int cell = F().cellWidth;
    const int left = (1 - FirstVisibleColumn()) * cell;
    const QPoint end = TextToClient({0, GetLineCount()});
    // With the text's end too far away for a pixel position, it lies either below the pane, so the
    // text covers the whole clip, or above it, so no text is left and the value is 0.
    const int textBottom = end.y() == OFF_SCREEN_Y ? (GetLineCount() > FirstVisibleLine() ? clip.bottom() + 1 : 0)
                                                   : std::max(end.y(), 0);
    painter.fillRect(QRect(clip.left(), clip.top(), std::max(0, left - clip.left()), textBottom - clip.top())
                         .intersected(clip),
                     outside);
    // The page reaches the pane's right edge: a pane wider than the text
    // shows no strip of the outside colour beside it.
    if (textBottom <= clip.bottom())
        painter.fillRect(QRect(clip.left(), textBottom, clip.width(), clip.bottom() + 1 - textBottom), outside);
}

void CTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    // A new painter has none of the earlier pen or font settings; -1 makes the first
    // SelectAttribute set them all.
    m_nCurAttr = -1;
    PaintBackground(painter, clip);
    const int lineHeight = F().lineHeight;
    const int count = GetLineCount();
    const int first = clip.top() / lineHeight + FirstVisibleLine();
    const int bottom = clip.top() + clip.height();
    const int last = std::min(bottom / lineHeight + (bottom % lineHeight ? 1 : 0) + FirstVisibleLine(), count);
    for (int line = first; line < last; ++line) {
        m_nBaseAttr = m_bSelectable && !m_bSelection && line == GetCaretPos().line && hasFocus() ? ATTR_CARET_LINE
                                                                                               : ATTR_NORMAL;
        SelectAttribute(painter, m_nBaseAttr);
        DrawTextLine(painter, 0, line, -1, true);
    }
    if (m_bSelection) {
        // The selection is drawn over the finished lines. DrawTextLine and DrawSegment recognise
        // it by ATTR_SELECTION being current and then leave out templates and runs.
        SelectAttribute(painter, ATTR_SELECTION);
        m_nBaseAttr = ATTR_SELECTION;
        PaintSelection(painter, first, last);
    }
    DrawCaret(painter);
}

void CTextView::PaintSelection(QPainter& painter, int firstLine, int lastLine)
{
    TextPoint from, to;
    GetOrderedSelection(from, to);
    if (from.line == to.line) {
        DrawTextLine(painter, from.column, from.line, to.column, false);
        return;
    }
    // Lines whose break is selected are drawn with their line end; the last line stops at the end
    // column without it.
    if (from.line >= firstLine)
        DrawTextLine(painter, from.column, from.line, -1, true);
    for (int line = std::max(from.line + 1, firstLine); line < to.line && line < lastLine; ++line)
        DrawTextLine(painter, 0, line, -1, true);
    if (to.line < lastLine)
        DrawTextLine(painter, 0, to.line, to.column, false);
}

void CTextView::DrawCaret(QPainter& painter)
{
    if (!m_bHasCaret || !HasText())
        return;
    const QPoint at = TextToClient(GetCaretPos());
    if (at.y() != OFF_SCREEN_Y)
        painter.fillRect(QRect(at.x(), at.y(), 2, F().fontHeight), Attr(ATTR_NORMAL).text);
}

void CTextView::DrawTextLine(QPainter& painter, int startColumn, int line, int endColumn, bool endOfLine)
{
    std::string text = GetExpandedLine(line);
    AttributeRuns runs;
    int switchedFrom = -1;
    if (m_nCurAttr != ATTR_SELECTION) {
        if (IsTemplateLine(line)) {
            switchedFrom = m_nCurAttr;
            m_nBaseAttr = ATTR_TEMPLATE;
            SelectAttribute(painter, ATTR_TEMPLATE);
        }
        // Parsed before the text is cut at endColumn, so the runs are worked out from the whole
        // line.
        ParseLineAttributes(text, runs);
    }
    if (endColumn >= 0 && static_cast<size_t>(endColumn) < text.size())
        text.resize(static_cast<size_t>(endColumn));
    DrawSegment(painter, text, startColumn, line, runs, m_nBaseAttr, endOfLine);
    // Puts back the attribute from before the template line, so the next line does not inherit
    // ATTR_TEMPLATE.
    if (switchedFrom >= 0) {
        m_nBaseAttr = switchedFrom;
        SelectAttribute(painter, switchedFrom);
    }
}

// Adds half a cell of the current background after the text, which makes a selected line break
// visible even on an empty line.
void CTextView::DrawLineEnd(QPainter& painter, int line)
{
    const QPoint at = TextToClient({static_cast<int>(GetExpandedLine(line).size()), line});
    if (at.y() != OFF_SCREEN_Y)
        painter.fillRect(QRect(at.x(), at.y(), F().cellWidth / 2, F().fontHeight), m_curBack);
}

// Draws an arrow in the cell after the text: pointing left for the last line, down for the others.
// With a font height of 16 and cells of 8, the down arrow's stem runs from 4 to 12 pixels below
// the row's top. save and restore keep the pen in step with m_nCurAttr.
void CTextView::DrawBreakMark(QPainter& painter, int line, bool lastLine)
{
    const QPoint at = TextToClient({static_cast<int>(GetExpandedLine(line).size()), line});
    if (at.y() == OFF_SCREEN_Y)
        return;
    const int cell = F().cellWidth;
    const int q = F().fontHeight / 4;
    const int h = cell / 2;
    const TextAttribute& mark = Attr(ATTR_LINE_END);
    painter.fillRect(QRect(at.x(), at.y(), cell, F().fontHeight), m_nCurAttr == ATTR_SELECTION ? m_curBack : mark.back);
    painter.save();
    painter.setPen(QPen(mark.text, 1));
    const int top = at.y();
    if (lastLine) {
        painter.drawLine(at.x(), top + 2 * q, at.x() + cell, top + 2 * q);
        painter.drawLine(at.x(), top + 2 * q, at.x() + h, top + q);
        painter.drawLine(at.x(), top + 2 * q, at.x() + h, top + 3 * q);
    } else {
        painter.drawLine(at.x() + h, top + q, at.x() + h, top + 3 * q);
        painter.drawLine(at.x() + h, top + 3 * q, at.x(), top + 2 * q);
        painter.drawLine(at.x() + h, top + 3 * q, at.x() + cell, top + 2 * q);
    }
    painter.restore();
}

void CTextView::DrawSegment(QPainter& painter, const std::string& text, int startColumn, int line,
                            const AttributeRuns& runs, int baseAttribute, bool endOfLine)
{
    if (TextToClient({0, line}).y() == OFF_SCREEN_Y)
        return;
    std::string work = text;
    // One byte replaces another, so columns stay as they are. DrawCells and DrawControlBytes then
    // see ordinary brackets and no control bytes.
    for (char& c : work)
        if (c == '\x01')
            c = '[';
        else if (c == '\x02')
            c = ']';
    const int size = static_cast<int>(work.size());
    int from = std::clamp(startColumn, 0, size);
    if (m_nCurAttr == ATTR_SELECTION) {
        DrawCells(painter, work, from, size, line);
    } else {
        from = 0;
        int at = 0;
        // Each run starts a new attribute, so the text before it is drawn first, in the attribute
        // still current. Starts 5 and 9 with attributes 3 and 0 in a line of 20 give 0-5 base, 5-9
        // attribute 3 and 9-20 base. A 0 stands for the base attribute, and -1 ends the list.
        for (size_t i = 0; i < runs.attributes.size() && runs.attributes[i] != -1; ++i) {
            const int start = std::clamp(runs.starts[i], at, size);
            if (start > at)
                DrawCells(painter, work, at, start, line);
            at = start;
            SelectAttribute(painter, runs.attributes[i] == 0 ? baseAttribute : runs.attributes[i]);
        }
        DrawCells(painter, work, at, size, line);
        // Control bytes and the line end take their colours from the base attribute, not from the
        // last run.
        SelectAttribute(painter, baseAttribute);
    }
    DrawControlBytes(painter, work, from, line);
    if (endOfLine)
        DrawLineEnd(painter, line);
}

void CTextView::DrawCells(QPainter& painter, const std::string& text, int from, int to, int line)
{
    if (to <= from)
        return;
    const QPoint origin = TextToClient({from, line});
    const int cell = F().cellWidth;
    painter.fillRect(QRect(origin.x(), origin.y(), (to - from) * cell, F().fontHeight), m_curBack);
    // Characters are found from the line's start: a run may begin on the
    // second byte of a character only in damaged text, which then draws whole.
    size_t at = 0;
    while (at < static_cast<size_t>(to)) {
        const size_t length = CharLengthAt(text, at);
        if (at >= static_cast<size_t>(from) && !IsControlByte(static_cast<uint8_t>(text[at]))) {
            // Each character is placed by its own column, so differences in glyph width cannot add
            // up and push the text off the grid that caret and clicks use.
            const int x = TextToClient({static_cast<int>(at), line}).x();
            painter.drawText(QPoint(x, origin.y() + F().ascent), ScreenChar(text, at, length));
        }
        at += length;
    }
}

// Draws the control bytes DrawCells left out, with text and background colours swapped: 0x0D shows
// as an inverted "M". Tabs do not get here in expanded lines.
void CTextView::DrawControlBytes(QPainter& painter, const std::string& text, int from, int line)
{
    const QColor text0 = m_curText, back0 = m_curBack;
    const int cell = F().cellWidth;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = CharLengthAt(text, at);
        const auto b = static_cast<uint8_t>(text[at]);
        if (length == 1 && at >= static_cast<size_t>(from) && IsControlByte(b)) {
            const QPoint p = TextToClient({static_cast<int>(at), line});
            painter.fillRect(QRect(p.x(), p.y(), cell, F().fontHeight), text0);
            painter.setPen(back0);
            painter.drawText(QPoint(p.x(), p.y() + F().ascent), QString(QLatin1Char(ControlGlyph(b))));
            // Puts the pen back to the colour m_nCurAttr stands for, since SelectAttribute would
            // not set it again for the same attribute.
            painter.setPen(text0);
        }
        at += length;
    }
}
