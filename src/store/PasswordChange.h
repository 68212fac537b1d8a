#pragma once
// The password changes: the member's service password (CKavDoc::OnChangePassword)
// and the maintenance password of a forum or of the own patio. Both run the
// change-password dialog and its confirmation through IDocSheets; a wrong
// current password or a confirmation that differs ends the change with
// "ﾊﾟｽﾜｰﾄﾞが間違っています" and nothing changed. The texts are wiped when the
// request goes away and never reach the event log.

#include <functional>
#include <string>
#include <string_view>

struct ChangePasswordRequest {
    // Set before the dialog opens.
    bool m_bShort = false;      // at most 8 characters instead of 24
    bool m_bNoCurrent = false;  // none is known yet: the dialog asks for the new one only
    // What the dialog gives back (Shift-JIS).
    std::string m_strCurrent;
    std::string m_strNew;
    bool m_bAlreadyChanged = false;  // the member changed it at the service already

    ChangePasswordRequest() = default;
    ~ChangePasswordRequest();
    ChangePasswordRequest(const ChangePasswordRequest&) = delete;
    ChangePasswordRequest& operator=(const ChangePasswordRequest&) = delete;
};

// The steps both changes share: with a change already reserved the member is
// asked whether to give it up first; then the dialog, the check of the current
// password (skipped in the set mode of m_bNoCurrent) and the confirmation. True
// with request.m_strNew the new password; false when anything ended the change.
bool AskNewPassword(bool changePending, ChangePasswordRequest& request,
                    const std::function<bool(std::string_view typed)>& isCurrent);

// The maintenance password: with none known the new one is taken at once,
// otherwise it becomes the reserved one that the next patrol sets at the host.
// True when either text changed.
bool ChangeMaintenancePassword(std::string& password, std::string& newPassword);
