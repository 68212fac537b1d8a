/*
 * Collects a user ID and a password, and ends with IDOK once the ID has the right form and its
 * folder exists under the root. OnInitDialog fills the list and preselects an ID, edits keep the
 * OK button in step with both boxes, and OnOK stores the upper-case ID and remembers it in the
 * profile. The password is only collected here, not compared with anything. A new root from the
 * customise sheet empties both boxes and rebuilds the list.
 */
#include "shell/LoginDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "res/StringTable.h"
#include "settings/LoginPath.h"
#include "settings/SheetText.h"
#include "store/TextChecks.h"

namespace {

const HelpIdPair kHelpIds[] = {{104, 4701}, {116, 4702}, {204, 4703}, {224, 4704}, {0, 0}};

}  // namespace

CLoginDlg::CLoginDlg(QWidget* parent, std::string basePath, std::string initialId, bool advancedMode)
    : CMyHelpDialog(IDD, parent),
      m_strBasePath(std::move(basePath)),
      m_strInitialId(std::move(initialId)),
      m_bAdvanced(advancedMode),
      m_customize(&RunLoginPathSheet)
{
    setWindowTitle(Tr("ﾛｸﾞｲﾝ"));
    setWindowIcon(parent ? parent->windowIcon() : QIcon());

    m_pId = new QComboBox(this);
    m_pId->setEditable(true);
    // Enter must not add typed text to the list, which holds just the IDs found as folders.
    m_pId->setInsertPolicy(QComboBox::NoInsert);
    m_pId->lineEdit()->setMaxLength(kMaxIdRead);
    m_pId->setMinimumContentsLength(12);
    SetControlId(m_pId, IDC_USERID);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setMaxLength(kMaxPassword);
    SetControlId(m_pPassword, IDC_PASSWORD);

    auto* idLabel = new QLabel(Tr("ﾕｰｻﾞｰ ID(&I):"), this);
    idLabel->setBuddy(m_pId);
    auto* passwordLabel = new QLabel(Tr("ﾊﾟｽﾜｰﾄﾞ(&P):"), this);
    passwordLabel->setBuddy(m_pPassword);
    auto* form = new QFormLayout;
    form->addRow(idLabel, m_pId);
    form->addRow(passwordLabel, m_pPassword);

    m_pOk = new QPushButton(Tr("OK"), this);
    SetControlId(m_pOk, IDOK);
    m_pOk->setDefault(true);
    // Both boxes start empty; from here on UpdateOkButton sets the state.
    m_pOk->setEnabled(false);
    auto* cancel = new QPushButton(Tr("ｷｬﾝｾﾙ"), this);
    SetControlId(cancel, IDCANCEL);
    m_pNewUser = new QPushButton(Tr("新規作成(&N)"), this);
    SetControlId(m_pNewUser, IDC_NEWUSER);
    m_pCustomize = new QPushButton(Tr("ｶｽﾀﾏｲｽﾞ(&C)..."), this);
    SetControlId(m_pCustomize, IDC_CUSTOMIZE);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_pOk, cancel, m_pNewUser, m_pCustomize})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, &CLoginDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
    connect(m_pNewUser, &QPushButton::clicked, this, [this] { EndDialog(LOGIN_NEW_USER); });
    connect(m_pCustomize, &QPushButton::clicked, this, &CLoginDlg::OnCustomize);
    connect(m_pId, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
    connect(m_pId, &QComboBox::editTextChanged, this, [this] { UpdateOkButton(); });
    connect(m_pPassword, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

const HelpIdPair* CLoginDlg::GetHelpIds() const
{
    return kHelpIds;
}

bool CLoginDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    m_pCustomize->setVisible(m_bAdvanced);
    FillUserList();
    // An ID given by the caller wins over the one remembered from the last login.
    if (m_strInitialId.empty())
        m_strInitialId = CProfile::Instance().GetProfileString("Settings", "RecentUserID", "");
    if (!m_strInitialId.empty()) {
        // MatchFixedString ignores case, so an ID given in lower case still finds its upper-case
        // entry.
        const int at = m_pId->findText(ScreenSjis(m_strInitialId), Qt::MatchFixedString);
        if (at >= 0) {
            m_pId->setCurrentIndex(at);
            m_pPassword->setFocus();
            return false;
        }
        // An ID that is not in the list is still shown, and the focus goes to it rather than to
        // the password.
        m_pId->setEditText(ScreenSjis(m_strInitialId));
    }
    m_pId->setFocus();
    return true;
}

void CLoginDlg::FillUserList()
{
    m_pId->setUpdatesEnabled(false);
    const QString text = m_pId->currentText();
    m_pId->clear();
    QStringList ids;
    const QDir root(PathOnScreen(m_strBasePath));
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string name = UpperAscii(entry.fileName().toStdString());
        if (IsUserID(name))
            ids << QString::fromStdString(name);
    }
    // Where the file system allows two folder names that differ only in case, both give the same
    // ID once upper-cased.
    ids.removeDuplicates();
    ids.sort();
    m_pId->addItems(ids);
    // Filling an emptied combo box makes Qt select the first entry. The saved text goes back last,
    // or that entry would replace what the user had typed.
    m_pId->setEditText(text);
    m_pId->setUpdatesEnabled(true);
}

std::string CLoginDlg::GetIdText() const
{
    // The cut counts Unicode characters before the conversion, so the Shift-JIS result can be
    // longer than kMaxIdRead in bytes.
    return FromScreen(m_pId->currentText().left(kMaxIdRead));
}

std::string CLoginDlg::GetPassword() const
{
    return FromScreen(m_pPassword->text());
}

void CLoginDlg::UpdateOkButton()
{
    // Tests just for emptiness; the form of the ID and its folder are left to OnOK.
    m_pOk->setEnabled(!m_pId->currentText().isEmpty() && !m_pPassword->text().isEmpty());
}

// The folder is looked for only under the root and only for a text that is a
// user ID: the typed text must not lead anywhere else in the file system.
void CLoginDlg::OnOK()
{
    // OnOK is public and can be called without a click, so the button's state is tested again.
    if (!m_pOk->isEnabled())
        return;
    const std::string id = GetIdText();
    // The length is in Shift-JIS bytes. Any other length leaves the dialog open without a message.
    if (id.size() != 8)
        return;
    const std::string upper = UpperAscii(id);
    const QString folder = PathOnScreen(m_strBasePath) + u'/' + QString::fromStdString(upper);
    if (IsUserID(upper) && QFileInfo(folder).isDir()) {
        m_strUserId = upper;
        // Written after the checks have passed, so a mistyped ID is not offered at the next login.
        CProfile::Instance().WriteProfileString("Settings", "RecentUserID", upper);
        EndDialog(IDOK);
        return;
    }
    // A good ID whose folder is missing is not a wrong ID: its files are what
    // is missing (a new member is set up with the new-user button).
    if (CUiServices* ui = GetApp().m_pUiServices) {
        if (IsUserID(upper))
            ui->MessageBox(1030, MB_ICONEXCLAMATION, 0, upper);
        else
            ui->MessageBox(1066, MB_ICONEXCLAMATION);
    }
    // Reads the folders again after a failed try, in case they have changed; the typed text
    // survives the refill.
    FillUserList();
}

void CLoginDlg::OnCustomize()
{
    // The sheet works on a copy, so a cancelled run leaves the root as it was even if the string
    // was altered.
    std::string root = m_strBasePath;
    if (!m_customize || !m_customize(this, root))
        return;
    m_strBasePath = root;
    // Emptied before FillUserList, which keeps the text of the box and would carry the old root's
    // ID over to the new one.
    m_pId->setEditText(QString());
    m_pPassword->clear();
    FillUserList();
    m_pOk->setEnabled(false);
}
