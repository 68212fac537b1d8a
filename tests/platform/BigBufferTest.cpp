#include "platform/BigBuffer.h"

#include <cstring>
#include <gtest/gtest.h>

// A block given back is the next one handed out for its size, so a list read
// again does not have its pages made anew; another size gets a block of its own.
TEST(BigBuffer, ABlockGivenBackIsHandedOutAgainForItsSize)
{
    const size_t n = 5u << 20;
    void* first = TakeBigBlock(n, true);
    std::memset(first, 0xA5, n);  // every byte writable
    GiveBackBigBlock(first, n);
    void* again = TakeBigBlock(n - 1000, false);  // rounds to the same size
    EXPECT_EQ(again, first);
    void* other = TakeBigBlock(9u << 20, false);
    EXPECT_NE(other, first);
    static_cast<uint8_t*>(other)[(9u << 20) - 1] = 1;
    GiveBackBigBlock(other, 9u << 20);
    GiveBackBigBlock(again, n - 1000);
}

TEST(BigBuffer, BuffersOfEverySizeHoldTheirBytes)
{
    for (size_t n : {size_t(0), size_t(1), size_t(4096), BIG_BLOCK_BYTES - 1, BIG_BLOCK_BYTES, size_t(3u << 20) + 7}) {
        std::shared_ptr<uint8_t> b = MakeBigBuffer(n);
        ASSERT_NE(b, nullptr);
        if (n > 0) {
            b.get()[0] = 1;
            b.get()[n - 1] = 2;
            EXPECT_EQ(b.get()[n - 1], 2) << n;
        }
    }
}
