// The subject tree's walks for the browser's next, previous, unread, new,
// marked and composed commands. They read the tree as the member would see it
// fully expanded: the display limit and the flat room order hold, and nodes
// are only expanded on the way to what is found.

#include "shell/SubView.h"

#include <algorithm>

#include "shell/TreeOrder.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

std::vector<int32_t> CSubView::ExpandedOrder() const
{
    if (m_pList == nullptr || m_bStale)
        return {};
    return ExpandedTreeOrder(0, static_cast<size_t>(m_pList->GetCount()),
                             [this](int32_t at) -> const std::vector<int32_t>& { return ChildrenOf(at); });
}

bool CSubView::IsNavigationTarget(int32_t index, bool newMode, bool unreadOnly) const
{
    if (m_pList == nullptr || !HasEntry(m_pList, index))
        return false;
    const bool counted = m_pList->GetNewCount(index) > 0;
    if (newMode)
        return m_pList->IsNewByPatrol(index) && (counted || m_doc.m_bNextNewWithFiles);
    if (!unreadOnly)
        return counted;
    return counted && !m_pList->IsRead(index);
}

bool CSubView::SelectFound(int32_t index)
{
    if (!SelectMessage(index))
        return false;
    const QModelIndex at = m_model->IndexOf(index);
    if (at.isValid()) {
        if (m_model->canFetchMore(at))
            m_model->fetchMore(at);
        expand(at);
    }
    return true;
}

bool CSubView::SelectAlong(int32_t start, bool forward, const std::function<bool(int32_t)>& stops)
{
    const std::vector<int32_t> order = ExpandedOrder();
    if (order.empty())
        return false;
    const auto from = std::find(order.begin(), order.end(), std::max(start, 0));
    // An entry that is not shown starts the walk at the root.
    const size_t at = from == order.end() ? 0 : static_cast<size_t>(from - order.begin());
    if (forward) {
        for (size_t p = at + 1; p < order.size(); ++p)
            if (stops(order[p]))
                return SelectFound(order[p]);
        return false;
    }
    // The list header is never a stop; backwards from the root starts at the end.
    for (size_t p = at == 0 ? order.size() - 1 : at - 1; p >= 1; --p)
        if (stops(order[p]))
            return SelectFound(order[p]);
    return false;
}

bool CSubView::SelectNextUnread(int32_t start, bool unreadOnly, bool newMode)
{
    if (m_pList == nullptr || (unreadOnly && m_pList->m_bHasUnread == 0))
        return false;
    if (SelectAlong(start, true, [&](int32_t i) { return IsNavigationTarget(i, newMode, unreadOnly); }))
        return true;
    // A whole list walked without one: the list learns it has none left.
    if (unreadOnly && start <= 0) {
        m_pList->m_bHasUnread = 0;
        m_pList->m_bModified = 1;
    }
    return false;
}

bool CSubView::SelectPrevUnread(int32_t start, bool newMode)
{
    return SelectAlong(start, false, [&](int32_t i) { return IsNavigationTarget(i, newMode, false); });
}

bool CSubView::SelectNextFlagged(int32_t start, uint32_t mask)
{
    return SelectAlong(start, true, [&](int32_t i) { return (m_pList->GetFlags(i) & mask) != 0; });
}

bool CSubView::SelectPrevFlagged(int32_t start, uint32_t mask)
{
    return SelectAlong(start, false, [&](int32_t i) { return (m_pList->GetFlags(i) & mask) != 0; });
}

bool CSubView::SelectNextUnsent(int32_t start)
{
    return SelectAlong(start, true, [&](int32_t i) { return m_pList->GetItem(i)->IsUnsentKind(); });
}

bool CSubView::SelectPrevUnsent(int32_t start)
{
    return SelectAlong(start, false, [&](int32_t i) { return m_pList->GetItem(i)->IsUnsentKind(); });
}

int32_t CSubView::GetPreviousIndex(int32_t index) const
{
    const std::vector<int32_t> order = ExpandedOrder();
    if (order.size() < 2)
        return -1;
    if (index <= 0)
        return order.back();
    const auto at = std::find(order.begin(), order.end(), index);
    return at == order.end() || at == order.begin() + 1 ? -1 : *(at - 1);
}

int32_t CSubView::ExpandAndGetNextVisible(int32_t index) const
{
    const std::vector<int32_t> order = ExpandedOrder();
    const auto at = std::find(order.begin(), order.end(), std::max(index, 0));
    return at == order.end() || at + 1 == order.end() ? -1 : *(at + 1);
}
