#include "platform/Cp932.h"

#include "common/RunPython.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Output of a small Python script, the reference for the code page's bytes;
std::vector<int> ParseInts(const std::string& text)
{
    std::vector<int> v;
    std::istringstream in(text);
    int x;
    while (in >> x)
        v.push_back(x);
    return v;
}

}  // namespace

TEST(Cp932Bytes, LeadTrailAndAlnumAgreeWithPythonCodec)
{
    // Per byte: lead (needs a second byte), usable as a trail after some lead,
    // and alphanumeric as a single-byte character.
    const auto out = RunPython(R"(
def dec(b):
    try:
        return b.decode("cp932")
    except UnicodeDecodeError:
        return None
leads = [b for b in range(256) if dec(bytes([b])) is None]
for b in range(256):
    lead = b in leads
    trail = any(dec(bytes([l, b])) is not None for l in leads)
    c = None if lead else dec(bytes([b]))
    alnum = c is not None and c.isalnum()
    print(b, int(lead), int(trail), int(alnum))
)");
    if (!out)
        GTEST_SKIP() << "python3 not available";
    const std::vector<int> v = ParseInts(*out);
    ASSERT_EQ(v.size(), 256u * 4);
    for (size_t i = 0; i < 256; ++i) {
        const auto b = static_cast<uint8_t>(v[4 * i]);
        EXPECT_EQ(IsSjisLeadByte(b), v[4 * i + 1] == 1) << "byte " << int(b);
        EXPECT_EQ(IsSjisTrailByte(b), v[4 * i + 2] == 1) << "byte " << int(b);
        if (!IsSjisLeadByte(b)) {
            EXPECT_EQ(IsSjisAlnum(b), v[4 * i + 3] == 1) << "byte " << int(b);
        }
    }
}

TEST(Cp932Bytes, DoubleByteClassRangesMatchTheCodecsCharacters)
{
    // For every assigned double-byte character, what the codec says it is:
    // 1 full-width digit/Latin, 2 hiragana, 3 katakana, 4 CJK ideograph, 0 other.
    const auto out = RunPython(R"(
import unicodedata
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xEB)):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
        try:
            c = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            continue
        n = unicodedata.name(c, "")
        k = 1 if n.startswith(("FULLWIDTH DIGIT", "FULLWIDTH LATIN")) else 2 if n.startswith("HIRAGANA LETTER") \
            else 3 if n.startswith("KATAKANA LETTER") else 4 if n.startswith("CJK UNIFIED") else 0
        print(lead, trail, k)
)");
    if (!out)
        GTEST_SKIP() << "python3 not available";
    const std::vector<int> v = ParseInts(*out);
    ASSERT_GT(v.size(), 3u * 6000);
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const auto lead = static_cast<uint8_t>(v[i]), trail = static_cast<uint8_t>(v[i + 1]);
        const Cp932CharClass cls = Cp932DoubleClass(lead, trail);
        switch (v[i + 2]) {
        case 1:
            EXPECT_EQ(cls, CHARCLASS_WIDE_ALNUM) << lead << " " << trail;
            break;
        case 2:
        case 3:
            EXPECT_EQ(cls, CHARCLASS_KANA) << lead << " " << trail;
            break;
        case 4:
            // Row 1 holds a few ideographs among its symbols; the rows from 0x88 on
            // are kanji only.
            if (lead >= 0x88) {
                EXPECT_EQ(cls, CHARCLASS_KANJI) << lead << " " << trail;
            }
            break;
        default:
            EXPECT_NE(cls, CHARCLASS_WIDE_ALNUM) << lead << " " << trail;
            if (lead >= 0x84 && lead <= 0x87) {
                EXPECT_EQ(cls, CHARCLASS_WIDE_SYMBOL) << lead << " " << trail;
            }
        }
    }
}

TEST(Cp932Bytes, ByteTypesAndCutsAgreeWithPythonBoundaries)
{
    // Random texts of characters whose trail bytes lie in the lead range or are
    // "\" or "@"; the codec's encoding of each character gives the boundaries.
    const auto out = RunPython(R"(
import random
random.seed(7)
pool = list("aZ9 @\\_") + list("ｱｰﾟ｡") + list("亜メ表ソ＼ー　＝纊")
for n in range(60):
    s = "".join(random.choice(pool) for _ in range(random.randint(0, 14)))
    types = []
    for ch in s:
        b = ch.encode("cp932")
        types += [0] if len(b) == 1 else [1, 2]
    print(s.encode("cp932").hex() or "-", "".join(map(str, types)) or "-")
)");
    if (!out)
        GTEST_SKIP() << "python3 not available";
    std::istringstream in(*out);
    std::string hex, types;
    int cases = 0;
    while (in >> hex >> types) {
        std::string text;
        if (hex != "-")
            for (size_t i = 0; i < hex.size(); i += 2)
                text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        if (types == "-")
            types.clear();
        ASSERT_EQ(text.size(), types.size());
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(Cp932ByteTypeAt(text, i), types[i] - '0') << hex << " at " << i;
        for (size_t limit = 0; limit <= text.size() + 1; ++limit) {
            size_t expect = std::min(limit, text.size());
            while (expect > 0 && expect < text.size() && types[expect] == '2')
                --expect;
            EXPECT_EQ(Cp932CutLength(text, limit), expect) << hex << " limit " << limit;
        }
        for (size_t pos = 1; pos <= text.size(); ++pos) {
            if (pos < text.size() && types[pos] == '2')
                continue;  // not a boundary
            const size_t prev = types[pos - 1] == '2' ? pos - 2 : pos - 1;
            EXPECT_EQ(Cp932PrevChar(text.data(), text.data() + pos), text.data() + prev) << hex << " pos " << pos;
        }
        ++cases;
    }
    EXPECT_EQ(cases, 60);
}

TEST(Cp932Bytes, BrokenEndsNeverReachPastTheText)
{
    // fit: a text within the limit is kept whole, a lone lead byte at its end too.
    struct {
        std::string text;
        size_t limit, cut, fit, charLen;
    } cases[] = {
        {"a\x88", 5, 1, 2, 1},  // lone lead at the end is not taken by a cut
        {"\x88\x9F", 1, 0, 0, 2},  // cut inside a character
        {"\x88\x9F\x83\x81", 3, 2, 2, 2},
        {"\x88\x9F\x83\x81", 4, 4, 4, 2},
        {"ab\x88", 2, 2, 2, 1},
        {"", 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp932CutLength(c.text, c.limit), c.cut) << c.text;
        EXPECT_EQ(Cp932FitLength(c.text, c.limit), c.fit) << c.text;
        EXPECT_EQ(Cp932CharLength(c.text), c.charLen) << c.text;
    }
    EXPECT_EQ(Cp932ByteTypeAt("a\x88", 1), CP932_LEAD);
    EXPECT_EQ(Cp932ByteTypeAt("a\x88", 2), CP932_SINGLE);
    EXPECT_EQ(Cp932CharLength(std::string_view("\x88", 1)), 1u);
}

TEST(Cp932Classes, SingleBytes)
{
    struct {
        uint8_t b;
        Cp932CharClass cls;
    } cases[] = {{0, CHARCLASS_END},   {' ', CHARCLASS_BLANK},  {'!', CHARCLASS_OTHER}, {'_', CHARCLASS_ALNUM},
                 {'a', CHARCLASS_ALNUM}, {'7', CHARCLASS_ALNUM}, {0xB1, CHARCLASS_ALNUM}, {0xA4, CHARCLASS_OTHER},
                 {'\t', CHARCLASS_OTHER}};
    for (auto c : cases)
        EXPECT_EQ(Cp932SingleClass(c.b), c.cls) << int(c.b);
}
