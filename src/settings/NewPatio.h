#pragma once
// The first page of the patio and home-party insertions: the name, the ID and
// the password of the place. The password is typed masked and never shown.

#include "settings/MyPropertyPage.h"

class QLineEdit;

class CNewPatio : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20553;
    static constexpr int IDC_NAME = 112;
    static constexpr int IDC_ID = 113;
    static constexpr int IDC_PASSWORD = 114;
    static constexpr size_t kMaxId = 8;
    static constexpr size_t kMaxPassword = 8;

    CNewPatio();
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strName;
    std::string m_strID;
    std::string m_strPassword;
    bool m_bHomeParty = false;

    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* IdEdit() const { return m_pId; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }

private:
    void UpdateButtons();

    QLineEdit* m_pName;
    QLineEdit* m_pId;
    QLineEdit* m_pPassword;
};
