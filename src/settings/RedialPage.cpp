/*
 * Lays out the redial page and exchanges its switch and two numbers with the members. The switch
 * governs the rest: it decides whether the numbers are read on saving and whether their controls
 * and labels are enabled.
 */
#include "settings/RedialPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "settings/SheetText.h"

namespace {

// The pair of zeros ends the table and has to stay last.
const HelpIdPair kHelpIds[] = {{CRedialPage::IDC_REDIAL, 0x511},
                               {CRedialPage::IDC_INTERVAL, 0x512},
                               {CRedialPage::IDC_COUNT, 0x513},
                               {0, 0}};

}  // namespace

CRedialPage::CRedialPage() : CMyPropertyPage(IDD, "ﾘﾀﾞｲﾔﾙ")
{
    auto* grid = new QGridLayout(this);
    m_pRedial = new QCheckBox(Tr("ﾘﾀﾞｲﾔﾙを行う(&R)"), this);
    SetControlId(m_pRedial, IDC_REDIAL);
    m_pInterval = new CSpinEdit(kLow, kHigh, this);
    SetControlId(m_pInterval, IDC_INTERVAL);
    m_pCount = new CSpinEdit(kLow, kHigh, this);
    SetControlId(m_pCount, IDC_COUNT);
    auto* intervalLabel = new QLabel(Tr("間隔(&I):"), this);
    intervalLabel->setBuddy(m_pInterval);
    auto* countLabel = new QLabel(Tr("最高回数(&M):"), this);
    countLabel->setBuddy(m_pCount);
    // All four captions are kept so that UpdateEnabled can grey them together with the spins.
    m_pLabels[0] = intervalLabel;
    m_pLabels[1] = new QLabel(Tr("秒"), this);
    m_pLabels[2] = countLabel;
    m_pLabels[3] = new QLabel(Tr("回"), this);
    grid->addWidget(m_pRedial, 0, 0, 1, 3);
    grid->addWidget(intervalLabel, 1, 0);
    grid->addWidget(m_pInterval, 1, 1);
    grid->addWidget(m_pLabels[1], 1, 2);
    grid->addWidget(countLabel, 2, 0);
    grid->addWidget(m_pCount, 2, 1);
    grid->addWidget(m_pLabels[3], 2, 2);
    grid->setRowStretch(3, 1);
    connect(m_pRedial, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
}

const HelpIdPair* CRedialPage::GetHelpIds() const
{
    return kHelpIds;
}

bool CRedialPage::DoDataExchange(bool save)
{
    // The switch goes first because the line below tests its new value when saving.
    ExchangeCheck(m_pRedial, m_bRedial, save);
    // The numbers are checked only while redial is on: off, they are not used.
    const bool check = !save || m_bRedial;
    // With redial off, saving succeeds whatever the spins contain, and both numbers keep their
    // former values. With it on, a refused interval ends the exchange before the count is looked
    // at, and false tells the caller that the page was not accepted.
    if (check && (!ExchangeInt(m_pInterval, m_nInterval, save) || !ExchangeInt(m_pCount, m_nMaxCount, save)))
        return false;
    // Setting a box from code does not emit clicked, so the handler connected in the constructor
    // does not run on loading and the greying has to be done here.
    if (!save)
        UpdateEnabled();
    return true;
}

void CRedialPage::UpdateEnabled()
{
    const bool on = m_pRedial->isChecked();
    m_pInterval->setEnabled(on);
    m_pCount->setEnabled(on);
    for (QWidget* label : m_pLabels)
        label->setEnabled(on);
}
