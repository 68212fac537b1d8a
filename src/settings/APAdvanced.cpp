/*
 * Moves the advanced fields of an access point between its record and the controls. The
 * constructor only builds the controls; DoDataExchange(false) fills them from m_ap and
 * DoDataExchange(true) writes them back after checking. OnReset goes the other way round: it
 * changes the record first, then reloads the controls from it. The page holds a reference, so the
 * record must outlive it.
 */
#include "settings/APAdvanced.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Codepage.h"
#include "settings/SheetText.h"

namespace {

// Handed out as a bare pointer without a length, so the {0, 0} pair has to stay last.
const HelpIdPair kHelpIds[] = {{CAPAdvanced::IDC_COUNTRY, 0x4f1},     {CAPAdvanced::IDC_SCRIPT, 0x4f2},
                               {CAPAdvanced::IDC_TELNET_PORT, 0x4f3}, {CAPAdvanced::IDC_TELNET_HOST, 0x4f4},
                               {CAPAdvanced::IDC_DISCONNECT, 0x4f5},  {CAPAdvanced::IDC_DIALUP, 0x4f6},
                               {CAPAdvanced::IDC_STRELLINE, 0x4f7},   {CAPAdvanced::IDC_CONFIRM, 0x4f8},
                               {IDC_RESET, HELP_RESET},               {0, 0}};

// The service's hosts the member may pick from.
const char* const kPresetHosts[] = {DEFAULT_TELNET_NAME, "telnet2.kavex-serve.example", "kavex-serve.example"};

constexpr size_t kMaxScript = 1023;
constexpr size_t kMaxHost = 255;
constexpr size_t kMaxService = 31;

// Empty text is not a number here, so an empty port skips the range check in DoDataExchange.
bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CAPAdvanced::CAPAdvanced(AccessPointRecord& record) : CMyPropertyPage(IDD, "高度"), m_ap(record)
{
    auto* form = new QFormLayout(this);
    m_pCountry = new QComboBox(this);
    SetControlId(m_pCountry, IDC_COUNTRY);
    m_pCountry->setEnabled(false);  // the country list is the telephony interface's
    m_pScript = new QLineEdit(this);
    m_pScript->setEchoMode(QLineEdit::Password);
    m_pScript->setMaxLength(int(kMaxScript));
    SetControlId(m_pScript, IDC_SCRIPT);
    m_pTelnetPort = new QLineEdit(this);
    SetControlId(m_pTelnetPort, IDC_TELNET_PORT);
    m_pTelnetHost = new QComboBox(this);
    m_pTelnetHost->setEditable(true);
    // A host typed by hand is kept as the edit text only and does not join the preset entries.
    m_pTelnetHost->setInsertPolicy(QComboBox::NoInsert);
    for (const char* host : kPresetHosts)
        m_pTelnetHost->addItem(QString::fromLatin1(host));
    SetControlId(m_pTelnetHost, IDC_TELNET_HOST);
    m_pDisconnect = new QCheckBox(Tr("ﾛｸﾞｱｳﾄの後、強制切断する(&O)"), this);
    SetControlId(m_pDisconnect, IDC_DISCONNECT);
    m_pDialup = new QComboBox(this);
    m_pDialup->addItem(Tr("制御しない"));
    m_pDialup->setEnabled(false);  // no dial-up networking here
    SetControlId(m_pDialup, IDC_DIALUP);
    auto* dialupProperties = new QPushButton(Tr("ﾌﾟﾛﾊﾟﾃｨ(&P)..."), this);
    auto* dialupAdd = new QPushButton(Tr("追加(&D)..."), this);
    for (QPushButton* b : {dialupProperties, dialupAdd}) {
        b->setEnabled(false);
        // Keeps Enter in an edit field from pressing one of these buttons instead of the dialog's
        // default.
        b->setAutoDefault(false);
    }
    m_pStrelline = new QCheckBox(Tr("Strelline(64)のﾀﾞｲﾔﾙｱｯﾌﾟを使用(&H)"), this);
    SetControlId(m_pStrelline, IDC_STRELLINE);
    m_pConfirm = new QCheckBox(Tr("接続確認(&M)"), this);
    SetControlId(m_pConfirm, IDC_CONFIRM);
    // Disabled, yet both boxes still take part in the exchange, so a record's stored values
    // survive an edit unchanged.
    m_pStrelline->setEnabled(false);
    m_pConfirm->setEnabled(false);
    form->addRow(Tr("国番号(&C):"), m_pCountry);
    form->addRow(Tr("ｽｸﾘﾌﾟﾄ(&S):"), m_pScript);
    form->addRow(Tr("ｻｰﾋﾞｽ名/ﾎﾟｰﾄ番号(&T):"), m_pTelnetPort);
    form->addRow(Tr("ﾎｽﾄ名/IPｱﾄﾞﾚｽ(&N):"), m_pTelnetHost);
    form->addRow(QString(), m_pDisconnect);
    auto* dialup = new QHBoxLayout;
    dialup->addWidget(m_pDialup, 1);
    dialup->addWidget(dialupProperties);
    dialup->addWidget(dialupAdd);
    auto* dialupLabel = new QLabel(Tr("ﾀﾞｲﾔﾙｱｯﾌﾟ接続(&U):"), this);
    // The row's field is a layout, for which the form sets no buddy; without this call the label's
    // &U would lead to no control.
    dialupLabel->setBuddy(m_pDialup);
    form->addRow(dialupLabel, dialup);
    form->addRow(QString(), m_pStrelline);
    form->addRow(QString(), m_pConfirm);
    auto* reset = new QHBoxLayout;
    reset->addStretch(1);
    reset->addWidget(MakeResetButton());
    form->addRow(reset);
}

const HelpIdPair* CAPAdvanced::GetHelpIds() const
{
    return kHelpIds;
}

bool CAPAdvanced::DoDataExchange(bool save)
{
    if (!save) {
        // Loading can happen more than once, since OnReset loads again; without the clear each
        // load would add another country entry.
        m_pCountry->clear();
        m_pCountry->addItem(ScreenSjis(m_ap.CountryName));
        m_pTelnetHost->setEditText(ScreenSjis(m_ap.TelnetName));
    }
    // On a save these calls write to m_ap before the port and host are checked, so a refused save
    // can leave the record partly changed. CAPList::EditAccessPoint passes in a working copy and
    // drops it unless the sheet ends with OK.
    if (!ExchangeText(m_pScript, m_ap.Script, save, kMaxScript) ||
        !ExchangeText(m_pTelnetPort, m_ap.TelnetPort, save, kMaxService))
        return false;
    ExchangeCheck(m_pDisconnect, m_ap.DisconnectAfterLogout, save);
    ExchangeCheck(m_pStrelline, m_ap.Strelline, save);
    ExchangeCheck(m_pConfirm, m_ap.ShowRasNext, save);
    if (!save)
        return true;
    // Only a port made of digits is range-checked; a service name such as "telnet" passes as
    // typed. "23" gives 23 and is accepted, "70000" is refused. More than five digits count as 0
    // and are refused too, which keeps std::stol from throwing on a number too long for it.
    if (AllDigits(m_ap.TelnetPort)) {
        const long port = m_ap.TelnetPort.size() > 5 ? 0 : std::stol(m_ap.TelnetPort);
        if (port < 1 || port > 65535)
            return Refuse(m_pTelnetPort, RangeMessage(1, 65535));
    }
    const std::string host = FromScreen(m_pTelnetHost->currentText().trimmed());
    // The limit applies to the bytes of the converted text, after trimming, not to the characters
    // on the screen.
    if (host.size() > kMaxHost)
        return Refuse(m_pTelnetHost, LengthMessage(kMaxHost));
    m_ap.TelnetName = host;
    // No dial-up entries exist here: the access point controls none.
    m_ap.DialupName.clear();
    return true;
}

void CAPAdvanced::OnReset()
{
    m_ap.TelnetPort = DEFAULT_TELNET_PORT;
    m_ap.TelnetName = DEFAULT_TELNET_NAME;
    m_ap.Script.clear();
    m_ap.CountryName = DEFAULT_COUNTRY_NAME;
    m_ap.DisconnectAfterLogout = 1;
    m_ap.DialupName.clear();
    m_ap.Strelline = 0;
    m_ap.ShowRasNext = 1;
    // Overwrites whatever was typed but not yet saved.
    DoDataExchange(false);
}
