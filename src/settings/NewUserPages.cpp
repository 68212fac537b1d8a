/*
 * Runs the new-user wizard's own pages, from the welcome to the closing guide. Constructors build
 * the widgets, and OnWizardNext checks the input: -1 keeps the page, 0 goes on, and a template ID
 * jumps to that page. What later pages need travels through the wizard: the folder page replaces
 * its root, the ID page looks for a clash under that root and stores the ID, and the handle page
 * has the document opened from both. The password goes to the application object instead. The ID
 * page must therefore come before the handle page.
 */
#include "settings/NewUserPages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "settings/HowToConnectSheet.h"
#include "settings/NewUserWizard.h"
#include "settings/SheetPaths.h"
#include "settings/LoginPath.h"
#include "settings/SheetText.h"
#include "store/TextChecks.h"

namespace {

// The two typed passwords differ: it says so, not that the password is wrong.
constexpr uint32_t IDS_PASSWORDS_DIFFER = 30360;

// A pair of zeros closes each table, so a page without help topics returns a table holding just
// that pair.
const HelpIdPair kNoHelp[] = {{0, 0}};
const HelpIdPair kBaseHelp[] = {{CNewUserBase::IDC_PATH, 0x581}, {CNewUserBase::IDC_BROWSE, 0x582},
                                {CNewUserBase::IDC_USE_EXISTING, 0x583}, {0, 0}};
const HelpIdPair kIdHelp[] = {{CNewUserID::IDC_ID, 0x591}, {CNewUserID::IDC_PASSWORD, 0x592},
                              {CNewUserID::IDC_CONFIRM, 0x593}, {0, 0}};
const HelpIdPair kHandleHelp[] = {{CNewUserHandleName::IDC_HANDLE, 0x5a1},
                                  {CNewUserHandleName::IDC_CHANGE_HANDLE, 0x5a2}, {0, 0}};
const HelpIdPair kAddForumHelp[] = {{CNewUserAddForum::IDC_ADD_FORUM, 0x5b1}, {0, 0}};

QLabel* Text(QWidget* parent, QVBoxLayout* layout, const char* utf8)
{
    auto* label = new QLabel(Tr(utf8), parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QLineEdit* MakePasswordEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(CNewUserID::kMaxPassword);
    CMyDialog::SetControlId(edit, id);
    return edit;
}

// stat follows links, so a link to a directory counts as a folder. A plain file, a missing path
// and a failed stat all give false.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Evaluated on each call: the handle page asks when it is shown, to choose its note, and again on
// Next, to decide about the connection dialog.
bool NoAccessPoint()
{
    return GetConnectionSettings().GetList().IsEmpty();
}

}  // namespace

// Null unless the page sits in a CNewUserWizard. The folder, ID and handle pages use the result at
// once, so they can't be put in another kind of sheet.
CNewUserWizard* CNewUserPage::Wizard() const
{
    return dynamic_cast<CNewUserWizard*>(GetSheet());
}

// ---- Page 1: welcome

CNewUser::CNewUser() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    QLabel* title = Text(this, layout, "Veluminにようこそ！");
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    Text(this, layout, "Veluminは、KAVEX SERVE専用の通信ソフトです。");
    Text(this, layout, "これから、あなたのﾕｰｻﾞｰID専用のﾌｧｲﾙを新規に作成します。");
    layout->addStretch(1);
}

const HelpIdPair* CNewUser::GetHelpIds() const
{
    return kNoHelp;
}

bool CNewUser::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return true;
}

// ---- Page 2: the data folder (first start only)

CNewUserBase::CNewUserBase() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    Text(this, layout,
         "これが初めてのﾛｸﾞｲﾝですので、次のﾌｫﾙﾀﾞにVelumin用のﾃﾞｰﾀ ﾌｧｲﾙを作成します。別のﾌｫﾙﾀﾞに変更したい場合は、"
         "これを変更してください。");
    m_pPath = AddLoginPathRow(this, layout, IDC_PATH_LABEL, IDC_PATH, IDC_BROWSE);
    // AddLoginPathRow makes the button but returns only the edit, so the button is looked up by
    // its control ID. This works only after the row has been added.
    m_pBrowse = qobject_cast<QPushButton*>(GetDlgItem(IDC_BROWSE));
    m_pUseExisting = new QCheckBox(Tr("既に存在するﾃﾞｰﾀ ﾌｧｲﾙを使用(&A)"), this);
    SetControlId(m_pUseExisting, IDC_USE_EXISTING);
    layout->addWidget(m_pUseExisting);
    layout->addStretch(1);
}

const HelpIdPair* CNewUserBase::GetHelpIds() const
{
    return kBaseHelp;
}

// The member holds file-system bytes and the edit holds screen text, so the path is converted in
// both directions. Blanks around the typed path are dropped on saving.
bool CNewUserBase::DoDataExchange(bool save)
{
    ExchangeCheck(m_pUseExisting, m_bUseExisting, save);
    if (save)
        m_strPath = PathFromScreen(m_pPath->text().trimmed());
    else
        m_pPath->setText(PathOnScreen(m_strPath));
    return true;
}

int CNewUserBase::OnWizardNext()
{
    if (!DoDataExchange(true))
        return -1;
    // The check works on a copy; m_strPath takes the root derived from it only once the path has
    // passed.
    std::string path = m_strPath;
    if (!ValidateSheetPath(path, VALIDATE_CREATE)) {
        m_pPath->setFocus();
        return -1;
    }
    m_strPath = LoginPathRoot(path);
    CNewUserWizard* wizard = Wizard();
    // Stored before the exit for existing files below, so the caller finds the chosen root in the
    // wizard on that way out too.
    wizard->m_strBasePath = m_strPath;
    wizard->m_bFirstStart = false;
    wizard->m_bBaseChosen = true;
    if (m_bUseExisting) {
        // This ends the whole wizard with its own result; the -1 keeps the sheet from also turning
        // to the ID page.
        wizard->EndDialog(NEW_USER_USE_EXISTING);
        return -1;
    }
    return 0;
}

// ---- Page 3: user ID and password

CNewUserID::CNewUserID() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    auto* idLabel = new QLabel(Tr("KAVEX SERVEのあなたのﾕｰｻﾞｰ IDを入力してください(&I):"), this);
    m_pId = new QLineEdit(this);
    m_pId->setMaxLength(8);
    SetControlId(m_pId, IDC_ID);
    idLabel->setBuddy(m_pId);
    auto* passwordLabel = new QLabel(Tr("KAVEX SERVEのあなたのﾊﾟｽﾜｰﾄﾞを入力してください(&P):"), this);
    m_pPassword = MakePasswordEdit(this, IDC_PASSWORD);
    passwordLabel->setBuddy(m_pPassword);
    auto* confirmLabel = new QLabel(Tr("確認のため、ﾊﾟｽﾜｰﾄﾞをもう一度入力してください(&A):"), this);
    m_pConfirm = MakePasswordEdit(this, IDC_CONFIRM);
    confirmLabel->setBuddy(m_pConfirm);
    layout->addWidget(idLabel);
    layout->addWidget(m_pId);
    layout->addWidget(passwordLabel);
    layout->addWidget(m_pPassword);
    Text(this, layout, "大文字と小文字は区別されますので、ご注意ください。");
    layout->addWidget(confirmLabel);
    layout->addWidget(m_pConfirm);
    layout->addStretch(1);
}

const HelpIdPair* CNewUserID::GetHelpIds() const
{
    return kIdHelp;
}

bool CNewUserID::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

int CNewUserID::OnWizardNext()
{
    if (m_pId->text().isEmpty() || m_pPassword->text().isEmpty() || m_pConfirm->text().isEmpty()) {
        SheetMessage(1138, MB_ICONEXCLAMATION);
        return -1;
    }
    // Upper-cased before the check, because the same form names the folder looked for below and
    // becomes the wizard's ID.
    const std::string id = UpperAscii(FromScreen(m_pId->text()));
    if (!IsUserID(id)) {
        SheetMessage(1066, MB_ICONEXCLAMATION);
        m_pId->setFocus();
        return -1;
    }
    CNewUserWizard* wizard = Wizard();
    std::string root = wizard->m_strBasePath;
    // The separator is added only where it is missing: /data and /data/ both lead to /data/ABC for
    // the ID ABC, and an empty root becomes "/".
    if (root.empty() || root.back() != '/')
        root += '/';
    // A folder with the ID's name under the root means that the ID already has its place there, so
    // a new member can't be made over it.
    if (IsFolder(root + id)) {
        SheetMessage(1086, MB_ICONEXCLAMATION);
        m_pId->setFocus();
        return -1;
    }
    // Byte for byte: the case of a password counts.
    const std::string password = FromScreen(m_pPassword->text());
    if (password != FromScreen(m_pConfirm->text())) {
        SheetMessage(IDS_PASSWORDS_DIFFER, MB_ICONEXCLAMATION);
        m_pPassword->setFocus();
        return -1;
    }
    // Handed over only after the last check, so a refusal leaves the earlier ID and password as
    // they were. The open callback receives just the root and the ID, so the application must have
    // the password before the handle page runs.
    m_strID = id;
    wizard->m_strUserId = id;
    GetApp().SetPassword(password);
    return 0;
}

// ---- Page 4: the handle; its Next makes the document

CNewUserHandleName::CNewUserHandleName() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    Text(this, layout, "ﾌｫｰﾗﾑに入会時に使用するﾊﾝﾄﾞﾙ (あなたのお名前) を入力してください。");
    m_pHandle = new QLineEdit(this);
    SetControlId(m_pHandle, IDC_HANDLE);
    layout->addWidget(m_pHandle);
    m_pChangeHandle = new QCheckBox(Tr("次の巡回でﾊﾝﾄﾞﾙ登録を変更(&C)"), this);
    SetControlId(m_pChangeHandle, IDC_CHANGE_HANDLE);
    layout->addWidget(m_pChangeHandle);
    m_pNote = Text(this, layout, "");
    SetControlId(m_pNote, IDC_NOTE);
    Text(this, layout, "[次へ] をｸﾘｯｸすると、ﾌｧｲﾙを作成します。");
    layout->addStretch(1);
    // textEdited fires for the user's typing but not for setText, so loading a stored handle
    // leaves the box alone while changing it by hand ticks it. The user can still clear it
    // afterwards.
    connect(m_pHandle, &QLineEdit::textEdited, this, [this] { m_pChangeHandle->setChecked(true); });
}

const HelpIdPair* CNewUserHandleName::GetHelpIds() const
{
    return kHandleHelp;
}

bool CNewUserHandleName::DoDataExchange(bool save)
{
    ExchangeCheck(m_pChangeHandle, m_bChangeHandle, save);
    return ExchangeText(m_pHandle, m_strHandle, save, kMaxHandle);
}

bool CNewUserHandleName::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (NoAccessPoint())
        m_pNote->setText(Tr("次に、接続先のKAVEX SERVEの電話番号などのｱｸｾｽﾎﾟｲﾝﾄを設定するﾀﾞｲｱﾛｸﾞ ﾎﾞｯｸｽが表示されますので、"
                            "設定してください。"));
    return true;
}

int CNewUserHandleName::OnWizardNext()
{
    if (!DoDataExchange(true))
        return -1;
    CNewUserWizard* wizard = Wizard();
    // Opened once: pressing Next again after a success skips the call. A failed open leaves the
    // flag false, so the page stays and the next press tries again.
    if (!wizard->m_bDocumentOpen && !wizard->OpenMemberDocument())
        return -1;
    // Comes after the document is open. The wizard goes on to the next page whatever comes of this
    // dialog.
    if (NoAccessPoint())
        DoConnectionSheet(wizard);
    return 0;
}

// ---- Page 5: forums to patrol

CNewUserAddForum::CNewUserAddForum() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    m_pNote = Text(this, layout, "次に、好きなﾌｫｰﾗﾑを巡回できるように挿入します。そのまま、[次へ] を押してください。");
    SetControlId(m_pNote, IDC_NOTE);
    m_pAddForum = new QCheckBox(Tr("ﾌｫｰﾗﾑを追加する(&A)"), this);
    SetControlId(m_pAddForum, IDC_ADD_FORUM);
    layout->addWidget(m_pAddForum);
    layout->addStretch(1);
}

const HelpIdPair* CNewUserAddForum::GetHelpIds() const
{
    return kAddForumHelp;
}

bool CNewUserAddForum::OnSetActive()
{
    // No Back from here: the document is already open, and an ID changed on an earlier page would
    // no longer match it.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    // The first visit ticks the box, so a plain Next leads to the forum pages. On later visits it
    // starts clear, and a plain Next leads to the finish instead of another round.
    m_bAddForum = m_bFirstVisit;
    m_pAddForum->setChecked(m_bAddForum);
    if (!m_bFirstVisit)
        m_pNote->setText(Tr("他にも挿入したいﾌｫｰﾗﾑがある場合は、下のﾁｪｯｸﾎﾞｯｸｽをﾁｪｯｸしてください。"));
    m_bFirstVisit = false;
    return true;
}

int CNewUserAddForum::OnWizardNext()
{
    m_bAddForum = m_pAddForum->isChecked();
    // 0 goes on to the forum page, which the wizard adds right after this one; the template ID
    // skips the forum pages.
    return m_bAddForum ? 0 : int(CNewUserFinish::IDD);
}

// ---- Page 8: the guide to the first patrol

CNewUserFinish::CNewUserFinish() : CNewUserPage(IDD)
{
    auto* layout = new QVBoxLayout(this);
    Text(this, layout, "[完了] ﾎﾞﾀﾝを押すと、準備完了です。");
    auto* row = new QHBoxLayout;
    // A picture in a label, not a working button: it shows which toolbar button the text beside it
    // means.
    auto* button = new QLabel(this);
    button->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(24, 24));
    row->addWidget(button, 0, Qt::AlignTop);
    auto* patrol = new QLabel(Tr("ﾂｰﾙﾊﾞｰのこのﾎﾞﾀﾝ、または [F5] ｷｰを押すと、KAVEX SERVEに接続し、予約の設定した場所の"
                                 "自動巡回を行います。"),
                              this);
    patrol->setWordWrap(true);
    row->addWidget(patrol, 1);
    layout->addLayout(row);
    Text(this, layout,
         "ﾌｫｰﾗﾑの場合、まず自動巡回を行って電子会議などの一覧を取得してから、さらに、電子会議の未読を読む予約を設定"
         "してから、再び自動巡回を行ってください。");
    Text(this, layout,
         "ﾃﾞｭﾊﾞｰﾝ ﾌｫｰﾗﾑ (FDUVARN) のVelumin専用電子会議では、Veluminに対する意見が交換されています。疑問点などは、"
         "この会議室に質問してください。");
    Text(this, layout, "それでは、これからも末永く Velumin をご愛用ください。");
    layout->addStretch(1);
}

const HelpIdPair* CNewUserFinish::GetHelpIds() const
{
    return kNoHelp;
}

bool CNewUserFinish::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_FINISH);
    return true;
}
