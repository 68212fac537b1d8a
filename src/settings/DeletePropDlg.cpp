/*
 * Edits one auto-delete rule through the dialog's public members, which the caller fills before
 * running it and reads after IDOK. OnInitDialog loads them into the controls, and OnOK brings them
 * back through DoDataExchange, closing the dialog only if the day count was accepted. The comments
 * box depends on the keep-marked box and is greyed while that is off.
 */
#include "settings/DeletePropDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/MyPropertyPage.h"
#include "settings/SheetText.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kHelpIds[] = {{CDeletePropDlg::IDC_DIRECT, 0x4f1},      {CDeletePropDlg::IDC_TITLE, 0x4f2},
                               {CDeletePropDlg::IDC_DAYS, 0x4f3},        {CDeletePropDlg::IDC_KEEP_MARKED, 0x4f4},
                               {CDeletePropDlg::IDC_KEEP_COMMENTS, 0x4f5}, {0, 0}};

}  // namespace

CDeletePropDlg::CDeletePropDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("自動削除のﾌﾟﾛﾊﾟﾃｨ"));
    auto* layout = new QGridLayout(this);
    m_pTitle = new QLineEdit(this);
    m_pDays = new CSpinEdit(MIN_DAYS, MAX_DAYS, this);
    m_pDirect = new QCheckBox(Tr("ごみ箱に移動しないで、直接削除する(&N)"), this);
    m_pKeepMarked = new QCheckBox(Tr("ﾏｰｸしたﾒｯｾｰｼﾞは削除しない(&M)"), this);
    m_pKeepComments = new QCheckBox(Tr("ﾏｰｸしたﾒｯｾｰｼﾞのｺﾒﾝﾄも削除しない(&C)"), this);
    SetControlId(m_pTitle, IDC_TITLE);
    SetControlId(m_pDays, IDC_DAYS);
    SetControlId(m_pDirect, IDC_DIRECT);
    SetControlId(m_pKeepMarked, IDC_KEEP_MARKED);
    SetControlId(m_pKeepComments, IDC_KEEP_COMMENTS);
    auto* titleLabel = new QLabel(Tr("ﾀｲﾄﾙ(&T):"), this);
    titleLabel->setBuddy(m_pTitle);
    auto* daysLabel = new QLabel(Tr("削除日(&D):"), this);
    daysLabel->setBuddy(m_pDays);
    layout->addWidget(titleLabel, 0, 0);
    layout->addWidget(m_pTitle, 0, 1, 1, 2);
    layout->addWidget(daysLabel, 1, 0);
    layout->addWidget(m_pDays, 1, 1);
    layout->addWidget(new QLabel(Tr("日後に削除"), this), 1, 2);
    layout->addWidget(m_pDirect, 2, 0, 1, 3);
    layout->addWidget(m_pKeepMarked, 3, 0, 1, 3);
    // The left margin of 20 sets the comments box in under the keep-marked box it depends on.
    auto* indented = new QGridLayout;
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(m_pKeepComments, 0, 0);
    layout->addLayout(indented, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    layout->addWidget(buttons, 5, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDeletePropDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pKeepMarked, &QCheckBox::clicked, this, &CDeletePropDlg::OnKeepMarked);
}

const HelpIdPair* CDeletePropDlg::GetHelpIds() const
{
    return kHelpIds;
}

bool CDeletePropDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    DoDataExchange(false);
    // setChecked does not emit clicked, so OnKeepMarked has not run and the first enabled state is
    // set here.
    m_pKeepComments->setEnabled(m_bKeepMarked != 0);
    return true;
}

// Saving checks the days first and returns before any member is written, so a refused count leaves
// the members as they were. Loading cannot fail.
bool CDeletePropDlg::DoDataExchange(bool save)
{
    if (!save) {
        m_pDirect->setChecked(m_bDirect != 0);
        m_pTitle->setText(ScreenSjis(m_strTitle));
        m_pDays->setValue(m_nDays);
        m_pKeepMarked->setChecked(m_bKeepMarked != 0);
        m_pKeepComments->setChecked(m_bKeepComments != 0);
        return true;
    }
    // A local takes the typed number, so m_nDays changes only after the check; an empty message
    // from TypedSpinValue means the number was accepted.
    int32_t days = m_nDays;
    if (const std::string refused = TypedSpinValue(*m_pDays, days); !refused.empty()) {
        RefuseControl(m_pDays, refused);
        return false;
    }
    m_bDirect = m_pDirect->isChecked() ? 1 : 0;
    m_strTitle = FromScreen(m_pTitle->text());
    m_nDays = days;
    m_bKeepMarked = m_pKeepMarked->isChecked() ? 1 : 0;
    // Stored even while greyed, so a ticked comments box survives switching keep-marked off.
    m_bKeepComments = m_pKeepComments->isChecked() ? 1 : 0;
    return true;
}

void CDeletePropDlg::OnOK()
{
    if (DoDataExchange(true))
        accept();
}

void CDeletePropDlg::OnKeepMarked()
{
    // Written at the click, before OK, so this member can have changed after Cancel;
    // CDeleteList::EditRule copies values back only on IDOK.
    m_bKeepMarked = m_pKeepMarked->isChecked() ? 1 : 0;
    m_pKeepComments->setEnabled(m_bKeepMarked != 0);
}
