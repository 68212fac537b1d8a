/*
 * Takes the name, ID and password of a patio or, with m_bHomeParty, a home party. Typing keeps the
 * sheet's Next button up to date, and OnWizardNext moves the fields into the members before it
 * looks for a duplicate.
 */
#include "settings/NewPatio.h"

#include <QFormLayout>
#include <QLineEdit>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

const HelpIdPair kHelpIds[] = {
    {CNewPatio::IDC_NAME, 0x551}, {CNewPatio::IDC_ID, 0x552}, {CNewPatio::IDC_PASSWORD, 0x553}, {0, 0}};

}  // namespace

CNewPatio::CNewPatio() : CMyPropertyPage(IDD)
{
    auto* form = new QFormLayout(this);
    m_pName = new QLineEdit(this);
    // This counts characters, while the exchange limits bytes: 40 two-byte characters fit here but
    // make 80 bytes.
    m_pName->setMaxLength(63);
    SetControlId(m_pName, IDC_NAME);
    m_pId = new QLineEdit(this);
    m_pId->setMaxLength(int(kMaxId));
    MakeUpperCaseEdit(m_pId);
    SetControlId(m_pId, IDC_ID);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setMaxLength(int(kMaxPassword));
    m_pPassword->setEchoMode(QLineEdit::Password);
    SetControlId(m_pPassword, IDC_PASSWORD);
    form->addRow(Tr("名称(&T):"), m_pName);
    form->addRow(Tr("ID(&I):"), m_pId);
    form->addRow(Tr("ﾊﾟｽﾜｰﾄﾞ(&W):"), m_pPassword);
    connect(m_pName, &QLineEdit::textChanged, this, &CNewPatio::UpdateButtons);
    connect(m_pId, &QLineEdit::textChanged, this, &CNewPatio::UpdateButtons);
}

const HelpIdPair* CNewPatio::GetHelpIds() const
{
    return kHelpIds;
}

bool CNewPatio::DoDataExchange(bool save)
{
    if (!ExchangeText(m_pName, m_strName, save, 63) || !ExchangeText(m_pId, m_strID, save, kMaxId) ||
        !ExchangeText(m_pPassword, m_strPassword, save, kMaxPassword))
        return false;
    // Done on saving so that the duplicate check gets one spelling: "abc" becomes "ABC".
    if (save)
        m_strID = UpperAscii(m_strID);
    return true;
}

void CNewPatio::UpdateButtons()
{
    // The password may stay empty; it does not hold Next back.
    if (GetSheet() && GetSheet()->GetActivePage() == this)
        GetSheet()->SetWizardButtons(!m_pName->text().isEmpty() && !m_pId->text().isEmpty() ? PSWIZB_NEXT : 0);
}

bool CNewPatio::OnSetActive()
{
    // ShowPage sets the sheet's title just before this call, so this one stays.
    GetSheet()->setWindowTitle(TrId(m_bHomeParty ? 1083 : 1082));
    UpdateButtons();
    return true;
}

int CNewPatio::OnWizardNext()
{
    if (!DoDataExchange(true))
        return -1;
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    // The same ID under the other kind is no duplicate.
    if (doc && doc->HasPlaceWithCode(m_bHomeParty ? KIND_HOME_PARTY : KIND_PATIO, m_strID)) {
        SheetMessage(1046, MB_ICONEXCLAMATION);
        return -1;
    }
    return 0;
}
