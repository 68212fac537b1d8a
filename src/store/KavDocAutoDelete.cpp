// The auto-delete: each place's rule says after how many days its old entries
// go to the trash or are deleted; the run over every place comes when the
// document closes, at most once per the member's interval.

#include "store/KavDoc.h"

#include "framework/UiServices.h"
#include "framework/UiThreadCall.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KindTables.h"

namespace {

constexpr int32_t FIRST_CLOSED_ROOM = 21;  // rooms above 20 are closed conferences kept by the member
constexpr FileTime FILETIME_PER_HOUR = 36000000000LL;

// The combo rows before the rules.
constexpr int32_t COMBO_DEFAULT = 0;  // "(通常)": the kind's default rule
constexpr int32_t COMBO_NONE = 1;     // "(なし)"
constexpr int32_t RULE_NONE = -1;

bool IsClosedRoom(const CItem& place)
{
    return (place.m_nKind == KIND_CONFERENCE_ROOM || place.m_nKind == KIND_PATIO_ROOM) &&
           place.m_nNumber >= FIRST_CLOSED_ROOM;
}

// The question before a run; the member's answer.
int AskBeforeRun(bool emptiesTrash, uint32_t buttons)
{
    if (emptiesTrash)
        return AskTrashQuestion("自動削除を実行してもよろしいですか? 終了後、ごみ箱は空になります。",
                                buttons | MB_ICONQUESTION, HELP_DELETE, "");
    return AskTrashQuestion("自動削除を実行してもよろしいですか?", buttons | MB_ICONQUESTION, HELP_TRASH, "");
}

}  // namespace

const CDelete* CKavDoc::GetAutoDeleteRule(const CItem* place) const
{
    if (place == nullptr || !m_bAutoDeleteOn || (place->m_dwFlags & ITEM_IN_TRASH) != 0)
        return nullptr;
    int32_t id = place->m_nDeleteRule;
    if (id == 0) {
        const int32_t kind = KindToDeleteIndex(place->m_nKind);
        if (kind < 0 || kind >= AUTO_DELETE_KIND_COUNT)
            return nullptr;
        id = m_nDefaultDeleteRule[static_cast<size_t>(kind)];
    }
    if (id <= 0)
        return nullptr;
    return m_pDeleteRules->FindById(static_cast<uint32_t>(id));
}

bool CKavDoc::CanAutoDeletePlace(CItem* place)
{
    if (GetAutoDeleteRule(place) == nullptr)
        return false;
    CItemArray* list = LoadContents(place, false);
    if (list == nullptr)
        return false;
    const bool any = list->GetCount() > 1;
    ReleaseContents(list);
    return any;
}

bool CKavDoc::AutoDeletePlace(CItem* place, bool* askOnce, bool quiet, ITrashProgress* dlg)
{
    const CDelete* rule = GetAutoDeleteRule(place);
    CItemArray* list = rule != nullptr ? LoadContents(place, false) : nullptr;
    if (list == nullptr)
        return true;
    if (list->GetCount() > 1 && askOnce != nullptr && *askOnce) {
        *askOnce = false;
        if (!quiet && m_bConfirmAutoDelete && AskBeforeRun(m_bEmptyTrashOnExit, MB_YESNO) != IDYES) {
            ReleaseContents(list);
            return false;
        }
    }
    if (dlg != nullptr)
        dlg->ShowPlace(place->m_szTitle);
    // The trash is about to be emptied anyway: entries then go at once.
    const int32_t ops = (m_bEmptyTrashOnExit || (rule->m_dwOptions & DELETE_DIRECTLY) != 0) ? APPLY_DELETE
                                                                                              : APPLY_TRASH;
    const bool result = DeleteItems(list, -1, rule->m_bKeepMarked ? SELECT_OLDER_UNMARKED : SELECT_OLDER, ops,
                                    rule->m_nDays, quiet, rule->m_bKeepComments);
    ReleaseContents(list);
    return result;
}

bool CKavDoc::AutoDeleteOnClose(bool mayRefuse)
{
    if (!m_bAutoDeleteOn)
        return true;
    const FileTime now = GetLocalFileTime();
    const FileTime interval = static_cast<FileTime>(m_nAutoDeleteHours) * FILETIME_PER_HOUR;
    // A last run in the future (the clock was put back) does not hold the next one off.
    if (m_ftAutoDelete != 0 && now - interval < m_ftAutoDelete && m_ftAutoDelete <= now)
        return true;
    if (m_bConfirmAutoDelete) {
        const int answer = AskBeforeRun(m_bEmptyTrashOnExit, MB_YESNOCANCEL);
        if (answer == IDNO)
            return true;
        if (answer != IDYES)
            return !mayRefuse;
    }
    m_ftAutoDelete = now;
    SetModifiedFlag(true);
    TrashProgressRequest request;
    request.m_op = EntryOperation{SELECT_ALL, false, m_bEmptyTrashOnExit ? APPLY_DELETE : APPLY_TRASH, -1, 0};
    request.m_bAutoDelete = true;
    if (ITrashDialogs* dialogs = GetTrashDialogs())
        dialogs->RunTrashProgress(*this, request);
    else
        TrashThreadProc(request, nullptr);
    return true;
}

bool CKavDoc::RunAutoDelete(ITrashProgress* dlg)
{
    GetTrashCancelEvent().ResetEvent();
    bool askOnce = true;
    int lastPercent = -1;
    for (int32_t i = 0;; ++i) {
        // The tree is read afresh at every step: a run may add the trash copies
        // of places.
        int32_t count = 0;
        if (!RunOnUiThread([&] {
                count = m_pPlaceTree->GetCount();
                CItem* place = i < count ? m_pPlaceTree->GetItem(i) : nullptr;
                if (place != nullptr && !IsClosedRoom(*place))
                    AutoDeletePlace(place, &askOnce, true, dlg);
            }))
            return false;
        if (i >= count)
            break;
        if (GetTrashCancelEvent().IsSet())
            return false;
        const int percent = static_cast<int>(static_cast<int64_t>(i) * 100 / count);
        if (dlg != nullptr && percent != lastPercent)
            dlg->ReportProgress(percent);
        lastPercent = percent;
    }
    if (dlg != nullptr)
        dlg->ReportProgress(100);
    return true;
}

int32_t CKavDoc::RuleComboPosToId(int32_t pos) const
{
    if (pos == COMBO_DEFAULT)
        return 0;
    if (pos == COMBO_NONE)
        return RULE_NONE;
    return static_cast<int32_t>(m_pDeleteRules->GetIdAt(pos - 2));
}

int32_t CKavDoc::RuleIdToComboPos(int32_t id) const
{
    if (id == 0)
        return COMBO_DEFAULT;
    if (id == RULE_NONE)
        return COMBO_NONE;
    return m_pDeleteRules->IndexOfId(static_cast<uint32_t>(id)) + 2;
}
