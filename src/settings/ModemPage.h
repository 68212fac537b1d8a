#pragma once
// The direct-modem page ("ﾓﾃﾞﾑ"): the serial device, the kind of telephone
// line, the model (whose command strings come from MODEMDAT.INI) and the
// carrier switch; "自分で設定(&S)..." types the commands by hand.

#include "patrol/AccessPointRecord.h"
#include "settings/MyPropertyPage.h"

#include <vector>

class ModemData;
class QCheckBox;
class QComboBox;
class QPushButton;

// The modem's fields of an access point: what the modem page edits.
void CopyModemFields(const AccessPointRecord& from, AccessPointRecord& to);

class CModemPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20604;
    static constexpr int IDC_PORT = 170;
    static constexpr int IDC_DIAL_TYPE = 171;
    static constexpr int IDC_MODEL = 172;
    static constexpr int IDC_IGNORE_CD = 173;
    static constexpr int IDC_COMMANDS = 174;

    // models: the modem data (the program's own when none is given).
    explicit CModemPage(AccessPointRecord& record, const ModemData* models = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    bool DoDataExchange(bool save) override;
    bool OnKillActive() override;

    QComboBox* PortBox() const { return m_pPort; }
    QComboBox* DialTypeBox() const { return m_pDialType; }
    QComboBox* ModelBox() const { return m_pModel; }
    QCheckBox* IgnoreCdBox() const { return m_pIgnoreCd; }

    // A model chosen by the member: its strings replace the typed ones.
    void OnModelChosen(int index);
    // The command dialog's strings (after its OK): model entry 0.
    void SetOwnCommands(const AccessPointRecord& commands);
    void OnOwnCommands();

    // The device list the page offers (the machine's devices; tests set theirs).
    using DeviceLister = std::vector<std::string> (*)();
    static void SetDeviceLister(DeviceLister lister);

protected:
    bool OnInitDialog() override;

private:
    AccessPointRecord& m_ap;
    const ModemData& m_models;
    QComboBox* m_pPort;
    QComboBox* m_pDialType;
    QComboBox* m_pModel;
    QCheckBox* m_pIgnoreCd;
};
