#include "shell/MainFrame.h"

#include "shell/BrowserDefaults.h"
#include "shell/MainMenu.h"
#include "shell/SplitterFrame.h"

void CMainFrame::OnCloseView()
{
    auto* child = dynamic_cast<CMyChildFrame*>(GetActiveChild());
    if (child == nullptr)
        return;
    const FramePlacement placement = child->GetPlacement();
    const auto* browser = dynamic_cast<CSplitterFrame*>(child);
    const int pane = browser != nullptr ? browser->GetActivePane() : -1;
    child->close();
    // As at start-up: the new window takes the old one's place and does not
    // take its settings from whichever browser is active now.
    CMyChildFrame::SetReplaying(true);
    CMyChildFrame::SetNextPlacement(placement);
    if (pane >= 0)
        GetBrowserDefaults().m_nActivePane = pane;
    ExecuteCommand(ID_WINDOW_NEW_BROWSER);
    CMyChildFrame::SetReplaying(false);
}
