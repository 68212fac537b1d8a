#pragma once
// The storage of one array's items: blocks of items side by side instead of a
// heap object each, so that a list of 100,000 entries is read into one block
// rather than 100,000 allocations scattered over the heap. An item keeps its
// address for its whole life (views and the patrol hold item pointers while the
// array grows and shrinks); the slot of a freed item goes to the next one made.
//
// A list read from bytes held whole need not make its items at once: its
// records are checked as they are read, and each item is made from its record
// the first time it is used (Ready). Until the last one is made the pool keeps
// the bytes.

#include "store/Item.h"

#include <atomic>
#include <cstddef>
#include <mutex>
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

    // A run of up to n items whose records lie in bytes (which the pool keeps
    // until every one is made): Pending hands out their slots in order.
    void BeginPending(std::shared_ptr<const uint8_t> bytes, size_t size, size_t n);
    // The slot of the item whose record starts at the offset, made by Ready;
    // none when the run is full.
    CItem* Pending(size_t recordOffset);
    // The slot of the next item of the run, made here and now (a record that
    // needs converting), for the caller to read in; none when the run is full.
    CItem* MadeInPending();
    // Reads the records of items not made yet into copies, leaving them pending
    // (a save need not make every item it writes); keeps the bytes while it lives.
    class RecordReader {
    public:
        explicit RecordReader(const CItemPool& pool);
        // When the item has not been made yet: its record read into copy.
        bool ReadIfPending(const CItem* item, CItem& copy);

    private:
        const CItemPool& m_pool;
        std::shared_ptr<const uint8_t> m_bytes;
        CArchive m_view;
    };
    // The item, made from its record first if it has not been yet.
    CItem* Ready(CItem* item) const
    {
        if (const std::ptrdiff_t i = PendingIndex(item); i >= 0)
            Make(static_cast<size_t>(i));
        return item;
    }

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
    void Make(size_t pendingIndex) const;
    static void ReadRecord(CArchive& view, uint64_t offset, CItem& into);
    // The run's index of an item that has not been made yet, else -1.
    std::ptrdiff_t PendingIndex(const CItem* item) const
    {
        if (!m_pending || !m_pending->Holds(item))
            return -1;
        const std::ptrdiff_t i = item - m_pending->first;
        return m_pending->made[static_cast<size_t>(i)].load(std::memory_order_acquire) ? -1 : i;
    }
    CItem* NextPendingSlot();

    struct PendingRun {
        CItem* first = nullptr;
        size_t capacity = 0;
        size_t count = 0;
        std::shared_ptr<const uint8_t> bytes;
        size_t size = 0;
        std::unique_ptr<uint64_t[]> offset;
        std::unique_ptr<std::atomic<bool>[]> made;
        size_t left = 0;  // records not made yet
        std::mutex making;
        CArchive view = CArchive::ForLoadingView(nullptr, 0);  // of bytes, used under `making`
        bool Holds(const CItem* item) const { return item >= first && item < first + count; }
    };
    std::unique_ptr<PendingRun> m_pending;

    std::vector<Block> m_blocks;
    size_t m_used = 0;      // slots handed out from the last block
    size_t m_capacity = 0;  // slots of all blocks together
    FreeSlot* m_free = nullptr;
};
