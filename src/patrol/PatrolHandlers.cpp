#include "patrol/PatrolHandlers.h"

#include "framework/Messages.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/PatrolRequests.h"
#include "store/KavDoc.h"

void SetPatrolHandlers(CMainFrameRelay& relay)
{
    relay.SetCommHandler(KAV_COMM_NEXTAP, [](CKavDoc& doc, LPARAM) { return doc.NextAccessPoint(); });
    relay.SetCommHandler(KAV_COMM_DIALTAPI, [](CKavDoc& doc, LPARAM) { return doc.DialTapi(); });
    relay.SetCommHandler(KAV_COMM_DIALRAS, [](CKavDoc& doc, LPARAM) { return doc.DialRas(); });
    relay.SetPatrolEndHandler([](CKavDoc& doc) { doc.OnPatrolThreadEnd(); });
    relay.SetMessageHandler(WM_KAV_XFERNOTIFY, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        return doc.OnTransferNotify(w, l);
    });
    SetTelnetHandlers(relay);
}

void SetTelnetHandlers(CMainFrameRelay& relay)
{
    relay.SetCommHandler(KAV_COMM_RESOLVEHOST, [](CKavDoc& doc, LPARAM) -> LRESULT {
        const AccessPointRecord* ap = doc.GetHostSession().m_pAccessPoint;
        return ap && doc.ResolveTelnetHost(ap->TelnetName, ap->TelnetPort) ? 1 : 0;
    });
    relay.SetCommHandler(KAV_COMM_CONNECTTELNET, [](CKavDoc& doc, LPARAM) -> LRESULT {
        return doc.ConnectTelnet(doc.GetHostSession().m_pAccessPoint) ? 1 : 0;
    });
    relay.SetCommHandler(KAV_COMM_RECONNECT, [](CKavDoc& doc, LPARAM) -> LRESULT { return doc.Reconnect() ? 1 : 0; });
    relay.SetCommHandler(KAV_COMM_CLEANUPWINSOCK, [](CKavDoc& doc, LPARAM) -> LRESULT {
        doc.CleanupWinsock();
        return 0;
    });
    // The main window answers every socket notice with 1, whoever's it was.
    relay.SetMessageHandler(WM_KAV_SOCKET, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnSocketNotice(w, l);
        return 1;
    });
    relay.SetMessageHandler(WM_KAV_HOSTRESOLVED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnHostResolved(w, l);
        return 0;
    });
    relay.SetMessageHandler(WM_KAV_SERVRESOLVED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnServiceResolved(w, l);
        return 0;
    });
}
