// "予約確認してから自動巡回": the pre-patrol checks, then the reservation
// confirmation, then (on Finish) the automatic patrol. UI thread only.

#include "store/KavDoc.h"

#include "framework/UiServices.h"
#include "store/DocSheets.h"
#include "store/ItemKinds.h"

// Pairs with TakeConfirmSheet. Item 0, the root, carries the options and the handle; with no root
// those fields keep their initial values. The caller must release m_entries with
// FreeReservedMessageList.
void CKavDoc::FillConfirmSheet(ConfirmSheetData& data)
{
    data.m_pDoc = this;
    data.m_nPattern = m_nPattern;
    data.m_nPriority = m_nPriorityFilter;
    if (const CItem* root = GetItem(0)) {
        data.m_bNoLogout = (root->m_dwFlags & ROOT_STAY_LOGGED_IN) != 0;
        data.m_bGetForumList = (root->m_dwFlags & ROOT_FETCH_FORUM_LIST) != 0;
        data.m_bChangeHandle = (root->m_dwFlags & ROOT_CHANGE_HANDLE) != 0;
        data.m_strHandle = root->m_szName;
    }
    CollectReservedMessages(data.m_entries);
}

void CKavDoc::TakeConfirmSheet(const ConfirmSheetData& data)
{
    m_nPriorityFilter = data.m_nPriority;
    if (GetItem(0) == nullptr)
        return;
    // The third argument names the bit to change, so passing 0 as the second clears that option
    // and leaves the root's other flags alone.
    m_pPlaceTree->SetItemFlags(0, data.m_bNoLogout ? ROOT_STAY_LOGGED_IN : 0, ROOT_STAY_LOGGED_IN);
    m_pPlaceTree->SetItemFlags(0, data.m_bGetForumList ? ROOT_FETCH_FORUM_LIST : 0, ROOT_FETCH_FORUM_LIST);
    m_pPlaceTree->SetItemFlags(0, data.m_bChangeHandle ? ROOT_CHANGE_HANDLE : 0, ROOT_CHANGE_HANDLE);
    m_pPlaceTree->SetName(0, data.m_strHandle.c_str());
    SetModifiedFlag(true);
}

void CKavDoc::OnConfirmAndPatrol()
{
    // A login-only patrol has a thread but no automatic-patrol flag.
    if (m_pHostSession->m_bAutoPatrol || HasPatrolThread())
        return;
    SaveBeforeAndAfterPatrol();
    // The reservation check runs only once the mail check has passed.
    if (!CheckOutgoingMail() || !CheckReservationsBeforePatrol())
        return;
    IDocSheets* sheets = GetDocSheets();
    ConfirmSheetData data;
    FillConfirmSheet(data);
    // With no sheets installed the result counts as a cancel, so nothing is stored and no patrol
    // starts.
    const int result = sheets ? sheets->RunConfirmSheet(data) : IDCANCEL;
    // Freed before the cancel return so that both paths release the list; the code below reads
    // only the settings and jump indexes.
    FreeReservedMessageList(data.m_entries);
    if (result == IDCANCEL)
        return;
    // Both jumps keep the edited settings too, not just Finish.
    TakeConfirmSheet(data);
    switch (result) {
    case CONFIRM_JUMP_TO_PLACE:
        if (data.m_nJumpPlace >= 0)
            ShowPlace(data.m_nJumpPlace, -1, false);
        break;
    case CONFIRM_JUMP_TO_MESSAGE:
        if (data.m_nJumpPlace >= 0 && data.m_nJumpEntry >= 0)
            ShowPlace(data.m_nJumpPlace, data.m_nJumpEntry, false);
        break;
    case CONFIRM_FINISH:
        if (m_pConnection)
            m_pConnection->StartAutoPatrol();
        break;
    default:
        break;
    }
}
