#pragma once
// The browser's message pane: the shown entry's lines as the browser window
// lays them out (it owns no text), with quotes, links, highlighted words and
// template fields in their attribute colours.

#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "framework/qt/TextView.h"
#include "shell/MessageAttributes.h"
#include "store/MessageBarsView.h"

class CSplitterFrame;
class CComDoc;
class QDrag;
class QMenu;
struct ViewPoint;

inline constexpr uint32_t ID_COPY_LINK = 32981;
inline constexpr uint32_t ID_OPEN_LINK = 32983;
inline constexpr uint32_t ID_EDIT_SELECT_ALL = 57642;

class CMsgView : public CTextView, public IMessageBarsView {
    Q_OBJECT
public:
    explicit CMsgView(CSplitterFrame* frame, QWidget* parent = nullptr);

    std::string GetLine(int line) const override;
    int GetLineCount() const override;
    bool CanMoveCaret() const override { return true; }
    bool HasText() const override;
    TextPoint ClampPosition(int column, int line) const override;
    void ParseLineAttributes(const std::string& line, AttributeRuns& runs) const override;
    bool IsTemplateLine(int line) const override;
    // A composed text marks where its paragraphs end.
    void DrawLineEnd(QPainter& painter, int line) override;
    TextPoint MoveCaretPos(TextPoint caret, int columns, int rows, int command) const override;
    TextPoint AdjustCaretPoint(int column, int line) const override;
    std::string GetSelectedText(bool quote) const override;
    // With a selection, an extending command moves the end at the caret and a
    // plain one ends it; without one, an extending command starts one.
    void ExecuteCaretCommand(int command) override;

    // The frame's message toolbar takes the stored buttons again.
    void RecalcMessageBars() override;
    // HINT_ITEM_HEADER: the shown entry's header may have changed.
    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

    // A page down (up); false when the text has no page left that way.
    bool ScrollPage(bool down);
    void GotoTextEnd();
    // After every change of the shown entry: the caret to the line's start.
    void UpdateCaret(int firstLine);

    // The link at a text point, by the one rule that drawing, clicks, the
    // pointer, the status bar and the menu share.
    std::optional<MessageLink> LinkAt(TextPoint point) const;
    // Opens the link under a point; false when there is none.
    bool OpenLinkAt(TextPoint point);
    void ExecuteLink(const MessageLink& link);
    // What the pointer over the point shows: the link's menu text, or empty.
    std::string StatusTextAt(TextPoint point) const;
    // The link the context menu was opened on.
    void SetMenuPoint(TextPoint point);
    // The context menu for what is shown (a read message, a composed text, a
    // template), the link at the menu point first.
    std::unique_ptr<QMenu> BuildContextMenu();
    const std::optional<MessageLink>& GetMenuLink() const { return m_menuLink; }
    const std::string& GetStatusLink() const { return m_strStatusLink; }

    // ---- Editing a composed text (MsgViewEdit.cpp)
    // The compose document the view edits (mode 2), else null.
    CComDoc* GetEditedDoc() const;
    // One typed character: a single byte, or a double-byte one as its lead
    // byte with the trail byte above it; '\n' for Enter, '\b' for Backspace.
    void TypeChar(uint32_t ch, bool shift = false);
    // Typed or composed text, character by character as typing would.
    void TypeText(const std::string& sjis);
    void DeleteAtCaret();
    // A block of text (CR LF or LF between lines) at the caret, the caret
    // behind it: an input method's result, or the quote of a new reply.
    void InsertTextAtCaret(const std::string& block);
    void Paste();
    void Cut();
    void UndoRedo(bool redo);
    // A template is edited: fields may go in.
    bool IsTemplateShown() const;
    // A field code of the kind (with the format for dates and times) at the caret.
    void InsertFieldAtCaret(int kind, const std::string& format);
    // What the print command prints under: the subject tree's entry's title.
    std::string GetPrintTitle() const;

    // Internet links go to the desktop's URL handler; tests put their own.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);
    // A drag of text runs through the desktop's drag and drop; tests run
    // their own and give the outcome.
    using DragRunner = std::function<Qt::DropAction(QDrag&)>;
    static void SetDragRunner(DragRunner runner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;
    // Tab types in a composed text rather than moving the focus on.
    bool focusNextPrevChild(bool next) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Drag and drop of text (MsgViewDrag.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RegisterCommands();
    void RegisterEditCommands();
    // The caret after an edit: placed, in view, its column the preferred one.
    void AfterEdit(const ViewPoint& caret);
    // A locked compose document (the patrol sends it) takes no edit: a beep.
    bool RefusesEdit() const;
    void DeleteSelection();
    // A selection goes first, then the insertion at the caret, as one undo step.
    void ReplaceSelection(const std::function<ViewPoint(CComDoc&, ViewPoint)>& insert);
    // Tab and Shift+Tab over a selection: its lines in or out by one tab stop.
    void ShiftSelectedLines(bool indent);
    void OnComDocEdit(CHintObject* hintObject);
    bool IsEditKey(const QKeyEvent& event) const;
    bool CaretKey(const QKeyEvent& event);
    // Drag and drop (MsgViewDrag.cpp).
    void StartDrag();
    // A press on the selection waits to see whether it becomes a drag.
    bool BeginDragAt(QMouseEvent& event);
    // After the drag ended with that outcome: the caret to where the
    // dragged text began.
    void FinishDrag(Qt::DropAction done, TextPoint selectionStart);
    TextPoint TextPositionAt(QPoint client) const;
    Qt::DropAction DropActionFor(const QDropEvent& event) const;
    void OnDragScrollTimer();
    void ShowStatus(const std::string& text);

    CSplitterFrame* m_pFrame;
    std::optional<MessageLink> m_menuLink;
    std::string m_strStatusLink;
    uint32_t m_nPendingLead = 0;
    bool m_bDragSource = false;
    bool m_bDroppedHere = false;  // the drag this view began ended in it
    bool m_bDragPending = false;  // a press inside the selection may start a drag
    QPoint m_ptDragPress;
    QTimer m_dragScroll;
    QPoint m_ptDragOver;
};
