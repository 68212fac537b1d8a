#include "patrol/MainFrameRelay.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/Messages.h"
#include "framework/UpdateHint.h"
#include "patrol/PatrolRequests.h"
#include "store/KavDoc.h"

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
        return OnComm(*doc, static_cast<int>(wParam), lParam);
    case WM_KAV_SERIALNOTIFY:
        return doc->OnSerialNotify(static_cast<int32_t>(lParam));
    case WM_KAV_STATUSTEXT:
        return OnStatusText(*doc, wParam, lParam);
    case WM_KAV_PLACEADDED:
        OnPlaceNotice(*doc, HINT_PLACE_INSERTED, wParam);
        return 0;
    case WM_KAV_PLACECHANGED:
        OnPlaceNotice(*doc, HINT_PLACE_STATE, wParam);
        return 0;
    case WM_KAV_LISTADDED:
    case WM_KAV_LISTUPDATED:
    case WM_KAV_ITEMCHANGED:
        OnListNotice(*doc, message, wParam, lParam);
        return 0;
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
        doc.SendString(reinterpret_cast<const char*>(arg));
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
    const auto* text = reinterpret_cast<const char*>(lParam);
    const std::string arg = text ? std::string(text) : std::string();
    // TODO: the event log's own handler (OnStatusText of the settings branch) takes this over.
    doc.GetEventLog().AddEventLog(static_cast<uint32_t>(wParam), arg);
    return 0;
}

void CMainFrameRelay::OnPlaceNotice(CKavDoc& doc, int32_t hint, WPARAM placeUID)
{
    CItemArray* tree = doc.GetPlaceTree();
    const int32_t index = tree->FindByUniqueID(static_cast<uint32_t>(placeUID));
    if (index < 0)
        return;  // the place left the tree before the notice came
    CUpdateHint update(tree->GetItem(index), index);
    doc.UpdateAllViews(nullptr, hint, &update);
}

void CMainFrameRelay::OnListNotice(CKavDoc& doc, uint32_t message, WPARAM index, LPARAM ownerUID)
{
    CItemArray* tree = doc.GetPlaceTree();
    const int32_t place = tree->FindByUniqueID(static_cast<uint32_t>(ownerUID));
    if (place < 0)
        return;
    CUpdateHint update(tree->GetItem(place), static_cast<int32_t>(index));
    switch (message) {
    case WM_KAV_LISTADDED:
        doc.UpdateAllViews(nullptr, HINT_ITEM_UPDATED, &update);
        break;
    case WM_KAV_LISTUPDATED:
        doc.UpdateAllViews(nullptr, HINT_ITEM_ADDED, &update);
        break;
    default:
        doc.UpdateAllViews(nullptr, HINT_MESSAGE_CHANGED, &update);
        doc.UpdateAllViews(nullptr, HINT_MESSAGE_SELECTED, &update);
        break;
    }
}
