#pragma once
// What the patrol thread (and the other line threads) tell or ask the main
// window besides the requests of IPatrolRequests: status texts, refresh notices,
// the mail sort, progress steps, the hang-up after the logout and the modem's
// "CONNECT". Any thread but the UI thread; with no main window a post does
// nothing and a send answers 0.
//
// Sent messages wait for the UI thread, so their pointers stay valid for the
// call. Posted notices carry no pointer at all: a place is named by its unique
// id (CItem::m_nUID, which survives the tree growing and never names another
// place), an entry by its index in the place's list.

#include <cstdint>

class CItem;
class CItemArray;

// KAV_COMM_HANGUP, posted: handled after every notice queued before it.
void HangUpLine();
// WM_KAV_STATUSTEXT, sent: an event-log entry from a string id and "%1".
void PatrolStatus(uint32_t id);
void PatrolStatusText(uint32_t id, const char* pszArg);

// Requests of the store's patrol services, sent through WM_KAV_COMM with a
// fresh cursor that is freed after the call.
void PatrolRemoveReservation(CItemArray* pList, CItem* pEntry, int32_t nIndex);
int PatrolOpenBodyFile(CItem* pPlace);
// TRUE when the text is open; the place name is cut to 39 bytes on a character boundary.
int PatrolOpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName);
int PatrolSendNextLine();

// Refresh notices of a list entry (the list's owner place travels as its id).
void NotifyItemList(CItemArray* pList, int32_t nIndex);     // WM_KAV_LISTADDED, posted
void NotifyItemView(CItemArray* pList, int32_t nIndex);     // WM_KAV_LISTUPDATED, sent
void NotifyItemChanged(CItemArray* pList, int32_t nIndex);  // WM_KAV_ITEMCHANGED, posted
// Refresh notices of a place of the tree.
void NotifyPlaceAdded(CItemArray* pTree, int32_t nIndex);    // WM_KAV_PLACEADDED, posted
void NotifyPlaceChanged(CItemArray* pTree, int32_t nIndex);  // WM_KAV_PLACECHANGED, posted

// WM_KAV_MAILSORT, sent: bit 0 sorts the received mail, bit 1 the sent mail.
void RequestMailSort(uint32_t nMask);
// WM_KAV_PATROLSTEP, posted: the animation the patrol bar shows.
void PostPatrolStep(int32_t nResource);
// WM_KAV_PATROLPROGRESS, posted: the places done of the places due (each at
// most 65,535), and the place of the tree the patrol goes to now (-1 none).
void PostPatrolProgress(int32_t nDone, int32_t nDue, const CItemArray* pTree, int32_t nPlace);
// The two counts as the message carries them.
intptr_t PackPatrolProgress(int32_t nDone, int32_t nDue);
void UnpackPatrolProgress(intptr_t packed, int32_t& nDone, int32_t& nDue);
// To be called by the modem dialogue when the modem answered "CONNECT" (and
// only then). On a line whose carrier cannot tell the connection the main
// window marks the line online on it; on other lines the carrier does.
void PostModemConnect();
