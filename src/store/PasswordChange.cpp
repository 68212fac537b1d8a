/*
 * Runs a password change as a chain of steps, where the first refusal or mismatch returns false
 * before the caller's texts are touched. AskNewPassword only fills the request;
 * ChangeMaintenancePassword then stores the new text as the current or the reserved password.
 */
#include "store/PasswordChange.h"

#include "framework/AppState.h"
#include "framework/SecretText.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "store/DocSheets.h"

namespace {

constexpr uint32_t IDS_CHANGE_ALREADY_RESERVED = 18303;
constexpr uint32_t IDS_WRONG_PASSWORD = 28685;

int Ask(uint32_t id, uint32_t style)
{
    CUiServices* ui = GetApp().m_pUiServices;
    // Without a user interface the answer is IDCANCEL, so a question counts as declined.
    return ui != nullptr ? ui->MessageBox(id, style) : IDCANCEL;
}

bool Refuse()
{
    Ask(IDS_WRONG_PASSWORD, MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

ChangePasswordRequest::~ChangePasswordRequest()
{
    WipeSecret(m_strCurrent);
    WipeSecret(m_strNew);
}

bool AskNewPassword(bool changePending, ChangePasswordRequest& request,
                    const std::function<bool(std::string_view typed)>& isCurrent)
{
    IDocSheets* sheets = GetDocSheets();
    if (sheets == nullptr)
        return false;
    if (changePending && Ask(IDS_CHANGE_ALREADY_RESERVED, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    if (sheets->RunChangePasswordDialog(request) != IDOK)
        return false;
    if (!request.m_bNoCurrent && !isCurrent(request.m_strCurrent))
        return Refuse();
    CSecretText confirmation;
    if (sheets->RunConfirmPasswordDialog(confirmation.Get()) != IDOK)
        return false;
    if (!SecretEquals(confirmation.Get(), request.m_strNew))
        return Refuse();
    return true;
}

bool ChangeMaintenancePassword(std::string& password, std::string& newPassword)
{
    ChangePasswordRequest request;
    request.m_bShort = true;
    // Set before the dialog opens, and read again below to choose which text is written.
    request.m_bNoCurrent = password.empty();
    const auto isCurrent = [&password](std::string_view typed) { return SecretEquals(typed, password); };
    if (!AskNewPassword(!newPassword.empty(), request, isCurrent))
        return false;
    // Wiped only after every step succeeded, so a change cancelled halfway keeps the earlier
    // reservation.
    WipeSecret(newPassword);
    if (request.m_bNoCurrent) {
        WipeSecret(password);
        password = request.m_strNew;
        return true;
    }
    // The current password stays unchanged here, because the host gets the new one only at the
    // next patrol.
    newPassword = request.m_strNew;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBoxText(Utf8ToCp932("保守ﾊﾟｽﾜｰﾄﾞの変更が予約されました。次の自動巡回で保守ﾊﾟｽﾜｰﾄﾞが変更されます。"),
                           MB_ICONINFORMATION);
    return true;
}
