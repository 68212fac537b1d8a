#pragma once
// The first page of the unknown-place insertion ("未知の場所の挿入"): the name
// and the GO command that reaches the place.

#include "settings/MyPropertyPage.h"

class QLineEdit;

class CNewUnknownPlace : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20671;
    static constexpr int IDC_NAME = 177;
    static constexpr int IDC_GO = 344;
    static constexpr size_t kMaxName = 64;

    CNewUnknownPlace();
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strName;
    std::string m_strGo;

    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* GoEdit() const { return m_pGo; }

private:
    void UpdateButtons();

    QLineEdit* m_pName;
    QLineEdit* m_pGo;
};
