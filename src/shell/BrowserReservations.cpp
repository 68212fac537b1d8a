// Going to an entry of the shown room by its number, or reserving it for the
// next patrol when the list does not hold it yet: a message to read, or in a
// library a file to download.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ServiceLink.h"

namespace {

constexpr uint32_t IDS_ASK_RESERVE_READ = 1051;      // "指定したﾒｯｾｰｼﾞは見つかりません。このﾒｯｾｰｼﾞを読む予約をしますか?"
constexpr uint32_t IDS_ASK_RESERVE_DOWNLOAD = 1084;  // "指定したﾌｧｲﾙは見つかりません。このﾌｧｲﾙのﾀﾞｳﾝﾛｰﾄﾞ予約をしますか?"
constexpr uint32_t IDS_NUMBER_NOT_FOUND = 1099;      // "指定した番号のﾒｯｾｰｼﾞは見つかりませんでした"
constexpr int32_t RESERVE_STATE_READ = 2;
constexpr int32_t RESERVE_STATE_DOWNLOAD = 4;
// Rooms above this number are the host's own (no reservation by number).
constexpr int32_t kLastReservableRoom = 20;

}  // namespace

// Sends the views one hint for a single entry: the update carries the list's owner and the entry's
// index. It reads m_pList without a check, so the caller must have a list, and the update object
// lives only until the call returns.
void CSplitterFrame::AnnounceEntry(int32_t hint, int32_t index)
{
    CUpdateHint update(m_pList->GetOwner(), index, 0);
    m_doc.UpdateAllViews(nullptr, hint, &update);
}

// Looks the number up first and makes a new entry only when that fails. True means that the entry,
// old or new, ended up selected.
bool CSplitterFrame::ReserveDownload(int32_t number, bool withoutAsking)
{
    if (!ShowListOrNew())
        return false;
    const CItem* owner = m_pList != nullptr ? m_pList->GetOwner() : nullptr;
    if (owner == nullptr || !TakesReservationsByNumber(owner->m_nKind))
        return false;
    const bool library = owner->m_nKind == KIND_LIBRARY;
    const int32_t found = m_pList->FindByNumber(number);
    // An index of 0 or less counts as not found, and the insert further down is judged by the same
    // rule.
    if (found > 0) {
        if (!m_pSubView->SelectMessage(found))
            return false;
        if (owner->m_nNumber <= kLastReservableRoom && withoutAsking) {
            m_pList->SetReservationId(found, RESERVE_STATE_DOWNLOAD);
            AnnounceEntry(HINT_ITEM_STATE, found);
        }
        return true;
    }
    CUiServices* ui = GetApp().m_pUiServices;
    // The limit itself is still reservable: a number missing from room 20 leads to the question,
    // one missing from room 21 only to the notice.
    if (owner->m_nNumber > kLastReservableRoom) {
        if (ui != nullptr)
            ui->MessageBox(IDS_NUMBER_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // With no user interface to ask, the answer counts as no, so only withoutAsking gets past this
    // point.
    if (!withoutAsking && (ui == nullptr || ui->MessageBox(library ? IDS_ASK_RESERVE_DOWNLOAD : IDS_ASK_RESERVE_READ,
                                                           MB_YESNO | MB_ICONQUESTION) != IDYES))
        return false;
    CItem entry;
    entry.m_nKind = library ? KIND_LIBRARY_FILE_FIRST : KIND_MESSAGE;
    entry.m_nNumber = number;
    entry.m_nReserve = library ? RESERVE_STATE_DOWNLOAD : RESERVE_STATE_READ;
    entry.m_ftTime = GetLocalFileTime();
    // The title is kept in code page 932, so the UTF-8 literal is converted first.
    entry.SetTitle(Utf8ToCp932(library ? "ﾀﾞｳﾝﾛｰﾄﾞ予約したﾌｧｲﾙ" : "読む予約をしたﾒｯｾｰｼﾞ").c_str());
    entry.m_nPatrol = m_doc.m_nPatrol;
    ItemCursor cursor;
    cursor.m_nIndex = 0;
    cursor.m_pItem = &entry;
    // The mask lists the same six fields that were filled in above; keep the two in step.
    cursor.m_dwMask = IM_KIND | IM_NUMBER | IM_RESERVE | IM_TIME | IM_TITLE | IM_PATROL;
    const int32_t added = m_pList->InsertFromCursor(cursor);
    if (added <= 0)
        return false;
    m_pList->m_bModified = 1;
    AnnounceEntry(HINT_ITEM_ADDED, added);
    // If the selection fails the result is false, although the new entry stays in the list.
    return m_pSubView->SelectMessage(added);
}
