/*
 * Lists the document's reservation patterns and passes what the user does with a row straight on
 * to CKavDoc, which holds the data. A row number is also the pattern's index, so Fill adds the
 * rows in the order of GetPatterns. New, copy and delete change the document first and then
 * rebuild the rows with Fill; new and copy go on to open the new row's name for editing.
 * m_bFilling keeps the rebuild's own signals from reaching the document.
 */
#include "settings/RsrvPatDlg.h"

#include "framework/qt/ThemeIcon.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Cp932.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

constexpr size_t kNameShown = 259;
constexpr int kColumnWidth = 206;

const HelpIdPair kHelpIds[] = {{CRsrvPatDlg::IDC_LIST, 0x40A6},
                               {CRsrvPatDlg::IDC_NEW, 0x40A7},
                               {CRsrvPatDlg::IDC_DELETE, 0x40A8},
                               {CRsrvPatDlg::IDC_COPY, 0x40A9},
                               {IDOK, 0x40AA},
                               {0, 0}};

QPushButton* Button(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(Tr(text), parent);
    CMyDialog::SetControlId(button, id);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press the one
    // with the focus. With this off, Enter goes to the default button, the closing one.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CRsrvPatDlg::CRsrvPatDlg(CKavDoc& doc, QWidget* parent) : CMyHelpDialog(IDD, parent), m_doc(doc)
{
    setWindowTitle(Tr("予約ﾊﾟﾀｰﾝ"));
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_pList->setHeaderLabels({Tr("予約ﾊﾟﾀｰﾝの選択")});
    m_pList->setColumnWidth(0, kColumnWidth);
    m_pList->setMinimumWidth(kColumnWidth + 24);

    QPushButton* close = Button(this, "閉じる", IDOK);
    close->setDefault(true);
    QPushButton* add = Button(this, "新規作成(&N)", IDC_NEW);
    m_pDelete = Button(this, "削除(&D)", IDC_DELETE);
    m_pCopy = Button(this, "ｺﾋﾟｰ(&C)", IDC_COPY);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {close, add, m_pDelete, m_pCopy})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_pList, 1);
    top->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(add, &QPushButton::clicked, this, &CRsrvPatDlg::OnNew);
    connect(m_pDelete, &QPushButton::clicked, this, &CRsrvPatDlg::OnDelete);
    connect(m_pCopy, &QPushButton::clicked, this, &CRsrvPatDlg::OnCopy);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CRsrvPatDlg::OnSelectionChanged);
    connect(m_pList, &QTreeWidget::itemChanged, this, &CRsrvPatDlg::OnRenamed);
}

const HelpIdPair* CRsrvPatDlg::GetHelpIds() const
{
    return kHelpIds;
}

bool CRsrvPatDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    Fill();
    m_pList->setFocus();
    return false;
}

void CRsrvPatDlg::Fill()
{
    // Clearing and selecting rows emits itemSelectionChanged, and setting the icon or flags of a
    // row already in the tree emits itemChanged. Without the flag a refill could switch patterns
    // or write names back to the document.
    m_bFilling = true;
    m_pList->clear();
    const QIcon icon = ThemeIcon("velumin-reserve-pattern");
    for (const auto& pattern : m_doc.GetPatterns()) {
        const std::string_view name = pattern->m_strName;
        auto* row = new QTreeWidgetItem(m_pList, {ScreenSjis(std::string(name.substr(0, Cp932FitLength(name, kNameShown))))});
        row->setIcon(0, icon);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    if (QTreeWidgetItem* current = m_pList->topLevelItem(m_doc.GetPatternIndex())) {
        m_pList->setCurrentItem(current);
        current->setSelected(true);
    }
    // OnSelectionChanged returns early during the fill, so the buttons are set here.
    UpdateButtons();
    m_bFilling = false;
}

// Goes by the selection, since Qt can keep a current item while no row is selected; -1 means none.
int CRsrvPatDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
}

void CRsrvPatDlg::UpdateButtons()
{
    const bool selected = SelectedRow() >= 0;
    m_pCopy->setEnabled(selected);
    m_pDelete->setEnabled(selected && !m_doc.GetPatterns().empty());
}

void CRsrvPatDlg::OnSelectionChanged()
{
    if (m_bFilling)
        return;
    const int row = SelectedRow();
    // Choosing the pattern already in use calls nothing, and losing the selection leaves the
    // document's pattern as it is.
    if (row >= 0 && row != m_doc.GetPatternIndex())
        m_doc.SelectReservationPattern(row);
    UpdateButtons();
}

void CRsrvPatDlg::OnRenamed(QTreeWidgetItem* row)
{
    if (m_bFilling)
        return;
    m_doc.RenameReservationPattern(m_pList->indexOfTopLevelItem(row), FromScreen(row->text(0)));
}

void CRsrvPatDlg::EditRow(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return;
    m_pList->setFocus();
    m_pList->setCurrentItem(item);
    item->setSelected(true);
    m_pList->editItem(item, 0);
}

void CRsrvPatDlg::OnNew()
{
    const int32_t row = m_doc.AddReservationPattern();
    Fill();
    EditRow(row);
}

void CRsrvPatDlg::OnCopy()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const int32_t copy = m_doc.CopyReservationPattern(row);
    // Fill destroys the old row items, so only the returned index is carried over to EditRow.
    Fill();
    EditRow(copy);
}

void CRsrvPatDlg::OnDelete()
{
    // DeleteReservationPattern takes no index, so the selected row has to be the document's
    // current pattern, which OnSelectionChanged sees to. When it returns false the rows stay as
    // they are.
    if (SelectedRow() < 0 || !m_doc.DeleteReservationPattern())
        return;
    Fill();
}
