#pragma once
// The compose document: the editable text of one message that the member
// composes (a mail, a post, a comment, an upload description) or of one
// template, kept as paragraphs that wrap themselves (mailtext/Paragraph.h).
//
// It translates between what a view shows (view points: column and display
// line over the whole text) and where the bytes are (text positions: offset
// and paragraph), carries out every edit with an undo record and an update
// hint (HINT_COMDOC_EDIT with a CComDocHint) to its views, can carry an
// attached template whose head and tail paragraphs surround the body, and
// reads and writes its own .MSG file: the body's paragraphs, each but the last
// ended by LF.
//
// The member's document caches these objects (CKavDoc::GetComDoc); install
// the maker once at start-up with CComDoc::InstallMaker. UI thread only.

#include "framework/CaretCommands.h"
#include "framework/UpdateHint.h"
#include "mailtext/Paragraph.h"
#include "mailtext/UndoRecord.h"
#include "store/ComposedText.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CView;
struct CTemplateFields;

struct ViewPoint {
    int32_t m_nColumn = 0;
    int32_t m_nLine = 0;
    bool operator==(const ViewPoint&) const = default;
};

// What changed, as the views are told.
enum ComDocChange : int32_t {
    COMDOC_REDRAW = 0,
    COMDOC_LINE = PARA_CHANGE_LINE,
    COMDOC_LINES_BELOW = PARA_CHANGE_LINE_COUNT,
    COMDOC_LINE_START = PARA_CHANGE_LINE_START,
    COMDOC_PREVIOUS_LINE = PARA_CHANGE_PREVIOUS_LINE,
    COMDOC_TEMPLATE_DETACHED = 6,  // read the text again
};

class CComDocHint : public CHintObject {
public:
    int32_t m_nKind = COMDOC_REDRAW;
    int32_t m_nCaretColumn = 0;
    int32_t m_nFirstLine = 0;
    int32_t m_nLineCount = 0;
    std::string m_strText;
};

// The total of display lines may not reach this.
inline constexpr int32_t COMDOC_MAX_LINES = 0x1FFFFEFF;
// A composed text is a few kilobytes; a larger file is not taken for one.
inline constexpr uint64_t COMDOC_MAX_FILE_BYTES = 64u << 20;

class CComDoc : public CComposedText {
public:
    CComDoc();
    ~CComDoc() override;

    // The member's document makes its composed texts as CComDoc from now on.
    static void InstallMaker();
    static CComDoc* From(CComposedText* text) { return dynamic_cast<CComDoc*>(text); }

    // ---- File
    bool OnNewDocument();
    // A missing file is an empty text. A file that cannot be read is reported
    // and leaves an empty text that is never written over the file.
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path);
    bool DoFileSave() override;
    void DeleteContents() override;
    // True after a failed read, until the next successful open.
    bool IsLoadFailed() const { return m_bLoadFailed; }

    // ---- Views (not owned; a view detaches itself before it goes)
    void AttachView(CView* view);
    // Saves; with no view left and keep false the template lines go.
    void DetachView(CView* view, bool keep);
    size_t GetAttachedViewCount() const { return m_views.size(); }

    // ---- Queries
    int32_t GetLineCount() const override { return m_nTotalLines; }
    bool IsEmpty() const override;
    int32_t GetParagraphCount() const { return static_cast<int32_t>(m_paragraphs.size()); }
    const CParagraph& GetParagraph(int32_t index) const { return *m_paragraphs[static_cast<size_t>(index)]; }
    std::string GetParagraphText(int32_t index) const;
    std::string GetText() const override;
    // Mode 0 for a range's start, 1 for its end, -1 for the caret.
    TextPosition LocatePosition(int32_t column, int32_t line, int mode, int32_t paragraphHint = -1) const;
    // The text position of a caret point; the point becomes where it really lies.
    TextPosition PointToPosition(ViewPoint& point) const;
    ViewPoint PositionToPoint(TextPosition pos) const;
    std::string GetDisplayLine(int32_t line) const;
    std::string GetExpandedLine(int32_t column, int32_t line) const override;
    int32_t GetLineLength(int32_t line) const { return static_cast<int32_t>(GetDisplayLine(line).size()); }
    bool IsParagraphEnd(int32_t line) const;
    bool FindText(std::string_view text, bool matchCase) const;
    // The text of a range, paragraphs joined by CR LF, each line after the first
    // led by the quote string when quoting.
    std::string CopyRange(TextPosition start, TextPosition end, bool quote) const;
    std::string CopyRangeToGlobal(ViewPoint start, ViewPoint end, bool quote) const;
    ViewPoint MoveByCommand(TextPosition& pos, int command) const;
    ViewPoint MoveCaret(TextPosition& pos, int32_t column, int32_t line, int32_t pageLines, int command) const;

    // ---- Edits by view points: each keeps an undo record, tells the views once
    // and sets the modified flag; the result is the caret's new point.
    ViewPoint InsertChar(ViewPoint point, uint32_t ch);
    ViewPoint Backspace(ViewPoint point);
    ViewPoint DeleteChar(ViewPoint point);
    ViewPoint DeleteRange(ViewPoint start, ViewPoint end);
    // Text with CR LF (or LF) line breaks; up to a NUL if it holds one.
    ViewPoint InsertTextBlock(ViewPoint point, std::string_view block, bool keepTemplate);
    ViewPoint InsertField(int kind, const std::string& format, ViewPoint point);
    // The clipboard's text through the same insertion; nothing when the
    // clipboard cannot be read.
    ViewPoint PasteFromClipboard(ViewPoint point);
    // The shell's reader of the clipboard's text (none: no clipboard).
    using ClipboardTextReader = std::optional<std::string> (*)();
    static void SetClipboardReader(ClipboardTextReader reader);
    // Moves the source range to the destination as one undoable step; the
    // points of the moved text's start and end.
    std::pair<ViewPoint, ViewPoint> MoveText(ViewPoint dest, std::string_view block, ViewPoint srcStart,
                                             ViewPoint srcEnd);
    // Start becomes the first paragraph's start; the result is the new end.
    ViewPoint IndentLines(ViewPoint& start, ViewPoint end);
    ViewPoint UnindentLines(ViewPoint& start, ViewPoint end);
    void RecalcLines() override;

    // ---- Undo and redo
    // Nothing (no value) when the chosen list is empty.
    std::optional<ViewPoint> UndoRedo(bool redo);
    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    void ClearRedo() { m_redo.clear(); }
    void MarkRecordsModified();
    // A user action of several edits (a selection deleted, then typing) is
    // undone as one: the edits between these two are chained to the first.
    void BeginCompoundEdit() { m_bCompoundOpen = true; }
    void EndCompoundEdit();

    // ---- Templates
    void AttachTemplate(CComDoc* tmpl, const CTemplateFields& fields);
    void RemoveTemplate();
    void DetachTemplate();
    bool HasTemplate() const { return m_pTemplate != nullptr; }
    bool IsInTemplateLines(int32_t line) const;
    // The attached head and tail paragraphs, and the display lines they take.
    int32_t GetTemplateHeadCount() const { return m_nHeadParagraphs; }
    int32_t GetTemplateTailCount() const { return m_nTailParagraphs; }
    int32_t GetTemplateHeadLines() const;
    int32_t GetTemplateTailLines() const;
    // The template's own split: paragraphs before the one that holds the body line.
    int32_t TemplateHeadParagraphs(int32_t bodyLine) const;
    static std::string ExpandFields(std::string_view line, const CTemplateFields& fields);

    // Set while the patrol sends the text: not written, keeps its template lines,
    // refuses a new template.
    bool m_bLocked = false;

    // ---- Edits at text positions (the undo replays use them too). Each records
    // its undo step and renumbers; the change kind, or -1 when nothing changed.
    int InsertCharAt(TextPosition& pos, uint32_t ch);
    int BackspaceAt(TextPosition& pos);
    int DeleteCharAt(TextPosition& pos);
    void DeleteRangeAt(TextPosition start, TextPosition end);
    // The caret behind the inserted text.
    TextPosition InsertStringAt(TextPosition pos, std::string_view text);
    void IndentParagraphs(TextPosition end, int32_t startParagraph);
    void UnindentParagraphs(TextPosition end, int32_t startParagraph);

private:
    bool InsertParagraph(int32_t index, std::string text = {});
    void RemoveParagraphs(int32_t first, int32_t count);
    void RenumberLines(int32_t from);
    int32_t ParagraphOfLine(int32_t line, int32_t hint) const;
    int32_t ParagraphRangeEnd(TextPosition& end) const;
    TextPosition SnapToCharacter(TextPosition pos, int mode) const;
    bool TouchesTemplate(int32_t firstParagraph, int32_t lastParagraph) const;
    void DetachIfTouched(int32_t firstParagraph, int32_t lastParagraph);
    void AddUndo(UndoKind kind, TextPosition pos, TextPosition start, TextPosition end, uint32_t ch,
                 std::string text);
    TextPosition Replay(const CUndoRecord& record);
    void SendHint(int32_t kind, ViewPoint caret, int32_t firstLine);
    // The hint of an edit that happened at before and left the caret at caret.
    void SendEditHint(int kind, ViewPoint before, ViewPoint caret, bool backspace = false);
    ViewPoint ShiftLines(ViewPoint& start, ViewPoint end, void (CComDoc::*shift)(TextPosition, int32_t));
    void Edited();
    void Beep() const;
    bool ReadText(const std::string& path);
    void ShiftUndoParagraphs(int32_t delta);

    std::vector<std::unique_ptr<CParagraph>> m_paragraphs;
    std::deque<CUndoRecord> m_undo;
    std::deque<CUndoRecord> m_redo;
    int32_t m_nTotalLines = 0;
    CComDoc* m_pTemplate = nullptr;  // not owned
    int32_t m_nTemplateBodyLine = 0;
    int32_t m_nHeadParagraphs = 0;
    int32_t m_nTailParagraphs = 0;
    bool m_bUndoing = false;
    bool m_bRedoing = false;
    bool m_bCompound = false;
    bool m_bCompoundOpen = false;  // a view's compound action is running
    bool m_bCompoundStarted = false;
    bool m_bLoadFailed = false;
    std::vector<CView*> m_views;
};
