/*
 * Gives the tree panes shared commands, label editing, drag behaviour and one font. The
 * constructor takes the shared font and registers the commands; a changed font reaches an open
 * pane through OnUpdate with hint 0. While a label is edited, a filter on the whole application
 * keeps shortcuts from taking its keys, so edit and closeEditor must switch it on and off in
 * pairs. While m_bDragging is set, from outside through SetDragging, the right button and context
 * menu are held back.
 */
#include "framework/qt/MyTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "framework/qt/CommonCommands.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"

namespace {

// The order of the fields matters: font is made from logFont, which must be initialised first.
struct TreeFont {
    LogFont logFont = DefaultTreeLogFont();
    QFont font = MapLogFont(logFont);
};

TreeFont& Shared()
{
    // Built at the first call rather than at program start.
    static TreeFont shared;
    return shared;
}

}  // namespace

LogFont DefaultTreeLogFont()
{
    // "ＭＳ Ｐゴシック" in Shift-JIS
    return MakeLogFont(9, VARIABLE_PITCH, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
}

const LogFont& GetTreeLogFont()
{
    return Shared().logFont;
}

void SetTreeLogFont(const LogFont& font)
{
    // Changes only the description; GetTreeFont returns the old font until RecreateTreeFont runs.
    Shared().logFont = font;
}

void InitTreeFontDefaults()
{
    Shared().logFont = DefaultTreeLogFont();
    RecreateTreeFont();
}

void RecreateTreeFont()
{
    Shared().font = MapLogFont(Shared().logFont);
}

const QFont& GetTreeFont()
{
    return Shared().font;
}

CMyTreeView::CMyTreeView(QWidget* parent) : QTreeView(parent)
{
    setFont(GetTreeFont());
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    RegisterCommands();
}

CMyTreeView::~CMyTreeView()
{
    if (m_bEditing)
        qApp->removeEventFilter(this);
}

void CMyTreeView::RegisterCommands()
{
    const auto hasSelection = [this](CCmdUI& cmdUI) { cmdUI.Enable(currentIndex().isValid()); };
    OnCommand(ID_GO_UP_FOLDER, [this] { OnGoUpFolder(); });
    OnUpdateCommand(ID_GO_UP_FOLDER, [](CCmdUI& cmdUI) { cmdUI.Enable(true); });
    OnCommand(ID_RENAME, [this] { OnRename(); });
    OnUpdateCommand(ID_RENAME, [](CCmdUI& cmdUI) { cmdUI.Enable(true); });
    OnCommand(ID_EXPAND_ALL, [this] { OnExpandAll(); });
    OnUpdateCommand(ID_EXPAND_ALL, [this](CCmdUI& cmdUI) { cmdUI.Enable(model() && model()->rowCount() > 0); });
    OnCommand(ID_EXPAND_THIS, [this] { OnExpandThis(); });
    OnUpdateCommand(ID_EXPAND_THIS, hasSelection);
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    OnUpdateCommand(ID_EDIT_COPY, hasSelection);
}

// ---- Folder commands ----

void CMyTreeView::OnGoUpFolder()
{
    const QModelIndex up = currentIndex().parent();
    // A top-level node has no valid parent, so the selection stays where it is.
    if (up.isValid())
        setCurrentIndex(up);
}

void CMyTreeView::OnRename()
{
    if (currentIndex().isValid())
        QTreeView::edit(currentIndex());
}

void CMyTreeView::ExpandAll(const QModelIndex& node)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // The invalid index stands for the root, which has no row to expand; its children are still
    // walked.
    if (node.isValid())
        expand(node);
    // A model that loads lazily reports no children until they are fetched, so this comes before
    // the row count is read.
    if (m->canFetchMore(node))
        m->fetchMore(node);
    for (int row = 0; row < m->rowCount(node); ++row)
        ExpandAll(m->index(row, 0, node));
}

void CMyTreeView::OnExpandAll()
{
    // Painting is held back until the whole walk is done, so the tree does not redraw for each
    // node.
    setUpdatesEnabled(false);
    const QModelIndex selected = currentIndex();
    ExpandAll({});
    if (selected.isValid())
        setCurrentIndex(selected);
    setUpdatesEnabled(true);
}

void CMyTreeView::OnExpandThis()
{
    const QModelIndex selected = currentIndex();
    if (!selected.isValid())
        return;
    setUpdatesEnabled(false);
    ExpandAll(selected);
    setCurrentIndex(selected);
    setUpdatesEnabled(true);
}

std::string CMyTreeView::GetSelectedText() const
{
    const QModelIndex selected = currentIndex();
    if (!selected.isValid())
        return {};
    // The limit counts Shift-JIS bytes, so the label is converted before it is cut.
    const std::string text = Utf8ToCp932(selected.data(Qt::DisplayRole).toString().toStdString());
    return text.substr(0, Cp932CutLength(text, COPY_BLOCK_BYTES - 1));
}

void CMyTreeView::OnEditCopy()
{
    if (!currentIndex().isValid())
        return;
    // The clipboard gets the label after its trip through Shift-JIS, with the same cut applied.
    QApplication::clipboard()->setText(QString::fromStdString(Cp932ToUtf8(GetSelectedText())));
}

void CMyTreeView::DragScroll(const QPoint& client)
{
    // The node at the top edge of the view is the reference for both directions.
    const QModelIndex first = indexAt(QPoint(1, 1));
    if (!first.isValid())
        return;
    QModelIndex target;
    // With a viewport 300 high, y below 12 picks the node above and y over 288 the node below; 12
    // to 288 does nothing. At the very first node there is none above, so the tree stays put.
    if (client.y() < DRAG_SCROLL_MARGIN)
        target = indexAbove(first);
    else if (client.y() > viewport()->height() - DRAG_SCROLL_MARGIN)
        target = indexBelow(first);
    if (!target.isValid())
        return;
    scrollTo(target, QAbstractItemView::PositionAtTop);
    // Painted at once, without waiting for the event loop.
    viewport()->repaint();
}

void CMyTreeView::OnUpdate(CView*, LPARAM hint, CHintObject*)
{
    if (hint == 0)
        setFont(GetTreeFont());
}

// ---- Label editing ----

void CMyTreeView::SetEditing(bool editing)
{
    if (editing == m_bEditing)
        return;
    m_bEditing = editing;
    // The keys go to the label's editor before any shortcut sees them.
    if (editing)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool CMyTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTreeView::edit(index, trigger, event);
    // QTreeView::edit can also return true when the delegate merely handled the event, such as a
    // click on a check box, so the state decides whether an editor is open.
    if (started && state() == QAbstractItemView::EditingState)
        SetEditing(true);
    return started;
}

void CMyTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    SetEditing(false);
}

bool CMyTreeView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride before it tries the shortcuts; accepting it makes the key arrive
    // as an ordinary key press. Only widgets inside this tree are served, though the filter sees
    // the whole application.
    if (m_bEditing && event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool own = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        if (widget && isAncestorOf(widget) && !own) {
            event->accept();
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// ---- Mouse ----

bool CMyTreeView::IsOnStateImage(const QPoint& point) const
{
    const QModelIndex at = indexAt(point);
    if (!at.isValid() || !at.data(Qt::CheckStateRole).isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(at);
    // Without this flag the style reports no rectangle for the check mark.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.index = at;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(point);
}

void CMyTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_bDragging)
        return;
    QTreeView::mousePressEvent(event);
}

void CMyTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_bDragging)
        return;
    QTreeView::mouseReleaseEvent(event);
}

void CMyTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double-click on a mark acts as two single clicks on it.
    if (event->button() == Qt::LeftButton && IsOnStateImage(event->position().toPoint())) {
        // Qt sends a double-click event in place of the second press. Replacing it with a press
        // lets the release that follows complete the second click, and the return keeps the node
        // from expanding or collapsing.
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
        mousePressEvent(&press);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

bool CMyTreeView::viewportEvent(QEvent* event)
{
    // The right button belongs to the drag while one runs: no menu opens.
    if (m_bDragging && event->type() == QEvent::ContextMenu) {
        event->accept();
        return true;
    }
    return QTreeView::viewportEvent(event);
}
