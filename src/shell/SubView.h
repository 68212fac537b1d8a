#pragma once
// The browser's subject tree: the entries of the shown place as a comment
// tree (or, in a room with the comment tree off, flat in thread order). A
// node's children are found and sorted only when it is first expanded, and
// labels, pictures and marks are read from the list when drawn, so a list of
// any length opens at the cost of the rows on the screen.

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
