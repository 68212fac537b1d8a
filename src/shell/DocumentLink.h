#pragma once
// What the shell asks of the open document beyond the store: the line, the
// patrol and the relay of the workers' requests and notices, which the line
// and patrol layers build. The shell reaches them only through this one hook;
// the default answers are those of a document with no line and no patrol, so
// the program runs (offline) before those layers are joined in.
//
// CPatrolLink is the program's: the line layer's relay and the document's
// patrol; this base is what tests and a document without a line get.

#include <cstdint>

#include "framework/CmdTarget.h"
#include "framework/Wnd.h"

class CKavDoc;
class CMainFrame;

class CDocumentLink {
public:
    virtual ~CDocumentLink() = default;

    // A document was opened under this main window.
    virtual void OnDocumentOpened(CKavDoc& doc, CMainFrame& frame) {}

    // The main frame's private messages of the connection and the patrol
    // (WM_KAV_COMM and the notices): true when handled, with its result.
    virtual bool RelayMessage(CKavDoc& doc, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The document's commands of the line and the patrol (automatic patrol,
    // login only, skip, abort ...): true when it ran. The update handler sets
    // the state; by default they are disabled.
    virtual bool OnDocCommand(CKavDoc& doc, uint32_t id) { return false; }
    virtual void OnUpdateDocCommand(CKavDoc& doc, CCmdUI& cmdUI) { cmdUI.Enable(false); }
    // ID_PATROL_END: the patrol thread has ended.
    virtual void OnPatrolThreadEnd(CKavDoc& doc) {}
    // The command line's patrol request, once idle.
    virtual void StartPatrolIfIdle(CKavDoc& doc) {}
    // Timer 3 (every second) and timer 2 (the end of a serial break).
    virtual void OnCommTimer(CKavDoc& doc) {}
    virtual void EndBreak(CKavDoc& doc) {}

    // True while nothing keeps the document from closing: no patrol thread, no
    // automatic patrol, the line offline, no hang-up running.
    virtual bool CanCloseNow(CKavDoc& doc);
    virtual bool IsAutoPatrolRunning(CKavDoc& doc);
    // Online, dialling or hanging up.
    virtual bool IsLineBusy(CKavDoc& doc);
};
