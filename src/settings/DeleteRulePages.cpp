/*
 * Two pages of the definitions sheet work on the same rules: the first edits them, the second
 * picks a default rule for each kind. The list page finds rules by the id held in each row's user
 * data, while the defaults page stores positions in a choice list where row 0 means none. On
 * adding or removing a rule, the list page calls RuleAdded or RuleRemoved to keep those positions
 * and the row count in step. The defaults page rebuilds its lists whenever it becomes active,
 * which also picks up renamed rules.
 */
#include "settings/DeleteRulePages.h"

#include "framework/qt/ThemeIcon.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "platform/Codepage.h"
#include "settings/DeletePropDlg.h"
#include "settings/ReportList.h"
#include "settings/SheetImages.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"
#include "store/ItemKinds.h"
#include "store/KindTables.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kListHelpIds[] = {{CDeleteList::IDC_LIST, 0x4e8},
                                   {CDeleteList::IDC_ADD, 0x4e9},
                                   {CDeleteList::IDC_DELETE, 0x4ea},
                                   {CDeleteList::IDC_PROPERTIES, 0x4eb},
                                   {0, 0}};
const HelpIdPair kDefaultHelpIds[] = {{CDefaultDelete::IDC_KINDS, 0x4ec},   {CDefaultDelete::IDC_RULES, 0x4ed},
                                      {CDefaultDelete::IDC_ENABLE, 0x4ee},  {CDefaultDelete::IDC_CONFIRM, 0x4ef},
                                      {CDefaultDelete::IDC_INTERVAL, 0x4f0}, {0, 0}};

// Every rule row shows the same picture (the second small-icon list's 10th).
QIcon RuleIcon()
{
    return ThemeIcon("velumin-delete-rule");
}

}  // namespace

// ---- CDeleteList

CDeleteList::CDeleteList(CDeleteArray& rules) : CMyPropertyPage(IDD, "自動削除の定義"), m_rules(rules)
{
    auto* layout = new QGridLayout(this);
    m_pList = MakeReportList(this, IDC_LIST, {{"自動削除", 212}, {"説明", 200}});
    m_pList->setMinimumSize(420, 200);
    layout->addWidget(m_pList, 0, 0, 1, 4);
    AddButtonRow(this, layout, 1, 1, {{IDC_ADD, "追加(&D)..."}, {IDC_DELETE, "削除(&R)"}, {IDC_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&P)"}});
    Button(IDC_DELETE)->setEnabled(false);
    Button(IDC_PROPERTIES)->setEnabled(false);
    connect(Button(IDC_ADD), &QPushButton::clicked, this, &CDeleteList::OnAdd);
    connect(Button(IDC_DELETE), &QPushButton::clicked, this, &CDeleteList::OnDelete);
    connect(Button(IDC_PROPERTIES), &QPushButton::clicked, this, &CDeleteList::OnProperties);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CDeleteList::UpdateButtons);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
}

const HelpIdPair* CDeleteList::GetHelpIds() const
{
    return kListHelpIds;
}

QPushButton* CDeleteList::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

int CDeleteList::GetSelection() const
{
    return SelectedRow(m_pList);
}

bool CDeleteList::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    Fill();
    return true;
}

void CDeleteList::Fill()
{
    // Read before clear, which removes the selection with the rows. It is a row number, not a
    // rule, so it is checked against the new size.
    const int selected = GetSelection();
    m_pList->clear();
    for (int i = 0; i < m_rules.GetSize(); ++i) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setData(0, Qt::UserRole, m_rules.GetIdAt(i));
        ShowRow(i);
    }
    if (selected >= 0 && selected < m_rules.GetSize())
        Select(selected);
    UpdateButtons();
}

void CDeleteList::ShowRow(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return;
    // Looked up by the id stored in the row, which must be set before this call; a row whose rule
    // is gone is shown blank.
    const CDelete* rule = m_rules.FindById(item->data(0, Qt::UserRole).toUInt());
    item->setText(0, rule ? ScreenSjis(rule->m_strName) : QString());
    item->setText(1, rule ? ScreenSjis(rule->GetDescription()) : QString());
    item->setIcon(0, rule ? RuleIcon() : QIcon());
}

void CDeleteList::Select(int row)
{
    SelectRow(m_pList, row);
    UpdateButtons();
}

void CDeleteList::UpdateButtons()
{
    const bool selected = GetSelection() >= 0;
    Button(IDC_DELETE)->setEnabled(selected);
    Button(IDC_PROPERTIES)->setEnabled(selected);
}

// Copies the rule into a dialog and back only on IDOK, so any other result leaves the rule
// untouched and returns false. m_runRule, when set, runs in place of DoModal and must answer with
// IDOK to accept.
bool CDeleteList::EditRule(CDelete* rule)
{
    if (rule == nullptr)
        return false;
    CDeletePropDlg dialog(this);
    dialog.m_strTitle = rule->m_strName;
    dialog.m_nDays = rule->m_nDays;
    dialog.m_bDirect = (rule->m_dwOptions & DELETE_DIRECTLY) ? 1 : 0;
    dialog.m_bKeepMarked = rule->m_bKeepMarked ? 1 : 0;
    dialog.m_bKeepComments = rule->m_bKeepComments ? 1 : 0;
    if ((m_runRule ? m_runRule(dialog) : dialog.DoModal()) != IDOK)
        return false;
    rule->m_strName = dialog.m_strTitle;
    rule->m_nDays = dialog.m_nDays;
    rule->m_dwOptions = dialog.m_bDirect ? DELETE_DIRECTLY : 0;
    rule->m_bKeepMarked = dialog.m_bKeepMarked != 0;
    rule->m_bKeepComments = dialog.m_bKeepComments != 0;
    return true;
}

void CDeleteList::OnAdd()
{
    // The rule needs its id at construction, so one is drawn before the dialog runs and given back
    // on Cancel. Until Add takes over, the unique_ptr owns the rule and frees it on that early
    // return.
    const uint32_t id = m_rules.NewId();
    auto rule = std::make_unique<CDelete>(std::string(), 0, 14, 0, id, false, false);
    if (!EditRule(rule.get())) {
        m_rules.UndoNewId();
        return;
    }
    // Added before the row is drawn, since ShowRow looks in m_rules. The new rule is taken to be
    // the last one, matching the item appended to the tree.
    m_rules.Add(std::move(rule));
    const int row = m_rules.GetSize() - 1;
    auto* item = new QTreeWidgetItem(m_pList);
    item->setData(0, Qt::UserRole, id);
    ShowRow(row);
    Select(row);
    if (m_pDefaults)
        m_pDefaults->RuleAdded();
}

void CDeleteList::OnProperties()
{
    const int row = GetSelection();
    // With no selection the row is negative and topLevelItem returns null, so nothing happens.
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return;
    EditRule(m_rules.FindById(item->data(0, Qt::UserRole).toUInt()));
    ShowRow(row);
}

// Removes the rule, then its row, then selects a neighbour. The defaults page counts (なし) as row
// 0, so list row 2 is reported to it as choice 3.
void CDeleteList::OnDelete()
{
    const int row = GetSelection();
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return;
    // No question: the sheet's Cancel brings it back.
    if (m_rules.RemoveById(item->data(0, Qt::UserRole).toUInt()) && m_pDefaults)
        m_pDefaults->RuleRemoved(row + 1);
    delete m_pList->takeTopLevelItem(row);
    // m_rules is already shorter, so row now names the following rule. Deleting row 2 of three
    // leaves a size of 2, so row 1 is selected; once no rule is left, only the buttons are
    // updated.
    if (row < m_rules.GetSize())
        Select(row);
    else if (row - 1 >= 0)
        Select(row - 1);
    else
        UpdateButtons();
}

// ---- CDefaultDelete

CDefaultDelete::CDefaultDelete(DefinitionsSheetData& data, const CDeleteList& rules)
    : CMyPropertyPage(IDD, "自動削除の通常の定義"), m_data(data), m_list(rules)
{
    auto* layout = new QGridLayout(this);
    m_pEnable = new QCheckBox(Tr("すべての自動削除を有効にする(&E)"), this);
    m_pKinds = MakeReportList(this, IDC_KINDS, {{"種類", 164}});
    m_pRules = MakeReportList(this, IDC_RULES, {{"自動削除の選択", 276}});
    m_pConfirm = new QCheckBox(Tr("自動削除の前に確認ﾒｯｾｰｼﾞを表示する(&P)"), this);
    m_pInterval = new CSpinEdit(0, MAX_INTERVAL, this);
    SetControlId(m_pEnable, IDC_ENABLE);
    SetControlId(m_pConfirm, IDC_CONFIRM);
    SetControlId(m_pInterval, IDC_INTERVAL);
    m_pKinds->setMinimumSize(180, 220);
    m_pRules->setMinimumSize(280, 220);
    auto* intervalLabel = new QLabel(Tr("自動削除の間隔(&T):"), this);
    intervalLabel->setBuddy(m_pInterval);
    layout->addWidget(m_pEnable, 0, 0, 1, 3);
    layout->addWidget(m_pKinds, 1, 0);
    layout->addWidget(m_pRules, 1, 1, 1, 2);
    layout->addWidget(m_pConfirm, 2, 0, 1, 3);
    auto* interval = new QHBoxLayout;
    interval->addWidget(intervalLabel);
    interval->addWidget(m_pInterval);
    interval->addWidget(new QLabel(Tr("時間毎"), this));
    interval->addStretch(1);
    layout->addLayout(interval, 3, 0, 1, 3);
    connect(m_pKinds, &QTreeWidget::itemSelectionChanged, this, &CDefaultDelete::OnKindChanged);
    connect(m_pRules, &QTreeWidget::itemSelectionChanged, this, &CDefaultDelete::OnChoiceChanged);
    connect(m_pEnable, &QCheckBox::clicked, this, [this](bool on) {
        // Stored at once, because UpdateEnabled reads the flag from m_data, not from the box.
        m_data.m_bAutoDeleteOn = on;
        UpdateEnabled();
    });
}

const HelpIdPair* CDefaultDelete::GetHelpIds() const
{
    return kDefaultHelpIds;
}

// The two flags are stored before the interval is checked; a refused interval leaves only the
// hours as they were.
bool CDefaultDelete::DoDataExchange(bool save)
{
    ExchangeCheck(m_pEnable, m_data.m_bAutoDeleteOn, save);
    ExchangeCheck(m_pConfirm, m_data.m_bConfirmAutoDelete, save);
    if (!save) {
        m_pInterval->setValue(m_data.m_nAutoDeleteHours);
        return true;
    }
    // An hour count of any size may be typed; only the arrows stop at their bound.
    bool ok = false;
    // The text is parsed because the spin box's own value is held to its range. Empty or negative
    // text fails the conversion; 3000000000 fits the unsigned type but is refused, as the hours
    // are stored in an int32_t.
    const uint32_t hours = m_pInterval->cleanText().trimmed().toUInt(&ok);
    if (!ok || hours > static_cast<uint32_t>(INT32_MAX))
        return Refuse(m_pInterval, Utf8ToCp932("整数を入力してください。"));
    m_data.m_nAutoDeleteHours = static_cast<int32_t>(hours);
    return true;
}

bool CDefaultDelete::OnSetActive()
{
    // FillKinds resets the current kind, so FillChoices first empties the rule list. Selecting the
    // first kind then fills it through OnKindChanged; a first kind out of range leaves it empty
    // until the member picks one.
    FillKinds();
    FillChoices();
    if (m_data.m_nFirstDeleteKind >= 0 && m_data.m_nFirstDeleteKind < AUTO_DELETE_KIND_COUNT) {
        SelectKind(m_data.m_nFirstDeleteKind);
    }
    UpdateEnabled();
    return true;
}

void CDefaultDelete::FillKinds()
{
    m_pKinds->clear();
    for (int kind = 0; kind < AUTO_DELETE_KIND_COUNT; ++kind) {
        auto* item = new QTreeWidgetItem(m_pKinds, {ScreenSjis(AutoDeleteKindName(kind))});
        item->setData(0, Qt::UserRole, kind);
        item->setIcon(0, PlaceKindIcon(DeleteIndexToKind(kind)));
    }
    m_nCurKind = -1;
}

// Choice row 3 stands for the rule at position 2, as row 0 is none. The row count comes from
// m_nRuleChoices, and a row past the end of the rules gets blank text instead of reading beyond
// them. m_bFilling stops OnChoiceChanged from storing selections made here.
void CDefaultDelete::FillChoices()
{
    m_bFilling = true;
    m_pRules->clear();
    if (m_nCurKind >= 0) {
        for (int row = 0; row < m_data.m_nRuleChoices; ++row) {
            auto* item = new QTreeWidgetItem(m_pRules);
            item->setData(0, Qt::UserRole, row);
            if (row == 0) {
                item->setText(0, Tr("(なし)"));
                continue;
            }
            const CDelete* rule = row - 1 < m_list.Rules().GetSize() ? m_list.Rules().GetAt(row - 1) : nullptr;
            item->setText(0, rule ? ScreenSjis(rule->m_strName) : QString());
            item->setIcon(0, RuleIcon());
        }
        SelectRow(m_pRules, m_data.m_nDefaultRuleIndex[static_cast<size_t>(m_nCurKind)]);
    }
    m_bFilling = false;
}

void CDefaultDelete::OnKindChanged()
{
    // Losing the selection gives a negative kind, which empties the choices and makes
    // OnChoiceChanged ignore them.
    m_nCurKind = SelectedRow(m_pKinds);
    FillChoices();
}

void CDefaultDelete::OnChoiceChanged()
{
    if (m_bFilling || m_nCurKind < 0)
        return;
    const int row = SelectedRow(m_pRules);
    // Clicking beside the rows leaves the stored choice.
    if (row >= 0)
        m_data.m_nDefaultRuleIndex[static_cast<size_t>(m_nCurKind)] = row;
}

void CDefaultDelete::UpdateEnabled()
{
    const bool on = m_data.m_bAutoDeleteOn;
    // m_pEnable is left out so that the member can switch auto-delete on again.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pKinds, m_pRules, m_pConfirm, m_pInterval})
        w->setEnabled(on);
}

void CDefaultDelete::SelectKind(int kind)
{
    SelectRow(m_pKinds, kind);
}

void CDefaultDelete::SelectChoice(int row)
{
    SelectRow(m_pRules, row);
}

// A new rule goes to the end of the list, so stored positions stay valid and only the count grows.
void CDefaultDelete::RuleAdded()
{
    ++m_data.m_nRuleChoices;
}

// Takes a choice row, one above the list row. Kinds that used the removed rule fall back to 0,
// none, and higher positions move down by one: removing choice 2 turns stored values 1, 2, 3 into
// 1, 0, 2.
void CDefaultDelete::RuleRemoved(int row)
{
    for (int32_t& chosen : m_data.m_nDefaultRuleIndex) {
        if (chosen == row)
            chosen = 0;
        else if (chosen > row)
            --chosen;
    }
    --m_data.m_nRuleChoices;
}
