/*
 * Carries the patrol's requests to the main window and returns its answer; a hang-up answers 0 at
 * once, before the line is down.
 */
#include "patrol/MainFrameRequests.h"

#include "framework/MessageTable.h"
#include "patrol/PatrolNotices.h"

int CMainFrameRequests::Request(int nCode, intptr_t nArg)
{
    if (nCode == KAV_COMM_HANGUP) {
        HangUpLine();
        return 0;
    }
    return static_cast<int>(SendToMain<WM_KAV_COMM>(Code{nCode}, CommArgument{nArg}));
}

int CMainFrameRequests::OpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName)
{
    return PatrolOpenSendText(pList, pEntry, pszPlaceName);
}
