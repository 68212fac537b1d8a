#include "settings/DocSheetsOnScreen.h"

#include "framework/UiServices.h"
#include "settings/CheckWizard.h"
#include "settings/ConfirmPatrolWizard.h"
#include "settings/HowToConnectSheet.h"
#include "settings/MyPropertySheet.h"

int CDocSheetsOnScreen::RunDefinitionsSheet(DefinitionsSheetData&)
{
    // TODO(definitions sheet): its pages come with the definitions sheet.
    return IDCANCEL;
}

int CDocSheetsOnScreen::RunConnectionSheet()
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return DoConnectionSheet(m_pParent);
}

int CDocSheetsOnScreen::RunConfirmSheet(ConfirmSheetData& data)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return RunConfirmWizard(data, m_pParent);
}

int CDocSheetsOnScreen::RunFileCheckSheet(CKavDoc& doc)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return RunFileCheckWizard(doc, m_pParent);
}
