#pragma once
// The browser's subject tree: the entries of the shown place as a comment
// tree (or, in a room with the comment tree off, flat in thread order). A
// node's children are found and sorted only when it is first expanded, and
// labels, pictures and marks are read from the list when drawn, so a list of
// any length opens at the cost of the rows on the screen.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/qt/LazyTreeModel.h"
#include "framework/qt/MyTreeView.h"
#include "shell/BrowserDefaults.h"
#include "shell/CommandMenu.h"
#include "shell/EntryDrag.h"

#include <optional>

class CKavDoc;
class CItemArray;
class CSplitterFrame;

// Whether the list holds an entry at the index.
bool HasEntry(const CItemArray* list, int32_t index);
// An entry's picture: a folder (the list header, an entry with comments) or
// a message, with the overlay's coloured dot (GetOverlay).
QIcon EntryIcon(bool folder, int overlay);

class CSubView : public CMyTreeView, public ITreeSource {
    Q_OBJECT
public:
    CSubView(CKavDoc& doc, CSplitterFrame* frame, QWidget* parent = nullptr);
    ~CSubView() override;

    const SubjectPaneOptions& GetOptions() const { return m_options; }
    void SetOptions(const SubjectPaneOptions& options) { m_options = options; }
    CItemArray* GetList() const { return m_pList; }

    void OnInitialUpdate();
    // Shows the list (null or empty: nothing).
    void ShowList(CItemArray* list);
    void ClearTree();
    void Rebuild();
    // Selects the entry, making the nodes above it; an entry the display
    // limit hides fails.
    bool SelectMessage(int32_t index);
    bool SelectByUniqueID(uint32_t uid);
    int32_t GetSelectedIndex() const;
    // Every entry in the tree's order, each node expanded, the display limit set
    // aside for the walk (the root left out): the order of an export.
    std::vector<int32_t> GetExportOrder();
    // The first unread entry after the selection (from the top when none),
    // else the first entry.
    void GotoFirstOrNextUnread();
    bool GotoNextUnread();
    // ---- Walks behind the browser's next and previous commands
    // (SubViewWalks.cpp). A start of -1 or 0 is the root; each walk goes in
    // the order of the fully expanded tree, starts after (or before) the
    // start and selects and expands what it finds; nothing found leaves the
    // selection alone.
    bool IsNavigationTarget(int32_t index, bool newMode, bool unreadOnly) const;
    bool SelectNextUnread(int32_t start, bool unreadOnly, bool newMode);
    bool SelectPrevUnread(int32_t start, bool newMode);
    bool SelectNextFlagged(int32_t start, uint32_t mask);
    bool SelectPrevFlagged(int32_t start, uint32_t mask);
    bool SelectNextUnsent(int32_t start);
    bool SelectPrevUnsent(int32_t start);
    // The entry before the index in expanded order (before the root: the
    // last one); -1 at the list header. Selects nothing.
    int32_t GetPreviousIndex(int32_t index) const;
    // The entry after the index in expanded order, -1 after the last.
    int32_t ExpandAndGetNextVisible(int32_t index) const;
    // Every shown entry in expanded order, the root first: for a walk that
    // takes many steps through one place.
    std::vector<int32_t> GetExpandedOrder() const { return ExpandedOrder(); }

    // ---- Reservation marks (SubViewReservations.cpp)
    uint32_t AllowedStates(int32_t index) const;
    // The entry's next allowed state; with the thread, its comments follow
    // where the state is allowed for them.
    bool CycleReservation(int32_t index, bool thread);
    // Every marked entry that may be read takes the next state of the first.
    bool CycleMarkedReservations(bool threads);
    int GetStateImage(NodeId node) const override;
    bool ToggleStateImage(NodeId node) override;

    // The entry to select once the selected one has gone: its next sibling,
    // else its previous one, else its parent (0: none).
    uint32_t GetNeighbourUniqueID() const;

    // ---- Delete and restore of entries, and dragging them to places
    bool CanDeleteEntry(int32_t ops) const;
    bool DeleteEntries(int32_t mode, int32_t ops);
    // What a drag of the selected entry carries; none when it may not start.
    std::optional<EntryDragData> MakeDragData() const;
    static const std::vector<CommandMenuRow>& ContextMenuRows();

    std::string MakeLabel(int32_t index) const;
    // 3 marked, 4 new and unread here or below, 2 new, 1 unread below, 0 none.
    int GetOverlay(int32_t index) const;
    bool IsShown(int32_t index) const;

    // ITreeSource
    int GetChildCount(NodeId parent) const override;
    NodeId GetChild(NodeId parent, int row) const override;
    NodeId GetParent(NodeId node) const override;
    int GetRow(NodeId node) const override;
    std::string GetText(NodeId node) const override;
    bool CanRename(NodeId) const override { return false; }
    QIcon GetIcon(NodeId node) const override;

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    const std::vector<int32_t>& ChildrenOf(int32_t index) const;
    bool IsFlatRoom() const;
    int Compare(int32_t a, int32_t b) const;
    void MarkShown(int32_t index);
    void OnSelectionChanged();
    void RefreshWithAncestors(int32_t index);
    void AddEntry(int32_t index);
    void RegisterCommands();
    // An entry is about to leave the list: until it is shown again, no node
    // names a list index.
    void OnEntryRemoving();
    bool IsPlaceInTrash() const;
    // Every shown entry, the root first, in the order of the fully expanded tree.
    std::vector<int32_t> ExpandedOrder() const;
    bool SelectAlong(int32_t start, bool forward, const std::function<bool(int32_t)>& stops);
    bool SelectFound(int32_t index);
    void AnnounceState(int32_t index);
    void SetThreadState(int32_t index, int32_t state);
    void RegisterReservationCommands();

    CKavDoc& m_doc;
    CSplitterFrame* m_pFrame;
    SubjectPaneOptions m_options;
    CItemArray* m_pList = nullptr;
    std::unique_ptr<CLazyTreeModel> m_model;
    mutable std::map<int32_t, std::vector<int32_t>> m_children;
    std::vector<uint8_t> m_shown;
    bool m_bClearing = false;
    bool m_bStale = false;
    uint32_t m_nSelectAfterRemoval = 0;
};
