#include "store/Base64.h"

#include "EncoderReference.h"

#include <gtest/gtest.h>

#include <vector>

using encref::FromHex;

TEST(Base64, MatchesPythonOverGeneratedData)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("base64.tsv");
    ASSERT_GT(rows.size(), 100u);
    for (const auto& row : rows) {
        const std::string data = FromHex(row[0]);
        const std::string b64 = row[1] == "-" ? "" : row[1];
        EXPECT_EQ(Base64Encode(data), b64) << row[0];
        std::string out;
        EXPECT_EQ(Base64DecodeLine(b64, out), data.size());
        EXPECT_EQ(out, data) << b64;
        // The MIME form with CR LF every 76 characters decodes the same.
        EXPECT_EQ(Base64DecodeLine(FromHex(row[2]), out), data.size());
        EXPECT_EQ(out, data) << row[2];
    }
}

TEST(Base64, ShortForms)
{
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    std::string out;
    EXPECT_EQ(Base64DecodeLine("YWJj\r\n", out), 3u);
    EXPECT_EQ(out, "abc");
}

TEST(Base64, ValueOfEachCharacter)
{
    struct { char c; int v; } cases[] = {{'A', 0}, {'Z', 25}, {'a', 26}, {'z', 51}, {'0', 52},
                                         {'9', 61}, {'+', 62}, {'/', 63}, {'=', 0}, {'*', -1},
                                         {' ', -1}, {'-', -1}, {'\x80', -1}, {'\0', -1}};
    for (auto c : cases)
        EXPECT_EQ(Base64Value(c.c), c.v) << c.c;
}

// Bad input gives a defined result and the decoder reads and writes only inside
// the buffers it is given (checked by the address sanitizer).
TEST(Base64, MalformedInputHasDefinedResults)
{
    struct Case { const char* text; const char* bytes; size_t count; } cases[] = {
        {"YW*j", "", 0},             // character outside the alphabet
        {"YWJj\x80", "", 0},         // a high byte anywhere spoils the text
        {"YWJjZA==junk*", "", 0},    // also behind the padding
        {"YWJjZA==YWJj", "abcd", 4}, // decoding ends at the padding
        {"YQ", "", 0},               // incomplete group gives nothing
        {"YWJjYQ", "abc", 3},        // ... after the whole ones
        {"Y=Jj", "`\x02" "c", 3},    // "=" inside a group counts as 0
        {"YQ=x", "a\x00\x31", 3},    // "=" third but not fourth: still a full group
        {"Y W\tJ\r\nj", "abc", 3},   // blanks and line breaks anywhere
        {"====", "\0", 1},           // all padding: one zero byte
        {"", "", 0},
        {"\r\n", "", 0},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Base64DecodeLine(c.text, out), c.count) << c.text;
        EXPECT_EQ(out, std::string(c.bytes, c.count)) << c.text;
    }
}

TEST(Base64, DecoderStopsAtItsDestinationSize)
{
    const std::string text = Base64Encode("0123456789");
    for (size_t size = 0; size <= 12; ++size) {
        std::vector<char> dst(size + 1, '#');  // one guard byte behind the destination
        const size_t n = Base64DecodeLine(text, dst.data(), size);
        const size_t expected = size == 0 ? 0 : std::min<size_t>(size - 1, 10);
        EXPECT_EQ(n, expected) << size;
        EXPECT_EQ(std::string(dst.data(), n), std::string("0123456789").substr(0, n));
        if (size > 0) {
            EXPECT_EQ(dst[n], '\0');
        }
        EXPECT_EQ(dst[size], '#') << "wrote past a destination of " << size;
    }
}

TEST(Base64, EncoderWritesWholeGroupsThatFit)
{
    for (size_t size = 0; size <= 13; ++size) {
        std::vector<char> dst(size + 1, '#');
        const size_t n = Base64Encode(7, "abcdefg", dst.data(), size);
        const size_t expected = size == 0 ? 0 : std::min<size_t>((size - 1) / 4 * 4, 12);
        EXPECT_EQ(n, expected) << size;
        EXPECT_EQ(std::string(dst.data(), n), std::string("YWJjZGVmZw==").substr(0, n));
        EXPECT_EQ(dst[size], '#') << size;
    }
}
