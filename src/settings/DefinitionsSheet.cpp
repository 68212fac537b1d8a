/*
 * Builds the five-page definitions sheet over the caller's data, runs it modally and records the
 * last open page whichever way it ends.
 */
#include "settings/DefinitionsSheet.h"

#include <algorithm>

#include "settings/DefaultTemplate.h"
#include "settings/DeleteRulePages.h"
#include "settings/KeyboardPage.h"
#include "settings/SelectReserve.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"

namespace {

// Must match the AddPage calls below; it bounds the start page, so a stored 7 opens page 4.
constexpr int PAGES = 5;

}  // namespace

CDefinitionsSheet::CDefinitionsSheet(QWidget* parent, DefinitionsSheetData& data)
    : CMyPropertySheet(Tr("定義"), parent, std::clamp(data.m_nStartPage, 0, PAGES - 1))
{
    AddPage(new CSelectReserve(data));
    AddPage(new CDefaultTemplate(data));
    AddPage(new CKeyboardPage(data));
    // The rule list reports added and removed rules to the defaults page, so the two are linked
    // before either is shown.
    auto* list = new CDeleteList(data.m_rules);
    auto* defaults = new CDefaultDelete(data, *list);
    list->SetDefaultsPage(defaults);
    AddPage(list);
    AddPage(defaults);
}

int DoDefinitionsSheet(DefinitionsSheetData& data, QWidget* parent)
{
    CDefinitionsSheet sheet(parent, data);
    const int result = sheet.DoModal();
    data.m_nStartPage = sheet.GetLastActivePage();
    return result == IDOK ? IDOK : IDCANCEL;
}
