#pragma once
// The main window's handlers for the connect step's requests and for the end of
// the patrol thread: each hands the message to the document's operation.

class CMainFrameRelay;

void SetPatrolHandlers(CMainFrameRelay& relay);
