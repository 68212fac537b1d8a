#pragma once
// The view base for line-oriented, fixed-pitch Shift-JIS text. It holds none of
// the text: a subclass hands it lines through the virtual operations, and it
// does the rest: the grid of character cells (a byte is a cell, so a
// double-byte character takes two), drawing with coloured and underlined
// attribute runs, the selection's colours, the caret at a character boundary,
// and scrolling by line, page (smoothly when the member wants), thumb and
// wheel.
//
// Coordinates: a view point is (column, line), both from 0; a column is a byte
// position in the line after tabs are expanded. Column 80 is the text's right
// edge. A left margin one cell wide stands before column 0.

#include <QAbstractScrollArea>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/View.h"

class QPainter;

struct TextPoint {
    int column = 0;
    int line = 0;
    bool operator==(const TextPoint&) const = default;
    bool operator<(const TextPoint& o) const { return line != o.line ? line < o.line : column < o.column; }
};

inline constexpr int TEXT_RIGHT_EDGE = 80;
inline constexpr int TEXT_DEFAULT_WIDTH = 81;  // the 80 columns and the margin
inline constexpr int OFF_SCREEN_Y = -32768;

// Scroll-bar codes.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;

inline constexpr int WHEEL_DELTA = 120;

// The find state that every text view shares: the last text searched, the way
// and the case rule last used, and the highlight of a text found in a message.
struct TextFindState {
    std::string lastText;
    bool down = true;
    bool matchCase = false;
    std::string highlightText;
    bool highlightOn = false;
};
TextFindState& GetTextFindState();
// The bytes equal, ASCII letters without regard to case; a double-byte
// character is compared whole, so its second byte is never taken for a letter.
bool SameTextNoCase(std::string_view a, std::string_view b);
inline constexpr int SMOOTH_STEP_LINES = 3;
inline constexpr int SMOOTH_STEP_PAUSE_MS = 15;

// A line's attribute runs: run i lasts from starts[i] to the next start in
// attributes[i]; the list ends with the attribute -1. Attribute 0 in a run is
// the line's base attribute.
struct AttributeRuns {
    std::vector<int> starts;
    std::vector<int> attributes;
    void Add(int start, int attribute)
    {
        starts.push_back(start);
        attributes.push_back(attribute);
    }
};

class CTextView : public QAbstractScrollArea, public CView, public CCmdTarget {
    Q_OBJECT
public:
    explicit CTextView(QWidget* parent = nullptr);
    ~CTextView() override;

    // ---- What a subclass gives
    virtual std::string GetLine(int line) const { return {}; }  // not tab-expanded
    virtual int GetLineCount() const { return 0; }
    virtual bool CanMoveCaret() const { return false; }
    // The point clamped to 0..line count and 0..the length of that line.
    virtual TextPoint ClampPosition(int column, int line) const;
    virtual TextPoint AdjustCaretPoint(int column, int line) const { return {column, line}; }
    // After a line's end: a block half a cell wide in the current background.
    virtual void DrawLineEnd(QPainter& painter, int line);
    virtual void DrawTextLine(QPainter& painter, int startColumn, int line, int endColumn, bool endOfLine);
    virtual void HighlightCaretLine() {}
    virtual void UnhighlightCaretLine() {}
    virtual TextPoint GetCaretPos() const { return m_ptCaret; }
    virtual bool HasText() const { return true; }
    virtual void ParseLineAttributes(const std::string& line, AttributeRuns& runs) const {}
    virtual bool IsTemplateLine(int line) const { return false; }
    // Where a caret command takes the caret; the default walks the lines as
    // they are shown, a character (a double-byte one whole) or a word at a time.
    virtual TextPoint MoveCaretPos(TextPoint caret, int columns, int rows, int command) const;
    // The selection's text (lines as GetLine gives them, CR LF between), each
    // line led by the quote mark when quoting; empty without a selection.
    virtual std::string GetSelectedText(bool quote) const;

    // ---- Geometry
    QPoint TextToClient(TextPoint point) const;  // y is OFF_SCREEN_Y off screen
    TextPoint ClientToText(QPoint client) const;
    int FirstVisibleLine() const;
    int FirstVisibleColumn() const;
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetVisibleColumns() const { return m_nVisibleColumns; }
    bool IsVerticalBarShown() const { return m_bVertBar; }
    bool IsHorizontalBarShown() const { return m_bHorzBar; }
    // The line with its tabs expanded (tab stops of the settings, from column 0).
    std::string GetExpandedLine(int line) const;

    // ---- Modes
    void SetPageMode(bool on) { m_bPageMode = on; }
    bool IsPageMode() const { return m_bPageMode; }
    void SetSelectable(bool on) { m_bSelectable = on; }
    void SetWidthInColumns(int columns) { m_nWidthInColumns = columns; }

    // ---- Scrolling
    void UpdateScrollSizes();
    void ScrollVert(int code);
    void ScrollHorz(int code);
    void ScrollTo(int column, int line);
    // A wheel delta (a notch is 120).
    void OnWheelDelta(int delta);
    bool IsNotAtEnd() const { return m_bNotAtEnd; }
    // Steps of the last smooth page move (0 when it went in one).
    int GetSmoothSteps() const { return m_nSmoothSteps; }

    // ---- Redrawing
    void InvalidateRange(TextPoint from, TextPoint to);
    void InvalidateFrom(TextPoint from);

    // ---- Caret and selection
    // The caret goes to the point, clamped, a column on the second byte of a
    // double-byte character moved one to the left.
    void SetCaretPos(TextPoint point);
    void UpdateCaretPos();
    // The point at a character boundary of its line.
    TextPoint SnapToCharacter(TextPoint point) const;
    void SetSelection(TextPoint start, TextPoint end);
    void ClearSelection();
    bool HasSelection() const { return m_bSelection; }
    void GetOrderedSelection(TextPoint& from, TextPoint& to) const;
    TextPoint GetSelectionStart() const { return m_ptSelStart; }
    TextPoint GetSelectionEnd() const { return m_ptSelEnd; }
    bool IsInSelection(TextPoint point) const;
    // The run of characters of one class around the point becomes the
    // selection (up to column 80), the caret at its end; nothing at a line's end.
    void SelectWordAt(TextPoint point);
    int GetPreferredColumn() const { return m_nPreferredColumn; }
    void SetPreferredColumn(int column) { m_nPreferredColumn = column; }

    // ---- Caret commands and the clipboard (TextViewCaret.cpp)
    // The base handling of a caret command: the caret moves, and the window
    // follows it (a page command scrolls a page first).
    virtual void ExecuteCaretCommand(int command);
    // Scrolls so that the caret is inside the window.
    void EnsureCaretVisible();
    // The selection with quote marks, else every line from the first one on
    // (the last cut at column 80): what a reply quotes.
    std::string GetQuotedText(int firstLine) const;
    // The selection's text to the clipboard; nothing without a selection.
    void SetClipboardText(bool quote);

    // ---- Find (TextViewFind.cpp)
    // Searches from the selection or the view's position, line by line; a hit
    // becomes the selection and is brought into view.
    bool FindText(const std::string& text, bool down, bool matchCase, bool fromSelection = false);
    // Keeps the three as the find state, searches, and reports a miss.
    bool FindNext(const std::string& text, bool down, bool matchCase);
    // A miss: the beep, and what the subclass adds (the document's event log).
    virtual void ReportNotFound();
    void ShowFoundText();
    // The find dialog's first text: the selection's first line, else the last
    // text searched.
    std::string GetFindInitialText() const;
    // Opens the one find dialog (or brings it up); its searches go to this view.
    void OnEditFind();

    // ---- Drawing
    void SelectAttribute(QPainter& painter, int index);
    int GetCurrentAttribute() const { return m_nCurAttr; }

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The copy commands, for the views that offer them.
    void RegisterCopyCommands();
    // After the last character of a paragraph: the cell cleared in the line-end
    // colours (the selection's inside it) and a down arrow, or on the text's
    // last line a left arrow that marks its end.
    void DrawBreakMark(QPainter& painter, int line, bool lastLine);

    // Draws the text from the start column at its place, run by run.
    void DrawSegment(QPainter& painter, const std::string& text, int startColumn, int line, const AttributeRuns& runs,
                     int baseAttribute, bool endOfLine);

private:
    void PaintBackground(QPainter& painter, const QRect& clip);
    void PaintSelection(QPainter& painter, int firstLine, int lastLine);
    void DrawCells(QPainter& painter, const std::string& text, int from, int to, int line);
    void DrawControlBytes(QPainter& painter, const std::string& text, int from, int line);
    void DrawCaret(QPainter& painter);
    void ScrollVertTo(int target, bool keepNotAtEnd);
    void SmoothPage(int target);
    int VerticalMaximum() const;

    int m_nCurAttr = -1;
    int m_nBaseAttr = 0;
    bool m_bPageMode = false;
    TextPoint m_ptCaret;
    TextPoint m_ptAnchor;
    TextPoint m_ptSelStart;
    TextPoint m_ptSelEnd;
    bool m_bHorzBar = false;
    bool m_bVertBar = false;
    bool m_bSelection = false;
    bool m_bHasCaret = false;
    bool m_bNotAtEnd = false;
    int m_nPreferredColumn = -1;
    int m_nWheelRemainder = 0;
    int m_nMarkedCaretLine = 32767;
    bool m_bSelectable = false;
    int m_nWidthInColumns = TEXT_DEFAULT_WIDTH;
    int m_nLineCount = 0;
    int m_nVisibleColumns = 0;
    int m_nVisibleRows = 0;
    bool m_bUpdating = false;
    int m_nSmoothSteps = 0;
    QColor m_curText;
    QColor m_curBack;
};
