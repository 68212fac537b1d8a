/*
 * Rows here are only a view of the address book: each carries its entry's book index as item data,
 * and texts, icons and sort keys are fetched from the book through it. ShowFolder fills the rows
 * and Sort puts them in order, restoring the selection afterwards. Commands start from
 * GetSelectedEntries, ask through the frame's dialogs or the message box where needed, and hand a
 * copied index list to the document. Changes come back through OnUpdate, or are drawn on the spot
 * in MoveSelected. Removing and moving entries empties the rows first, and the list is filled
 * again by a later ShowFolder, which the tree pane also calls.
 */
#include "shell/AddrbookListView.h"

#include "framework/qt/ThemeIcon.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <algorithm>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Profile.h"
#include "settings/SheetText.h"
#include "shell/AddrPropDlg.h"
#include "shell/AddrbookCommands.h"
#include "shell/AddrbookFrame.h"
#include "store/AddrArray.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

namespace {

// The same section holds the sort column, the list style and the widths "Col0" to "Col4".
constexpr const char* kSection = "Addrbook";
constexpr int DEFAULT_COLUMN_WIDTH = 100;
// A smaller stored width, such as 0 or a negative number, is raised to this so that no column of
// the details vanishes.
constexpr int MIN_COLUMN_WIDTH = 2;
// The list's text buffer, as the list controls have it.
constexpr size_t TEXT_BUFFER = 260;
// Kept on column 0 only. It ties a row to its entry, since row numbers change with each sort.
constexpr int ENTRY_ROLE = Qt::UserRole;

// The order must match the cases of FieldOf: title, cell text and sort key of a column are all
// found by the same number.
const char* const kColumns[CAddrbookListView::COLUMN_COUNT] = {"名前", "ｱﾄﾞﾚｽ", "所属", "部課名", "ﾒﾓ"};

// Column 0, and a number outside 1 to 4, gives the name. The result refers into the entry, so it
// must not be kept once the book changes.
const std::string& FieldOf(const CAddr& entry, int column)
{
    switch (column) {
    case 1: return entry.m_strAddress;
    case 2: return entry.m_strCompany;
    case 3: return entry.m_strDepartment;
    case 4: return entry.m_strMemo;
    default: return entry.m_strName;
    }
}

// The fixed buffer limits what a cell shows of a long text, a memo for example. Sorting uses the
// whole field, so two rows that look alike can still differ in order.
QString CellText(const std::string& sjis)
{
    char text[TEXT_BUFFER];
    SafeStrCopyN(text, sjis.c_str(), sizeof text);
    return ScreenSjis(text);
}

QIcon EntryIcon(int32_t kind)
{
    return ThemeIcon(kind == CAddr::FOLDER ? "velumin-place-folder" : "velumin-address");
}

}  // namespace

// The columns must exist before LoadSettings sets their widths and hides some of them. Joining the
// document comes last, so that hints find a pane that is set up.
CAddrbookListView::CAddrbookListView(CKavDoc& doc, CAddrbookFrame& frame, QWidget* parent)
    : QTreeWidget(parent), m_doc(doc), m_frame(frame)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setColumnCount(COLUMN_COUNT);
    QStringList titles;
    for (const char* title : kColumns)
        titles << Tr(title);
    setHeaderLabels(titles);
    header()->setSectionsClickable(true);
    // The order is made by Sort, not by Qt's own sorting, so the header only reports clicks.
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SetSortColumn(column); });
    LoadSettings();
    RegisterCommands();
    doc.AddView(this);
}

CAddrbookListView::~CAddrbookListView()
{
    // The view's own pointer is asked because the m_doc reference cannot tell that there is no
    // document left to leave.
    if (GetDocument() != nullptr)
        GetDocument()->RemoveView(this);
}

// Sets the sort column without calling Sort, as there are no rows yet when the constructor runs
// this.
void CAddrbookListView::LoadSettings()
{
    CProfile& profile = CProfile::Instance();
    const int sort = profile.GetProfileInt(kSection, "sort", -1);
    // A stored number that is no column falls back to index order: 5 becomes -1, while 4 stays.
    m_nSortColumn = sort >= 0 && sort < COLUMN_COUNT ? sort : -1;
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        const std::string key = "Col" + std::to_string(c);
        setColumnWidth(c, std::max(MIN_COLUMN_WIDTH, profile.GetProfileInt(kSection, key, DEFAULT_COLUMN_WIDTH)));
    }
    // Comes after the widths, so that columns hidden by the small icons already have theirs for a
    // later change to details.
    SetListStyle(profile.GetProfileInt(kSection, "style", STYLE_DETAILS));
}

void CAddrbookListView::SaveSettings() const
{
    CProfile& profile = CProfile::Instance();
    profile.WriteProfileInt(kSection, "style", m_nStyle);
    profile.WriteProfileInt(kSection, "sort", m_nSortColumn);
    // Qt reports a width of 0 for a hidden column. Writing the widths now would overwrite the good
    // ones in the profile.
    if (m_nStyle == STYLE_SMALL_ICONS)
        return;
    for (int c = 0; c < COLUMN_COUNT; ++c)
        profile.WriteProfileInt(kSection, "Col" + std::to_string(c), columnWidth(c));
}

void CAddrbookListView::SetListStyle(int style)
{
    // Small icons: the names alone, one column without its header; the widths
    // of the other columns stay for the details.
    m_nStyle = style == STYLE_SMALL_ICONS ? STYLE_SMALL_ICONS : STYLE_DETAILS;
    // Column 0 is never hidden, as it holds the name, the icon and the entry's index. Any style
    // other than small icons counts as details.
    const bool details = m_nStyle == STYLE_DETAILS;
    setHeaderHidden(!details);
    for (int c = 1; c < COLUMN_COUNT; ++c)
        setColumnHidden(c, !details);
}

void CAddrbookListView::SetSortColumn(int column)
{
    // Anything outside 0 to 4 means index order, so -1 is the way back from a column's order.
    m_nSortColumn = column >= 0 && column < COLUMN_COUNT ? column : -1;
    Sort();
}

// ---- Rows

int32_t CAddrbookListView::EntryAt(int row) const
{
    // Qt gives null for a row out of range, so callers may pass any number and get -1.
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->data(0, ENTRY_ROLE).toInt() : -1;
}

// Searches all rows, since a row's place depends on the sort. Looking for -1 finds nothing,
// because ShowFolder makes no row for it.
int CAddrbookListView::RowOf(int32_t index) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (EntryAt(row) == index)
            return row;
    return -1;
}

// Builds the rows from the book's child and sibling links and then sorts them. The old rows go,
// and their selection with them, even when the same folder is shown again.
void CAddrbookListView::ShowFolder(int32_t index)
{
    const CAddrArray& book = *m_doc.GetAddrBook();
    m_nFolder = index;
    clear();
    size_t steps = 0;
    // The step count stops the walk after as many entries as the book holds, so sibling links that
    // form a ring cannot keep it running forever.
    for (int32_t i = book.GetFirstChild(index); i != -1 && steps++ < static_cast<size_t>(book.GetCount());
         i = book.GetNextSibling(i)) {
        auto* item = new QTreeWidgetItem(this);
        // The index must be set before ShowRow, which reads it back to find the entry.
        item->setData(0, ENTRY_ROLE, i);
        ShowRow(item);
    }
    Sort();
}

// Writes all five cells and the icon anew from the book. A row whose index no longer leads to an
// entry keeps what it showed.
void CAddrbookListView::ShowRow(QTreeWidgetItem* item)
{
    const CAddr* entry = m_doc.GetAddrBook()->GetAt(item->data(0, ENTRY_ROLE).toInt());
    if (entry == nullptr)
        return;
    for (int c = 0; c < COLUMN_COUNT; ++c)
        item->setText(c, CellText(FieldOf(*entry, c)));
    item->setIcon(0, EntryIcon(entry->m_nKind));
}

// Takes the rows out, orders them and puts the same items back. Leaving the widget costs them
// selection and focus, so both are remembered as book indexes first.
void CAddrbookListView::Sort()
{
    const CAddrArray& book = *m_doc.GetAddrBook();
    const std::vector<int32_t> selected = GetSelectedEntries();
    const int32_t current = currentItem() != nullptr ? currentItem()->data(0, ENTRY_ROLE).toInt() : -1;
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    const auto key = [&](const QTreeWidgetItem* item) { return item->data(0, ENTRY_ROLE).toInt(); };
    // Folders come first; then the index, or the column's bytes in code order.
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const CAddr* x = book.GetAt(key(a));
        const CAddr* y = book.GetAt(key(b));
        // Rows without an entry go last. Two of them count as equal, which keeps the comparison
        // consistent, as std::stable_sort requires.
        if (x == nullptr || y == nullptr)
            return x != nullptr;
        const bool xFolder = x->m_nKind == CAddr::FOLDER;
        if (xFolder != (y->m_nKind == CAddr::FOLDER))
            return xFolder;
        if (m_nSortColumn < 0)
            return key(a) < key(b);
        // Bytes compare as unsigned values, so ASCII text comes before Shift-JIS double-byte text:
        // "Z" (0x5A) stands before a character that starts with 0x82. Equal texts keep the order
        // they had.
        return FieldOf(*x, m_nSortColumn).compare(FieldOf(*y, m_nSortColumn)) < 0;
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    SelectEntries(selected);
    // NoUpdate moves only the current row. Without it this call would replace the selection of
    // several rows just restored.
    if (const int row = RowOf(current); row >= 0)
        setCurrentItem(topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
}

// Returns a copy, which stays good after the rows are cleared. OnDelete and MoveSelectedToFolder
// rely on that.
std::vector<int32_t> CAddrbookListView::GetSelectedEntries() const
{
    std::vector<int32_t> entries;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            entries.push_back(EntryAt(row));
    return entries;
}

// Replaces the selection. Indexes that have no row here are passed over.
void CAddrbookListView::SelectEntries(const std::vector<int32_t>& indexes)
{
    clearSelection();
    for (const int32_t index : indexes)
        if (const int row = RowOf(index); row >= 0)
            topLevelItem(row)->setSelected(true);
}

// ---- Commands

void CAddrbookListView::RegisterCommands()
{
    // These tests run each time a command's state is asked for, so they read the selection at that
    // moment.
    const auto oneSelected = [this] { return GetSelectedEntries().size() == 1; };
    const auto anySelected = [this] { return !GetSelectedEntries().empty(); };
    OnCommand(ID_ADDR_MOVE_UP, [this] { OnMoveUp(); });
    OnUpdateCommand(ID_ADDR_MOVE_UP, [this](CCmdUI& ui) { ui.Enable(CanMoveUp()); });
    OnCommand(ID_ADDR_MOVE_DOWN, [this] { OnMoveDown(); });
    OnUpdateCommand(ID_ADDR_MOVE_DOWN, [this](CCmdUI& ui) { ui.Enable(CanMoveDown()); });
    OnCommand(ID_ADDR_DELETE, [this] { OnDelete(); });
    OnUpdateCommand(ID_ADDR_DELETE, [anySelected](CCmdUI& ui) { ui.Enable(anySelected()); });
    OnCommand(ID_ADDR_PROPERTIES, [this] { OnProperties(); });
    OnUpdateCommand(ID_ADDR_PROPERTIES, [oneSelected](CCmdUI& ui) { ui.Enable(oneSelected()); });
    OnCommand(ID_ADDR_MOVE_TO, [this] { OnMoveTo(); });
    OnUpdateCommand(ID_ADDR_MOVE_TO, [this](CCmdUI& ui) {
        const std::vector<int32_t> selected = GetSelectedEntries();
        const CAddrArray& book = *m_doc.GetAddrBook();
        // One folder in the selection disables the move. The empty test is needed because all_of
        // is true for no entries.
        ui.Enable(!selected.empty() && std::all_of(selected.begin(), selected.end(), [&](int32_t i) {
            return book.GetKind(i) == CAddr::ADDRESS;
        }));
    });
    OnCommand(ID_ADDR_SEND_MAIL, [this] { OnSendMail(); });
    OnUpdateCommand(ID_ADDR_SEND_MAIL, [anySelected](CCmdUI& ui) { ui.Enable(anySelected()); });
}

// Moving changes the order in the book, which shows only in index order, so a sort column rules it
// out. The size test must stand before selected[0], which an empty selection does not have.
bool CAddrbookListView::CanMoveUp() const
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    const CAddrArray& book = *m_doc.GetAddrBook();
    return m_nSortColumn < 0 && selected.size() == 1 && book.GetKind(selected[0]) == CAddr::ADDRESS &&
           book.GetPrevAddress(selected[0]) != -1;
}

bool CAddrbookListView::CanMoveDown() const
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    const CAddrArray& book = *m_doc.GetAddrBook();
    return m_nSortColumn < 0 && selected.size() == 1 && book.GetKind(selected[0]) == CAddr::ADDRESS &&
           book.GetNextAddress(selected[0]) != -1;
}

void CAddrbookListView::OnMoveUp()
{
    if (CanMoveUp())
        MoveSelected(true);
}

void CAddrbookListView::OnMoveDown()
{
    if (CanMoveDown())
        MoveSelected(false);
}

// Callers must have checked CanMoveUp or CanMoveDown, since front() needs a selected entry and the
// neighbour must exist. With from 7 and to 5, row 7 then shows the old text of 5, and row 5 the
// moved address, selected.
void CAddrbookListView::MoveSelected(bool up)
{
    const CAddrArray& book = *m_doc.GetAddrBook();
    const int32_t from = GetSelectedEntries().front();
    const int32_t to = up ? book.GetPrevAddress(from) : book.GetNextAddress(from);
    // The contents change places, so the selection follows them to the other row.
    m_doc.SwapAddrEntries(this, from, to);
    // RowOf may give -1, for which topLevelItem returns null, so an entry not shown here is
    // skipped.
    if (QTreeWidgetItem* item = topLevelItem(RowOf(from)))
        ShowRow(item);
    const int row = RowOf(to);
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        ShowRow(item);
        clearSelection();
        setCurrentItem(item);
        item->setSelected(true);
        scrollToItem(item);
    }
}

// Asks once for the whole selection, with the name for one entry and the number for several. A
// selected entry that has children stops it all before the question, so nothing is deleted in
// part.
void CAddrbookListView::OnDelete()
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    if (selected.empty())
        return;
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr)
        return;
    const CAddrArray& book = *m_doc.GetAddrBook();
    for (const int32_t index : selected)
        if (book.GetFirstChild(index) != -1) {
            ui->MessageBox(IDS_ADDR_FOLDER_NOT_EMPTY, MB_ICONEXCLAMATION);
            return;
        }
    const int answer = selected.size() == 1
                           ? ui->MessageBox(IDS_ADDR_DELETE_ONE, MB_YESNO | MB_ICONEXCLAMATION, 0,
                                            book.GetAt(selected[0])->m_strName)
                           : ui->MessageBox(IDS_ADDR_DELETE_MANY, MB_YESNO | MB_ICONEXCLAMATION, 0,
                                            std::to_string(selected.size()));
    if (answer != IDYES)
        return;
    // The rows point into the book by index, so they go before the book changes. The selected list
    // is a copy and still holds the indexes.
    clear();
    m_doc.RemoveAddrEntries(this, selected);
}

// Edits a copy of the entry and gives it to the document only on OK. For a folder just the name is
// taken from the dialog; the other fields go back as they were.
void CAddrbookListView::OnProperties()
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    if (selected.size() != 1)
        return;
    const int32_t index = selected[0];
    const CAddr& entry = *m_doc.GetAddrBook()->GetAt(index);
    CAddr values = entry;
    if (entry.m_nKind == CAddr::FOLDER) {
        CAddrFolderPropDlg dialog(this);
        dialog.m_strName = entry.m_strName;
        if (m_frame.RunDialog(dialog) != IDOK)
            return;
        values.m_strName = dialog.m_strName;
    } else {
        CAddrPropDlg dialog(this);
        // The order must follow the dialog's NAME to MEMO positions, by which the texts are read
        // back below.
        dialog.m_strFields = {entry.m_strName, entry.m_strAddress, entry.m_strCompany, entry.m_strDepartment,
                              entry.m_strMemo};
        if (m_frame.RunDialog(dialog) != IDOK)
            return;
        values.m_strName = dialog.m_strFields[CAddrPropDlg::NAME];
        values.m_strAddress = dialog.m_strFields[CAddrPropDlg::ADDRESS];
        values.m_strCompany = dialog.m_strFields[CAddrPropDlg::COMPANY];
        values.m_strDepartment = dialog.m_strFields[CAddrPropDlg::DEPARTMENT];
        values.m_strMemo = dialog.m_strFields[CAddrPropDlg::MEMO];
    }
    // The hint redraws the row here and the folder's node in the tree.
    m_doc.SetAddrFields(nullptr, index, values);
}

void CAddrbookListView::OnMoveTo()
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    const CAddrArray& book = *m_doc.GetAddrBook();
    // The same test as for enabling the command, made again so that a direct call cannot open the
    // dialog for folders.
    if (selected.empty() || !std::all_of(selected.begin(), selected.end(),
                                         [&](int32_t i) { return book.GetKind(i) == CAddr::ADDRESS; }))
        return;
    CFolderDlg dialog(book, this);
    if (m_frame.RunDialog(dialog) == IDOK)
        MoveSelectedToFolder(dialog.m_nFolder);
}

// Serves both the folder dialog and a drop on the tree. It does not look at the kinds of the
// entries: OnMoveTo and startDrag have let only addresses through.
void CAddrbookListView::MoveSelectedToFolder(int32_t folder)
{
    if (folder == m_nFolder)
        return;
    const std::vector<int32_t> selected = GetSelectedEntries();
    if (selected.empty())
        return;
    clear();
    m_doc.MoveAddrEntries(this, selected, folder);
}

std::string CAddrbookListView::CollectSelectedNames() const
{
    std::string names;
    // One string is handed through all the calls, so the names of the whole selection gather in it
    // in row order.
    for (const int32_t index : GetSelectedEntries())
        m_doc.GetAddrBook()->CollectNames(index, names);
    return names;
}

void CAddrbookListView::OnSendMail()
{
    if (!GetSelectedEntries().empty())
        m_frame.MailTo(CollectSelectedNames());
}

// ---- Hints

void CAddrbookListView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    const auto* update = dynamic_cast<CUpdateHint*>(hintObject);
    if (update == nullptr)
        return;
    switch (hint) {
    case HINT_ADDR_ADDED:
        // The hint's first number is the folder that got the entry. Filling the list again puts
        // the new row in its sorted place; additions to other folders change nothing here.
        if (update->m_nFirst == m_nFolder)
            ShowFolder(m_nFolder);
        break;
    case HINT_ADDR_CHANGED:
        if (QTreeWidgetItem* item = topLevelItem(RowOf(update->m_nIndex)))
            ShowRow(item);
        break;
    default:
        // A rebuilt book: the tree selects the root again and so shows it here.
        break;
    }
}

// ---- Mouse and keys

void CAddrbookListView::focusInEvent(QFocusEvent* event)
{
    m_frame.SetActivePane(this);
    QTreeWidget::focusInEvent(event);
}

void CAddrbookListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles the click first, so the mail goes to the selection as it stands
    // afterwards.
    QTreeWidget::mouseDoubleClickEvent(event);
    OnSendMail();
}

void CAddrbookListView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Beside the first selected row, else at the corner.
        at = QPoint(0, 0);
        for (int row = 0; row < topLevelItemCount(); ++row)
            if (topLevelItem(row)->isSelected()) {
                const QRect r = visualItemRect(topLevelItem(row));
                // For a row with left edge 0 and bottom 19 this gives (16, 18), just inside the
                // row, in viewport coordinates like the mouse position.
                at = QPoint(r.left() + 16, r.bottom() - 1);
                break;
            }
    }
    m_frame.ShowContextMenu(CAddrbookFrame::LIST_MENU, viewport()->mapToGlobal(at));
}

// Starts no drag when a folder is among the selected entries.
void CAddrbookListView::startDrag(Qt::DropActions supportedActions)
{
    const std::vector<int32_t> selected = GetSelectedEntries();
    const CAddrArray& book = *m_doc.GetAddrBook();
    if (selected.empty() ||
        !std::all_of(selected.begin(), selected.end(), [&](int32_t i) { return book.GetKind(i) == CAddr::ADDRESS; }))
        return;
    auto* data = new QMimeData;
    // The folder number is carried as decimal text, but the tree only looks for the format and
    // takes the entries from this pane's selection.
    data->setData(ADDR_DRAG_FORMAT, QByteArray::number(m_nFolder));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QTreeWidgetItem* item = currentItem())
        drag->setPixmap(item->icon(0).pixmap(16, 16));
    // Returns when the drag has ended. A drop on the tree may have cleared the rows by then, so no
    // item is touched after it.
    drag->exec(Qt::MoveAction);
}
