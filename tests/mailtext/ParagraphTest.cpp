/*
 * Checks how CParagraph breaks Shift-JIS text into display lines, and how its edits, caret steps
 * and column conversions follow those breaks. The wrap reads its widths and switches from the
 * process settings, so a test sets them before it builds a paragraph. Fixed cases give the exact
 * break offsets, while the last test wraps random paragraphs at each width from 16 to 200 and
 * checks rules that hold for any text. The resulting lines are then decoded by Python's cp932
 * codec to show that no character was split.
 */
#include "mailtext/Paragraph.h"

#include "common/RunPython.h"
#include "platform/Codepage.h"
#include "store/EncoderReference.h"
#include "store/ProcessSettings.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>

// Samples: ア "\x83\x41" and イ "\x83\x43" end in a byte that looks like a
// letter; 。 "\x81\x42" may not start a line, 「 "\x81\x75" may not end one.
#define KA_A "\x83\x41"
#define KA_I "\x83\x43"
#define MARU "\x81\x42"
#define KAGI "\x81\x75"
#define HIRA_A "\x82\xA0"

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The settings belong to the process and outlive a test, so the defaults are restored before and
// after each one; otherwise a width set in one test would change the breaks in the next.
class WrapTest : public ::testing::Test {
protected:
    void SetUp() override { CParagraph::ResetDefaults(); }
    void TearDown() override { CParagraph::ResetDefaults(); }
    CProcessSettings& Settings() { return GetProcessSettings(); }
};

// breaks holds the byte offsets at which the second and later lines start, so a text that fits on
// one line has none. The defaults are the settings most of the cases use.
struct WrapCase {
    const char* name;
    std::string text;
    std::vector<uint32_t> breaks;
    int width = 70;
    bool english = true;
    bool kinsoku = true;
    std::vector<NoSplitWord> noSplit = {};
};

std::vector<WrapCase> WrapCases()
{
    const std::string x70 = Repeat("x", 70);
    // A date field with its long format: 4 + 1 + 14 + 6 columns of name bytes.
    const std::string dateField = "\x01\x8d\xec\x90\xac\x93\xfa\x95\x74 \x95\x57\x8f\x80\x82\xcc\x92\xb7\x82\xa2\x8c"
                                  "\x60\x8e\xae\x02";
    return {
        {"SeventyColumnsAreOneLine", x70, {}},
        {"SeventyOneColumnsAreTwo", x70 + "x", {70}},
        {"WordCrossingTheWidthMovesWhole", Repeat("a", 65) + " word12345", {66}},
        {"WordLongerThanTheLineBreaksAtTheWidth", Repeat("w", 80), {70}},
        {"LongWordAfterABlankStartsTheNextLine", "ab " + Repeat("w", 80), {3, 73}},
        {"WordWrapOff", Repeat("a", 65) + " word12345", {70}, 70, false},
        {"DoubleByteCrossingTheWidthGoesDown", Repeat("x", 69) + HIRA_A, {69}},
        {"FullStopPulledUpAt70", Repeat(HIRA_A, 35) + MARU + "x", {72}},
        {"FullStopNotPulledUpAt79", Repeat("x", 79) + MARU + "x", {79}, 79},
        {"OpeningBracketPushedDown", Repeat("x", 68) + KAGI + HIRA_A, {68}},
        {"OpeningBracketAloneStays", KAGI + dateField + "x", {2, 27}, 16},
        {"NoSplitWordMovesWhole", Repeat("x", 68) + "abc" + "y", {68}, 70, false, true, {{"abc", 1}}},
        {"DisabledNoSplitWordIsSkipped", Repeat("x", 68) + "abc" + "y", {70}, 70, false, true, {{"abc", 0}}},
        // Byte for byte the trail byte of ア and "B" would spell "AB".
        {"NoSplitMatchesWholeCharactersOnly", Repeat("x", 68) + KA_A + "B", {70}, 70, false, true, {{"AB", 1}}},
        {"WordWrapStopsAtADoubleByteCharacter", Repeat("x", 66) + " " + KA_A + "ABCD", {69}},
        {"FieldCodeCrossingTheWidthGoesWhole", Repeat("x", 68) + "\x01\x91\xe8\x96\xbc\x02", {68}},
        {"FieldCodeWiderThanTheLineStandsAlone", dateField + "tail", {25}, 16},
        {"FieldCodesWiderThanTheLineInARow", dateField + dateField, {25}, 16},
        {"TabsGoToTheirStops", "\t\t\t\t\t\t\t\t\tabc", {8}},
        {"QuotedLineWrapsAt78", ">" + Repeat("q", 78), {78}},
    };
}

TEST_F(WrapTest, QuotedWidthOnlyForTextLongerThanTheQuoteMark)
{
    EXPECT_EQ(CParagraph::LineWidth(">a"), 78);
    EXPECT_EQ(CParagraph::LineWidth(">"), 70);
    EXPECT_EQ(CParagraph::LineWidth("a>"), 70);
    // An empty mark would be found at the start of any text; it must mean that no line is quoted.
    Settings().m_strQuoteMark.clear();
    EXPECT_EQ(CParagraph::LineWidth(">a"), 70);
}

TEST_F(WrapTest, TableOfCases)
{
    for (const WrapCase& c : WrapCases()) {
        SCOPED_TRACE(c.name);
        // All four settings are written in each round, so nothing carries over from the case
        // before, and they must be in place before the constructor, whose breaks are read right
        // away.
        Settings().m_nWrapWidth = static_cast<uint32_t>(c.width);
        Settings().m_bEnglishWrap = c.english;
        Settings().m_bKinsoku = c.kinsoku;
        Settings().m_listNoSplit = c.noSplit;
        CParagraph para(c.text);
        EXPECT_EQ(para.GetBreaks(), c.breaks);
    }
}

TEST_F(WrapTest, QuickTestSkipsShortTextsUnlessForced)
{
    Settings().m_nWrapWidth = 16;
    const std::string tabs = "\t\t\tab";  // five bytes, 26 columns
    std::vector<uint32_t> breaks;
    // Unforced, a text with fewer bytes than the width counts as one line without being measured:
    // 5 is less than 16. Forced, the three tabs alone reach column 24, so there are two lines.
    EXPECT_EQ(CParagraph::WrapText(breaks, false, tabs), 1);
    EXPECT_EQ(CParagraph::WrapText(breaks, true, tabs), 2);
}

// ---- Columns, offsets and edits

TEST_F(WrapTest, ColumnsAndOffsetsMapBothWays)
{
    // Offsets: the tab is 70, "a" 71, "b" 72, the field code 73 to 78 and "z" 79. On the second
    // line the tab covers columns 0 to 7, "a" is 8, "b" 9 and the field's two characters 10 to 13,
    // so column 12 leads back to 73.
    CParagraph para(Repeat("x", 70) + "\tab\x01\x91\xe8\x96\xbc\x02z");
    EXPECT_EQ(para.GetLineCount(), 2);
    // A line that another follows ends at its last character, the last line behind it.
    EXPECT_EQ(para.GetLineEnd(0), 69);
    EXPECT_EQ(para.GetLineEnd(1), para.GetLength());
    const ColumnLine afterTab = para.OffsetToColumnLine(71);
    EXPECT_EQ(afterTab.m_nLine, 1);
    EXPECT_EQ(afterTab.m_nColumn, 8);
    EXPECT_EQ(para.OffsetToColumnLine(70).m_nLine, 1);  // a break belongs to the line it starts
    EXPECT_EQ(para.ColumnToOffset(3, 1, 0), 70);        // inside the tab, before it
    EXPECT_EQ(para.ColumnToOffset(3, 1, 1), 71);        // inside the tab, after it
    EXPECT_EQ(para.ColumnToOffset(12, 1, 0), 73);       // inside the field code: its start
    EXPECT_EQ(para.ColumnToOffset(200, 0, 0), 69);      // never past the line's last character
}

TEST_F(WrapTest, BackspaceAndDeleteTakeAWholeFieldCode)
{
    const std::string field = "\x01\x91\xe8\x96\xbc\x02";
    CParagraph para("a" + field + HIRA_A);
    int32_t offset = 1 + static_cast<int32_t>(field.size());
    CRemovedChar removed;
    para.Backspace(offset, removed);
    EXPECT_TRUE(removed.IsFieldCode());
    EXPECT_EQ(removed.m_strText, field);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(para.GetText(), "a" HIRA_A);
    para.DeleteCharAt(1, removed);
    // The lead byte 0x82 is kept in the low byte and the trail byte 0xA0 above it.
    EXPECT_EQ(removed.m_nChar, 0xA082u);
    EXPECT_EQ(para.GetText(), "a");
}

TEST_F(WrapTest, ChangeKindsOfInsertions)
{
    CParagraph para(Repeat("x", 69));
    int32_t offset = 69;
    // The 70th column still fits, so only this line changes; the 71st makes a second line.
    EXPECT_EQ(para.InsertChar('y', offset), PARA_CHANGE_LINE);
    EXPECT_EQ(para.InsertChar('y', offset), PARA_CHANGE_LINE_COUNT);
    // A full stop typed at a line start is pulled up: that line's start moves.
    CParagraph pulled(Repeat("x", 70) + HIRA_A);
    offset = 70;
    // The break moves from 70 to 72, and so does the caret, which ends up behind the inserted full
    // stop.
    EXPECT_EQ(pulled.InsertString(MARU, offset), PARA_CHANGE_LINE_START);
    EXPECT_EQ(offset, 72);
}

TEST_F(WrapTest, CaretStepsTreatAFieldCodeAsOneCharacter)
{
    const std::string field = "\x01\x91\xe8\x96\xbc\x02";
    CParagraph para("ab" + field + HIRA_A "cd");
    int32_t offset = 2;
    ASSERT_TRUE(para.NextChar(offset, false));
    // The field is six bytes long, so one step goes from 2 to 8, and the step back must return to
    // its first byte, not into it.
    EXPECT_EQ(offset, 2 + static_cast<int32_t>(field.size()));
    ASSERT_TRUE(para.PrevChar(offset, false));
    EXPECT_EQ(offset, 2);
    offset = para.GetLength();
    EXPECT_FALSE(para.NextChar(offset, true));
    offset = 0;
    EXPECT_FALSE(para.PrevChar(offset, true));
}

TEST_F(WrapTest, TakeIndent)
{
    // At most eight blanks are taken, so ten leave two in the text. Text of blanks alone has no
    // indent and stays unchanged.
    struct Case {
        std::string text, indent, rest;
    } cases[] = {
        {"   text", "   ", "text"},
        {"     ", "", "     "},
        {"\ttext", "\t", "text"},
        {"          ten", "        ", "  ten"},
        {"text", "", "text"},
    };
    for (const Case& c : cases) {
        CParagraph para(c.text);
        EXPECT_EQ(para.TakeIndent(), c.indent) << c.text;
        EXPECT_EQ(para.GetText(), c.rest) << c.text;
    }
}

TEST_F(WrapTest, ContainsWithAndWithoutCase)
{
    // The bytes of this text do hold "AB", as the trail byte 0x41 followed by the letter B, so a
    // plain byte search would find it.
    CParagraph para("Hello " KA_A "B");
    EXPECT_TRUE(para.Contains("hello", false));
    EXPECT_FALSE(para.Contains("hello", true));
    EXPECT_FALSE(para.Contains("AB", true));  // the trail byte of ア is no letter
}

// ---- Invariants over random Shift-JIS paragraphs

// Characters the cp932 codec maps, many of them with a trail byte that is a
// letter or a digit, the kinsoku sets' characters, tabs and field codes.
std::string RandomParagraph(std::mt19937& rng)
{
    // The blank is listed twice to come up twice as often, which gives the word wrap more places
    // to break.
    static const std::vector<std::string> pieces = {
        "a", "Z", "7", " ", " ", "\t", "(", ".", "\xB1", "\xDF", HIRA_A, KA_A, KA_I, "\x83\x5A", "\x88\x9F",
        "\x95\x5C", "\x81\x40", MARU, KAGI, "\x81\x41", "\x81\x76", "\x81\x69", "\x81\x6A", "\x01\x91\xe8\x96\xbc\x02",
        "\x01\x8d\xec\x90\xac\x93\xfa\x95\x74 \x95\x57\x8f\x80\x82\xcc\x92\xb7\x82\xa2\x8c\x60\x8e\xae\x02", "word",
        "abc",
    };
    std::uniform_int_distribution<size_t> length(0, 400);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    // One paragraph in five starts with the quote mark, so that quoted lines are wrapped too.
    std::string text = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? ">" : "";
    // The length is drawn once, and whole pieces are added until it is reached; the text may run
    // over by part of a piece but never ends inside a character.
    for (size_t n = length(rng); text.size() < n;)
        text += pieces[pick(rng)];
    return text;
}

// Columns as the wrap counts them: field bounds take none, tabs go to stops.
int WrapColumns(const std::string& line, int tab)
{
    int column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\x01' || c == '\x02')
            continue;
        if (c == '\t')
            column = (column / tab + 1) * tab;
        else if (IsSjisLeadByte(c) && i + 1 < line.size()) {
            // The trail byte is skipped along with its lead byte, since it may look like a letter
            // and would be counted again.
            column += 2;
            ++i;
        } else {
            ++column;
        }
    }
    return column;
}

// A field code wider than the width stands at the start of a line of its own.
bool StartsWithWideField(const std::string& line, int width)
{
    const size_t close = line.find('\x02');
    return !line.empty() && line.front() == '\x01' && close != std::string::npos &&
           WrapColumns(line.substr(0, close + 1), 8) > width;
}

TEST_F(WrapTest, RandomParagraphsAtEveryWidth)
{
    Settings().m_listNoSplit = {{"abc", 1}, {"\x81\x69\x81\x6A", 1}, {"word", 0}};
    std::mt19937 rng(16);
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 40; ++i)
        paragraphs.push_back(RandomParagraph(rng));
    std::vector<std::string> lines;
    for (int width = 16; width <= 200; ++width) {
        // Both widths are set alike, so paragraphs with and without a quote mark can be held to
        // the same limit.
        Settings().m_nWrapWidth = Settings().m_nQuoteWidth = static_cast<uint32_t>(width);
        for (const std::string& text : paragraphs) {
            CParagraph para(text);
            // At most one line for each byte, and one for the empty paragraph; a wrap that makes
            // lines without moving on is caught here.
            ASSERT_LE(para.GetLineCount(), para.GetLength() + 1);
            std::string joined;
            for (int32_t l = 0; l < para.GetLineCount(); ++l) {
                const int32_t start = para.GetLineStart(l);
                // Negative when there is no further line; the line then runs to the end of the
                // text.
                const int32_t next = para.GetLineStart(l + 1);
                const std::string line = text.substr(static_cast<size_t>(start),
                                                     static_cast<size_t>((next < 0 ? para.GetLength() : next) - start));
                // Only an empty paragraph may have an empty line, and it is the first.
                ASSERT_TRUE(l == 0 || !line.empty()) << "width " << width;
                const int slack = width < 79 ? 2 : 0;  // one pulled-up character
                EXPECT_TRUE(WrapColumns(line, 8) <= width + slack || StartsWithWideField(line, width))
                    << "width " << width << " line " << encref::ToHex(line);
                joined += line;
                lines.push_back(encref::ToHex(line));
            }
            ASSERT_EQ(joined, text) << "width " << width;
        }
    }

    // Every display line is whole characters: the cp932 codec decodes each alone.
    char path[] = "/tmp/velumin-wrap-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    ASSERT_EQ(write(fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    close(fd);
    // A character split by a break leaves its lead byte alone at the end of a line, which the
    // codec refuses. The trail byte at the start of the next line might pass as a letter, so the
    // error shows on the line before.
    const auto out = RunPython(std::string("bad = 0\n"
                                           "for l in open(\"") + path + "\"):\n"
                                           "    try:\n"
                                           "        bytes.fromhex(l.strip()).decode(\"cp932\")\n"
                                           "    except UnicodeDecodeError:\n"
                                           "        bad += 1\n"
                                           "print(bad)\n");
    // Removed before the result is looked at, so the file also goes when the test is skipped.
    unlink(path);
    if (!out)
        GTEST_SKIP() << "python3 with the cp932 codec is not available";
    EXPECT_EQ(std::stoi(*out), 0) << "of " << lines.size() << " lines";
}

}  // namespace
