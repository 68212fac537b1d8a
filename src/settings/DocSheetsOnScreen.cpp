#include "settings/DocSheetsOnScreen.h"

#include "framework/UiServices.h"
#include "settings/CheckWizard.h"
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

int CDocSheetsOnScreen::RunMailAssistantSheet(MailAssistantSheetData& data)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return DoMailAssistantSheet(data, m_pParent);
}
