// The reservation-pattern dialog's operations on the document's patterns.

#include "store/KavDoc.h"

#include "platform/Codepage.h"
#include "store/DocDialogBusy.h"
#include "store/DocSheets.h"

// Edits the list of patterns, with m_nPattern as the index of the current one. The places carry
// the live assignments: SaveReservationState stores them in the current pattern and
// ApplyReservationPattern puts the current pattern back on the places. Operations that change a
// pattern mark the document as modified, and new patterns go to the end so that existing indices
// stay valid.
void CKavDoc::OnReservationPatterns()
{
    DocDialogBusy busy;
    if (!busy.Acquired())
        return;
    if (IDocSheets* sheets = GetDocSheets())
        sheets->RunReservationPatternDialog(*this);
}

void CKavDoc::SelectReservationPattern(int32_t index)
{
    if (index == m_nPattern || index < 0 || static_cast<size_t>(index) >= m_pPatterns.size())
        return;
    // Must run while m_nPattern still names the old pattern, or the old assignments would be
    // stored in the new one.
    SaveReservationState();
    m_nPattern = index;
    ApplyReservationPattern();
    SetModifiedFlag(true);
}

// The new pattern is not selected. With two patterns present it becomes the third and 2 is
// returned.
int32_t CKavDoc::AddReservationPattern()
{
    m_pPatterns.push_back(std::make_unique<CRsrvPat>(Utf8ToCp932("新しい予約ﾊﾟﾀｰﾝ")));
    SetModifiedFlag(true);
    return static_cast<int32_t>(m_pPatterns.size()) - 1;
}

int32_t CKavDoc::CopyReservationPattern(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_pPatterns.size())
        return -1;
    // A copy of the current pattern takes what the places carry now, not what
    // the pattern held when it was last left.
    SaveReservationState();
    m_pPatterns.push_back(std::make_unique<CRsrvPat>(*m_pPatterns[static_cast<size_t>(index)]));
    SetModifiedFlag(true);
    return static_cast<int32_t>(m_pPatterns.size()) - 1;
}

bool CKavDoc::DeleteReservationPattern()
{
    if (m_pPatterns.size() <= 1 || m_nPattern < 0 || static_cast<size_t>(m_nPattern) >= m_pPatterns.size())
        return false;
    m_pPatterns.erase(m_pPatterns.begin() + m_nPattern);
    // After the erase the index already names the following pattern. Only when the last one went
    // must it step back: with three patterns and 2 current, it becomes 1.
    if (static_cast<size_t>(m_nPattern) >= m_pPatterns.size())
        --m_nPattern;
    // No save comes before this, because the places still carry the assignments of the deleted
    // pattern.
    ApplyReservationPattern();
    SetModifiedFlag(true);
    return true;
}

void CKavDoc::RenameReservationPattern(int32_t index, const std::string& name)
{
    if (index < 0 || static_cast<size_t>(index) >= m_pPatterns.size())
        return;
    m_pPatterns[static_cast<size_t>(index)]->m_strName = name;
    SetModifiedFlag(true);
}
