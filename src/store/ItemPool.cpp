#include "store/ItemPool.h"

#include <algorithm>

namespace {

// The first block of an array that grows item by item; later blocks double what
// the array holds, as a vector would, without moving an item, up to a block of
// about a megabyte (a long list read from a file that then gets a few new
// entries does not take room for as many again).
constexpr size_t FIRST_BLOCK_ITEMS = 16;
constexpr size_t LARGEST_GROWTH_ITEMS = 4096;

}  // namespace

void* CItemPool::TakeSlot()
{
    if (m_free != nullptr) {
        FreeSlot* slot = m_free;
        m_free = slot->next;
        return slot;
    }
    if (m_blocks.empty() || m_used == m_blocks.back().capacity)
        AddBlock(std::clamp(m_capacity, FIRST_BLOCK_ITEMS, LARGEST_GROWTH_ITEMS));
    return &m_blocks.back().first[m_used++];
}

void CItemPool::AddBlock(size_t capacity)
{
    m_blocks.reserve(m_blocks.size() + 1);
    CItem* first = std::allocator<CItem>().allocate(capacity);
    m_blocks.push_back({first, capacity});
    m_used = 0;
    m_capacity += capacity;
}

void CItemPool::Reserve(size_t n)
{
    // The free slots are not counted: a long run read from a file fills one block
    // in order, which the walks over the array then meet in order too.
    const size_t room = m_blocks.empty() ? 0 : m_blocks.back().capacity - m_used;
    if (n > room)
        AddBlock(n);
}

void CItemPool::DestroyAll(const std::vector<CItem*>& items)
{
    for (CItem* item : items)
        if (item != nullptr)  // a slot whose item was never made
            item->~CItem();
    ReleaseBlocks();
}

void CItemPool::ReleaseBlocks()
{
    for (const Block& b : m_blocks)
        std::allocator<CItem>().deallocate(b.first, b.capacity);
    m_blocks.clear();
    m_used = 0;
    m_capacity = 0;
    m_free = nullptr;
}
