// The member's service password change.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "store/DocDialogBusy.h"
#include "store/PasswordChange.h"

#include <cstring>

namespace {

constexpr uint32_t IDS_PASSWORD_CHANGE_RESERVED = 18302;

// A password field of the session block (25 bytes with the terminator).
void SetPasswordField(char (&field)[PASSWORD_MAX + 1], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    CopyFieldBounded(field, PASSWORD_MAX, text);
}

}  // namespace

void CKavDoc::OnChangePassword()
{
    DocDialogBusy busy;
    // A running patrol reads the session block's passwords on its own thread.
    if (!busy.Acquired() || HasPatrolThread())
        return;
    HostSessionBlock& block = *m_pHostSession;
    ChangePasswordRequest request;
    const auto isCurrent = [](std::string_view typed) { return GetApp().PasswordEquals(typed); };
    if (!AskNewPassword(block.m_szNewPassword[0] != '\0', request, isCurrent))
        return;
    // The member said yes to giving up a reserved change, if there was one.
    std::memset(block.m_szNewPassword, 0, sizeof block.m_szNewPassword);
    if (request.m_bAlreadyChanged) {
        GetApp().SetPassword(request.m_strNew);
        SetPasswordField(block.m_szPassword, request.m_strNew);
        SetModifiedFlag(true);
        return;
    }
    // Kept with the document (scrambled), so that a patrol after a restart, or
    // one from a script, carries it out.
    SetPasswordField(block.m_szNewPassword, request.m_strNew);
    SetModifiedFlag(true);
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(IDS_PASSWORD_CHANGE_RESERVED, MB_ICONINFORMATION);
}
