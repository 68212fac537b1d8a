/*
 * Checks the quoted-printable decoder against a reference table, then against short cases for hex
 * digits, soft breaks and broken escapes, and last through the overload that fills a buffer of a
 * given size.
 */
#include "store/QuotedPrintable.h"

#include "EncoderReference.h"

#include <gtest/gtest.h>

#include <vector>

using encref::FromHex;

TEST(QuotedPrintable, MatchesPythonOverGeneratedData)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("qp.tsv");
    // The row count is fixed so that an empty or shortened table fails here instead of passing
    // without a comparison.
    ASSERT_EQ(rows.size(), 60u);
    for (const auto& row : rows) {
        const std::string encoded = FromHex(row[1]);
        const std::string expected = FromHex(row[2]);
        EXPECT_EQ(DecodeQuotedPrintable(encoded), expected) << row[1];
    }
}

TEST(QuotedPrintable, HexDigits)
{
    // 0xC1 is negative where char is signed, and must still give -1.
    struct { char c; int v; } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10},
                                         {'f', 15}, {'G', -1}, {'g', -1}, {' ', -1}, {'\xC1', -1}};
    for (auto c : cases)
        EXPECT_EQ(HexDigitValue(c.c), c.v) << c.c;
}

TEST(QuotedPrintable, EscapesSoftBreaksAndBrokenEscapes)
{
    struct Case { std::string text, bytes; } cases[] = {
        {"=41=\r\n=3d", "A="},
        {"=41=\r\n=3D", "A="},
        {"a=\nb", "ab"},              // soft break with a bare LF
        {"a=\rb", "ab"},              // and a bare CR
        {"=00=FF", std::string("\0\xFF", 2)},
        {"=ZZx", "=ZZx"},             // not an escape: copied as it stands
        {"=4Gx", "=4Gx"},
        {"==41", "=A"},
        {"100%=", "100%"},            // "=" at the end: ends the text
        {"ab=4", "ab"},               // an escape cut short ends it too
        {"a b\tc\r\n", "a b\tc\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.text), c.bytes) << c.text;
}

TEST(QuotedPrintable, DecoderStopsAtItsDestinationSize)
{
    const std::string text = "=41BC=44=\r\nEF";
    for (size_t size = 0; size <= 8; ++size) {
        // One byte more than the decoder is told about: the '#' at dst[size] shows a write past
        // the end.
        std::vector<char> dst(size + 1, '#');
        const size_t n = DecodeQuotedPrintable(text, dst.data(), size);
        // Text gets at most size - 1 bytes: size 4 gives "ABC", size 8 all six. Size 0 stands
        // apart because size - 1 would wrap round.
        EXPECT_EQ(n, size == 0 ? 0 : std::min<size_t>(size - 1, 6));
        EXPECT_EQ(std::string(dst.data(), n), std::string("ABCDEF").substr(0, n));
        EXPECT_EQ(dst[size], '#') << size;
    }
}
