/*
 * Checks text conversion between UTF-8 and code page 932 in both directions, broken bytes
 * included, and which byte values open a two-byte character.
 */
#include "platform/Codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, RoundTripsJapaneseText)
{
    const std::string utf8 = "巡回中 ﾛｸﾞｲﾝ　FORUM＞";
    const std::string sjis = Utf8ToCp932(utf8);
    EXPECT_EQ(sjis.substr(0, 6), "\x8F\x84\x89\xF1\x92\x86");
    EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
}

TEST(Codepage, BadBytesAreReplacedNotDropped)
{
    EXPECT_EQ(Cp932ToUtf8("A\x81"), "A\xEF\xBF\xBD");
    // The literal is split because B is a hex digit and would otherwise join the \xFF escape.
    EXPECT_EQ(Utf8ToCp932("A\xFF" "B"), "A?B");
}

TEST(Codepage, LeadByteRanges)
{
    struct { uint8_t b; bool lead; } cases[] = {
        {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false}, {0xDF, false},
        {0xE0, true}, {0xFC, true}, {0xFD, false}, {0x41, false}};
    for (auto c : cases)
        EXPECT_EQ(IsSjisLeadByte(c.b), c.lead) << int(c.b);
}
