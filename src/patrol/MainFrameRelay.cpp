/*
 * Hands each message that reaches the main window to a handler, together with the current
 * document. The constructor fills the message map with the built-in handlers through the same
 * SetMessageHandler that other parts use, so a later call replaces a built-in one. WindowProc
 * looks the message up there; a WM_KAV_COMM request goes on to OnComm, which searches a second map
 * by request code before its own switch. With no document open nothing is handled and the answer
 * is 0.
 */
#include "patrol/MainFrameRelay.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "patrol/CommRequestTable.h"
#include "store/KavDoc.h"
#include "store/NoticeHints.h"

#include <string>

CMainFrameRelay::CMainFrameRelay(CMessageQueue& queue) : CWnd(queue)
{
    SetBuiltInHandlers();
}

void CMainFrameRelay::SetBuiltInHandlers()
{
    SetMessageHandler(WM_KAV_COMM, [this](CKavDoc& doc, WPARAM w, LPARAM l) {
        return OnComm(doc, static_cast<int>(ReadW<WM_KAV_COMM>(w).value), ReadL<WM_KAV_COMM>(l).value);
    });
    SetMessageHandler(WM_KAV_SERIALNOTIFY, [](CKavDoc& doc, WPARAM, LPARAM l) -> LRESULT {
        return doc.OnSerialNotify(static_cast<int32_t>(ReadL<WM_KAV_SERIALNOTIFY>(l).value));
    });
    // The sender's text is valid only during the call: the entry keeps a copy.
    SetMessageHandler(WM_KAV_STATUSTEXT,
                      [](CKavDoc& doc, WPARAM w, LPARAM l) { return doc.GetEventLog().OnStatusText(w, l); });
    SetMessageHandler(WM_KAV_PLACEADDED, [](CKavDoc& doc, WPARAM w, LPARAM) -> LRESULT {
        BroadcastPlaceHint(doc, HINT_PLACE_INSERTED, ReadW<WM_KAV_PLACEADDED>(w));
        return 0;
    });
    SetMessageHandler(WM_KAV_PLACECHANGED, [](CKavDoc& doc, WPARAM w, LPARAM) -> LRESULT {
        BroadcastPlaceHint(doc, HINT_PLACE_STATE, ReadW<WM_KAV_PLACECHANGED>(w));
        return 0;
    });
    SetMessageHandler(WM_KAV_LISTADDED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        BroadcastEntryHint(doc, HINT_ITEM_UPDATED, ReadW<WM_KAV_LISTADDED>(w), ReadL<WM_KAV_LISTADDED>(l));
        return 0;
    });
    SetMessageHandler(WM_KAV_LISTUPDATED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        BroadcastEntryHint(doc, HINT_ITEM_ADDED, ReadW<WM_KAV_LISTUPDATED>(w), ReadL<WM_KAV_LISTUPDATED>(l));
        return 0;
    });
    // One notice raises two hints, the change first and then the selection, both with the same
    // entry and owner.
    SetMessageHandler(WM_KAV_ITEMCHANGED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        const Index entry = ReadW<WM_KAV_ITEMCHANGED>(w);
        const UniqueId owner = ReadL<WM_KAV_ITEMCHANGED>(l);
        BroadcastEntryHint(doc, HINT_MESSAGE_CHANGED, entry, owner);
        BroadcastEntryHint(doc, HINT_MESSAGE_SELECTED, entry, owner);
        return 0;
    });
}

void CMainFrameRelay::SetCommHandler(int nCode, CommHandler handler)
{
    // An empty handler is erased, not stored: WindowProc and OnComm call whatever they find, and
    // calling an empty std::function throws.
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

bool CMainFrameRelay::Handles(uint32_t message) const
{
    // ID_PATROL_END is served outside the map, so WM_COMMAND answers false here unless a handler
    // was set for it.
    return m_messageHandlers.contains(message);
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
    // The map comes first: a handler set for WM_COMMAND also receives ID_PATROL_END, and
    // m_patrolEnd is then not called.
    if (auto it = m_messageHandlers.find(message); it != m_messageHandlers.end())
        return it->second(*doc, wParam, lParam);
    // A main window built around the relay has commands of its own: only the
    // patrol's end comes here, where the relay is the main window.
    if (message == WM_COMMAND && wParam == ID_PATROL_END && m_patrolEnd)
        m_patrolEnd(*doc);
    return 0;
}

LRESULT CMainFrameRelay::OnComm(CKavDoc& doc, int nCode, LPARAM arg)
{
    // Looked up before the switch, so a handler set for KAV_COMM_HANGUP, for example, runs in
    // place of doc.HangUp.
    if (auto it = m_commHandlers.find(nCode); it != m_commHandlers.end())
        return it->second(doc, arg);
    switch (nCode) {
    case KAV_COMM_SENDTEXT:
        doc.SendString(ReadComm<KAV_COMM_SENDTEXT>({arg}).value);
        return 0;
    case KAV_COMM_OPENPORT: {
        const AccessPointRecord* ap = doc.GetHostSession().m_pAccessPoint;
        // Without an access point the port is not tried and the request answers 0, the same as for
        // a failed open.
        return ap && doc.OpenDirectPort(*ap) ? 1 : 0;
    }
    case KAV_COMM_HANGUP:
        doc.HangUp(false);
        return 0;
    default:
        return 0;
    }
}
