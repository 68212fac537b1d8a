#pragma once
// The nodes of a tree in the order of the tree fully expanded, the start
// first, at most `bound` of them (a damaged tree that names a node twice
// stops there).

#include <cstdint>
#include <vector>

template <class ChildrenOf>
std::vector<int32_t> ExpandedTreeOrder(int32_t start, size_t bound, const ChildrenOf& childrenOf)
{
    std::vector<int32_t> order;
    std::vector<int32_t> pending{start};
    while (!pending.empty() && order.size() < bound) {
        const int32_t at = pending.back();
        pending.pop_back();
        order.push_back(at);
        const std::vector<int32_t>& children = childrenOf(at);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}
