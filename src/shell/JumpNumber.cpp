/*
 * Shows two spin boxes whose values DoDataExchange copies to and from m_nRoom and m_nNumber. The
 * owner sets m_bLibrary before the page opens, because OnInitDialog reads it to word the room
 * label.
 */
#include "shell/JumpNumber.h"

#include <QFormLayout>
#include <QLabel>
#include <limits>

#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{CJumpNumber::IDC_ROOM, 5802}, {CJumpNumber::IDC_NUMBER, 5801}, {0, 0}};

// Numbers the host gives rooms and messages are positive; 0 means "none".
constexpr int kHighest = std::numeric_limits<int>::max();

}  // namespace

CJumpNumber::CJumpNumber() : CMyPropertyPage(IDD, "番号")
{
    auto* form = new QFormLayout(this);
    m_pRoom = new CSpinEdit(0, kHighest, this);
    SetControlId(m_pRoom, IDC_ROOM);
    m_pNumber = new CSpinEdit(0, kHighest, this);
    SetControlId(m_pNumber, IDC_NUMBER);
    m_pRoomLabel = new QLabel(Tr("会議室(&R):"), this);
    SetControlId(m_pRoomLabel, IDC_ROOM_LABEL);
    m_pRoomLabel->setBuddy(m_pRoom);
    form->addRow(m_pRoomLabel, m_pRoom);
    form->addRow(Tr("番号(&T):"), m_pNumber);
}

const HelpIdPair* CJumpNumber::GetHelpIds() const
{
    return kHelpIds;
}

bool CJumpNumber::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    if (m_bLibrary)
        m_pRoomLabel->setText(Tr("ﾗｲﾌﾞﾗﾘ(&L)"));
    m_pNumber->setFocus();
    m_pNumber->selectAll();
    // False follows the MFC convention for a page that has placed the focus itself.
    return false;
}

bool CJumpNumber::DoDataExchange(bool save)
{
    // The room is exchanged first; if that fails, the number is not exchanged at all.
    return ExchangeInt(m_pRoom, m_nRoom, save) && ExchangeInt(m_pNumber, m_nNumber, save);
}
