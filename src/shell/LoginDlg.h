#pragma once
// The login dialog: the member picks a user ID among the folders of the data
// folder root (or types one) and enters the password. OK ends with IDOK once
// the ID names an existing member's folder; "新規作成" ends with
// LOGIN_NEW_USER; "ｶｽﾀﾏｲｽﾞ" (advanced mode only) changes the data folder root.

#include <QString>
#include <functional>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

inline constexpr int LOGIN_NEW_USER = 204;  // the dialog's result for a new member

class CLoginDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_USERID = 104;
    static constexpr int IDC_PASSWORD = 116;
    static constexpr int IDC_NEWUSER = 204;
    static constexpr int IDC_CUSTOMIZE = 224;
    static constexpr int kMaxPassword = 24;
    static constexpr int kMaxIdRead = 259;

    // Texts are Shift-JIS; basePath is a file-system path.
    CLoginDlg(QWidget* parent, std::string basePath, std::string initialId, bool advancedMode);

    const HelpIdPair* GetHelpIds() const override;

    // After the dialog: the chosen ID (as typed, or from the list), the password
    // and the data folder root (the member may have changed it).
    const std::string& GetUserId() const { return m_strUserId; }
    std::string GetPassword() const;
    const std::string& GetBasePath() const { return m_strBasePath; }
    // The ID text as it stands in the box (Shift-JIS), at most kMaxIdRead characters.
    std::string GetIdText() const;

    // The login-customisation sheet: given the root, the new root or none
    // when cancelled. Tests replace it.
    using CustomizeRunner = std::function<bool(QWidget* parent, std::string& basePath)>;
    void SetCustomizeRunner(CustomizeRunner runner) { m_customize = std::move(runner); }

    // Controls, for tests and the pictures.
    QComboBox* IdBox() const { return m_pId; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* NewUserButton() const { return m_pNewUser; }
    QPushButton* CustomizeButton() const { return m_pCustomize; }

    // Fills the ID list from the root's folders whose upper-case names are user
    // IDs, sorted.
    void FillUserList();
    void OnOK();
    void OnCustomize();

protected:
    bool OnInitDialog() override;

private:
    void UpdateOkButton();

    std::string m_strBasePath;
    std::string m_strInitialId;
    std::string m_strUserId;
    bool m_bAdvanced;
    QComboBox* m_pId = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pNewUser = nullptr;
    QPushButton* m_pCustomize = nullptr;
    CustomizeRunner m_customize;
};
