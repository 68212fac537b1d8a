/*
 * Fills the sheet's pages from the connection settings, runs it modally and, on OK, moves the
 * values back and stores them. DoConnectionSheet first takes a SheetGuard, whose flag is shared by
 * the whole process, and holds it until it returns.
 */
#include "settings/HowToConnectSheet.h"

#include "framework/UiServices.h"
#include "patrol/ConnectionSettings.h"
#include "settings/APList.h"
#include "settings/PlaceSettings.h"
#include "settings/RedialPage.h"
#include "settings/SheetText.h"

namespace {

bool g_bGuardedSheetOpen = false;
// The page shown when the sheet last closed, while the program runs.
int g_nConnectionPage = 0;

}  // namespace

bool IsGuardedSheetOpen()
{
    return g_bGuardedSheetOpen;
}

SheetGuard::SheetGuard() : m_bAcquired(!g_bGuardedSheetOpen)
{
    if (m_bAcquired)
        g_bGuardedSheetOpen = true;
}

// Only the guard that set the flag clears it. A refused guard leaves it alone, or its end would
// unlock the sheet still open.
SheetGuard::~SheetGuard()
{
    if (m_bAcquired)
        g_bGuardedSheetOpen = false;
}

CHowToConnectSheet::CHowToConnectSheet(QWidget* parent, int startPage)
    : CMyPropertySheet(Tr("接続方法"), parent, startPage),
      m_pList(new CAPList),
      m_pPlace(new CPlaceSettings),
      m_pRedial(new CRedialPage)
{
    AddPage(m_pList);
    AddPage(m_pPlace);
    AddPage(m_pRedial);
}

int DoConnectionSheet(QWidget* parent)
{
    SheetGuard guard;
    if (!guard.Acquired())
        return IDCANCEL;
    ConnectionSettings& settings = GetConnectionSettings();
    CHowToConnectSheet sheet(parent, g_nConnectionPage);
    sheet.m_strPlaceAreaCode = settings.PlaceAreaCode;
    sheet.m_strPrefixCode = settings.PrefixCode;
    sheet.ListPage()->m_records = settings.GetList().CopyAll();
    sheet.RedialPage()->m_bRedial = settings.Redial;
    sheet.RedialPage()->m_nInterval = settings.RedialInterval;
    sheet.RedialPage()->m_nMaxCount = settings.RedialMaxCount;
    const int result = sheet.DoModal();
    // Taken before the result is tested, so Cancel remembers the page too.
    g_nConnectionPage = sheet.GetLastActivePage();
    if (result != IDOK)
        return result;
    // The same six values as loaded above; a new setting needs a line in both places.
    settings.PlaceAreaCode = sheet.m_strPlaceAreaCode;
    settings.PrefixCode = sheet.m_strPrefixCode;
    settings.GetList().Assign(sheet.ListPage()->m_records);
    settings.Redial = sheet.RedialPage()->m_bRedial;
    settings.RedialInterval = sheet.RedialPage()->m_nInterval;
    settings.RedialMaxCount = sheet.RedialPage()->m_nMaxCount;
    // Takes no arguments, so it has to follow the assignments to the settings.
    StoreConnectionSettings();
    return result;
}
