// The message view's keys and the editing of a composed text in place: every
// edit goes through the compose document, which wraps the text, keeps the
// undo record and tells the view what to redraw.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "framework/AppState.h"
#include "framework/CaretCommands.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/qt/CommonCommands.h"
#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/InsertFieldDlg.h"
#include "shell/MsgView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/ProcessSettings.h"

namespace {

inline constexpr uint32_t ID_INSERT_FIELD = 32845;

// Both point types list the column before the line, and these two helpers are where one is turned
// into the other.
TextPoint ToText(const ViewPoint& p) { return {p.m_nColumn, p.m_nLine}; }
ViewPoint ToView(const TextPoint& p) { return {p.column, p.line}; }

void Beep()
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
}

}  // namespace

// Null means that no text is being composed (any frame mode but 2), and the methods below take
// that as their sign to fall back to CTextView or to do nothing.
CComDoc* CMsgView::GetEditedDoc() const
{
    return m_pFrame->GetMode() == 2 ? m_pFrame->GetComDoc() : nullptr;
}

// True also when there is no composed text, but then without a beep: the sound is kept for a text
// that exists and is locked. A caller that got false may use GetEditedDoc() without a null test.
bool CMsgView::RefusesEdit() const
{
    const CComDoc* doc = GetEditedDoc();
    if (doc == nullptr)
        return true;
    if (doc->m_bLocked)
        Beep();
    return doc->m_bLocked;
}

// ---- The caret in a composed text

TextPoint CMsgView::MoveCaretPos(TextPoint caret, int columns, int rows, int command) const
{
    // In mode 0 the caret stays at the origin whatever the command.
    if (m_pFrame->GetMode() == 0)
        return {0, 0};
    CComDoc* doc = GetEditedDoc();
    if (doc == nullptr)
        return CTextView::MoveCaretPos(caret, columns, rows, command);
    ViewPoint point = ToView(caret);
    TextPosition pos = doc->PointToPosition(point);
    // Vertical commands need a column to aim for as well as the position, so they take the other
    // path. The rest depend on the position in the text alone.
    if (!IsVerticalCaretCommand(command))
        return ToText(doc->MoveByCommand(pos, command));
    // The column and line are the caller's own, not those in point, which PointToPosition may have
    // corrected. The columns argument plays no part in a composed text.
    ViewPoint moved = doc->MoveCaret(pos, caret.column, caret.line, rows, command);
    // For the end of the text the point found by the vertical move is not used; a line end move
    // from pos gives the result.
    if (command == CARET_TEXT_END || command == CARET_TEXT_END_SELECT)
        moved = doc->MoveByCommand(pos, CARET_LINE_END);
    return ToText(moved);
}

TextPoint CMsgView::AdjustCaretPoint(int column, int line) const
{
    const CComDoc* doc = GetEditedDoc();
    if (doc == nullptr)
        return {column, line};
    ViewPoint point{column, line};
    // Called for its effect on point, which it takes by reference and moves to a place the text
    // really has. The position it returns is not needed here.
    doc->PointToPosition(point);
    return ToText(point);
}

std::string CMsgView::GetSelectedText(bool quote) const
{
    const CComDoc* doc = GetEditedDoc();
    if (doc == nullptr || !HasSelection())
        return CTextView::GetSelectedText(quote);
    TextPoint from, to;
    // The selection may run backwards, because ExecuteCaretCommand keeps its fixed end and its
    // moving end as they are. The document gets the earlier point first.
    GetOrderedSelection(from, to);
    return doc->CopyRangeToGlobal(ToView(from), ToView(to), quote);
}

void CMsgView::ExecuteCaretCommand(int command)
{
    const bool extend = IsSelectingCaretCommand(command);
    if (!HasSelection()) {
        // The caret before the move becomes the fixed end of a new selection, so it has to be read
        // before the base class moves it.
        const TextPoint start = GetCaretPos();
        CTextView::ExecuteCaretCommand(command);
        if (extend)
            SetSelection(start, GetCaretPos());
        return;
    }
    if (extend) {
        TextPoint start = GetSelectionStart();
        TextPoint end = GetSelectionEnd();
        // The end at which the caret stands is the one that moves, and the other stays. With
        // columns 2 to 6 selected and the caret at 6, Shift+Left gives 2 to 5; with the caret at 2
        // it gives 1 to 6.
        const bool atStart = GetCaretPos() == start;
        CTextView::ExecuteCaretCommand(command);
        (atStart ? start : end) = GetCaretPos();
        // When the moving end meets the fixed one nothing is selected any more, and the next
        // extending command starts afresh from the caret.
        if (start == end)
            ClearSelection();
        else
            SetSelection(start, end);
        return;
    }
    // Outside a composed text a plain command drops the selection and still makes its full move
    // from the caret.
    if (GetEditedDoc() == nullptr) {
        ClearSelection();
        CTextView::ExecuteCaretCommand(command);
        return;
    }
    // A plain move out of a composed selection lands on the end it points to.
    TextPoint from, to;
    GetOrderedSelection(from, to);
    ClearSelection();
    // The command itself is not run. With columns 3 to 8 of a line selected, Left leaves the caret
    // at 3 and Right at 8, wherever it stood before.
    SetCaretPos(IsBackwardCaretCommand(command) ? from : to);
    SetPreferredColumn(GetCaretPos().column);
    EnsureCaretVisible();
}

void CMsgView::DrawLineEnd(QPainter& painter, int line)
{
    const CComDoc* doc = GetEditedDoc();
    if (doc == nullptr) {
        CTextView::DrawLineEnd(painter, line);
        return;
    }
    // A row that ends only because the text was wrapped gets no mark, so the marks show the real
    // paragraph ends. A row that reaches the right edge has no room for one. The last argument
    // tells the end of the whole text from other ends.
    if (doc->IsParagraphEnd(line) && doc->GetLineLength(line) < TEXT_RIGHT_EDGE)
        DrawBreakMark(painter, line, line == doc->GetLineCount() - 1);
}

// ---- Edits

void CMsgView::AfterEdit(const ViewPoint& caret)
{
    // The edit may have changed the number of lines, so the scroll ranges are renewed before the
    // view scrolls to the caret. The preferred column follows the caret, so that the next Up or
    // Down starts from where the edit ended.
    UpdateScrollSizes();
    SetCaretPos(ToText(caret));
    SetPreferredColumn(GetCaretPos().column);
    EnsureCaretVisible();
    HighlightCaretLine();
}

void CMsgView::DeleteSelection()
{
    // Needs a composed text that is not locked and a selection; the callers check all of this. The
    // ends are read first because ClearSelection gives them up.
    TextPoint from, to;
    GetOrderedSelection(from, to);
    ClearSelection();
    AfterEdit(GetEditedDoc()->DeleteRange(ToView(from), ToView(to)));
}

void CMsgView::DeleteAtCaret()
{
    if (RefusesEdit())
        return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    AfterEdit(GetEditedDoc()->DeleteChar(ToView(GetCaretPos())));
}

void CMsgView::ShiftSelectedLines(bool indent)
{
    CComDoc* doc = GetEditedDoc();
    TextPoint from, to;
    GetOrderedSelection(from, to);
    ViewPoint start = ToView(from);
    const ViewPoint end = indent ? doc->IndentLines(start, ToView(to)) : doc->UnindentLines(start, ToView(to));
    // The selection is set again after the shift, so that pressing Tab repeatedly keeps moving the
    // same lines.
    SetSelection(ToText(start), ToText(end));
}

// Takes one character, either a single byte or a Shift-JIS pair with the lead byte in the low
// eight bits and the second byte above it. A pair may also arrive as two calls.
void CMsgView::TypeChar(uint32_t ch, bool shift)
{
    CComDoc* doc = GetEditedDoc();
    if (doc == nullptr || RefusesEdit())
        return;
    // A lead byte on its own is no character yet. It waits in m_nPendingLead, and nothing is
    // inserted until the next call brings its second byte.
    if (ch < 0x100 && m_nPendingLead == 0 && IsSjisLeadByte(static_cast<uint8_t>(ch))) {
        m_nPendingLead = ch;
        return;
    }
    if (m_nPendingLead != 0) {
        // 0x82 followed by 0xA0 becomes 0xA082, the same form in which TypeText passes a whole
        // pair.
        ch = m_nPendingLead | (ch << 8);
        m_nPendingLead = 0;
    }
    if (ch == '\t' && shift) {
        if (HasSelection()) {
            ShiftSelectedLines(false);
            return;
        }
        // The lower bound of 1 keeps a tab width of zero from becoming a division by zero below.
        const int tab = std::max(1, static_cast<int>(GetProcessSettings().m_nTabWidth));
        const TextPoint caret = GetCaretPos();
        // Without a selection Shift+Tab edits nothing and only takes the caret back to the
        // previous tab stop. With a width of 8, column 13 goes to 12 / 8 * 8 = 8, and column 8
        // goes to 7 / 8 * 8 = 0. Subtracting 1 is what gets a caret off a stop it already stands
        // on.
        if (caret.column > 0)
            AfterEdit({(caret.column - 1) / tab * tab, caret.line});
        return;
    }
    // Over a selection Tab indents the lines and does not replace them, so this test has to come
    // before the general insertion.
    if (ch == '\t' && HasSelection()) {
        ShiftSelectedLines(true);
        return;
    }
    const bool inserts = ch >= 0x20 || ch == '\n' || ch == '\t';
    if (inserts) {
        ReplaceSelection([ch](CComDoc& d, ViewPoint at) { return d.InsertChar(at, ch); });
        return;
    }
    // Backspace and the other control characters over a selection only delete it.
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    // With nothing selected, control characters other than backspace have no effect.
    if (ch == '\b')
        AfterEdit(doc->Backspace(ToView(GetCaretPos())));
}

void CMsgView::TypeText(const std::string& sjis)
{
    for (size_t i = 0; i < sjis.size(); ++i) {
        const auto b = static_cast<uint8_t>(sjis[i]);
        // A pair goes in as one value, so it leaves no pending lead byte. A lead byte at the very
        // end of the string takes the other branch and waits in TypeChar for the next call.
        if (IsSjisLeadByte(b) && i + 1 < sjis.size()) {
            TypeChar(b | (static_cast<uint32_t>(static_cast<uint8_t>(sjis[i + 1])) << 8));
            ++i;
        } else {
            // TypeChar inserts '\n' but treats '\r' as a control character that inserts nothing,
            // hence the change.
            TypeChar(b == '\r' ? '\n' : b);
        }
    }
}

// The common path of typing, pasting and inserting fields: insert gets the document and the place
// to insert at, and returns where the caret belongs afterwards.
void CMsgView::ReplaceSelection(const std::function<ViewPoint(CComDoc&, ViewPoint)>& insert)
{
    CComDoc* doc = GetEditedDoc();
    if (doc == nullptr || RefusesEdit())
        return;
    // The deletion and what replaces it are undone as one.
    if (HasSelection()) {
        doc->BeginCompoundEdit();
        DeleteSelection();
    }
    // The caret is read only now, because DeleteSelection has moved it to where the deleted text
    // began.
    const ViewPoint caret = insert(*doc, ToView(GetCaretPos()));
    // Runs also when nothing was selected and no compound edit was begun, so CComDoc has to accept
    // an end without a beginning.
    doc->EndCompoundEdit();
    AfterEdit(caret);
}

void CMsgView::InsertTextAtCaret(const std::string& block)
{
    ReplaceSelection([&block](CComDoc& doc, ViewPoint at) { return doc.InsertTextBlock(at, block, false); });
}

void CMsgView::Paste()
{
    ReplaceSelection([](CComDoc& doc, ViewPoint at) { return doc.PasteFromClipboard(at); });
}

bool CMsgView::IsTemplateShown() const
{
    // A template counts only while it is being edited. The menu state, the dialog and the
    // insertion all rely on this one test.
    const CItem* entry = m_pFrame->GetCurrentMessageRecord();
    return GetEditedDoc() != nullptr && entry != nullptr && entry->m_nKind == KIND_TEMPLATE;
}

void CMsgView::InsertFieldAtCaret(int kind, const std::string& format)
{
    if (IsTemplateShown())
        ReplaceSelection([kind, &format](CComDoc& doc, ViewPoint at) { return doc.InsertField(kind, format, at); });
}

void CMsgView::Cut()
{
    // The test for a selection comes first, so an empty cut makes no beep. The lock is tested
    // before the copy, so a refused cut leaves the clipboard as it was.
    if (!HasSelection() || RefusesEdit())
        return;
    // The copy must come before the deletion, which clears the selection it is taken from.
    SetClipboardText(false);
    DeleteSelection();
}

void CMsgView::UndoRedo(bool redo)
{
    CComDoc* doc = GetEditedDoc();
    if (doc == nullptr)
        return;
    // The step may change the text under the selected points, so they are not kept. When there is
    // nothing to undo or redo the document returns no caret and the view is left where it is.
    ClearSelection();
    if (const std::optional<ViewPoint> caret = doc->UndoRedo(redo))
        AfterEdit(*caret);
}

void CMsgView::OnComDocEdit(CHintObject* hintObject)
{
    const auto* hint = dynamic_cast<const CComDocHint*>(hintObject);
    // A null hint, or one of another type, is treated as a change of everything.
    const int kind = hint != nullptr ? hint->m_nKind : COMDOC_REDRAW;
    const int first = hint != nullptr ? hint->m_nFirstLine : 0;
    const int last = hint != nullptr ? first + hint->m_nLineCount : 0;
    switch (kind) {
    case COMDOC_LINE:
        InvalidateRange({0, first}, {TEXT_DEFAULT_WIDTH, last});
        break;
    case COMDOC_LINES_BELOW:
        // The number of lines may have changed, so the scroll ranges are renewed before the rest
        // of the view is invalidated.
        UpdateScrollSizes();
        InvalidateFrom({0, first});
        break;
    case COMDOC_LINE_START:
    case COMDOC_PREVIOUS_LINE:
        InvalidateRange({0, first - (kind == COMDOC_LINE_START ? 1 : 2)}, {TEXT_DEFAULT_WIDTH, last});
        break;
    case COMDOC_TEMPLATE_DETACHED:
        // The frame has to load the text again before its size is measured.
        m_pFrame->ReloadEditedText();
        UpdateScrollSizes();
        viewport()->update();
        break;
    case COMDOC_REDRAW:
        UpdateScrollSizes();
        viewport()->update();
        break;
    default:
        break;
    }
}

std::string CMsgView::GetPrintTitle() const
{
    const CItemArray* list = m_pFrame->GetCurrentPlace();
    const int32_t index = m_pFrame->GetSubView()->GetSelectedIndex();
    // Without a list, and for index 0 or an index outside the list, the title is empty.
    return list != nullptr && index > 0 && index < list->GetCount() ? list->GetItem(index)->m_szTitle
                                                                   : std::string();
}

// ---- Keys

// In a composed text the keys that type or move go to the view before the
// main window's accelerators could take them.
bool CMsgView::IsEditKey(const QKeyEvent& event) const
{
    if (GetEditedDoc() == nullptr)
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int key = event.key();
    if (mods & Qt::AltModifier)
        return false;
    // Of the Ctrl combinations only Ctrl+Home and Ctrl+End are claimed; the others stay free for
    // the accelerators, which carry commands such as copy or undo.
    if (mods & Qt::ControlModifier)
        return (key == Qt::Key_Home || key == Qt::Key_End) && !(mods & Qt::ShiftModifier);
    if ((mods & Qt::ShiftModifier) && (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Return ||
                                       key == Qt::Key_Enter))
        return false;
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Space: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (mods & Qt::KeypadModifier)
        return true;
    // Only a single printable ASCII character is claimed. Other text is not refused: it can still
    // arrive in keyPressEvent if no shortcut takes it.
    const QString text = event.text();
    return text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F;
}

namespace {

// The caret command of a key: plain, with Shift, with Ctrl, with Ctrl+Shift.
// Ctrl with Up or Down scrolls instead (0).
struct CaretKeyCommands {
    int key;
    int commands[4];
};
constexpr CaretKeyCommands kCaretKeys[] = {
    {Qt::Key_Up, {CARET_UP, CARET_UP_SELECT, 0, 0}},
    {Qt::Key_Down, {CARET_DOWN, CARET_DOWN_SELECT, 0, 0}},
    {Qt::Key_Left, {CARET_PREV_CHAR, CARET_PREV_CHAR_SELECT, CARET_PREV_WORD, CARET_PREV_WORD_SELECT}},
    {Qt::Key_Right, {CARET_NEXT_CHAR, CARET_NEXT_CHAR_SELECT, CARET_NEXT_WORD, CARET_NEXT_WORD_SELECT}},
    {Qt::Key_PageUp, {CARET_PAGE_UP, CARET_PAGE_UP_SELECT, CARET_PAGE_UP, CARET_PAGE_UP_SELECT}},
    {Qt::Key_PageDown, {CARET_PAGE_DOWN, CARET_PAGE_DOWN_SELECT, CARET_PAGE_DOWN, CARET_PAGE_DOWN_SELECT}},
    {Qt::Key_Home, {CARET_LINE_START, CARET_LINE_START_SELECT, CARET_TEXT_START, CARET_TEXT_START_SELECT}},
    {Qt::Key_End, {CARET_LINE_END, CARET_LINE_END_SELECT, CARET_TEXT_END, CARET_TEXT_END_SELECT}},
};

}  // namespace

bool CMsgView::CaretKey(const QKeyEvent& event)
{
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    for (const CaretKeyCommands& entry : kCaretKeys) {
        if (entry.key != event.key())
            continue;
        // Ctrl counts 2 and Shift 1, in the order of the table's columns: Ctrl+Shift+Left picks
        // entry 3, CARET_PREV_WORD_SELECT.
        const int command = entry.commands[(ctrl ? 2 : 0) + (shift ? 1 : 0)];
        if (command == 0)
            ScrollVert(event.key() == Qt::Key_Up ? SB_LINEUP : SB_LINEDOWN);
        else if (m_pFrame->GetMode() != 0)
            ExecuteCaretCommand(command);
        // The key counts as used even in mode 0, where no command is run, so it does not go on to
        // the base class.
        return true;
    }
    return false;
}

void CMsgView::keyPressEvent(QKeyEvent* event)
{
    // Caret keys are handled before the test for a composed text, since they also work in a text
    // that is only read.
    if ((event->modifiers() & Qt::AltModifier) == 0 && CaretKey(*event)) {
        event->accept();
        return;
    }
    if (GetEditedDoc() == nullptr || (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        CTextView::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Delete: DeleteAtCaret(); break;
    case Qt::Key_Backspace: TypeChar('\b'); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: TypeChar('\n'); break;
    case Qt::Key_Tab: TypeChar('\t', shift); break;
    // Qt reports Shift+Tab as a key of its own, so the shift is passed on as a fixed true.
    case Qt::Key_Backtab: TypeChar('\t', true); break;
    default: {
        const QString text = event->text();
        if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) {
            CTextView::keyPressEvent(event);
            return;
        }
        // One typed character can become two bytes in code page 932, which is why it goes through
        // TypeText.
        TypeText(Utf8ToCp932(text.toStdString()));
        break;
    }
    }
    event->accept();
}

void CMsgView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only the result goes in; what is still being composed stays with the
    // input method.
    if (!event->commitString().isEmpty() && GetEditedDoc() != nullptr)
        InsertTextAtCaret(Utf8ToCp932(event->commitString().toStdString()));
    // Accepted even if there was nothing to insert. A committed text goes in as one block and
    // replaces the selection, as a paste does.
    event->accept();
}

bool CMsgView::event(QEvent* e)
{
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary key press, which keyPressEvent then handles.
    if (e->type() == QEvent::ShortcutOverride && IsEditKey(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return CTextView::event(e);
}

bool CMsgView::focusNextPrevChild(bool next)
{
    // Returning false while a text is composed stops Qt from moving the focus with Tab, so the key
    // reaches keyPressEvent and can indent.
    return GetEditedDoc() == nullptr && CTextView::focusNextPrevChild(next);
}

// ---- Commands

void CMsgView::RegisterEditCommands()
{
    RegisterCopyCommands();
    OnCommand(ID_EDIT_PASTE, [this] { Paste(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI& ui) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        ui.Enable(GetEditedDoc() != nullptr && clipboard != nullptr && clipboard->mimeData() != nullptr &&
                  clipboard->mimeData()->hasText());
    });
    OnCommand(ID_EDIT_CUT, [this] { Cut(); });
    OnUpdateCommand(ID_EDIT_CUT, [this](CCmdUI& ui) { ui.Enable(GetEditedDoc() != nullptr && HasSelection()); });
    // The two commands differ only in redo. The handlers capture it by value because they run long
    // after the loop has ended.
    for (const bool redo : {false, true}) {
        const uint32_t id = redo ? ID_EDIT_REDO : ID_EDIT_UNDO;
        OnCommand(id, [this, redo] { UndoRedo(redo); });
        OnUpdateCommand(id, [this, redo](CCmdUI& ui) {
            const CComDoc* doc = GetEditedDoc();
            ui.Enable(doc != nullptr && (redo ? doc->GetRedoCount() : doc->GetUndoCount()) > 0);
        });
    }
    OnCommand(ID_INSERT_FIELD, [this] {
        // Tested before the dialog opens, so that it is not shown in vain. InsertFieldAtCaret
        // tests again once it has closed.
        if (!IsTemplateShown())
            return;
        CInsertFieldDlg dialog(this);
        if (dialog.DoModal() == IDOK)
            InsertFieldAtCaret(dialog.GetKind(), dialog.GetFormat());
    });
    OnUpdateCommand(ID_INSERT_FIELD, [this](CCmdUI& ui) { ui.Enable(IsTemplateShown()); });
}
