#include "patrol/PatrolHandlers.h"

#include "patrol/MainFrameRelay.h"
#include "patrol/PatrolRequests.h"
#include "store/KavDoc.h"

void SetPatrolHandlers(CMainFrameRelay& relay)
{
    relay.SetCommHandler(KAV_COMM_NEXTAP, [](CKavDoc& doc, LPARAM) { return doc.NextAccessPoint(); });
    relay.SetCommHandler(KAV_COMM_DIALTAPI, [](CKavDoc& doc, LPARAM) { return doc.DialTapi(); });
    relay.SetCommHandler(KAV_COMM_DIALRAS, [](CKavDoc& doc, LPARAM) { return doc.DialRas(); });
    relay.SetCommHandler(KAV_COMM_RESOLVEHOST, [](CKavDoc& doc, LPARAM) { return doc.ResolveTelnetHost(); });
    relay.SetCommHandler(KAV_COMM_CONNECTTELNET, [](CKavDoc& doc, LPARAM) { return doc.ConnectTelnet(); });
    relay.SetPatrolEndHandler([](CKavDoc& doc) { doc.OnPatrolThreadEnd(); });
}
