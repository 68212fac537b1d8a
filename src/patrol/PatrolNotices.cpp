/*
 * Turns calls from the line threads into typed messages for the main window. Requests that need an
 * answer or lend a pointer are sent, so the caller waits; most refresh notices are posted and name
 * their place by unique id, because the tree may have changed by the time they are handled.
 */
#include "patrol/PatrolNotices.h"

#include "framework/MessageTable.h"
#include "patrol/CommRequestTable.h"
#include "patrol/SerialReader.h"
#include "store/ItemArray.h"
#include "store/TextUtil.h"

namespace {

// The unique id of the list's owner place; 0 (which no place has) for none.
UniqueId OwnerUID(const CItemArray* list)
{
    const CItem* owner = list ? list->GetOwner() : nullptr;
    return {owner ? owner->m_nUID : 0};
}

// An index outside the tree, such as -1 for no place, gives id 0 instead of a read out of range.
UniqueId PlaceUID(const CItemArray* tree, int32_t index)
{
    return {tree && index >= 0 && index < tree->GetCount() ? tree->GetUniqueID(index) : 0};
}

}  // namespace

void HangUpLine()
{
    PostComm<KAV_COMM_HANGUP>();
}

void PatrolStatus(uint32_t id)
{
    SendToMain<WM_KAV_STATUSTEXT>(Code{id});
}

void PatrolStatusText(uint32_t id, const char* pszArg)
{
    SendToMain<WM_KAV_STATUSTEXT>(Code{id}, Pointer<const char>{pszArg});
}

void PatrolRemoveReservation(CItemArray* pList, CItem* pEntry, int32_t nIndex)
{
    // The cursor may live on the stack because SendComm returns only after the request has been
    // handled; a posted request would find it gone.
    ItemCursor cursor;
    cursor.m_nIndex = nIndex;
    cursor.m_pItem = pEntry;
    cursor.m_pList = pList;
    SendComm<KAV_COMM_REMOVERESERVATION>({&cursor});
}

int PatrolOpenBodyFile(CItem* pPlace)
{
    return static_cast<int>(SendComm<KAV_COMM_OPENBODYFILE>({pPlace}));
}

int PatrolOpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName)
{
    ItemCursor cursor;
    cursor.m_pItem = pEntry;
    cursor.m_pList = pList;
    SafeStrCopyN(cursor.m_szHandle, pszPlaceName ? pszPlaceName : "", sizeof cursor.m_szHandle);
    return static_cast<int>(SendComm<KAV_COMM_OPENSENDTEXT>({&cursor}));
}

int PatrolSendNextLine()
{
    return static_cast<int>(SendComm<KAV_COMM_SENDNEXTLINE>());
}

void NotifyItemList(CItemArray* pList, int32_t nIndex)
{
    PostToMain<WM_KAV_LISTADDED>(Index{nIndex}, OwnerUID(pList));
}

void NotifyItemView(CItemArray* pList, int32_t nIndex)
{
    SendToMain<WM_KAV_LISTUPDATED>(Index{nIndex}, OwnerUID(pList));
}

void NotifyItemChanged(CItemArray* pList, int32_t nIndex)
{
    PostToMain<WM_KAV_ITEMCHANGED>(Index{nIndex}, OwnerUID(pList));
}

void NotifyPlaceAdded(CItemArray* pTree, int32_t nIndex)
{
    PostToMain<WM_KAV_PLACEADDED>(PlaceUID(pTree, nIndex));
}

void NotifyPlaceChanged(CItemArray* pTree, int32_t nIndex)
{
    PostToMain<WM_KAV_PLACECHANGED>(PlaceUID(pTree, nIndex));
}

void RequestMailSort(uint32_t nMask)
{
    SendToMain<WM_KAV_MAILSORT>(Code{nMask});
}

// Puts the done count in the upper 16 bits and the due count in the lower: 3 of 12 becomes 3 *
// 65536 + 12 = 196620. Clamping keeps one count from spilling into the other, so 70000 travels as
// 65535.
intptr_t PackPatrolProgress(int32_t nDone, int32_t nDue)
{
    const auto clamp16 = [](int32_t v) { return static_cast<intptr_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
    return clamp16(nDone) << 16 | clamp16(nDue);
}

void UnpackPatrolProgress(intptr_t packed, int32_t& nDone, int32_t& nDue)
{
    // The mask is needed after the shift: where intptr_t has 32 bits, a done count from 32768 up
    // makes the value negative and the shift fills in sign bits.
    nDone = static_cast<int32_t>((packed >> 16) & 0xFFFF);
    nDue = static_cast<int32_t>(packed & 0xFFFF);
}

void PostPatrolProgress(int32_t nDone, int32_t nDue, const CItemArray* pTree, int32_t nPlace)
{
    PostToMain<WM_KAV_PATROLPROGRESS>(Code{PackPatrolProgress(nDone, nDue)}, PlaceUID(pTree, nPlace));
}

void PostPatrolStep(int32_t nResource)
{
    PostToMain<WM_KAV_PATROLSTEP>(Code{nResource});
}

void PostModemConnect()
{
    PostToMain<WM_KAV_SERIALNOTIFY>({}, Code{SERIAL_MODEM_CONNECT});
}
