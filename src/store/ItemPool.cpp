#include "store/ItemPool.h"

#include "platform/BigBuffer.h"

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
    CItem* first = capacity * sizeof(CItem) >= BIG_BLOCK_BYTES
                       ? static_cast<CItem*>(TakeBigBlock(capacity * sizeof(CItem), false))
                       : std::allocator<CItem>().allocate(capacity);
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
    // A slot whose item was never made, or is still pending, holds none.
    for (CItem* item : items)
        if (item != nullptr && PendingIndex(item) < 0)
            item->~CItem();
    ReleaseBlocks();
}

void CItemPool::BeginPending(std::shared_ptr<const uint8_t> bytes, size_t size, size_t n)
{
    // Untouched, the block's memory costs nothing until an item is made in it.
    ReleaseBlocks();
    AddBlock(std::max<size_t>(n, 1));
    auto run = std::make_unique<PendingRun>();
    run->first = m_blocks.back().first;
    run->capacity = m_blocks.back().capacity;
    run->bytes = std::move(bytes);
    run->size = size;
    run->view = CArchive::ForLoadingView(run->bytes.get(), size);
    run->offset = std::make_unique<uint64_t[]>(std::max<size_t>(n, 1));
    run->made = std::make_unique<std::atomic<bool>[]>(std::max<size_t>(n, 1));
    m_pending = std::move(run);
}

CItem* CItemPool::NextPendingSlot()
{
    // The run's block is the pool's only one while the list is read: its slots
    // are handed out in order, the run's index being the slot's.
    if (!m_pending || m_pending->count == m_pending->capacity)
        return nullptr;
    ++m_used;
    return m_pending->first + m_pending->count;
}

CItem* CItemPool::Pending(size_t recordOffset)
{
    CItem* slot = NextPendingSlot();
    if (slot == nullptr)
        return nullptr;
    PendingRun& run = *m_pending;
    run.offset[run.count] = recordOffset;
    run.made[run.count].store(false, std::memory_order_relaxed);
    ++run.count;
    ++run.left;
    return slot;
}

CItem* CItemPool::MadeInPending()
{
    CItem* slot = NextPendingSlot();
    if (slot == nullptr)
        return nullptr;
    PendingRun& run = *m_pending;
    CItem* item = ::new (slot) CItem;
    run.made[run.count].store(true, std::memory_order_relaxed);
    ++run.count;
    return item;
}

void CItemPool::ReadRecord(CArchive& view, uint64_t offset, CItem& into)
{
    // The record was read through once when the list was loaded, with every
    // check of a load: reading it again cannot fail on the same bytes.
    try {
        view.Seek(static_cast<size_t>(offset));
        into.Serialize(view);
    } catch (const CArchiveException&) {
        into = CItem();
    }
}

CItemPool::RecordReader::RecordReader(const CItemPool& pool)
    : m_pool(pool), m_view(CArchive::ForLoadingView(nullptr, 0))
{
    if (!pool.m_pending)
        return;
    std::lock_guard<std::mutex> guard(pool.m_pending->making);
    m_bytes = pool.m_pending->bytes;
    if (m_bytes)
        m_view = CArchive::ForLoadingView(m_bytes.get(), pool.m_pending->size);
}

bool CItemPool::RecordReader::ReadIfPending(const CItem* item, CItem& copy)
{
    const std::ptrdiff_t i = m_bytes ? m_pool.PendingIndex(item) : -1;
    if (i < 0)
        return false;
    // The bytes never change and are held here: a record made meanwhile by
    // another thread is read the same.
    ReadRecord(m_view, m_pool.m_pending->offset[static_cast<size_t>(i)], copy);
    return true;
}

void CItemPool::Make(size_t i) const
{
    PendingRun& run = *m_pending;
    std::lock_guard<std::mutex> guard(run.making);
    if (run.made[i].load(std::memory_order_relaxed))
        return;
    ReadRecord(run.view, run.offset[i], *::new (run.first + i) CItem);
    run.made[i].store(true, std::memory_order_release);
    if (--run.left == 0) {
        run.view = CArchive::ForLoadingView(nullptr, 0);
        run.bytes.reset();
    }
}

void CItemPool::ReleaseBlocks()
{
    for (const Block& b : m_blocks)
        if (b.capacity * sizeof(CItem) >= BIG_BLOCK_BYTES)
            GiveBackBigBlock(b.first, b.capacity * sizeof(CItem));
        else
            std::allocator<CItem>().deallocate(b.first, b.capacity);
    m_blocks.clear();
    m_used = 0;
    m_capacity = 0;
    m_free = nullptr;
    m_pending.reset();
}
