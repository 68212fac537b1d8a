#pragma once
// The member's child windows: the templates of the browser, terminal and event
// log windows, the window commands, and the document's record of open windows
// (put back at the next start, made again at every save).
//
// Records of windows of kinds this version does not know are kept as they were
// read and saved again after the open windows'.

#include <memory>
#include <vector>

#include "framework/qt/MyMultiDocTemplate.h"
#include "store/DocPlaceholders.h"

class CCmdTarget;
class CEventLogFrame;
class CKavDoc;
class CTermFrame;
class CMyChildFrame;
class QMdiArea;
class QWidget;

inline constexpr uint32_t IDR_BROWSER_TEMPLATE = 5;
inline constexpr uint32_t IDR_TERMINAL_TEMPLATE = 6;
inline constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;

class CSplitterFrame;

class CShellWindows {
public:
    CShellWindows();
    ~CShellWindows();
    CShellWindows(const CShellWindows&) = delete;
    CShellWindows& operator=(const CShellWindows&) = delete;

    void SetMdiArea(QMdiArea* area);
    CMyMultiDocTemplate& BrowserTemplate() { return m_browser; }
    CMyMultiDocTemplate& EventLogTemplate() { return m_eventLog; }

    // The window commands, on the application's command target.
    void RegisterCommands(CCmdTarget& target, std::function<CKavDoc*()> currentDoc);

    // A document was opened: the views take its look, and its saves record
    // its windows from now on.
    void AttachDocument(CKavDoc& doc);
    // Closes every window of the document (before it goes).
    void CloseDocumentWindows(CKavDoc& doc);

    // Puts back the windows the document recorded (the defaults after an
    // unclean close); false when it opened the defaults.
    bool ReplayRecordedWindows(CKavDoc& doc);

    // A new browser window, starting from the active browser window's state.
    CSplitterFrame* OpenBrowser(CKavDoc& doc);
    // Activates the document's first browser window, else opens one.
    CSplitterFrame* ShowBrowser(CKavDoc& doc);
    // The document's browser window (made when there is none) with the place
    // selected in its place tree, which becomes the active pane; null when the
    // place cannot be shown (gone, or hidden and hidden places not shown).
    CSplitterFrame* ShowPlace(CKavDoc& doc, int32_t index);

    // A new event log window; null when it could not be made.
    CEventLogFrame* OpenEventLog(CKavDoc& doc);
    // Activates the document's first event log window, else opens one.
    CEventLogFrame* ShowEventLog(CKavDoc& doc);

    // A new terminal window; null when it could not be made.
    CTermFrame* OpenTerminal(CKavDoc& doc);
    // Activates the document's first terminal window, else opens one.
    CTermFrame* ShowTerminal(CKavDoc& doc);
    // Minimises every terminal window of the document.
    void MinimizeTerminals(CKavDoc& doc);

    // The records of the document's open windows in the area's child order,
    // front first, then the records kept for windows that do not exist here.
    std::vector<FrameState> CollectFrameStates(CKavDoc& doc);

private:
    void ArrangeFirstWindows(QWidget* browser, QWidget* log, QWidget* terminal);

    QMdiArea* m_pArea = nullptr;
    CMyMultiDocTemplate m_browser;
    CMyMultiDocTemplate m_terminal;
    CMyMultiDocTemplate m_eventLog;
};
