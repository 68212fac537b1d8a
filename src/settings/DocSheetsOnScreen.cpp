#include "settings/DocSheetsOnScreen.h"

#include "framework/UiServices.h"
#include "settings/CheckWizard.h"
#include "settings/ImportWizard.h"
#include "settings/ConfirmPatrolWizard.h"
#include "settings/DefinitionsSheet.h"
#include "settings/HowToConnectSheet.h"
#include "settings/MailAssistPages.h"
#include "settings/MyPropertySheet.h"

int CDocSheetsOnScreen::RunDefinitionsSheet(DefinitionsSheetData& data)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return DoDefinitionsSheet(data, m_pParent);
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

int CDocSheetsOnScreen::RunImportSheet(CKavDoc& doc, int32_t place, bool canOnePlace, int32_t folder)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return RunImportWizard(doc, m_pParent, place, canOnePlace, folder);
}

int CDocSheetsOnScreen::RunMailAssistantSheet(MailAssistantSheetData& data)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return DoMailAssistantSheet(data, m_pParent);
}
