/*
 * Asks for passwords in masked edits and hands them over as Shift-JIS strings that are wiped with
 * the dialog. The caller sets the change dialog's flags after building it and before opening it,
 * since OnInitDialog turns them into length limits and enabled controls. OK then checks the new
 * password, moves the texts out of the edits and accepts. The confirmation dialog does the same
 * without a check.
 */
#include "settings/PasswordDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/SecretText.h"
#include "framework/UiServices.h"
#include "settings/SheetText.h"
#include "store/TextChecks.h"

namespace {

constexpr uint32_t IDS_BAD_NEW_PASSWORD = 18304;
constexpr int kLongPassword = 24;
constexpr int kShortPassword = 8;
// Applies only when there is no current password; otherwise IsValidPassword decides.
constexpr size_t kMinPassword = 6;

const HelpIdPair kChangeHelpIds[] = {{CChangePasswordDlg::IDC_CURRENT, 0x4A80},
                                     {CChangePasswordDlg::IDC_NEW, 0x4A81},
                                     {CChangePasswordDlg::IDC_ALREADY_CHANGED, 0x4A82},
                                     {0, 0}};
const HelpIdPair kConfirmHelpIds[] = {{CConfirmPasswordDlg::IDC_PASSWORD, 0x4A7D}, {0, 0}};

QLineEdit* MakePasswordEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    CMyDialog::SetControlId(edit, id);
    return edit;
}

QDialogButtonBox* OkCancel(QWidget* parent)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    return buttons;
}

// The typed text, and nothing of it left in the edit once read.
std::string TakeText(QLineEdit* edit)
{
    // Clearing the edit leaves this string as the copy to look after, and the caller has to wipe
    // it.
    std::string text = FromScreen(edit->text());
    edit->clear();
    return text;
}

}  // namespace

// ---- The change of a password

CChangePasswordDlg::CChangePasswordDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("ﾊﾟｽﾜｰﾄﾞの変更"));
    m_pCurrent = MakePasswordEdit(this, IDC_CURRENT);
    m_pNew = MakePasswordEdit(this, IDC_NEW);
    m_pAlreadyChanged = new QCheckBox(Tr("KAVEX SERVEのﾊﾟｽﾜｰﾄﾞは既に変更済(&A)"), this);
    SetControlId(m_pAlreadyChanged, IDC_ALREADY_CHANGED);
    auto* form = new QFormLayout(this);
    auto* currentLabel = new QLabel(Tr("現在のﾊﾟｽﾜｰﾄﾞ(&C):"), this);
    currentLabel->setBuddy(m_pCurrent);
    auto* newLabel = new QLabel(Tr("新しいﾊﾟｽﾜｰﾄﾞ(&N):"), this);
    newLabel->setBuddy(m_pNew);
    form->addRow(currentLabel, m_pCurrent);
    form->addRow(newLabel, m_pNew);
    form->addRow(m_pAlreadyChanged);
    QDialogButtonBox* buttons = OkCancel(this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChangePasswordDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CChangePasswordDlg::~CChangePasswordDlg()
{
    // A string's own destructor frees its memory without clearing it, so the wipe has to come
    // first.
    WipeSecret(m_strCurrent);
    WipeSecret(m_strNew);
}

const HelpIdPair* CChangePasswordDlg::GetHelpIds() const
{
    return kChangeHelpIds;
}

bool CChangePasswordDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    // Done here and not in the constructor, because the caller sets the flags between the two.
    const int length = m_bShort ? kShortPassword : kLongPassword;
    m_pCurrent->setMaxLength(length);
    m_pNew->setMaxLength(length);
    m_pCurrent->setEnabled(!m_bNoCurrent);
    m_pAlreadyChanged->setEnabled(!m_bNoCurrent);
    m_pAlreadyChanged->setChecked(m_bAlreadyChanged);
    (m_bNoCurrent ? m_pNew : m_pCurrent)->setFocus();
    // As in MFC, false says that the focus has already been set and must not be moved to the first
    // control.
    return false;
}

bool CChangePasswordDlg::IsAcceptable(const std::string& password) const
{
    // Length alone decides here, counted in bytes and whatever m_bShort says: 6 to 8 pass, while 5
    // or 9 are refused.
    if (m_bNoCurrent)
        return password.size() >= kMinPassword && password.size() <= static_cast<size_t>(kShortPassword);
    return IsValidPassword(password, m_bShort);
}

void CChangePasswordDlg::OnOK()
{
    // Read without clearing the edit, so that a refused password is still there to be selected and
    // typed over.
    CSecretText typed(FromScreen(m_pNew->text()));
    if (!IsAcceptable(typed.Get())) {
        SheetMessage(IDS_BAD_NEW_PASSWORD, MB_ICONEXCLAMATION);
        m_pNew->setFocus();
        m_pNew->selectAll();
        return;
    }
    // Wiped before the assignments, which could otherwise release an old buffer with its text
    // still in it.
    WipeSecret(m_strCurrent);
    WipeSecret(m_strNew);
    // TakeText empties the edits, so it must wait until the new password has passed.
    m_strCurrent = TakeText(m_pCurrent);
    m_strNew = TakeText(m_pNew);
    m_bAlreadyChanged = m_pAlreadyChanged->isChecked();
    accept();
}

// ---- The confirmation

CConfirmPasswordDlg::CConfirmPasswordDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("ﾊﾟｽﾜｰﾄﾞの確認"));
    m_pPassword = MakePasswordEdit(this, IDC_PASSWORD);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("確認のためﾊﾟｽﾜｰﾄﾞをもう一度入力してください。"), this));
    layout->addWidget(m_pPassword);
    QDialogButtonBox* buttons = OkCancel(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfirmPasswordDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CConfirmPasswordDlg::~CConfirmPasswordDlg()
{
    WipeSecret(m_strPassword);
}

const HelpIdPair* CConfirmPasswordDlg::GetHelpIds() const
{
    return kConfirmHelpIds;
}

// Nothing is compared here: the text goes to whoever opened the dialog just as typed, even when it
// is empty.
void CConfirmPasswordDlg::OnOK()
{
    WipeSecret(m_strPassword);
    m_strPassword = TakeText(m_pPassword);
    accept();
}
