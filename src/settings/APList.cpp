/*
 * Shows the access points as rows, where row i always stands for m_records[i]. The buttons change
 * m_records first and then redraw: Fill when the number of records changes, ShowRow when only
 * their content or order does. Changes made in the widget itself, a check mark or an edited label,
 * travel the other way through OnItemChanged, which m_bFilling silences while the code writes to
 * the rows. Fill loses the selection, so its callers follow it with Select, which also refreshes
 * the buttons.
 */
#include "settings/APList.h"

#include "framework/qt/ThemeIcon.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/APAdvanced.h"
#include "settings/APNumber.h"
#include "settings/HowToConnectSheet.h"
#include "settings/LabelEditWatch.h"
#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{CAPList::IDC_LIST, 0x4b1},   {CAPList::IDC_ADD, 0x4b2},
                               {CAPList::IDC_PROPERTIES, 0x4b3}, {CAPList::IDC_DELETE, 0x4b4},
                               {CAPList::IDC_UP, 0x4b5},     {CAPList::IDC_DOWN, 0x4b6},
                               {CAPList::IDC_COPY, 0x4b7},   {0, 0}};

QIcon LineIcon(const QStyle* style, int32_t line)
{
    switch (line) {
    case LINE_TELNET:
        return ThemeIcon("velumin-line-telnet");
    case LINE_COMPORT:
        return ThemeIcon("velumin-line-modem");
    // Any line that is neither telnet nor serial, LINE_TAPI among them, gets the warning icon.
    default:
        return ThemeIcon("dialog-warning");
    }
}

}  // namespace

CAPList::CAPList() : CMyPropertyPage(IDD, "ｱｸｾｽ ﾎﾟｲﾝﾄ")
{
    auto* layout = new QGridLayout(this);
    m_pList = new QListWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pList->setMinimumSize(300, 160);
    m_pList->setToolTip(Tr("優先順位"));
    // Spans the six button rows and the empty stretch row 6 that pushes the buttons to the top.
    layout->addWidget(m_pList, 0, 0, 7, 1);
    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDC_ADD, "追加(&D)..."},       {IDC_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&P)"}, {IDC_DELETE, "削除(&R)"},
                   {IDC_UP, "上へ移動(&U)"},        {IDC_DOWN, "下へ移動(&N)"},      {IDC_COPY, "ｺﾋﾟｰ(&C)"}};
    int row = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(Tr(b.text), this);
        button->setAutoDefault(false);
        SetControlId(button, b.id);
        layout->addWidget(button, row++, 1);
    }
    layout->setRowStretch(6, 1);
    // Button looks a button up by its control id, so these connections must come after the loop
    // that sets the ids.
    connect(Button(IDC_ADD), &QPushButton::clicked, this, &CAPList::OnAdd);
    connect(Button(IDC_PROPERTIES), &QPushButton::clicked, this, &CAPList::OnProperties);
    connect(Button(IDC_DELETE), &QPushButton::clicked, this, &CAPList::OnDelete);
    connect(Button(IDC_UP), &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(Button(IDC_DOWN), &QPushButton::clicked, this, [this] { OnMove(+1); });
    connect(Button(IDC_COPY), &QPushButton::clicked, this, &CAPList::OnCopy);
    connect(m_pList, &QListWidget::itemChanged, this, &CAPList::OnItemChanged);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CAPList::UpdateButtons);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnProperties(); });
    // No new record while a name is being typed.
    new CLabelEditWatch(m_pList, [this](bool editing) {
        // UpdateButtons reads the flag, so it has to be set first.
        m_bEditing = editing;
        UpdateButtons();
    });
}

const HelpIdPair* CAPList::GetHelpIds() const
{
    return kHelpIds;
}

QPushButton* CAPList::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

bool CAPList::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    Fill();
    Select(0);
    return true;
}

void CAPList::Fill()
{
    // Setting the flags of an item already in the list emits itemChanged. Unguarded, OnItemChanged
    // would take the blank row as unchecked and write 0 into that record's Enable.
    m_bFilling = true;
    m_pList->clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        auto* item = new QListWidgetItem(m_pList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        m_pList->addItem(item);
    }
    // ShowRow ends by clearing m_bFilling, hence the second pass: called in the loop above, it
    // would lift the guard while rows are still being added.
    m_bFilling = false;
    for (int i = 0; i < m_pList->count(); ++i)
        ShowRow(i);
}

void CAPList::ShowRow(int row)
{
    QListWidgetItem* item = m_pList->item(row);
    if (!item || row >= int(m_records.size()))
        return;
    const AccessPointRecord& ap = m_records[size_t(row)];
    // setText alone would already emit itemChanged while the check mark shows the old state, and
    // OnItemChanged would copy that old state over ap.Enable.
    m_bFilling = true;
    item->setText(ScreenSjis(ap.APName));
    item->setIcon(LineIcon(style(), ap.Line));
    item->setCheckState(ap.Enable ? Qt::Checked : Qt::Unchecked);
    m_bFilling = false;
}

// The row of the selected record, or -1 when nothing is selected.
int CAPList::GetSelection() const
{
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->row(selected.first());
}

// A row outside the list, such as -1 after the last record is deleted, selects nothing but still
// updates the buttons.
void CAPList::Select(int row)
{
    if (QListWidgetItem* item = m_pList->item(row)) {
        m_pList->setCurrentItem(item);
        item->setSelected(true);
        m_pList->scrollToItem(item);
    }
    UpdateButtons();
}

void CAPList::UpdateButtons()
{
    const int sel = GetSelection();
    const int count = m_pList->count();
    Button(IDC_ADD)->setEnabled(!m_bEditing);
    Button(IDC_COPY)->setEnabled(sel >= 0 && !m_bEditing);
    Button(IDC_PROPERTIES)->setEnabled(sel >= 0);
    Button(IDC_DELETE)->setEnabled(sel >= 0);
    // Moving needs a neighbour: with three rows, row 0 cannot go up and row 2 cannot go down.
    Button(IDC_UP)->setEnabled(sel > 0);
    Button(IDC_DOWN)->setEnabled(sel >= 0 && sel < count - 1);
}

void CAPList::OnItemChanged(QListWidgetItem* item)
{
    if (m_bFilling)
        return;
    const int row = m_pList->row(item);
    if (row < 0 || row >= int(m_records.size()))
        return;
    AccessPointRecord& ap = m_records[size_t(row)];
    // The signal does not tell whether the check mark or the label changed, so both are taken
    // over.
    ap.Enable = item->checkState() == Qt::Checked ? 1 : 0;
    // An edited label that is not empty names the access point.
    const std::string name = FromScreen(item->text());
    if (!name.empty())
        ap.APName = name;
    // Puts the old name back on the screen when the label was emptied.
    ShowRow(row);
}

bool CAPList::EditAccessPoint(AccessPointRecord& record)
{
    auto* connection = dynamic_cast<CHowToConnectSheet*>(GetSheet());
    // Both pages keep a reference to this one copy, so they see each other's changes. It is
    // declared before the sheet and therefore outlives it.
    AccessPointRecord working = record;
    CMyPropertySheet sheet(Tr("ｱｸｾｽ ﾎﾟｲﾝﾄのﾌﾟﾛﾊﾟﾃｨ"), this);
    auto* number = new CAPNumber(working);
    // The cast gives null when this page sits in some other sheet; the area code and prefix then
    // stay empty. They are set before DoModal because the dial number is worked out from them.
    if (connection) {
        number->m_strHomeAreaCode = connection->m_strPlaceAreaCode;
        number->m_strPrefix = connection->m_strPrefixCode;
    }
    sheet.AddPage(number);
    sheet.AddPage(new CAPAdvanced(working));
    if (sheet.DoModal() != IDOK)
        return false;
    record = working;
    return true;
}

void CAPList::OnAdd()
{
    AccessPointRecord ap;
    ap.APName = Utf8ToCp932("新しいｱｸｾｽﾎﾟｲﾝﾄ");
    if (!EditAccessPoint(ap))
        return;
    // The record joins the list only after OK; a cancelled sheet leaves no trace.
    m_records.push_back(ap);
    Fill();
    Select(int(m_records.size()) - 1);
}

void CAPList::OnProperties()
{
    const int sel = GetSelection();
    if (sel < 0)
        return;
    // The result can be ignored: after Cancel the record is unchanged and the redraw shows the
    // same row.
    EditAccessPoint(m_records[size_t(sel)]);
    ShowRow(sel);
    Select(sel);
}

void CAPList::OnDelete()
{
    const int sel = GetSelection();
    if (sel < 0)
        return;
    m_records.erase(m_records.begin() + sel);
    Fill();
    // Stays on the same position, which now holds the next record. Of three, deleting row 2
    // selects min(2, 1) = 1; deleting a sole record gives -1.
    Select(std::min(sel, int(m_records.size()) - 1));
}

void CAPList::OnMove(int step)
{
    const int sel = GetSelection();
    const int to = sel + step;
    if (sel < 0 || to < 0 || to >= int(m_records.size()))
        return;
    // The number of rows stays the same, so redrawing the two swapped ones is enough.
    std::swap(m_records[size_t(sel)], m_records[size_t(to)]);
    ShowRow(sel);
    ShowRow(to);
    Select(to);
}

void CAPList::OnCopy()
{
    const int sel = GetSelection();
    if (sel < 0)
        return;
    m_records.push_back(m_records[size_t(sel)]);
    Fill();
    Select(int(m_records.size()) - 1);
    m_pList->setFocus();
    // The copy carries the same name as its source, so its label opens for editing at once.
    m_pList->editItem(m_pList->item(int(m_records.size()) - 1));
}

void CAPList::ToggleEnable(int row)
{
    // Deliberately unguarded by m_bFilling: the itemChanged signal is what carries the new state
    // into the record's Enable.
    if (QListWidgetItem* item = m_pList->item(row))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CAPList::keyPressEvent(QKeyEvent* e)
{
    // Without a selection both keys fall through to the base class.
    if (e->key() == Qt::Key_F9 && GetSelection() >= 0) {
        ToggleEnable(GetSelection());
        return;
    }
    if (e->key() == Qt::Key_Delete && GetSelection() >= 0) {
        OnDelete();
        return;
    }
    CMyPropertyPage::keyPressEvent(e);
}
