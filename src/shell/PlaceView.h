#pragma once
// The browser's place tree: the document's places, a node's children made
// when it is first expanded, every label and picture read from the store when
// drawn. Choosing a place tells the browser window to show its list.

#include <map>
#include <memory>
#include <vector>

#include "framework/qt/LazyTreeModel.h"
#include "framework/qt/MyTreeView.h"
#include "shell/BrowserDefaults.h"
#include "shell/CommandMenu.h"

class CKavDoc;
class CItem;
class CUpdateHint;
class QMimeData;
class CSplitterFrame;

class CPlaceView : public CMyTreeView, public ITreeSource {
    Q_OBJECT
public:
    CPlaceView(CKavDoc& doc, CSplitterFrame* frame, QWidget* parent = nullptr);
    ~CPlaceView() override;

    CKavDoc& GetKavDoc() const { return m_doc; }
    const PlacePaneOptions& GetOptions() const { return m_options; }
    void SetOptions(const PlacePaneOptions& options);

    // Fills the tree and selects the remembered place (else the root).
    void OnInitialUpdate();
    void Rebuild();
    // Selects a place, making the nodes above it; a hidden place that is not
    // shown fails, or with ask is shown after the member agreed to take its
    // hidden mark off.
    bool SelectItem(int32_t index) { return SelectItem(index, false); }
    bool SelectItem(int32_t index, bool ask);
    int32_t GetSelectedIndex() const;
    std::string GetSelectedName() const;

    // The label as drawn (Shift-JIS): number, name, short name; never a
    // secret kept in the place.
    std::string MakeLabel(int32_t index) const;
    // 2 shortcut, 1 unread here or below, 0 none.
    int GetOverlay(int32_t index) const;
    bool HasUnreadBelow(int32_t index) const;
    bool CanRenamePlace(int32_t index) const;
    // Moves a place below another; refused when the store's checks would
    // break (a place into itself, the root, a place in the trash).
    bool MovePlace(int32_t index, int32_t newParent);
    // A place dropped on another: moved there, or onto the trash deleted into it.
    bool DropPlace(int32_t index, int32_t target);
    // An entry dragged from a subject tree dropped on a place: moved there (mail
    // into mail folders), or onto the trash deleted into it.
    bool DropEntry(const QMimeData& mime, int32_t target);
    bool AcceptsEntry(const QMimeData& mime, int32_t target) const;

    // ---- Walks of the browser's next and previous commands (PlaceViewWalks.cpp)
    enum WalkMode { WALK_STORED = 0, WALK_UNREAD, WALK_NEW, WALK_MARKED, WALK_UNSENT, WALK_RESERVED };
    bool QualifiesForWalk(int32_t index, int mode) const;
    // The next (previous) shown place in tree order after the selection that
    // qualifies, selected; false when there is none.
    bool SelectNextPlace(int mode);
    bool SelectPreviousPlace(int mode);
    // The room (library in library mode) of that number in the forum or patio
    // around the selection, selected; false when there is none.
    bool JumpToConference(int32_t number, bool library);

    // ---- Reservation marks
    // -1 none, 1 an empty box, else the place's definition's icon + 2.
    int GetReservationMark(int32_t index) const;
    // The place takes the next definition of its kind (none after the last).
    bool CyclePlaceReservation(int32_t index);

    // ---- Delete and restore (mode APPLY_TRASH, APPLY_DELETE, APPLY_RESTORE)
    bool CanDelete(int32_t mode) const;
    bool CanDeletePlace(int32_t index) const;
    // The selected place with everything below it, after the member's answer.
    bool DeleteSelected(int32_t mode);
    // The place's link on the clipboard.
    void CopyPlaceUrl();
    // The context menu's rows (what the menu offers, in order).
    static const std::vector<CommandMenuRow>& ContextMenuRows();

    // ITreeSource
    int GetChildCount(NodeId parent) const override;
    NodeId GetChild(NodeId parent, int row) const override;
    NodeId GetParent(NodeId node) const override;
    int GetRow(NodeId node) const override;
    std::string GetText(NodeId node) const override;
    std::string GetEditText(NodeId node) const override;
    bool CanRename(NodeId node) const override;
    QIcon GetIcon(NodeId node) const override;
    bool Rename(NodeId node, const std::string& sjis) override;
    // The reservation mark as the node's box: unchecked for none, checked for
    // a definition; a click steps it.
    int GetStateImage(NodeId node) const override;
    bool ToggleStateImage(NodeId node) override;

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

    // The insert commands (PlaceViewInsert.cpp): the wizard's place goes below
    // the default folder when the member keeps that switch on and it is still
    // a folder, else below the selection; the new place is then selected.
    // Each answers the new place's index, -1 when nothing was inserted.
    int32_t OnInsertForum();
    int32_t OnInsertPatio();
    int32_t OnInsertHomeParty();
    int32_t OnInsertUnknownPlace();
    // The folder commands (PlaceViewFolders.cpp): the new folder's index, or -1.
    int32_t OnNewFolder();
    int32_t OnNewMailFolder();
    // A shortcut's place, in this window or a new one; false when it leads
    // nowhere.
    bool OpenShortcut(int32_t index);
    // Selects the place and opens its node.
    void ExpandItem(int32_t index);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RegisterInsertCommands();
    void RegisterFolderCommands();
    int32_t ShowNewFolder(int32_t index);
    bool SelectAlongPlaces(int mode, bool forward);
    int32_t InsertTarget(int32_t defaultIndex, bool selectDefault);
    int32_t ShowInserted(int32_t index);
    const std::vector<int32_t>& ChildrenOf(int32_t index) const;
    bool IsPlaceVisible(int32_t index) const;
    // The hidden mark taken off the place after the member agreed.
    bool OfferToUnhide(int32_t index);
    bool ComesBefore(int32_t a, int32_t b) const;
    bool LiesBelowFavorites(int32_t index) const;
    void OnSelectionChanged();
    void ForgetChildren();
    void RegisterCommands();
    // A place is about to leave the tree: until the tree is read again after
    // the removal, no node names a tree index.
    void OnPlaceRemoving(int32_t index);
    void RebuildAfterRemoval();
    // The unique ids of the expanded places, parents before their children,
    // and opening them again after the model was read anew.
    std::vector<uint32_t> ExpandedPlaces() const;
    void ExpandPlaces(const std::vector<uint32_t>& uids);
    void OnListReplaced(const CItem* owner, bool keepEntry);
    void OnListCounts(const CUpdateHint* hint);

    CKavDoc& m_doc;
    CSplitterFrame* m_pFrame;
    PlacePaneOptions m_options;
    std::unique_ptr<CLazyTreeModel> m_model;
    mutable std::map<int32_t, std::vector<int32_t>> m_children;
    bool m_bSuppressSelection = false;
    bool m_bStale = false;                 // a removal is under way
    uint32_t m_nSelectAfterRemoval = 0;    // unique ids: the selection to keep, else the removed place's parent
    uint32_t m_nParentAfterRemoval = 0;
    uint32_t m_nRememberedPlace = 0;       // the place whose list the views gave back (0 none)
    uint32_t m_nRememberedEntry = 0;       // and the entry to select again
};
