#include "settings/DefinitionsSheet.h"

#include <algorithm>

#include "settings/DeleteRulePages.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"

namespace {

constexpr int BUILT_PAGES = 2;

int BuiltIndex(int page)
{
    return std::clamp(page - CDefinitionsSheet::FIRST_BUILT_PAGE, 0, BUILT_PAGES - 1);
}

}  // namespace

CDefinitionsSheet::CDefinitionsSheet(QWidget* parent, DefinitionsSheetData& data)
    : CMyPropertySheet(Tr("定義"), parent, BuiltIndex(data.m_nStartPage))
{
    auto* list = new CDeleteList(data.m_rules);
    auto* defaults = new CDefaultDelete(data, *list);
    list->SetDefaultsPage(defaults);
    AddPage(list);
    AddPage(defaults);
}

int CDefinitionsSheet::GetDefinitionsPage() const
{
    return FIRST_BUILT_PAGE + GetLastActivePage();
}

int DoDefinitionsSheet(DefinitionsSheetData& data, QWidget* parent)
{
    CDefinitionsSheet sheet(parent, data);
    const int result = sheet.DoModal();
    data.m_nStartPage = sheet.GetDefinitionsPage();
    return result == IDOK ? IDOK : IDCANCEL;
}
