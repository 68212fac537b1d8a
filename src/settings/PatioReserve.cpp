/*
 * Builds a wizard page on which the user picks a reservation and, for patios and home parties,
 * types a handle. The constructor creates the controls, OnInitDialog fills the reservation box
 * from the current document, and OnWizardFinish copies both choices into m_nReserveId and
 * m_strHandle. Until that last step the two members do not follow the controls, so they are to be
 * read after the wizard has finished.
 */
#include "settings/PatioReserve.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

const HelpIdPair kHelpIds[] = {{CPatioReserve::IDC_HANDLE, 0x571}, {CPatioReserve::IDC_RESERVE, 0x572}, {0, 0}};

uint32_t CaptionId(int32_t kind)
{
    return kind == KIND_HOME_PARTY ? 1083 : kind == KIND_PATIO ? 1082 : 28724;
}

}  // namespace

CPatioReserve::CPatioReserve(int32_t kind) : CMyPropertyPage(IDD), m_nKind(kind)
{
    SetCaption(TrId(CaptionId(kind)));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Tr("予約の選択"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_pReserve = new QComboBox(group);
    SetControlId(m_pReserve, IDC_RESERVE);
    groupLayout->addWidget(m_pReserve);
    auto* handleLabel = new QLabel(Tr("ﾊﾝﾄﾞﾙ(&N):"), this);
    m_pHandle = new QLineEdit(this);
    m_pHandle->setMaxLength(int(kMaxHandle));
    SetControlId(m_pHandle, IDC_HANDLE);
    handleLabel->setBuddy(m_pHandle);
    auto* hint = new QLabel(Tr("(空白時は通常のﾊﾝﾄﾞﾙを使用)"), this);
    m_pHandleRow[0] = handleLabel;
    m_pHandleRow[1] = hint;
    layout->addWidget(group);
    layout->addWidget(handleLabel);
    layout->addWidget(m_pHandle);
    layout->addWidget(hint);
    layout->addStretch(1);
    // For other kinds the handle widgets are hidden rather than left out, so m_pHandle stays valid
    // and OnWizardFinish can read it without testing the kind.
    if (kind != KIND_HOME_PARTY && kind != KIND_PATIO) {
        for (QWidget* w : m_pHandleRow)
            w->hide();
        m_pHandle->hide();
    }
}

const HelpIdPair* CPatioReserve::GetHelpIds() const
{
    return kHelpIds;
}

bool CPatioReserve::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    // The reservation's ID travels as item data. 0 stands for no reservation, which matches the
    // initial value of m_nReserveId.
    m_pReserve->addItem(Tr("(なし)"), 0u);
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    const CReserveArray* definitions = doc ? doc->GetReserveArray(m_nKind) : nullptr;
    for (int i = 0; definitions && i < definitions->GetSize(); ++i)
        m_pReserve->addItem(ScreenSjis(definitions->GetAt(i)->m_strTitle), definitions->GetAt(i)->m_nId);
    // The count includes the "none" row. With two reservations it is 3 and the first of them, at
    // index 1, is preselected; without a document or reservations it is 1 and index 0 stays.
    m_pReserve->setCurrentIndex(m_pReserve->count() > 1 ? 1 : 0);
    return true;
}

bool CPatioReserve::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return true;
}

bool CPatioReserve::OnWizardFinish()
{
    m_nReserveId = m_pReserve->currentData().toUInt();
    std::string handle;
    ExchangeText(m_pHandle, handle, true);
    m_strHandle = handle;
    return true;
}
