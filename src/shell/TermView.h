#pragma once
// The terminal: the document's ring of 80-column screen lines as the host
// wrote them, the host cursor as the caret, and the member's typing going to
// the host. The keys that move a caret elsewhere only scroll here. Pasted and
// dropped text goes as a text send, line by line. The view follows the newest
// line until the member scrolls back, and again once the member is at the end.

#include <cstdint>
#include <string>

#include "framework/qt/CommonCommands.h"
#include "framework/qt/TextView.h"

class CKavDoc;

inline constexpr uint32_t ID_TERM_CLEAR = 32866;
inline constexpr uint32_t ID_EDIT_FIND = 57636;
inline constexpr uint32_t ID_EDIT_FIND_NEXT = 57640;
inline constexpr uint32_t ID_EDIT_FIND_PREVIOUS = 32982;
inline constexpr uint32_t IDS_INPUT_DURING_PATROL = 1058;  // "自動巡回中の入力は禁止されています。"

class CTermView : public CTextView {
    Q_OBJECT
public:
    explicit CTermView(CKavDoc& doc, QWidget* parent = nullptr);
    ~CTermView() override;

    std::string GetLine(int line) const override;
    int GetLineCount() const override;
    TextPoint GetCaretPos() const override;
    void DrawTextLine(QPainter& painter, int startColumn, int line, int endColumn, bool endOfLine) override;
    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

    CKavDoc& GetDoc() const { return m_doc; }
    // The member may type: no patrol runs, or the terminal allows input during one.
    bool IsInputAllowed() const;
    // Paste and drop: no text send runs, the line is open and input is allowed.
    bool CanSendText() const;
    // Typed bytes to the host; refused (logged, beeped) during a patrol.
    bool TypeBytes(const std::string& sjis);
    // The clipboard's text as a text send; false when nothing was started.
    bool Paste();
    // The selected text (lines joined with CR LF), empty without one.
    std::string GetSelectedText() const;

    // Follows the newest line unless the member has scrolled back.
    void UpdateAndFollow();
    // A miss of the find: said in the event log, with the text, and beeped.
    void ReportNotFound() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RegisterCommands();
    void OnRingScrolled(int rows);
    bool ScrollKey(int key, Qt::KeyboardModifiers modifiers);
    void InvalidateRow(int row, int fromColumn, int toColumn);

    CKavDoc& m_doc;
    TextPoint m_ptDragAnchor;
};
