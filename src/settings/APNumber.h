#pragma once
// The access point's number and route ("情報"): its name, the network in front
// of the service, the modem and the number to dial. The telnet routes need
// neither modem nor number. There is no telephony interface here, so the modem
// list holds only direct control of a modem on a serial device, and an access
// point of the telephony kind becomes the serial kind once it is confirmed.

#include "patrol/AccessPointRecord.h"
#include "settings/MyPropertyPage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CAPNumber : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20602;
    static constexpr int IDC_NAME = 160;
    static constexpr int IDC_ROUTE = 161;
    static constexpr int IDC_MODEM = 162;
    static constexpr int IDC_MODEM_PROPERTIES = 163;
    static constexpr int IDC_AREA_CODE = 164;
    static constexpr int IDC_NUMBER = 165;
    static constexpr int IDC_DIAL_NUMBER = 166;

    // Edits the record in place; the sheet's caller keeps the original.
    explicit CAPNumber(AccessPointRecord& record);
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strHomeAreaCode;  // the connection sheet's, as being edited
    std::string m_strPrefix;

    bool DoDataExchange(bool save) override;
    bool OnKillActive() override;
    bool OnSetActive() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QComboBox* RouteBox() const { return m_pRoute; }
    QComboBox* ModemBox() const { return m_pModem; }
    QPushButton* ModemButton() const { return m_pModemButton; }
    QLineEdit* AreaCodeEdit() const { return m_pAreaCode; }
    QLineEdit* NumberEdit() const { return m_pNumber; }
    QString DialNumberText() const;

    void OnModemProperties();
    static bool IsTelnetRoute(int route) { return route == ROUTE_TELNET || route == ROUTE_TELNET_SCRIPT; }

protected:
    bool OnInitDialog() override;

private:
    void UpdateRoute();
    void UpdateDialNumber();

    AccessPointRecord& m_ap;
    QLineEdit* m_pName;
    QComboBox* m_pRoute;
    QComboBox* m_pModem;
    QPushButton* m_pModemButton;
    QLineEdit* m_pAreaCode;
    QLineEdit* m_pNumber;
    QLabel* m_pDialNumber;
};
