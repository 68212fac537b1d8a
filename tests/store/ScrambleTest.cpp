#include "store/Scramble.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string RoundTrip(const std::string& text, bool* packed = nullptr)
{
    uint32_t w1 = 0xDEAD, w2 = 0xBEEF;
    const bool ok = PackScrambledString(text.c_str(), w1, w2);
    if (packed)
        *packed = ok;
    char out[9];
    std::memset(out, 'X', sizeof out);
    UnpackScrambledString(out, w1, w2);
    return std::string(out);
}

}  // namespace

// Every byte a typed ID can hold (blank to 0xFF: ASCII, kana and both bytes of
// double-byte characters) comes back at every position.
TEST(Scramble, EveryIdByteRoundTripsAtEveryPosition)
{
    for (int pos = 0; pos < SCRAMBLE_ID_BYTES; ++pos) {
        for (int b = 0x20; b <= 0xFF; ++b) {
            std::string text(SCRAMBLE_ID_BYTES, 'a');
            text[pos] = static_cast<char>(b);
            bool packed = false;
            ASSERT_EQ(RoundTrip(text, &packed), text) << "position " << pos << " byte " << b;
            EXPECT_TRUE(packed);
        }
    }
}

TEST(Scramble, ShorterTextsRoundTripAndOnlyEightBytesArePacked)
{
    for (const std::string text : {"a", "PW", "x9y8z7", "\x82\xA0\x82\xA2", "12345678"})
        EXPECT_EQ(RoundTrip(text), text);
    EXPECT_EQ(RoundTrip("123456789AB"), "12345678");
}

TEST(Scramble, EmptyPacksToZeroAndNonEmptyNever)
{
    uint32_t w1 = 1, w2 = 1;
    EXPECT_TRUE(PackScrambledString("", w1, w2));
    EXPECT_EQ(w1, 0u);
    EXPECT_EQ(w2, 0u);
    for (int b = 0x20; b <= 0xFF; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        PackScrambledString(text, w1, w2);
        EXPECT_NE(w1 | w2, 0u) << b;
    }
}

// The one byte per position that would pack to 0 is a control byte; packing
// reports it instead of silently cutting the text there.
TEST(Scramble, UncarriableControlByteIsReported)
{
    for (int pos = 0; pos < SCRAMBLE_ID_BYTES; ++pos) {
        int uncarriable = 0;
        for (int b = 1; b <= 0xFF; ++b) {
            if (IsScrambleCarriable(pos, static_cast<uint8_t>(b)))
                continue;
            ++uncarriable;
            EXPECT_LT(b, 0x20);
            EXPECT_NE(b, '\t');
            EXPECT_NE(b, '\n');
            EXPECT_NE(b, '\r');
            std::string text(SCRAMBLE_ID_BYTES, 'a');
            text[pos] = static_cast<char>(b);
            bool packed = true;
            EXPECT_EQ(RoundTrip(text, &packed), text.substr(0, pos));
            EXPECT_FALSE(packed);
        }
        EXPECT_EQ(uncarriable, 1) << pos;
    }
}
