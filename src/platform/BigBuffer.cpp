#include "platform/BigBuffer.h"

#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace {

// Blocks are whole large pages, so that one given back fits the next request
// of about its size.
constexpr size_t LARGE_PAGE = 2u << 20;
constexpr size_t SMALL_PAGE = 4096;
// What is kept of the blocks given back, at most.
constexpr size_t KEPT_BYTES = 64u << 20;

size_t BlockSize(size_t n)
{
    return (n + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
}

struct KeptBlock {
    void* block;
    size_t size;
};

struct Keeper {
    std::mutex lock;
    std::vector<KeptBlock> blocks;  // the one given back last at the end
    size_t bytes = 0;
};

Keeper& TheKeeper()
{
    static Keeper* keeper = new Keeper;  // never destroyed: blocks may come back during exit
    return *keeper;
}

void* TakeKept(size_t size)
{
    Keeper& k = TheKeeper();
    std::lock_guard<std::mutex> guard(k.lock);
    for (size_t i = k.blocks.size(); i-- > 0;) {
        if (k.blocks[i].size != size)
            continue;
        void* block = k.blocks[i].block;
        k.blocks.erase(k.blocks.begin() + static_cast<std::ptrdiff_t>(i));
        k.bytes -= size;
        return block;
    }
    return nullptr;
}

}  // namespace

void* TakeBigBlock(size_t n, bool pagesNow)
{
    const size_t size = BlockSize(n == 0 ? 1 : n);
    if (void* kept = TakeKept(size))
        return kept;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, size, MADV_HUGEPAGE);
    // Only the pages the n bytes take: the rest of the last large page may
    // never be touched.
    if (pagesNow)
        ::madvise(p, (n + SMALL_PAGE - 1) / SMALL_PAGE * SMALL_PAGE, MADV_POPULATE_WRITE);  // older kernels refuse it
    return p;
}

void GiveBackBigBlock(void* block, size_t n)
{
    const size_t size = BlockSize(n == 0 ? 1 : n);
    Keeper& k = TheKeeper();
    {
        std::lock_guard<std::mutex> guard(k.lock);
        if (size <= KEPT_BYTES) {
            // The oldest go first to make room.
            while (k.bytes + size > KEPT_BYTES) {
                ::munmap(k.blocks.front().block, k.blocks.front().size);
                k.bytes -= k.blocks.front().size;
                k.blocks.erase(k.blocks.begin());
            }
            // The system may take the pages back while the block waits; it is
            // not filled again before its next use either way.
            ::madvise(block, size, MADV_FREE);
            k.blocks.push_back({block, size});
            k.bytes += size;
            return;
        }
    }
    ::munmap(block, size);
}

std::shared_ptr<uint8_t> MakeBigBuffer(size_t n)
{
    if (n < BIG_BLOCK_BYTES)
        return std::shared_ptr<uint8_t>(new uint8_t[n == 0 ? 1 : n], std::default_delete<uint8_t[]>());
    return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(TakeBigBlock(n, true)),
                                    [n](uint8_t* p) { GiveBackBigBlock(p, n); });
}
