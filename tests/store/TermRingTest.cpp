/*
 * Drives the 80-column terminal line ring byte by byte and checks the rows, cursor, write position
 * and hints that result. The Ring fixture hooks the view callback and unpacks each hint into a
 * record, so tests clear those records just before the step whose notifications they compare.
 * Resizing, clearing and timer tests build up state first and then look at what one call changed.
 * The storage tests pass the ring through an archive in memory, restoring count, row and column
 * before the lines are loaded.
 */
#include "store/TermRing.h"

#include "framework/Archive.h"
#include "framework/Hints.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Equality covers all four fields, so comparing a whole vector also fails on an extra, absent or
// reordered hint.
struct Hint {
    int32_t code, column, row, value;
    bool operator==(const Hint&) const = default;
};

// gtest finds this operator through the namespace of Hint and prints readable fields instead of
// raw bytes when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Hint& h)
{
    return os << "{code " << h.code << ", column " << h.column << ", row " << h.row << ", value " << h.value << "}";
}

// A ring with its hints recorded.
struct Ring {
    CTermRing ring;
    std::vector<Hint> hints;

    // The callback captures this, so a Ring must stay where it was built: a copy or a moved object
    // would keep recording into the old one. ASSERT_TRUE returns from the lambda, so a value that
    // is no terminal hint is reported and not recorded.
    explicit Ring(int32_t lines) : ring(lines)
    {
        ring.SetViewUpdate([this](int32_t hint, int32_t value) {
            ASSERT_TRUE(IsTermHint(hint));
            hints.push_back({TermHintCode(hint), TermHintColumn(hint), TermHintRow(hint), value});
        });
    }
    void Write(const std::string& text)
    {
        // The loop variable is unsigned, so bytes from 0x80 up are passed as 128 to 255 even where
        // plain char is signed.
        for (unsigned char c : text)
            ring.PutChar(c);
    }
    // Each line as a host sends it: its text, CR, LF.
    void WriteLines(const std::string& prefix, int first, int count)
    {
        for (int i = first; i < first + count; ++i) {
            Write(prefix + std::to_string(i));
            ring.CarriageReturn();
            ring.LineFeed();
        }
    }
    // The line is copied by its fixed width, because a full row need not contain a NUL. For an
    // all-NUL line find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is erased
    // and the result is "". NULs before the last text byte stay in the result.
    std::string Row(int32_t row) const
    {
        const char* line = ring.GetTermLine(row);
        std::string text(line, CTermRing::TERM_COLUMNS);
        text.erase(text.find_last_not_of('\0') + 1);
        return text;
    }
};

TEST(TermRing, NewRingIsBlankAtTheStart)
{
    Ring r(CTermRing::DEFAULT_TERM_LINES);
    EXPECT_EQ(r.ring.GetLineCount(), 3000);
    EXPECT_EQ(r.ring.GetRow(), 0);
    EXPECT_EQ(r.ring.GetColumn(), 0);
    EXPECT_EQ(r.ring.GetWritePos(), 0u);
    EXPECT_EQ(r.Row(0), "");
    EXPECT_EQ(r.Row(2999), "");
}

// 80 of the 85 bytes fill row 0 and 5 go to row 1, so the write position is 1 * 80 + 5 = 85.
TEST(TermRing, TextWrapsAtEightyColumns)
{
    Ring r(10);
    r.Write(std::string(85, 'x'));
    EXPECT_EQ(r.Row(0), std::string(80, 'x'));
    EXPECT_EQ(r.Row(1), std::string(5, 'x'));
    EXPECT_EQ(r.ring.GetRow(), 1);
    EXPECT_EQ(r.ring.GetColumn(), 5);
    EXPECT_EQ(r.ring.GetWritePos(), 85u);
}

// One cell is left and the pair needs two. Column 79 of row 0 stays NUL, which Row() trims, and
// both bytes land in columns 0 and 1 of row 1.
TEST(TermRing, PairAtColumn79MovesToTheNextRowWhole)
{
    Ring r(10);
    r.Write(std::string(79, 'a'));
    r.ring.PutPair(0x82, 0xA0);
    EXPECT_EQ(r.Row(0), std::string(79, 'a'));
    EXPECT_EQ(r.Row(1), "\x82\xA0");
    EXPECT_EQ(r.ring.GetColumn(), 2);
}

// 78 + 2 fills the row exactly. The cursor moves to row 1 at once instead of waiting for the next
// character.
TEST(TermRing, PairEndingAtColumn79WrapsAfterIt)
{
    Ring r(10);
    r.Write(std::string(78, 'a'));
    r.ring.PutPair(0x82, 0xA0);
    EXPECT_EQ(r.Row(0), std::string(78, 'a') + "\x82\xA0");
    EXPECT_EQ(r.ring.GetRow(), 1);
    EXPECT_EQ(r.ring.GetColumn(), 0);
}

// The first three line feeds only move the cursor down. From then on each one reuses the oldest
// line: after L3 the first line is 1 and row 0 shows L1, and after L6 the first line is back at 0
// and row 0 shows L4. The added count therefore stays at 3 while the scrolled count reaches 4.
TEST(TermRing, FullRingScrollsOneLineForEachLineFeed)
{
    Ring r(4);
    r.WriteLines("L", 0, 3);  // rows L0 L1 L2, current row 3
    EXPECT_EQ(r.ring.GetRowsScrolled(), 0);
    for (int i = 3; i < 7; ++i) {
        r.WriteLines("L", i, 1);
        // The current row stays the last; the oldest line went.
        EXPECT_EQ(r.ring.GetRow(), 3);
        EXPECT_EQ(r.ring.GetFirstLine(), (i - 2) % 4);
        EXPECT_EQ(r.Row(0), "L" + std::to_string(i - 2));
        EXPECT_EQ(r.Row(2), "L" + std::to_string(i));
        EXPECT_EQ(r.Row(3), "");  // the reused line was blanked
    }
    EXPECT_EQ(r.ring.GetRowsAdded(), 3);
    EXPECT_EQ(r.ring.GetRowsScrolled(), 4);
    // Rows beyond the count come round again, as the view's modulo does.
    EXPECT_EQ(r.Row(4), r.Row(0));
}

TEST(TermRing, LineFeedKeepsTheColumnAndTheWritePositionFollows)
{
    Ring r(10);
    r.Write("ab");
    r.ring.LineFeed();
    r.Write("cd");
    EXPECT_EQ(r.ring.GetRow(), 1);
    EXPECT_EQ(r.ring.GetColumn(), 4);
    // Columns 0 and 1 of row 1 were never written. Both strings get an explicit length, since
    // construction from a plain pointer would stop at the first NUL.
    EXPECT_EQ(std::string(r.ring.GetTermLine(1), 4), std::string("\0\0cd", 4));
    EXPECT_EQ(r.ring.GetWritePos(), 80u + 4u);
}

struct ResizeCase {
    const char* name;
    int32_t lines;     // ring before
    int linesWritten;  // complete lines before the current row
    int32_t newLines;
};

class TermRingResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(TermRingResize, KeepsTheNewestLinesInOrderAndTheCurrentRow)
{
    const ResizeCase& c = GetParam();
    Ring r(c.lines);
    r.WriteLines("line ", 0, c.linesWritten);
    r.Write("current");
    // The row still being written counts as well, so five complete lines occupy six rows.
    const int32_t rowsBefore = r.ring.GetRow() + 1;
    r.hints.clear();

    r.ring.SetTermLines(c.newLines);

    const int32_t kept = std::min(rowsBefore, c.newLines);
    EXPECT_EQ(r.ring.GetLineCount(), c.newLines);
    EXPECT_EQ(r.ring.GetFirstLine(), 0);
    EXPECT_EQ(r.ring.GetRow(), kept - 1);
    EXPECT_EQ(r.ring.GetColumn(), 7);
    EXPECT_EQ(r.ring.GetWritePos(), static_cast<size_t>(kept - 1) * 80 + 7);
    EXPECT_EQ(r.Row(kept - 1), "current");
    for (int32_t i = 0; i + 1 < kept; ++i)
        ASSERT_EQ(r.Row(i), "line " + std::to_string(c.linesWritten - (kept - 1) + i)) << "row " << i;
    // Rows past the kept ones must be blank, as when six rows sit in a ring of 100.
    for (int32_t i = kept; i < c.newLines; ++i)
        ASSERT_EQ(r.Row(i), "") << "row " << i;
    EXPECT_EQ(r.hints, (std::vector<Hint>{{HINT_TERM_RESET, 0, 0, 0}}));

    // Writing goes on where it stood.
    r.Write("!");
    EXPECT_EQ(r.Row(kept - 1), "current!");
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite. ShrinkToOneLine keeps just the current row, so the loop over older lines does
// not run.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermRingResize,
    ::testing::Values(ResizeCase{"ShrinkUnwrapped", 3000, 250, 100}, ResizeCase{"ShrinkWrapped", 300, 700, 100},
                      ResizeCase{"ShrinkWhenAllFit", 3000, 5, 100}, ResizeCase{"GrowWrapped", 100, 340, 3000},
                      ResizeCase{"ShrinkToOneLine", 50, 70, 1}, ResizeCase{"ShrinkFullRingByOne", 20, 40, 19}),
    [](const auto& info) { return std::string(info.param.name); });

// 400 lines in 300 rows scroll 101 times, so the first line is not 0. An unchanged count must
// neither unwrap the ring nor send a reset.
TEST(TermRing, ResizeToTheSameCountChangesNothing)
{
    Ring r(300);
    r.WriteLines("x", 0, 400);
    const int32_t first = r.ring.GetFirstLine();
    r.hints.clear();
    r.ring.SetTermLines(300);
    EXPECT_EQ(r.ring.GetFirstLine(), first);
    EXPECT_TRUE(r.hints.empty());
}

TEST(TermRing, ResizeIsClampedToTheRingBounds)
{
    Ring r(10);
    r.ring.SetTermLines(0);
    EXPECT_EQ(r.ring.GetLineCount(), 1);
    r.ring.SetTermLines(CTermRing::MAX_TERM_LINES + 1);
    EXPECT_EQ(r.ring.GetLineCount(), CTermRing::MAX_TERM_LINES);
}

// Eight lines wrap a ring of five, so the blanking has to reach every line and the first line has
// to return to 0.
TEST(TermRing, ClearBlanksEveryLineAndStartsOver)
{
    Ring r(5);
    r.WriteLines("x", 0, 8);
    r.Write("abc");
    r.ring.ClearTerminal();
    EXPECT_EQ(r.ring.GetFirstLine(), 0);
    EXPECT_EQ(r.ring.GetRow(), 0);
    EXPECT_EQ(r.ring.GetColumn(), 0);
    EXPECT_EQ(r.ring.GetWritePos(), 0u);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.Row(i), "");
    EXPECT_EQ(r.hints.back(), (Hint{HINT_TERM_RESET, 0, 0, 0}));
}

// The code sits in the top byte, the column in the next and the row in the low 16 bits: code 5,
// column 4, row 2999 (0x0BB7) gives 0x05040BB7. The largest code tried, 0x7F, leaves the sign bit
// clear.
TEST(TermHint, PacksCodeColumnAndRow)
{
    struct {
        int32_t code, column, row;
        int32_t packed;
    } cases[] = {
        {HINT_TERM_ROW_REDRAW, 0, 0, 0x01000000},   {HINT_TERM_ROWS_ADDED, 0, 3, 0x02000003},
        {HINT_TERM_SCROLLED, 0, 65535, 0x0400FFFF}, {HINT_TERM_BACKSPACE, 4, 2999, 0x05040BB7},
        {HINT_TERM_CARET, 79, 12, 0x0A4F000C},      {HINT_TERM_ROW, 5, 7, 0x0D050007},
        {HINT_TERM_RESET, 0, 0, 0x0F000000},        {0x7F, 255, 65535, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        const int32_t hint = MakeTermHint(c.code, c.column, c.row);
        EXPECT_EQ(hint, c.packed);
        EXPECT_TRUE(IsTermHint(hint));
        EXPECT_EQ(TermHintCode(hint), c.code);
        EXPECT_EQ(TermHintColumn(hint), c.column);
        EXPECT_EQ(TermHintRow(hint), c.row);
    }
    // The numbered hints are never taken for terminal hints.
    for (int32_t other : {0, HINT_ITEM_UPDATED, HINT_IDLE_UPDATE, HINT_EVENTLOG, HINT_EVENTLOG + 3})
        EXPECT_FALSE(IsTermHint(other)) << other;
}

// Only 16 bits of the row fit in the hint, so 70000 arrives there as 70000 - 65536 = 4464 and the
// full row travels in the value. The two letters and the carriage return together produce a single
// hint.
TEST(TermHint, RowBeyondSixteenBitsTravelsWholeAsTheValue)
{
    Ring r(CTermRing::MAX_TERM_LINES);
    for (int i = 0; i < 70000; ++i)
        r.ring.NewTermLine();
    r.hints.clear();
    r.Write("ab");
    r.ring.CarriageReturn();
    ASSERT_EQ(r.hints.size(), 1u);
    EXPECT_EQ(r.hints[0].row, 70000 & 0xFFFF);
    EXPECT_EQ(r.hints[0].value, 70000);
}

// A timer call with nothing pending sends nothing. The conversion leaves one tick pending; the
// first timer call reports column 3 and uses it up, so the second stays silent.
TEST(TermRing, CaretTickIsSentOncePerConversion)
{
    Ring r(10);
    r.ring.OnCaretTimer();
    EXPECT_TRUE(r.hints.empty());
    r.ring.BeginConversion(false);
    r.Write("abc");
    r.ring.EndConversion();
    r.hints.clear();
    EXPECT_TRUE(r.ring.IsCaretTickPending());
    r.ring.OnCaretTimer();
    r.ring.OnCaretTimer();
    EXPECT_EQ(r.hints, (std::vector<Hint>{{HINT_TERM_CARET, 3, 0, 0}}));
    EXPECT_FALSE(r.ring.IsCaretTickPending());
}

// The stored form of the terminal block.
std::vector<uint8_t> Store(CTermRing& ring)
{
    CArchive ar = CArchive::ForStoring();
    ring.Serialize(ar);
    return ar.TakeBytes();
}

TEST(TermRingFile, StoresTheRowsUpToTheCurrentOneOldestFirst)
{
    Ring r(3);
    r.WriteLines("L", 0, 4);  // wrapped: L1 L2 L3, current row 2 blank
    r.Write("now");
    const std::vector<uint8_t> bytes = Store(r.ring);
    // Twelve header bytes come first, ending in the row count as a little-endian 32-bit number,
    // then 80 bytes for each row. The rows start at bytes 12, 92 and 172, and NULs pad them after
    // their text.
    ASSERT_EQ(bytes.size(), 12u + 3 * 80);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 3, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12]), 2), "L2");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12 + 80]), 2), "L3");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12 + 160]), 3), "now");
    EXPECT_EQ(bytes[12 + 160 + 3], 0);
}

TEST(TermRingFile, ReadsBackUnwrappedWithTheSameRows)
{
    Ring r(5);
    r.WriteLines("L", 0, 9);
    r.Write("tail");
    const std::vector<uint8_t> bytes = Store(r.ring);

    Ring loaded(CTermRing::DEFAULT_TERM_LINES);
    // The stored block has neither the cursor column nor the ring size, so these values must be
    // set before Serialize reads the lines.
    loaded.ring.RestoreValues(r.ring.GetLineCount(), r.ring.GetRow(), r.ring.GetColumn());
    CArchive in = CArchive::ForLoading(bytes);
    loaded.ring.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(loaded.ring.GetLineCount(), 5);
    EXPECT_EQ(loaded.ring.GetFirstLine(), 0);
    EXPECT_EQ(loaded.ring.GetRow(), 4);
    EXPECT_EQ(loaded.ring.GetColumn(), 4);
    EXPECT_EQ(loaded.ring.GetWritePos(), 4u * 80 + 4);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.Row(i), r.Row(i)) << "row " << i;
    loaded.Write("!");
    EXPECT_EQ(loaded.Row(4), "tail!");
}

// Six complete lines and the blank current row make seven stored rows. The block's count overrides
// the restored 4, and the current row ends on the last stored row, 6.
TEST(TermRingFile, MoreStoredLinesThanTheCountGrowTheRing)
{
    Ring r(8);
    r.WriteLines("L", 0, 6);
    const std::vector<uint8_t> bytes = Store(r.ring);  // 7 rows

    CTermRing loaded;
    loaded.RestoreValues(4, 6, 0);  // the values say 4 lines
    CArchive in = CArchive::ForLoading(bytes);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetLineCount(), 7);
    EXPECT_EQ(loaded.GetRow(), 6);
    EXPECT_EQ(std::string(loaded.GetTermLine(5), 2), "L5");
}

TEST(TermRingFile, DamagedValuesAndBlocksAreRefusedOrKeptInside)
{
    CTermRing ring;
    // A negative line count falls back to the default of 3000 rather than to 1, as SetTermLines
    // does with 0. The row is then limited to 2999 and the column to 79.
    ring.RestoreValues(-5, 99999, 300);
    EXPECT_EQ(ring.GetLineCount(), CTermRing::DEFAULT_TERM_LINES);
    EXPECT_EQ(ring.GetRow(), CTermRing::DEFAULT_TERM_LINES - 1);
    EXPECT_EQ(ring.GetColumn(), 79);

    // A count of lines that the file cannot hold.
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0x7F};
    // The header announces 0x7FFFFFFF rows while only two rows of data follow.
    bytes.resize(bytes.size() + 160, 'x');
    CArchive in = CArchive::ForLoading(bytes);
    EXPECT_THROW(ring.Serialize(in), CArchiveException);
    // This block ends inside its second 32-bit field, before any row count.
    CArchive cut = CArchive::ForLoading({0, 0, 0, 0, 0xAA});
    EXPECT_THROW(ring.Serialize(cut), CArchiveException);
}

}  // namespace
