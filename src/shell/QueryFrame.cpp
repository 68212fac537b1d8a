/*
 * Shows the document's search results as a sortable list inside a tool window. MakeQueryRows
 * supplies the rows; the model keeps them in result order and sorts a separate array of indexes,
 * so a display row leads to its row through RowAt. The list control acts on the selected row by
 * taking its result index back to the document, then rebuilds just that row. Header clicks, menu
 * commands and keys end in the same few methods. The frame hides instead of closing and writes its
 * rectangle to the document whenever it is moved or resized.
 */
#include "shell/QueryFrame.h"
#include <algorithm>
#include <QStyle>

#include "framework/qt/ScreenPlacement.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "framework/qt/WaitCursor.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "shell/CommandMenu.h"
#include "shell/SubView.h"
#include "store/KavDoc.h"
#include "store/Query.h"

namespace {

// Pixels, indexed by QUERY_COLUMN_TITLE (0) to QUERY_COLUMN_PLACE (4), as are the titles below.
// FirstRect adds them up: 240 + 104 + 64 + 48 + 220 = 676.
constexpr int kColumnWidths[QUERY_COLUMN_COUNT] = {240, 104, 64, 48, 220};
const char* const kColumnTitles[QUERY_COLUMN_COUNT] = {"題名", "ﾊﾝﾄﾞﾙ名", "日時", "番号", "場所"};
// Rows the window shows when it first opens.
constexpr int kFirstRows = 12;

// RegisterCommands gives each pair a handler and a radio mark. QUERY_COLUMN_ORDER is -1 and has no
// header section, so registration order is reached by its command, not by a header click.
const std::pair<uint32_t, int> kSortCommands[] = {
    {ID_QUERY_SORT_ORDER, QUERY_COLUMN_ORDER},   {ID_QUERY_SORT_TITLE, QUERY_COLUMN_TITLE},
    {ID_QUERY_SORT_HANDLE, QUERY_COLUMN_HANDLE}, {ID_QUERY_SORT_DATE, QUERY_COLUMN_TIME},
    {ID_QUERY_SORT_NUMBER, QUERY_COLUMN_NUMBER}, {ID_QUERY_SORT_PLACE, QUERY_COLUMN_PLACE},
};

const std::vector<CommandMenuRow>& ContextRows()
{
    static const std::vector<CommandMenuRow> rows = {
        {ID_QUERY_MARK, "ﾏｰｸ"},
        {ID_QUERY_COPY, "ｺﾋﾟｰ"},
        {ID_QUERY_JUMP, "ｼﾞｬﾝﾌﾟ"},
        {0, nullptr},
        {0, "整列"},
        {ID_QUERY_SORT_ORDER, "登録順"},
        {ID_QUERY_SORT_TITLE, "題名"},
        {ID_QUERY_SORT_HANDLE, "ﾊﾝﾄﾞﾙ名"},
        {ID_QUERY_SORT_DATE, "日時"},
        {ID_QUERY_SORT_NUMBER, "番号"},
        {ID_QUERY_SORT_PLACE, "場所"},
        {MENU_END, nullptr},
        {ID_QUERY_INVERT_MARKS, "すべてのﾏｰｸを反転"},
        {ID_QUERY_REFRESH, "最新の状態に更新"},
        {0, nullptr},
        {ID_QUERY_CLOSE, "閉じる"},
    };
    return rows;
}

// Row texts and the title are held in Shift-JIS and become Unicode only here, on their way to Qt.
QString Screen(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

}  // namespace

std::string QueryResultsTitle(const std::string& query, size_t count)
{
    // The literals are UTF-8 and are converted piece by piece; query is already Shift-JIS and goes
    // in as it is. Converting the joined string instead would garble the query.
    std::string title = Utf8ToCp932("ｸｴﾘｰ結果 - \"") + query + Utf8ToCp932("\" (") + std::to_string(count) +
                        Utf8ToCp932("個見つかりました)");
    if (count >= QUERY_RESULT_LIMIT)
        title += Utf8ToCp932(" 個数の限度を超えたので中止しました");
    return title;
}

// ---------------------------------------------------------------- the model

int CQueryListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this list, and rows have no children. Answering with the row
    // count there would make the tree view nest the list inside each row.
    return parent.isValid() ? 0 : RowCount();
}

int CQueryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : QUERY_COLUMN_COUNT;
}

const QueryRow* CQueryListModel::RowAt(int row) const
{
    // Two steps: display row to index through m_order, then to the row. With m_order {2, 0, 1},
    // display row 0 is m_rows[2]. Numbers out of range, -1 for no selection among them, give null,
    // so callers may pass GetSelectedRow() unchecked. The pointer goes into m_rows and ends with
    // the next SetRows.
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<size_t>(m_order[static_cast<size_t>(row)])] : nullptr;
}

QVariant CQueryListModel::data(const QModelIndex& index, int role) const
{
    const QueryRow* row = RowAt(index.row());
    if (row == nullptr)
        return {};
    if (role == Qt::DisplayRole)
        return Screen(QueryRowText(*row, index.column()));
    // Only the first column carries a picture, and a result whose entry is gone gets an empty one.
    if (role == Qt::DecorationRole && index.column() == 0)
        return row->found ? EntryIcon(row->folder, row->overlay) : QIcon();
    return {};
}

QVariant CQueryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bounds keep section inside kColumnTitles, whose texts are UTF-8 and so bypass Screen.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < QUERY_COLUMN_COUNT)
        return QString::fromUtf8(kColumnTitles[section]);
    return {};
}

void CQueryListModel::SetRows(std::vector<QueryRow> rows, int sortColumn)
{
    // m_order holds indexes into m_rows, so both must change between begin and end of the reset; a
    // view drawing with the old order and a shorter array would read past its end. The reset also
    // clears the selection of attached views.
    beginResetModel();
    m_rows = std::move(rows);
    m_nSortColumn = sortColumn;
    m_order = SortQueryRows(m_rows, sortColumn);
    endResetModel();
}

void CQueryListModel::Sort(int column)
{
    // The rows stay where they are and only the order is computed anew. Because this is a reset,
    // the caller has to restore the selection, as SortBy does.
    beginResetModel();
    m_nSortColumn = column;
    m_order = SortQueryRows(m_rows, column);
    endResetModel();
}

void CQueryListModel::UpdateRow(int row, QueryRow value)
{
    if (RowAt(row) == nullptr)
        return;
    // Replaced in place without sorting again: the row keeps its position even when its new text
    // would sort elsewhere, so the selection and the next and previous steps stay put.
    m_rows[static_cast<size_t>(m_order[static_cast<size_t>(row)])] = std::move(value);
    emit dataChanged(index(row, 0), index(row, QUERY_COLUMN_COUNT - 1));
}

// ---------------------------------------------------------------- the list

CQueryListCtrl::CQueryListCtrl(CKavDoc& doc, QWidget* parent)
    : QTreeView(parent), m_doc(doc), m_pModel(new CQueryListModel(this))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setModel(m_pModel);
    // The header has no sections until the model is set, so widths given earlier would be lost.
    for (int c = 0; c < QUERY_COLUMN_COUNT; ++c)
        setColumnWidth(c, kColumnWidths[c]);
    // sectionClicked is sent only for clickable sections. The order is ascending each time; a
    // second click on the same column does not reverse it.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    connect(this, &QTreeView::doubleClicked, this, [this] { Jump(); });
    RegisterCommands();
}

void CQueryListCtrl::Fill(bool invert)
{
    // The document is searched again for each result, which can load many lists, hence the wait
    // cursor. The current sort column is kept, but the selection goes with the model's reset.
    // Calling with invert toggles marks on each call, so it is not a plain refresh.
    WaitCursor wait;
    setUpdatesEnabled(false);
    m_pModel->SetRows(MakeQueryRows(m_doc, invert), m_nSortColumn);
    setUpdatesEnabled(true);
}

void CQueryListCtrl::SortBy(int column)
{
    // A display row means nothing after sorting, so the result index is remembered instead. If row
    // 2 shows result 7 and sorting moves that result to row 0, row 0 is selected. With no
    // selection result is -1 and the loop does not run.
    const int selected = GetSelectedRow();
    const int result = selected >= 0 ? m_pModel->RowAt(selected)->result : -1;
    m_nSortColumn = column;
    m_pModel->Sort(column);
    // The selection stays on its result.
    for (int r = 0; result >= 0 && r < m_pModel->RowCount(); ++r)
        if (m_pModel->RowAt(r)->result == result)
            SelectRow(r);
}

int CQueryListCtrl::GetSelectedRow() const
{
    // Selection is single, so the first row is the only one.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

const QueryRow* CQueryListCtrl::SelectedRow() const
{
    return m_pModel->RowAt(GetSelectedRow());
}

void CQueryListCtrl::SelectRow(int row)
{
    // index() is invalid for a row out of range, so -1 or a row beyond the end changes nothing.
    const QModelIndex at = m_pModel->index(row, 0);
    if (!at.isValid())
        return;
    setCurrentIndex(at);
    // The whole row has to be selected, since selectedRows(), which GetSelectedRow reads, leaves
    // out rows selected in part.
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

void CQueryListCtrl::RefreshSelectedRow()
{
    // MakeQueryRow finishes the new value before UpdateRow overwrites the slot that row points to.
    if (const QueryRow* row = SelectedRow())
        m_pModel->UpdateRow(GetSelectedRow(), MakeQueryRow(m_doc, row->result));
}

bool CQueryListCtrl::Jump()
{
    // FindQueryTarget returns with the list held; only the two indexes are needed from here on, so
    // the hold is given back before the browser moves. The refresh afterwards lets the row's icon
    // follow the entry's state once it has been shown. When the entry is gone, the row is left as
    // it was.
    const QueryRow* row = SelectedRow();
    QueryTarget target;
    if (row == nullptr || !FindQueryTarget(m_doc, row->result, target))
        return false;
    m_doc.ReleaseContents(target.list);
    m_doc.ShowPlace(target.place, target.entry, false);
    RefreshSelectedRow();
    return true;
}

bool CQueryListCtrl::CanGoNext() const
{
    // No selection counts as -1, so a filled list can go next, to its first row. With 5 rows, row
    // 3 passes (3 < 4) and row 4 does not.
    const int count = m_pModel->RowCount();
    return count > 0 && GetSelectedRow() < count - 1;
}

bool CQueryListCtrl::CanGoPrevious() const
{
    // False both for the first row (0) and for no selection (-1).
    return GetSelectedRow() > 0;
}

void CQueryListCtrl::GoNext()
{
    const int count = m_pModel->RowCount();
    if (count == 0)
        return;
    const int selected = GetSelectedRow();
    // Starts at the first row when none is selected. On the last of 5 rows, min(5, 4) stays on row
    // 4 and jumps to it again.
    SelectRow(selected < 0 ? 0 : std::min(selected + 1, count - 1));
    Jump();
}

void CQueryListCtrl::GoPrevious()
{
    // Unlike GoNext, this does nothing without a selection. On row 0 it stays there and jumps
    // again.
    const int selected = GetSelectedRow();
    if (selected < 0)
        return;
    SelectRow(std::max(selected - 1, 0));
    Jump();
}

void CQueryListCtrl::ToggleMark()
{
    // A list header or a vanished entry toggles nothing, and the row is then left alone.
    if (const QueryRow* row = SelectedRow(); row && ToggleQueryMark(m_doc, row->result))
        RefreshSelectedRow();
}

void CQueryListCtrl::Copy()
{
    const QueryRow* row = SelectedRow();
    if (row == nullptr)
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Screen(QueryRowLine(*row)));
}

void CQueryListCtrl::RegisterCommands()
{
    OnCommand(ID_QUERY_MARK, [this] { ToggleMark(); });
    OnUpdateCommand(ID_QUERY_MARK, [this](CCmdUI& cmdUI) {
        const QueryRow* row = SelectedRow();
        // Must start false: with no row or no entry, IsQueryResultMarkable is not called or does
        // not write it. Enable comes first because its argument is what fills marked for SetCheck.
        bool marked = false;
        cmdUI.Enable(row != nullptr && IsQueryResultMarkable(m_doc, row->result, &marked));
        cmdUI.SetCheck(marked ? 1 : 0);
    });
    OnCommand(ID_QUERY_COPY, [this] { Copy(); });
    OnUpdateCommand(ID_QUERY_COPY, [this](CCmdUI& cmdUI) { cmdUI.Enable(SelectedRow() != nullptr); });
    OnCommand(ID_QUERY_JUMP, [this] { Jump(); });
    // Enabled for rows whose entry is gone as well; Jump then finds no target and returns false.
    OnUpdateCommand(ID_QUERY_JUMP, [this](CCmdUI& cmdUI) { cmdUI.Enable(SelectedRow() != nullptr); });
    for (const auto& [id, column] : kSortCommands) {
        // The init-capture copies column: a structured binding cannot be captured by its plain
        // name in C++17, and the handler outlives the loop.
        OnCommand(id, [this, column = column] { SortBy(column); });
        OnUpdateCommand(id, [this, column = column](CCmdUI& cmdUI) { cmdUI.SetRadio(m_nSortColumn == column); });
    }
    OnCommand(ID_QUERY_INVERT_MARKS, [this] { Fill(true); });
    OnCommand(ID_QUERY_REFRESH, [this] { Fill(); });
    // window() is the frame around this list. Hiding it keeps the rows and the selection.
    OnCommand(ID_QUERY_CLOSE, [this] { window()->hide(); });
}

std::vector<CCmdTarget*> CQueryListCtrl::CommandTargets()
{
    return {this};
}

void CQueryListCtrl::ShowContextMenu(const QPoint& global)
{
    ShowCommandMenu(this, global, ContextRows(), CommandTargets());
}

void CQueryListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        ShowContextMenu(event->globalPos());
        return;
    }
    // From the keyboard: below the selected row's label, else inside the corner.
    const QModelIndex at = m_pModel->index(GetSelectedRow(), 0);
    // visualRect is in viewport coordinates, which is why the point is mapped through viewport()
    // and not through the control. A label from x 0 with its bottom at 37 opens the menu at (8,
    // 37).
    const QRect label = at.isValid() ? visualRect(at) : QRect();
    const QPoint point = label.isValid() ? QPoint(label.left() + 8, label.bottom()) : QPoint(5, 5);
    ShowContextMenu(viewport()->mapToGlobal(point));
}

void CQueryListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the keypad. Both stop here and do not reach the tree view's own
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Jump();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---------------------------------------------------------------- the window

CQueryFrame::CQueryFrame(CKavDoc& doc, QWidget* owner)
    : QWidget(owner, Qt::Tool), m_doc(doc), m_pList(new CQueryListCtrl(doc, this))
{
    setObjectName(QStringLiteral("VeluminQueryFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
    // Focus given to the frame lands in the list, so arrows and Return work at once. Showing the
    // window does not activate it, so the main window keeps the keyboard.
    setFocusProxy(m_pList);
    setAttribute(Qt::WA_ShowWithoutActivating);
    PlaceFromDocument();
}

void CQueryFrame::UpdateTitle()
{
    // Worked out at the time of the call; it has to be called again when the query or its results
    // change.
    setWindowTitle(Screen(QueryResultsTitle(m_doc.m_strSearch, m_doc.m_arrSearchResults.size())));
}

void CQueryFrame::PlaceFromDocument()
{
    const DocRect& r = m_doc.m_rcSearchWindow;
    // DocRect's right and bottom lie one past the window, while a QRect built from two corners
    // includes both. Left 100 and right 500 become 100 to 499, a width of 400.
    const QRect recorded(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Enough of the window must be within reach: its left edge at least 32 pixels before the right
    // end of the work area, its top 16 before the lower end, and each side longer than 20. On a
    // work area 1024 wide from 0, left may be at most 991. An all-zero rectangle fails and leads
    // to FirstRect.
    const bool onWorkArea = r.right > 16 && r.bottom > 16 && r.left < work.right() + 1 - 32 &&
                            r.top < work.bottom() + 1 - 16 && r.right - r.left > 20 && r.bottom - r.top > 20;
    setGeometry(onWorkArea ? recorded : FirstRect(work));
}

// Wide enough for every column and a dozen rows, centred on the main window
// and on the screen.
QRect CQueryFrame::FirstRect(const QRect& work) const
{
    // Room for both frame edges, the vertical scroll bar and 4 pixels to spare, so that the
    // columns fit without a horizontal bar.
    int width = 2 * m_pList->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    for (int c = 0; c < QUERY_COLUMN_COUNT; ++c)
        width += kColumnWidths[c];
    // Estimated from the font, at least 18 pixels; at 18 the twelve rows take 216.
    const int row = std::max(m_pList->fontMetrics().height() + 4, 18);
    const int height = m_pList->header()->sizeHint().height() + kFirstRows * row + 2 * m_pList->frameWidth();
    const QMargins frame = WindowFrameMargins(*this);
    // Size and position are worked out with the window's borders included, so that the borders
    // stay on the work area too. They come off again at the end because setGeometry takes the
    // rectangle without them.
    const QSize inner = QSize(width, height).boundedTo(work.size().shrunkBy(frame));
    const QPoint centre = parentWidget() ? parentWidget()->window()->frameGeometry().center() : work.center();
    return CentredInside(inner.grownBy(frame), centre, work).marginsRemoved(frame);
}

void CQueryFrame::RecordRect()
{
    // The reverse of PlaceFromDocument: left 100 and width 400 are stored as right 500. geometry()
    // leaves out the borders, as setGeometry does, so the window does not creep by their width
    // each time it is restored.
    const QRect g = geometry();
    m_doc.m_rcSearchWindow = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CQueryFrame::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself.
    event->ignore();
    hide();
}

void CQueryFrame::keyPressEvent(QKeyEvent* event)
{
    // Arrives here when the list leaves the key unhandled. Escape together with a modifier goes on
    // to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CQueryFrame::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Recorded at each change, so hiding or quitting needs no step of its own to save the
    // position.
    RecordRect();
}

void CQueryFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecordRect();
}
