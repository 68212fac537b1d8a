// The edits of the compose document: at text positions (each with its undo
// record) and by view points (each also detaching touched template lines and
// telling the views).

#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <tuple>

namespace {

// Where a position ends up after the range start..end was taken out.
TextPosition AfterDeletion(TextPosition pos, TextPosition start, TextPosition end)
{
    // A position at the very start of the range is untouched. The early return also leaves later
    // positions as the sole ones to be mapped.
    if (pos <= start)
        return pos;
    if (pos < end)
        return start;
    // Text behind the range in its last paragraph is joined to the start paragraph. With start at
    // offset 2 of paragraph 1 and end at offset 5 of paragraph 3, offset 9 of paragraph 3 becomes
    // 2 + 9 - 5 = 6 in paragraph 1.
    if (pos.m_nParagraph == end.m_nParagraph)
        return {start.m_nOffset + pos.m_nOffset - end.m_nOffset, start.m_nParagraph};
    // Further down the offsets stay and the paragraph index drops by the number of paragraphs
    // joined away: in the same example paragraph 6 becomes 4.
    return {pos.m_nOffset, pos.m_nParagraph - (end.m_nParagraph - start.m_nParagraph)};
}

// One reader serves all documents. Until it is set, a paste leaves the text as it is.
CComDoc::ClipboardTextReader g_clipboardReader = nullptr;

}  // namespace

// Must run after AddUndo, which stores in the record whether the document was modified before the
// edit. In the other order an undo back to the unmodified text would still leave the document
// marked as modified.
void CComDoc::Edited() { SetModifiedFlag(true); }

// ---- At text positions

int CComDoc::InsertCharAt(TextPosition& pos, uint32_t ch)
{
    // An empty document gets its first paragraph here. If that fails the edit stops with -1,
    // before a record or the modified flag is set.
    if (m_paragraphs.empty() && !InsertParagraph(0))
        return -1;
    CParagraph& para = *m_paragraphs[static_cast<size_t>(pos.m_nParagraph)];
    int kind;
    if (ch == '\n') {
        // The new paragraph is made before the old one is split, so a failure here loses no text.
        // The reference para survives the insertion because the list holds pointers to the
        // paragraphs.
        if (!InsertParagraph(pos.m_nParagraph + 1))
            return -1;
        m_paragraphs[static_cast<size_t>(pos.m_nParagraph) + 1]->SetText(para.SplitAt(pos.m_nOffset));
        pos = {0, pos.m_nParagraph + 1};
        kind = COMDOC_LINES_BELOW;
    } else {
        kind = para.InsertChar(ch, pos.m_nOffset);
    }
    // After a line break pos already names the new paragraph, but the split one above it changed
    // too, so numbering starts there.
    RenumberLines(pos.m_nParagraph - (ch == '\n' ? 1 : 0));
    // The record holds the position behind the character, because its replay is a backspace from
    // there.
    AddUndo(UNDO_CHAR_INSERTED, pos, {}, {}, ch, {});
    Edited();
    return kind;
}

int CComDoc::BackspaceAt(TextPosition& pos)
{
    // At the very start there is nothing to the left; the beep and -1 leave text, undo list and
    // modified flag alone.
    if (m_paragraphs.empty() || (pos.m_nOffset == 0 && pos.m_nParagraph == 0)) {
        Beep();
        return -1;
    }
    if (pos.m_nOffset == 0) {
        CParagraph& prev = *m_paragraphs[static_cast<size_t>(pos.m_nParagraph) - 1];
        // The old length of the upper paragraph is where the two texts meet. It has to be read
        // before Append, since it becomes the caret and the place where an undo splits them again.
        const int32_t join = prev.GetLength();
        prev.Append(GetParagraph(pos.m_nParagraph));
        RemoveParagraphs(pos.m_nParagraph, 1);
        pos = {join, pos.m_nParagraph - 1};
        AddUndo(UNDO_CHAR_BACKSPACED, pos, {}, {}, '\n', {});
        Edited();
        return COMDOC_REDRAW;
    }
    CRemovedChar removed;
    const int kind = m_paragraphs[static_cast<size_t>(pos.m_nParagraph)]->Backspace(pos.m_nOffset, removed);
    RenumberLines(pos.m_nParagraph);
    // A field code goes as a whole with one keystroke. A character record could bring back one
    // character only, so its text is kept and replayed through InsertStringAt.
    if (removed.IsFieldCode())
        AddUndo(UNDO_TEXT_DELETED, pos, {}, {}, 0, removed.m_strText);
    else
        AddUndo(UNDO_CHAR_BACKSPACED, pos, {}, {}, removed.m_nChar, {});
    Edited();
    return kind;
}

int CComDoc::DeleteCharAt(TextPosition& pos)
{
    if (m_paragraphs.empty())
        return -1;
    CParagraph& para = *m_paragraphs[static_cast<size_t>(pos.m_nParagraph)];
    if (pos.m_nOffset >= para.GetLength()) {
        if (pos.m_nParagraph + 1 >= GetParagraphCount()) {
            Beep();
            return -1;
        }
        // An offset beyond the end is pulled back to it, so that the undo record splits the joined
        // paragraph exactly at the seam.
        pos.m_nOffset = para.GetLength();
        para.Append(GetParagraph(pos.m_nParagraph + 1));
        RemoveParagraphs(pos.m_nParagraph + 1, 1);
        AddUndo(UNDO_CHAR_DELETED, pos, {}, {}, '\n', {});
        Edited();
        return COMDOC_REDRAW;
    }
    CRemovedChar removed;
    const bool linesChanged = para.DeleteCharAt(pos.m_nOffset, removed);
    RenumberLines(pos.m_nParagraph);
    // The same choice as in BackspaceAt, but with the deleted kind for a single character: its
    // replay leaves the caret before the restored character, not behind it.
    if (removed.IsFieldCode())
        AddUndo(UNDO_TEXT_DELETED, pos, {}, {}, 0, removed.m_strText);
    else
        AddUndo(UNDO_CHAR_DELETED, pos, {}, {}, removed.m_nChar, {});
    Edited();
    return linesChanged ? COMDOC_LINES_BELOW : COMDOC_LINE;
}

void CComDoc::DeleteRangeAt(TextPosition start, TextPosition end)
{
    // An empty or reversed range does nothing and leaves no record; callers put the ends in order
    // first.
    if (m_paragraphs.empty() || !(start < end))
        return;
    // Taken before anything is removed, as this text is all an undo has to restore the range from.
    std::string text = CopyRange(start, end, false);
    CParagraph& first = *m_paragraphs[static_cast<size_t>(start.m_nParagraph)];
    if (start.m_nParagraph == end.m_nParagraph) {
        first.DeleteRange(start.m_nOffset, end.m_nOffset);
    } else {
        const std::string& last = GetParagraph(end.m_nParagraph).GetText();
        // The kept head of the first paragraph and the kept tail of the last are joined before the
        // paragraphs are removed, because last refers to text inside one of them.
        first.SetText(first.GetText().substr(0, static_cast<size_t>(start.m_nOffset)) +
                      last.substr(static_cast<size_t>(end.m_nOffset)));
        // For a range from paragraph 2 to 5 this removes the three paragraphs 3, 4 and 5; what is
        // left of 5 already stands in 2.
        RemoveParagraphs(start.m_nParagraph + 1, end.m_nParagraph - start.m_nParagraph);
    }
    RenumberLines(start.m_nParagraph);
    const UndoKind kind = text.size() >= UNDO_LONG_TEXT ? UNDO_LONG_TEXT_DELETED : UNDO_TEXT_DELETED;
    AddUndo(kind, start, {}, {}, 0, std::move(text));
    Edited();
}

// Puts the first line into the paragraph at pos and each further line into a new paragraph below.
// Inserting "x", a line break and "y" between "ab" and "cd" sets "cd" aside, gives "abx" and "y",
// then appends "cd" for "ycd". The returned position is behind the "y", at offset 1.
TextPosition CComDoc::InsertStringAt(TextPosition pos, std::string_view text)
{
    if (m_paragraphs.empty() && !InsertParagraph(0))
        return pos;
    const TextPosition start = pos;
    const bool breaks = text.find_first_of("\r\n") != std::string_view::npos;
    size_t at = 0;
    std::string_view line;
    std::string inserted;
    std::string rest;
    bool first = true;
    // Lines end at CR LF, CR or LF: an LF inside a paragraph would become a
    // line break of its own only when the file is read again.
    while (NextTextLine(text, at, line)) {
        if (!first) {
            if (!InsertParagraph(pos.m_nParagraph + 1))
                break;  // the rest of the paragraph still follows below
            pos = {0, pos.m_nParagraph + 1};
            inserted += "\r\n";
        }
        CParagraph& para = *m_paragraphs[static_cast<size_t>(pos.m_nParagraph)];
        // Only a text with line breaks needs the split; a single line goes in with the text behind
        // it left in place.
        if (first && breaks)
            rest = para.SplitAt(pos.m_nOffset);
        para.InsertString(line, pos.m_nOffset);
        inserted += line;
        first = false;
    }
    // A text that ends with a line break leaves an empty last line.
    if (!text.empty() && (text.back() == '\n' || text.back() == '\r') && InsertParagraph(pos.m_nParagraph + 1)) {
        pos = {0, pos.m_nParagraph + 1};
        inserted += "\r\n";
    }
    // Appended without moving pos, so the caret and the end of the undo range stay before the old
    // text and an undo does not delete it.
    if (!rest.empty())
        m_paragraphs[static_cast<size_t>(pos.m_nParagraph)]->Append(CParagraph(std::move(rest)));
    RenumberLines(start.m_nParagraph);
    // Nothing went in, so there is no record and the modified flag stays as it was.
    if (inserted.empty())
        return pos;
    AddUndo(UNDO_TEXT_INSERTED, pos, start, pos, 0, std::move(inserted));
    Edited();
    return pos;
}

// The paragraphs of a range reach up to (not into) the returned index: a range
// that ends inside a paragraph takes that paragraph whole.
int32_t CComDoc::ParagraphRangeEnd(TextPosition& end) const
{
    // An end below the last paragraph is pulled back to the end of the text. The change reaches
    // the caller's variable, so the indent record stores the corrected end.
    if (end.m_nParagraph >= GetParagraphCount()) {
        end.m_nParagraph = GetParagraphCount() - 1;
        end.m_nOffset = GetParagraph(end.m_nParagraph).GetLength();
    }
    return end.m_nOffset != 0 ? end.m_nParagraph + 1 : end.m_nParagraph;
}

void CComDoc::IndentParagraphs(TextPosition end, int32_t startParagraph)
{
    if (m_paragraphs.empty())
        return;
    const int32_t stop = ParagraphRangeEnd(end);
    bool indented = false;
    for (int32_t p = startParagraph; p < stop; ++p) {
        CParagraph& para = *m_paragraphs[static_cast<size_t>(p)];
        int32_t offset = 0;
        // Empty paragraphs get no tab; if the range holds nothing else, no record is made.
        if (para.GetLength() > 0) {
            para.InsertChar('\t', offset);
            indented = true;
        }
    }
    // A record whose replay changes nothing would leave no record to redo.
    if (!indented)
        return;
    RenumberLines(startParagraph);
    // One record covers the whole range: its replay unindents from the start's paragraph to this
    // end. The end's offset counts only as zero or not, so the added tabs do not upset it.
    AddUndo(UNDO_INDENTED, {}, {0, startParagraph}, end, 0, {});
    Edited();
}

// Makes one record for each paragraph that had an indent, since the removed texts can differ and
// each must come back as it was.
void CComDoc::UnindentParagraphs(TextPosition end, int32_t startParagraph)
{
    if (m_paragraphs.empty())
        return;
    const int32_t stop = ParagraphRangeEnd(end);
    const bool compound = m_bCompound;
    bool first = true;
    for (int32_t p = startParagraph; p < stop; ++p) {
        std::string indent = m_paragraphs[static_cast<size_t>(p)]->TakeIndent();
        if (indent.empty())
            continue;
        // Undo runs backwards until it has replayed a record that is not chained. With paragraphs
        // 4, 5 and 6 changed, the records of 5 and 6 are chained and that of 4 is not, so one undo
        // restores 6, 5 and 4.
        if (!first)
            m_bCompound = true;  // one undo gives every paragraph its indent back
        AddUndo(UNDO_TEXT_DELETED, {0, p}, {}, {}, 0, std::move(indent));
        first = false;
    }
    // Put back to the value found, not to false: during the replay of a longer chain it is already
    // true and has to stay so.
    m_bCompound = compound;
    RenumberLines(startParagraph);
    if (!first)
        Edited();
}

// ---- By view points

bool CComDoc::TouchesTemplate(int32_t firstParagraph, int32_t lastParagraph) const
{
    // With 10 paragraphs, 2 of them head and 3 tail, the body is 2 to 6: a first index below 2 or
    // a last index from 7 on touches the template. A backspace at the start of the text passes -1,
    // which without the max would count as touching a head of no paragraphs.
    return m_pTemplate != nullptr && (std::max(0, firstParagraph) < m_nHeadParagraphs ||
                                      lastParagraph >= GetParagraphCount() - m_nTailParagraphs);
}

// Editing template lines makes them ordinary text first, so that nothing typed
// there is dropped with them.
void CComDoc::DetachIfTouched(int32_t firstParagraph, int32_t lastParagraph)
{
    if (TouchesTemplate(firstParagraph, lastParagraph))
        DetachTemplate();
}

// A kind that describes the change is sent only while the caret stays on the
// line where the edit happened (for a backspace: and moved left); a changed
// line count still redraws from that line down; anything else redraws all.
void CComDoc::SendEditHint(int kind, ViewPoint before, ViewPoint caret, bool backspace)
{
    // The edit was refused, so the views have nothing to redraw.
    if (kind < 0)
        return;
    const bool sameLine = caret.m_nLine == before.m_nLine && (!backspace || caret.m_nColumn < before.m_nColumn);
    if (sameLine)
        SendHint(kind, caret, caret.m_nLine);
    else if (kind == COMDOC_LINES_BELOW)
        SendHint(kind, caret, std::min(before.m_nLine, caret.m_nLine));
    else
        SendHint(COMDOC_REDRAW, caret, caret.m_nLine);
}

// The edits by view point share one order: turn the point into a position, detach the template if
// touched, edit, then turn the new position into the caret. The caret comes last because line
// numbers are only right again after the edit.
ViewPoint CComDoc::InsertChar(ViewPoint point, uint32_t ch)
{
    TextPosition pos = PointToPosition(point);
    // A join at either side of the typing point reaches no template paragraph,
    // but a split at its head or tail border must not take body text with it.
    DetachIfTouched(pos.m_nParagraph, pos.m_nParagraph);
    pos = PointToPosition(point);
    const int kind = InsertCharAt(pos, ch);
    const ViewPoint caret = PositionToPoint(pos);
    SendEditHint(kind, point, caret);
    return caret;
}

ViewPoint CComDoc::Backspace(ViewPoint point)
{
    TextPosition pos = PointToPosition(point);
    // At offset 0 the edit joins with the paragraph above, so that one counts as touched as well:
    // with 2 head paragraphs, a backspace at the start of paragraph 2 detaches the template.
    DetachIfTouched(pos.m_nOffset == 0 ? pos.m_nParagraph - 1 : pos.m_nParagraph, pos.m_nParagraph);
    const int kind = BackspaceAt(pos);
    const ViewPoint caret = PositionToPoint(pos);
    SendEditHint(kind, point, caret, true);
    return caret;
}

ViewPoint CComDoc::DeleteChar(ViewPoint point)
{
    TextPosition pos = PointToPosition(point);
    // Uses the same test as DeleteCharAt, so the next paragraph counts as touched exactly when the
    // delete would join it.
    const bool atEnd = !m_paragraphs.empty() && pos.m_nOffset >= GetParagraph(pos.m_nParagraph).GetLength();
    DetachIfTouched(pos.m_nParagraph, atEnd ? pos.m_nParagraph + 1 : pos.m_nParagraph);
    const int kind = DeleteCharAt(pos);
    const ViewPoint caret = PositionToPoint(pos);
    SendEditHint(kind, point, caret);
    return caret;
}

ViewPoint CComDoc::DeleteRange(ViewPoint start, ViewPoint end)
{
    TextPosition s = LocatePosition(start.m_nColumn, start.m_nLine, 0);
    TextPosition e = LocatePosition(end.m_nColumn, end.m_nLine, 1);
    // The points may come in either order, but DeleteRangeAt ignores a range whose end is before
    // its start.
    if (e < s)
        std::swap(s, e);
    DetachIfTouched(s.m_nParagraph, e.m_nParagraph);
    DeleteRangeAt(s, e);
    const ViewPoint caret = PositionToPoint(s);
    SendHint(COMDOC_REDRAW, caret, caret.m_nLine);
    return caret;
}

ViewPoint CComDoc::InsertTextBlock(ViewPoint point, std::string_view block, bool keepTemplate)
{
    // The text counts up to its first NUL; without one the whole block is used.
    block = block.substr(0, block.find('\0'));
    TextPosition pos = PointToPosition(point);
    if (block.empty())
        return point;
    // Text put into template lines would be lost with them or would shift
    // their border; keeping the template there cannot be honoured.
    (void)keepTemplate;
    DetachIfTouched(pos.m_nParagraph, pos.m_nParagraph);
    pos = InsertStringAt(PointToPosition(point), block);
    const ViewPoint caret = PositionToPoint(pos);
    SendHint(COMDOC_REDRAW, caret, point.m_nLine);
    return caret;
}

void CComDoc::SetClipboardReader(ClipboardTextReader reader) { g_clipboardReader = reader; }

ViewPoint CComDoc::PasteFromClipboard(ViewPoint point)
{
    const std::optional<std::string> text = g_clipboardReader != nullptr ? g_clipboardReader() : std::nullopt;
    return text ? InsertTextBlock(point, *text, false) : point;
}

// The field goes in as the text of its code, so one undo removes it whole.
ViewPoint CComDoc::InsertField(int kind, const std::string& format, ViewPoint point)
{
    const TextPosition pos = LocatePosition(point.m_nColumn, point.m_nLine, 0);
    DetachIfTouched(pos.m_nParagraph, pos.m_nParagraph);
    const TextPosition caret = InsertStringAt(LocatePosition(point.m_nColumn, point.m_nLine, 0),
                                              MakeFieldCode(kind, format));
    const ViewPoint at = PositionToPoint(caret);
    SendHint(COMDOC_REDRAW, at, point.m_nLine);
    return at;
}

// The block is inserted as passed and not read from the source range, so the caller must pass the
// text of that range. Returns where the moved text starts and ends afterwards.
std::pair<ViewPoint, ViewPoint> CComDoc::MoveText(ViewPoint dest, std::string_view block, ViewPoint srcStart,
                                                  ViewPoint srcEnd)
{
    TextPosition s = LocatePosition(srcStart.m_nColumn, srcStart.m_nLine, 0);
    TextPosition e = LocatePosition(srcEnd.m_nColumn, srcEnd.m_nLine, 1);
    if (e < s)
        std::swap(s, e);
    TextPosition d = LocatePosition(dest.m_nColumn, dest.m_nLine, 0);
    block = block.substr(0, block.find('\0'));
    if (block.empty() || (s <= d && d < e) || !(s < e))
        return {dest, dest};  // a drop into the moved text itself moves nothing
    if (TouchesTemplate(s.m_nParagraph, e.m_nParagraph) || TouchesTemplate(d.m_nParagraph, d.m_nParagraph)) {
        DetachTemplate();
        s = LocatePosition(srcStart.m_nColumn, srcStart.m_nLine, 0);
        e = LocatePosition(srcEnd.m_nColumn, srcEnd.m_nLine, 1);
        if (e < s)
            std::swap(s, e);
        d = LocatePosition(dest.m_nColumn, dest.m_nLine, 0);
    }
    TextPosition movedStart, movedEnd;
    const bool compound = m_bCompound;
    // The edit further down runs first, so that the positions of the other stay valid. Moving "ab"
    // in "abcdef" to offset 4 gives "abcdabef", then "cdabef"; the insertion's 4 and 6 become 2
    // and 4.
    if (d >= e) {
        const TextPosition after = InsertStringAt(d, block);
        // Set between the two edits: the second record is chained to the first, and one undo takes
        // back the whole move.
        m_bCompound = true;
        DeleteRangeAt(s, e);
        movedStart = AfterDeletion(d, s, e);
        movedEnd = AfterDeletion(after, s, e);
    } else {
        DeleteRangeAt(s, e);
        m_bCompound = true;
        movedStart = d;
        movedEnd = InsertStringAt(d, block);
    }
    m_bCompound = compound;
    const ViewPoint from = PositionToPoint(movedStart);
    SendHint(COMDOC_REDRAW, from, 0);
    return {from, PositionToPoint(movedEnd)};
}

// The shared frame of indenting and unindenting. It moves start to the beginning of its paragraph
// and returns the end of the shifted lines, so the caller can keep them selected.
ViewPoint CComDoc::ShiftLines(ViewPoint& start, ViewPoint end, void (CComDoc::*shift)(TextPosition, int32_t))
{
    const auto locate = [&] {
        return std::pair(LocatePosition(start.m_nColumn, start.m_nLine, 0), LocatePosition(end.m_nColumn, end.m_nLine, 1));
    };
    auto [s, e] = locate();
    if (TouchesTemplate(s.m_nParagraph, e.m_nParagraph)) {
        DetachTemplate();
        std::tie(s, e) = locate();
    }
    (this->*shift)(e, s.m_nParagraph);
    start = PositionToPoint({0, s.m_nParagraph});
    // The shift got its own copy of the end and added or removed no paragraphs, so the range end
    // is worked out here again. With 8 paragraphs, an end inside paragraph 4 gives the start of 5;
    // an end inside 7 gives 8, which does not exist, so the end of 7 is used.
    const int32_t next = ParagraphRangeEnd(e);
    const ViewPoint result = next < GetParagraphCount()
                                 ? PositionToPoint({0, next})
                                 : PositionToPoint({GetParagraph(next - 1).GetLength(), next - 1});
    SendHint(COMDOC_REDRAW, result, 0);
    return result;
}

ViewPoint CComDoc::IndentLines(ViewPoint& start, ViewPoint end)
{
    return ShiftLines(start, end, &CComDoc::IndentParagraphs);
}

ViewPoint CComDoc::UnindentLines(ViewPoint& start, ViewPoint end)
{
    return ShiftLines(start, end, &CComDoc::UnindentParagraphs);
}
