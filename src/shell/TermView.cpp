/*
 * Shows the document's terminal ring and sends what the member enters to the host. Lines are read
 * from the ring when needed, and the ring's changes arrive as hints in OnUpdate, which scrolls or
 * redraws as little as each one needs. Keys and input method text are converted to code page 932
 * and pass through TypeBytes, while paste and drop hand their whole text to CTextSendDlg. Columns
 * count bytes of that code page, so a double-byte character fills two. The document must outlive
 * the view, which registers with it on construction and leaves it on destruction.
 */
#include "shell/TermView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "shell/HostInput.h"
#include "shell/TextSendDlg.h"
#include "shell/TextViewPrinting.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

constexpr uint32_t IDS_CLEAR_TERMINAL = 1054;  // "本当にﾀｰﾐﾅﾙのﾛｸﾞを消去してもよろしいですか?"
constexpr uint32_t IDS_NOT_FOUND = 1042;       // "%1 が見つかりません"

// The keys that reach the view before any menu key: what the member types at
// the host must not trigger a command instead.
bool GoesStraightToTheView(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers();
    const int k = key.key();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Alt with a letter opens the menu ("ﾌｧｲﾙ(&F)"): the host never sees it.
    if (mods & Qt::AltModifier)
        return false;
    // Of the Ctrl keys only Ctrl+Home and Ctrl+End are claimed, for scrolling; the others, such as
    // Ctrl+C, stay free for commands.
    if (ctrl)
        return !shift && (k == Qt::Key_Home || k == Qt::Key_End);
    const bool editing = k == Qt::Key_Backspace || k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter ||
                         k == Qt::Key_Space || k == Qt::Key_Delete;
    // This must come before the next test, which would otherwise claim these keys with Shift held
    // too.
    if (shift && editing)
        return false;
    // Qt numbers the four arrows, PageUp and PageDown in one run, with Home and End just below it,
    // so those two are named separately.
    if (editing || (k >= Qt::Key_Left && k <= Qt::Key_PageDown) || k == Qt::Key_Home || k == Qt::Key_End ||
        (mods & Qt::KeypadModifier))
        return true;
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return true;
    // Catches what the key codes above miss, such as punctuation: any key that yields a single
    // ASCII character from the space upwards.
    const QString text = key.text();
    return text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() <= 0x7F;
}

}  // namespace

CTermView::CTermView(CKavDoc& doc, QWidget* parent) : CTextView(parent), m_doc(doc)
{
    SetPageMode(false);
    SetWidthInColumns(TEXT_DEFAULT_WIDTH);
    setAcceptDrops(true);
    // Without this attribute Qt delivers no input method events, and composed Japanese text would
    // not reach inputMethodEvent.
    setAttribute(Qt::WA_InputMethodEnabled);
    // In a Qt scroll area the viewport lies under the pointer, so it has to accept drops as well.
    viewport()->setAcceptDrops(true);
    m_doc.AddView(this);
    RegisterCommands();
}

CTermView::~CTermView()
{
    // Pairs with AddView in the constructor; otherwise the document would go on sending hints to a
    // destroyed view.
    m_doc.RemoveView(this);
}

// ---- What the base draws

std::string CTermView::GetLine(int line) const
{
    if (line < 0 || line >= m_doc.m_TermRing.GetLineCount())
        return {};
    const char* row = m_doc.m_TermRing.GetTermLine(line);
    // A row ends at its first zero byte or after TERM_COLUMNS bytes, so a completely filled row
    // needs no terminator.
    return std::string(row, StrLenBounded(row, CTermRing::TERM_COLUMNS));
}

int CTermView::GetLineCount() const
{
    // Counts down to the cursor's row, not to the ring's capacity: with the cursor in row 24 there
    // are 25 lines.
    return m_doc.m_TermRing.GetRow() + 1;
}

TextPoint CTermView::GetCaretPos() const
{
    return {m_doc.m_TermRing.GetColumn(), m_doc.m_TermRing.GetRow()};
}

// The host's text as it came: no attributes, no tabs, no line-end marks.
void CTermView::DrawTextLine(QPainter& painter, int startColumn, int line, int endColumn, bool)
{
    // A negative endColumn means up to the end of the line; otherwise the end is exclusive, and an
    // empty range draws nothing.
    if (endColumn >= 0 && endColumn <= startColumn)
        return;
    std::string text = GetLine(line);
    if (startColumn >= static_cast<int>(text.size()))
        return;
    text = text.substr(static_cast<size_t>(startColumn));
    // For "ABCDEFGH" with columns 2 to 5, the text is first cut to "CDEFGH" and then to min(6, 3)
    // bytes, "CDE".
    if (endColumn >= 0)
        text.resize(std::min(text.size(), static_cast<size_t>(endColumn - startColumn)));
    AttributeRuns runs;
    runs.Add(0, 0);
    runs.Add(static_cast<int>(text.size()), -1);
    SelectAttribute(painter, 0);
    DrawSegment(painter, text, startColumn, line, runs, 0, false);
}

// ---- The ring's hints

void CTermView::InvalidateRow(int row, int fromColumn, int toColumn)
{
    InvalidateRange({fromColumn, row}, {toColumn, row + 1});
}

void CTermView::UpdateAndFollow()
{
    // The sizes come first, because the bar's maximum reflects the new lines only after this call.
    UpdateScrollSizes();
    QScrollBar* bar = verticalScrollBar();
    if (!IsNotAtEnd() && IsVerticalBarShown())
        bar->setValue(bar->maximum());
    viewport()->update();
}

void CTermView::OnRingScrolled(int rows)
{
    int n = rows;
    int k = 0;
    if (!IsNotAtEnd())
        ClearSelection();
    else
        k = std::min(n, FirstVisibleLine());
    n -= k;
    if (n > 0)
        viewport()->update();
    // A member who scrolled back keeps seeing the same lines while new ones come.
    if (k > 0)
        verticalScrollBar()->setValue(FirstVisibleLine() - k);
}

void CTermView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    if (!IsTermHint(hint)) {
        // Hint 0 is the general refresh and is treated like new rows plus a moved caret; other
        // hints that are not the terminal's belong to the base class.
        if (hint == 0) {
            UpdateAndFollow();
            UpdateCaretPos();
        } else {
            CTextView::OnUpdate(sender, hint, hintObject);
        }
        return;
    }
    const int code = TermHintCode(hint);
    const int column = TermHintColumn(hint);
    const auto* object = dynamic_cast<const CUpdateHint*>(hintObject);
    // A hint object's number takes the place of the row packed into the hint. For
    // HINT_TERM_SCROLLED the value is a count of rows, for the row hints a row.
    const int value = object ? object->m_nFirst : TermHintRow(hint);
    switch (code) {
    case HINT_TERM_CARET: UpdateCaretPos(); break;
    case HINT_TERM_ROWS_ADDED:
        if (!IsNotAtEnd())
            ClearSelection();
        UpdateAndFollow();
        break;
    case HINT_TERM_SCROLLED: OnRingScrolled(value); break;
    case HINT_TERM_ROW_REDRAW:
        // A larger redraw follows; drawing now would only flicker while rows move.
        if (!IsVerticalBarShown())
            InvalidateRow(value, column, TEXT_DEFAULT_WIDTH);
        break;
    case HINT_TERM_ROW: InvalidateRow(value, column, TEXT_DEFAULT_WIDTH); break;
    case HINT_TERM_BACKSPACE: InvalidateRow(value, column, column + 1); break;
    case HINT_TERM_RESET:
        UpdateAndFollow();
        UpdateCaretPos();
        break;
    default: break;
    }
}

// ---- Typing

bool CTermView::IsInputAllowed() const
{
    return !m_doc.GetHostSession().m_bAutoPatrol || m_doc.m_bTermInputDuringPatrol;
}

bool CTermView::CanSendText() const
{
    return !CTextSendDlg::IsRunning(m_doc) && m_doc.IsOnline() && IsInputAllowed();
}

bool CTermView::TypeBytes(const std::string& sjis)
{
    // Empty input leaves before the patrol check, so it causes neither a log entry nor a beep.
    if (sjis.empty())
        return false;
    if (!IsInputAllowed()) {
        m_doc.AddEventLog(IDS_INPUT_DURING_PATROL);
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->Beep();
        return false;
    }
    // One byte at a time, as each character reached the host.
    bool sent = true;
    // SendToHost stands left of the &&, so the remaining bytes are still tried after one fails;
    // the result is true only if all went out. A double-byte character takes two calls.
    for (char c : sjis)
        sent = SendToHost(m_doc, std::string(1, c)) && sent;
    return sent;
}

// The result tells keyPressEvent whether the key is used up. Escape is the one key that scrolls
// and still returns false, so its character is sent as well.
bool CTermView::ScrollKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Down: ScrollVert(SB_LINEDOWN); return true;
    case Qt::Key_Up: ScrollVert(SB_LINEUP); return true;
    case Qt::Key_Right: ScrollHorz(SB_LINEDOWN); return true;
    case Qt::Key_Left: ScrollHorz(SB_LINEUP); return true;
    case Qt::Key_PageDown: ScrollVert(SB_PAGEDOWN); return true;
    case Qt::Key_PageUp: ScrollVert(SB_PAGEUP); return true;
    case Qt::Key_Home: ctrl ? ScrollVert(SB_TOP) : ScrollHorz(SB_TOP); return true;
    case Qt::Key_End: ctrl ? ScrollVert(SB_BOTTOM) : ScrollHorz(SB_BOTTOM); return true;
    case Qt::Key_Escape: ScrollVert(SB_BOTTOM); return false;  // and the character goes on
    default: return false;
    }
}

void CTermView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        CTextView::keyPressEvent(event);
        return;
    }
    // Scrolling is tried before the text, so the keys it uses up never reach the host.
    if (ScrollKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Keys without text, such as a function key or Shift alone, have nothing to send and go to the
    // base class.
    if (text.isEmpty()) {
        CTextView::keyPressEvent(event);
        return;
    }
    TypeBytes(Utf8ToCp932(text.toStdString()));
    event->accept();
}

void CTermView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is sent; text still being composed is ignored, since the member may yet
    // change it.
    if (!event->commitString().isEmpty())
        TypeBytes(Utf8ToCp932(event->commitString().toStdString()));
    event->accept();
}

bool CTermView::event(QEvent* e)
{
    // Qt sends ShortcutOverride before it tries its shortcuts. Accepting it makes the key arrive
    // as an ordinary key press in keyPressEvent.
    if (e->type() == QEvent::ShortcutOverride && GoesStraightToTheView(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return CTextView::event(e);
}

// ---- Selection, copy, paste and drop

void CTermView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // The anchor is a text position, not a pixel, so it stays valid when the view scrolls
        // during the drag. Clearing the old selection makes a plain click select nothing.
        m_ptDragAnchor = SnapToCharacter(ClientToText(event->position().toPoint()));
        ClearSelection();
    }
    event->accept();
}

void CTermView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        SetSelection(m_ptDragAnchor, SnapToCharacter(ClientToText(event->position().toPoint())));
}

std::string CTermView::GetSelectedText() const
{
    if (!HasSelection())
        return {};
    TextPoint from, to;
    // A drag can run upwards, so the ends are put in order before the lines are walked.
    GetOrderedSelection(from, to);
    std::string text;
    for (int line = from.line; line <= to.line; ++line) {
        const std::string row = GetLine(line);
        const size_t start = line == from.line ? std::min<size_t>(static_cast<size_t>(from.column), row.size()) : 0;
        const size_t end = line == to.line ? std::min<size_t>(static_cast<size_t>(to.column), row.size()) : row.size();
        if (end > start)
            text += row.substr(start, end - start);
        if (line != to.line)
            text += "\r\n";
    }
    return text;
}

bool CTermView::Paste()
{
    // Tested here as well as in the menu state, since the line may have closed or a text send
    // begun in between.
    if (!CanSendText())
        return false;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return false;
    return CTextSendDlg::SendTextFromMemory(m_doc, Utf8ToCp932(text.toStdString()), true) != nullptr;
}

void CTermView::RegisterCommands()
{
    OnCommand(ID_EDIT_COPY, [this] {
        const std::string text = GetSelectedText();
        // With nothing selected the clipboard keeps what it holds.
        if (!text.empty())
            QApplication::clipboard()->setText(QString::fromStdString(Cp932ToUtf8(text)));
    });
    OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& cmdUI) { cmdUI.Enable(HasSelection()); });
    OnCommand(ID_EDIT_PASTE, [this] { Paste(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(CanSendText() && !QApplication::clipboard()->text().isEmpty());
    });
    // Shared by both directions: searching again needs an earlier search text and a window that is
    // not minimized.
    const auto canFindAgain = [this](CCmdUI& cmdUI) {
        cmdUI.Enable(!GetTextFindState().lastText.empty() && !window()->isMinimized());
    };
    OnCommand(ID_EDIT_FIND, [this] { OnEditFind(); });
    OnCommand(ID_EDIT_FIND_NEXT, [this] {
        const TextFindState& state = GetTextFindState();
        FindNext(state.lastText, true, state.matchCase);
    });
    OnUpdateCommand(ID_EDIT_FIND_NEXT, canFindAgain);
    OnCommand(ID_EDIT_FIND_PREVIOUS, [this] {
        const TextFindState& state = GetTextFindState();
        FindNext(state.lastText, false, state.matchCase);
    });
    OnUpdateCommand(ID_EDIT_FIND_PREVIOUS, canFindAgain);
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(*this, Utf8ToCp932("ﾀｰﾐﾅﾙ")); });
    OnCommand(ID_TERM_CLEAR, [this] {
        CUiServices* ui = GetApp().m_pUiServices;
        // Without UI services nobody can be asked, so the log is kept.
        if (ui && ui->AskYesNo(IDS_CLEAR_TERMINAL))
            m_doc.m_TermRing.ClearTerminal();
    });
}

void CTermView::ReportNotFound()
{
    m_doc.AddEventLogFormat(IDS_NOT_FOUND, GetTextFindState().lastText);
    CTextView::ReportNotFound();
}

void CTermView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Each row sends its command through OnCmdMsg, so it runs the handler set in RegisterCommands.
    // The enabled states are worked out here separately and must be kept in step with the update
    // handlers there.
    const auto add = [&](const char* text, uint32_t id, bool enabled) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
    };
    add("ｺﾋﾟｰ(&C)", ID_EDIT_COPY, HasSelection());
    add("貼り付け(&P)", ID_EDIT_PASTE, CanSendText() && !QApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    add("ﾀｰﾐﾅﾙのﾛｸﾞを消去(&L)", ID_TERM_CLEAR, true);
    // A menu opened from the keyboard has no useful pointer position, so it appears near the
    // view's top left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5))
                                                                     : event->globalPos();
    menu.exec(at);
}

void CTermView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText() && CanSendText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTermView::dragMoveEvent(QDragMoveEvent* event)
{
    // Asked again on each move, because a text send or a patrol can start while the drag is under
    // way.
    if (event->mimeData()->hasText() && CanSendText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTermView::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    // The state is checked once more at the drop itself, since it may have changed after the last
    // move.
    if (!text.isEmpty() && CanSendText())
        CTextSendDlg::SendTextFromMemory(m_doc, Utf8ToCp932(text.toStdString()), false);
    ClearSelection();
    event->acceptProposedAction();
}
