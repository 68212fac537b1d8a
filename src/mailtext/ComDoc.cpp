/*
 * Loads and saves a composed text, keeps its paragraphs numbered by display line, and answers the
 * views' questions about positions, ranges and caret moves. Each paragraph stores the display line
 * it starts on, so a change in the number or height of paragraphs must be followed by
 * RenumberLines before a line is looked up. View points pass through LocatePosition to become byte
 * positions and come back through PositionToPoint. Attached template lines sit in the same
 * paragraph list, and the head and tail counts keep them out of the saved text.
 */
#include "mailtext/ComDoc.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/View.h"
#include "platform/Cp932.h"
#include "platform/WholeFile.h"
#include "store/PathUtil.h"
#include "store/ProcessSettings.h"
#include "store/ShellUtil.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr uint32_t MSG_READ_FAILED = 28730;   // "%1 ﾌｧｲﾙの読み出しに失敗しました"
constexpr uint32_t MSG_WRITE_FAILED = 28731;  // "%1 ﾌｧｲﾙの書き込みに失敗しました"

// Without UI services, as m_pUiServices may be null, the failure shows only in the caller's return
// value.
void ReportFileError(uint32_t id, const std::string& path)
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(id, MB_ICONEXCLAMATION, 0, path);
}

std::unique_ptr<CComposedText> MakeComDoc() { return std::make_unique<CComDoc>(); }

}  // namespace

CComDoc::CComDoc() = default;

CComDoc::~CComDoc()
{
    // A view that still shows the text must not keep it: the patrol removes a
    // reservation it has sent while a browser may show it.
    const std::vector<CView*> views = std::exchange(m_views, {});
    // The member list was emptied first, so a view that detaches itself during this call does not
    // change the vector being walked.
    for (CView* view : views)
        view->OnUpdate(nullptr, HINT_COMDOC_CLOSED, nullptr);
}

void CComDoc::InstallMaker() { SetComposedTextMaker(&MakeComDoc); }

// ---- File

bool CComDoc::OnNewDocument()
{
    // DeleteContents leaves no paragraph at all, so one empty paragraph follows to give the caret
    // a place to stand.
    DeleteContents();
    m_bLoadFailed = false;
    return InsertParagraph(0);
}

bool CComDoc::OnOpenDocument(const std::string& path)
{
    SetPathName(path);
    if (!IsExistingFile(path)) {
        // This also clears m_bLoadFailed, so a document whose earlier read failed can be saved
        // again once its path names no file.
        OnNewDocument();
        SetModifiedFlag(false);
        return true;
    }
    DeleteContents();
    SetModifiedFlag(true);
    // Set from each read, so a successful one lifts the refusal to save that an earlier failure
    // left behind.
    m_bLoadFailed = !ReadText(path);
    if (m_bLoadFailed) {
        // Nothing of a half-read text may reach the file: the document is empty
        // and refuses to be saved until it is read again.
        DeleteContents();
        InsertParagraph(0);
        SetModifiedFlag(false);
        ReportFileError(MSG_READ_FAILED, path);
        return false;
    }
    if (m_paragraphs.empty())
        InsertParagraph(0);
    SetModifiedFlag(false);
    return true;
}

// Every line (LF-ended, CR dropped, NUL a blank) becomes a paragraph, the one
// after the last LF too. Paragraphs from the first that holds a tab on wrap by
// columns; the earlier ones may skip that when they are short.
bool CComDoc::ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A file over the size limit is meant to end here too; nothing has been added to the
    // paragraphs yet.
    if (!ReadWholeFile(path, bytes, COMDOC_MAX_FILE_BYTES))
        return false;
    bool tabSeen = false;
    std::string line;
    const auto addLine = [&] {
        tabSeen = tabSeen || line.find('\t') != std::string::npos;
        // The flag stays set once a tab has been met, so later lines get it even if they hold no
        // tab themselves. The moved-from string has no guaranteed content, hence the clear that
        // follows.
        m_paragraphs.push_back(std::make_unique<CParagraph>(std::move(line), 0, tabSeen));
        line.clear();
    };
    for (uint8_t b : bytes) {
        if (b == '\n')
            addLine();
        else if (b == '\0')
            line += ' ';
        else if (b != '\r')
            line += static_cast<char>(b);
    }
    // The rest after the last LF counts even when empty: "a\n" gives the paragraphs "a" and "",
    // which GetText joins to "a\n" again. An empty file gives one empty paragraph.
    addLine();
    // Paragraphs were appended without their first lines; one pass at the end numbers them all.
    RenumberLines(0);
    return true;
}

bool CComDoc::OnSaveDocument(const std::string& path)
{
    // A locked text reports success although nothing is written, and its modified flag stays as it
    // was.
    if (m_bLocked)
        return true;
    if (m_bLoadFailed)
        return false;
    bool ok = true;
    // The body alone counts: attached template lines are never saved, so a
    // text that is only template lines is an empty text.
    const int32_t bodyParagraphs = GetParagraphCount() - m_nHeadParagraphs - m_nTailParagraphs;
    // An empty body is stored as no file, which OnOpenDocument reads back as an empty text. With 5
    // paragraphs, 3 in the head and 1 in the tail, the body is the single paragraph at index 3.
    if (bodyParagraphs <= 0 || (bodyParagraphs == 1 && GetParagraph(m_nHeadParagraphs).GetLength() == 0)) {
        if (IsExistingFile(path) && std::remove(path.c_str()) != 0)
            ok = false;
    } else {
        ok = WriteWholeFile(path, GetText());
    }
    if (!ok) {
        ReportFileError(MSG_WRITE_FAILED, path);
        return false;
    }
    SetModifiedFlag(false);
    MarkRecordsModified();
    return true;
}

bool CComDoc::DoFileSave() { return !GetPathName().empty() && OnSaveDocument(GetPathName()); }

// Returns to a state without paragraphs, template or undo steps; callers that go on using the
// document insert a paragraph next. The template is not owned, so its pointer is merely dropped.
// The undo lists must go too, since their records name positions in the old text.
void CComDoc::DeleteContents()
{
    m_pTemplate = nullptr;
    m_nTemplateBodyLine = m_nHeadParagraphs = m_nTailParagraphs = 0;
    m_paragraphs.clear();
    m_nTotalLines = 0;
    m_undo.clear();
    m_redo.clear();
}

// ---- Views

void CComDoc::AttachView(CView* view)
{
    // A view attached twice is kept once, so it gets a single update per hint.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CComDoc::DetachView(CView* view, bool keep)
{
    // The save runs at every detach, not just the last, and the template lines go only when no
    // view remains and keep is false.
    std::erase(m_views, view);
    DoFileSave();
    if (m_views.empty() && !keep)
        RemoveTemplate();
}

void CComDoc::SendHint(int32_t kind, ViewPoint caret, int32_t firstLine)
{
    CComDocHint hint;
    hint.m_nKind = kind;
    hint.m_nCaretColumn = caret.m_nColumn;
    hint.m_nFirstLine = firstLine;
    if (firstLine >= 0 && firstLine < m_nTotalLines) {
        const CParagraph& para = GetParagraph(ParagraphOfLine(firstLine, -1));
        hint.m_nLineCount = para.m_nFirstLine + para.GetLineCount() - firstLine;
    }
    const std::vector<CView*> views = m_views;  // a view may detach while told
    for (CView* v : views)
        v->OnUpdate(nullptr, HINT_COMDOC_EDIT, &hint);
}

void CComDoc::Beep() const
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
}

// ---- Paragraphs and lines

bool CComDoc::InsertParagraph(int32_t index, std::string text)
{
    // The limit is tested before anything changes, so a refusal leaves the paragraphs and their
    // numbering intact.
    if (m_nTotalLines >= COMDOC_MAX_LINES) {
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(1037, MB_ICONEXCLAMATION);
        return false;
    }
    index = std::clamp<int32_t>(index, 0, GetParagraphCount());
    m_paragraphs.insert(m_paragraphs.begin() + index, std::make_unique<CParagraph>(std::move(text)));
    // Starts one paragraph earlier, because the new one's first line is worked out from its
    // predecessor.
    RenumberLines(std::max(0, index - 1));
    return true;
}

// The range must lie inside the list. Removing everything is allowed here and leaves a total of 0
// lines.
void CComDoc::RemoveParagraphs(int32_t first, int32_t count)
{
    if (count <= 0)
        return;
    m_paragraphs.erase(m_paragraphs.begin() + first, m_paragraphs.begin() + first + count);
    RenumberLines(std::max(0, first - 1));
}

// The first line of the paragraph at from must already be right, unless from is 0; those behind it
// are derived in turn. Paragraphs of 2, 1 and 3 lines start at 0, 2 and 3, for a total of 6.
void CComDoc::RenumberLines(int32_t from)
{
    if (m_paragraphs.empty()) {
        m_nTotalLines = 0;
        return;
    }
    from = std::clamp<int32_t>(from, 0, GetParagraphCount() - 1);
    if (from == 0)
        m_paragraphs[0]->m_nFirstLine = 0;
    for (size_t i = static_cast<size_t>(from) + 1; i < m_paragraphs.size(); ++i)
        m_paragraphs[i]->m_nFirstLine = m_paragraphs[i - 1]->m_nFirstLine + m_paragraphs[i - 1]->GetLineCount();
    m_nTotalLines = m_paragraphs.back()->m_nFirstLine + m_paragraphs.back()->GetLineCount();
}

void CComDoc::RecalcLines()
{
    for (auto& p : m_paragraphs)
        p->Rewrap(true);
    // Wrapping anew can change any paragraph's line count, so the numbering starts over from the
    // top.
    RenumberLines(0);
}

int32_t CComDoc::ParagraphOfLine(int32_t line, int32_t hint) const
{
    const int32_t count = GetParagraphCount();
    int32_t p = hint >= 0 ? hint
                          : static_cast<int32_t>(static_cast<int64_t>(line) * count / std::max(1, m_nTotalLines));
    p = std::clamp<int32_t>(p, 0, count - 1);
    // After a guess too low this loop moves forward; after one too high it stands still and the
    // next loop moves back.
    while (p + 1 < count && m_paragraphs[static_cast<size_t>(p) + 1]->m_nFirstLine <= line)
        ++p;
    while (p > 0 && m_paragraphs[static_cast<size_t>(p)]->m_nFirstLine > line)
        --p;
    return p;
}

// ---- Queries

bool CComDoc::IsEmpty() const { return m_paragraphs.empty() || (m_paragraphs.size() == 1 && m_paragraphs[0]->GetLength() == 0); }

std::string CComDoc::GetParagraphText(int32_t index) const
{
    return index >= 0 && index < GetParagraphCount() ? GetParagraph(index).GetText() : std::string();
}

std::string CComDoc::GetText() const
{
    std::string text;
    const int32_t end = GetParagraphCount() - m_nTailParagraphs;
    for (int32_t i = m_nHeadParagraphs; i < end; ++i) {
        // LF goes between body paragraphs, not after the last, so loading the result gives the
        // same number of paragraphs.
        if (i > m_nHeadParagraphs)
            text += '\n';
        text += GetParagraph(i).GetText();
    }
    return text;
}

// A position inside a double-byte character would split it: a range's end
// takes the whole character, a start or a caret stands before it.
TextPosition CComDoc::SnapToCharacter(TextPosition pos, int mode) const
{
    const std::string& text = GetParagraph(pos.m_nParagraph).GetText();
    // With a character in bytes 4 and 5, offset 5 becomes 6 for a range's end and 4 otherwise.
    if (Cp932ByteTypeAt(text, static_cast<size_t>(pos.m_nOffset)) == CP932_TRAIL)
        pos.m_nOffset += mode == 1 ? 1 : -1;
    return pos;
}

TextPosition CComDoc::LocatePosition(int32_t column, int32_t line, int mode, int32_t paragraphHint) const
{
    if (m_nTotalLines == 0 || m_paragraphs.empty())
        return {};
    column = std::max(0, column);
    if (line >= m_nTotalLines) {
        line = m_nTotalLines - 1;
        if (mode == 1) {
            const CProcessSettings& ps = GetProcessSettings();
            // A range that ends below the text takes in the whole last line: widths of 70 and 72
            // give column 73, past either wrap limit. A start or caret keeps its column on that
            // line.
            column = static_cast<int32_t>(std::max(ps.m_nWrapWidth, ps.m_nQuoteWidth)) + 1;
        }
    }
    line = std::max(0, line);
    TextPosition pos;
    pos.m_nParagraph = ParagraphOfLine(line, paragraphHint);
    const CParagraph& para = GetParagraph(pos.m_nParagraph);
    pos.m_nOffset = std::min(para.ColumnToOffset(column, line - para.m_nFirstLine, mode), para.GetLength());
    return SnapToCharacter(pos, mode);
}

ViewPoint CComDoc::PositionToPoint(TextPosition pos) const
{
    if (m_paragraphs.empty())
        return {};
    // The paragraph index is brought into range here; the offset is handed on as it is.
    const CParagraph& para = GetParagraph(std::clamp<int32_t>(pos.m_nParagraph, 0, GetParagraphCount() - 1));
    const ColumnLine cl = para.OffsetToColumnLine(pos.m_nOffset);
    return {cl.m_nColumn, para.m_nFirstLine + cl.m_nLine};
}

TextPosition CComDoc::PointToPosition(ViewPoint& point) const
{
    if (m_paragraphs.empty()) {
        point = {};
        return {};
    }
    const TextPosition pos = LocatePosition(point.m_nColumn, point.m_nLine, -1);
    // Converting back moves the point to where the caret can stand, for instance out of the middle
    // of a double-byte character or up from below the last line.
    point = PositionToPoint(pos);
    return pos;
}

std::string CComDoc::GetDisplayLine(int32_t line) const { return GetExpandedLine(0, line); }

std::string CComDoc::GetExpandedLine(int32_t column, int32_t line) const
{
    if (line < 0 || line >= m_nTotalLines)
        return {};
    const TextPosition pos = LocatePosition(column, line, 1);
    const CParagraph& para = GetParagraph(pos.m_nParagraph);
    const ColumnLine at = para.OffsetToColumnLine(pos.m_nOffset);
    // The end of a wrapped line can share its offset with the start of the next one, so the line
    // is checked again after the conversion.
    if (para.m_nFirstLine + at.m_nLine != line)
        return {};  // the column lies past the line's end
    // The expansion gets the column where the text really starts, which may differ from the one
    // asked for.
    return ExpandTabs(at.m_nColumn, para.GetLineTextFrom(pos.m_nOffset), static_cast<int>(GetProcessSettings().m_nTabWidth));
}

bool CComDoc::IsParagraphEnd(int32_t line) const
{
    if (line < 0 || line >= m_nTotalLines)
        return false;
    const CParagraph& para = GetParagraph(ParagraphOfLine(line, -1));
    return line == para.m_nFirstLine + para.GetLineCount() - 1;
}

bool CComDoc::FindText(std::string_view text, bool matchCase) const
{
    // Paragraphs are searched one by one, so a text that spans a paragraph break is not found.
    // Attached template lines are searched as well.
    return std::any_of(m_paragraphs.begin(), m_paragraphs.end(),
                       [&](const auto& p) { return p->Contains(text, matchCase); });
}

std::string CComDoc::CopyRange(TextPosition start, TextPosition end, bool quote) const
{
    // The end is exclusive, and an empty or reversed range gives an empty string.
    if (m_paragraphs.empty() || !(start < end))
        return {};
    const std::string& mark = GetProcessSettings().m_strQuoteMark;
    const std::string& first = GetParagraph(start.m_nParagraph).GetText();
    std::string out = quote ? mark : std::string();
    if (start.m_nParagraph == end.m_nParagraph)
        return out + first.substr(static_cast<size_t>(start.m_nOffset),
                                  static_cast<size_t>(end.m_nOffset - start.m_nOffset));
    out += first.substr(static_cast<size_t>(start.m_nOffset));
    for (int32_t p = start.m_nParagraph + 1; p <= end.m_nParagraph; ++p) {
        const std::string& text = GetParagraph(p).GetText();
        const std::string piece = p == end.m_nParagraph ? text.substr(0, static_cast<size_t>(end.m_nOffset)) : text;
        out += "\r\n";
        // An empty last paragraph gets no mark: quoting "ab" and "" with ">" gives ">ab" and a
        // line break. The test looks at the whole paragraph, so a range that ends at offset 0 of a
        // filled one still gets its mark.
        if (quote && !(p == end.m_nParagraph && text.empty()))
            out += mark;
        out += piece;
    }
    return out;
}

std::string CComDoc::CopyRangeToGlobal(ViewPoint start, ViewPoint end, bool quote) const
{
    // Modes 0 and 1 widen the range at a split double-byte character, so both edges keep it whole.
    return CopyRange(LocatePosition(start.m_nColumn, start.m_nLine, 0),
                     LocatePosition(end.m_nColumn, end.m_nLine, 1), quote);
}

// ---- Caret movement

ViewPoint CComDoc::MoveByCommand(TextPosition& pos, int command) const
{
    if (m_paragraphs.empty())
        return {};
    const CParagraph& para = GetParagraph(pos.m_nParagraph);
    const bool last = pos.m_nParagraph + 1 >= GetParagraphCount();
    switch (command) {
    case CARET_NEXT_CHAR:
    case CARET_NEXT_CHAR_SELECT:
    case CARET_NEXT_WORD:
    case CARET_NEXT_WORD_SELECT: {
        const bool word = command == CARET_NEXT_WORD || command == CARET_NEXT_WORD_SELECT;
        // A false result means no step was possible inside this paragraph, so the caret goes to
        // the start of the next one; in the last paragraph it stays.
        if (!para.NextChar(pos.m_nOffset, word) && !last)
            pos = {0, pos.m_nParagraph + 1};
        break;
    }
    case CARET_PREV_CHAR:
    case CARET_PREV_CHAR_SELECT:
    case CARET_PREV_WORD:
    case CARET_PREV_WORD_SELECT: {
        const bool word = command == CARET_PREV_WORD || command == CARET_PREV_WORD_SELECT;
        // The mirror case: from a paragraph's start the caret goes behind the last byte of the one
        // before.
        if (!para.PrevChar(pos.m_nOffset, word) && pos.m_nParagraph > 0)
            pos = {GetParagraph(pos.m_nParagraph - 1).GetLength(), pos.m_nParagraph - 1};
        break;
    }
    case CARET_LINE_START:
    case CARET_LINE_START_SELECT:
        // The start of the display line, not of the paragraph: in a wrapped paragraph the caret
        // stays on its own row.
        pos.m_nOffset = para.GetLineStart(para.OffsetToColumnLine(pos.m_nOffset).m_nLine);
        break;
    case CARET_LINE_END:
    case CARET_LINE_END_SELECT:
        pos.m_nOffset = para.GetLineEnd(para.OffsetToColumnLine(pos.m_nOffset).m_nLine);
        break;
    default:
        break;
    }
    return PositionToPoint(pos);
}

// Moves by display lines. The column comes from the caller rather than from pos, and pos is
// replaced by the place reached.
ViewPoint CComDoc::MoveCaret(TextPosition& pos, int32_t column, int32_t line, int32_t pageLines, int command) const
{
    switch (command) {
    case CARET_DOWN:
    case CARET_DOWN_SELECT:
        ++line;
        break;
    case CARET_UP:
    case CARET_UP_SELECT:
        --line;
        break;
    case CARET_PAGE_DOWN:
    case CARET_PAGE_DOWN_SELECT:
        line += pageLines;
        break;
    case CARET_PAGE_UP:
    case CARET_PAGE_UP_SELECT:
        line -= pageLines;
        break;
    case CARET_TEXT_START:
    case CARET_TEXT_START_SELECT:
        pos = {};
        return {};
    case CARET_TEXT_END:
    case CARET_TEXT_END_SELECT:
        // The column still applies, so the caret lands on the last line at that column or as near
        // as the line allows.
        line = m_nTotalLines - 1;
        break;
    default:
        break;
    }
    pos = LocatePosition(column, std::max(0, line), -1, pos.m_nParagraph);
    return PositionToPoint(pos);
}
