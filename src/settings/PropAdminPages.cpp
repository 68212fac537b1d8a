/*
 * Shows and edits the administration data of a forum or of the own patio directly in the document.
 * FindAdminData is the common entry: it returns pointers into the document's data, and the pages
 * ask for them again at each use instead of keeping them. The list pages rebuild their rows from
 * the entries after a change, so a row's index is also the entry's index. States and modes are
 * small integers stored in the entries and records, and the controls are only views of them.
 */
#include "settings/PropAdminPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/KavDoc.h"
#include "store/Maintenance.h"
#include "store/PasswordChange.h"
#include "store/TextChecks.h"

namespace {

// These values are stored in the document, and kSetupWithApproval is also the index of the last
// choice in the setup combo. The applicant and refusal states are separate scales that both use
// m_nValue, so 1 means a welcome in one list and a release in the other.
constexpr int kSetupWithApproval = 3;
constexpr int kApplicantWelcome = 1;
constexpr int kApplicantApprove = 2;
constexpr int kRefusedAtHost = 0;
constexpr int kRefusedRelease = 1;
constexpr int kRefusedNew = 2;
constexpr size_t kUserIdChars = 8;

// The forum's record is kept under the place's path up to its "/SOM".
std::string RecordKey(const std::string& path)
{
    const size_t at = path.find("/SOM");
    return at == std::string::npos ? path : path.substr(0, at);
}

QString StateMark(int state)
{
    return QStringLiteral("[%1]").arg(state);
}

}  // namespace

AdminData FindAdminData(CKavDoc& doc, const CItem& place)
{
    AdminData data;
    // A place that belongs to no forum is taken as the own patio, whose block is part of the
    // document and so is always found.
    if (doc.FindForumOfItem(&place) < 0) {
        OwnPatioMaintenance& own = doc.m_OwnMaintenance;
        data = {&own, &own.m_szPassword, &own.m_szNewPassword, &own.m_nAssistant, true};
        return data;
    }
    // Without a record the result keeps its null pointers and patio stays false. Callers therefore
    // have to test the pointer they need before using it; patio alone does not tell whether data
    // was found.
    if (MaintenanceRecord* record = doc.LookupMaintenanceRecord(RecordKey(place.m_strPath).c_str()))
        data = {record, &record->m_szPassword, &record->m_szNewPassword, &record->m_nApprovalMode, false};
    return data;
}

// ---- The maintenance place

CPropPlaceSom::CPropPlaceSom() : CPropNameGo(true)
{
    m_pChange = AddButton(IDC_CHANGE_PASSWORD, "保守ﾊﾟｽﾜｰﾄﾞの変更(&C)...");
    connect(m_pChange, &QPushButton::clicked, this, &CPropPlaceSom::OnChangePassword);
}

void CPropPlaceSom::OnChangePassword()
{
    CKavDoc* doc = Document();
    const CItem* item = Item();
    if (doc == nullptr || item == nullptr)
        return;
    // Found afresh: the dialogs run modally and a record may have been replaced.
    const AdminData data = FindAdminData(*doc, *item);
    if (data.password == nullptr || data.newPassword == nullptr)
        return;
    // The document is marked as modified only when the password dialog reports a change, so a
    // cancelled dialog leaves it as it was.
    if (ChangeMaintenancePassword(*data.password, *data.newPassword))
        doc->SetModifiedFlag(true);
}

void CPropPlaceSom::UpdateControls()
{
    CPropNameGo::UpdateControls();
    // A forum whose maintenance record is missing has no password to change.
    CKavDoc* doc = Document();
    const CItem* item = Item();
    m_pChange->setEnabled(doc && item && FindAdminData(*doc, *item).password != nullptr);
}

// ---- The own patio's setup

CPropPatioSetup::CPropPatioSetup() : CItemPage("保守")
{
    m_pSetup = AddCombo(IDC_SETUP, "ﾊﾟｽﾜｰﾄﾞ有無等の変更(&C)",
                        {"変更なし", "利用者ﾊﾟｽﾜｰﾄﾞあり", "利用者ﾊﾟｽﾜｰﾄﾞ無し/入会承認無し",
                         "利用者ﾊﾟｽﾜｰﾄﾞ無し/入会承認あり"});
    m_pApprove = AddCheck(IDC_APPROVE_EXISTING, "既存の参加者を一括承認(&T)");
    // Both controls share this handler, which stores the pair together. It reads the members and
    // not the controls, so it relies on their having been exchanged before it runs.
    const auto store = [this] {
        if (CKavDoc* doc = Document()) {
            doc->m_OwnMaintenance.m_nModeChange = m_nSetup;
            doc->m_OwnMaintenance.m_bApproveExisting = m_bApproveExisting;
        }
        UpdateControls();
    };
    OnChosen(m_pSetup, store);
    OnClicked(m_pApprove, store);
}

void CPropPatioSetup::Load(const PropSelection&, CKavDoc& doc)
{
    m_nSetup = doc.m_OwnMaintenance.m_nModeChange;
    m_bApproveExisting = doc.m_OwnMaintenance.m_bApproveExisting;
}

// The combo index is itself the stored mode, so the order of the combo's texts must not change.
// When showing, a value outside 0 to 3 is clamped for the combo alone: a stored 7 selects choice 3
// while m_nSetup remains 7.
bool CPropPatioSetup::DoDataExchange(bool save)
{
    if (save)
        m_nSetup = m_pSetup->currentIndex();
    else
        m_pSetup->setCurrentIndex(std::clamp(m_nSetup, 0, kSetupWithApproval));
    ExchangeCheck(m_pApprove, m_bApproveExisting, save);
    return true;
}

// Approving existing members goes only with the choice that has no user password but needs
// approval. The combo is asked and not m_nSetup, so it must already show the current choice.
void CPropPatioSetup::UpdateControls()
{
    m_pApprove->setEnabled(m_pSetup->currentIndex() == kSetupWithApproval);
}

// ---- Lists of administration entries

CPropAdminList::CPropAdminList(const char* caption, std::initializer_list<const char*> columns)
    : CItemPage(caption)
{
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    QStringList labels;
    for (const char* c : columns)
        labels << Tr(c);
    labels << Tr("状態");
    m_pList->setHeaderLabels(labels);
    m_pList->setColumnWidth(0, 90);
    m_pList->setColumnWidth(1, 100);
    m_pList->setColumnWidth(2, 100);
    // Qt delivers key presses to the tree but mouse presses to its viewport, so the filter has to
    // sit on both.
    m_pList->installEventFilter(this);
    m_pList->viewport()->installEventFilter(this);
    Form()->addRow(m_pList);
}

// Without a document or item this gives an empty AdminData, which Entries turns into a null list.
AdminData CPropAdminList::Admin() const
{
    CKavDoc* doc = Document();
    const CItem* item = Item();
    return doc && item ? FindAdminData(*doc, *item) : AdminData{};
}

// The default list is that of the applicants; CPropReject overrides this to work on the refused
// IDs with the same Fill and StepState.
std::vector<std::unique_ptr<MaintenanceEntry>>* CPropAdminList::Entries() const
{
    const AdminData data = Admin();
    return data.lists ? &data.lists->m_arrApplicants : nullptr;
}

// Rebuilds all rows in the order of the entries. An index outside the list, such as -1, selects
// nothing, and a missing list leaves the tree empty.
void CPropAdminList::Fill(int select)
{
    m_pList->clear();
    const auto* entries = Entries();
    for (size_t i = 0; entries && i < entries->size(); ++i) {
        auto* row = new QTreeWidgetItem(m_pList);
        const std::vector<QString> texts = RowTexts(*(*entries)[i]);
        for (size_t c = 0; c < texts.size(); ++c)
            row->setText(static_cast<int>(c), texts[c]);
        row->setText(static_cast<int>(texts.size()), StateMark((*entries)[i]->m_nValue));
    }
    if (select >= 0 && select < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(select));
}

// The range test also covers the case of no selected row, for which indexOfTopLevelItem gives -1.
// Fill replaces the row items, so the row is selected again by its index.
void CPropAdminList::StepState(int row)
{
    auto* entries = Entries();
    if (entries == nullptr || row < 0 || row >= static_cast<int>(entries->size()))
        return;
    MaintenanceEntry& entry = *(*entries)[static_cast<size_t>(row)];
    entry.m_nValue = NextState(entry.m_nValue);
    Fill(row);
}

bool CPropAdminList::eventFilter(QObject* watched, QEvent* event)
{
    // F9 on the selected row, or a click on its state column, steps the state.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9) {
        // The key is consumed here, while a click goes on to the base class below so that the tree
        // still handles it as a selection.
        StepState(m_pList->indexOfTopLevelItem(m_pList->currentItem()));
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == m_pList->viewport()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = m_pList->indexAt(at);
        // The state column is the last one whatever number of columns the derived page has.
        if (index.isValid() && index.column() == m_pList->columnCount() - 1)
            StepState(index.row());
    }
    return CItemPage::eventFilter(watched, event);
}

// ---- Applicants

CPropAccept::CPropAccept() : CPropAdminList("入会承認", {"ID", "ﾊﾝﾄﾞﾙ", "日時"})
{
    QPushButton* all = AddButton(IDC_APPROVE_ALL, "すべて承認(&L)");
    m_pWelcomeAll = AddButton(IDC_WELCOME_ALL, "全承認ﾒｰﾙ(&M)");
    connect(all, &QPushButton::clicked, this, [this] { SetAll(kApplicantApprove); });
    connect(m_pWelcomeAll, &QPushButton::clicked, this, [this] { SetAll(kApplicantWelcome); });
}

void CPropAccept::UpdateControls()
{
    CPropAdminList::UpdateControls();
    // The button sets the welcome state for everyone, which NextState skips for a patio; hiding it
    // keeps both ways to that state closed there.
    m_pWelcomeAll->setVisible(!Admin().patio);
}

// Overwrites the state of every applicant, including those stepped one by one before. With no list
// only the redraw remains.
void CPropAccept::SetAll(int state)
{
    if (auto* entries = Entries())
        for (auto& entry : *entries)
            entry->m_nValue = state;
    Fill(-1);
}

std::vector<QString> CPropAccept::RowTexts(const MaintenanceEntry& entry) const
{
    return {ScreenSjis(entry.m_szID), ScreenSjis(entry.m_szName),
            ScreenSjis(FormatFileTimeString(FFT_DATE_TIME_SHORT, entry.m_ftTime))};
}

// For a forum the states run 0, 1, 2, 3 and back to 0. For a patio the step from 0 would give 1
// and is moved on to 2, so they run 0, 2, 3, 0.
int CPropAccept::NextState(int state) const
{
    // A patio sends no welcome mail.
    int next = (state + 1) % 4;
    if (next == kApplicantWelcome && Admin().patio)
        next = kApplicantApprove;
    return next;
}

// ---- Refused IDs

CPropReject::CPropReject() : CPropAdminList("利用拒否ID", {"ID", "氏名", "拒否ID登録日"})
{
    QPushButton* add = AddButton(IDC_ADD, "追加(&D)");
    QPushButton* remove = AddButton(IDC_REMOVE, "削除(&L)");
    remove->setEnabled(false);
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    // Fill clears the tree and may select a row again, so the button follows the current item and
    // not the click that selected it.
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this, remove] { remove->setEnabled(m_pList->currentItem() != nullptr); });
    // Only column 0 holds the ID. Changes of the other columns, which Fill also writes, must not
    // reach Rename.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        if (column == 0)
            Rename(m_pList->indexOfTopLevelItem(row), row->text(0));
    });
}

std::vector<std::unique_ptr<MaintenanceEntry>>* CPropReject::Entries() const
{
    const AdminData data = Admin();
    return data.lists ? &data.lists->m_arrRefused : nullptr;
}

std::vector<QString> CPropReject::RowTexts(const MaintenanceEntry& entry) const
{
    const std::string date = FormatFileTimeString(FFT_DATE, entry.m_ftTime);
    return {ScreenSjis(entry.m_szID), ScreenSjis(entry.m_szName), date.empty() ? QString("-") : ScreenSjis(date)};
}

// Toggles an ID known at the host between kept and to be released. A new entry stays new, because
// it is taken back by removing it.
int CPropReject::NextState(int state) const
{
    if (state == kRefusedAtHost)
        return kRefusedRelease;
    return state == kRefusedRelease ? kRefusedAtHost : state;
}

void CPropReject::Add()
{
    auto* entries = Entries();
    if (entries == nullptr)
        return;
    auto entry = std::make_unique<MaintenanceEntry>();
    entry->m_nValue = kRefusedNew;
    entry->m_szID = Utf8ToCp932("新しいID");
    entry->m_szName = Utf8ToCp932("(追加するID)");
    entry->m_ftTime = GetLocalFileTime();
    entries->push_back(std::move(entry));
    const int row = static_cast<int>(entries->size()) - 1;
    Fill(row);
    // Only a new record's ID may be edited.
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_pList->setFocus();
    m_pList->editItem(item, 0);
}

void CPropReject::Rename(int row, const QString& text)
{
    auto* entries = Entries();
    if (entries == nullptr || row < 0 || row >= static_cast<int>(entries->size()))
        return;
    MaintenanceEntry& entry = *(*entries)[static_cast<size_t>(row)];
    // Entries that are already at the host keep their ID, whatever text arrives from the list.
    if (entry.m_nValue != kRefusedNew)
        return;
    // The text is put in upper case and then cut, so "abcdefghij" becomes "ABCDEFGH". The result
    // is stored before it is checked: an ID that fails stays in the entry and the message tells
    // the user to correct it.
    std::string id = UpperAscii(FromScreen(text));
    if (id.size() > kUserIdChars)
        id.resize(kUserIdChars);
    entry.m_szID = id;
    if (!IsUserID(id))
        SheetMessageText(Utf8ToCp932("ﾕｰｻﾞｰIDが正しくありません。半角8文字で入力してください。"),
                         MB_OK | MB_ICONEXCLAMATION);
    // Writing the corrected text back would emit itemChanged and call Rename again; the blocker
    // prevents that.
    const QSignalBlocker quiet(m_pList);
    m_pList->topLevelItem(row)->setText(0, ScreenSjis(id));
}

// A new entry is simply erased, as the host does not know it. An entry at the host has to stay in
// the list, marked for release, and one already marked is left so.
void CPropReject::RemoveSelected()
{
    auto* entries = Entries();
    const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    if (entries == nullptr || row < 0 || row >= static_cast<int>(entries->size()))
        return;
    MaintenanceEntry& entry = *(*entries)[static_cast<size_t>(row)];
    if (entry.m_nValue == kRefusedNew) {
        entries->erase(entries->begin() + row);
        // After the erase the same row is selected, or the new last one. Erasing row 2 of three
        // gives min(2, 1) = 1, and erasing the only entry gives -1, no selection. The reference
        // entry is invalid from the erase on.
        Fill(std::min(row, static_cast<int>(entries->size()) - 1));
        return;
    }
    if (entry.m_nValue == kRefusedAtHost)
        entry.m_nValue = kRefusedRelease;
    Fill(row);
}

// ---- The admission assistant

CPropAcceptAssist::CPropAcceptAssist() : CItemPage("入会承認ｱｼｽﾀﾝﾄ")
{
    m_pAtOnce = AddCheck(IDC_AT_ONCE, "すぐに承認(&O)");
    m_pWelcome = AddCheck(IDC_WELCOME, "歓迎ﾒｰﾙ送信'(&M)");
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_IDS);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({Tr("承認しないID")});
    m_pList->setColumnWidth(0, 170);
    Form()->addRow(m_pList);
    QPushButton* add = AddButton(IDC_ADD, "追加(&D)");
    m_pRemove = AddButton(IDC_REMOVE, "削除(&L)");
    OnClicked(m_pAtOnce, [this] { StoreMode(); });
    OnClicked(m_pWelcome, [this] { StoreMode(); });
    connect(add, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
        if (data.lists == nullptr)
            return;
        data.lists->m_arrHeldIDs.push_back(Utf8ToCp932("新しいID"));
        // Fill makes the new row current, which editItem below relies on. The placeholder text is
        // already in the list at this point, so leaving the editor without a change keeps it
        // there.
        Fill(static_cast<int>(data.lists->m_arrHeldIDs.size()) - 1);
        m_pList->setFocus();
        m_pList->editItem(m_pList->currentItem(), 0);
    });
    connect(m_pRemove, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
        const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
        if (data.lists == nullptr || row < 0 || row >= static_cast<int>(data.lists->m_arrHeldIDs.size()))
            return;
        auto& ids = data.lists->m_arrHeldIDs;
        ids.erase(ids.begin() + row);
        Fill(std::min(row, static_cast<int>(ids.size()) - 1));
    });
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this] { m_pRemove->setEnabled(m_pList->currentItem() != nullptr); });
    // Stores the edited text at the same index in the held IDs. An emptied cell is ignored and the
    // stored ID stays.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int) {
        CKavDoc* doc = Document();
        const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
        const int at = m_pList->indexOfTopLevelItem(row);
        if (data.lists && at >= 0 && at < static_cast<int>(data.lists->m_arrHeldIDs.size()) &&
            !row->text(0).isEmpty())
            data.lists->m_arrHeldIDs[static_cast<size_t>(at)] = FromScreen(row->text(0));
    });
}

// Unpacks the one stored mode into two checks: 0 is neither, 1 is approval at once, 2 is approval
// with a welcome mail. A missing record counts as 0. The selection must have an item.
void CPropAcceptAssist::Load(const PropSelection& sel, CKavDoc& doc)
{
    const AdminData data = FindAdminData(doc, *sel.item);
    const int32_t mode = data.assistant ? *data.assistant : 0;
    m_bAtOnce = mode != 0;
    m_bWelcome = mode == 2;
}

bool CPropAcceptAssist::DoDataExchange(bool save)
{
    ExchangeCheck(m_pAtOnce, m_bAtOnce, save);
    ExchangeCheck(m_pWelcome, m_bWelcome, save);
    return true;
}

void CPropAcceptAssist::UpdateControls()
{
    CKavDoc* doc = Document();
    const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
    // A patio has no welcome mail, and for a forum the mail is offered only together with approval
    // at once.
    m_pWelcome->setVisible(!data.patio);
    m_pWelcome->setEnabled(m_pAtOnce->isChecked());
    Fill(-1);
}

// The reverse of Load. Without approval at once the mode is 0 even if the welcome check is still
// ticked, since the scale has no value for a welcome alone.
void CPropAcceptAssist::StoreMode()
{
    CKavDoc* doc = Document();
    const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
    if (data.assistant != nullptr)
        *data.assistant = !m_bAtOnce ? 0 : m_bWelcome ? 2 : 1;
    m_pWelcome->setEnabled(m_pAtOnce->isChecked());
}

void CPropAcceptAssist::Fill(int select)
{
    CKavDoc* doc = Document();
    const AdminData data = doc && Item() ? FindAdminData(*doc, *Item()) : AdminData{};
    // Setting up the rows would otherwise emit itemChanged and write back into the list being
    // read. The blocker also silences currentItemChanged, so the remove button is updated by hand
    // at the end.
    const QSignalBlocker quiet(m_pList);
    m_pList->clear();
    for (size_t i = 0; data.lists && i < data.lists->m_arrHeldIDs.size(); ++i) {
        auto* row = new QTreeWidgetItem(m_pList, {ScreenSjis(data.lists->m_arrHeldIDs[i])});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    if (select >= 0 && select < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(select));
    m_pRemove->setEnabled(m_pList->currentItem() != nullptr);
}
