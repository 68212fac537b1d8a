#pragma once
// The access point's advanced page ("高度"): the country, the login script of
// the script routes, the telnet host and port, the forced hang-up after the
// logout and the dial-up entry. The script may hold network passwords: it is
// typed and shown masked, never in the clear. Telephony and dial-up
// networking do not exist here, so their controls stay disabled.

#include "patrol/AccessPointRecord.h"
#include "settings/MyPropertyPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CAPAdvanced : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20603;
    static constexpr int IDC_COUNTRY = 180;
    static constexpr int IDC_SCRIPT = 181;
    static constexpr int IDC_TELNET_PORT = 182;
    static constexpr int IDC_TELNET_HOST = 183;
    static constexpr int IDC_DISCONNECT = 184;
    static constexpr int IDC_DIALUP = 185;
    static constexpr int IDC_STRELLINE = 186;
    static constexpr int IDC_CONFIRM = 187;

    explicit CAPAdvanced(AccessPointRecord& record);
    const HelpIdPair* GetHelpIds() const override;

    bool DoDataExchange(bool save) override;
    void OnReset() override;

    QLineEdit* ScriptEdit() const { return m_pScript; }
    QLineEdit* TelnetPortEdit() const { return m_pTelnetPort; }
    QComboBox* TelnetHostBox() const { return m_pTelnetHost; }
    QCheckBox* DisconnectBox() const { return m_pDisconnect; }

private:
    AccessPointRecord& m_ap;
    QComboBox* m_pCountry;
    QLineEdit* m_pScript;
    QLineEdit* m_pTelnetPort;
    QComboBox* m_pTelnetHost;
    QCheckBox* m_pDisconnect;
    QComboBox* m_pDialup;
    QCheckBox* m_pStrelline;
    QCheckBox* m_pConfirm;
};
