#pragma once
// Memory in blocks of megabytes: a whole file read at once, the block a long
// list's items are made in. Large pages where the system lends them; a block
// given back is kept for the next request of its size (a list saved and read
// again, one place after another), as the heap keeps its own, so that a load
// does not have every page of its memory made and cleared anew.

#include <cstddef>
#include <cstdint>
#include <memory>

// A block of at least n bytes, not filled; with pagesNow every page is made by
// the call (for a block filled at once), else each is made when first touched.
// Throws std::bad_alloc when there is no memory.
void* TakeBigBlock(size_t n, bool pagesNow);
// Gives back a block that TakeBigBlock made for n bytes.
void GiveBackBigBlock(void* block, size_t n);
// Blocks of fewer bytes are better taken from the heap.
inline constexpr size_t BIG_BLOCK_BYTES = 1u << 20;

// n bytes for a buffer filled at once, freed (given back) when the last owner
// lets go. Small buffers come from the heap.
std::shared_ptr<uint8_t> MakeBigBuffer(size_t n);
