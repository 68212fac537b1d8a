/*
 * Collects the name and GO command of a place to insert, the name starting from a Shift-JIS
 * default. The state of the command edit drives the Next button. Leaving the page pulls both edits
 * into the members, upper-cases the command and looks it up in the open document, so a place
 * already there is refused.
 */
#include "settings/NewUnknownPlace.h"

#include <QFormLayout>
#include <QLineEdit>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

const HelpIdPair kHelpIds[] = {{CNewUnknownPlace::IDC_NAME, 0x561}, {CNewUnknownPlace::IDC_GO, 0x562}, {0, 0}};

constexpr size_t kMaxGo = 255;

}  // namespace

CNewUnknownPlace::CNewUnknownPlace() : CMyPropertyPage(IDD, "未知の場所の挿入"), m_strName(Utf8ToCp932("新しい未知の場所"))
{
    auto* form = new QFormLayout(this);
    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(int(kMaxName));
    SetControlId(m_pName, IDC_NAME);
    m_pGo = new QLineEdit(this);
    m_pGo->setMaxLength(int(kMaxGo));
    MakeUpperCaseEdit(m_pGo);
    SetControlId(m_pGo, IDC_GO);
    form->addRow(Tr("名称(&T):"), m_pName);
    form->addRow(Tr("GOｺﾏﾝﾄﾞ(&G):"), m_pGo);
    connect(m_pGo, &QLineEdit::textChanged, this, &CNewUnknownPlace::UpdateButtons);
}

const HelpIdPair* CNewUnknownPlace::GetHelpIds() const
{
    return kHelpIds;
}

bool CNewUnknownPlace::DoDataExchange(bool save)
{
    if (!ExchangeText(m_pName, m_strName, save, kMaxName) || !ExchangeText(m_pGo, m_strGo, save, kMaxGo))
        return false;
    if (save)
        m_strGo = UpperAscii(m_strGo);
    return true;
}

void CNewUnknownPlace::UpdateButtons()
{
    // textChanged also fires when code fills the edit, perhaps before the page has a sheet or
    // while another page is shown; without this test the call would change that page's buttons.
    if (GetSheet() && GetSheet()->GetActivePage() == this)
        GetSheet()->SetWizardButtons(m_pGo->text().isEmpty() ? 0 : PSWIZB_NEXT);
}

bool CNewUnknownPlace::OnSetActive()
{
    UpdateButtons();
    return true;
}

int CNewUnknownPlace::OnWizardNext()
{
    if (!DoDataExchange(true))
        return -1;
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    // With no document open there is nothing to clash with, so the command passes.
    if (doc && (doc->HasPlaceWithCode(KIND_FORUM, m_strGo) || doc->HasPlaceWithPath(m_strGo))) {
        SheetMessage(28725, MB_ICONEXCLAMATION, m_strGo);
        return -1;
    }
    return 0;
}
