#pragma once
// The folders of the member's address book as a tree for the lazy model: the
// root folder (entry 0) is the one top-level node, a node's id is its entry's
// index, and its children are its folder children in sibling order. Shared by
// the address book's tree pane and its move-to-folder dialog.

#include <vector>

#include "framework/qt/LazyTreeModel.h"

class CAddrArray;
class QTreeView;

class CAddrFolderSource : public ITreeSource {
public:
    explicit CAddrFolderSource(const CAddrArray& book) : m_book(book) {}

    int GetChildCount(NodeId parent) const override;
    NodeId GetChild(NodeId parent, int row) const override;
    NodeId GetParent(NodeId node) const override;
    int GetRow(NodeId node) const override;
    // The folder's name, cut to the tree's text buffer without splitting a
    // double-byte character.
    std::string GetText(NodeId node) const override;
    bool CanRename(NodeId node) const override { return false; }
    QIcon GetIcon(NodeId node) const override;

    int32_t GetEntryCount() const;
    // The expanded state the icon follows (open or closed folder).
    void SetExpanded(NodeId node, bool expanded);

private:
    std::vector<int32_t> FolderChildren(NodeId parent) const;

    const CAddrArray& m_book;
    std::vector<int64_t> m_expanded;
};

// The view's expanding and collapsing drives the source's folder icons.
void FollowFolderExpansion(QTreeView& view, CLazyTreeModel& model, CAddrFolderSource& source);
// Makes the folder's node current, its parents fetched and expanded on the
// way; false when the book has no such folder.
bool SelectFolderNode(QTreeView& view, CLazyTreeModel& model, const CAddrFolderSource& source, int32_t folder);
