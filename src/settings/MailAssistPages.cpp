/*
 * Shows the mail sorting rules for received and sent mail as two checkable lists, one page each,
 * and edits a rule in a nested sheet. The shared page class handles selection, ordering and
 * buttons, and it reaches the rules by row number, so list rows and rules must stay in the same
 * order and number. Each action changes the rules first and then redraws the affected rows from
 * them. m_bFilling marks the page's own redrawing, so that only other changes to a check box are
 * written back to a rule.
 */
#include "settings/MailAssistPages.h"

#include "framework/qt/ThemeIcon.h"
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "settings/AssistCondition.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kRuleListHelpIds[] = {{CAssistRulePage::IDC_LIST, 0x4f1},       {CAssistRulePage::IDC_ADD, 0x4f2},
                                       {CAssistRulePage::IDC_DELETE, 0x4f3},     {CAssistRulePage::IDC_PROPERTIES, 0x4f4},
                                       {CAssistRulePage::IDC_UP, 0x4f5},         {CAssistRulePage::IDC_DOWN, 0x4f6},
                                       {0, 0}};

constexpr uint32_t IDS_MAIL_ASSISTANT = 1089;
constexpr uint32_t IDS_RULE_PROPERTIES = 1090;

QIcon RuleIcon()
{
    return ThemeIcon("velumin-assist-rule");
}

// The rule's description as the list shows it: at most the bytes of the
// list's text buffer, never half a double-byte character.
QString ListText(const std::string& sjis)
{
    char text[CAssistRulePage::DESCRIPTION_BYTES + 1];
    // The size passed includes the terminator, so DESCRIPTION_BYTES bytes of text remain.
    SafeStrCopyN(text, sjis.c_str(), sizeof text);
    return ScreenSjis(text);
}

// Builds the mask from nothing, so a bit outside these three does not survive an edit.
uint32_t KindMask(bool text, bool binary, bool naplps)
{
    return (text ? ASSIST_KIND_TEXT : 0) | (binary ? ASSIST_KIND_BINARY : 0) | (naplps ? ASSIST_KIND_NAPLPS : 0);
}

class CMailAssistantSheet : public CMyPropertySheet {
public:
    // The order of AddPage sets the page numbers that m_nStartPage refers to: 0 for received mail,
    // 1 for sent. The pages work on the rule lists inside data, so data must outlive the sheet.
    CMailAssistantSheet(MailAssistantSheetData& data, QWidget* parent)
        : CMyPropertySheet(TrId(IDS_MAIL_ASSISTANT), parent, data.m_nStartPage)
    {
        AddPage(new CPropMailAssist(*data.m_pDoc, data.m_receive));
        AddPage(new CPropMailAssistSend(*data.m_pDoc, data.m_send));
    }
};

}  // namespace

// ---- CAssistRulePage

CAssistRulePage::CAssistRulePage(uint32_t templateId, const char* caption, CKavDoc& doc)
    : CMyPropertyPage(templateId, caption), m_doc(doc)
{
    auto* layout = new QGridLayout(this);
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setUniformRowHeights(true);
    m_pList->setHeaderLabels({Tr("優先順位")});
    m_pList->setColumnWidth(0, COLUMN_WIDTH);
    m_pList->setMinimumSize(480, 220);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the double clicks.
    m_pList->viewport()->installEventFilter(this);
    layout->addWidget(m_pList, 0, 0, 1, 6);
    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDC_ADD, "追加(&A)..."},
                   {IDC_DELETE, "削除(&R)"},
                   {IDC_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&P)"},
                   {IDC_UP, "上へ移動(&U)"},
                   {IDC_DOWN, "下へ移動(&D)"}};
    // The buttons take columns 1 to 5 below a list that spans all six, leaving column 0 empty.
    int column = 1;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(Tr(b.text), this);
        button->setAutoDefault(false);
        SetControlId(button, b.id);
        // Nothing is selected yet, and adding is the one action that needs no selection.
        button->setEnabled(b.id == IDC_ADD);
        layout->addWidget(button, 1, column++);
    }
    connect(Button(IDC_ADD), &QPushButton::clicked, this, &CAssistRulePage::OnAdd);
    connect(Button(IDC_DELETE), &QPushButton::clicked, this, &CAssistRulePage::OnDelete);
    connect(Button(IDC_PROPERTIES), &QPushButton::clicked, this, &CAssistRulePage::OnProperties);
    connect(Button(IDC_UP), &QPushButton::clicked, this, &CAssistRulePage::OnUp);
    connect(Button(IDC_DOWN), &QPushButton::clicked, this, &CAssistRulePage::OnDown);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CAssistRulePage::UpdateButtons);
    // This signal also comes for text and icon changes, including the page's own, so OnItemChanged
    // has to filter them.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
}

const HelpIdPair* CAssistRulePage::GetHelpIds() const
{
    return kRuleListHelpIds;
}

QPushButton* CAssistRulePage::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

// Returns -1 when no row is selected, which the handlers and UpdateButtons rely on.
int CAssistRulePage::GetSelection() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.first());
}

void CAssistRulePage::Select(int row)
{
    if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) {
        m_pList->setCurrentItem(item);
        item->setSelected(true);
        m_pList->scrollToItem(item);
    }
    // Called even if the selection did not change: the row may be the same while the number of
    // rules differs, and then no selection signal would update the move buttons.
    UpdateButtons();
}

bool CAssistRulePage::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    Fill();
    return true;
}

void CAssistRulePage::Fill()
{
    // The rows are created first and filled in a second loop, because ShowRow clears m_bFilling
    // when it finishes and would end the guard early.
    m_bFilling = true;
    m_pList->clear();
    for (int row = 0; row < RuleCount(); ++row) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setIcon(0, RuleIcon());
    }
    m_bFilling = false;
    for (int row = 0; row < RuleCount(); ++row)
        ShowRow(row);
    UpdateButtons();
}

void CAssistRulePage::ShowRow(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr || row >= RuleCount())
        return;
    // Setting the text or check state signals a change; without the guard, drawing a row would
    // write its state back to the rule.
    m_bFilling = true;
    item->setText(0, ListText(RuleDescription(row)));
    item->setCheckState(0, IsRuleEnabled(row) ? Qt::Checked : Qt::Unchecked);
    m_bFilling = false;
}

// With three rules, row 0 enables Down but not Up, and row 2 the reverse. The test for row >= 0 is
// needed for Down because -1 + 1 is below the count whenever a rule exists.
void CAssistRulePage::UpdateButtons()
{
    const int row = GetSelection();
    Button(IDC_DELETE)->setEnabled(row >= 0);
    Button(IDC_PROPERTIES)->setEnabled(row >= 0);
    Button(IDC_UP)->setEnabled(row > 0);
    Button(IDC_DOWN)->setEnabled(row >= 0 && row + 1 < RuleCount());
}

void CAssistRulePage::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_bFilling)
        return;
    const int row = m_pList->indexOfTopLevelItem(item);
    if (row >= 0 && row < RuleCount())
        SetRuleEnabled(row, item->checkState(0) == Qt::Checked);
}

// Changes only the item. The resulting itemChanged signal carries the new state to the rule
// through OnItemChanged.
void CAssistRulePage::ToggleEnabled(int row)
{
    if (QTreeWidgetItem* item = m_pList->topLevelItem(row))
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Asks the style where it would draw the check box, using an option that describes a row with a
// check box and text. The position must be in viewport coordinates, as the row's rectangle is.
bool CAssistRulePage::IsOnCheckBox(QTreeWidgetItem* item, const QPoint& viewportPos) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_pList);
    option.rect = m_pList->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect check = m_pList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_pList);
    return check.contains(viewportPos);
}

bool CAssistRulePage::eventFilter(QObject* watched, QEvent* event)
{
    // The double click's first click has toggled the box already; the second
    // must neither toggle it back nor open the rule.
    if (watched == m_pList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTreeWidgetItem* item = m_pList->itemAt(pos);
        // The filter sees the event before the view does, so the flag is ready when
        // itemDoubleClicked arrives. It is set anew on each double click, so an old value cannot
        // linger.
        m_bDoubleClickOnCheck = item != nullptr && IsOnCheckBox(item, pos);
    }
    return CMyPropertyPage::eventFilter(watched, event);
}

// A double click on the check box uses up the flag and stops; elsewhere the row is selected first,
// because OnProperties works on the selection.
void CAssistRulePage::OnDoubleClick(QTreeWidgetItem* item)
{
    if (m_bDoubleClickOnCheck) {
        m_bDoubleClickOnCheck = false;
        return;
    }
    Select(m_pList->indexOfTopLevelItem(item));
    OnProperties();
}

void CAssistRulePage::OnAdd()
{
    if (!AddEditedRule())
        return;
    // The new rule is taken to be the last one, matching the item appended to the list below.
    const int row = RuleCount() - 1;
    m_bFilling = true;
    auto* item = new QTreeWidgetItem(m_pList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setIcon(0, RuleIcon());
    m_bFilling = false;
    ShowRow(row);
    // The old selection goes first, so that the new row is the only one selected.
    m_pList->clearSelection();
    Select(row);
}

void CAssistRulePage::OnDelete()
{
    const int row = GetSelection();
    if (row < 0 || row >= RuleCount())
        return;
    // No question: the sheet's Cancel brings it back.
    DeleteRule(row);
    // takeTopLevelItem hands the item over to the caller, which must delete it.
    delete m_pList->takeTopLevelItem(row);
    // RuleCount is already the reduced number. Deleting row 0 of three selects the new row 0;
    // deleting row 2 leaves two rules and selects row 1.
    if (RuleCount() > 0)
        Select(row < RuleCount() ? row : RuleCount() - 1);
    else
        UpdateButtons();
}

void CAssistRulePage::OnProperties()
{
    const int row = GetSelection();
    if (row < 0 || row >= RuleCount())
        return;
    EditRuleAt(row);
    // Redrawn whether or not the edit was accepted; after a cancel this shows the same values
    // again.
    ShowRow(row);
    Select(row);
}

void CAssistRulePage::OnUp()
{
    const int row = GetSelection();
    if (row <= 0 || row >= RuleCount())
        return;
    // The list items stay in place and only the rules change places. Redrawing both rows moves the
    // description and the check mark together, and the selection follows the moved rule, so
    // repeated presses carry it further up.
    SwapRules(row, row - 1);
    ShowRow(row);
    ShowRow(row - 1);
    Select(row - 1);
}

void CAssistRulePage::OnDown()
{
    const int row = GetSelection();
    // The last row has nothing below it to swap with: with three rules, row 2 gives 3 >= 3 and
    // returns.
    if (row < 0 || row + 1 >= RuleCount())
        return;
    SwapRules(row, row + 1);
    ShowRow(row);
    ShowRow(row + 1);
    Select(row + 1);
}

// Runs the page in a sheet of its own and calls take only after OK, so a cancelled edit leaves the
// rule as it was. take reads the page's fields, so it must run before the local sheet goes out of
// scope.
bool CAssistRulePage::RunConditionSheet(CMyPropertyPage* page, const std::function<void()>& take)
{
    CMyPropertySheet sheet(TrId(IDS_RULE_PROPERTIES), this);
    sheet.AddPage(page);
    if (sheet.DoModal() != IDOK)
        return false;
    take();
    return true;
}

// ---- CPropMailAssist

CPropMailAssist::CPropMailAssist(CKavDoc& doc, Rules& rules)
    : CAssistRuleList(IDD, "受信ﾒｰﾙの振り分け方法", doc, rules)
{
}

// Copies the rule into the page, with the kind mask split into one flag per check, and copies it
// back on OK. A field added to the rule has to appear in both halves, or edits to it are lost.
bool CPropMailAssist::EditRule(CAssist& rule)
{
    auto* page = new CAssistCondition(Doc());
    page->m_strSubject = rule.m_strSubject;
    page->m_strName = rule.m_strName;
    page->m_strID = rule.m_strID;
    page->m_strReplyTo = rule.m_strReplyTo;
    page->m_bText = (rule.m_dwKind & ASSIST_KIND_TEXT) != 0;
    page->m_bBinary = (rule.m_dwKind & ASSIST_KIND_BINARY) != 0;
    page->m_bNaplps = (rule.m_dwKind & ASSIST_KIND_NAPLPS) != 0;
    page->m_nDestination = rule.m_nDestination;
    // Capturing by reference holds because the function is called before RunConditionSheet
    // returns.
    return RunConditionSheet(page, [&] {
        rule.m_strSubject = page->m_strSubject;
        rule.m_strName = page->m_strName;
        rule.m_strID = page->m_strID;
        rule.m_strReplyTo = page->m_strReplyTo;
        rule.m_dwKind = KindMask(page->m_bText, page->m_bBinary, page->m_bNaplps);
        rule.m_nDestination = page->m_nDestination;
    });
}

// ---- CPropMailAssistSend

CPropMailAssistSend::CPropMailAssistSend(CKavDoc& doc, Rules& rules)
    : CAssistRuleList(IDD, "送信ﾒｰﾙの振り分け方法", doc, rules)
{
}

bool CPropMailAssistSend::EditRule(CAssistSend& rule)
{
    auto* page = new CAssistConditionSend(Doc());
    page->m_strSubject = rule.m_strSubject;
    page->m_strRecipient = rule.m_strRecipient;
    page->m_bText = (rule.m_dwKind & ASSIST_KIND_TEXT) != 0;
    page->m_bBinary = (rule.m_dwKind & ASSIST_KIND_BINARY) != 0;
    page->m_nSource = rule.m_nSource;
    page->m_nDestination = rule.m_nDestination;
    return RunConditionSheet(page, [&] {
        rule.m_strSubject = page->m_strSubject;
        rule.m_strRecipient = page->m_strRecipient;
        // Sent mail is never NAPLPS: the bit goes.
        rule.m_dwKind = KindMask(page->m_bText, page->m_bBinary, false);
        rule.m_nSource = page->m_nSource;
        rule.m_nDestination = page->m_nDestination;
    });
}

int DoMailAssistantSheet(MailAssistantSheetData& data, QWidget* parent)
{
    // The pages take the document by reference, so without one no sheet can be built.
    if (data.m_pDoc == nullptr)
        return IDCANCEL;
    CMailAssistantSheet sheet(data, parent);
    const int result = sheet.DoModal();
    // The last page is remembered after Cancel too, so the next opening starts there.
    data.m_nStartPage = sheet.GetLastActivePage();
    // Any result other than IDOK is reported as IDCANCEL, so callers have two cases to handle.
    return result == IDOK ? IDOK : IDCANCEL;
}
