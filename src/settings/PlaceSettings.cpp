/*
 * Lets the user edit an area code and an outside-line prefix whose lasting copy lives in the
 * surrounding CHowToConnectSheet. OnSetActive pulls the two strings from the sheet into the page
 * and shows them, and OnKillActive reads the controls back and hands the strings to the sheet.
 * DoDataExchange is the step between members and controls that both of them use. The location box
 * and its button are created disabled.
 */
#include "settings/PlaceSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/HowToConnectSheet.h"
#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{CPlaceSettings::IDC_AREA_CODE, 0x501},
                               {CPlaceSettings::IDC_PREFIX, 0x502},
                               {CPlaceSettings::IDC_LOCATION, 0x503},
                               {0, 0}};

constexpr size_t kMaxCode = 15;

}  // namespace

CPlaceSettings::CPlaceSettings() : CMyPropertyPage(IDD, "所在地")
{
    auto* layout = new QVBoxLayout(this);
    auto* usual = new QGroupBox(Tr("通常の場合"), this);
    auto* usualLayout = new QVBoxLayout(usual);
    auto* locations = new QComboBox(usual);
    SetControlId(locations, IDC_LOCATION);
    auto* dialProperties = new QPushButton(Tr("ﾀﾞｲﾔﾙのﾌﾟﾛﾊﾟﾃｨ(&D)"), usual);
    locations->setEnabled(false);  // the locations are the telephony interface's
    dialProperties->setEnabled(false);
    dialProperties->setAutoDefault(false);
    usualLayout->addWidget(locations);
    usualLayout->addWidget(dialProperties);
    auto* direct = new QGroupBox(Tr("ﾓﾃﾞﾑを直接制御する場合"), this);
    auto* form = new QFormLayout(direct);
    m_pAreaCode = new QLineEdit(direct);
    SetControlId(m_pAreaCode, IDC_AREA_CODE);
    m_pPrefix = new QLineEdit(direct);
    SetControlId(m_pPrefix, IDC_PREFIX);
    form->addRow(Tr("所在地の市外局番(&C):"), m_pAreaCode);
    form->addRow(Tr("外線発信番号(&P):"), m_pPrefix);
    layout->addWidget(usual);
    layout->addWidget(direct);
    layout->addStretch(1);
}

const HelpIdPair* CPlaceSettings::GetHelpIds() const
{
    return kHelpIds;
}

// The && stops at the first field that fails, so a rejected area code leaves m_strPrefix unread.
// Both fields share the limit kMaxCode.
bool CPlaceSettings::DoDataExchange(bool save)
{
    return ExchangeText(m_pAreaCode, m_strAreaCode, save, kMaxCode) &&
           ExchangeText(m_pPrefix, m_strPrefix, save, kMaxCode);
}

bool CPlaceSettings::OnSetActive()
{
    // On a sheet of another type the cast gives null and the page keeps its own strings. The
    // members must be set before the exchange, which shows what they hold.
    if (auto* sheet = dynamic_cast<CHowToConnectSheet*>(GetSheet())) {
        m_strAreaCode = sheet->m_strPlaceAreaCode;
        m_strPrefix = sheet->m_strPrefixCode;
        DoDataExchange(false);
    }
    return true;
}

bool CPlaceSettings::OnKillActive()
{
    // A failed exchange returns before the sheet is touched, so the sheet keeps its former pair of
    // values and never gets just one new one.
    if (!DoDataExchange(true))
        return false;
    if (auto* sheet = dynamic_cast<CHowToConnectSheet*>(GetSheet())) {
        sheet->m_strPlaceAreaCode = m_strAreaCode;
        sheet->m_strPrefixCode = m_strPrefix;
    }
    return true;
}
