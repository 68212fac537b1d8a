#include "store/Jis.h"

#include "EncoderReference.h"

#include <gtest/gtest.h>

#include <vector>

using encref::FromHex;

namespace {

const std::string kToDouble = "\x1B$B";
const std::string kToAscii = "\x1B(B";

// Every JIS X 0208 character from the reference, in Shift-JIS, with some ASCII
// between them so that the escapes are exercised as well.
std::string AllCharactersMixed(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        text += FromHex(rows[i][0]);
        if (i % 37 == 0)
            text += "Ab 1.";
        if (i % 101 == 0)
            text += "\r\n";
    }
    return text;
}

}  // namespace

TEST(Jis, EveryJisX0208CharacterMatchesPython)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("jis0208.tsv");
    ASSERT_EQ(rows.size(), 6879u);
    for (const auto& row : rows) {
        const std::string sjis = FromHex(row[0]);
        const std::string jis = FromHex(row[1]);
        EXPECT_EQ(SjisToJis(sjis), jis) << row[0];
        EXPECT_EQ(JisToSjis(jis), sjis) << row[1];
    }
}

TEST(Jis, WholeTextMatchesIconv)
{
    REQUIRE_REFERENCE();
    const auto& ref = encref::Reference::Get();
    const std::string text = AllCharactersMixed(ref.Table("jis0208.tsv"));
    const auto sjisPath = ref.Scratch().Path() / "all.sjis";
    const auto jisPath = ref.Scratch().Path() / "all.jis";
    encref::WriteFile(sjisPath, text);
    const std::string jis = SjisToJis(text);
    encref::WriteFile(jisPath, jis);
    EXPECT_EQ(encref::ToHex(jis),
              encref::ToHex(encref::RunCommand("iconv -f SHIFT_JIS -t ISO-2022-JP '" + sjisPath.string() + "'")));
    EXPECT_EQ(encref::ToHex(JisToSjis(jis)),
              encref::ToHex(encref::RunCommand("iconv -f ISO-2022-JP -t SHIFT_JIS '" + jisPath.string() + "'")));
    EXPECT_EQ(JisToSjis(jis), text);
}

TEST(Jis, HalfWidthKatakanaWidens)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("kana.tsv");
    ASSERT_EQ(rows.size(), 63u);
    for (const auto& row : rows)
        EXPECT_EQ(encref::ToHex(SjisToJis(FromHex(row[0]))), row[1]) << row[0];
    // A letter and its voiced or semi-voiced mark are the one voiced letter
    // (as NFKC composes them); a mark after any other letter stays a mark. A
    // run of them is one double-byte run.
    struct Case { std::string sjis, jis; } voiced[] = {
        {"\xB6\xDE" "a", kToDouble + "%," + kToAscii + "a"},      // ｶﾞ: ガ
        {"\xCA\xDE\xCA\xDF", kToDouble + "%P%Q" + kToAscii},      // ﾊﾞﾊﾟ: バパ
        {"\xB3\xDE", kToDouble + "%t" + kToAscii},                 // ｳﾞ: ヴ
        {"\xC4\xDE\xC5\xDE", kToDouble + "%I%J!+" + kToAscii},    // ﾄﾞﾅﾞ: ドナ゛
        {"\xB1\xDF\xDE", kToDouble + "%\"!,!+" + kToAscii},       // ｱﾟﾞ: ア゜゛
    };
    for (const Case& c : voiced)
        EXPECT_EQ(encref::ToHex(SjisToJis(c.sjis)), encref::ToHex(c.jis)) << encref::ToHex(c.sjis);
    EXPECT_TRUE(HasJisForm("\xB6\xDE\x82\xA0 text"));
    EXPECT_FALSE(HasJisForm("\x87\x40"));  // ①, the code page's own
    EXPECT_FALSE(HasJisForm("\xFA\xB1"));  // 髙, an IBM extension
    EXPECT_FALSE(HasJisForm("\x80"));
}

TEST(Jis, EscapesOnlyWhereNeeded)
{
    struct Case { std::string sjis, jis; } cases[] = {
        {"plain ASCII\r\n", "plain ASCII\r\n"},
        {"", ""},
        {"a\x82\xA0", "a" + kToDouble + "$\"" + kToAscii},
        {"\x82\xA0\x82\xA2z", kToDouble + "$\"$$" + kToAscii + "z"},
        {"a\x82", "a"},                                             // lead byte at the end
        {"a\x80\xA0\xFD\xFE\xFF" "b", "ab"},                        // stray high bytes
        // Characters without a JIS X 0208 form are dropped whole, with no empty
        // double-byte run: user-defined, the code page's extensions past row 84
        // and in the empty rows 9 to 15, the cells after the last of row 84.
        {"a\xF0\x40" "b", "ab"},
        {"a\xEB\x40" "b", "ab"},
        {"a\x87\x40" "b", "ab"},
        {"\xEA\xA4\xEA\xA5", kToDouble + "t&" + kToAscii},
        {"\x82\xA0\xEB\x40\x82\xA2", kToDouble + "$\"$$" + kToAscii},
        // A lead byte without a trail byte goes alone; what follows it is kept.
        {"\x81\x7F", "\x7F"},
        {"a\x81\r\n", "a\r\n"},
        {"a\x81\"b", "a\"b"},
        {"\x82\xA0\x81 \x82\xA2", kToDouble + "$\"" + kToAscii + " " + kToDouble + "$$" + kToAscii},
        {std::string("\x82\xA0\0x", 4), kToDouble + "$\"" + kToAscii + std::string("\0x", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encref::ToHex(SjisToJis(c.sjis)), encref::ToHex(c.jis)) << encref::ToHex(c.sjis);
}

TEST(Jis, WriterKeepsWithinItsSize)
{
    const std::string text = "ab\x82\xA0\xB1xyz\x88\x9F\x88\xA0\xB1\xB2q";
    const std::string whole = SjisToJis(text);
    for (size_t size = 0; size <= whole.size() + 12; ++size) {
        std::vector<char> dst(size + 1, '#');
        const size_t n = SjisToJis(dst.data(), text, size);
        EXPECT_EQ(dst[size], '#') << size;
        if (size == 0)
            continue;
        EXPECT_LE(n + 1, size);
        EXPECT_EQ(dst[n], '\0');
        const std::string got(dst.data(), n);
        // A cut text is still well formed: it ends in ASCII mode.
        const size_t open = got.rfind(kToDouble);
        if (open != std::string::npos) {
            EXPECT_NE(got.find(kToAscii, open), std::string::npos) << size;
        }
        if (size >= whole.size() + 10) {
            EXPECT_EQ(got, whole);
        }
    }
}

TEST(Jis, ReaderModesAndStrayEscapes)
{
    struct Case { std::string jis, sjis; } cases[] = {
        {"\x1B$@$\"\x1B(Jx", "\x82\xA0x"},           // ESC $ @ and ESC ( J
        {"\x1B$B$\"\x1B(Hx", "\x82\xA0x"},           // ESC ( H
        {"a\x0E\x31\x5F\x0F" "b", "a\xB1\xDF" "b"},   // SO/SI half-width katakana
        {"a\x1BZb\x1B$Zc\x1B(Zd", "abcd"},           // unknown escapes dropped with their ESC
        {"a\x1B", "a"},                              // escapes cut off at the end
        {"a\x1B$", "a"},
        {"a\x1B(", "a"},
        {"\x1B$B$\"$", "\x82\xA0"},                  // half a character at the end
        {"\x1B$B$\"\r\n$$", "\x82\xA0\r\n\x82\xA2"}, // line end left inside a run
        {"\x82\xA0", "\x82\xA0"},                    // 8-bit text passes through
    };
    for (const auto& c : cases)
        EXPECT_EQ(encref::ToHex(JisToSjis(c.jis)), encref::ToHex(c.sjis)) << encref::ToHex(c.jis);
}

TEST(Jis, ReaderStopsAtAQuoteInAsciiMode)
{
    const std::string text = "ab\x1B$B\"!\x1B(B" "cd\"rest";  // 0x22 0x21 inside the run is a character
    std::string out;
    const size_t stop = JisToSjis(out, text, true);
    EXPECT_EQ(stop, text.find("\"rest"));
    EXPECT_EQ(out, "ab\x81\x9F" "cd");
    EXPECT_EQ(JisToSjis(out, text, false), text.size());
    EXPECT_EQ(out, "ab\x81\x9F" "cd\"rest");
}
