/*
 * Runs the customise sheet over a working copy and writes it back only when the sheet ends with
 * IDOK. DoCustomize picks the start page, lets CustomizeData take the values from the document,
 * its host session and the process-wide settings, and hands that one object by reference to the
 * pages. Apply then stores the copies, rebuilds what depends on them and redraws the views. The
 * remembered page is kept at file level, so it outlasts each run.
 */
#include "settings/CustomizeSheet.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "settings/CustomizePages.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

// The page the sheet was left on, for the document that is open.
const CKavDoc* g_pPageDoc = nullptr;
int g_nPage = 0;
ViewLookMaker g_makeViewLook = nullptr;

}  // namespace

void CustomizeData::Take(const CKavDoc& doc)
{
    // The cast to the base class limits the copy to the settings part of the document.
    m_doc = static_cast<const CKavDocSettings&>(doc);
    m_process = GetProcessSettings();
    m_colours = GetTextColours();
    const HostSessionBlock& session = doc.GetHostSession();
    m_nIdleTime = session.m_dwIdleTime;
    m_nTimeoutSeconds = CKavDocSettings::GetTimeoutSeconds(session);
    m_nDelayAfterCr = session.m_dwDelayAfterCr;
    m_nSendAhead = session.m_nSendAhead;
    m_bLowerCaseFileNames = session.m_bLowerCaseFileNames;
    m_strSoundFolder = GetApp().GetModulePath();
    m_bSmoothScroll = m_process.m_bSmoothScroll != 0;
    m_bEnableMButton = m_process.m_bEnableMButton != 0;
    m_bEnablePlaceTip = m_process.m_bEnablePlaceTip != 0;
}

void CustomizeData::Apply(CKavDoc& doc) const
{
    const std::string oldDownload = doc.m_szDownPath;
    CKavDocSettings settings = m_doc;
    // Empty words are dropped, as the pages leave them.
    std::erase_if(settings.m_listHighlight, [](const HighlightWord& w) { return w.m_strWord.empty(); });
    CProcessSettings process = m_process;
    std::erase_if(process.m_listNoSplit, [](const NoSplitWord& w) { return w.m_strWord.empty(); });
    process.m_strQuoteMarkUpper = UpperAscii(process.m_strQuoteMark);
    // Counted on from the live value, not from the copy: a live generation of 4 becomes 5.
    process.m_nFontGeneration = GetProcessSettings().m_nFontGeneration + 1;
    process.m_bSmoothScroll = m_bSmoothScroll;
    process.m_bEnableMButton = m_bEnableMButton;
    process.m_bEnablePlaceTip = m_bEnablePlaceTip;
    // Asked and moved before the document takes the new settings, so its own m_szDownPath still
    // holds the old folder while the files move.
    if (settings.m_szDownPath != oldDownload &&
        SheetMessage(1233, MB_YESNO | MB_ICONINFORMATION) == IDYES)
        doc.MoveDownloadedFiles(settings.m_szDownPath);
    static_cast<CKavDocSettings&>(doc) = settings;
    GetProcessSettings() = process;
    GetTextColours() = m_colours;
    HostSessionBlock& session = doc.GetHostSession();
    session.m_dwIdleTime = m_nIdleTime;
    CKavDocSettings::SetTimeoutSeconds(session, m_nTimeoutSeconds);
    session.m_dwDelayAfterCr = m_nDelayAfterCr;
    session.m_nSendAhead = m_nSendAhead;
    session.m_bLowerCaseFileNames = m_bLowerCaseFileNames;
    doc.SetModifiedFlag(true);
    // The open composed texts wrap again by the new editor values; the shared
    // fonts are made anew before the views redraw with them.
    doc.RecalcComDocs();
    if (g_makeViewLook)
        g_makeViewLook();
    doc.CDocument::UpdateAllViews(nullptr, 0, nullptr);
}

void SetCustomizeViewLook(ViewLookMaker make)
{
    g_makeViewLook = make;
}

CCustomizeSheet::CCustomizeSheet(QWidget* parent, int startPage, CustomizeData& data)
    : CMyPropertySheet(Tr("ｶｽﾀﾏｲｽﾞ"), parent, startPage), m_data(data)
{
    // The order of these calls gives the page numbers from 0: the print page comes seventh,
    // matching CUSTOMIZE_PRINT_PAGE (6), and the last is 12. Adding or moving a page affects both
    // constants in the header.
    AddPage(new CEditorPage(data));
    AddPage(new CKinsokuPage(data));
    AddPage(new CFaceWrapPage(data));
    AddPage(new CHilitePage(data));
    AddPage(new CShowPage(data));
    AddPage(new CFontPage(data));
    AddPage(new CPrintPage(data));
    AddPage(new CLinkPage(data));
    AddPage(new CLogPage(data));
    AddPage(new CPathPage(data));
    AddPage(new CSoundPage(data));
    AddPage(new CMiscPage(data));
    AddPage(new CAdvancedPage(data));
}

int DoCustomize(CKavDoc& doc, int startPage, QWidget* parent)
{
    // Another document starts at page 0; the pointer is only compared, never followed.
    if (g_pPageDoc != &doc) {
        g_pPageDoc = &doc;
        g_nPage = 0;
    }
    // A value outside 0 to 12, such as -1, keeps the remembered page.
    if (startPage >= 0 && startPage < CUSTOMIZE_PAGE_COUNT)
        g_nPage = startPage;
    CustomizeData data;
    data.Take(doc);
    CCustomizeSheet sheet(parent, g_nPage, data);
    const int result = sheet.DoModal();
    g_nPage = sheet.GetLastActivePage();
    if (result == IDOK)
        data.Apply(doc);
    return result;
}
