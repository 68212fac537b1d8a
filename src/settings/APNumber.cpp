/*
 * Edits an access point's name, route and number, and shows the number that would be dialled. A
 * change of route runs UpdateRoute, which enables or disables the modem and number controls and
 * then refreshes the dial number; typing in either number field refreshes it as well. That number
 * is display only and is never stored. DoDataExchange carries the fields to and from m_ap, and
 * OnKillActive then derives the line kind from the saved route.
 */
#include "settings/APNumber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/UiServices.h"
#include "settings/ModemPage.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/TextChecks.h"

namespace {

const HelpIdPair kHelpIds[] = {{CAPNumber::IDC_NAME, 0x4c1},      {CAPNumber::IDC_ROUTE, 0x4c2},
                               {CAPNumber::IDC_MODEM, 0x4c3},     {CAPNumber::IDC_MODEM_PROPERTIES, 0x4c4},
                               {CAPNumber::IDC_AREA_CODE, 0x4c5}, {CAPNumber::IDC_NUMBER, 0x4c6},
                               {0, 0}};

// The position in this list is what gets stored as Route and what IsTelnetRoute compares with the
// ROUTE_ values, so reordering or inserting entries changes the meaning of existing records.
const char* const kRoutes[] = {"FENICS-ROAD 1", "FENICS-ROAD 2", "FENICS-ROAD 3, 4, 5", "KAVEX-ROAD 7",
                               "CIS",           "Telnet",        "ｽｸﾘﾌﾟﾄ使用 (ﾓﾃﾞﾑ)",     "ｽｸﾘﾌﾟﾄ使用 (Telnet)"};

constexpr size_t kMaxName = 63;
constexpr size_t kMaxNumber = 63;

}  // namespace

CAPNumber::CAPNumber(AccessPointRecord& record) : CMyPropertyPage(IDD, "情報"), m_ap(record)
{
    auto* form = new QFormLayout(this);
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pRoute = new QComboBox(this);
    SetControlId(m_pRoute, IDC_ROUTE);
    for (const char* route : kRoutes)
        m_pRoute->addItem(Tr(route));
    m_pModem = new QComboBox(this);
    SetControlId(m_pModem, IDC_MODEM);
    m_pModem->addItem(Tr("ﾓﾃﾞﾑの直接制御"));
    m_pModemButton = new QPushButton(Tr("ﾓﾃﾞﾑのﾌﾟﾛﾊﾟﾃｨ(&P)"), this);
    m_pModemButton->setAutoDefault(false);
    SetControlId(m_pModemButton, IDC_MODEM_PROPERTIES);
    m_pAreaCode = new QLineEdit(this);
    SetControlId(m_pAreaCode, IDC_AREA_CODE);
    m_pNumber = new QLineEdit(this);
    SetControlId(m_pNumber, IDC_NUMBER);
    m_pDialNumber = new QLabel(this);
    SetControlId(m_pDialNumber, IDC_DIAL_NUMBER);
    form->addRow(Tr("名称(&T):"), m_pName);
    form->addRow(Tr("経路(&R):"), m_pRoute);
    form->addRow(Tr("ﾓﾃﾞﾑ(&M):"), m_pModem);
    form->addRow(QString(), m_pModemButton);
    form->addRow(Tr("市外局番(&C):"), m_pAreaCode);
    form->addRow(Tr("電話番号(&N):"), m_pNumber);
    form->addRow(Tr("ﾀﾞｲﾔﾙする番号:"), m_pDialNumber);
    connect(m_pRoute, &QComboBox::currentIndexChanged, this, [this] { UpdateRoute(); });
    connect(m_pAreaCode, &QLineEdit::textChanged, this, [this] { UpdateDialNumber(); });
    connect(m_pNumber, &QLineEdit::textChanged, this, [this] { UpdateDialNumber(); });
    connect(m_pModemButton, &QPushButton::clicked, this, &CAPNumber::OnModemProperties);
}

const HelpIdPair* CAPNumber::GetHelpIds() const
{
    return kHelpIds;
}

bool CAPNumber::OnInitDialog()
{
    // No telephony interface: its access points are dialled by direct control.
    if (m_ap.Line == LINE_TAPI)
        m_ap.Line = LINE_COMPORT;
    CMyPropertyPage::OnInitDialog();
    // The box emits no index change when the record's route is 0, the entry it already shows, so
    // the controls are brought into line by hand.
    UpdateRoute();
    return true;
}

bool CAPNumber::DoDataExchange(bool save)
{
    if (!ExchangeText(m_pName, m_ap.APName, save, kMaxName) ||
        !ExchangeText(m_pAreaCode, m_ap.AreaCode, save, kMaxNumber) ||
        !ExchangeText(m_pNumber, m_ap.PhoneNumber, save, kMaxNumber))
        return false;
    // Loading clamps the stored route to the eight entries: 12 shows as entry 7 and -1 as entry 0.
    // A later save stores that shown index.
    if (save)
        m_ap.Route = m_pRoute->currentIndex();
    else
        m_pRoute->setCurrentIndex(std::clamp(m_ap.Route, 0, int32_t(std::size(kRoutes)) - 1));
    return true;
}

bool CAPNumber::OnSetActive()
{
    // m_strPrefix and m_strHomeAreaCode are plain members that signal no change, so the number is
    // worked out anew whenever the page comes up.
    UpdateDialNumber();
    return true;
}

bool CAPNumber::OnKillActive()
{
    if (!DoDataExchange(true))
        return false;
    // Relies on the exchange just done, which put the chosen route into m_ap.Route.
    m_ap.Line = IsTelnetRoute(m_ap.Route) ? LINE_TELNET : LINE_COMPORT;
    return true;
}

void CAPNumber::UpdateRoute()
{
    const bool telnet = IsTelnetRoute(m_pRoute->currentIndex());
    // The controls are only disabled, not cleared: a typed number is still saved with a telnet
    // route and is there again after switching back.
    for (QWidget* w : {static_cast<QWidget*>(m_pModem), static_cast<QWidget*>(m_pNumber),
                       static_cast<QWidget*>(m_pAreaCode), static_cast<QWidget*>(m_pModemButton)})
        w->setEnabled(!telnet);
    UpdateDialNumber();
}

QString CAPNumber::DialNumberText() const
{
    return m_pDialNumber->text();
}

void CAPNumber::UpdateDialNumber()
{
    if (IsTelnetRoute(m_pRoute->currentIndex())) {
        m_pDialNumber->clear();
        return;
    }
    // Built from the text in the fields rather than from m_ap, which lags behind until the next
    // save.
    m_pDialNumber->setText(ScreenSjis(MakeDialNumber(FromScreen(m_pNumber->text()), FromScreen(m_pAreaCode->text()),
                                                     m_strPrefix, m_strHomeAreaCode)));
}

void CAPNumber::OnModemProperties()
{
    // The modem page gets its own copy, so Cancel there leaves m_ap alone. After OK the modem
    // fields go into m_ap, which CAPList::EditAccessPoint can still discard as a whole.
    AccessPointRecord modem = m_ap;
    CMyPropertySheet sheet(Tr("ﾓﾃﾞﾑの直接制御の設定"), this);
    sheet.AddPage(new CModemPage(modem));
    if (sheet.DoModal() == IDOK)
        CopyModemFields(modem, m_ap);
}
