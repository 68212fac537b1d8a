/*
 * Shows the frame's toolbars as checkable, editable rows and passes each change on to the frame. A
 * row's position is the toolbar's index in the frame, so creating and deleting must keep both in
 * step. The toolbars hold the real titles and visibility; UpdateRow copies them into the list,
 * while OnItemChanged carries the user's edits the other way. Both directions raise the same
 * itemChanged signal, and m_bFilling tells the dialog's own writes from the user's.
 */
#include "shell/ToolBarListDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/ToolBarButtons.h"

namespace {

constexpr int kTitleLimit = 40;
constexpr int kColumnWidth = 186;

// No topics of its own: help mode names the controls by their ids.
const HelpIdPair kHelpIds[] = {{0, 0}};

QPushButton* MakeButton(CMyDialog* dialog, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), dialog);
    CMyDialog::SetControlId(button, id);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CToolBarListDlg::CToolBarListDlg(CMainFrame& frame, QWidget* parent)
    : CMyHelpDialog(IDD_TOOLBAR_LIST, parent), m_frame(frame)
{
    setWindowTitle(QString::fromUtf8("ﾂｰﾙﾊﾞｰ"));
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_TOOLBAR_LIST);
    m_pList->setColumnCount(1);
    m_pList->setHeaderLabels({QString::fromUtf8("ﾂｰﾙﾊﾞｰ")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key starts a rename from the list, which leaves the double click free to open
    // the customise dialog.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pList->header()->resizeSection(0, kColumnWidth);

    auto* close = MakeButton(this, 1, "閉じる");
    auto* make = MakeButton(this, IDC_TOOLBAR_NEW, "新規作成(&N)");
    m_pDelete = MakeButton(this, IDC_TOOLBAR_DELETE, "削除(&D)");
    m_pCustomize = MakeButton(this, IDC_TOOLBAR_CUSTOMIZE, "ｶｽﾀﾏｲｽﾞ(&C)...");
    auto* reset = MakeButton(this, IDC_TOOLBAR_RESET, "すべてﾘｾｯﾄ(&R)");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {close, make, m_pDelete, m_pCustomize, reset})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    connect(make, &QPushButton::clicked, this, [this] { NewToolBar(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(m_pCustomize, &QPushButton::clicked, this, [this] {
        // The result code only says that customising was chosen; the caller still needs a selected
        // row to know which toolbar.
        if (GetSelected() >= 0)
            EndDialog(IDC_TOOLBAR_CUSTOMIZE);
    });
    connect(reset, &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnDoubleClicked(item, column); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Comes last, since it ends in UpdateButtons, which needs the delete and customise buttons.
    Fill();
}

const HelpIdPair* CToolBarListDlg::GetHelpIds() const
{
    return kHelpIds;
}

bool CToolBarListDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    m_pList->setFocus();
    // By the Win32 dialog convention, false says that the focus has already been set here.
    return false;
}

int CToolBarListDlg::GetSelected() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.first());
}

// Rebuilds the rows and selects the first. The flag stays up throughout, because setting flags,
// icons, texts and check marks raises itemChanged for rows that are not complete yet.
void CToolBarListDlg::Fill()
{
    m_bFilling = true;
    m_pList->clear();
    for (int i = 0; i < m_frame.GetToolBarCount(); ++i) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setIcon(0, style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    }
    for (int i = 0; i < m_frame.GetToolBarCount(); ++i)
        UpdateRow(i);
    m_bFilling = false;
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    UpdateButtons();
}

void CToolBarListDlg::UpdateRow(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    CFlatToolBar* bar = m_frame.GetToolBar(row);
    if (!item || !bar)
        return;
    // Put back rather than cleared: inside Fill the flag must stay up for the rows that follow,
    // while a call from elsewhere ends with it down.
    const bool filling = m_bFilling;
    m_bFilling = true;
    item->setText(0, bar->windowTitle().left(kTitleLimit));
    // isVisibleTo asks whether the toolbar would show along with the frame, so a hidden or
    // minimised frame does not make its toolbars look switched off.
    item->setCheckState(0, bar->isVisibleTo(&m_frame) ? Qt::Checked : Qt::Unchecked);
    m_bFilling = filling;
}

void CToolBarListDlg::UpdateButtons()
{
    const bool selected = GetSelected() >= 0;
    m_pDelete->setEnabled(selected);
    m_pCustomize->setEnabled(selected);
}

void CToolBarListDlg::ToggleRow(int row)
{
    CFlatToolBar* bar = m_frame.GetToolBar(row);
    if (!bar)
        return;
    bar->setVisible(!bar->isVisibleTo(&m_frame));
    UpdateRow(row);
}

// One signal serves check marks and label edits. A check state that differs from the toolbar's
// visibility means the mark was clicked; if they agree, the text was edited.
void CToolBarListDlg::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_bFilling)
        return;
    const int row = m_pList->indexOfTopLevelItem(item);
    CFlatToolBar* bar = m_frame.GetToolBar(row);
    if (!bar)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    if (checked != bar->isVisibleTo(&m_frame)) {
        bar->setVisible(checked);
        return;
    }
    // A finished label edit: a non-empty text renames the toolbar.
    const QString text = item->text(0);
    // The row shows at most 40 characters, so the comparison uses the same cut: a 50-character
    // title is not shortened while its visible 40 stay the same.
    if (!text.isEmpty() && text != bar->windowTitle().left(kTitleLimit))
        bar->setWindowTitle(text);
    // Writes the toolbar's title back to the row, which restores the old name after an empty edit
    // and cuts a long new one.
    UpdateRow(row);
    // Naming a newly made toolbar leads straight on to customising it; an empty name only ends the
    // naming.
    if (row == m_nNewRow) {
        m_nNewRow = -1;
        if (!text.isEmpty())
            EndDialog(IDC_TOOLBAR_CUSTOMIZE);
    }
}

void CToolBarListDlg::OnDoubleClicked(QTreeWidgetItem* item, int)
{
    // A double click on the check mark has already toggled it.
    const QPoint pos = m_pList->viewport()->mapFromGlobal(QCursor::pos());
    const QRect text = m_pList->visualItemRect(item);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    if (text.isValid() && pos.x() < text.left() + indicator)
        return;
    // Selects the row before the dialog ends, since the caller learns the toolbar from
    // GetSelected.
    m_pList->setCurrentItem(item);
    EndDialog(IDC_TOOLBAR_CUSTOMIZE);
}

// Makes an empty toolbar and opens its label for naming. Nothing happens at 32 toolbars or when
// the frame gives no index. The row is appended, so the new toolbar's index must be the last one.
void CToolBarListDlg::NewToolBar()
{
    if (m_frame.GetToolBarCount() >= kMaxToolBars)
        return;
    const int index = m_frame.CreateToolBar(QString::fromUtf8("新しいﾂｰﾙﾊﾞｰ"), {});
    if (index < 0)
        return;
    // Shown before UpdateRow reads the visibility, so the row starts checked and the naming edit
    // is not taken for a click on the mark.
    m_frame.GetToolBar(index)->show();
    m_bFilling = true;
    auto* item = new QTreeWidgetItem(m_pList);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    item->setIcon(0, style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    m_bFilling = false;
    UpdateRow(index);
    m_pList->setCurrentItem(item);
    // Set before the editor opens, so that OnItemChanged recognises the finished edit as the
    // naming of this row.
    m_nNewRow = index;
    m_pList->editItem(item, 0);
}

void CToolBarListDlg::DeleteSelected()
{
    const int row = GetSelected();
    if (row < 0)
        return;
    m_frame.DeleteToolBar(row);
    // takeTopLevelItem hands the item over to the caller, who has to delete it.
    delete m_pList->takeTopLevelItem(row);
    const int count = m_pList->topLevelItemCount();
    if (count > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(row < count ? row : count - 1));
    UpdateButtons();
}

void CToolBarListDlg::ResetAll()
{
    m_frame.ResetToolBars();
    Fill();
}

// The three keys act only with a selected row; without one they go to the base class like any
// other key.
void CToolBarListDlg::keyPressEvent(QKeyEvent* e)
{
    const int row = GetSelected();
    if (e->key() == Qt::Key_F9 && row >= 0) {
        ToggleRow(row);
        return;
    }
    if (e->key() == Qt::Key_Delete && row >= 0) {
        DeleteSelected();
        return;
    }
    if (e->key() == Qt::Key_F2 && row >= 0) {
        m_pList->editItem(m_pList->topLevelItem(row), 0);
        return;
    }
    CMyHelpDialog::keyPressEvent(e);
}
