/*
 * Builds three small dialogs by hand in grid layouts. The two property dialogs copy their public
 * Shift-JIS texts into the edits in OnInitDialog and back in OnOK, so a caller fills the members
 * before running the dialog and reads them after an OK; a cancel leaves them as they were. The
 * folder dialog shows the book through a lazy model over CAddrFolderSource and leaves the chosen
 * entry in m_nFolder.
 */
#include "shell/AddrPropDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "settings/SheetText.h"
#include "shell/AddrFolderSource.h"
#include "store/AddrArray.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kAddrHelpIds[] = {{130, 0x2371}, {131, 0x2372}, {132, 0x2373}, {133, 0x2374}, {134, 0x2375}, {0, 0}};
// The pair of zeros closes the table.
const HelpIdPair kFolderHelpIds[] = {{CAddrFolderPropDlg::IDC_NAME, 0x2376}, {0, 0}};

// Connects only the cancel side; each dialog ties accepted to its own OnOK and needs the box
// returned for that.
QDialogButtonBox* AddButtons(CMyDialog* dialog, QGridLayout* layout, int row)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    layout->addWidget(buttons, row, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* AddField(CMyDialog* dialog, QGridLayout* layout, int row, int id, const char* label)
{
    auto* edit = new QLineEdit(dialog);
    CMyDialog::SetControlId(edit, id);
    auto* text = new QLabel(Tr(label), dialog);
    // The buddy lets the label's & key, such as Alt+N, move the focus to the edit.
    text->setBuddy(edit);
    layout->addWidget(text, row, 0);
    layout->addWidget(edit, row, 1);
    return edit;
}

}  // namespace

// ---- CAddrPropDlg

CAddrPropDlg::CAddrPropDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("ｱﾄﾞﾚｽのﾌﾟﾛﾊﾟﾃｨ"));
    auto* layout = new QGridLayout(this);
    // In the order of Field and kFieldIds, since one index picks label, control number and text.
    const char* labels[FIELD_COUNT] = {"名前(&N):", "ﾒｰﾙ ｱﾄﾞﾚｽ(&A):", "所属(&C):", "部課名(&D):", "ﾒﾓ(&M):"};
    for (int f = 0; f < FIELD_COUNT; ++f)
        m_pEdits[f] = AddField(this, layout, f, kFieldIds[f], labels[f]);
    m_pEdits[NAME]->setMinimumWidth(280);
    connect(AddButtons(this, layout, FIELD_COUNT), &QDialogButtonBox::accepted, this, &CAddrPropDlg::OnOK);
}

const HelpIdPair* CAddrPropDlg::GetHelpIds() const
{
    return kAddrHelpIds;
}

bool CAddrPropDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    for (int f = 0; f < FIELD_COUNT; ++f)
        m_pEdits[f]->setText(ScreenSjis(m_strFields[f]));
    return true;
}

void CAddrPropDlg::OnOK()
{
    // The texts are taken before accept, which ends the dialog.
    for (int f = 0; f < FIELD_COUNT; ++f)
        m_strFields[f] = FromScreen(m_pEdits[f]->text());
    accept();
}

// ---- CAddrFolderPropDlg

CAddrFolderPropDlg::CAddrFolderPropDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("ｱﾄﾞﾚｽ ﾌｫﾙﾀﾞのﾌﾟﾛﾊﾟﾃｨ"));
    auto* layout = new QGridLayout(this);
    m_pName = AddField(this, layout, 0, IDC_NAME, "ｱﾄﾞﾚｽ ﾌｫﾙﾀﾞの名称(&N):");
    m_pName->setMinimumWidth(240);
    connect(AddButtons(this, layout, 1), &QDialogButtonBox::accepted, this, &CAddrFolderPropDlg::OnOK);
}

const HelpIdPair* CAddrFolderPropDlg::GetHelpIds() const
{
    return kFolderHelpIds;
}

bool CAddrFolderPropDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    m_pName->setText(ScreenSjis(m_strName));
    return true;
}

void CAddrFolderPropDlg::OnOK()
{
    m_strName = FromScreen(m_pName->text());
    accept();
}

// ---- CFolderDlg

CFolderDlg::CFolderDlg(const CAddrArray& book, QWidget* parent)
    : CMyDialog(IDD, parent), m_pSource(std::make_unique<CAddrFolderSource>(book))
{
    setWindowTitle(Tr("移動先ﾌｫﾙﾀﾞ"));
    auto* layout = new QGridLayout(this);
    m_pModel = new CLazyTreeModel(*m_pSource, this);
    m_pTree = new QTreeView(this);
    SetControlId(m_pTree, IDC_TREE);
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setModel(m_pModel);
    m_pTree->setMinimumSize(240, 240);
    auto* label = new QLabel(Tr("移動先ﾌｫﾙﾀﾞ(&F):"), this);
    label->setBuddy(m_pTree);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(m_pTree, 1, 0, 1, 2);
    connect(AddButtons(this, layout, 2), &QDialogButtonBox::accepted, this, &CFolderDlg::OnOK);
    FollowFolderExpansion(*m_pTree, *m_pModel, *m_pSource);
}

CFolderDlg::~CFolderDlg()
{
    // The model asks its source while it goes.
    m_pTree->setModel(nullptr);
    // As a child of the dialog the model would otherwise be deleted by the base class, after
    // m_pSource is gone.
    delete m_pModel;
}

bool CFolderDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    // The top folder starts current and open; an empty book has no such row and nothing is
    // selected.
    const QModelIndex root = m_pModel->index(0, 0);
    if (root.isValid()) {
        m_pTree->setCurrentIndex(root);
        m_pTree->expand(root);
    }
    return true;
}

bool CFolderDlg::SelectFolder(int32_t folder)
{
    return SelectFolderNode(*m_pTree, *m_pModel, *m_pSource, folder);
}

void CFolderDlg::OnOK()
{
    const QModelIndex selected = m_pTree->currentIndex();
    // The current row can be there without being selected, so both are asked; without a selection
    // the dialog stays open.
    if (!selected.isValid() || !m_pTree->selectionModel()->isSelected(selected))
        return;
    // A node's id is its entry's index, so it fits back into 32 bits.
    m_nFolder = static_cast<int32_t>(m_pModel->NodeOf(selected));
    accept();
}
