/*
 * Opens, finds, arranges, records and closes the MDI child windows of a document. The Open methods
 * make a new frame through one of three templates, while the Show methods reuse the first matching
 * frame of the document and fall back on Open. AttachDocument puts callbacks into the document so
 * that its code can reach these windows, and CloseDocumentWindows takes them out again before
 * deleting the frames. Between sessions the windows live as FrameState records:
 * ReplayRecordedWindows turns the document's list into windows and CollectFrameStates turns
 * windows back into records.
 */
#include "shell/ShellWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "framework/CmdTarget.h"
#include "framework/qt/FramePlacement.h"
#include "framework/qt/MyChildFrame.h"
#include "platform/Codepage.h"
#include "shell/EventLogFrame.h"
#include "shell/MainMenu.h"
#include "shell/BrowserDefaults.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/TermFrame.h"
#include "shell/TextViewSetup.h"
#include "store/KavDoc.h"

namespace {

std::unique_ptr<CDocument> MakeKavDoc()
{
    return std::unique_ptr<CDocument>(CKavDoc::CreateObject());
}

}  // namespace

// The frame factories downcast without a check, so each template must only ever be given CKavDoc
// documents.
CShellWindows::CShellWindows()
    : m_browser(IDR_BROWSER_TEMPLATE, Utf8ToCp932("ﾌﾞﾗｳｻﾞ"), MakeKavDoc,
                [](CDocument& doc) -> CMyChildFrame* { return new CSplitterFrame(static_cast<CKavDoc&>(doc)); }),
      m_terminal(IDR_TERMINAL_TEMPLATE, Utf8ToCp932("ﾀｰﾐﾅﾙ"), MakeKavDoc,
                 [](CDocument& doc) -> CMyChildFrame* { return new CTermFrame(static_cast<CKavDoc&>(doc)); }),
      m_eventLog(IDR_EVENTLOG_TEMPLATE, CEventLogFrame::TitleText(), MakeKavDoc,
                 [](CDocument& doc) -> CMyChildFrame* { return new CEventLogFrame(static_cast<CKavDoc&>(doc)); })
{
    // The opener is set on the class, not on one frame, and captures this. A second CShellWindows
    // would replace it, and the destructor has to clear it so that no browser calls into a
    // destroyed object.
    CSplitterFrame::SetBrowserOpener([this](CKavDoc& doc) { return OpenBrowser(doc); });
}

CShellWindows::~CShellWindows()
{
    CSplitterFrame::SetBrowserOpener(nullptr);
}

// The area may be null: OpenBrowser then skips saving the active window's settings,
// ArrangeFirstWindows does nothing and CollectFrameStates returns just the kept records.
void CShellWindows::SetMdiArea(QMdiArea* area)
{
    m_pArea = area;
    for (CMyMultiDocTemplate* t : {&m_browser, &m_terminal, &m_eventLog})
        t->SetMdiArea(area);
}

// Each handler holds its own copy of currentDoc and asks it when the command runs, so the commands
// follow a change of document without being registered again. The handlers also capture this, so
// the target must not run them after this object is gone.
void CShellWindows::RegisterCommands(CCmdTarget& target, std::function<CKavDoc*()> currentDoc)
{
    // Disables the command while no document is open; the handlers still test for null themselves,
    // since they ask for the document anew.
    const auto needDoc = [currentDoc](CCmdUI& cmdUI) { cmdUI.Enable(currentDoc() != nullptr); };
    target.OnCommand(ID_WINDOW_BROWSER, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            ShowBrowser(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_BROWSER, needDoc);
    target.OnCommand(ID_WINDOW_NEW_BROWSER, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            OpenBrowser(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_NEW_BROWSER, needDoc);
    target.OnCommand(ID_WINDOW_EVENTLOG, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            ShowEventLog(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_EVENTLOG, needDoc);
    target.OnCommand(ID_WINDOW_NEW_EVENTLOG, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            OpenEventLog(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_NEW_EVENTLOG, needDoc);
    target.OnCommand(ID_WINDOW_TERMINAL, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            ShowTerminal(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_TERMINAL, needDoc);
    target.OnCommand(ID_WINDOW_NEW_TERMINAL, [this, currentDoc] {
        if (CKavDoc* doc = currentDoc())
            OpenTerminal(*doc);
    });
    target.OnUpdateCommand(ID_WINDOW_NEW_TERMINAL, needDoc);
}

// The callbacks keep a reference to doc and to this object, so CloseDocumentWindows must run
// before either is destroyed.
void CShellWindows::AttachDocument(CKavDoc& doc)
{
    ApplyDocumentViewSettings();
    doc.m_frameStateSource = [this, &doc] { return CollectFrameStates(doc); };
    doc.m_lineHooks.showTerminal = [this, &doc] { ShowTerminal(doc); };
    doc.m_lineHooks.minimizeTerminals = [this, &doc] { MinimizeTerminals(doc); };
}

// Afterwards neither the frames nor the callback that records them exist, so a save that should
// remember the open windows has to come first.
void CShellWindows::CloseDocumentWindows(CKavDoc& doc)
{
    doc.m_frameStateSource = nullptr;
    doc.m_lineHooks.showTerminal = nullptr;
    doc.m_lineHooks.minimizeTerminals = nullptr;
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        delete frame;
}

// ---- Opening ----

CSplitterFrame* CShellWindows::OpenBrowser(CKavDoc& doc)
{
    // A new window opens with the layout, sizes and options of the one the
    // member works in.
    if (m_pArea != nullptr && !CMyChildFrame::IsReplaying())
        if (auto* active = dynamic_cast<CSplitterFrame*>(m_pArea->activeSubWindow()))
            active->SaveSettings();
    // A failed creation stays null through the cast and is returned as null, which callers must
    // expect.
    auto* frame = static_cast<CSplitterFrame*>(m_browser.CreateNewFrame(doc));
    if (frame)
        m_browser.InitialUpdateFrame(*frame, true);
    return frame;
}

CSplitterFrame* CShellWindows::ShowBrowser(CKavDoc& doc)
{
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        if (auto* browser = dynamic_cast<CSplitterFrame*>(frame)) {
            browser->ActivateFrame();
            return browser;
        }
    return OpenBrowser(doc);
}

// Returns null when the place can't be selected, although the browser has then already been opened
// or brought forward. CShellBrowser relies on a non-null result to go on to the entry.
CSplitterFrame* CShellWindows::ShowPlace(CKavDoc& doc, int32_t index)
{
    CSplitterFrame* browser = ShowBrowser(doc);
    if (browser == nullptr || !browser->GetPlaceView()->SelectItem(index))
        return nullptr;
    browser->SetActivePane(1);
    return browser;
}

CEventLogFrame* CShellWindows::OpenEventLog(CKavDoc& doc)
{
    auto* frame = static_cast<CEventLogFrame*>(m_eventLog.CreateNewFrame(doc));
    if (frame)
        m_eventLog.InitialUpdateFrame(*frame, true);
    return frame;
}

CEventLogFrame* CShellWindows::ShowEventLog(CKavDoc& doc)
{
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        if (frame->GetFrameKind() == FRAME_KIND_EVENTLOG) {
            // Only a minimized window is given SW_RESTORE, so that a maximized one isn't asked to
            // shrink to its normal size.
            frame->ActivateFrame(frame->isMinimized() ? SW_RESTORE : -1);
            return static_cast<CEventLogFrame*>(frame);
        }
    return OpenEventLog(doc);
}

CTermFrame* CShellWindows::OpenTerminal(CKavDoc& doc)
{
    auto* frame = static_cast<CTermFrame*>(m_terminal.CreateNewFrame(doc));
    if (frame)
        m_terminal.InitialUpdateFrame(*frame, true);
    return frame;
}

CTermFrame* CShellWindows::ShowTerminal(CKavDoc& doc)
{
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        if (frame->GetFrameKind() == FRAME_KIND_TERMINAL) {
            frame->ActivateFrame(frame->isMinimized() ? SW_RESTORE : -1);
            return static_cast<CTermFrame*>(frame);
        }
    return OpenTerminal(doc);
}

// Acts on every terminal of the document, where ShowTerminal brings back just the first one found.
void CShellWindows::MinimizeTerminals(CKavDoc& doc)
{
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
        if (frame->GetFrameKind() == FRAME_KIND_TERMINAL)
            frame->showMinimized();
}

// The first windows side by side rather than stacked: the browser across the
// top, the event log and the terminal below it, each seen whole.
void CShellWindows::ArrangeFirstWindows(QWidget* browser, QWidget* log, QWidget* terminal)
{
    if (m_pArea == nullptr)
        return;
    const QRect area = m_pArea->viewport()->rect();
    // Multiplies before dividing, as 3 / 5 alone is 0 in integers. A 1001 x 600 area gives top 360
    // and half 500: the log gets 500 x 240 and the terminal 501 x 240, so the odd pixel leaves no
    // gap.
    const int top = area.height() * 3 / 5;
    const int half = area.width() / 2;
    const auto place = [](QWidget* frame, const QRect& r) {
        if (frame != nullptr && !frame->isMaximized() && !frame->isMinimized())
            frame->setGeometry(r);
    };
    place(browser, QRect(0, 0, area.width(), top));
    place(log, QRect(0, top, half, area.height() - top));
    place(terminal, QRect(half, top, area.width() - half, area.height() - top));
    if (browser != nullptr)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(browser))
            m_pArea->setActiveSubWindow(sub);
}

bool CShellWindows::ReplayRecordedWindows(CKavDoc& doc)
{
    // While this flag is set, OpenBrowser doesn't save the active browser's settings, which would
    // otherwise get in the way of the values taken from the next record.
    CMyChildFrame::SetReplaying(true);
    if (doc.m_bOpenDefaultWindows) {
        // Cleared at once, so the default set opens a single time; a later call goes on to the
        // records.
        doc.m_bOpenDefaultWindows = 0;
        CMyChildFrame::SetReplaying(false);
        CEventLogFrame* log = OpenEventLog(doc);
        CTermFrame* terminal = OpenTerminal(doc);
        CSplitterFrame* browser = OpenBrowser(doc);
        ArrangeFirstWindows(browser, log, terminal);
        return false;
    }
    // The records of windows that exist here are used up; the others stay
    // for the next save.
    for (auto it = doc.m_listFrameStates.begin(); it != doc.m_listFrameStates.end();) {
        const FrameState& record = **it;
        if (record.m_nKind != FRAME_KIND_EVENTLOG && record.m_nKind != FRAME_KIND_BROWSER &&
            record.m_nKind != FRAME_KIND_TERMINAL) {
            ++it;
            continue;
        }
        // A damaged placement is not applied: the window opens as any new one.
        FramePlacement placement;
        if (!ReadFramePlacementBytes(record.m_placement.data(), record.m_placement.size(), placement))
            placement.showCmd = 0;
        // Must come before the Open call, as the placement is meant for the next window created.
        CMyChildFrame::SetNextPlacement(placement);
        if (record.m_nKind == FRAME_KIND_BROWSER) {
            // The window builds itself from the record's values.
            TakeBrowserStateValues(BrowserStateInStoredOrder(record), GetBrowserDefaults());
            OpenBrowser(doc);
        } else if (record.m_nKind == FRAME_KIND_TERMINAL) {
            OpenTerminal(doc);
        } else {
            OpenEventLog(doc);
        }
        // Erased whether or not the window opened. Left in the list, the record would be saved a
        // second time beside the one collected from the live window.
        it = doc.m_listFrameStates.erase(it);
    }
    // Keeps the last record's placement from reaching a window the member opens later.
    CMyChildFrame::SetNextPlacement(FramePlacement{0, {}});
    CMyChildFrame::SetReplaying(false);
    return true;
}

// ---- The record of open windows ----

std::vector<FrameState> CShellWindows::CollectFrameStates(CKavDoc& doc)
{
    std::vector<FrameState> records;
    if (m_pArea) {
        int32_t counter = 1;
        for (CMyChildFrame* frame : CMyChildFrame::FramesInChildOrder(*m_pArea))
            frame->SetZOrder(counter);
        for (CMyChildFrame* frame : CMyChildFrame::FramesInChildOrder(*m_pArea)) {
            if (frame->GetDocument() == &doc && frame->GetFrameKind() != FRAME_KIND_NONE && frame->GetZOrder() > 0) {
                FrameState record;
                record.m_nKind = frame->GetFrameKind();
                const std::vector<uint8_t> bytes = MakeFramePlacementBytes(frame->GetPlacement());
                // The copy has no bounds check: the placement bytes must not be longer than the
                // record's m_placement.
                std::copy(bytes.begin(), bytes.end(), record.m_placement.begin());
                if (const auto* browser = dynamic_cast<const CSplitterFrame*>(frame))
                    SetBrowserStateFromStoredOrder(record, browser->GetBrowserState());
                records.push_back(record);
            }
            // Clears the mark on every frame, including those of other documents, so the numbers
            // last only for this call.
            frame->ClearZOrder();
        }
    }
    // Adds the records that replay didn't use. With three known kinds and one unknown in the list,
    // replay opens three windows and leaves one record, and the next save again holds four.
    for (const auto& kept : doc.m_listFrameStates)
        records.push_back(*kept);
    return records;
}
