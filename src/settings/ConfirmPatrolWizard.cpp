/*
 * Runs the patrol confirmation as a three-page wizard whose pages share one ConfirmSheetData. The
 * two list pages fill their rows through AddRow and close with FinishFill; a row carries a number
 * that RowItem turns back into the item whose ITEM_SKIP_ONCE flag the check box mirrors. A changed
 * box, whether clicked or set by code, arrives in OnItemChanged, which writes the flag and marks
 * the document modified. The options page moves its values only through DoDataExchange. A jump
 * stores its target in the shared data first and then ends the sheet with the page's own jump id,
 * so the data must outlive the sheet.
 */
#include "settings/ConfirmPatrolWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "framework/UiServices.h"
#include "platform/Profile.h"
#include "res/StringTable.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_CONFIRM_CAPTION = 1069;            // "予約の確認"
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;   // "'%1' の保守ﾊﾟｽﾜｰﾄﾞが設定されていません"
constexpr uint32_t IDS_RESERVATION_TEXTS = 17622;         // plus the entry's reservation
constexpr const char* kTemplateCaption = "予約確認してから自動巡回のｳｨｻﾞｰﾄﾞ";
constexpr int kTextRole = Qt::UserRole + 1;  // the column's Shift-JIS text, for sorting
constexpr int kColumns = 3;
constexpr int kPriorityCount = 5;
constexpr int32_t kLastRoomNumber = 20;  // rooms above it are the host's own

// GetHelpIds hands the table out as a bare pointer without a length, so the zero pair has to stay
// last as its end mark.
const HelpIdPair kPlaceHelpIds[] = {{CConfirmListPage::IDC_LIST, 0x5301},   {CConfirmPlacePage::IDC_PRIORITY, 0x5302},
                                    {CConfirmPlacePage::IDC_PATTERN, 0x5303}, {CConfirmListPage::IDC_ALL_ON, 0x5304},
                                    {CConfirmListPage::IDC_ALL_OFF, 0x5305}, {CConfirmPlacePage::IDC_JUMP, 0x5306},
                                    {0, 0}};
const HelpIdPair kSubHelpIds[] = {{CConfirmListPage::IDC_LIST, 0x5311},   {CConfirmListPage::IDC_ALL_ON, 0x5312},
                                  {CConfirmListPage::IDC_ALL_OFF, 0x5313}, {CConfirmSubPage::IDC_JUMP, 0x5314},
                                  {0, 0}};
const HelpIdPair kMiscHelpIds[] = {{CConfirmMiscPage::IDC_NO_LOGOUT, 0x5321},
                                   {CConfirmMiscPage::IDC_FORUM_LIST, 0x5322},
                                   {CConfirmMiscPage::IDC_HANDLE, 0x5323},
                                   {CConfirmMiscPage::IDC_CHANGE_HANDLE, 0x5324},
                                   {0, 0}};

QPushButton* MakeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(Tr(text), parent);
    // An auto-default button would take over Enter as soon as it has the focus; without it Enter
    // stays with the sheet's own default button.
    button->setAutoDefault(false);
    CMyDialog::SetControlId(button, id);
    return button;
}

// Places the list shows: of a reservable kind, a room the member may reach,
// not closed.
bool IsListedPlace(const CItem& place)
{
    const int32_t kind = place.m_nKind;
    // Both 0 and -1 are turned away here, before FillList asks the document for the place's
    // reservation.
    if (place.m_nReserve == 0 || place.m_nReserve == -1)
        return false;
    // The range test drops kinds that have no reservation; the three mail and template folders lie
    // inside the range and are left out by name.
    if (kind < 0 || kind >= RESERVE_KIND_COUNT || kind == KIND_SENT_MAIL_FOLDER || kind == KIND_TEMPLATE_FOLDER ||
        kind == KIND_MAIL_FOLDER)
        return false;
    // The limit counts only for conference and patio rooms: room 20 is still listed, room 21 is
    // not. Places of other kinds may carry any number.
    if ((kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM) && place.m_nNumber > kLastRoomNumber)
        return false;
    return !(place.m_dwFlags & ITEM_ALT_ICON);
}

// The titles of the place and of each place above it, the root left out.
std::string PlaceChain(const CItemArray& tree, int32_t place)
{
    // The chain is built from the inside out: for a message list C in B in A it reads "C - B - A".
    // The walk stops at index 0, the root, and at a negative index, so either of them as the start
    // gives an empty text.
    std::string chain;
    int32_t steps = 0;
    for (int32_t i = place; i > 0 && tree.WalkGoesOn(i, steps); i = tree.GetParent(i)) {
        if (!chain.empty())
            chain += " - ";
        chain += tree.GetTitle(i);
    }
    return chain;
}

}  // namespace

// ---------------------------------------------------------------- list pages

CConfirmListPage::CConfirmListPage(uint32_t templateId, ConfirmSheetData& data, int jumpId, const char* sortKey)
    : CMyPropertyPage(templateId, kTemplateCaption), m_data(data), m_nJumpId(jumpId), m_pszSortKey(sortKey)
{
    // The profile may hold any number, and the value is used as a column index, so it is clamped
    // first: a stored 7 becomes 2, the last column.
    m_nSortColumn = std::clamp(CProfile::Instance().GetProfileInt("Private", sortKey, 0), 0, kColumns - 1);
    m_pGrid = new QGridLayout(this);
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHeaderLabels({Tr("名称"), Tr("場所"), Tr("予約")});
    m_pList->setColumnWidth(0, 220);
    m_pList->setColumnWidth(1, 210);
    m_pList->setColumnWidth(2, 140);
    m_pList->header()->setSectionsClickable(true);
    m_pList->setMinimumSize(480, 200);
    m_pAllOn = MakeButton(this, "すべて有効(&E)", IDC_ALL_ON);
    m_pAllOff = MakeButton(this, "すべて無効(&D)", IDC_ALL_OFF);
    m_pJump = MakeButton(this, "ｼﾞｬﾝﾌﾟ(&J)", jumpId);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pAllOn);
    buttons->addWidget(m_pAllOff);
    buttons->addStretch();
    buttons->addWidget(m_pJump);
    // Row 0 of the grid stays free for the derived page; the place page puts its pattern and
    // priority boxes there.
    m_pGrid->addWidget(m_pList, 1, 0, 1, 2);
    m_pGrid->addLayout(buttons, 2, 0, 1, 2);
    // The tree sends itemChanged for changes made by code as well as for clicks. SwitchRow relies
    // on that to get its change stored, and AddRow has to hold it off with m_bFilling.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row) { OnItemChanged(row); });
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { Jump(); });
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CConfirmListPage::SortBy);
    connect(m_pAllOn, &QPushButton::clicked, this, [this] { SwitchAll(true); });
    connect(m_pAllOff, &QPushButton::clicked, this, [this] { SwitchAll(false); });
    connect(m_pJump, &QPushButton::clicked, this, &CConfirmListPage::Jump);
}

// The sort column goes to the profile when the page is destroyed, however the wizard ended. Only
// the pointer to the key is kept, so the key must live as long as the page; both pages pass a
// literal.
CConfirmListPage::~CConfirmListPage()
{
    CProfile::Instance().WriteProfileInt("Private", m_pszSortKey, m_nSortColumn);
}

// Appends a row and sets its box from the item's flag. The row belongs to the tree from its
// construction on, so each later setter sends itemChanged; m_bFilling keeps OnItemChanged from
// taking that for the member's choice and marking the document modified.
void CConfirmListPage::AddRow(const std::string (&texts)[3], int data)
{
    m_bFilling = true;
    auto* row = new QTreeWidgetItem(m_pList, {ScreenSjis(texts[0]), ScreenSjis(texts[1]), ScreenSjis(texts[2])});
    for (int c = 0; c < kColumns; ++c)
        row->setData(c, kTextRole, QByteArray::fromStdString(texts[c]));
    // The number is the place's index in the tree on the place page and the index into m_entries
    // on the message page. RowItem and StoreJump of the same page must read it the same way.
    row->setData(0, Qt::UserRole, data);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    const CItem* item = RowItem(data);
    // The box shows the opposite of the flag: ITEM_SKIP_ONCE set means unchecked. A row without an
    // item shows as checked.
    row->setCheckState(0, item && (item->m_dwFlags & ITEM_SKIP_ONCE) ? Qt::Unchecked : Qt::Checked);
    m_bFilling = false;
}

// To be called once after the last AddRow. It sorts by the remembered column before it picks the
// first row, so the selection is the top row as shown. The buttons are updated explicitly because
// an empty list has no change of current row to announce.
void CConfirmListPage::FinishFill()
{
    SortBy(m_nSortColumn);
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    UpdateButtons();
}

void CConfirmListPage::UpdateButtons()
{
    const bool rows = m_pList->topLevelItemCount() > 0;
    m_pAllOn->setEnabled(rows);
    m_pAllOff->setEnabled(rows);
    m_pJump->setEnabled(m_pList->currentItem() != nullptr);
}

// The texts compare as the program keeps them, byte by byte.
void CConfirmListPage::SortBy(int column)
{
    // The column is kept in the member because the comparison below reads it and the destructor
    // saves it.
    m_nSortColumn = std::clamp(column, 0, kColumns - 1);
    // Taking the rows out moves the tree's current row, so it is remembered here and set again at
    // the end. The rows are only detached, not deleted, and the pointer stays valid.
    QTreeWidgetItem* current = m_pList->currentItem();
    std::vector<QTreeWidgetItem*> rows;
    while (m_pList->topLevelItemCount() > 0)
        rows.push_back(m_pList->takeTopLevelItem(0));
    // The stable sort keeps the former order among equal texts: sorted by name and then by place,
    // the names stay in order within each place. The order is always ascending; a second click on
    // the same header does not turn it round.
    std::stable_sort(rows.begin(), rows.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return a->data(m_nSortColumn, kTextRole).toByteArray() < b->data(m_nSortColumn, kTextRole).toByteArray();
    });
    for (QTreeWidgetItem* row : rows)
        m_pList->addTopLevelItem(row);
    if (current)
        m_pList->setCurrentItem(current);
}

// Changes only the box; the item's flag follows through itemChanged and OnItemChanged. A row
// already in the wanted state sends no signal, so nothing is stored and the document stays
// unmodified.
void CConfirmListPage::SwitchRow(QTreeWidgetItem* row, Switch how)
{
    if (row == nullptr)
        return;
    const bool on = how == Switch::On || (how == Switch::Toggle && row->checkState(0) != Qt::Checked);
    row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Goes row by row through SwitchRow, so all the rows that really change pass the same storing code
// as a single click.
void CConfirmListPage::SwitchAll(bool on)
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        SwitchRow(m_pList->topLevelItem(i), on ? Switch::On : Switch::Off);
}

// The switch is stored in the item at once, so Cancel no longer undoes
// anything: it becomes "閉じる".
void CConfirmListPage::OnItemChanged(QTreeWidgetItem* row)
{
    if (m_bFilling || row == nullptr)
        return;
    const int data = row->data(0, Qt::UserRole).toInt();
    CItem* item = RowItem(data);
    if (item == nullptr)
        return;
    const bool off = row->checkState(0) != Qt::Checked;
    // itemChanged also comes for changes other than the box. When box and flag already agree there
    // is nothing to store, and the document must not be marked modified.
    if (off == ((item->m_dwFlags & ITEM_SKIP_ONCE) != 0))
        return;
    // Only the one bit moves and the other flags stay: with the bit 0x40, flags 0x05 become 0x45
    // when switched off and 0x05 again when switched on.
    item->m_dwFlags = off ? item->m_dwFlags | ITEM_SKIP_ONCE : item->m_dwFlags & ~ITEM_SKIP_ONCE;
    // Gives the derived page its turn once the flag is changed: the message page marks its message
    // list modified, the place page adds nothing.
    OnSwitched(data);
    if (m_data.m_pDoc)
        m_data.m_pDoc->SetModifiedFlag(true);
    if (GetSheet() && !GetSheet()->IsCancelRelabelled())
        GetSheet()->CancelToClose();
}

void CConfirmListPage::keyPressEvent(QKeyEvent* e)
{
    // F9 turns the current row's box round. Without a current row the key goes on to the base
    // class like any other.
    if (e->key() == Qt::Key_F9 && m_pList->currentItem()) {
        SwitchRow(m_pList->currentItem(), Switch::Toggle);
        return;
    }
    CMyPropertyPage::keyPressEvent(e);
}

// Reached from the button and from a double click on a row. The target is stored before the sheet
// ends, since the caller reads it from the data after the sheet has returned the jump id.
void CConfirmListPage::Jump()
{
    QTreeWidgetItem* row = m_pList->currentItem();
    if (row == nullptr || GetSheet() == nullptr)
        return;
    StoreJump(row->data(0, Qt::UserRole).toInt());
    GetSheet()->EndDialog(m_nJumpId);
}

// ---------------------------------------------------------------- places

CConfirmPlacePage::CConfirmPlacePage(ConfirmSheetData& data)
    : CConfirmListPage(IDD, data, IDC_JUMP, "CPSortColumn"), m_nPriority(data.m_nPriority), m_nPattern(data.m_nPattern)
{
    auto* priorityLabel = new QLabel(Tr("優先度(&P):"), this);
    m_pPriority = new QComboBox(this);
    SetControlId(m_pPriority, IDC_PRIORITY);
    // The position in the box is the filter value itself: index 2, "A-C", lets the priorities 0, 1
    // and 2 through. The order and number of these texts must therefore fit kPriorityCount and
    // FillList.
    for (const char* text : {"A", "A-B", "A-C", "A-D", "A-E"})
        m_pPriority->addItem(Tr(text));
    priorityLabel->setBuddy(m_pPriority);
    auto* patternLabel = new QLabel(Tr("予約ﾊﾟﾀｰﾝ(&R):"), this);
    m_pPattern = new QComboBox(this);
    SetControlId(m_pPattern, IDC_PATTERN);
    patternLabel->setBuddy(m_pPattern);
    auto* top = new QHBoxLayout;
    top->addWidget(patternLabel);
    top->addWidget(m_pPattern, 1);
    top->addWidget(priorityLabel);
    top->addWidget(m_pPriority);
    m_pGrid->addLayout(top, 0, 0, 1, 2);
    // The activated signal comes only when the member chooses, not from setCurrentIndex, so
    // showing the values in DoDataExchange does not refill the list or select a pattern.
    connect(m_pPattern, &QComboBox::activated, this, &CConfirmPlacePage::OnPatternChanged);
    connect(m_pPriority, &QComboBox::activated, this, &CConfirmPlacePage::OnPriorityChanged);
}

const HelpIdPair* CConfirmPlacePage::GetHelpIds() const
{
    return kPlaceHelpIds;
}

// The pattern names must be in the box before DoDataExchange(false) can select one by its index;
// on an empty box the choice would be lost. The list is filled last, when the filter values are
// settled.
bool CConfirmPlacePage::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    if (m_data.m_pDoc)
        for (const auto& pattern : m_data.m_pDoc->GetPatterns())
            m_pPattern->addItem(ScreenSjis(pattern->m_strName));
    DoDataExchange(false);
    FillList();
    return true;
}

bool CConfirmPlacePage::DoDataExchange(bool save)
{
    if (save) {
        // A box without a selection gives -1. For the priority that becomes 0, the strictest
        // filter, while the pattern keeps -1 to say that none is chosen.
        m_nPriority = std::max(0, m_pPriority->currentIndex());
        m_nPattern = m_pPattern->currentIndex();
        m_data.m_nPriority = m_nPriority;
        m_data.m_nPattern = m_nPattern;
    } else {
        // A priority outside the list is shown as the nearest entry: 9 selects index 4, "A-E".
        m_pPriority->setCurrentIndex(std::clamp(m_nPriority, 0, kPriorityCount - 1));
        m_pPattern->setCurrentIndex(m_nPattern);
    }
    return true;
}

bool CConfirmPlacePage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return true;
}

// Rebuilds all rows from the place tree. Without a document the tree is null and the list ends up
// empty, but FinishFill still runs and greys the buttons.
void CConfirmPlacePage::FillList()
{
    List()->clear();
    CKavDoc* doc = m_data.m_pDoc;
    const CItemArray* tree = doc ? doc->GetPlaceTree() : nullptr;
    for (int32_t i = 0; tree && i < tree->GetCount(); ++i) {
        const CItem& place = *tree->GetItem(i);
        const CReserve* definition = IsListedPlace(place) ? doc->GetItemReservation(&place) : nullptr;
        // Leaves out places without a reservation and those ranked below the filter: with "A-B"
        // chosen, index 1, a reservation of priority 2 is skipped.
        if (definition == nullptr || definition->m_nPriority > m_nPriority)
            continue;
        // The owner list needs the forum's maintenance password, so an empty one is reported here.
        // This happens during filling, so the message comes again after a change of pattern or
        // priority. A forum without a record gives no message, and the row is listed in either
        // case.
        if (place.m_nKind == KIND_OWNER_LIST) {
            const int32_t forum = doc->FindForumOf(i);
            const MaintenanceRecord* record =
                forum >= 0 ? doc->LookupMaintenanceRecord(tree->GetItem(forum)->m_strPath.c_str()) : nullptr;
            if (record && record->m_szPassword.empty())
                SheetMessage(IDS_NO_MAINTENANCE_PASSWORD, MB_ICONEXCLAMATION, tree->GetItem(forum)->m_szTitle);
        }
        AddRow({place.m_szTitle, tree->GetFullTitle(i), definition->m_strTitle}, i);
    }
    FinishFill();
}

// The order matters: the new index is taken from the box, then the document switches its pattern,
// and only then is the list built, because its rows come from the document's reservations.
void CConfirmPlacePage::OnPatternChanged()
{
    DoDataExchange(true);
    CKavDoc* doc = m_data.m_pDoc;
    if (doc)
        doc->SelectReservationPattern(m_nPattern);
    FillList();
}

void CConfirmPlacePage::OnPriorityChanged()
{
    DoDataExchange(true);
    FillList();
}

CItem* CConfirmPlacePage::RowItem(int data) const
{
    return m_data.m_pDoc ? m_data.m_pDoc->GetItem(data) : nullptr;
}

void CConfirmPlacePage::StoreJump(int data)
{
    // An entry of -1 marks the target as a place and clears a message index left in the shared
    // data.
    m_data.m_nJumpPlace = data;
    m_data.m_nJumpEntry = -1;
}

// ---------------------------------------------------------------- messages

CConfirmSubPage::CConfirmSubPage(ConfirmSheetData& data) : CConfirmListPage(IDD, data, IDC_JUMP, "CSSortColumn") {}

const HelpIdPair* CConfirmSubPage::GetHelpIds() const
{
    return kSubHelpIds;
}

bool CConfirmSubPage::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    const CItemArray* tree = m_data.m_pDoc ? m_data.m_pDoc->GetPlaceTree() : nullptr;
    // The row number here is the index into m_entries, which must not change while the wizard is
    // open. The entry pointer of a record is used without a test, so it has to be set.
    for (size_t i = 0; tree && i < m_data.m_entries.size(); ++i) {
        const ReservedEntryRecord& record = m_data.m_entries[i];
        const CItem& entry = *record.m_pEntry;
        // The reservation's text is found by adding its value to the base id: a reservation of 3
        // loads string 17625.
        AddRow({entry.m_szTitle, PlaceChain(*tree, record.m_nPlace),
                LoadString(IDS_RESERVATION_TEXTS + static_cast<uint32_t>(entry.m_nReserve))},
               int(i));
    }
    FinishFill();
    return true;
}

bool CConfirmSubPage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

CItem* CConfirmSubPage::RowItem(int data) const
{
    return data >= 0 && size_t(data) < m_data.m_entries.size() ? m_data.m_entries[size_t(data)].m_pEntry : nullptr;
}

// The entry belongs to a message list with its own modified mark, so that is set besides the
// document's. The index needs no test, as OnItemChanged calls this only after RowItem has found
// the entry.
void CConfirmSubPage::OnSwitched(int data)
{
    m_data.m_entries[size_t(data)].m_pList->m_bModified = 1;
}

void CConfirmSubPage::StoreJump(int data)
{
    // The message page needs both parts of the target: the place that holds the message, and the
    // entry within it.
    m_data.m_nJumpPlace = m_data.m_entries[size_t(data)].m_nPlace;
    m_data.m_nJumpEntry = m_data.m_entries[size_t(data)].m_nEntry;
}

// ---------------------------------------------------------------- options

CConfirmMiscPage::CConfirmMiscPage(ConfirmSheetData& data) : CMyPropertyPage(IDD, kTemplateCaption), m_data(data)
{
    auto* grid = new QGridLayout(this);
    m_pNoLogout = new QCheckBox(Tr("巡回後ﾛｸﾞｱｳﾄしない(&D)"), this);
    SetControlId(m_pNoLogout, IDC_NO_LOGOUT);
    m_pForumList = new QCheckBox(Tr("ﾌｫｰﾗﾑ一覧を取得[次回のみ](&F)"), this);
    SetControlId(m_pForumList, IDC_FORUM_LIST);
    auto* hint = new QLabel(Tr("ﾌｫｰﾗﾑに入会時に使用するﾊﾝﾄﾞﾙを入力してください。"), this);
    auto* handleLabel = new QLabel(Tr("通常のﾊﾝﾄﾞﾙ(&H):"), this);
    m_pHandle = new QLineEdit(this);
    SetControlId(m_pHandle, IDC_HANDLE);
    handleLabel->setBuddy(m_pHandle);
    m_pChangeHandle = new QCheckBox(Tr("次の巡回でﾊﾝﾄﾞﾙ登録を変更(&C)"), this);
    SetControlId(m_pChangeHandle, IDC_CHANGE_HANDLE);
    auto* finish = new QLabel(Tr("[完了] ボタンを押すと、自動巡回を開始します。"), this);
    grid->addWidget(m_pNoLogout, 0, 0, 1, 2);
    grid->addWidget(m_pForumList, 1, 0, 1, 2);
    grid->addWidget(hint, 2, 0, 1, 2);
    grid->addWidget(handleLabel, 3, 0);
    grid->addWidget(m_pHandle, 3, 1);
    grid->addWidget(m_pChangeHandle, 4, 0, 1, 2);
    grid->addWidget(finish, 5, 0, 1, 2);
    // Typing a handle is asking to register it.
    connect(m_pHandle, &QLineEdit::textEdited, this, [this] { m_pChangeHandle->setChecked(true); });
}

const HelpIdPair* CConfirmMiscPage::GetHelpIds() const
{
    return kMiscHelpIds;
}

bool CConfirmMiscPage::DoDataExchange(bool save)
{
    // The handle is exchanged first because it is the one value that can be turned down; then the
    // function returns before the three options are stored.
    if (!ExchangeText(m_pHandle, m_data.m_strHandle, save, kHandleMax))
        return false;
    ExchangeCheck(m_pNoLogout, m_data.m_bNoLogout, save);
    ExchangeCheck(m_pForumList, m_data.m_bGetForumList, save);
    ExchangeCheck(m_pChangeHandle, m_data.m_bChangeHandle, save);
    return true;
}

bool CConfirmMiscPage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return true;
}

// Stores the last page's values when Finish is pressed; a handle that is turned down makes it
// return false.
bool CConfirmMiscPage::OnWizardFinish()
{
    return DoDataExchange(true);
}

// ---------------------------------------------------------------- the sheet

int RunConfirmWizard(ConfirmSheetData& data, QWidget* parent)
{
    CMyPropertySheet sheet(TrId(IDS_CONFIRM_CAPTION), parent);
    // The order of the AddPage calls is the order of the wizard, and the pages' Back, Next and
    // Finish buttons are set to match it.
    sheet.AddPage(new CConfirmPlacePage(data));
    sheet.AddPage(new CConfirmSubPage(data));
    sheet.AddPage(new CConfirmMiscPage(data));
    sheet.SetWizardMode();
    // The pages leave their values in the data as they are left; a page
    // never shown leaves the document's.
    return sheet.DoModal();
}
