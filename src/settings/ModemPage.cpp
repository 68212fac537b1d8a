/*
 * Moves the modem part of an access point between the record and the page's controls. OnInitDialog
 * fills the lists and then lets the base class load the record; OnKillActive saves through
 * DoDataExchange and adds the model name, which DoDataExchange does not store. The command strings
 * take another path: choosing a model or accepting the command dialog writes them to the record at
 * once, and no control on this page shows them. Entry k of the model box stands for entry k of
 * GetModelNames, so the two orders must match.
 */
#include "settings/ModemPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "framework/UiServices.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/ModemData.h"
#include "platform/Codepage.h"
#include "platform/SerialDevices.h"
#include "settings/ModemCommandDlg.h"
#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{CModemPage::IDC_PORT, 0x4d1},      {CModemPage::IDC_DIAL_TYPE, 0x4d2},
                               {CModemPage::IDC_MODEL, 0x4d3},     {CModemPage::IDC_IGNORE_CD, 0x4d4},
                               {CModemPage::IDC_COMMANDS, 0x4d5}, {0, 0}};

std::vector<std::string> MachineDevices()
{
    return ListSerialDevices();
}

// Shared by all pages and read in OnInitDialog, so a new lister reaches only pages initialised
// after the change.
CModemPage::DeviceLister g_lister = &MachineDevices;

const std::string kOnBoardPrefix = "/dev/ttyS";

// The port number that an on-board device stands for (1 to 9), else 0.
int32_t PortOfDevice(const std::string& path)
{
    // Exactly one character may follow the prefix, so /dev/ttyS10 is not taken for /dev/ttyS1.
    if (path.size() != kOnBoardPrefix.size() + 1 || path.compare(0, kOnBoardPrefix.size(), kOnBoardPrefix) != 0)
        return 0;
    const char digit = path.back();
    // /dev/ttyS0 gives 1 and /dev/ttyS8 gives 9; /dev/ttyS9 gives 0 and is then handled as an
    // ordinary path.
    return digit >= '0' && digit <= '8' ? digit - '0' + 1 : 0;
}

}  // namespace

// Copies member by member, so the rest of the target stays. A new modem field has to be added
// here, and a new command string in SetOwnCommands as well.
void CopyModemFields(const AccessPointRecord& from, AccessPointRecord& to)
{
    to.Port = from.Port;
    to.PortDevice = from.PortDevice;
    to.DialType = from.DialType;
    to.CdAlwaysOn = from.CdAlwaysOn;
    to.ModemName = from.ModemName;
    to.Init1 = from.Init1;
    to.Init2 = from.Init2;
    to.Init3 = from.Init3;
    to.V42 = from.V42;
    to.MNP = from.MNP;
    to.Compress = from.Compress;
    to.NoCompress = from.NoCompress;
}

void CModemPage::SetDeviceLister(DeviceLister lister)
{
    g_lister = lister ? lister : &MachineDevices;
}

// The record and the model data are held by reference and must outlive the page.
CModemPage::CModemPage(AccessPointRecord& record, const ModemData* models)
    : CMyPropertyPage(IDD, "ﾓﾃﾞﾑ"), m_ap(record), m_models(models ? *models : GetModemData())
{
    auto* form = new QFormLayout(this);
    m_pPort = new QComboBox(this);
    m_pPort->setEditable(true);
    // Otherwise Enter in the edit would add the typed path to the device list.
    m_pPort->setInsertPolicy(QComboBox::NoInsert);
    m_pPort->setMinimumContentsLength(28);
    SetControlId(m_pPort, IDC_PORT);
    m_pDialType = new QComboBox(this);
    SetControlId(m_pDialType, IDC_DIAL_TYPE);
    for (const char* kind : {"ﾄｰﾝ(ﾌﾟｯｼｭ)式", "ﾊﾟﾙｽ(ﾀﾞｲﾔﾙ)式", "ISDN(その他)"})
        m_pDialType->addItem(Tr(kind));
    m_pModel = new QComboBox(this);
    SetControlId(m_pModel, IDC_MODEL);
    m_pIgnoreCd = new QCheckBox(Tr("CD信号を無視する(&G)"), this);
    SetControlId(m_pIgnoreCd, IDC_IGNORE_CD);
    auto* commands = new QPushButton(Tr("自分で設定(&S)..."), this);
    commands->setAutoDefault(false);
    SetControlId(commands, IDC_COMMANDS);
    form->addRow(Tr("ﾎﾟｰﾄ(&P):"), m_pPort);
    form->addRow(Tr("電話回線(&L):"), m_pDialType);
    form->addRow(Tr("機種名(&N):"), m_pModel);
    form->addRow(QString(), m_pIgnoreCd);
    form->addRow(QString(), commands);
    // activated comes only from the user's choice, so the setCurrentIndex calls in loading and in
    // SetOwnCommands do not overwrite the command strings.
    connect(m_pModel, &QComboBox::activated, this, &CModemPage::OnModelChosen);
    connect(commands, &QPushButton::clicked, this, &CModemPage::OnOwnCommands);
}

const HelpIdPair* CModemPage::GetHelpIds() const
{
    return kHelpIds;
}

bool CModemPage::OnInitDialog()
{
    for (const std::string& device : g_lister())
        m_pPort->addItem(PathOnScreen(device));
    const std::vector<std::string> names = m_models.GetModelNames();
    for (size_t k = 0; k < names.size(); ++k)
        m_pModel->addItem(k == 0 ? Tr("自分で設定") : k == 1 ? Tr("一覧にない機種") : ScreenSjis(names[k]));
    // Keeps an entry 0 in the box, which loading and SetOwnCommands both select.
    if (names.empty())
        m_pModel->addItem(Tr("自分で設定"));
    // The base loads the record into the controls, so the lists must be full by now: an index set
    // on an empty combo box selects nothing.
    CMyPropertyPage::OnInitDialog();
    return true;
}

bool CModemPage::DoDataExchange(bool save)
{
    ExchangeCheck(m_pIgnoreCd, m_ap.CdAlwaysOn, save);
    if (!save) {
        const std::string device = m_ap.GetSerialDevicePath();
        m_pPort->setEditText(PathOnScreen(device));
        // Values outside the list go to its nearest end: a stored 7 shows entry 2, a stored -1
        // entry 0. A negative result from FindModel likewise shows entry 0.
        m_pDialType->setCurrentIndex(std::clamp(m_ap.DialType, 0, 2));
        m_pModel->setCurrentIndex(std::max(0, m_models.FindModel(m_ap.ModemName)));
        return true;
    }
    const std::string device = PathFromScreen(m_pPort->currentText().trimmed());
    if (device.empty()) {
        m_ap.Port = 0;
        m_ap.PortDevice.clear();
    } else if (const int32_t port = PortOfDevice(device); port != 0) {
        // An on-board port keeps the stored form that other installations read.
        m_ap.Port = port;
        m_ap.PortDevice.clear();
    } else if (IsUsableSerialDevicePath(device)) {
        m_ap.PortDevice = device;
        // Port stays in range even when PortDevice names the device: a 0 becomes 1, because 0 is
        // what the empty choice stores above.
        if (m_ap.Port < 1 || m_ap.Port > MAX_COM_PORT)
            m_ap.Port = 1;
    } else {
        return Refuse(m_pPort, FromScreen(m_pPort->currentText()) + Utf8ToCp932("\nは無効なﾊﾟｽです。"));
    }
    m_ap.DialType = m_pDialType->currentIndex();
    return true;
}

bool CModemPage::OnKillActive()
{
    if (!DoDataExchange(true))
        return false;
    const std::vector<std::string> names = m_models.GetModelNames();
    const int k = m_pModel->currentIndex();
    // Without model data the box holds only the placeholder entry, so the stored name is left
    // alone.
    if (!names.empty())
        m_ap.ModemName = k >= 0 && size_t(k) < names.size() ? names[size_t(k)] : std::string();
    return true;
}

void CModemPage::OnModelChosen(int index)
{
    const std::vector<std::string> names = m_models.GetModelNames();
    // Entry 0 means the member's own commands, so choosing it leaves the present strings as they
    // are.
    if (index <= 0 || size_t(index) >= names.size())
        return;
    // Works on a copy, so that when ApplyModelStrings fails the record keeps its old name and
    // strings together.
    AccessPointRecord model = m_ap;
    model.ModemName = names[size_t(index)];
    if (m_models.ApplyModelStrings(model))
        CopyModemFields(model, m_ap);
    // The page's other controls keep what the member chose there.
}

void CModemPage::SetOwnCommands(const AccessPointRecord& commands)
{
    m_ap.Init1 = commands.Init1;
    m_ap.Init2 = commands.Init2;
    m_ap.Init3 = commands.Init3;
    m_ap.V42 = commands.V42;
    m_ap.MNP = commands.MNP;
    m_ap.Compress = commands.Compress;
    m_ap.NoCompress = commands.NoCompress;
    // ModemName itself changes only when OnKillActive reads this index.
    m_pModel->setCurrentIndex(0);
}

void CModemPage::OnOwnCommands()
{
    // The dialog edits a copy; after OK the strings reach the record through SetOwnCommands, which
    // also moves the model box to match.
    AccessPointRecord commands = m_ap;
    CModemCommandDlg dialog(commands, this);
    if (dialog.DoModal() == IDOK)
        SetOwnCommands(commands);
}
