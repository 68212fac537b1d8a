#pragma once
// The dialling location ("所在地"): the home area code and the outside-line
// prefix that direct modem control dials with. The telephony locations do not
// exist here; their controls stay disabled.

#include "settings/MyPropertyPage.h"

class QLineEdit;

class CPlaceSettings : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20605;
    static constexpr int IDC_AREA_CODE = 190;
    static constexpr int IDC_PREFIX = 191;
    static constexpr int IDC_LOCATION = 192;

    CPlaceSettings();
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strAreaCode;
    std::string m_strPrefix;

    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    QLineEdit* AreaCodeEdit() const { return m_pAreaCode; }
    QLineEdit* PrefixEdit() const { return m_pPrefix; }

private:
    QLineEdit* m_pAreaCode;
    QLineEdit* m_pPrefix;
};
