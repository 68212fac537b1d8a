/*
 * Checks the built-in string table and its formatting against known bytes. The table's texts are
 * in code page 932, so the tests compare raw bytes with a reference file or with hex samples, and
 * go through Cp932ToUtf8 where the text should be readable here. FromHex turns both sources into
 * the byte strings that LoadString returns.
 */
#include "res/StringTable.h"

#include "platform/Codepage.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// Takes two digits per byte, so "82a0" gives the bytes 82 and A0. An odd last digit is dropped,
// and a pair that does not start with a hex digit makes std::stoi throw.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// strings-cp932.txt: "id hex" per line, the table's texts encoded by Python 3's
// cp932 codec, an encoder independent of ours.
std::map<uint32_t, std::string> ReferenceTable()
{
    std::map<uint32_t, std::string> ref;
    std::ifstream in(std::string(VELUMIN_TEST_DATA) + "/strings-cp932.txt");
    uint32_t id;
    std::string hex;
    // Reading stops at the first entry that does not parse, and a repeated id keeps its last text.
    while (in >> id >> hex)
        ref[id] = FromHex(hex);
    return ref;
}

}  // namespace

TEST(StringTable, EveryTextMatchesTheReferenceShiftJis)
{
    const auto ref = ReferenceTable();
    // A reference file that can't be opened gives an empty map, and the loop below would then pass
    // without comparing anything.
    ASSERT_GT(ref.size(), 200u);
    const auto ids = GetStringIds();
    // The loop only walks the reference ids; equal counts reveal an id that the table has and the
    // reference lacks.
    EXPECT_EQ(ids.size(), ref.size());
    for (const auto& [id, sjis] : ref)
        EXPECT_EQ(LoadString(id), sjis) << "string " << id;
}

TEST(StringTable, IdsAreAscendingAndUnique)
{
    const auto ids = GetStringIds();
    // Strictly less, so a duplicate fails as well as a wrong order.
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]);
}

TEST(StringTable, SamplesInTheirEncodings)
{
    struct Sample {
        uint32_t id;
        const char* utf8;
        const char* sjisHex;
    };
    const Sample samples[] = {
        {2, "Velumin", "56656c756d696e"},
        {28689, "%1 がｵｰﾌﾟﾝできません", "25312082aab5b0ccdfdd82c582ab82dc82b982f1"},
        {18197, "回線を切断します。よろしいですか?", "89f190fc82f090d8926682b582dc82b7814282e682eb82b582a282c582b782a93f"},
        {1028, "%1\nﾃﾞｨﾚｸﾄﾘが作成できません", "25310ac3dea8dab8c4d882aa8dec90ac82c582ab82dc82b982f1"},
    };
    for (const Sample& s : samples) {
        // Both directions are tested: the bytes themselves, and their decoding, which includes
        // half-width katakana of one byte each.
        EXPECT_EQ(Cp932ToUtf8(LoadString(s.id)), s.utf8) << s.id;
        EXPECT_EQ(LoadString(s.id), FromHex(s.sjisHex)) << s.id;
    }
}

TEST(StringTable, UnknownIdGivesAnEmptyText)
{
    EXPECT_EQ(LoadString(0), "");
    EXPECT_EQ(LoadString(65535), "");
    // LoadString gives an empty text for an unknown id, so HasString is what tells whether the id
    // exists.
    EXPECT_FALSE(HasString(65535));
    EXPECT_TRUE(HasString(28689));
}

TEST(StringTableFormat, PutsArgumentsInWithoutReadingThem)
{
    struct Case {
        std::string pattern;
        std::vector<std::string> args;
        std::string expected;
    };
    // Placeholders count from 1. In the last row 81 is a lead byte, but 25 can't be a trail byte,
    // so the bytes 25 31 are still read as %1 and replaced.
    const Case cases[] = {
        {"%1 x", {"A"}, "A x"},
        {"%2-%1", {"a", "b"}, "b-a"},
        {"%1 and %2", {"only"}, "only and "},  // a missing argument gives nothing
        {"100% %x %", {}, "100% %x %"},       // other '%' stay
        {"%1", {"%2"}, "%2"},                  // an argument is not a pattern
        {"\x82\xa0%1", {"Z"}, "\x82\xa0Z"},  // after a double-byte character
        {"\x82%1", {"Z"}, "\x82Z"},          // a stray lead byte does not swallow it
        {"\x81\x25\x31", {"Z"}, "\x81Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatString(c.pattern, c.args), c.expected) << c.pattern;
    EXPECT_EQ(Cp932ToUtf8(FormatStringId(28689, {"C:\\LOG.TXT"})), "C:\\LOG.TXT がｵｰﾌﾟﾝできません");
}
