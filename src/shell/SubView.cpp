/*
 * Feeds a lazily filled tree with the entries of one item list and turns selection, keys, menus
 * and drags on it into calls on the frame and the document. Nodes are list indices, with entry 0
 * as the single row below kRoot. ShowList decides in m_shown which entries may appear and resets
 * the model, whose questions about children, parents and rows are answered from ChildrenOf and its
 * cache m_children. OnUpdate patches the tree for additions and state changes, but a removal
 * empties it until a timer reloads the list. m_bClearing mutes selection changes during resets;
 * m_bStale marks the wait for that reload.
 */
#include "shell/SubView.h"

#include "settings/SheetImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstring>

#include "framework/Hints.h"
#include "shell/LabelText.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "shell/SplitterFrame.h"
#include "shell/BrowserCommands.h"
#include "shell/PlaceView.h"
#include "shell/PropertiesWindow.h"
#include "store/ShellUtil.h"
#include "store/TrashOperation.h"
#include <QContextMenuEvent>
#include <QDrag>
#include <QTimer>
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

// Compared with the frame's active pane: while the place pane is active, a selection change here
// leaves the properties window alone.
constexpr int kPlacePane = 1;


// MakeLabel leaves number, date, ID and handle off these kinds, so a kind added here loses all
// four in the tree.
bool IsComposed(int32_t kind)
{
    return kind == KIND_MAIL_TO_SEND || kind == KIND_POST || kind == KIND_TEMPLATE || kind == KIND_FORWARD_MAIL ||
           kind == KIND_BINARY_MAIL || kind == KIND_UPLOAD_FILE || kind == KIND_POST_OFFLINE;
}

// A range test, so it holds only while the library file kinds stay contiguous between the FIRST
// and LAST constants.
bool IsFile(int32_t kind)
{
    return kind >= KIND_LIBRARY_FILE_FIRST && kind <= KIND_LIBRARY_FILE_LAST;
}

// In a flat room these kinds stay below their message while other entries move up to entry 0.
// ChildrenOf and GetParent both use this test and must agree, or the model would look for a row
// under the wrong parent.
bool IsPostOrShortcut(int32_t kind)
{
    return kind == KIND_POST || kind == KIND_MESSAGE_SHORTCUT;
}

}  // namespace

QIcon EntryIcon(bool folder, int overlay)
{
    return ItemOverlayIcon(ItemImageIcon(folder ? 2 : 4), overlay);
}

bool HasEntry(const CItemArray* list, int32_t index)
{
    return list != nullptr && index >= 0 && index < list->GetCount();
}

// The model must be set before the connect, because setModel gives the view a new selection model
// and a connection to the earlier one would not report changes in this tree.
CSubView::CSubView(CKavDoc& doc, CSplitterFrame* frame, QWidget* parent)
    : CMyTreeView(parent), m_doc(doc), m_pFrame(frame)
{
    setUniformRowHeights(true);
    setHeaderHidden(true);
    m_model = std::make_unique<CLazyTreeModel>(*this);
    setModel(m_model.get());
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnSelectionChanged(); });
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    RegisterCommands();
    RegisterReservationCommands();
}

CSubView::~CSubView()
{
    // Members are destroyed before the base class, so the view is detached here while m_model
    // still exists.
    setModel(nullptr);
}

void CSubView::OnInitialUpdate()
{
    m_options = GetBrowserDefaults().m_subject;
}

// True for a room list shown without the comment tree. Entries then hang directly below entry 0
// whatever their depth, except posts and shortcuts under a message.
bool CSubView::IsFlatRoom() const
{
    return m_pList != nullptr && !m_options.m_bCommentTree && m_pList->IsRoomList();
}

// In tree mode the walk marks the entry and its ancestors up to entry 0, since an entry below a
// hidden parent could not be reached. Without the comment tree it stops after the entry itself.
// Reads m_pList, so the list must be set first.
void CSubView::MarkShown(int32_t index)
{
    int32_t steps = 0;
    for (int32_t i = index; m_pList->WalkGoesOn(i, steps); i = m_pList->GetParent(i)) {
        m_shown[static_cast<size_t>(i)] = 1;
        if (!m_options.m_bCommentTree || i == 0)
            break;
    }
}

// Null or an empty list leaves the tree cleared with m_pList null. Otherwise m_pList and m_shown
// must be complete before the reset, because the model may ask for children from then on.
void CSubView::ShowList(CItemArray* list)
{
    ClearTree();
    m_bStale = false;
    if (list == nullptr || list->GetCount() < 1) {
        m_pList = nullptr;
        return;
    }
    m_pList = list;
    const int32_t count = list->GetCount();
    m_shown.assign(static_cast<size_t>(count), 0);
    const int32_t hiddenBelow = count - m_options.m_nLimitCount;
    // With 500 entries and a limit of 200, hiddenBelow is 300: entries 300 to 499 are shown, and
    // those from 0 to 299 only if they are unread with a new count above zero, or are ancestors of
    // a shown entry in tree mode. With 200 entries or fewer, hiddenBelow is below 1 and everything
    // is shown.
    if (m_options.m_bLimit && hiddenBelow >= 1) {
        for (int32_t i = 0; i < hiddenBelow; ++i)
            if (!list->IsRead(i) && list->GetNewCount(i) > 0)
                MarkShown(i);
        for (int32_t i = hiddenBelow; i < count; ++i)
            MarkShown(i);
        // Without the comment tree MarkShown does not climb to entry 0, yet SelectMessage(0) needs
        // it marked.
        m_shown[0] = 1;
    } else {
        std::fill(m_shown.begin(), m_shown.end(), 1);
    }
    m_bClearing = true;
    // ClearTree emptied this cache already, but a question asked while m_pList was null would have
    // stored an empty child list, which ChildrenOf would go on returning.
    m_children.clear();
    m_model->Reset();
    m_bClearing = false;
    const QModelIndex root = m_model->IndexOf(0);
    if (root.isValid()) {
        m_model->fetchMore(root);
        expand(root);
    }
}

void CSubView::ClearTree()
{
    m_bClearing = true;
    m_children.clear();
    m_pList = nullptr;
    m_shown.clear();
    m_model->Reset();
    m_bClearing = false;
}

// The list and the selection are read first because ShowList goes through ClearTree, which sets
// m_pList to null and resets the model. A selected entry that is no longer shown is not selected
// again.
void CSubView::Rebuild()
{
    CItemArray* list = m_pList;
    const int32_t selected = GetSelectedIndex();
    ShowList(list);
    if (selected > 0)
        SelectMessage(selected);
}

// Returns the entries in displayed order, parents before their children and without entry 0. The
// display limit is lifted for the walk, so hidden entries are included, then put back with a
// second rebuild.
std::vector<int32_t> CSubView::GetExportOrder()
{
    std::vector<int32_t> order;
    if (m_pList == nullptr)
        return order;
    const bool limited = m_options.m_bLimit;
    if (limited) {
        m_options.m_bLimit = false;
        Rebuild();
    }
    const size_t count = static_cast<size_t>(m_pList->GetCount());
    const std::vector<int32_t>& top = ChildrenOf(0);
    // Children go on the stack in reverse so that the first is popped first. If entry 0 has
    // children 1 and 4, and 1 has 2 and 3, the stack starts as 4, 1 and the order becomes 1, 2, 3,
    // 4. The size test in the loop stops it at the list's entry count.
    std::vector<int32_t> stack(top.rbegin(), top.rend());
    while (!stack.empty() && order.size() < count) {
        const int32_t i = stack.back();
        stack.pop_back();
        order.push_back(i);
        const std::vector<int32_t> children = ChildrenOf(i);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    if (limited) {
        m_options.m_bLimit = true;
        Rebuild();
    }
    return order;
}

bool CSubView::IsShown(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_shown.size() && m_shown[static_cast<size_t>(index)] != 0;
}

// Negative puts a before b. The index difference is the starting result and stays when the chosen
// key is equal or does not apply, so two different entries never compare equal. Descending negates
// the final result, which reverses those index ties too.
int CSubView::Compare(int32_t a, int32_t b) const
{
    const CItem& x = *m_pList->GetItem(a);
    const CItem& y = *m_pList->GetItem(b);
    int result = a - b;
    // Entries of these kinds are compared by index even under the number key, as is any pair in
    // the weekly notices or with a number of zero or less.
    const auto keepsOrder = [](int32_t kind) {
        return kind == KIND_POST || kind == KIND_UPLOAD_FILE || kind == KIND_SEND_STATUS || kind == KIND_POST_OFFLINE;
    };
    const CItem* owner = m_pList->GetOwner();
    const bool weekly = owner != nullptr && owner->m_nKind == KIND_WEEKLY_NOTICES;
    switch (m_options.m_nSortKey) {
    case 1:
        if (!keepsOrder(x.m_nKind) && !keepsOrder(y.m_nKind) && !weekly && x.m_nNumber > 0 && y.m_nNumber > 0 &&
            x.m_nNumber != y.m_nNumber)
            result = x.m_nNumber < y.m_nNumber ? -1 : 1;
        break;
    case 2:
    case 3:
    case 4: {
        const char* p = m_options.m_nSortKey == 2 ? x.m_szTitle : m_options.m_nSortKey == 3 ? x.m_szCode : x.m_szName;
        const char* q = m_options.m_nSortKey == 2 ? y.m_szTitle : m_options.m_nSortKey == 3 ? y.m_szCode : y.m_szName;
        // The stored strings are CP932, so they are converted before the locale comparison. Two
        // empty strings skip it and keep index order.
        if (*p != 0 || *q != 0) {
            const int c = QString::fromStdString(Cp932ToUtf8(p)).localeAwareCompare(
                QString::fromStdString(Cp932ToUtf8(q)));
            if (c != 0)
                result = c;
        }
        break;
    }
    case 5:
        if (x.m_ftTime != y.m_ftTime)
            result = x.m_ftTime < y.m_ftTime ? -1 : 1;
        break;
    default:
        break;
    }
    return m_options.m_bDescending ? -result : result;
}

// Computes a node's visible, sorted children on the first request and keeps them. The returned
// reference points into m_children and ends with the next ClearTree or removal, so callers that
// rebuild must copy first.
const std::vector<int32_t>& CSubView::ChildrenOf(int32_t index) const
{
    auto found = m_children.find(index);
    if (found != m_children.end())
        return found->second;
    // The cache slot is made before the tests, so an empty answer given for a null or stale list
    // is cached as well; the cache must be cleared before such a node can get children.
    std::vector<int32_t>& children = m_children[index];
    if (m_pList == nullptr || m_bStale)
        return children;
    if (index == kRoot) {
        children.push_back(0);
        return children;
    }
    if (!HasEntry(m_pList, index))
        return children;
    int32_t steps = 0;
    // If message 1 has a reply 2 and a post 3, this branch lists 1 and 2 under entry 0, and the
    // other branch later lists 3 under 1.
    if (IsFlatRoom() && index == 0) {
        // Every entry in thread order, the posts and shortcuts below a message
        // left to the message.
        std::vector<int32_t> stack;
        for (int32_t c = m_pList->GetFirstChild(0); m_pList->WalkGoesOn(c, steps); c = m_pList->GetNextSibling(c))
            stack.push_back(c);
        std::reverse(stack.begin(), stack.end());
        steps = 0;
        // The number of pops is capped at the entry count, so links that form a loop cannot keep
        // this running.
        while (!stack.empty() && steps++ < m_pList->GetCount()) {
            const int32_t i = stack.back();
            stack.pop_back();
            // Skipping happens before the children are pushed, so whatever lies below such a post
            // is left out of this level too. A hidden entry, by contrast, is only not listed, and
            // its children are still visited.
            if (IsPostOrShortcut(m_pList->GetKind(i)) && m_pList->GetParent(i) != 0)
                continue;
            if (IsShown(i))
                children.push_back(i);
            std::vector<int32_t> below;
            int32_t inner = 0;
            for (int32_t c = m_pList->GetFirstChild(i); m_pList->WalkGoesOn(c, inner); c = m_pList->GetNextSibling(c))
                below.push_back(c);
            stack.insert(stack.end(), below.rbegin(), below.rend());
        }
    } else {
        const bool postsOnly = IsFlatRoom();
        for (int32_t c = m_pList->GetFirstChild(index); m_pList->WalkGoesOn(c, steps); c = m_pList->GetNextSibling(c))
            if (IsShown(c) && (!postsOnly || IsPostOrShortcut(m_pList->GetKind(c))))
                children.push_back(c);
    }
    // Key 0 ascending needs no sort: the children are already in the order of the sibling links.
    if (m_options.m_nSortKey != 0 || m_options.m_bDescending)
        std::stable_sort(children.begin(), children.end(),
                         [this](int32_t a, int32_t b) { return Compare(a, b) < 0; });
    return children;
}

int CSubView::GetChildCount(NodeId parent) const
{
    return static_cast<int>(ChildrenOf(static_cast<int32_t>(parent)).size());
}

ITreeSource::NodeId CSubView::GetChild(NodeId parent, int row) const
{
    const auto& children = ChildrenOf(static_cast<int32_t>(parent));
    return row >= 0 && row < static_cast<int>(children.size()) ? children[static_cast<size_t>(row)] : kRoot;
}

// Gives the parent as displayed, which in a flat room can differ from the list's own parent: a
// reply three levels down answers 0. Entry 0 and invalid nodes answer kRoot, which ends the upward
// walks in SelectMessage and RefreshWithAncestors.
ITreeSource::NodeId CSubView::GetParent(NodeId node) const
{
    if (node <= 0 || m_pList == nullptr || !HasEntry(m_pList, static_cast<int32_t>(node)))
        return kRoot;
    const int32_t index = static_cast<int32_t>(node);
    const int32_t parent = m_pList->GetParent(index);
    if (IsFlatRoom() && !IsPostOrShortcut(m_pList->GetKind(index)))
        return 0;
    return parent < 0 ? 0 : parent;
}

// Searches the parent's cached children from the start; -1 means the node is not displayed there,
// for example because the limit hides it.
int CSubView::GetRow(NodeId node) const
{
    const auto& siblings = ChildrenOf(static_cast<int32_t>(GetParent(node)));
    const auto at = std::find(siblings.begin(), siblings.end(), static_cast<int32_t>(node));
    return at == siblings.end() ? -1 : static_cast<int>(at - siblings.begin());
}

// Builds the label as CP932 bytes, which is why the Japanese literals are converted before they
// are added. Optional parts follow the view options, and the later ones are dropped when too
// little of TREE_LABEL_SIZE is left.
std::string CSubView::MakeLabel(int32_t index) const
{
    if (m_pList == nullptr || !HasEntry(m_pList, index))
        return {};
    const CItem& e = *m_pList->GetItem(index);
    const CItem* owner = m_pList->GetOwner();
    const int32_t placeKind = owner != nullptr ? owner->m_nKind : 0;
    const bool composed = IsComposed(e.m_nKind);
    std::string label;
    if (m_options.m_bShowNumber && !composed && e.m_nKind != KIND_SENT_MAIL && e.m_nKind != KIND_SENT_MAIL_2 &&
        e.m_nKind != KIND_FORWARDED_BINARY_MAIL && e.m_nKind != KIND_MESSAGE_SHORTCUT &&
        placeKind != KIND_WEEKLY_NOTICES && placeKind != KIND_ANNOUNCEMENTS && e.m_nNumber > 0)
        label = "#" + std::to_string(e.m_nNumber) + " ";
    if (m_options.m_bShowDate && !composed && e.m_ftTime != 0) {
        char date[64] = {};
        if (FormatFileDate(date, e.m_ftTime)) {
            label += date;
            label += ' ';
        }
    }
    if (e.m_nKind == KIND_MESSAGE || IsFile(e.m_nKind)) {
        // The first flag wins, so an entry carrying both gets only the first prefix.
        if ((e.m_dwFlags & ITEM_TITLE_FIXED) != 0)
            label += Utf8ToCp932("【削除済み】");
        else if ((e.m_dwFlags & ITEM_ON_HOLD) != 0)
            label += Utf8ToCp932("【保留中】");
    }
    AppendCut(label, e.m_szTitle, TREE_LABEL_SIZE);
    if (m_options.m_bShowID && !composed && e.m_nKind != KIND_LIST_HEADER) {
        // For these mail kinds the ID part comes from m_strText instead of m_szCode.
        const bool address = e.m_nKind == KIND_RECEIVED_MAIL || e.m_nKind == KIND_SEND_STATUS ||
                             e.m_nKind == KIND_SENT_MAIL || e.m_nKind == KIND_SENT_MAIL_2 ||
                             e.m_nKind == KIND_FORWARDED_BINARY_MAIL;
        const std::string text = address ? e.m_strText.str() : std::string(e.m_szCode);
        if (!text.empty() && (address || e.m_szCode[0] != 0)) {
            AppendCut(label, " /", TREE_LABEL_SIZE);
            AppendCut(label, text, TREE_LABEL_SIZE);
        }
    }
    if (m_options.m_bShowHandle && e.m_szName[0] != 0 && !composed && label.size() + 2 < TREE_LABEL_SIZE) {
        AppendCut(label, " /", TREE_LABEL_SIZE);
        AppendCut(label, e.m_szName, TREE_LABEL_SIZE);
    }
    // The 16 bytes are room for the size text. The division drops the remainder, so 2560 gives 2KB
    // and anything under 1024 gives 0KB.
    if (m_options.m_bShowSize && e.m_nValue > 0 && label.size() + 16 < TREE_LABEL_SIZE &&
        (IsFile(e.m_nKind) || (e.m_nKind == KIND_RECEIVED_MAIL && (e.m_dwFlags & ITEM_BINARY) != 0) ||
         e.m_nKind == KIND_FORWARDED_BINARY_MAIL))
        label += " (" + std::to_string(e.m_nValue / 1024) + "KB)";
    if (m_options.m_bShowRefCount && label.size() + 20 < TREE_LABEL_SIZE &&
        (IsFile(e.m_nKind) ||
         (e.m_nKind == KIND_MESSAGE && (placeKind == KIND_FORUM_BOARD || placeKind == KIND_BOARD))))
        label += Utf8ToCp932(" (参照数: ") + std::to_string(e.m_nRef) + ")";
    return label;
}

// A mark hides every other state and gives 3. Otherwise an entry new by patrol gives 4 when unread
// and 2 when read, and any other entry gives 1 when unread and 0 when read.
int CSubView::GetOverlay(int32_t index) const
{
    if (m_pList == nullptr || !HasEntry(m_pList, index))
        return 0;
    if (m_pList->IsMarked(index))
        return 3;
    const bool unread = m_pList->HasUnread(index);
    if (m_pList->IsNewByPatrol(index))
        return unread ? 4 : 2;
    return unread ? 1 : 0;
}

std::string CSubView::GetText(NodeId node) const
{
    return MakeLabel(static_cast<int32_t>(node));
}

QIcon CSubView::GetIcon(NodeId node) const
{
    const int32_t index = static_cast<int32_t>(node);
    if (m_pList == nullptr || !HasEntry(m_pList, index))
        return {};
    return ItemOverlayIcon(ItemImageIcon(m_pList->GetIconIndex(index, false, false)), GetOverlay(index));
}

// Opens the path from the top before selecting, because the lazy model may not have fetched rows
// for deeper nodes yet. For a chain 0, 5, 9 it fetches and expands 0, then 5, and only then
// selects 9. Returns false for an index that is out of range, hidden or not found in the model.
bool CSubView::SelectMessage(int32_t index)
{
    if (m_pList == nullptr || !HasEntry(m_pList, index) || !IsShown(index))
        return false;
    std::vector<int32_t> chain;
    int32_t steps = 0;
    for (NodeId p = index; p != kRoot && steps++ <= m_pList->GetCount(); p = GetParent(p))
        chain.push_back(static_cast<int32_t>(p));
    std::reverse(chain.begin(), chain.end());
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
    // Making the target current also runs OnSelectionChanged, so the frame shows the message.
    setCurrentIndex(target);
    scrollTo(target);
    return true;
}

bool CSubView::SelectByUniqueID(uint32_t uid)
{
    return m_pList != nullptr && SelectMessage(m_pList->FindByUniqueID(uid));
}

// -1 means no list or no current row; 0 is the top entry, which many callers refuse by testing for
// more than 0.
int32_t CSubView::GetSelectedIndex() const
{
    if (m_pList == nullptr)
        return -1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? static_cast<int32_t>(m_model->NodeOf(current)) : -1;
}

// Searches by list index, not by displayed order, and wraps around. With 10 entries and 8 selected
// it tries 9, then 1 to 7; entry 0 is skipped and the selected entry is not tried again. Without a
// selection it starts at 1.
bool CSubView::GotoNextUnread()
{
    if (m_pList == nullptr)
        return false;
    const int32_t count = m_pList->GetCount();
    const int32_t from = std::max(GetSelectedIndex(), 0);
    for (int32_t step = 1; step < count; ++step) {
        const int32_t i = (from + step) % count;
        if (i > 0 && IsShown(i) && !m_pList->IsRead(i) && m_pList->GetNewCount(i) > 0)
            return SelectMessage(i);
    }
    return false;
}

// Falls back to entry 0 only if nothing is selected, so an existing selection stays put when no
// unread entry is left.
void CSubView::GotoFirstOrNextUnread()
{
    if (m_pList == nullptr)
        return;
    if (!GotoNextUnread() && m_pList->GetCount() > 1 && GetSelectedIndex() < 0)
        SelectMessage(0);
}

void CSubView::OnSelectionChanged()
{
    // Resets of the model can change the current row as well; m_bClearing keeps those from
    // reaching the frame.
    if (m_bClearing || m_pFrame == nullptr || m_pList == nullptr)
        return;
    const int32_t index = GetSelectedIndex();
    if (index < 0)
        return;
    m_pFrame->ShowMessage(index);
    // Comes after ShowMessage so that the redrawn rows reflect any state changed by showing the
    // message.
    RefreshWithAncestors(index);
    if (m_pFrame->GetActivePane() != kPlacePane)
        ShowEntryProperties(m_pList, index, m_pFrame);
}

// Follows the displayed parents up to entry 0, so rows above the entry are renewed along with it.
// The step count bounds the walk by the list size.
void CSubView::RefreshWithAncestors(int32_t index)
{
    int32_t steps = 0;
    for (NodeId p = index; p != kRoot && steps++ <= m_pList->GetCount(); p = GetParent(p))
        m_model->NodeChanged(p);
}

// The entry is marked as shown even when the display limit is on. If the parent's children were
// never asked for, nothing more is inserted here, and ChildrenOf will find the entry, in sorted
// position, on the first request.
void CSubView::AddEntry(int32_t index)
{
    if (static_cast<size_t>(index) >= m_shown.size())
        m_shown.resize(static_cast<size_t>(index) + 1, 0);
    m_shown[static_cast<size_t>(index)] = 1;
    const int32_t parent = static_cast<int32_t>(GetParent(index));
    auto children = m_children.find(parent);
    if (children != m_children.end()) {
        // A parent expanded before gets the new node last, unsorted; the
        // selection stays where it is.
        children->second.push_back(index);
        const QModelIndex at = m_model->IndexOf(parent);
        if (at.isValid() && m_model->canFetchMore(at))
            m_model->fetchMore(at);
    }
    RefreshWithAncestors(index);
}

void CSubView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !IsEditing()) {
        GotoNextUnread();
        return;
    }
    // Shift with the arrows marks each entry it leaves, as a range would be
    // chosen in a list.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::ShiftModifier &&
        m_pList != nullptr) {
        const int32_t index = GetSelectedIndex();
        // Only unmarked entries are toggled, so moving back over marked ones does not unmark them.
        // Entry 0 is left out. The base class moves the selection afterwards, so the mark goes to
        // the entry being left.
        if (index >= 1 && !m_pList->IsMarked(index)) {
            m_pList->ToggleMark(index);
            AnnounceState(index);
        }
    }
    CMyTreeView::keyPressEvent(event);
}

void CSubView::OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    auto* update = dynamic_cast<CUpdateHint*>(hintObject);
    // Handled before the list test, so a font change reaches an empty view too.
    if (hint == 0) {
        setFont(GetTreeFont());
        viewport()->update();
        return;
    }
    if (m_pList == nullptr)
        return;
    if (hint == HINT_SUBVIEW_REBUILD) {
        if (reinterpret_cast<CItemArray*>(hintObject) == m_pList)
            Rebuild();
        return;
    }
    if (hint == HINT_NEW_MARKED || hint == HINT_REDRAW_MARKS) {
        viewport()->update();
        return;
    }
    // Passed on before the owner is compared, since the text sent may belong to a list other than
    // the one shown.
    if (update != nullptr && hint == HINT_RESERVED_SENT) {
        m_pFrame->OnComposedTextSent(update->m_pOwner, update->m_nIndex);
        return;
    }
    // Must come before the stale test below: further removals can arrive while the reload is
    // pending, and each has to empty the model again.
    if (update != nullptr && update->m_pOwner == m_pList->GetOwner() && hint == HINT_ENTRY_REMOVING) {
        OnEntryRemoving();
        return;
    }
    // While stale, the tree is empty and indices may have moved, so single updates are dropped;
    // the pending reload picks up their effect.
    if (m_bStale || update == nullptr || update->m_pOwner != m_pList->GetOwner() || !HasEntry(m_pList, update->m_nIndex))
        return;
    const int32_t index = update->m_nIndex;
    switch (hint) {
    case HINT_ITEM_ADDED:
        AddEntry(index);
        break;
    case HINT_ITEM_UPDATED:
    case HINT_ITEM_CHANGED:
    case HINT_ITEM_STATE:
    case HINT_ITEM_PARENT_CHANGED:
    case HINT_MESSAGE_SELECTED:
    case HINT_MESSAGE_UNREAD:
        RefreshWithAncestors(index);
        break;
    default:
        break;
    }
}

// ---- Removals

void CSubView::OnEntryRemoving()
{
    // Only the first removal of a run records the selection. Later ones find the tree already
    // reset, with no current row to read.
    if (!m_bStale) {
        const int32_t selected = GetSelectedIndex();
        m_nSelectAfterRemoval = selected > 0 ? m_pList->GetUniqueID(selected) : 0;
    }
    m_bStale = true;
    m_bClearing = true;
    m_children.clear();
    m_model->Reset();
    m_bClearing = false;
    // The zero timer fires once control is back in the event loop, so removals made in one go lead
    // to one reload. Each removal queues a timer, but the first to run clears m_bStale through
    // ShowList and the others return. With this as context, Qt drops the call if the view is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!m_bStale || m_pList == nullptr)
            return;
        const uint32_t selected = m_nSelectAfterRemoval;
        ShowList(m_pList);
        if (selected != 0)
            SelectByUniqueID(selected);
    });
}

// Tries the next sibling, then the previous one, then the parent, following the list's links
// rather than the sorted display. Returns 0 if nothing above entry 0 is found. An ID is returned
// because an index might not survive a removal.
uint32_t CSubView::GetNeighbourUniqueID() const
{
    const int32_t selected = GetSelectedIndex();
    if (selected <= 0)
        return 0;
    int32_t neighbour = m_pList->GetNextSibling(selected);
    if (neighbour < 0)
        neighbour = m_pList->GetItem(selected)->m_nPrev;
    if (neighbour < 0)
        neighbour = m_pList->GetParent(selected);
    return neighbour > 0 ? m_pList->GetUniqueID(neighbour) : 0;
}

// ---- Commands

bool CSubView::IsPlaceInTrash() const
{
    const CItem* owner = m_pList != nullptr ? m_pList->GetOwner() : nullptr;
    return owner != nullptr && ((owner->m_dwFlags & ITEM_IN_TRASH) != 0 || owner->m_nKind == KIND_TRASH);
}

// Entry 0 can never be deleted or restored, and restoring needs a place in the trash. Editing and
// a running patrol block both.
bool CSubView::CanDeleteEntry(int32_t ops) const
{
    if (m_pList == nullptr || IsEditing() || IsAutoPatrolRunning())
        return false;
    if (ops == APPLY_RESTORE && !IsPlaceInTrash())
        return false;
    return GetSelectedIndex() > 0;
}

// Only SELECT_ONE needs a selected entry; for the marked entries the index passed on is -1. The
// state is tested again here, so the command does not depend on its menu item having been
// disabled.
bool CSubView::DeleteEntries(int32_t mode, int32_t ops)
{
    if (m_pList == nullptr || IsEditing() || IsAutoPatrolRunning() || (ops == APPLY_RESTORE && !IsPlaceInTrash()))
        return false;
    const int32_t index = mode == SELECT_ONE ? GetSelectedIndex() : -1;
    if (mode == SELECT_ONE && index <= 0)
        return false;
    return m_doc.DeleteItems(m_pList, index, mode, ops, -1, false, false);
}

void CSubView::RegisterCommands()
{
    const struct {
        uint32_t id;
        int32_t mode;
        int32_t ops;
    } commands[] = {
        {ID_DELETE_SELECTED, SELECT_ONE, APPLY_TRASH},    {ID_DELETE_NOW, SELECT_ONE, APPLY_DELETE},
        {ID_RESTORE_SELECTED, SELECT_ONE, APPLY_RESTORE}, {ID_DELETE_MARKED, SELECT_MARKED, APPLY_TRASH},
        {ID_RESTORE_MARKED, SELECT_MARKED, APPLY_RESTORE},
    };
    for (const auto& command : commands) {
        // Both lambdas copy the table row, because the local table is gone by the time a command
        // runs.
        OnCommand(command.id, [this, command] { DeleteEntries(command.mode, command.ops); });
        OnUpdateCommand(command.id, [this, command](CCmdUI& ui) {
            const bool marked = m_pList != nullptr && m_pList->m_nMarked > 0 && !IsAutoPatrolRunning() &&
                                (command.ops != APPLY_RESTORE || IsPlaceInTrash());
            ui.Enable(command.mode == SELECT_ONE ? CanDeleteEntry(command.ops) : marked);
        });
    }
}

// A row with id 0 and a label opens a submenu that runs to the next MENU_END, so the two must stay
// paired. Empty rows separate groups.
const std::vector<CommandMenuRow>& CSubView::ContextMenuRows()
{
    static const std::vector<CommandMenuRow> rows = {
        {32912, "ﾏｰｸ"}, {36886, "未読にする"}, {}, {32885, "全て既読"}, {36892, "新着を未読"}, {},
        {0, "表示"}, {32897, "番号"}, {32898, "日付"}, {32952, "ID"}, {32896, "ﾊﾝﾄﾞﾙ"}, {32950, "ｻｲｽﾞ"},
        {32951, "参照数"}, {}, {36893, "表示数を制限"}, {MENU_END},
        {0, "整列"}, {32890, "登録順"}, {32994, "番号順"}, {32892, "名称順"}, {32893, "ID順"}, {32894, "ﾊﾝﾄﾞﾙ順"},
        {32891, "日付順"}, {}, {32895, "逆順"}, {MENU_END},
        {32899, "ｺﾒﾝﾄﾂﾘｰ"}, {32963, "ｼﾞｬﾝﾌﾟ..."}, {32984, "ﾀﾞｳﾝﾛｰﾄﾞ予約..."}, {},
        {0, "挿入"}, {32872, "発言の予約"}, {32785, "ｺﾒﾝﾄの予約"}, {}, {32786, "新規ﾒｰﾙの予約"},
        {32988, "返信ﾒｰﾙの予約"}, {32883, "ﾒｰﾙ転送の予約"}, {32915, "新規ﾊﾞｲﾅﾘ ﾒｰﾙの予約"},
        {33010, "返信ﾊﾞｲﾅﾘ ﾒｰﾙの予約"}, {}, {32844, "ﾃﾝﾌﾟﾚｰﾄ"}, {MENU_END},
        {0, "移動"}, {35072, "(なし)"}, {}, {32954, "受信ﾒｰﾙへ戻す"}, {MENU_END}, {},
        {0, "削除"}, {ID_DELETE_SELECTED, "このﾒｯｾｰｼﾞ"}, {ID_DELETE_MARKED, "ﾏｰｸしたﾒｯｾｰｼﾞ"}, {MENU_END},
        {0, "元に戻す"}, {ID_RESTORE_SELECTED, "このﾒｯｾｰｼﾞ"}, {ID_RESTORE_MARKED, "ﾏｰｸしたﾒｯｾｰｼﾞ"}, {MENU_END}, {},
        {32937, "返信/転送元へ"}, {32989, "ﾘﾝｸ先へ"}, {}, {33020, "このURLをｺﾋﾟｰ"}, {32939, "ｱﾄﾞﾚｽ帳に追加"}, {},
        {32829, "ﾌﾟﾛﾊﾟﾃｨ"},
    };
    return rows;
}

void CSubView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click first selects the row under the pointer, so the commands act on that entry.
    // Opened from the keyboard, the menu applies to the current selection.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex node = indexAt(event->pos());
        if (node.isValid())
            setCurrentIndex(node);
    }
    const std::unique_ptr<QMenu> menu = BuildCommandMenu(this, ContextMenuRows(), {this, m_pFrame});
    if (m_pFrame != nullptr)
        m_pFrame->FillEntryPopups(*menu);
    menu->exec(event->globalPos());
}

// ---- Dragging an entry to a place

std::optional<EntryDragData> CSubView::MakeDragData() const
{
    const int32_t index = GetSelectedIndex();
    // Comments stay with their thread; nothing leaves the trash by a drag.
    if (index <= 0 || m_pList->GetParent(index) != 0 || IsAutoPatrolRunning() || IsPlaceInTrash() ||
        m_pFrame == nullptr)
        return std::nullopt;
    const int32_t place = m_pFrame->GetPlaceView()->GetSelectedIndex();
    // The drag names its source by the index selected in the place view, so that place must be the
    // owner of the list shown here.
    if (place < 0 || m_doc.GetItem(place) != m_pList->GetOwner())
        return std::nullopt;
    return EntryDragData{place, m_pList->GetUniqueID(index), MailClassOf(m_pList->GetKind(index))};
}

void CSubView::startDrag(Qt::DropActions)
{
    const std::optional<EntryDragData> data = MakeDragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeEntryMime(*data));
    // exec returns only when the drag has ended, so the flag is set for exactly that time.
    SetDragging(true);
    drag->exec(Qt::MoveAction);
    SetDragging(false);
}
