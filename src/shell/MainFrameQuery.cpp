// The main window's part of the query: the result window, made on first use
// and kept (hidden when closed) while the document stays, and the commands
// that show it, walk its results and clear the highlights.

#include "shell/MainFrame.h"

#include "framework/Hints.h"
#include "framework/qt/TextView.h"
#include "shell/MainMenu.h"
#include "shell/QueryFrame.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t ID_QUERY_NEXT_RESULT = 32997;
constexpr uint32_t ID_QUERY_PREVIOUS_RESULT = 32998;

}  // namespace

void CMainFrame::ShowQueryResults(bool refill)
{
    CKavDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    // This has to come before the test below: it sets the pointer to null when the window belonged
    // to another document, so that a new one is made for this document.
    DropQueryFrameOfOtherDocument();
    const bool made = m_pQueryFrame == nullptr;
    if (made)
        m_pQueryFrame = new CQueryFrame(*doc, this);
    // A new window's list is filled even when no refill was asked for; an existing one otherwise
    // keeps its results.
    if (made || refill)
        m_pQueryFrame->GetList()->Fill();
    m_pQueryFrame->UpdateTitle();
    if (!m_pQueryFrame->isVisible())
        m_pQueryFrame->show();
    m_pQueryFrame->raise();
    // The flag stays set when the window is hidden. The clear highlight command below resets it.
    doc->m_bSearchActive = 1;
    doc->UpdateAllViews(nullptr, HINT_REDRAW_TEXT, nullptr);
}

// The window and its list are kept, so ShowQueryResults(false) brings the same results back.
void CMainFrame::HideQueryResults()
{
    if (m_pQueryFrame)
        m_pQueryFrame->hide();
}

void CMainFrame::RefreshQueryResults()
{
    DropQueryFrameOfOtherDocument();
    if (m_pQueryFrame == nullptr)
        return;
    // The list is filled even while the window is hidden, and the window is not shown by it.
    m_pQueryFrame->GetList()->Fill();
    m_pQueryFrame->UpdateTitle();
}

bool CMainFrame::HideQueryResultsIfVisible()
{
    // False tells the caller that nothing was hidden, so that Escape can go on to the Properties
    // window.
    if (m_pQueryFrame == nullptr || !m_pQueryFrame->isVisible())
        return false;
    m_pQueryFrame->hide();
    return true;
}

// The window shows one document's results: another document (or none) takes
// it down.
void CMainFrame::DropQueryFrameOfOtherDocument()
{
    // With no current document GetDocument is null, which never equals the address of the window's
    // document, so the window goes then too.
    if (m_pQueryFrame != nullptr && &m_pQueryFrame->GetDocument() != GetDocument()) {
        delete m_pQueryFrame;
        m_pQueryFrame = nullptr;
    }
}

void CMainFrame::RegisterQueryCommands()
{
    OnCommand(ID_EDIT_QUERY_RESULTS, [this] { ShowQueryResults(false); });
    OnUpdateCommand(ID_EDIT_QUERY_RESULTS, [this](CCmdUI& cmdUI) { cmdUI.Enable(GetDocument() != nullptr); });
    // The next and previous commands and their updates all get the list through here, so none of
    // them acts on another document's results. Even an update can therefore delete the window.
    const auto list = [this]() -> CQueryListCtrl* {
        DropQueryFrameOfOtherDocument();
        return m_pQueryFrame ? m_pQueryFrame->GetList() : nullptr;
    };
    OnCommand(ID_QUERY_NEXT_RESULT, [list] {
        if (CQueryListCtrl* l = list())
            l->GoNext();
    });
    OnUpdateCommand(ID_QUERY_NEXT_RESULT, [list](CCmdUI& cmdUI) {
        CQueryListCtrl* l = list();
        cmdUI.Enable(l != nullptr && l->CanGoNext());
    });
    OnCommand(ID_QUERY_PREVIOUS_RESULT, [list] {
        if (CQueryListCtrl* l = list())
            l->GoPrevious();
    });
    OnUpdateCommand(ID_QUERY_PREVIOUS_RESULT, [list](CCmdUI& cmdUI) {
        CQueryListCtrl* l = list();
        cmdUI.Enable(l != nullptr && l->CanGoPrevious());
    });
    OnCommand(ID_EDIT_CLEAR_HIGHLIGHT, [this] {
        CKavDoc* doc = GetDocument();
        if (doc == nullptr)
            return;
        // Two highlights end together, the query's in the document and the one of the text search.
        // Both are reset before the views are told to redraw, and either one alone is enough to
        // enable the command.
        doc->m_bSearchActive = 0;
        GetTextFindState().highlightOn = false;
        doc->UpdateAllViews(nullptr, HINT_REDRAW_TEXT, nullptr);
    });
    OnUpdateCommand(ID_EDIT_CLEAR_HIGHLIGHT, [this](CCmdUI& cmdUI) {
        const CKavDoc* doc = GetDocument();
        cmdUI.Enable(doc != nullptr && (doc->m_bSearchActive != 0 || GetTextFindState().highlightOn));
    });
}
