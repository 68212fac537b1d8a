/*
 * Takes a forum's name and short name typed by hand. OK stays off until both edits hold text;
 * pressing it checks the short name's characters, and only then are the members filled and the
 * dialog accepted.
 */
#include "settings/OtherForumDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "framework/UiServices.h"
#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{COtherForumDlg::IDC_NAME, 0x531}, {COtherForumDlg::IDC_CODE, 0x532}, {0, 0}};

}  // namespace

COtherForumDlg::COtherForumDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("その他のﾌｫｰﾗﾑの挿入"));
    auto* form = new QFormLayout(this);
    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(63);
    SetControlId(m_pName, IDC_NAME);
    m_pCode = new QLineEdit(this);
    m_pCode->setMaxLength(8);
    MakeUpperCaseEdit(m_pCode);
    SetControlId(m_pCode, IDC_CODE);
    form->addRow(Tr("名称(&N):"), m_pName);
    form->addRow(Tr("略名(&S):"), m_pCode);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    // Both edits start empty, and textChanged hasn't fired yet to work this out.
    m_pOk->setEnabled(false);
    form->addRow(buttons);
    const auto update = [this] { m_pOk->setEnabled(!m_pName->text().isEmpty() && !m_pCode->text().isEmpty()); };
    connect(m_pName, &QLineEdit::textChanged, this, update);
    connect(m_pCode, &QLineEdit::textChanged, this, update);
    connect(buttons, &QDialogButtonBox::accepted, this, &COtherForumDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

const HelpIdPair* COtherForumDlg::GetHelpIds() const
{
    return kHelpIds;
}

// The empty test is needed because all_of is true for an empty range. FDUVARN and A-1 pass; "A 1",
// A_1 and lower-case fduvarn fail.
bool COtherForumDlg::IsForumCode(const std::string& code)
{
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-' || c == '#' || c == '!';
    });
}

void COtherForumDlg::OnOK()
{
    const std::string code = FromScreen(m_pCode->text());
    if (!IsForumCode(code)) {
        SheetMessage(1150, MB_ICONEXCLAMATION);
        m_pCode->setFocus();
        return;
    }
    // Reached only with a good code, so a refusal leaves both results untouched and the dialog
    // open.
    m_strCode = code;
    m_strName = FromScreen(m_pName->text());
    accept();
}
