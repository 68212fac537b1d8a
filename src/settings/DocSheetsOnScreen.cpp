/*
 * Opens the document's sheets and dialogs over the stored parent window and hands the outcome back
 * as a dialog code, with typed or changed data going through the reference arguments. In an
 * unattended run the property sheets are refused with IDCANCEL unless a sheet runner is installed,
 * while the plain dialogs are refused in any case. A caller therefore has to treat IDCANCEL as a
 * normal answer.
 */
#include "settings/DocSheetsOnScreen.h"

#include "framework/UiServices.h"
#include "settings/CheckWizard.h"
#include "settings/ImportWizard.h"
#include "settings/ConfirmPatrolWizard.h"
#include "settings/DefinitionsSheet.h"
#include "settings/HowToConnectSheet.h"
#include "settings/MailAssistPages.h"
#include "settings/MyPropertySheet.h"
#include "settings/PasswordDialogs.h"
#include "settings/RsrvPatDlg.h"
#include "store/PasswordChange.h"

int CDocSheetsOnScreen::RunDefinitionsSheet(DefinitionsSheetData& data)
{
    // An installed runner lets the sheet go ahead even when unattended; without one a modal sheet
    // would wait for an answer.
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

int CDocSheetsOnScreen::RunChangePasswordDialog(ChangePasswordRequest& request)
{
    // Sheet runners do not count here: unattended, this dialog is cancelled even when one is
    // installed.
    if (m_bUnattended)
        return IDCANCEL;
    CChangePasswordDlg dialog(m_pParent);
    dialog.m_bShort = request.m_bShort;
    dialog.m_bNoCurrent = request.m_bNoCurrent;
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    // The results move over after OK alone, so a cancelled dialog leaves the request as it was.
    // Swapping avoids a further copy of the passwords, and the request's former strings die with
    // the dialog.
    request.m_strCurrent.swap(dialog.m_strCurrent);
    request.m_strNew.swap(dialog.m_strNew);
    request.m_bAlreadyChanged = dialog.m_bAlreadyChanged;
    return IDOK;
}

int CDocSheetsOnScreen::RunConfirmPasswordDialog(std::string& text)
{
    if (m_bUnattended)
        return IDCANCEL;
    CConfirmPasswordDlg dialog(m_pParent);
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    // The caller's text changes on OK alone.
    text.swap(dialog.m_strPassword);
    return IDOK;
}

int CDocSheetsOnScreen::RunReservationPatternDialog(CKavDoc& doc)
{
    if (m_bUnattended)
        return IDCANCEL;
    CRsrvPatDlg dialog(doc, m_pParent);
    return dialog.DoModal();
}

int CDocSheetsOnScreen::RunMailAssistantSheet(MailAssistantSheetData& data)
{
    if (m_bUnattended && !CMyPropertySheet::HasRunner())
        return IDCANCEL;
    return DoMailAssistantSheet(data, m_pParent);
}
