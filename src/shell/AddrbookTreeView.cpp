/*
 * Shows the book's folders through a lazily filled model over a folder source, with book indexes
 * as node numbers and the root as 0. Making a node current fills the list pane with that folder,
 * so the selection here decides what the other pane shows. Commands act on the current folder and
 * change the book through the document, whose hints then bring the nodes up to date. Drags from
 * the list end here: the drop finds the folder under the mouse and lets the list move its own
 * selection there.
 */
#include "shell/AddrbookTreeView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "framework/qt/LazyTreeModel.h"
#include "shell/AddrFolderSource.h"
#include "shell/AddrPropDlg.h"
#include "shell/AddrbookCommands.h"
#include "shell/AddrbookFrame.h"
#include "shell/AddrbookListView.h"
#include "store/AddrArray.h"
#include "store/KavDoc.h"

CAddrbookTreeView::CAddrbookTreeView(CKavDoc& doc, CAddrbookFrame& frame, QWidget* parent)
    : CMyTreeView(parent), m_doc(doc), m_frame(frame), m_pSource(std::make_unique<CAddrFolderSource>(*doc.GetAddrBook()))
{
    // The source is made in the initializer list because the model needs it from the start.
    m_pModel = new CLazyTreeModel(*m_pSource, this);
    setModel(m_pModel);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setFont(GetTreeFont());
    FollowFolderExpansion(*this, *m_pModel, *m_pSource);
    // setModel gives the view a new selection model, so this connection must come after it. The
    // list pane may still be missing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_pList != nullptr && current.isValid())
            m_pList->ShowFolder(static_cast<int32_t>(m_pModel->NodeOf(current)));
    });
    RegisterCommands();
    doc.AddView(this);
}

CAddrbookTreeView::~CAddrbookTreeView()
{
    if (GetDocument() != nullptr)
        GetDocument()->RemoveView(this);
    // The model asks its source while it goes.
    setModel(nullptr);
    delete m_pModel;
}

// Starts again at the root, as the folder selected before may have another index or be gone. With
// no root node the list is left as it is.
void CAddrbookTreeView::Rebuild()
{
    m_pModel->Reset();
    const QModelIndex root = m_pModel->index(0, 0);
    if (!root.isValid())
        return;
    setCurrentIndex(root);
    expand(root);
    // Selecting the root again after a rebuild may not count as a change.
    if (m_pList != nullptr)
        m_pList->ShowFolder(0);
}

void CAddrbookTreeView::RefreshNode(int32_t index)
{
    m_pModel->NodeChanged(index);
}

// Gives -1 for no selection and 0 for the root. Callers test for < 0 or <= 0 depending on whether
// the root is allowed.
int32_t CAddrbookTreeView::GetSelectedFolder() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? static_cast<int32_t>(m_pModel->NodeOf(current)) : -1;
}

bool CAddrbookTreeView::SelectFolder(int32_t index)
{
    return SelectFolderNode(*this, *m_pModel, *m_pSource, index);
}

// ---- Commands

void CAddrbookTreeView::RegisterCommands()
{
    OnCommand(ID_ADDR_PROPERTIES, [this] { OnProperties(); });
    OnUpdateCommand(ID_ADDR_PROPERTIES, [this](CCmdUI& ui) { ui.Enable(IsEditableFolderSelected()); });
    OnCommand(ID_ADDR_DELETE, [this] { OnDelete(); });
    OnUpdateCommand(ID_ADDR_DELETE, [this](CCmdUI& ui) { ui.Enable(IsEditableFolderSelected()); });
    OnCommand(ID_ADDR_SEND_MAIL, [this] { OnSendMail(); });
    OnUpdateCommand(ID_ADDR_SEND_MAIL, [this](CCmdUI& ui) { ui.Enable(GetSelectedFolder() >= 0); });
}

// The root can be neither renamed nor deleted, but its addresses can be mailed.
bool CAddrbookTreeView::IsEditableFolderSelected() const
{
    return GetSelectedFolder() > 0;
}

void CAddrbookTreeView::OnProperties()
{
    const int32_t folder = GetSelectedFolder();
    if (folder <= 0)
        return;
    // A full copy, so the fields that the folder dialog does not show go back unchanged.
    CAddr values = *m_doc.GetAddrBook()->GetAt(folder);
    CAddrFolderPropDlg dialog(this);
    dialog.m_strName = values.m_strName;
    if (m_frame.RunDialog(dialog) != IDOK)
        return;
    values.m_strName = dialog.m_strName;
    m_doc.SetAddrFields(nullptr, folder, values);
}

// Only a folder without children can go, subfolders and addresses alike. That is checked before
// the member is asked.
void CAddrbookTreeView::OnDelete()
{
    const int32_t folder = GetSelectedFolder();
    CUiServices* ui = GetApp().m_pUiServices;
    if (folder <= 0 || ui == nullptr)
        return;
    const CAddrArray& book = *m_doc.GetAddrBook();
    if (book.GetFirstChild(folder) != -1) {
        ui->MessageBox(IDS_ADDR_FOLDER_NOT_EMPTY, MB_ICONEXCLAMATION);
        return;
    }
    if (ui->MessageBox(IDS_ADDR_DELETE_ONE, MB_YESNO | MB_ICONEXCLAMATION, 0, book.GetAt(folder)->m_strName) == IDYES)
        m_doc.RemoveAddrEntries(this, {folder});
}

void CAddrbookTreeView::OnSendMail()
{
    const int32_t folder = GetSelectedFolder();
    if (folder < 0)
        return;
    // Unlike the list's command, this takes one folder, and the root is allowed.
    std::string names;
    m_doc.GetAddrBook()->CollectNames(folder, names);
    m_frame.MailTo(names);
}

// ---- Hints

void CAddrbookTreeView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    const auto* update = dynamic_cast<CUpdateHint*>(hintObject);
    if (update == nullptr)
        return;
    const CAddrArray& book = *m_doc.GetAddrBook();
    switch (hint) {
    case HINT_ADDR_ADDED:
        // The tree shows folders only, so a new address needs no work here.
        if (book.GetKind(update->m_nIndex) == CAddr::FOLDER) {
            // Remembered before the model changes its children, since that can move the current
            // node. It is selected again only if it did move, which spares the list a needless
            // refill.
            const int32_t selected = GetSelectedFolder();
            m_pModel->ChildrenChanged(update->m_nFirst);
            m_pModel->NodeChanged(update->m_nFirst);
            if (selected >= 0 && GetSelectedFolder() != selected)
                SelectFolder(selected);
        }
        break;
    case HINT_ADDR_CHANGED:
        if (book.GetKind(update->m_nIndex) == CAddr::FOLDER)
            RefreshNode(update->m_nIndex);
        break;
    case HINT_ADDR_REBUILT:
        Rebuild();
        break;
    default:
        CMyTreeView::OnUpdate(sender, hint, hintObject);
        break;
    }
}

// ---- Mouse and keys

void CAddrbookTreeView::focusInEvent(QFocusEvent* event)
{
    // Commands that both panes know, such as delete, go to the pane named here.
    m_frame.SetActivePane(this);
    CMyTreeView::focusInEvent(event);
}

void CAddrbookTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect r = visualRect(currentIndex());
        // With no current node there is no rectangle to go by, so the menu opens at the corner.
        at = currentIndex().isValid() ? QPoint(r.right() + 16, r.bottom() - 1) : QPoint(0, 0);
    } else if (const QModelIndex node = indexAt(at); node.isValid()) {
        // A right click first makes the node under the mouse current, so the menu's commands act
        // on that folder. Off the nodes the selection stays.
        setCurrentIndex(node);
    }
    m_frame.ShowContextMenu(CAddrbookFrame::TREE_MENU, viewport()->mapToGlobal(at));
}

int32_t CAddrbookTreeView::FolderAt(const QPoint& pos) const
{
    const QModelIndex node = indexAt(pos);
    return node.isValid() ? static_cast<int32_t>(m_pModel->NodeOf(node)) : -1;
}

void CAddrbookTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // The source must be the list pane itself, because the drop moves that pane's selection and
    // not what the drag carries.
    if (event->mimeData()->hasFormat(ADDR_DRAG_FORMAT) && event->source() == m_pList) {
        SetDragging(true);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CAddrbookTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Comes before the folder test, so it also runs while the mouse is over no folder.
    DragScroll(pos);
    const int32_t folder = FolderAt(pos);
    // The root, 0, is a proper target; only -1, no node, is refused.
    if (folder < 0 || !event->mimeData()->hasFormat(ADDR_DRAG_FORMAT)) {
        event->ignore();
        return;
    }
    // The target is only marked: the selection, and with it the list's
    // selection being dragged, stays.
    event->acceptProposedAction();
}

void CAddrbookTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDragging(false);
    CMyTreeView::dragLeaveEvent(event);
}

void CAddrbookTreeView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the dragging state set on entering has to end here
    // as well.
    SetDragging(false);
    const int32_t folder = FolderAt(event->position().toPoint());
    if (folder < 0 || m_pList == nullptr || !event->mimeData()->hasFormat(ADDR_DRAG_FORMAT)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Comes last, as the move changes the book. The folder was worked out before, while the nodes
    // under the mouse were still those the member saw.
    m_pList->MoveSelectedToFolder(folder);
}
