// Undo and redo of the compose document. Every edit leaves a record on the
// undo list; replaying a record runs the opposite edit, whose own record lands
// on the other list. Records of one user action after its first are chained,
// and a chain is replayed as one step.

#include "mailtext/ComDoc.h"

namespace {

// The undo list keeps at most this many records; the oldest goes first.
constexpr size_t UNDO_LIMIT = 0x1FFFFEFF;

}  // namespace

void CComDoc::AddUndo(UndoKind kind, TextPosition pos, TextPosition start, TextPosition end, uint32_t ch,
                      std::string text)
{
    CUndoRecord record;
    record.m_dwKind = kind;
    if (IsModified())
        record.m_dwKind |= UNDO_MODIFIED_BEFORE;
    if (m_bCompound || (m_bCompoundOpen && m_bCompoundStarted))
        record.m_dwKind |= UNDO_CHAINED;
    m_bCompoundStarted = m_bCompoundStarted || m_bCompoundOpen;
    record.m_pos = pos;
    record.m_start = start;
    record.m_end = end;
    record.m_nChar = ch;
    record.m_strText = std::move(text);
    if (m_bUndoing) {
        m_redo.push_back(std::move(record));
        return;
    }
    if (!m_bRedoing)
        m_redo.clear();  // a new edit discards what could be redone
    m_undo.push_back(std::move(record));
    if (m_undo.size() > UNDO_LIMIT)
        m_undo.pop_front();
}

void CComDoc::EndCompoundEdit()
{
    m_bCompoundOpen = false;
    m_bCompoundStarted = false;
}

void CComDoc::MarkRecordsModified()
{
    for (auto* list : {&m_undo, &m_redo})
        for (CUndoRecord& r : *list)
            r.m_dwKind |= UNDO_MODIFIED_BEFORE;
}

TextPosition CComDoc::Replay(const CUndoRecord& record)
{
    TextPosition pos = record.m_pos;
    switch (record.Kind()) {
    case UNDO_CHAR_INSERTED:
        BackspaceAt(pos);
        return pos;
    case UNDO_CHAR_BACKSPACED:
        InsertCharAt(pos, record.m_nChar);
        return pos;
    case UNDO_CHAR_DELETED:
        InsertCharAt(pos, record.m_nChar);
        return record.m_pos;  // the caret stays before the character, as Delete left it
    case UNDO_TEXT_INSERTED:
    case UNDO_TEXT_INSERTED_4:
        DeleteRangeAt(record.m_start, record.m_end);
        return record.m_start;
    case UNDO_TEXT_DELETED:
    case UNDO_LONG_TEXT_DELETED:
        return InsertStringAt(pos, record.m_strText);
    case UNDO_INDENTED:
        UnindentParagraphs(record.m_end, record.m_start.m_nParagraph);
        return record.m_start;
    }
    return pos;
}

std::optional<ViewPoint> CComDoc::UndoRedo(bool redo)
{
    std::deque<CUndoRecord>& list = redo ? m_redo : m_undo;
    if (list.empty())
        return std::nullopt;
    TextPosition caret;
    bool chained = true;
    while (chained && !list.empty()) {
        const CUndoRecord record = std::move(list.back());
        list.pop_back();
        (redo ? m_bRedoing : m_bUndoing) = true;
        caret = Replay(record);
        m_bUndoing = m_bRedoing = false;
        SetModifiedFlag(record.WasModifiedBefore());
        m_bCompound = true;  // the records of the rest of the chain are chained too
        chained = record.IsChained();
    }
    m_bCompound = false;
    const ViewPoint point = PositionToPoint(caret);
    SendHint(COMDOC_REDRAW, point, 0);
    return point;
}
