#include "patrol/PatrolNotices.h"

#include "framework/AppState.h"
#include "framework/Messages.h"
#include "patrol/PatrolRequests.h"
#include "patrol/SerialReader.h"
#include "store/ItemArray.h"
#include "store/TextUtil.h"

namespace {

LRESULT SendComm(int code, const void* arg)
{
    return GetApp().SendToMainWnd(WM_KAV_COMM, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(arg));
}

// The unique id of the list's owner place; 0 (which no place has) for none.
LPARAM OwnerUID(const CItemArray* list)
{
    const CItem* owner = list ? list->GetOwner() : nullptr;
    return owner ? static_cast<LPARAM>(owner->m_nUID) : 0;
}

WPARAM PlaceUID(const CItemArray* tree, int32_t index)
{
    return tree && index >= 0 && index < tree->GetCount() ? tree->GetUniqueID(index) : 0;
}

}  // namespace

void HangUpLine()
{
    GetApp().PostToMainWnd(WM_KAV_COMM, KAV_COMM_HANGUP, 0);
}

void PatrolStatus(uint32_t id)
{
    GetApp().SendToMainWnd(WM_KAV_STATUSTEXT, id, 0);
}

void PatrolStatusText(uint32_t id, const char* pszArg)
{
    GetApp().SendToMainWnd(WM_KAV_STATUSTEXT, id, reinterpret_cast<LPARAM>(pszArg));
}

void PatrolRemoveReservation(CItemArray* pList, CItem* pEntry, int32_t nIndex)
{
    ItemCursor cursor;
    cursor.m_nIndex = nIndex;
    cursor.m_pItem = pEntry;
    cursor.m_pList = pList;
    SendComm(KAV_COMM_REMOVERESERVATION, &cursor);
}

int PatrolOpenBodyFile(CItem* pPlace)
{
    return static_cast<int>(SendComm(KAV_COMM_OPENBODYFILE, pPlace));
}

int PatrolOpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName)
{
    ItemCursor cursor;
    cursor.m_pItem = pEntry;
    cursor.m_pList = pList;
    SafeStrCopyN(cursor.m_szHandle, pszPlaceName ? pszPlaceName : "", sizeof cursor.m_szHandle);
    return static_cast<int>(SendComm(KAV_COMM_OPENSENDTEXT, &cursor));
}

int PatrolSendNextLine()
{
    return static_cast<int>(SendComm(KAV_COMM_SENDNEXTLINE, nullptr));
}

void NotifyItemList(CItemArray* pList, int32_t nIndex)
{
    GetApp().PostToMainWnd(WM_KAV_LISTADDED, static_cast<WPARAM>(nIndex), OwnerUID(pList));
}

void NotifyItemView(CItemArray* pList, int32_t nIndex)
{
    GetApp().SendToMainWnd(WM_KAV_LISTUPDATED, static_cast<WPARAM>(nIndex), OwnerUID(pList));
}

void NotifyItemChanged(CItemArray* pList, int32_t nIndex)
{
    GetApp().PostToMainWnd(WM_KAV_ITEMCHANGED, static_cast<WPARAM>(nIndex), OwnerUID(pList));
}

void NotifyPlaceAdded(CItemArray* pTree, int32_t nIndex)
{
    GetApp().PostToMainWnd(WM_KAV_PLACEADDED, PlaceUID(pTree, nIndex), 0);
}

void NotifyPlaceChanged(CItemArray* pTree, int32_t nIndex)
{
    GetApp().PostToMainWnd(WM_KAV_PLACECHANGED, PlaceUID(pTree, nIndex), 0);
}

void RequestMailSort(uint32_t nMask)
{
    GetApp().SendToMainWnd(WM_KAV_MAILSORT, nMask, 0);
}

void PostPatrolStep(int32_t nResource)
{
    GetApp().PostToMainWnd(WM_KAV_PATROLSTEP, static_cast<WPARAM>(nResource), 0);
}

void PostModemConnect()
{
    GetApp().PostToMainWnd(WM_KAV_SERIALNOTIFY, 0, SERIAL_MODEM_CONNECT);
}
