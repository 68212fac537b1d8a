/*
 * Shows the kinds of place in one list and the chosen kind's definitions in another, and edits the
 * reservation arrays in DefinitionsSheetData. One number, m_nList, ties them together: it is the
 * row in the list of kinds, the index into m_reserve and the list number given to the definition
 * dialog. Choosing a kind refills the definitions; each row carries its record's id, by which the
 * other methods find the record again. Adding, editing and deleting change the array and the
 * affected row without a refill.
 */
#include "settings/SelectReserve.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/Codepage.h"
#include "settings/ReportList.h"
#include "settings/ReserveDefinitionDlg.h"
#include "settings/SheetImages.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"
#include "store/KindTables.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kHelpIds[] = {{CSelectReserve::IDC_KINDS, 0x5d0},
                               {CSelectReserve::IDC_DEFINITIONS, 0x5d1},
                               {CSelectReserve::IDC_ADD, 0x5d2},
                               {CSelectReserve::IDC_DELETE, 0x5d3},
                               {CSelectReserve::IDC_PROPERTIES, 0x5d4},
                               {0, 0}};

// Indexed by list number, the same number that indexes m_reserve and goes to ReserveIndexToKind,
// so entries cannot be reordered here alone.
const char* const kListTitles[RESERVABLE_KIND_COUNT] = {
    "ﾎｰﾑﾊﾟｰﾃｨｰ",       "ﾊﾟﾃｨｵ",        "電子会議ﾌｫﾙﾀﾞ",     "ﾗｲﾌﾞﾗﾘ ﾌｫﾙﾀﾞ",           "お知らせ",
    "掲示板(ﾌｫｰﾗﾑ)",   "電子会議(ﾊﾟﾃｨｵ以外)", "ﾗｲﾌﾞﾗﾘ",   "電子会議(ﾊﾟﾃｨｵ)",         "受信ﾒｰﾙ",
    "利用料金明細(過去3ヶ月)", "今週のお知らせ", "ﾒｰﾙ送信簿", "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽ", "ｸﾘｯﾋﾟﾝｸﾞ ﾌｫﾙﾀﾞ",
    "掲示板",           "未知の場所",    "特定ID宛ﾒｰﾙ送信",   "状況",                    "ﾒｯｾｰｼﾞ"};

constexpr int32_t NEW_PRIORITY = 2;  // "C"

}  // namespace

std::string CSelectReserve::ListTitle(int32_t list)
{
    return list >= 0 && list < RESERVABLE_KIND_COUNT ? Utf8ToCp932(kListTitles[list]) : std::string();
}

CSelectReserve::CSelectReserve(DefinitionsSheetData& data) : CMyPropertyPage(IDD, "予約"), m_data(data)
{
    auto* layout = new QGridLayout(this);
    m_pKinds = MakeReportList(this, IDC_KINDS, {{"種類", 164}});
    m_pDefinitions = MakeReportList(this, IDC_DEFINITIONS, {{"予約", 212}, {"優先度", 64}});
    m_pKinds->setMinimumSize(180, 240);
    m_pDefinitions->setMinimumSize(290, 240);
    layout->addWidget(m_pKinds, 0, 0, 2, 1);
    layout->addWidget(m_pDefinitions, 0, 1, 1, 3);
    AddButtonRow(this, layout, 1, 1, {{IDC_ADD, "追加(&D)"}, {IDC_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&P)"}, {IDC_DELETE, "削除(&R)"}});
    connect(Button(IDC_ADD), &QPushButton::clicked, this, &CSelectReserve::OnAdd);
    connect(Button(IDC_PROPERTIES), &QPushButton::clicked, this, &CSelectReserve::OnProperties);
    connect(Button(IDC_DELETE), &QPushButton::clicked, this, &CSelectReserve::OnDelete);
    connect(m_pKinds, &QTreeWidget::itemSelectionChanged, this, &CSelectReserve::OnKindChanged);
    connect(m_pDefinitions, &QTreeWidget::itemSelectionChanged, this, &CSelectReserve::UpdateButtons);
    connect(m_pDefinitions, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
}

const HelpIdPair* CSelectReserve::GetHelpIds() const
{
    return kHelpIds;
}

QPushButton* CSelectReserve::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

bool CSelectReserve::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    for (int32_t list = 0; list < RESERVABLE_KIND_COUNT; ++list) {
        auto* item = new QTreeWidgetItem(m_pKinds, {Tr(kListTitles[list])});
        item->setIcon(0, PlaceKindIcon(ReserveIndexToKind(list)));
    }
    // The rows were added in list order, so the list number is the row. Selecting it fires
    // OnKindChanged, which fills the definitions.
    SelectKind(m_data.m_nFirstList);
    // If no row was selected, OnKindChanged has not run and the buttons still need their first
    // state.
    UpdateButtons();
    return true;
}

void CSelectReserve::SelectKind(int32_t list)
{
    SelectRow(m_pKinds, list);
}

void CSelectReserve::SelectDefinition(int row)
{
    SelectRow(m_pDefinitions, row);
}

void CSelectReserve::OnKindChanged()
{
    const int32_t list = SelectedRow(m_pKinds);
    // Clicking beside the rows keeps the kind that was chosen.
    if (list < 0 || list == m_nList)
        return;
    m_nList = list;
    FillDefinitions();
}

void CSelectReserve::FillDefinitions()
{
    // Read before clear() drops the selection, so that the row number carries over to the new kind
    // if it has that many rows. Row 2 stays chosen among three definitions; with only two it
    // becomes -1.
    const int selected = SelectedRow(m_pDefinitions);
    m_pDefinitions->clear();
    const CReserveArray& defs = m_data.m_reserve[static_cast<size_t>(m_nList)];
    for (int i = 0; i < defs.GetSize(); ++i) {
        auto* item = new QTreeWidgetItem(m_pDefinitions);
        item->setData(0, Qt::UserRole, defs.GetIdAt(i));
        // The id must already be in the row, because ShowRow finds the record by it.
        ShowRow(i);
    }
    SelectRow(m_pDefinitions, selected < defs.GetSize() ? selected : -1);
    UpdateButtons();
}

void CSelectReserve::ShowRow(int row)
{
    QTreeWidgetItem* item = m_pDefinitions->topLevelItem(row);
    if (item == nullptr || m_nList < 0)
        return;
    const CReserve* def = m_data.m_reserve[static_cast<size_t>(m_nList)].FindById(item->data(0, Qt::UserRole).toUInt());
    if (def == nullptr)
        return;
    item->setText(0, ScreenSjis(def->m_strTitle));
    item->setIcon(0, ReserveDefinitionIcon(def->m_nIcon));
    item->setText(1, ScreenSjis(def->GetPriorityText()));
}

void CSelectReserve::UpdateButtons()
{
    const bool selected = SelectedRow(m_pDefinitions) >= 0;
    Button(IDC_ADD)->setEnabled(m_nList >= 0);
    Button(IDC_PROPERTIES)->setEnabled(selected);
    Button(IDC_DELETE)->setEnabled(selected);
}

void CSelectReserve::OnAdd()
{
    if (m_nList < 0)
        return;
    CReserveArray& defs = m_data.m_reserve[static_cast<size_t>(m_nList)];
    // The id is drawn before the dialog opens, and a cancelled dialog gives it back through
    // UndoNewId. The record belongs to def until Add takes it over, so a cancelled one is freed on
    // return.
    const uint32_t id = defs.NewId();
    auto def = std::make_unique<CReserve>(std::string(), 0, NEW_PRIORITY, InitialReserveFlags(m_nList), id);
    if (!EditReserveDefinition(*def, m_nList, this)) {
        defs.UndoNewId();
        return;
    }
    defs.Add(std::move(def));
    auto* item = new QTreeWidgetItem(m_pDefinitions);
    item->setData(0, Qt::UserRole, id);
    // Counts on Add appending, as the new tree row does: with three definitions before, the new
    // one is row 3. ShowRow looks in the array, so it has to come after Add.
    const int row = defs.GetSize() - 1;
    ShowRow(row);
    SelectRow(m_pDefinitions, row);
    UpdateButtons();
}

void CSelectReserve::OnProperties()
{
    const int row = SelectedRow(m_pDefinitions);
    QTreeWidgetItem* item = m_pDefinitions->topLevelItem(row);
    // With nothing selected, row is -1 and topLevelItem gives null. A definition row exists only
    // once a kind is chosen, so past this test m_nList is a valid index.
    if (item == nullptr)
        return;
    if (CReserve* def = m_data.m_reserve[static_cast<size_t>(m_nList)].FindById(item->data(0, Qt::UserRole).toUInt()))
        if (EditReserveDefinition(*def, m_nList, this))
            ShowRow(row);
}

void CSelectReserve::OnDelete()
{
    const int row = SelectedRow(m_pDefinitions);
    QTreeWidgetItem* item = m_pDefinitions->topLevelItem(row);
    if (item == nullptr)
        return;
    // No question: the sheet's Cancel brings it back.
    m_data.m_reserve[static_cast<size_t>(m_nList)].RemoveById(item->data(0, Qt::UserRole).toUInt());
    // takeTopLevelItem hands the row over to the caller, who must delete it.
    delete m_pDefinitions->takeTopLevelItem(row);
    const int count = m_pDefinitions->topLevelItemCount();
    // Selects the row that moved up into the gap, or else the last one. Deleting row 1 of four
    // selects row 1 again, deleting row 3 selects row 2, and deleting the only row gives 0 - 1 =
    // -1.
    SelectRow(m_pDefinitions, row < count ? row : count - 1);
    UpdateButtons();
}
