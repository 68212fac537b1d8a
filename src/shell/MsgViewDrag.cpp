// Text dragged out of the message view (any text shown) and dropped into it
// (a composed text only).

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/MsgView.h"
#include "shell/SplitterFrame.h"

namespace {

// The pointer this near the top or the bottom scrolls the text while it drags.
inline constexpr int DRAG_SCROLL_MARGIN = 10;

TextPoint ToText(const ViewPoint& p) { return {p.m_nColumn, p.m_nLine}; }
ViewPoint ToView(const TextPoint& p) { return {p.column, p.line}; }

Qt::DropAction RunDesktopDrag(QDrag& drag)
{
    // Offers both actions and prefers the move. The call returns only when the drag has been
    // dropped or cancelled, and events keep running meanwhile.
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

CMsgView::DragRunner& Runner()
{
    static CMsgView::DragRunner runner = RunDesktopDrag;
    return runner;
}

}  // namespace

// An empty runner restores the desktop's drag, so StartDrag always has something to call. The
// runner is shared by all views.
void CMsgView::SetDragRunner(DragRunner runner)
{
    Runner() = runner ? std::move(runner) : DragRunner(RunDesktopDrag);
}

// While a press on the selection is pending, moves are kept from the base class, so the selection
// stays as it was. The distance is the sum of both directions: with a start distance of 10, moving
// 6 right and 4 down begins the drag.
void CMsgView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragPending && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - m_ptDragPress).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag runs; otherwise a later release would count as a plain click
            // and drop the selection.
            m_bDragPending = false;
            StartDrag();
        }
        return;
    }
    CTextView::mouseMoveEvent(event);
}

// Presses, releases, drag moves and drops all find their position here, so the test against the
// selection and the caret placed afterwards agree.
TextPoint CMsgView::TextPositionAt(QPoint client) const
{
    const TextPoint raw = ClientToText(client);
    const TextPoint at = SnapToCharacter(ClampPosition(raw.column, raw.line));
    return AdjustCaretPoint(at.column, at.line);
}

// False leaves the press to the normal handling. True means it is held: the selection stays until
// a move starts the drag or the release turns it into a click.
bool CMsgView::BeginDragAt(QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton || !HasSelection() ||
        !IsInSelection(TextPositionAt(event.position().toPoint())))
        return false;
    m_bDragPending = true;
    m_ptDragPress = event.position().toPoint();
    setFocus(Qt::MouseFocusReason);
    return true;
}

void CMsgView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press on the selection that never became a drag is a plain click.
    if (m_bDragPending && event->button() == Qt::LeftButton) {
        m_bDragPending = false;
        ClearSelection();
        SetCaretPos(TextPositionAt(event->position().toPoint()));
        HighlightCaretLine();
        return;
    }
    CTextView::mouseReleaseEvent(event);
}

// The start of the selection is noted first, because a drop into this view changes the selection
// before the runner returns. m_bDragSource is set only while the runner works, and that is how the
// drop handlers recognise the view's own text.
void CMsgView::StartDrag()
{
    TextPoint from, to;
    GetOrderedSelection(from, to);
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(Cp932ToUtf8(GetSelectedText(false))));
    // The drag object may be gone when the runner returns; the QPointer is then null and nothing
    // is deleted twice.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    m_bDragSource = true;
    m_bDroppedHere = false;
    const Qt::DropAction done = Runner()(*drag);
    if (drag)
        drag->deleteLater();
    m_bDragSource = false;
    FinishDrag(done, from);
}

void CMsgView::FinishDrag(Qt::DropAction done, TextPoint selectionStart)
{
    // dropEvent has already changed the text and set the caret and selection, so a second removal
    // here would take out text that was not dragged.
    if (m_bDroppedHere) {
        m_bDroppedHere = false;
        return;
    }
    if (done == Qt::IgnoreAction) {
        ClearSelection();
        HighlightCaretLine();
        return;
    }
    // Moved into another window: a composed text gives it up, a message
    // read from the host keeps it.
    if (done == Qt::MoveAction && GetEditedDoc() != nullptr && !GetEditedDoc()->m_bLocked && HasSelection()) {
        TextPoint from, to;
        // The range is read before the selection is cleared, and cleared before the text goes, so
        // no selection is left pointing into deleted text.
        GetOrderedSelection(from, to);
        ClearSelection();
        GetEditedDoc()->DeleteRange(ToView(from), ToView(to));
        UpdateScrollSizes();
        UnhighlightCaretLine();
    }
    // Reached after a copy as well as a move. The start is still a valid place after the deletion,
    // since the text before it is untouched.
    ClearSelection();
    SetCaretPos(selectionStart);
}

// Ctrl is asked before Shift, so both together copy. Without either key, text from this view moves
// and text from elsewhere is copied. No edited document, a locked one or data without text refuses
// the drop.
Qt::DropAction CMsgView::DropActionFor(const QDropEvent& event) const
{
    const CComDoc* doc = GetEditedDoc();
    if (doc == nullptr || doc->m_bLocked || event.mimeData() == nullptr || !event.mimeData()->hasText())
        return Qt::IgnoreAction;
    if (event.modifiers() & Qt::ControlModifier)
        return Qt::CopyAction;
    if (event.modifiers() & Qt::ShiftModifier)
        return Qt::MoveAction;
    return m_bDragSource ? Qt::MoveAction : Qt::CopyAction;
}

void CMsgView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CMsgView::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = DropActionFor(*event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Kept for the scroll timer, which goes on scrolling from this point while the pointer rests
    // and no further move arrives.
    m_ptDragOver = event->position().toPoint();
    SetCaretPos(TextPositionAt(m_ptDragOver));
    if (!m_dragScroll.isActive())
        m_dragScroll.start();
    event->setDropAction(action);
    event->accept();
}

void CMsgView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragScroll.stop();
    event->accept();
}

// In a view 400 pixels high, y from 0 to 9 scrolls up, 391 and beyond scrolls down, and 10 to 390
// leaves the text still.
void CMsgView::OnDragScrollTimer()
{
    if (m_ptDragOver.y() < DRAG_SCROLL_MARGIN)
        ScrollVert(SB_LINEUP);
    else if (m_ptDragOver.y() > viewport()->height() - DRAG_SCROLL_MARGIN)
        ScrollVert(SB_LINEDOWN);
}

void CMsgView::dropEvent(QDropEvent* event)
{
    m_dragScroll.stop();
    const Qt::DropAction action = DropActionFor(*event);
    CComDoc* doc = GetEditedDoc();
    if (action == Qt::IgnoreAction || doc == nullptr) {
        event->ignore();
        return;
    }
    const TextPoint at = TextPositionAt(event->position().toPoint());
    event->setDropAction(action);
    event->accept();
    if (m_bDragSource) {
        // Set before the early return below too, so that FinishDrag leaves the text alone when it
        // was dropped onto itself.
        m_bDroppedHere = true;
        // Onto the dragged text itself: nothing to do.
        if (IsInSelection(at))
            return;
    }
    const std::string text = Utf8ToCp932(event->mimeData()->text().toStdString());
    TextPoint start = at;
    TextPoint end;
    // A move inside the view goes to the document as one call that returns both ends, because
    // removing text ahead of the drop point shifts it: columns 2 to 5 dropped at column 10 of the
    // same line would begin at 7. In the other case the start remains the drop point.
    if (m_bDragSource && action == Qt::MoveAction && HasSelection()) {
        TextPoint from, to;
        GetOrderedSelection(from, to);
        const auto [s, e] = doc->MoveText(ToView(at), text, ToView(from), ToView(to));
        start = ToText(s);
        end = ToText(e);
    } else {
        end = ToText(doc->InsertTextBlock(ToView(at), text, false));
    }
    // The scroll range is brought up to date with the changed text before the caret is placed. The
    // old selection no longer fits, so it is cleared and the dropped text selected instead.
    UpdateScrollSizes();
    ClearSelection();
    SetCaretPos(start);
    SetSelection(start, end);
}
