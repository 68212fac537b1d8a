/*
 * Shows the address book's folders as tree nodes, read from the book at each call, with only the
 * expanded nodes kept here. FolderChildren does the filtering that child counts, rows and lookups
 * share, so a row counts folders and passes over addresses. FollowFolderExpansion keeps the icons
 * in step with the view, and SelectFolderNode opens the tree down to a given folder.
 */
#include "shell/AddrFolderSource.h"

#include "framework/qt/ThemeIcon.h"
#include <QApplication>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "store/AddrArray.h"
#include "store/TextUtil.h"

namespace {

// The tree's text buffer, as the tree controls have it.
constexpr size_t TEXT_BUFFER = 260;

}  // namespace

std::vector<int32_t> CAddrFolderSource::FolderChildren(NodeId parent) const
{
    std::vector<int32_t> folders;
    if (parent == kRoot) {
        // An empty book has no top-level node; otherwise entry 0 is the only one.
        if (m_book.GetCount() > 0)
            folders.push_back(0);
        return folders;
    }
    const int32_t first = m_book.GetFirstChild(static_cast<int32_t>(parent));
    // The size test ends the walk if damaged sibling links lead round to the same folders again.
    for (int32_t i = first; i != -1 && folders.size() < static_cast<size_t>(m_book.GetCount());
         i = m_book.GetNextSibling(i))
        if (m_book.GetKind(i) == CAddr::FOLDER)
            folders.push_back(i);
    return folders;
}

int CAddrFolderSource::GetChildCount(NodeId parent) const
{
    return static_cast<int>(FolderChildren(parent).size());
}

ITreeSource::NodeId CAddrFolderSource::GetChild(NodeId parent, int row) const
{
    const std::vector<int32_t> folders = FolderChildren(parent);
    // A row outside the folders gives kRoot.
    return row >= 0 && row < static_cast<int>(folders.size()) ? folders[static_cast<size_t>(row)] : kRoot;
}

ITreeSource::NodeId CAddrFolderSource::GetParent(NodeId node) const
{
    const CAddr* entry = m_book.GetAt(static_cast<int32_t>(node));
    // Entry 0, an index without an entry and an entry without a parent all hang from the root.
    return node <= 0 || entry == nullptr || entry->m_nParent < 0 ? kRoot : entry->m_nParent;
}

int CAddrFolderSource::GetRow(NodeId node) const
{
    const std::vector<int32_t> siblings = FolderChildren(GetParent(node));
    // Of the siblings address 3, folder 4, folder 7, the last has row 1; a node not among the
    // folders has -1.
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    return at == siblings.end() ? -1 : static_cast<int>(at - siblings.begin());
}

std::string CAddrFolderSource::GetText(NodeId node) const
{
    const CAddr* entry = m_book.GetAt(static_cast<int32_t>(node));
    if (entry == nullptr)
        return {};
    char text[TEXT_BUFFER];
    SafeStrCopyN(text, entry->m_strName.c_str(), sizeof text);
    return text;
}

QIcon CAddrFolderSource::GetIcon(NodeId node) const
{
    const bool open = std::find(m_expanded.begin(), m_expanded.end(), node) != m_expanded.end();
    return ThemeIcon(open ? "velumin-place-folder-open" : "velumin-place-folder");
}

int32_t CAddrFolderSource::GetEntryCount() const
{
    return m_book.GetCount();
}

void CAddrFolderSource::SetExpanded(NodeId node, bool expanded)
{
    const auto at = std::find(m_expanded.begin(), m_expanded.end(), node);
    // Each node is kept at most once, so one erase is enough to close it.
    if (expanded && at == m_expanded.end())
        m_expanded.push_back(node);
    else if (!expanded && at != m_expanded.end())
        m_expanded.erase(at);
}

void FollowFolderExpansion(QTreeView& view, CLazyTreeModel& model, CAddrFolderSource& source)
{
    const auto follow = [&model, &source](const QModelIndex& index, bool expanded) {
        // The state is set before the model is told, because the icon drawn next is chosen from
        // it.
        source.SetExpanded(model.NodeOf(index), expanded);
        model.NodeChanged(model.NodeOf(index));
    };
    QObject::connect(&view, &QTreeView::expanded, &view, [follow](const QModelIndex& i) { follow(i, true); });
    QObject::connect(&view, &QTreeView::collapsed, &view, [follow](const QModelIndex& i) { follow(i, false); });
}

bool SelectFolderNode(QTreeView& view, CLazyTreeModel& model, const CAddrFolderSource& source, int32_t folder)
{
    // The parents from the top down: a node is named only once its parent's
    // children were fetched. A damaged chain stops at the book's size.
    std::vector<ITreeSource::NodeId> chain;
    for (ITreeSource::NodeId n = folder; n != ITreeSource::kRoot; n = source.GetParent(n)) {
        chain.insert(chain.begin(), n);
        // In a book of 3 entries a fourth step can only be a repeat, so the parents form a ring.
        if (chain.size() > static_cast<size_t>(source.GetEntryCount()))
            return false;
    }
    for (const ITreeSource::NodeId n : chain) {
        const QModelIndex node = model.IndexOf(n);
        if (!node.isValid())
            return false;
        // The folder itself is made current but not expanded; only its parents are.
        if (n == folder) {
            view.setCurrentIndex(node);
            return true;
        }
        view.expand(node);
        if (model.canFetchMore(node))
            model.fetchMore(node);
    }
    return false;
}
