#pragma once
// The document's line and patrol as the program joins them to its main window:
// the workers' requests and notices go to the line layer's relay, the patrol
// commands and the timers to the document's own operations, and the line's
// timer hooks to the main window.

#include <functional>
#include <string>

#include "patrol/MainFrameRelay.h"
#include "shell/DocumentLink.h"

class CMessageQueue;

class CPatrolLink : public CDocumentLink {
public:
    explicit CPatrolLink(CMessageQueue& queue);

    void OnDocumentOpened(CKavDoc& doc, CMainFrame& frame) override;
    bool RelayMessage(CKavDoc& doc, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnDocCommand(CKavDoc& doc, uint32_t id) override;
    void OnUpdateDocCommand(CKavDoc& doc, CCmdUI& cmdUI) override;
    void OnPatrolThreadEnd(CKavDoc& doc) override;
    void StartPatrolIfIdle(CKavDoc& doc) override;
    void OnCommTimer(CKavDoc& doc) override;
    void EndBreak(CKavDoc& doc) override;
    bool CanCloseNow(CKavDoc& doc) override;
    bool IsAutoPatrolRunning(CKavDoc& doc) override;
    bool IsLineBusy(CKavDoc& doc) override;

    // The text send's file, from the folder last used (empty: cancelled). An
    // open-file dialog unless a test puts its own.
    using TextFileChooser = std::function<std::string(const std::string& folder)>;
    static void SetTextFileChooser(TextFileChooser chooser);
    // The text send command: the line is online and no automatic patrol runs.
    static bool CanSendText(CKavDoc& doc);
    static void OnSendText(CKavDoc& doc);

private:
    CMainFrameRelay m_relay;
};
