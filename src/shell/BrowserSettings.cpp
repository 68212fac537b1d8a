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

// The pages' check boxes and the panes' options they stand for.
template <class Page, class Options>
struct OptionField {
    // The page holds a check box as an integer and the pane holds the option as a bool, so each
    // row pairs two member pointers and the copying converts between them.
    int32_t Page::*page;
    bool Options::*option;
};

// The same table serves both directions, filling the page and reading it back, so an option added
// here is carried both ways.
constexpr OptionField<CPlaceSortPage, PlacePaneOptions> kPlaceFields[] = {
    {&CPlaceSortPage::m_bNumberFirst, &PlacePaneOptions::m_bNumberFirst},
    {&CPlaceSortPage::m_bMailFirst, &PlacePaneOptions::m_bMailFirst},
    {&CPlaceSortPage::m_bShowNumber, &PlacePaneOptions::m_bShowNumber},
    {&CPlaceSortPage::m_bShowShortName, &PlacePaneOptions::m_bShowShortName},
    {&CPlaceSortPage::m_bShowHidden, &PlacePaneOptions::m_bShowHidden},
};
// The options that the place page takes from the pane; the others come from
// the defaults.
constexpr bool PlacePaneOptions::*kPlaceOptionsOfThePane[] = {&PlacePaneOptions::m_bNumberFirst,
                                                               &PlacePaneOptions::m_bMailFirst};

// The limit count is a number and has no row here; the callers copy it by themselves next to the
// call that uses this table.
constexpr OptionField<CSubSortPage, SubjectPaneOptions> kSubjectFields[] = {
    {&CSubSortPage::m_bShowHandle, &SubjectPaneOptions::m_bShowHandle},
    {&CSubSortPage::m_bOfferDelete, &SubjectPaneOptions::m_bOfferState7},
    {&CSubSortPage::m_bDescending, &SubjectPaneOptions::m_bDescending},
    {&CSubSortPage::m_bShowNumber, &SubjectPaneOptions::m_bShowNumber},
    {&CSubSortPage::m_bShowDate, &SubjectPaneOptions::m_bShowDate},
    {&CSubSortPage::m_bCommentTree, &SubjectPaneOptions::m_bCommentTree},
    {&CSubSortPage::m_bShowSize, &SubjectPaneOptions::m_bShowSize},
    {&CSubSortPage::m_bShowRefCount, &SubjectPaneOptions::m_bShowRefCount},
    {&CSubSortPage::m_bShowID, &SubjectPaneOptions::m_bShowID},
    {&CSubSortPage::m_bLimit, &SubjectPaneOptions::m_bLimit},
};

// The sort key is copied apart from the table because it is not a bool. N is deduced from the
// table, so its length is stated nowhere else.
template <class Page, class Options, size_t N>
void FillPage(Page& page, const Options& options, const OptionField<Page, Options> (&fields)[N])
{
    page.m_nSortKey = options.m_nSortKey;
    for (const auto& f : fields)
        page.*f.page = options.*f.option ? 1 : 0;
}

// The reverse of FillPage. An option with no row in the table keeps the value that a new Options
// object starts with.
template <class Page, class Options, size_t N>
Options OptionsOf(const Page& page, const OptionField<Page, Options> (&fields)[N])
{
    Options options;
    options.m_nSortKey = page.m_nSortKey;
    for (const auto& f : fields)
        options.*f.option = page.*f.page != 0;
    return options;
}

void FillPlacePage(CPlaceSortPage& page, const PlacePaneOptions& pane, const PlacePaneOptions& defaults)
{
    // Starts from the defaults and lays the pane's sort key and its two ordering options over
    // them. If the pane shows numbers but the defaults do not, the page opens with that box clear.
    PlacePaneOptions shown = defaults;
    shown.m_nSortKey = pane.m_nSortKey;
    for (bool PlacePaneOptions::*option : kPlaceOptionsOfThePane)
        shown.*option = pane.*option;
    FillPage(page, shown, kPlaceFields);
}

}  // namespace

void CSplitterFrame::OnBrowserSettings()
{
    // Comes before the defaults are read, so the pages start from whatever this call leaves in
    // them.
    SaveSettings();
    const BrowserDefaults& defaults = GetBrowserDefaults();
    CBrowserDisplaySheet sheet(this, g_nBrowserDisplayPage);
    sheet.LayoutPage().m_nLayout = m_nLayout;
    FillPlacePage(sheet.PlacePage(), m_pPlaceView->GetOptions(), defaults.m_place);
    FillPage(sheet.SubjectPage(), m_pSubView->GetOptions(), kSubjectFields);
    // Not part of kSubjectFields, so FillPage has not set it.
    sheet.SubjectPage().m_nLimitCount = m_pSubView->GetOptions().m_nLimitCount;
    sheet.MessagePage().m_bHeaderBar = m_pMsgFrame->IsHeaderBarVisible();
    sheet.MessagePage().m_bToolbar = m_pMsgFrame->IsToolBarVisible();
    const int result = sheet.DoModal();
    // Remembered whatever button closed the sheet, so a cancelled sheet also reopens on its last
    // page.
    g_nBrowserDisplayPage = sheet.GetLastActivePage();
    if (result == IDOK)
        TakeBrowserSettings(sheet);
}

void CSplitterFrame::TakeBrowserSettings(const CBrowserDisplaySheet& sheet)
{
    // Runs before the assignments below, so that the values from the sheet are the last ones
    // written to the defaults.
    SaveSettings();
    BrowserDefaults& defaults = GetBrowserDefaults();
    const int32_t layout = sheet.LayoutPage().m_nLayout;
    defaults.m_place = OptionsOf(sheet.PlacePage(), kPlaceFields);
    defaults.m_subject = OptionsOf(sheet.SubjectPage(), kSubjectFields);
    defaults.m_subject.m_nLimitCount = sheet.SubjectPage().m_nLimitCount;
    defaults.m_bHeaderBar = sheet.MessagePage().m_bHeaderBar != 0;
    defaults.m_bToolbar = sheet.MessagePage().m_bToolbar != 0;
    // A negative layout counts as no change. With layout 1 in the window, a 2 from the page takes
    // this branch, while 1 or -1 goes on to update the panes in place.
    if (layout >= 0 && layout != m_nLayout) {
        defaults.m_nLayout = layout;
        // The pane values and the zoom state are reset together with the layout, so the new layout
        // does not start with those of the old one.
        defaults.m_nPaneA = -1;
        defaults.m_nPaneB = -1;
        defaults.m_bZoomed = false;
        PostToMain<WM_KAV_CLOSEVIEW>();
        // The panes are left alone here; the other choices are already in the defaults.
        return;
    }
    // The options are compared as a whole and the pane is rebuilt only when they differ. The
    // options must be set before Rebuild is called.
    if (!(defaults.m_place == m_pPlaceView->GetOptions())) {
        m_pPlaceView->SetOptions(defaults.m_place);
        m_pPlaceView->Rebuild();
    }
    if (!(defaults.m_subject == m_pSubView->GetOptions())) {
        m_pSubView->SetOptions(defaults.m_subject);
        m_pSubView->Rebuild();
    }
    // Compared with what is visible now, not with the former default, so a bar that already stands
    // as chosen is not touched.
    if (defaults.m_bHeaderBar != m_pMsgFrame->IsHeaderBarVisible())
        m_pMsgFrame->ShowHeaderBar(defaults.m_bHeaderBar);
    if (defaults.m_bToolbar != m_pMsgFrame->IsToolBarVisible())
        m_pMsgFrame->ShowToolBar(defaults.m_bToolbar);
}
