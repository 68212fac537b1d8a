#pragma once
// The storage of one array's items: blocks of items side by side instead of a
// heap object each, so that a list of 100,000 entries is read into one block
// rather than 100,000 allocations scattered over the heap. An item keeps its
// address for its whole life (views and the patrol hold item pointers while the
// array grows and shrinks); the slot of a freed item goes to the next one made.

#include "store/Item.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CItemPool {
public:
    CItemPool() = default;
    // Live items are their owner's to free first (Free or DestroyAll).
    ~CItemPool() { ReleaseBlocks(); }
    CItemPool(const CItemPool&) = delete;
    CItemPool& operator=(const CItemPool&) = delete;

    template <class... Args>
    CItem* Make(Args&&... args)
    {
        void* slot = TakeSlot();
        try {
            return ::new (slot) CItem(std::forward<Args>(args)...);
        } catch (...) {
            PutSlot(slot);
            throw;
        }
    }
    void Free(CItem* item)
    {
        item->~CItem();
        PutSlot(item);
    }
    // Destroys the given items (every live one) and gives all blocks back.
    void DestroyAll(const std::vector<CItem*>& items);
    // Room for n more items in one block, ahead of a long run of them.
    void Reserve(size_t n);

private:
    struct Block {
        CItem* first;
        size_t capacity;
    };
    struct FreeSlot {
        FreeSlot* next;
    };
    static_assert(sizeof(CItem) >= sizeof(FreeSlot) && alignof(CItem) >= alignof(FreeSlot));

    void* TakeSlot();
    void PutSlot(void* slot)
    {
        m_free = ::new (slot) FreeSlot{m_free};
    }
    void AddBlock(size_t capacity);
    void ReleaseBlocks();

    std::vector<Block> m_blocks;
    size_t m_used = 0;      // slots handed out from the last block
    size_t m_capacity = 0;  // slots of all blocks together
    FreeSlot* m_free = nullptr;
};
