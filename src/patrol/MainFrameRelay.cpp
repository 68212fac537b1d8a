#include "patrol/MainFrameRelay.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "patrol/CommRequestTable.h"
#include "store/KavDoc.h"
#include "store/NoticeHints.h"

#include <string>

CMainFrameRelay::CMainFrameRelay(CMessageQueue& queue) : CWnd(queue) {}

void CMainFrameRelay::SetCommHandler(int nCode, CommHandler handler)
{
    if (handler)
        m_commHandlers[nCode] = std::move(handler);
    else
        m_commHandlers.erase(nCode);
}

void CMainFrameRelay::SetMessageHandler(uint32_t message, MessageHandler handler)
{
    if (handler)
        m_messageHandlers[message] = std::move(handler);
    else
        m_messageHandlers.erase(message);
}

void CMainFrameRelay::SetPatrolEndHandler(std::function<void(CKavDoc& doc)> handler)
{
    m_patrolEnd = std::move(handler);
}

CKavDoc* CMainFrameRelay::CurrentDoc()
{
    return GetApp().GetCurrentDoc();
}

LRESULT CMainFrameRelay::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    CKavDoc* doc = CurrentDoc();
    if (!doc)
        return 0;
    if (auto it = m_messageHandlers.find(message); it != m_messageHandlers.end())
        return it->second(*doc, wParam, lParam);
    switch (message) {
    case WM_KAV_COMM:
        return OnComm(*doc, static_cast<int>(ReadW<WM_KAV_COMM>(wParam).value), ReadL<WM_KAV_COMM>(lParam).value);
    case WM_KAV_SERIALNOTIFY:
        return doc->OnSerialNotify(static_cast<int32_t>(ReadL<WM_KAV_SERIALNOTIFY>(lParam).value));
    case WM_KAV_STATUSTEXT:
        return OnStatusText(*doc, wParam, lParam);
    case WM_KAV_PLACEADDED:
        BroadcastPlaceHint(*doc, HINT_PLACE_INSERTED, ReadW<WM_KAV_PLACEADDED>(wParam));
        return 0;
    case WM_KAV_PLACECHANGED:
        BroadcastPlaceHint(*doc, HINT_PLACE_STATE, ReadW<WM_KAV_PLACECHANGED>(wParam));
        return 0;
    case WM_KAV_LISTADDED:
        BroadcastEntryHint(*doc, HINT_ITEM_UPDATED, ReadW<WM_KAV_LISTADDED>(wParam), ReadL<WM_KAV_LISTADDED>(lParam));
        return 0;
    case WM_KAV_LISTUPDATED:
        BroadcastEntryHint(*doc, HINT_ITEM_ADDED, ReadW<WM_KAV_LISTUPDATED>(wParam),
                           ReadL<WM_KAV_LISTUPDATED>(lParam));
        return 0;
    case WM_KAV_ITEMCHANGED: {
        const Index entry = ReadW<WM_KAV_ITEMCHANGED>(wParam);
        const UniqueId owner = ReadL<WM_KAV_ITEMCHANGED>(lParam);
        BroadcastEntryHint(*doc, HINT_MESSAGE_CHANGED, entry, owner);
        BroadcastEntryHint(*doc, HINT_MESSAGE_SELECTED, entry, owner);
        return 0;
    }
    case WM_COMMAND:
        if (wParam == ID_PATROL_END && m_patrolEnd)
            m_patrolEnd(*doc);
        return 0;
    default:
        return 0;
    }
}

LRESULT CMainFrameRelay::OnComm(CKavDoc& doc, int nCode, LPARAM arg)
{
    if (auto it = m_commHandlers.find(nCode); it != m_commHandlers.end())
        return it->second(doc, arg);
    switch (nCode) {
    case KAV_COMM_SENDTEXT:
        doc.SendString(ReadComm<KAV_COMM_SENDTEXT>({arg}).value);
        return 0;
    case KAV_COMM_OPENPORT: {
        const AccessPointRecord* ap = doc.GetHostSession().m_pAccessPoint;
        return ap && doc.OpenDirectPort(*ap) ? 1 : 0;
    }
    case KAV_COMM_HANGUP:
        doc.HangUp(false);
        return 0;
    default:
        return 0;
    }
}

LRESULT CMainFrameRelay::OnStatusText(CKavDoc& doc, WPARAM wParam, LPARAM lParam)
{
    // The sender's text is valid only during the call: the entry keeps a copy.
    return doc.GetEventLog().OnStatusText(wParam, lParam);
}
