#pragma once
// The patrol's requests as the real program carries them: each is sent to the
// main window as WM_KAV_COMM (wParam the code, lParam its argument) and the
// sender waits for the document's answer, except the hang-up after the logout,
// which is posted so that it is handled after every notice queued before it.

#include "patrol/PatrolRequests.h"

class CMainFrameRequests : public IPatrolRequests {
public:
    int Request(int nCode, intptr_t nArg) override;
    int OpenSendText(CItemArray* pList, CItem* pEntry, const char* pszPlaceName) override;
};
