// The browser display sheet of a browser window: the pages start from the
// window's panes and the defaults, and OK applies what changed. A new layout
// cannot be laid over the panes in place: the main window closes this window
// and opens one with the new layout where it stood.

#include "shell/SplitterFrame.h"

#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "settings/BrowserDisplayPages.h"
#include "shell/BrowserDefaults.h"
#include "shell/MsgFrame.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"

namespace {

// The page the sheet closed on, for the next opening in this run.
int g_nBrowserDisplayPage = 0;

void FillPlacePage(CPlaceSortPage& page, const PlacePaneOptions& pane, const PlacePaneOptions& defaults)
{
    page.m_nSortKey = pane.m_nSortKey;
    page.m_bNumberFirst = pane.m_bNumberFirst;
    page.m_bMailFirst = pane.m_bMailFirst;
    page.m_bShowNumber = defaults.m_bShowNumber;
    page.m_bShowShortName = defaults.m_bShowShortName;
    page.m_bShowHidden = defaults.m_bShowHidden;
}

PlacePaneOptions PlaceOptionsOf(const CPlaceSortPage& page)
{
    PlacePaneOptions o;
    o.m_nSortKey = page.m_nSortKey;
    o.m_bNumberFirst = page.m_bNumberFirst != 0;
    o.m_bMailFirst = page.m_bMailFirst != 0;
    o.m_bShowNumber = page.m_bShowNumber != 0;
    o.m_bShowShortName = page.m_bShowShortName != 0;
    o.m_bShowHidden = page.m_bShowHidden != 0;
    return o;
}

void FillSubjectPage(CSubSortPage& page, const SubjectPaneOptions& o)
{
    page.m_nSortKey = o.m_nSortKey;
    page.m_bShowHandle = o.m_bShowHandle;
    page.m_bOfferDelete = o.m_bOfferState7;
    page.m_bDescending = o.m_bDescending;
    page.m_bShowNumber = o.m_bShowNumber;
    page.m_bShowDate = o.m_bShowDate;
    page.m_bCommentTree = o.m_bCommentTree;
    page.m_bShowSize = o.m_bShowSize;
    page.m_bShowRefCount = o.m_bShowRefCount;
    page.m_bShowID = o.m_bShowID;
    page.m_bLimit = o.m_bLimit;
    page.m_nLimitCount = o.m_nLimitCount;
}

SubjectPaneOptions SubjectOptionsOf(const CSubSortPage& page)
{
    SubjectPaneOptions o;
    o.m_nSortKey = page.m_nSortKey;
    o.m_bShowHandle = page.m_bShowHandle != 0;
    o.m_bOfferState7 = page.m_bOfferDelete != 0;
    o.m_bDescending = page.m_bDescending != 0;
    o.m_bShowNumber = page.m_bShowNumber != 0;
    o.m_bShowDate = page.m_bShowDate != 0;
    o.m_bCommentTree = page.m_bCommentTree != 0;
    o.m_bShowSize = page.m_bShowSize != 0;
    o.m_bShowRefCount = page.m_bShowRefCount != 0;
    o.m_bShowID = page.m_bShowID != 0;
    o.m_bLimit = page.m_bLimit != 0;
    o.m_nLimitCount = page.m_nLimitCount;
    return o;
}

}  // namespace

void CSplitterFrame::OnBrowserSettings()
{
    SaveSettings();
    const BrowserDefaults& defaults = GetBrowserDefaults();
    CBrowserDisplaySheet sheet(this, g_nBrowserDisplayPage);
    sheet.LayoutPage().m_nLayout = m_nLayout;
    FillPlacePage(sheet.PlacePage(), m_pPlaceView->GetOptions(), defaults.m_place);
    FillSubjectPage(sheet.SubjectPage(), m_pSubView->GetOptions());
    sheet.MessagePage().m_bHeaderBar = m_pMsgFrame->IsHeaderBarVisible();
    sheet.MessagePage().m_bToolbar = m_pMsgFrame->IsToolBarVisible();
    const int result = sheet.DoModal();
    g_nBrowserDisplayPage = sheet.GetLastActivePage();
    if (result == IDOK)
        TakeBrowserSettings(sheet);
}

void CSplitterFrame::TakeBrowserSettings(const CBrowserDisplaySheet& sheet)
{
    SaveSettings();
    BrowserDefaults& defaults = GetBrowserDefaults();
    const int32_t layout = sheet.LayoutPage().m_nLayout;
    defaults.m_place = PlaceOptionsOf(sheet.PlacePage());
    defaults.m_subject = SubjectOptionsOf(sheet.SubjectPage());
    defaults.m_bHeaderBar = sheet.MessagePage().m_bHeaderBar != 0;
    defaults.m_bToolbar = sheet.MessagePage().m_bToolbar != 0;
    if (layout >= 0 && layout != m_nLayout) {
        defaults.m_nLayout = layout;
        defaults.m_nPaneA = -1;
        defaults.m_nPaneB = -1;
        defaults.m_bZoomed = false;
        PostToMain<WM_KAV_CLOSEVIEW>();
        return;
    }
    if (!(defaults.m_place == m_pPlaceView->GetOptions())) {
        m_pPlaceView->SetOptions(defaults.m_place);
        m_pPlaceView->Rebuild();
    }
    if (!(defaults.m_subject == m_pSubView->GetOptions())) {
        m_pSubView->SetOptions(defaults.m_subject);
        m_pSubView->Rebuild();
    }
    if (defaults.m_bHeaderBar != m_pMsgFrame->IsHeaderBarVisible())
        m_pMsgFrame->ShowHeaderBar(defaults.m_bHeaderBar);
    if (defaults.m_bToolbar != m_pMsgFrame->IsToolBarVisible())
        m_pMsgFrame->ShowToolBar(defaults.m_bToolbar);
}
