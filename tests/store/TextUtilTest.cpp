#include "store/TextUtil.h"

#include "common/RunPython.h"
#include "platform/Cp932.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

// Samples: 亜 "\x88\x9F" and メ "\x83\x81" have their trail byte in the lead
// range, 表 "\x95\x5C" ends in a backslash, ｱ "\xB1" is half-width kana, the
// full-width blank is "\x81\x40" and ＝ "\x81\x81".
#define A_KANJI "\x88\x9F"
#define ME "\x83\x81"
#define HYOU "\x95\x5C"
#define WBLANK "\x81\x40"
#define EQUALS "\x81\x81"

namespace {

struct MixedSample {
    std::string bytes;
    std::string types;  // per byte: 0 single, 1 lead, 2 trail, from the reference codec
};

// Texts that mix ASCII, half-width kana and double-byte characters whose trail
// byte lies in the lead range, with the byte classes the cp932 codec gives.
std::vector<MixedSample> MixedSamples()
{
    const auto out = RunPython(R"(
for s in ["a亜bメ", "亜亜亜", "ｱメｲ亜ｳ", "メ　メ ", "表\\ソa", "x＝@亜"]:
    t = "".join("0" if len(c.encode("cp932")) == 1 else "12" for c in s)
    print(s.encode("cp932").hex(), t)
)");
    std::vector<MixedSample> samples;
    if (!out)
        return samples;
    std::istringstream in(*out);
    std::string hex, types;
    while (in >> hex >> types) {
        MixedSample s;
        for (size_t i = 0; i < hex.size(); i += 2)
            s.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        s.types = types;
        samples.push_back(s);
    }
    return samples;
}

// The longest prefix of at most limit bytes that ends on a character boundary.
size_t ExpectedCut(const MixedSample& s, size_t limit)
{
    size_t n = std::min(limit, s.bytes.size());
    while (n > 0 && n < s.bytes.size() && s.types[n] == '2')
        --n;
    return n;
}

}  // namespace

TEST(CharClass, Table)
{
    const struct {
        const char* text;
        int cls;
    } cases[] = {
        {"", 0},           {" ", 1},          {"!", 2},          {"a", 3},          {"_", 3},
        {"9", 3},          {"\xB1", 3},       {"\xA4", 2},       {WBLANK, 4},       {"\x81\x5B", 7},
        {"\x82\xA0", 7},   {"\x81\x58", 8},   {"\x88\xA0", 8},   {"\x82\x60", 6},   {"\x81\x51", 5},
        {"\x83\x97", 5},   {ME, 7},           {A_KANJI, 8},      {"\x84\x40", 5},   {"\x87\x40", 5},
        {"\x82\x9A", 6},   {"\x82\x9B", 7},   {"\x83\x96", 7},   {"\x88", 2},  // lone lead at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCharClass(c.text), c.cls) << c.text;
}

TEST(CharStep, MarkupRunsAreOneCharacter)
{
    const char text[] = "a\x01" "run" "\x02" A_KANJI "\x01open";
    const char* p = text;
    const char* expected[] = {text + 1, text + 6, text + 8, text + 9};
    for (const char* e : expected) {
        p = NextCharSkipMarkup(p);
        EXPECT_EQ(p - text, e - text);
    }
    // A run without its 0x02 is not skipped.
    EXPECT_EQ(NextCharSkipMarkup(text + 8), text + 9);
    // Back: the 0x02 leads to its 0x01; a stray 0x02 without one stays itself.
    EXPECT_EQ(PrevCharSkipMarkup(text, text + 6), text + 1);
    EXPECT_EQ(PrevCharSkipMarkup(text, text + 8), text + 6);
    EXPECT_EQ(PrevCharSkipMarkup(text, text), text);
    const char stray[] = "ab\x02" "c";
    EXPECT_EQ(PrevCharSkipMarkup(stray, stray + 3), stray + 2);
    // A lone lead byte before the NUL never steps past it.
    const char lone[] = "a\x88";
    EXPECT_EQ(NextCharSkipMarkup(lone + 1), lone + 2);
    EXPECT_EQ(NextCharSkipMarkup(lone + 2), lone + 2);
}

TEST(CharStep, PreviousCharacterWithTrailBytesInTheLeadRange)
{
    const char text[] = A_KANJI ME A_KANJI "a" ME;
    // Boundaries: 0, 2, 4, 6, 7, 9.
    const int bounds[] = {0, 2, 4, 6, 7, 9};
    for (size_t i = 1; i < std::size(bounds); ++i)
        EXPECT_EQ(PrevCharSkipMarkup(text, text + bounds[i]) - text, bounds[i - 1]) << bounds[i];
}

TEST(WordMove, SkipAndBackSameClass)
{
    const struct {
        const char* text;
        int from, skipTo, backFrom, backTo;
    } cases[] = {
        {"abc  def", 0, 5, 5, 0},                                  // letters, blanks, letters
        {"abc" WBLANK "def", 0, 5, 5, 0},                          // full-width blank between
        {A_KANJI A_KANJI ME ME "x", 0, 4, 8, 4},                   // kanji word then kana word
        {"ab!!cd", 0, 2, 4, 2},                                    // punctuation is its own word
        {"\x82\x60\x82\x61" "ab", 0, 4, 6, 4},                     // full-width Latin vs ASCII
        {"a\x01" "x y" "\x02" "b", 1, 6, 6, 1},                    // a run is one unit of class 2
    };
    for (const auto& c : cases) {
        const char* p = SkipSameClass(c.text + c.from);
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ(p - c.text, c.skipTo) << c.text;
        EXPECT_EQ(BackSameClass(c.text, c.text + c.backFrom) - c.text, c.backTo) << c.text;
    }
    EXPECT_EQ(SkipSameClass(""), nullptr);
    const char t[] = "abc def";
    EXPECT_EQ(SkipSameClassLimited(t, t + 2), t + 2);
    EXPECT_EQ(SkipSameClassLimited(t, t + 7), t + 4);
    EXPECT_EQ(BackSameClassLimited(t, t + 4), t);
    EXPECT_EQ(BackSameClassLimited(t, t), t);
    // An end inside a double-byte character is not stepped over to the NUL.
    const char k[] = A_KANJI A_KANJI A_KANJI;
    EXPECT_EQ(SkipSameClassLimited(k, k + 3), k + 3);
    EXPECT_EQ(SkipSameClassLimited(k, k + 1), k + 1);
}

TEST(MarkupBreak, Table)
{
    const struct {
        const char* text;
        int width;
        int expect;  // -1 for null
    } cases[] = {
        {"12345678\x01" "abcde" "\x02" "z", 10, 8},  // the run covering columns 8 to 12 moves whole
        {"123456789" A_KANJI, 10, 9},                // a double-byte character over the edge
        {"1234567890" A_KANJI, 10, 10},
        {"123456789a", 10, -1},                      // exactly the width: no break
        {"123456789ab", 10, 10},
        {"a\tb", 8, 2},                              // tab to column 8, "b" passes
        {"a\tb", 9, -1},
        {"12345" "\x01" "ab" "\x02" "cdefg", 8, 10}, // closed run: break after it as usual
        {"1234" "\x88", 3, 3},                       // column passes before the lone lead
        {"12\x88", 3, -1},                           // a lone lead byte at the end: no break
        {"", 5, -1},
    };
    for (const auto& c : cases) {
        const char* b = FindMarkupBreak(c.text, c.width);
        EXPECT_EQ(b ? b - c.text : -1, c.expect) << c.text << " width " << c.width;
    }
}

TEST(MarkupBreak, TabWidthIsProgramWide)
{
    SetMarkupTabWidth(4);
    EXPECT_EQ(FindMarkupBreak("a\tb", 4) - "a\tb", 0 + 2);
    SetMarkupTabWidth(0);  // never below 1
    EXPECT_EQ(GetMarkupTabWidth(), 1);
    SetMarkupTabWidth(8);
}

TEST(MarkupBreak, SplitLinesNeverSplitsACharacterOrLoops)
{
    // One letter, then kanji: the kanji that would end at column 81 moves to the
    // next line; the letters later shift the breaks to the other byte parity.
    std::string text = "a";
    for (int i = 0; i < 60; ++i)
        text += A_KANJI;
    for (int i = 0; i < 100; ++i)
        text += (i % 3 == 0) ? "a" : ME;
    text += "\x01";
    text += std::string(200, 'x');  // a run wider than two lines
    text += "\x02" "tail";
    std::vector<int32_t> offsets{99};
    SplitMarkupLines(text.c_str(), offsets);
    ASSERT_GE(offsets.size(), 5u);
    EXPECT_EQ(offsets[0], 99);  // appended to what was there
    EXPECT_EQ(offsets[1], 0);
    for (size_t i = 2; i < offsets.size(); ++i) {
        EXPECT_GT(offsets[i], offsets[i - 1]);
        EXPECT_NE(Cp932ByteTypeAt(text, offsets[i]), CP932_TRAIL) << offsets[i];
    }
    EXPECT_EQ(offsets[2], 79);
}

TEST(Lines, GetNextLine)
{
    char text[] = "one\r\ntwo\rthree\r\n\r\nlast";
    char* cursor = text;
    const struct {
        const char* line;
        int length;
    } expected[] = {{"one", 3}, {"two", 3}, {"three", 5}, {"", 0}, {"last", 4}};
    for (const auto& e : expected) {
        int32_t len = -1;
        char* line = GetNextLine(&cursor, &len);
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line, e.line);
        EXPECT_EQ(len, e.length);
    }
    int32_t len = -1;
    EXPECT_EQ(GetNextLine(&cursor, &len), nullptr);
    EXPECT_EQ(len, 0);
    char* none = nullptr;
    EXPECT_EQ(GetNextLine(&none, &len), nullptr);
    const char cr[] = "ab\rcd";
    EXPECT_EQ(FindCR(cr), cr + 2);
    EXPECT_EQ(FindCR("abc"), nullptr);
}

TEST(Lines, SplitAndJoin)
{
    const struct {
        std::string text, sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b"}},           // no empty piece after a final separator
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"x" HYOU "y\\z", "\\", {"x" HYOU "y", "z"}},  // 0x5C of 表 is no separator
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces{"old"};
        SplitToStringArray(pieces, c.text, c.sep);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    EXPECT_EQ(JoinStringArray({"a", "b"}, ","), "a,b,");
    EXPECT_EQ(JoinStringArray({}, ","), "");
}

TEST(Lines, TrimTrailingLines)
{
    const struct {
        std::string text;
        int count;
        std::string expect;
    } cases[] = {
        {"a\r\nb\r\n", 1, "a\r\nb\r\n"},
        {"a\r\nb\r\n", 2, "a\r\n"},
        {"a\r\nb\r\n", 3, "\r\n"},
        {"a\r\nb\r\nc", 1, "a\r\nb\r\n"},
        {"a\r\nb", 0, "a\r\nb"},
        {"a\r\nb", -2, "a\r\nb"},
        {"a\nb\n", 2, "a\r\n"},  // a bare LF keeps the character before it
        {"", 1, "\r\n"},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        TrimTrailingLines(t, c.count);
        EXPECT_EQ(t, c.expect) << c.text << " count " << c.count;
    }
}

TEST(Lines, EscapeAmpersandsDoublesEveryOne)
{
    EXPECT_EQ(EscapeAmpersands("A&B&&"), "A&&B&&&&");
    const std::string many(300, '&');
    EXPECT_EQ(EscapeAmpersands(many), std::string(600, '&'));
}

TEST(SafeCopy, EveryCutPositionEndsOnACharacterBoundary)
{
    const std::vector<MixedSample> samples = MixedSamples();
    if (samples.empty())
        GTEST_SKIP() << "python3 not available";
    for (const MixedSample& s : samples) {
        for (size_t size = 0; size <= s.bytes.size() + 2; ++size) {
            char buf[64];
            std::memset(buf, 'Z', sizeof buf);
            const size_t n = SafeStrCopyN(buf, s.bytes.c_str(), size);
            if (size == 0) {
                EXPECT_EQ(buf[0], 'Z');  // nothing written at all
                continue;
            }
            EXPECT_EQ(n, ExpectedCut(s, size - 1)) << "size " << size;
            EXPECT_EQ(std::string(buf, n), s.bytes.substr(0, n));
            EXPECT_EQ(buf[n], '\0');
            EXPECT_EQ(buf[size], 'Z');  // never beyond the given size
        }
        for (int32_t count = 0; count <= static_cast<int32_t>(s.bytes.size()); ++count) {
            for (size_t room : {size_t(64), size_t(3)}) {
                char buf[64];
                char* cursor = buf;
                int32_t c = count;
                AppendBytesSafe(&cursor, buf + room, s.bytes.data(), &c);
                const size_t expect = ExpectedCut(s, std::min<size_t>(count, room));
                EXPECT_EQ(static_cast<size_t>(c), expect) << "count " << count << " room " << room;
                EXPECT_EQ(cursor - buf, c);
                EXPECT_EQ(std::string(buf, c), s.bytes.substr(0, c));
            }
        }
    }
}

TEST(SafeCopy, LoneLeadByteAtTheSourceEndIsNotCopied)
{
    char buf[8];
    EXPECT_EQ(SafeStrCopyN(buf, "ab\x88", sizeof buf), 2u);
    EXPECT_STREQ(buf, "ab");
}

TEST(SafeCopy, AppendsStopAtTheDestinationEnd)
{
    char buf[6];
    char* cursor = buf;
    AppendBytes(&cursor, buf + sizeof buf, "abcd", 4);
    EXPECT_EQ(cursor, buf + 4);
    AppendString(&cursor, buf + sizeof buf, ME);  // fits exactly
    EXPECT_EQ(cursor, buf + 6);
    cursor = buf + 5;
    AppendString(&cursor, buf + sizeof buf, A_KANJI "x");  // no room for the whole character
    EXPECT_EQ(cursor, buf + 5);
    AppendBytes(&cursor, buf + sizeof buf, "xyz", 3);
    EXPECT_EQ(cursor, buf + 6);
}

TEST(CaretNotation, Table)
{
    const struct {
        std::string text, expect;
    } cases[] = {
        {"^M^J", "\r\n"},
        {"^@", std::string(1, '\0')},
        {"^ ", std::string(1, '\0')},
        {"^[", "\x1B"},
        {"^_", "\x1F"},
        {"^a^z", "\x01\x1A"},
        {"^?", "\x7F"},
        {"^^", "^"},
        {"a^", "a"},           // a caret at the end is dropped
        {"^1x", "x"},          // a caret before another byte goes with it
        {"\x81\x5E" "M", "\x81\x5E" "M"},  // ／ ends in 0x5E: its trail is no caret
        {"^" A_KANJI "b", "b"},            // a caret before a character takes it whole
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeCaretNotation(c.text), c.expect) << c.text;
}

TEST(Csv, QuoteAndUnquote)
{
    const struct {
        std::string plain, quoted;
    } cases[] = {
        {"abc", "abc"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", ""},
        {ME "," A_KANJI, "\"" ME "," A_KANJI "\""},
        {"two\r\nlines", "\"two\r\nlines\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteCsvField(c.plain), c.quoted);
        EXPECT_EQ(UnquoteCsvField(c.quoted), c.plain);
    }
    EXPECT_EQ(DoubleQuotes("a\"b"), "a\"\"b");
    EXPECT_EQ(UnquoteCsvField("\"unterminated"), "unterminated");
}

TEST(Csv, ExtractFields)
{
    const char line[] = "name,\"a, \"\"b\"\"\",," ME;
    const char* cursor = line;
    EXPECT_EQ(ExtractCsvField(&cursor), "name");
    EXPECT_EQ(ExtractCsvField(&cursor), "a, \"b\"");
    EXPECT_EQ(cursor, line + std::string(line).find("\",,") + 2);  // after the comma that ends the field
    EXPECT_EQ(ExtractCsvField(&cursor), "");
    EXPECT_EQ(ExtractCsvField(&cursor), ME);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(ExtractCsvField(&cursor), "");
    EXPECT_EQ(ExtractCsvField(nullptr), "");
}

TEST(Trim, RightAndBoth)
{
    const struct {
        std::string text, right, both;
    } cases[] = {
        {"abc \r\n" WBLANK, "abc", "abc"},
        {"  abc  ", "  abc", "abc"},
        {WBLANK "abc" WBLANK WBLANK, WBLANK "abc", WBLANK "abc"},  // only ASCII blanks lead
        {"abc \x88", "abc", "abc"},                  // lone lead byte dropped, then the blank
        {"a" EQUALS "@", "a" EQUALS "@", "a" EQUALS "@"},  // ＝ then "@": 0x81 0x40 across two characters
        {"a" EQUALS "@ ", "a" EQUALS "@", "a" EQUALS "@"},
        {"\t x \t", "\t x \t", "\t x \t"},          // tabs are not trimmed
        {ME " ", ME, ME},                            // メ ends in a lead-range byte
        {A_KANJI, A_KANJI, A_KANJI},
        {WBLANK, "", ""},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimRightString(c.text), c.right) << c.text;
        EXPECT_EQ(TrimString(c.text), c.both) << c.text;
    }
}

TEST(ByteType, TableAndReference)
{
    const struct {
        std::string text;
        int index, type;
    } cases[] = {
        {"\x88\x9F" "a", 1, 2},
        {"\x88\x9F" "a", 2, 0},
        {"\x88\x9F" "a", 3, 0},
        {"\x88\x9F" "a", -1, 0},
        {"\x88\x9F" "a", 0, 1},
        {ME ME, 2, 1},
        {ME ME, 3, 2},
        {"a\x88", 1, 1},  // a lone lead byte at the end is still a lead byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDBCSByteType(c.index, c.text), c.type) << c.text << " at " << c.index;
    for (const MixedSample& s : MixedSamples())
        for (size_t i = 0; i < s.bytes.size(); ++i)
            EXPECT_EQ(GetDBCSByteType(static_cast<int>(i), s.bytes), s.types[i] - '0') << i;
}
