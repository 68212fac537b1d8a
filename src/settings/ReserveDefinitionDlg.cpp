/*
 * Edits one reservation definition in a dialog whose variant depends on the list it belongs to.
 * EditReserveDefinition copies the record into the dialog's members, TakeFlags splits the flag
 * word into choices and checks, and OnInitDialog shows them. OK reads the controls back, and
 * GiveFlags packs them into a new word for the record. The variants share the base dialog's title,
 * icon, priority and once box, and add their own controls and bit mapping. Until the dialog ends
 * with OK the record is not touched.
 */
#include "settings/ReserveDefinitionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "settings/MyPropertyPage.h"
#include "settings/RadioChoice.h"
#include "settings/SheetImages.h"
#include "settings/SheetText.h"
#include "store/Reserve.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kHelpIds[] = {{CRsrvPropDlg::IDC_TITLE, 0x5c0},
                               {CRsrvPropDlg::IDC_ICONS, 0x5c1},
                               {CRsrvPropDlg::IDC_PRIORITY, 0x5c2},
                               {CRsrvPropDlg::IDC_ONCE, 0x5c3},
                               {CRsrvPropDlg::IDC_FIRST_CHOICE, 0x5c4},
                               {CRsrvPropDlg::IDC_FIRST_CHOICE + 1, 0x5c4},
                               {CRsrvPropDlg::IDC_FIRST_CHOICE + 2, 0x5c4},
                               {CRsrvPropLibDlg::IDC_NEW_ONLY, 0x5c5},
                               {CRsrvPropMailDlg::IDC_SIZE_LIMIT, 0x5c6},
                               {CRsrvPropMailDlg::IDC_SIZE, 0x5c6},
                               {CRsrvPropMailDlg::IDC_KEEP, 0x5c7},
                               {CRsrvPropMailDlg::IDC_DELETE_NEXT, 0x5c8},
                               {CRsrvPropMailDlg::IDC_ALWAYS_LIST, 0x5c9},
                               {0, 0}};

// The lists by their index, as each dialog serves them.
constexpr int32_t LIST_CONFERENCE_OTHER = 6, LIST_LIBRARY = 7, LIST_CONFERENCE_PATIO = 8, LIST_MAIL = 9;
// These lists get the dialog that chooses between reading everything and fetching the list.
constexpr int32_t kListDialogLists[] = {4, 5, 14, 15};

// The option bits.
constexpr uint32_t RSV_PLAIN = 0x1;       // generic, and "fetch the list" of the lists
constexpr uint32_t RSV_READ_ALL = 0x2;    // lists
constexpr uint32_t RSV_FIRST = 0x10;      // the first choice of conferences, libraries and mail
// The second button of libraries and mail, but the third one of conferences.
constexpr uint32_t RSV_SECOND = 0x20;
constexpr uint32_t RSV_THIRD = 0x40;      // conferences: [RM]; libraries: new only; mail: delete next time
constexpr uint32_t RSV_ALWAYS_LIST = 0x80;
// For mail, the bits from 16 up hold the size in KB that belongs to this switch.
constexpr uint32_t RSV_SIZE_LIMIT = 0x100;
// Stored the opposite way round from its box: the bit is set when "keep after receiving" is not
// ticked.
constexpr uint32_t RSV_DELETE_AT_ONCE = 0x400;

// Holds the replacement for running the dialog modally. As a static inside the function it is
// built on first use, and it stays empty until one is set.
ReserveDefinitionRunner& Runner()
{
    static ReserveDefinitionRunner runner;
    return runner;
}

// The choice whose bit is set, in the order given; -1 when none is.
int32_t ChoiceOfFlags(uint32_t flags, std::initializer_list<uint32_t> bits)
{
    // The first match wins, so the order of the bits settles a word with several of them. With
    // {0x2, 0x1}, flags 0x3 give choice 0, and FlagOfChoice turns that back into 0x2 alone.
    int32_t index = 0;
    for (uint32_t bit : bits) {
        if (flags & bit)
            return index;
        ++index;
    }
    return -1;
}

uint32_t FlagOfChoice(int32_t choice, std::initializer_list<uint32_t> bits)
{
    // The reverse of ChoiceOfFlags when given the same bits in the same order. No choice (-1) or
    // an index past the end yields 0, so a word that had none of the bits gets none back unless a
    // button is picked.
    return choice >= 0 && choice < static_cast<int32_t>(bits.size()) ? *(bits.begin() + choice) : 0;
}

}  // namespace

// ---- CRsrvPropDlg

CRsrvPropDlg::CRsrvPropDlg(QWidget* parent) : CRsrvPropDlg(IDD, "予約の定義", parent) {}

CRsrvPropDlg::CRsrvPropDlg(uint32_t templateId, const char* caption, QWidget* parent)
    : CMyHelpDialog(templateId, parent)
{
    // The shared controls and the action box exist once this returns, so a variant's constructor
    // can add its own controls right after the base constructor.
    Build(caption);
}

void CRsrvPropDlg::Build(const char* caption)
{
    setWindowTitle(Tr(caption));
    m_pTitle = new QLineEdit(this);
    m_pIcons = new QListWidget(this);
    m_pPriority = new QComboBox(this);
    m_pOnce = new QCheckBox(Tr("1回だけ(&O)"), this);
    SetControlId(m_pTitle, IDC_TITLE);
    SetControlId(m_pIcons, IDC_ICONS);
    SetControlId(m_pPriority, IDC_PRIORITY);
    SetControlId(m_pOnce, IDC_ONCE);

    // One row of marks that scrolls sideways, as the trees show them.
    m_pIcons->setFlow(QListView::LeftToRight);
    m_pIcons->setWrapping(false);
    m_pIcons->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pIcons->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pIcons->setGridSize(QSize(32, 28));
    m_pIcons->setIconSize(QSize(16, 16));
    m_pIcons->setFixedHeight(48);
    for (int icon = 0; icon < ICONS; ++icon) {
        auto* item = new QListWidgetItem(ReserveDefinitionIcon(icon), QString(), m_pIcons);
        // The icon number is kept with the entry and also equals its row. DoDataExchange relies on
        // both: it finds the entry by row and reads the number back from the data.
        item->setData(Qt::UserRole, icon);
        item->setSizeHint(QSize(32, 24));
    }
    // The position in this list is the stored priority, 0 for A to 4 for E, so the order must not
    // change.
    for (const char* p : {"A (最優先)", "B (優先)", "C (普通)", "D (時々)", "E (まれに)"})
        m_pPriority->addItem(Tr(p));

    auto* grid = new QGridLayout;
    const struct {
        const char* text;
        QWidget* buddy;
    } rows[] = {{"名称(&N):", m_pTitle}, {"ｱｲｺﾝ(&I):", m_pIcons}, {"優先度(&P):", m_pPriority}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(Tr(r.text), this);
        label->setBuddy(r.buddy);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.buddy, row++, 1);
    }
    grid->addWidget(m_pOnce, row++, 1);
    m_pAction = new QGroupBox(Tr("動作"), this);
    m_pActionLayout = new QVBoxLayout(m_pAction);
    // The plain definition has no actions, so the group stays hidden until AddChoices shows it.
    // AddCheck alone does not show it.
    m_pAction->hide();
    grid->addWidget(m_pAction, row++, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    // OK goes through OnOK and not directly to accept, so a refused value keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CRsrvPropDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid, 1);
    outer->addWidget(buttons);
}

const HelpIdPair* CRsrvPropDlg::GetHelpIds() const
{
    return kHelpIds;
}

void CRsrvPropDlg::AddChoices(std::initializer_list<const char*> texts)
{
    // Meant to be called once per dialog, because m_pChoices keeps only the latest group. The
    // order of the texts fixes the indexes, and it must match the order of the bits that the
    // variant passes to ChoiceOfFlags and FlagOfChoice.
    m_pChoices = new CRadioChoice(this);
    int id = IDC_FIRST_CHOICE;
    for (const char* text : texts) {
        auto* button = new QRadioButton(Tr(text), m_pAction);
        // The ids run on from IDC_FIRST_CHOICE. The help table covers three of them, so a fourth
        // choice would need an entry there.
        SetControlId(button, id++);
        m_pChoices->AddChoices({button});
        m_pActionLayout->addWidget(button);
    }
    connect(m_pChoices, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
    m_pAction->show();
}

QCheckBox* CRsrvPropDlg::AddCheck(int id, const char* text)
{
    auto* box = new QCheckBox(Tr(text), m_pAction);
    SetControlId(box, id);
    m_pActionLayout->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    return box;
}

QRadioButton* CRsrvPropDlg::ChoiceButton(int index) const
{
    // Null for a dialog without choices or for an index that has no button.
    return m_pChoices ? qobject_cast<QRadioButton*>(m_pChoices->button(index)) : nullptr;
}

QCheckBox* CRsrvPropDlg::Check(int id) const
{
    // The variants keep no pointers to their check boxes and find them by control id, so AddCheck
    // must have created a box before its id is used here.
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

bool CRsrvPropDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    DoDataExchange(false);
    // Filling the controls from code emits no clicked signals, so the greying is worked out once
    // explicitly.
    UpdateEnabled();
    return true;
}

void CRsrvPropDlg::TakeFlags(uint32_t flags)
{
    m_bOnce = (flags & RSV_ONCE) ? 1 : 0;
}

uint32_t CRsrvPropDlg::GiveFlags() const
{
    // The plain bit is set unconditionally, since this dialog offers no action to choose. The
    // variants build their own word and do not call this.
    return RSV_PLAIN | (m_bOnce ? RSV_ONCE : 0);
}

bool CRsrvPropDlg::DoDataExchange(bool save)
{
    const auto check = [save](QCheckBox* box, int32_t& value) {
        if (save)
            value = box->isChecked() ? 1 : 0;
        else
            box->setChecked(value != 0);
    };
    // Choice and once box cannot be refused, so they are exchanged ahead of the title check. If
    // the title is then refused, the dialog stays open and the next OK reads them again.
    if (m_pChoices)
        m_pChoices->Exchange(m_nChoice, save);
    check(m_pOnce, m_bOnce);
    if (!save) {
        m_pTitle->setText(ScreenSjis(m_strTitle));
        // A priority outside the list shows an empty combo instead of some other entry.
        m_pPriority->setCurrentIndex(m_nPriority >= 0 && m_nPriority < PRIORITIES ? m_nPriority : -1);
        // A stored icon number without an entry selects nothing.
        if (QListWidgetItem* item = m_pIcons->item(m_nIcon)) {
            m_pIcons->setCurrentItem(item);
            m_pIcons->scrollToItem(item);
        }
        return true;
    }
    const std::string title = FromScreen(m_pTitle->text());
    // The length is that of the converted string in bytes, not the number of characters on the
    // screen. The check comes before title, priority and icon are taken.
    if (title.size() > MAX_TITLE) {
        RefuseControl(m_pTitle, LengthMessage(MAX_TITLE));
        return false;
    }
    m_strTitle = title;
    m_nPriority = m_pPriority->currentIndex();
    const QListWidgetItem* icon = m_pIcons->currentItem();
    // An entry can be current without being selected, so both are required. Otherwise the former
    // number stays, which also preserves one that the list could not show.
    m_nIcon = icon != nullptr && icon->isSelected() ? icon->data(Qt::UserRole).toInt() : m_nIcon;
    return true;
}

void CRsrvPropDlg::OnOK()
{
    if (DoDataExchange(true))
        accept();
}

// ---- The variants

CRsrvPropListDlg::CRsrvPropListDlg(QWidget* parent) : CRsrvPropDlg(IDD, "予約のﾌﾟﾛﾊﾟﾃｨ (一覧)", parent)
{
    AddChoices({"全て読む(&R)", "一覧を取得する(&L)"});
}

void CRsrvPropListDlg::TakeFlags(uint32_t flags)
{
    CRsrvPropDlg::TakeFlags(flags);
    // Reading everything takes precedence when both bits are set. The plain bit means "fetch the
    // list" here and is therefore the second choice, not a fixed part of the word.
    m_nChoice = ChoiceOfFlags(flags, {RSV_READ_ALL, RSV_PLAIN});
}

uint32_t CRsrvPropListDlg::GiveFlags() const
{
    return FlagOfChoice(m_nChoice, {RSV_READ_ALL, RSV_PLAIN}) | (m_bOnce ? RSV_ONCE : 0);
}

CRsrvPropForumDlg::CRsrvPropForumDlg(QWidget* parent) : CRsrvPropDlg(IDD, "予約のﾌﾟﾛﾊﾟﾃｨ (電子会議)", parent)
{
    AddChoices({"未読を全て読む [MRE](&M)", "ｺﾒﾝﾄでない発言の題名のみを取得する [RM](&R)",
                "発言とｺﾒﾝﾄの題名を取得する [RT](&T)"});
}

void CRsrvPropForumDlg::TakeFlags(uint32_t flags)
{
    CRsrvPropDlg::TakeFlags(flags);
    // The bits follow the order of the buttons, not their values: [MRE] is 0x10, [RM] is 0x40 and
    // [RT] is 0x20. Flags 0x40 thus select button 1, and GiveFlags must use the same order to
    // return 0x40.
    m_nChoice = ChoiceOfFlags(flags, {RSV_FIRST, RSV_THIRD, RSV_SECOND});
}

uint32_t CRsrvPropForumDlg::GiveFlags() const
{
    return FlagOfChoice(m_nChoice, {RSV_FIRST, RSV_THIRD, RSV_SECOND}) | (m_bOnce ? RSV_ONCE : 0);
}

CRsrvPropLibDlg::CRsrvPropLibDlg(QWidget* parent) : CRsrvPropDlg(IDD, "予約のﾌﾟﾛﾊﾟﾃｨ (ﾗｲﾌﾞﾗﾘ)", parent)
{
    AddChoices({"前日までの一覧のみ高速に取得 [SEA](&S)", "一覧を確実にすべて取得 [DIR, SCA](&D)"});
    AddCheck(IDC_NEW_ONLY, "新着のみ取得(&N)");
}

void CRsrvPropLibDlg::TakeFlags(uint32_t flags)
{
    CRsrvPropDlg::TakeFlags(flags);
    m_nChoice = ChoiceOfFlags(flags, {RSV_FIRST, RSV_SECOND});
    m_bNewOnly = (flags & RSV_THIRD) ? 1 : 0;
}

uint32_t CRsrvPropLibDlg::GiveFlags() const
{
    // The word is built from nothing, as in the other variants, so a bit that TakeFlags does not
    // read is not carried over from the record.
    return FlagOfChoice(m_nChoice, {RSV_FIRST, RSV_SECOND}) | (m_bNewOnly ? RSV_THIRD : 0) |
           (m_bOnce ? RSV_ONCE : 0);
}

bool CRsrvPropLibDlg::DoDataExchange(bool save)
{
    // The base goes first; if it refuses the title, the new-only value stays as it was.
    if (!CRsrvPropDlg::DoDataExchange(save))
        return false;
    if (save)
        m_bNewOnly = Check(IDC_NEW_ONLY)->isChecked() ? 1 : 0;
    else
        Check(IDC_NEW_ONLY)->setChecked(m_bNewOnly != 0);
    return true;
}

CRsrvPropMailDlg::CRsrvPropMailDlg(QWidget* parent)
    : CRsrvPropDlg(IDD, "予約のﾌﾟﾛﾊﾟﾃｨ (電子ﾒｰﾙ受信)", parent), m_pSize(new CSpinEdit(0, MAX_SIZE_KB, this))
{
    AddChoices({"未読のﾒｰﾙを全て読む(&R)", "ﾒｰﾙの一覧を取得する(&L)"});
    QCheckBox* limit = AddCheck(IDC_SIZE_LIMIT, "次のｻｲｽﾞより大きいﾒｰﾙはﾀﾞｳﾝﾛｰﾄﾞしない(&M)");
    auto* sizeRow = new QHBoxLayout;
    SetControlId(m_pSize, IDC_SIZE);
    sizeRow->addSpacing(20);
    sizeRow->addWidget(m_pSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("KB"), this));
    sizeRow->addStretch(1);
    // The size row goes into the layout of the group that holds the limit box, directly after that
    // box. It has to be added before the next AddCheck to stay beneath it.
    qobject_cast<QVBoxLayout*>(limit->parentWidget()->layout())->addLayout(sizeRow);
    AddCheck(IDC_KEEP, "ﾒｰﾙを受信後すぐに削除しない(&S)");
    AddCheck(IDC_DELETE_NEXT, "次の巡回で削除する(&D)");
    AddCheck(IDC_ALWAYS_LIST, "常に一覧を確認する(&C)");
}

void CRsrvPropMailDlg::TakeFlags(uint32_t flags)
{
    CRsrvPropDlg::TakeFlags(flags);
    m_nChoice = ChoiceOfFlags(flags, {RSV_FIRST, RSV_SECOND});
    m_bSizeLimit = (flags & RSV_SIZE_LIMIT) ? 1 : 0;
    // The size is everything above the low 16 bits. Flags 0x00640110 read as choice 0, limit on
    // and 0x64 = 100 KB, with "keep" ticked because 0x400 is clear.
    m_nSizeKB = static_cast<int32_t>(flags >> 16);
    m_bKeep = (flags & RSV_DELETE_AT_ONCE) ? 0 : 1;
    m_bDeleteNext = (flags & RSV_THIRD) ? 1 : 0;
    m_bAlwaysList = (flags & RSV_ALWAYS_LIST) ? 1 : 0;
}

uint32_t CRsrvPropMailDlg::GiveFlags() const
{
    // The size stays in the top bits while its box is off, for the next time.
    return FlagOfChoice(m_nChoice, {RSV_FIRST, RSV_SECOND}) | (m_bSizeLimit ? RSV_SIZE_LIMIT : 0) |
           (static_cast<uint32_t>(m_nSizeKB) << 16) | (m_bKeep ? 0 : RSV_DELETE_AT_ONCE) |
           (m_bDeleteNext ? RSV_THIRD : 0) | (m_bAlwaysList ? RSV_ALWAYS_LIST : 0) | (m_bOnce ? RSV_ONCE : 0);
}

bool CRsrvPropMailDlg::DoDataExchange(bool save)
{
    if (save) {
        // The size is checked before anything is taken, so that a refused
        // size leaves every value as it was.
        int32_t size = m_nSizeKB;
        if (const std::string refused = TypedSpinValue(*m_pSize, size); !refused.empty()) {
            RefuseControl(m_pSize, refused);
            return false;
        }
        if (!CRsrvPropDlg::DoDataExchange(true))
            return false;
        // Assigned only after the base has accepted the title as well, so a refused title leaves
        // the old size too.
        m_nSizeKB = size;
    } else {
        CRsrvPropDlg::DoDataExchange(false);
        m_pSize->setValue(m_nSizeKB);
    }
    // Pairs each box with its member so that one loop serves both directions. A new check box
    // needs a line here besides its bit in TakeFlags and GiveFlags.
    const struct {
        int id;
        int32_t* value;
    } boxes[] = {{IDC_SIZE_LIMIT, &m_bSizeLimit},
                 {IDC_KEEP, &m_bKeep},
                 {IDC_DELETE_NEXT, &m_bDeleteNext},
                 {IDC_ALWAYS_LIST, &m_bAlwaysList}};
    // Greyed boxes are read as well, so their ticks survive a switch to the list choice.
    for (const auto& b : boxes) {
        if (save)
            *b.value = Check(b.id)->isChecked() ? 1 : 0;
        else
            Check(b.id)->setChecked(*b.value != 0);
    }
    return true;
}

void CRsrvPropMailDlg::UpdateEnabled()
{
    // The first choice reads all unread mail, and limit, keep and delete-next apply only to it.
    // The size needs the limit ticked as well, and deleting on the next patrol needs the mail to
    // be kept first. The always-list box is left alone and stays available with either choice.
    const bool readAll = ChoiceButton(0)->isChecked();
    Check(IDC_SIZE_LIMIT)->setEnabled(readAll);
    m_pSize->setEnabled(readAll && Check(IDC_SIZE_LIMIT)->isChecked());
    Check(IDC_KEEP)->setEnabled(readAll);
    Check(IDC_DELETE_NEXT)->setEnabled(readAll && Check(IDC_KEEP)->isChecked());
}

// ---- Choosing and running the dialog

std::unique_ptr<CRsrvPropDlg> MakeReserveDefinitionDlg(int32_t list, QWidget* parent)
{
    // Lists that match no case and are not in the table below get the plain dialog with no
    // actions.
    switch (list) {
    case LIST_MAIL:
        return std::make_unique<CRsrvPropMailDlg>(parent);
    case LIST_LIBRARY:
        return std::make_unique<CRsrvPropLibDlg>(parent);
    case LIST_CONFERENCE_OTHER:
    case LIST_CONFERENCE_PATIO:
        return std::make_unique<CRsrvPropForumDlg>(parent);
    default:
        break;
    }
    for (int32_t l : kListDialogLists)
        if (l == list)
            return std::make_unique<CRsrvPropListDlg>(parent);
    return std::make_unique<CRsrvPropDlg>(parent);
}

uint32_t InitialReserveFlags(int32_t list)
{
    const bool firstChoice = list == LIST_CONFERENCE_OTHER || list == LIST_LIBRARY || list == LIST_CONFERENCE_PATIO ||
                             list == LIST_MAIL;
    // The start value has to suit the dialog that MakeReserveDefinitionDlg picks. The first-choice
    // bit selects button 0 of conferences, libraries and mail, where the plain bit would select
    // nothing. In the list dialog the plain bit selects fetching the list.
    return firstChoice ? RSV_FIRST : RSV_PLAIN;
}

void SetReserveDefinitionRunner(ReserveDefinitionRunner runner)
{
    // Replaces the previous runner for all later edits; setting an empty one brings back the modal
    // dialog.
    Runner() = std::move(runner);
}

bool EditReserveDefinition(CReserve& record, int32_t list, QWidget* parent)
{
    std::unique_ptr<CRsrvPropDlg> dialog = MakeReserveDefinitionDlg(list, parent);
    dialog->m_strTitle = record.m_strTitle;
    dialog->m_nIcon = record.m_nIcon;
    dialog->m_nPriority = record.m_nPriority;
    // The members must be filled before the dialog runs, because OnInitDialog copies them into the
    // controls.
    dialog->TakeFlags(record.m_dwFlags);
    // A runner gets the filled dialog and decides the result in place of DoModal. Anything but
    // IDOK discards the dialog's values and reports false.
    if ((Runner() ? Runner()(*dialog) : dialog->DoModal()) != IDOK)
        return false;
    record.m_strTitle = dialog->m_strTitle;
    record.m_nIcon = dialog->m_nIcon;
    record.m_nPriority = dialog->m_nPriority;
    record.m_dwFlags = dialog->GiveFlags();
    return true;
}
