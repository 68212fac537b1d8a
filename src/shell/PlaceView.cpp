/*
 * Shows the document's place tree in a Qt tree view: it answers the lazy model's questions about
 * children, labels, icons and marks, and turns selection, commands and drops into document
 * operations. Node ids are indexes into the place tree, with kRoot standing above place 0. Child
 * lists are filtered, sorted and cached in m_children, so the cache is emptied before the model is
 * reset. A removal takes two steps that share m_bStale: OnPlaceRemoving empties the view while the
 * place still exists, and RebuildAfterRemoval reads the tree again afterwards. What has to survive
 * that gap is kept by unique id, not by index.
 */
#include "shell/PlaceView.h"

#include "settings/SheetImages.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstring>

#include "framework/Hints.h"
#include "shell/LabelText.h"
#include "framework/UpdateHint.h"
#include "shell/BrowserCommands.h"
#include "shell/EntryDrag.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "shell/PropertiesWindow.h"
#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "store/Reserve.h"
#include "store/ShellUtil.h"
#include "store/TrashOperation.h"
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTimer>
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "platform/Codepage.h"

namespace {

// Numbers compared with the frame's GetActivePane to tell where the member is working.
constexpr int kSubjectPane = 2;
constexpr int kMessagePane = 3;

// The payload is the dragged place's tree index as decimal text: place 12 travels as "12".
// startDrag writes it and dropEvent reads it back.
constexpr const char* kPlaceMime = "application/x-velumin-place";
constexpr uint32_t IDS_ASK_UNHIDE = 1238;  // "表示しようとする場所には隠し属性が付いているため表示できません。…"


}  // namespace

CPlaceView::CPlaceView(CKavDoc& doc, CSplitterFrame* frame, QWidget* parent)
    : CMyTreeView(parent), m_doc(doc), m_pFrame(frame)
{
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    RegisterInsertCommands();
    RegisterFolderCommands();
    RegisterCommands();
}

CPlaceView::~CPlaceView()
{
    // m_model is a member and is destroyed before the base view, so the view lets go of it first
    // and does not keep a pointer to a model that is gone.
    setModel(nullptr);
}

// Only stores the options. Child lists already cached keep the old filter and order until Rebuild
// drops them.
void CPlaceView::SetOptions(const PlacePaneOptions& options)
{
    m_options = options;
}

// Options are read before the model is made, because the child lists the model asks for depend on
// them.
void CPlaceView::OnInitialUpdate()
{
    m_options = GetBrowserDefaults().m_place;
    ForgetChildren();
    m_model = std::make_unique<CLazyTreeModel>(*this);
    setModel(m_model.get());
    // setModel gives the view a new selection model, so the connection can only be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnSelectionChanged(); });
    // The remembered index may be negative, hidden or no longer there; place 0 is the fallback.
    const int32_t first = GetBrowserDefaults().m_nPlaceIndex;
    if (first < 0 || !SelectItem(first))
        SelectItem(0);
}

void CPlaceView::ForgetChildren()
{
    m_children.clear();
}

// Reads the whole tree anew, keeping the open folders and the selection. It has to run whenever
// visibility or order may have changed, since the cached lists do not notice by themselves.
void CPlaceView::Rebuild()
{
    const int32_t selected = GetSelectedIndex();
    // A patrol adds places one by one: the member's open folders stay open.
    // Places are known by their unique ids, which the insertions keep.
    const std::vector<uint32_t> expanded = ExpandedPlaces();
    // The reset loses the current row for a moment. Without the flag OnSelectionChanged could pass
    // that passing state on to the frame. It is lifted before SelectItem below, so the final
    // selection does reach the frame.
    m_bSuppressSelection = true;
    ForgetChildren();
    m_model->Reset();
    ExpandPlaces(expanded);
    m_bSuppressSelection = false;
    if (selected < 0 || !SelectItem(selected))
        SelectItem(0);
}

// Walks the open rows with a stack and records a parent before its children, the order
// ExpandPlaces relies on. The walk stops at a closed row: with 0, 3 and 5 nested and open it
// yields all three uids, but with 3 closed only that of 0.
std::vector<uint32_t> CPlaceView::ExpandedPlaces() const
{
    std::vector<uint32_t> uids;
    std::vector<QModelIndex> pending{QModelIndex()};
    // Only rows the model has fetched are looked at; each once.
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int r = 0; r < m_model->rowCount(parent); ++r) {
            const QModelIndex at = m_model->index(r, 0, parent);
            if (!isExpanded(at))
                continue;
            uids.push_back(m_doc.GetItemUid(static_cast<int32_t>(m_model->NodeOf(at))));
            pending.push_back(at);
        }
    }
    return uids;
}

void CPlaceView::ExpandPlaces(const std::vector<uint32_t>& uids)
{
    const CItemArray& tree = *m_doc.GetPlaceTree();
    // Parents were recorded before their children, so each is open (and its
    // children fetched) when a child comes to be opened.
    for (const uint32_t uid : uids) {
        // A uid of 0 means no place, and a negative result means the place has gone since; both
        // are passed over.
        const int32_t index = uid != 0 ? tree.FindByUniqueID(uid) : -1;
        if (index < 0)
            continue;
        const QModelIndex at = m_model->IndexOf(index);
        if (!at.isValid())
            continue;
        if (m_model->canFetchMore(at))
            m_model->fetchMore(at);
        expand(at);
    }
}

// Looks at the place's own flag only, not at those above it; SelectItem checks the whole chain. An
// index without an item counts as not visible.
bool CPlaceView::IsPlaceVisible(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    return place != nullptr && (m_options.m_bShowHidden || (place->m_dwFlags & PLACE_HIDDEN) == 0);
}

// Starts at the parent, so the favorites folder itself does not count as lying below. The step
// count ends the walk even if the parent links form a loop.
bool CPlaceView::LiesBelowFavorites(int32_t index) const
{
    int32_t steps = 0;
    for (int32_t p = m_doc.GetItemParent(index); p >= 0 && steps++ < m_doc.GetItemCount();
         p = m_doc.GetItemParent(p))
        if (m_doc.GetItemKind(p) == KIND_FAVORITES)
            return true;
    return false;
}

// The sort rule for siblings, strongest first: place 1 ahead if mail comes first, tree order below
// favorites, numbers if they have priority, then the chosen key. Testing only a for favorites is
// enough, because siblings have the same parent.
bool CPlaceView::ComesBefore(int32_t a, int32_t b) const
{
    if (m_options.m_bMailFirst && (a == 1 || b == 1))
        return a < b;
    if (LiesBelowFavorites(a))
        return a < b;
    const CItem* pa = m_doc.GetItem(a);
    const CItem* pb = m_doc.GetItem(b);
    // One number above 0 is enough to compare by number, so an unnumbered place (0) comes before
    // number 3. Equal numbers fall through to the sort key.
    if (m_options.m_bNumberFirst && (pa->m_nNumber > 0 || pb->m_nNumber > 0) && pa->m_nKind != KIND_SHORTCUT &&
        pa->m_nKind != KIND_OWNER_LIST && pa->m_nKind != KIND_OWNER_MESSAGE && pa->m_nNumber != pb->m_nNumber)
        return pa->m_nNumber < pb->m_nNumber;
    // Keys 1 and 2 compare title or code byte by byte. With another key order stays 0 and the tree
    // index decides, as it does for equal texts, so two different places never tie here.
    int order = 0;
    if (m_options.m_nSortKey == 1)
        order = std::strcmp(pa->m_szTitle, pb->m_szTitle);
    else if (m_options.m_nSortKey == 2)
        order = std::strcmp(pa->m_szCode, pb->m_szCode);
    return order != 0 ? order < 0 : a < b;
}

// Builds a child list on first request and answers from the cache afterwards. The reference points
// into m_children, so it must not be kept across ForgetChildren or MovePlace, which erase entries.
const std::vector<int32_t>& CPlaceView::ChildrenOf(int32_t index) const
{
    auto found = m_children.find(index);
    if (found != m_children.end())
        return found->second;
    std::vector<int32_t>& children = m_children[index];
    // While a removal is under way the document's tree is not read: the empty list is cached, and
    // RebuildAfterRemoval clears these entries before reading again.
    if (m_bStale)
        return children;
    // The root's single child is place 0, listed without the visibility test so that the tree has
    // a top row whenever the document has items.
    if (index == kRoot) {
        if (m_doc.GetItemCount() > 0)
            children.push_back(0);
        return children;
    }
    // No more steps than there are items, so a looped sibling chain cannot hold up the view.
    int32_t steps = 0;
    for (int32_t c = m_doc.GetFirstChild(index); c >= 0 && steps++ < m_doc.GetItemCount(); c = m_doc.GetNextSibling(c))
        if (IsPlaceVisible(c))
            children.push_back(c);
    std::stable_sort(children.begin(), children.end(), [this](int32_t a, int32_t b) { return ComesBefore(a, b); });
    return children;
}

int CPlaceView::GetChildCount(NodeId parent) const
{
    return static_cast<int>(ChildrenOf(static_cast<int32_t>(parent)).size());
}

ITreeSource::NodeId CPlaceView::GetChild(NodeId parent, int row) const
{
    const auto& children = ChildrenOf(static_cast<int32_t>(parent));
    // A row out of range answers kRoot, which stands for no child here.
    return row >= 0 && row < static_cast<int>(children.size()) ? children[static_cast<size_t>(row)] : kRoot;
}

ITreeSource::NodeId CPlaceView::GetParent(NodeId node) const
{
    if (node <= 0)
        return kRoot;
    return m_doc.GetItemParent(static_cast<int32_t>(node));
}

// The row is the position in the filtered and sorted list, not in the document: with siblings 4,
// 9, 7 shown in that order, place 7 is row 2. A hidden place, or one asked for while the tree is
// stale, gives -1.
int CPlaceView::GetRow(NodeId node) const
{
    const auto& siblings = ChildrenOf(static_cast<int32_t>(GetParent(node)));
    const auto at = std::find(siblings.begin(), siblings.end(), static_cast<int32_t>(node));
    return at == siblings.end() ? -1 : static_cast<int>(at - siblings.begin());
}

// Builds the row's text from number, name and short name as the options ask. A home party numbered
// 12, titled Sky with code SKY01, reads "#12 Sky (SKY01)" when both extras are on.
std::string CPlaceView::MakeLabel(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr)
        return {};
    std::string label;
    if (m_options.m_bShowNumber && place->m_nNumber > 0 && !LiesBelowFavorites(index) &&
        place->m_nKind != KIND_OWNER_LIST && place->m_nKind != KIND_OWNER_MESSAGE)
        label = "#" + std::to_string(place->m_nNumber) + " ";
    AppendCut(label, m_doc.GetItemName(index), TREE_LABEL_SIZE);
    // Six free bytes are required: two for the opening " (", one for the closing bracket and at
    // least three of the short name. With less room the short name is left out altogether.
    if (m_options.m_bShowShortName && label.size() + 6 <= TREE_LABEL_SIZE) {
        std::string shortName;
        if ((place->m_nKind == KIND_HOME_PARTY || place->m_nKind == KIND_PATIO) &&
            (place->m_dwFlags & ITEM_IN_TRASH) == 0)
            shortName = place->m_szCode;
        else if (place->m_nKind == KIND_FORUM || place->m_nKind == KIND_UNKNOWN_PLACE)
            shortName = place->m_strPath;
        if (!shortName.empty()) {
            label += " (";
            // The limit is one lower than for the name, which keeps a byte for the closing
            // bracket.
            AppendCut(label, shortName, TREE_LABEL_SIZE - 1);
            label += ")";
        }
    }
    return label;
}

// Returns 2 for a shortcut, 1 for unread entries and 0 for neither. The shortcut test comes first,
// so a shortcut shows its own overlay even when it has unread entries.
int CPlaceView::GetOverlay(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr)
        return 0;
    if (place->m_nKind == KIND_SHORTCUT)
        return 2;
    return HasUnreadBelow(index) ? 1 : 0;
}

bool CPlaceView::HasUnreadBelow(int32_t index) const
{
    // Each place keeps only its own unread flag; a walk of the subtree below
    // answers for the places that are not expanded yet.
    std::vector<int32_t> pending{index};
    // Every place is taken and pushed once at most in a sound tree.
    const int32_t limit = 2 * m_doc.GetItemCount() + 2;
    // One counter runs through both loops. Ten places give a limit of 22: ten takes, ten pushes
    // and two to spare. Looped links use it up, and the answer is then false unless an unread flag
    // was met before.
    int32_t steps = 0;
    while (!pending.empty() && steps++ <= limit) {
        const int32_t at = pending.back();
        pending.pop_back();
        const CItem* place = m_doc.GetItem(at);
        if (place == nullptr)
            continue;
        if ((place->m_dwFlags & PLACE_HAS_UNREAD) != 0)
            return true;
        for (int32_t c = m_doc.GetFirstChild(at); c >= 0 && steps++ <= limit; c = m_doc.GetNextSibling(c))
            pending.push_back(c);
    }
    return false;
}

std::string CPlaceView::GetText(NodeId node) const
{
    return MakeLabel(static_cast<int32_t>(node));
}

// The editor starts from the bare name. With the label's number and short name in it, Rename would
// write those into the title.
std::string CPlaceView::GetEditText(NodeId node) const
{
    return m_doc.GetItemName(static_cast<int32_t>(node));
}

bool CPlaceView::CanRenamePlace(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr || (place->m_dwFlags & ITEM_IN_TRASH) != 0)
        return false;
    // The kinds that may be renamed are listed, so a kind added later stays fixed until it is
    // entered here.
    static constexpr int32_t kinds[] = {KIND_FOLDER,          KIND_HOME_PARTY,   KIND_PATIO,
                                        KIND_SHORTCUT,        KIND_FORUM,        KIND_MAIL_FOLDER,
                                        KIND_UNKNOWN_PLACE,   KIND_BOARD,        KIND_ANNOUNCEMENTS,
                                        KIND_CONFERENCE_ROOM, KIND_LIBRARY,      KIND_PATIO_ROOM,
                                        KIND_FORUM_BOARD,     KIND_CONFERENCE_FOLDER, KIND_LIBRARY_FOLDER,
                                        KIND_WEEKLY_NOTICES};
    return std::find(std::begin(kinds), std::end(kinds), place->m_nKind) != std::end(kinds);
}

bool CPlaceView::CanRename(NodeId node) const
{
    return CanRenamePlace(static_cast<int32_t>(node));
}

// Changes the name in the place tree and, where the place has a contents file, in that list as
// well. An empty name is refused; a longer one is cut at 63 bytes. The result is true once the
// place itself is renamed, even if its list could not be loaded.
bool CPlaceView::Rename(NodeId node, const std::string& sjis)
{
    const int32_t index = static_cast<int32_t>(node);
    if (sjis.empty() || !CanRenamePlace(index))
        return false;
    std::string title;
    AppendCut(title, sjis, 63);
    m_doc.SetItemName(index, title.c_str());
    if (m_doc.ContentsFileExists(index)) {
        if (CItemArray* list = m_doc.LoadContentsByIndex(index, false)) {
            // Item 0 of a contents list carries the place's title too, so it has to follow the new
            // name.
            list->SetTitle(0, title.c_str());
            list->m_bModified = 1;
            // The hint lives on the stack and is good only during the UpdateAllViews call; views
            // must not keep the pointer.
            CUpdateHint hint(m_doc.GetItem(index), 0, 0);
            m_doc.UpdateAllViews(this, HINT_ITEM_CHANGED, &hint);
            m_doc.ReleaseContents(list);
        }
    }
    if (m_pFrame != nullptr)
        m_pFrame->OnUpdateFrameTitle();
    return true;
}

QIcon CPlaceView::GetIcon(NodeId node) const
{
    const int32_t index = static_cast<int32_t>(node);
    return PlaceOverlayIcon(PlaceKindIcon(m_doc.GetItemKind(index)), GetOverlay(index));
}

// Makes a place the current row, opening everything above it. Returns false if the place is
// missing, hidden or not reachable in the model. With ask set, the member may be offered to unhide
// one place on the way.
bool CPlaceView::SelectItem(int32_t index, bool ask)
{
    if (m_doc.GetItem(index) == nullptr || m_model == nullptr)
        return false;
    std::vector<int32_t> chain;
    int32_t steps = 0;
    // Climbs from the place to the top and checks visibility at each level, because a hidden
    // ancestor leaves no row to open on the way down.
    for (int32_t p = index; p >= 0 && steps++ <= m_doc.GetItemCount(); p = m_doc.GetItemParent(p)) {
        if (!IsPlaceVisible(p)) {
            // The member is asked once: a second hidden place above stays hidden.
            if (!ask || !OfferToUnhide(p))
                return false;
            ask = false;
        }
        chain.push_back(p);
    }
    std::reverse(chain.begin(), chain.end());
    // Opens the ancestors from the top, but not the target. For place 9 in 4 in 0 the chain is 0,
    // 4, 9: places 0 and 4 are fetched and expanded, which gives 9 a row to select.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const QModelIndex at = m_model->IndexOf(chain[i]);
        if (!at.isValid())
            return false;
        if (m_model->canFetchMore(at))
            m_model->fetchMore(at);
        expand(at);
    }
    const QModelIndex target = m_model->IndexOf(index);
    if (!target.isValid())
        return false;
    // A change of the current row raises OnSelectionChanged, through which the frame hears of it.
    // Selecting the row that is current already raises nothing.
    setCurrentIndex(target);
    scrollTo(target);
    return true;
}

bool CPlaceView::OfferToUnhide(int32_t index)
{
    // Without UI services nobody can be asked, and that counts as no.
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr || ui->MessageBox(IDS_ASK_UNHIDE, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    m_doc.UnhidePlace(index);
    m_doc.SetModifiedFlag();
    // The cached child lists were filtered while the place was hidden, so they must be made anew
    // before SelectItem can find its row.
    Rebuild();
    return true;
}

// Gives -1 when there is no model yet or no current row; callers test for a negative index before
// using it.
int32_t CPlaceView::GetSelectedIndex() const
{
    if (m_model == nullptr)
        return -1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? static_cast<int32_t>(m_model->NodeOf(current)) : -1;
}

std::string CPlaceView::GetSelectedName() const
{
    const int32_t index = GetSelectedIndex();
    return index >= 0 ? m_doc.GetItemName(index) : std::string();
}

void CPlaceView::OnSelectionChanged()
{
    if (m_bSuppressSelection || m_pFrame == nullptr)
        return;
    const int32_t index = GetSelectedIndex();
    if (index >= 0) {
        m_pFrame->OnPlaceSelected(index);
        // While the member works in the subject tree or the message, the
        // Properties window shows the entry there.
        if (const int pane = m_pFrame->GetActivePane(); pane != kSubjectPane && pane != kMessagePane)
            ShowPlaceProperties(m_doc, index);
    }
}

// Moves a place under a new parent. Place 0, anything in the trash and the trash itself are
// refused, as is a move to the parent it already has. Moving into the trash is a deletion and goes
// through DropPlace instead.
bool CPlaceView::MovePlace(int32_t index, int32_t newParent)
{
    CItemArray& tree = *m_doc.GetPlaceTree();
    if (index <= 0 || m_doc.GetItem(newParent) == nullptr || index == newParent)
        return false;
    if (m_doc.IsInTrash(index) || m_doc.IsInTrash(newParent) || m_doc.GetItemKind(index) == KIND_TRASH ||
        m_doc.GetItemKind(newParent) == KIND_TRASH || m_doc.GetItemParent(index) == newParent)
        return false;
    // Read before MoveItem changes the link, since the old parent's list has to be refreshed too.
    const int32_t oldParent = m_doc.GetItemParent(index);
    if (!tree.MoveItem(newParent, index))
        return false;
    tree.m_bModified = 1;
    m_doc.SetModifiedFlag(true);
    // Both cached lists go before the model is told, or it would be given the old children again.
    m_children.erase(oldParent);
    m_children.erase(newParent);
    m_model->ChildrenChanged(oldParent);
    m_model->ChildrenChanged(newParent);
    SelectItem(index);
    return true;
}

// Place 0 and an empty selection (-1) cannot be dragged.
void CPlaceView::startDrag(Qt::DropActions)
{
    const int32_t index = GetSelectedIndex();
    if (index <= 0)
        return;
    auto* mime = new QMimeData;
    mime->setData(kPlaceMime, QByteArray::number(index));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    SetDragging(true);
    // exec returns when the drag is over, so the dragging state also covers a drop handled by this
    // same view.
    drag->exec(Qt::MoveAction);
    SetDragging(false);
}

void CPlaceView::dragEnterEvent(QDragEnterEvent* event)
{
    // No row is judged yet: the format alone decides here, and dragMoveEvent tests the row under
    // the pointer.
    if (event->mimeData()->hasFormat(kPlaceMime) || event->mimeData()->hasFormat(kEntryMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CPlaceView::dragMoveEvent(QDragMoveEvent* event)
{
    // Comes before indexAt, because scrolling can bring another row under the pointer.
    DragScroll(event->position().toPoint());
    const QModelIndex target = indexAt(event->position().toPoint());
    // A dragged place is accepted over any row and may still be refused by MovePlace at the drop.
    // An entry is tested against the row on every move.
    const bool accepted =
        target.isValid() && (event->mimeData()->hasFormat(kPlaceMime) ||
                             AcceptsEntry(*event->mimeData(), static_cast<int32_t>(m_model->NodeOf(target))));
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CPlaceView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid()) {
        event->ignore();
        return;
    }
    const int32_t to = static_cast<int32_t>(m_model->NodeOf(target));
    bool done = false;
    if (event->mimeData()->hasFormat(kEntryMime)) {
        done = DropEntry(*event->mimeData(), to);
    } else if (event->mimeData()->hasFormat(kPlaceMime)) {
        // Text that is not a number reads as 0. That is place 0, which MovePlace and
        // CanDeletePlace turn down.
        const int32_t index = event->mimeData()->data(kPlaceMime).toInt();
        done = DropPlace(index, to);
    }
    if (done)
        event->acceptProposedAction();
    else
        event->ignore();
}

bool CPlaceView::DropPlace(int32_t index, int32_t target)
{
    if (m_doc.GetItemKind(target) != KIND_TRASH)
        return MovePlace(index, target);
    // DeleteSelected works on the selection, so the dropped place is selected first. It then
    // passes the same checks and question as the delete command.
    if (index == target || !SelectItem(index))
        return false;
    return DeleteSelected(APPLY_TRASH);
}

void CPlaceView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    if (m_model == nullptr)
        return;
    // A hint after a removal's comes when the place is gone: the tree may be
    // read again.
    if (m_bStale)
        RebuildAfterRemoval();
    // Null when there is no hint object or it is of another type; the cases below have to allow
    // for that.
    const auto* update = dynamic_cast<const CUpdateHint*>(hintObject);
    switch (hint) {
    case HINT_PLACE_INSERTED:
    case HINT_PLACE_HIDDEN:
    case HINT_PLACE_RELOADED:
        Rebuild();
        break;
    case HINT_PLACE_REMOVED:
        // This hint comes while the place is still in the tree, so its parent and uid can be read
        // for the later selection.
        if (update != nullptr && m_doc.GetItem(update->m_nIndex) != nullptr)
            OnPlaceRemoving(update->m_nIndex);
        break;
    case HINT_LIST_REPLACED:
    case HINT_LIST_REPLACED_SELECT:
        OnListReplaced(update != nullptr ? update->m_pOwner : nullptr, hint == HINT_LIST_REPLACED_SELECT);
        break;
    case HINT_LIST_COUNTS:
        OnListCounts(update);
        break;
    default:
        // Other hints leave the child lists alone; the rows are just painted again before the base
        // class has its turn.
        viewport()->update();
        CMyTreeView::OnUpdate(sender, hint, hintObject);
        break;
    }
}

// ---- Commands

void CPlaceView::RegisterCommands()
{
    OnCommand(ID_DELETE_SELECTED, [this] { DeleteSelected(APPLY_TRASH); });
    OnUpdateCommand(ID_DELETE_SELECTED, [this](CCmdUI& ui) { ui.Enable(CanDelete(APPLY_TRASH)); });
    OnCommand(ID_DELETE_NOW, [this] { DeleteSelected(APPLY_DELETE); });
    // Uses the trash test on purpose of CanDelete's rule: every mode except restoring is judged
    // alike.
    OnUpdateCommand(ID_DELETE_NOW, [this](CCmdUI& ui) { ui.Enable(CanDelete(APPLY_TRASH)); });
    OnCommand(ID_RESTORE_SELECTED, [this] { DeleteSelected(APPLY_RESTORE); });
    OnUpdateCommand(ID_RESTORE_SELECTED, [this](CCmdUI& ui) { ui.Enable(CanDelete(APPLY_RESTORE)); });
    // The marks change under the panes: both trees and the counts follow.
    OnCommand(ID_MARK_ALL_READ, [this] {
        if (GetSelectedIndex() >= 0)
            m_doc.MarkAllRead(GetSelectedIndex());
    });
    OnCommand(ID_MARK_NEW_UNREAD, [this] {
        if (GetSelectedIndex() >= 0)
            m_doc.MarkNewUnread(GetSelectedIndex());
    });
    OnCommand(ID_CYCLE_RESERVATION, [this] { CyclePlaceReservation(GetSelectedIndex()); });
    OnCommand(ID_EMPTY_TRASH, [this] { m_doc.OnEmptyTrash(); });
    OnUpdateCommand(ID_EMPTY_TRASH, [this](CCmdUI& ui) { ui.Enable(m_doc.CanEmptyTrash()); });
    OnCommand(ID_COPY_PLACE_URL, [this] { CopyPlaceUrl(); });
    OnUpdateCommand(ID_COPY_PLACE_URL, [this](CCmdUI& ui) {
        const CItem* place = m_doc.GetItem(GetSelectedIndex());
        ui.Enable(place != nullptr && place->IsMessagePlace());
    });
}

const std::vector<CommandMenuRow>& CPlaceView::ContextMenuRows()
{
    // Built once and shared. A row with id 0 and a text opens a submenu that runs to MENU_END, and
    // an empty row divides groups, so each opening row needs its own MENU_END.
    static const std::vector<CommandMenuRow> rows = {
        {ID_DELETE_SELECTED, "削除"}, {ID_RESTORE_SELECTED, "元に戻す"}, {ID_EMPTY_TRASH, "ごみ箱を空にする"}, {},
        {ID_MARK_ALL_READ, "全て既読(&Z)"}, {ID_MARK_NEW_UNREAD, "新着を未読(&X)"}, {},
        {0, "表示"}, {32900, "番号"}, {32901, "略名"}, {36891, "隠し属性"}, {MENU_END},
        {0, "整列"}, {32902, "登録順"}, {32903, "名称順"}, {32904, "略名順"}, {}, {32905, "番号順を優先"},
        {32906, "電子ﾒｰﾙは最初"}, {MENU_END}, {},
        {0, "新規作成"}, {32841, "ﾌｫﾙﾀﾞ(&D)"}, {32956, "ﾒｰﾙ ﾌｫﾙﾀﾞ(&A)"}, {MENU_END},
        {32917, "お気に入りに追加(&A)..."}, {33019, "再構成(&N)..."}, {},
        {ID_COPY_PLACE_URL, "このURLをｺﾋﾟｰ"}, {}, {32829, "ﾌﾟﾛﾊﾟﾃｨ"},
    };
    return rows;
}

void CPlaceView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->globalPos();
    // The commands act on the selection, so a right click selects the row under the pointer first;
    // on empty space the selection stays. Opened from the keyboard, the menu appears under the
    // current row.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex node = indexAt(event->pos());
        if (node.isValid())
            setCurrentIndex(node);
    } else if (currentIndex().isValid()) {
        const QRect r = visualRect(currentIndex());
        at = viewport()->mapToGlobal(QPoint(r.left() + 16, r.bottom()));
    }
    ShowCommandMenu(this, at, ContextMenuRows(), {this, m_pFrame});
}

void CPlaceView::CopyPlaceUrl()
{
    const CItem* place = m_doc.GetItem(GetSelectedIndex());
    // The link text is in code page 932 and has to be converted before it becomes a QString.
    if (place != nullptr && place->IsMessagePlace())
        QGuiApplication::clipboard()->setText(QString::fromStdString(Cp932ToUtf8(place->GetLinkText())));
}

// Decides by kind whether a place outside the trash may be deleted. A folder must be empty.
// Announcements, conference and library folders may go only outside a forum, a maintenance place
// only inside one. Kinds not named are kept.
bool CPlaceView::CanDeletePlace(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr || index <= 0)
        return false;
    // The forum itself is excepted, so this is true only for places beneath one.
    const bool inForum = m_doc.FindForumOf(index) >= 0 && place->m_nKind != KIND_FORUM;
    switch (place->m_nKind) {
    case KIND_FOLDER:
        return m_doc.GetFirstChild(index) == -1;
    case KIND_HOME_PARTY: case KIND_PATIO: case KIND_FORUM: case KIND_SHORTCUT: case KIND_CONFERENCE_ROOM:
    case KIND_LIBRARY: case KIND_PATIO_ROOM: case KIND_MAIL_FOLDER: case KIND_CLIPPING_FOLDER: case KIND_BOARD:
    case KIND_BILLING: case KIND_UNKNOWN_PLACE:
        return true;
    case KIND_ANNOUNCEMENTS: case KIND_CONFERENCE_FOLDER: case KIND_LIBRARY_FOLDER: case KIND_MAIL_TO_ID:
        return !inForum;
    case KIND_SENT_MAIL_FOLDER:
        // The sent mail folder at index 3 is a fixed part of the tree; others of its kind may go.
        return index != 3;
    case KIND_MAINTENANCE:
        return inForum;
    default:
        return false;
    }
}

// Nothing can be deleted or restored while a label is being edited or an automatic patrol runs,
// nor can the three fixed group places. In the trash the kind no longer matters: whatever lies
// there may be restored or deleted.
bool CPlaceView::CanDelete(int32_t mode) const
{
    const int32_t index = GetSelectedIndex();
    if (IsEditing() || index < 0 || index == PLACE_FORUMS || index == PLACE_PATIOS || index == PLACE_HOME_PARTIES ||
        IsAutoPatrolRunning())
        return false;
    if (mode == APPLY_RESTORE)
        return m_doc.IsInTrash(index);
    return m_doc.IsInTrash(index) || CanDeletePlace(index);
}

bool CPlaceView::DeleteSelected(int32_t mode)
{
    if (!CanDelete(mode))
        return false;
    const int32_t index = GetSelectedIndex();
    // Trashing what is in the trash already means deleting it, so the question for a final
    // deletion is asked below.
    if (mode == APPLY_TRASH && m_doc.IsInTrash(index))
        mode = APPLY_DELETE;
    CItem* place = m_doc.GetItem(index);
    const bool maintenance = place->m_nKind == KIND_MAINTENANCE ||
                             (place->m_nKind == KIND_FORUM && (place->m_dwFlags & CKavDoc::FORUM_MAINTAINED) != 0);
    CUiServices* ui = GetApp().m_pUiServices;
    if (maintenance && m_doc.FindForumOf(index) >= 0) {
        const int32_t forum = m_doc.FindForumOf(index);
        // Yes clears the forum's maintenance flag and record. A maintenance place ends here with
        // false whatever the answer, as it is not removed itself; a maintained forum goes on to
        // the steps below.
        if (ui != nullptr && ui->MessageBox(28746, MB_YESNO | MB_ICONQUESTION, 200) == IDYES) {
            m_doc.GetItem(forum)->m_dwFlags &= ~CKavDoc::FORUM_MAINTAINED;
            m_doc.RemoveMaintenanceRecord(forum);
        }
        if (place->m_nKind == KIND_MAINTENANCE)
            return false;
    }
    // A final deletion is always confirmed, a move to the trash only if the document's setting
    // asks for it, and a restore never. Where a question is due but there are no UI services,
    // nothing is deleted.
    if (mode != APPLY_RESTORE && (mode == APPLY_DELETE || m_doc.m_bConfirmTrash)) {
        const uint32_t question = mode == APPLY_TRASH ? 1213 : 1215;
        const uint32_t help = mode == APPLY_TRASH ? 201 : 200;
        if (ui == nullptr || ui->MessageBox(question, MB_YESNO | MB_ICONQUESTION, help, place->m_szTitle) != IDYES)
            return false;
    }
    // The index is looked up from the uid at the last moment instead of reusing the one read at
    // the start.
    const bool done = m_doc.DeletePlaceTree(m_doc.GetPlaceTree()->FindByUniqueID(place->m_nUID), mode);
    // Reads the tree again now, without waiting for the queued call; it does nothing if no removal
    // hint made the tree stale.
    RebuildAfterRemoval();
    return done;
}

// ---- Hints that change what the tree may read

void CPlaceView::OnPlaceRemoving(int32_t index)
{
    // Has to be read before the reset below, after which no row is current.
    const int32_t selected = GetSelectedIndex();
    // Only the first hint records what to select: once the tree is stale the view is empty and the
    // selection is lost.
    if (!m_bStale) {
        m_nSelectAfterRemoval = selected >= 0 ? m_doc.GetItemUid(selected) : 0;
        const int32_t parent = m_doc.GetItemParent(index);
        m_nParentAfterRemoval = parent >= 0 ? m_doc.GetItemUid(parent) : 0;
    }
    // The place going away cannot be selected afterwards, so its parent takes over.
    if (selected == index)
        m_nSelectAfterRemoval = m_nParentAfterRemoval;
    // Set before the reset, so that a model asking for children during it gets empty lists.
    m_bStale = true;
    m_bSuppressSelection = true;
    ForgetChildren();
    m_model->Reset();
    m_bSuppressSelection = false;
    // Whoever removes the place reads the tree again once it is gone; the
    // queued call covers a remover that does not.
    QTimer::singleShot(0, this, [this] { RebuildAfterRemoval(); });
}

void CPlaceView::RebuildAfterRemoval()
{
    // Several callers may come after one removal: the remover, the next hint and the queued timer.
    // The first does the work and the rest return here.
    if (!m_bStale)
        return;
    // Cleared before the reset, or ChildrenOf would go on handing out empty lists.
    m_bStale = false;
    m_bSuppressSelection = true;
    ForgetChildren();
    m_model->Reset();
    m_bSuppressSelection = false;
    const CItemArray& tree = *m_doc.GetPlaceTree();
    // Tries the recorded selection, then the removed place's parent, then place 0. The second step
    // serves a selected place that went together with its removed parent.
    int32_t target = m_nSelectAfterRemoval != 0 ? tree.FindByUniqueID(m_nSelectAfterRemoval) : -1;
    if (target < 0 && m_nParentAfterRemoval != 0)
        target = tree.FindByUniqueID(m_nParentAfterRemoval);
    if (target < 0 || !SelectItem(target))
        SelectItem(0);
}

// Acts only if the replaced list belongs to the selected place. It notes the place, and on request
// an entry, then selects elsewhere; OnListCounts later brings both back. A uid of 0 means nothing
// is noted.
void CPlaceView::OnListReplaced(const CItem* owner, bool keepEntry)
{
    const int32_t selected = GetSelectedIndex();
    if (owner == nullptr || m_doc.GetItem(selected) != owner)
        return;
    m_nRememberedPlace = owner->m_nUID;
    m_nRememberedEntry = 0;
    // Asked for before the selection moves, while the subject tree still shows this list.
    if (keepEntry && m_pFrame != nullptr)
        m_nRememberedEntry = m_pFrame->GetSubView()->GetNeighbourUniqueID();
    // Another place is shown meanwhile, so that the window gives the list back.
    SelectItem(selected == 0 ? 1 : 0);
}

void CPlaceView::OnListCounts(const CUpdateHint* hint)
{
    if (m_nRememberedPlace == 0)
        return;
    const uint32_t place = m_nRememberedPlace;
    const uint32_t entry = m_nRememberedEntry;
    // Cleared before SelectItem, so that a count hint arriving during the selection finds nothing
    // left to restore.
    m_nRememberedPlace = 0;
    m_nRememberedEntry = 0;
    const int32_t index = m_doc.GetPlaceTree()->FindByUniqueID(place);
    if (index < 0 || !SelectItem(index))
        return;
    // The entry is selected only if the hint has a nonzero index and an entry was noted; otherwise
    // the place alone comes back.
    if (hint != nullptr && hint->m_nIndex != 0 && entry != 0 && m_pFrame != nullptr)
        m_pFrame->GetSubView()->SelectByUniqueID(entry);
}

// ---- Entries dropped from a subject tree

bool CPlaceView::AcceptsEntry(const QMimeData& mime, int32_t target) const
{
    const std::optional<EntryDragData> data = ReadEntryMime(mime);
    return data && !IsAutoPatrolRunning() && AcceptsEntryDrop(m_doc, *data, target);
}

bool CPlaceView::DropEntry(const QMimeData& mime, int32_t target)
{
    if (!AcceptsEntry(mime, target))
        return false;
    // AcceptsEntry has just read the same data successfully, so the optional holds a value.
    const EntryDragData data = *ReadEntryMime(mime);
    CItemArray* list = m_doc.LoadContentsByIndex(data.m_nPlace, false);
    // Stays -1 when the list cannot be loaded. Item 0 stands for the list itself, so only an index
    // above 0 is moved or deleted.
    const int32_t entry = list != nullptr ? list->FindByUniqueID(data.m_nEntryUid) : -1;
    bool done = false;
    if (entry > 0 && m_doc.GetItemKind(target) == KIND_TRASH) {
        done = m_doc.DeleteItems(list, entry, SELECT_ONE, APPLY_TRASH, -1, false, false);
    } else if (entry > 0) {
        done = m_doc.MoveItems(data.m_nPlace, entry, target) >= 0;
        // When the last unread entry has left, the source place loses its unread flag. The list is
        // needed for this, so it comes before the release.
        if (done && !list->HasUnread(0))
            m_doc.SetPlaceUnread(list->GetOwner(), false);
    }
    m_doc.ReleaseContents(list);
    // The source place is shown again, its list read anew.
    const int32_t source = m_doc.GetPlaceTree()->FindByUniqueID(m_doc.GetItemUid(data.m_nPlace));
    // If the source is selected already, SelectItem would cause no selection change and the frame
    // would keep the old list, so the frame is called directly. Otherwise the selection change
    // does that.
    if (done && source >= 0 && m_pFrame != nullptr && GetSelectedIndex() == source)
        m_pFrame->OnPlaceSelected(source);
    else if (done && source >= 0)
        SelectItem(source);
    return done;
}

// ---- Reservation marks

namespace {

// Mail folders, templates and the maintenance area are never patrolled by a
// definition of their own.
bool TakesReservation(const CItem& place)
{
    const int32_t kind = place.m_nKind;
    return kind >= 0 && kind <= KIND_MAINTENANCE && kind != KIND_SENT_MAIL_FOLDER && kind != KIND_TEMPLATE_FOLDER &&
           kind != KIND_MAIL_FOLDER && kind != KIND_MAINTENANCE;
}

}  // namespace

// Returns -1 for a place without a mark, 1 for one that could be reserved but is not, and the
// definition's icon plus 2 for a reserved one: icon 0 gives 2, icon 3 gives 5.
int CPlaceView::GetReservationMark(int32_t index) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr || (place->m_dwFlags & (ITEM_IN_TRASH | ITEM_ALT_ICON)) != 0 || !TakesReservation(*place))
        return -1;
    // Rooms take a mark up to number 20; room 21 has none.
    if ((place->m_nKind == KIND_CONFERENCE_ROOM || place->m_nKind == KIND_PATIO_ROOM) && place->m_nNumber > 20)
        return -1;
    const CReserveArray* defs = m_doc.GetReserveArray(place->m_nKind);
    // Ids 0 and -1 stand for no reservation. An id whose definition is no longer found gives null
    // as well, and the place shows as unreserved.
    const CReserve* def = defs != nullptr && place->m_nReserve != 0 && place->m_nReserve != -1
                              ? defs->FindById(static_cast<uint32_t>(place->m_nReserve))
                              : nullptr;
    return def != nullptr ? def->m_nIcon + 2 : 1;
}

bool CPlaceView::CyclePlaceReservation(int32_t index)
{
    CItem* place = m_doc.GetItem(index);
    const CReserveArray* defs = place != nullptr ? m_doc.GetReserveArray(place->m_nKind) : nullptr;
    if (defs == nullptr || !TakesReservation(*place))
        return false;
    // Each call steps to the id that follows the present one in the definitions for this kind. The
    // choice is stored in the place, so both tree and document are marked as modified.
    place->m_nReserve = static_cast<int32_t>(defs->GetIdAfter(static_cast<uint32_t>(place->m_nReserve)));
    m_doc.GetPlaceTree()->m_bModified = 1;
    m_doc.SetModifiedFlag(true);
    CUpdateHint hint(place, index);
    m_doc.UpdateAllViews(nullptr, HINT_PLACE_ICON, &hint);
    return true;
}

// Reduces the mark to a check box: -1 for none, 0 for unreserved, 1 for any reservation. Marks 2
// and 5 both give 1.
int CPlaceView::GetStateImage(NodeId node) const
{
    const int mark = GetReservationMark(static_cast<int32_t>(node));
    return mark < 0 ? -1 : mark == 1 ? 0 : 1;
}

bool CPlaceView::ToggleStateImage(NodeId node)
{
    // A click counts only where a mark is shown; the test comes first, so a place in the trash or
    // room 21 is left unchanged.
    return GetReservationMark(static_cast<int32_t>(node)) >= 0 && CyclePlaceReservation(static_cast<int32_t>(node));
}
