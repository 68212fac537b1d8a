#pragma once
// The password dialogs: the change of a password (the member's, up to 24
// characters, or a maintenance password of up to 8) and the confirmation that
// asks for the new one again. Both use password edits; what they hold is
// wiped when the dialog goes.

#include <string>

#include "framework/qt/MyHelpDialog.h"

class QCheckBox;
class QLineEdit;

class CChangePasswordDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 128;
    static constexpr int IDC_CURRENT = 203;
    static constexpr int IDC_NEW = 204;
    static constexpr int IDC_ALREADY_CHANGED = 205;

    explicit CChangePasswordDlg(QWidget* parent);
    ~CChangePasswordDlg() override;
    const HelpIdPair* GetHelpIds() const override;

    // Set before the dialog opens.
    bool m_bShort = false;      // at most 8 characters instead of 24
    bool m_bNoCurrent = false;  // no current password: its edit and the check box are off
    // After OK (Shift-JIS).
    std::string m_strCurrent;
    std::string m_strNew;
    bool m_bAlreadyChanged = false;

    QLineEdit* CurrentEdit() const { return m_pCurrent; }
    QLineEdit* NewEdit() const { return m_pNew; }
    QCheckBox* AlreadyChangedBox() const { return m_pAlreadyChanged; }
    // OK: the new password checked; a refused one keeps the dialog open.
    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    bool IsAcceptable(const std::string& password) const;

    QLineEdit* m_pCurrent;
    QLineEdit* m_pNew;
    QCheckBox* m_pAlreadyChanged;
};

class CConfirmPasswordDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 125;
    static constexpr int IDC_PASSWORD = 116;

    explicit CConfirmPasswordDlg(QWidget* parent);
    ~CConfirmPasswordDlg() override;
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strPassword;  // after OK (Shift-JIS)

    QLineEdit* PasswordEdit() const { return m_pPassword; }
    void OnOK();

private:
    QLineEdit* m_pPassword;
};
