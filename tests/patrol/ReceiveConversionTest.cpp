/*
 * Exercises the conversion of received bytes, which feeds three places at once: the terminal ring
 * that is shown, the text passed on to the engine, and the raw log. Terminal joins a ring and a
 * conversion and records what reaches the hooks, so a test sends blocks through Receive and then
 * compares rows, caret, output and view hints. State lives on between blocks: half of a
 * double-byte character or of a telnet command waits for the next one. Local text takes the same
 * way to the screen and the log but skips the filter, the answers and the output.
 */
#include "patrol/ReceiveConversion.h"

#include "framework/Hints.h"
#include "patrol/RawLog.h"
#include "store/TermRing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A view hint unpacked into its parts, so that whole sequences of hints can be compared. For the
// codes that count rows, the row field holds the count.
struct Hint {
    int32_t code, column, row;
    bool operator==(const Hint&) const = default;
};

// Lets GoogleTest print a hint readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Hint& h)
{
    return os << "{" << h.code << ", " << h.column << ", " << h.row << "}";
}

// A terminal of its own: the ring, the conversion and what reached the hooks.
struct Terminal {
    // Declared before the conversion, which is built on this ring; members are initialised in the
    // order of their declaration.
    CTermRing ring;
    CReceiveConversion conversion;
    std::vector<Hint> hints;
    int bells = 0;
    int transfers = 0;
    std::string sent;
    // Set to false to let sendBytes report a failure; the bytes are recorded all the same.
    bool sendWorks = true;

    explicit Terminal(int32_t lines = 3000, CRawLog* log = nullptr) : ring(lines), conversion(ring, log)
    {
        // The hooks and the view update capture this, so a Terminal has to stay where it was made
        // and must not be copied or moved.
        ring.SetViewUpdate([this](int32_t hint, int32_t) {
            hints.push_back({TermHintCode(hint), TermHintColumn(hint), TermHintRow(hint)});
        });
        ReceiveHooks hooks;
        hooks.bell = [this] { ++bells; };
        hooks.sendBytes = [this](const uint8_t* data, size_t size) {
            sent.append(reinterpret_cast<const char*>(data), size);
            return sendWorks;
        };
        hooks.startTransfer = [this] { ++transfers; };
        conversion.SetHooks(std::move(hooks));
    }
    void SetFilter(std::function<int(uint8_t)> filter)
    {
        // Hands over a new set of hooks without a bell, and its sendBytes reports success whatever
        // sendWorks says.
        ReceiveHooks hooks;
        hooks.telnetFilter = std::move(filter);
        hooks.sendBytes = [this](const uint8_t* data, size_t size) {
            sent.append(reinterpret_cast<const char*>(data), size);
            return true;
        };
        hooks.startTransfer = [this] { ++transfers; };
        conversion.SetHooks(std::move(hooks));
    }
    // One received block through the receive path's output.
    std::string Receive(const std::string& block, size_t cap = CReceiveConversion::RECEIVE_OUTPUT_SIZE)
    {
        // One byte longer than the conversion is told, and filled with '#', so a write past the
        // bound shows up in the last byte. The closing 0 is expected just when the output is
        // shorter than the bound; a full buffer has none.
        std::vector<char> out(cap + 1, '#');
        const size_t n = conversion.ConvertReceived(out.data(), cap, block.data(), block.size());
        EXPECT_LE(n, cap);
        if (n < cap) {
            EXPECT_EQ(out[n], '\0') << "the output ends with a 0 when room remains";
        }
        EXPECT_EQ(out[cap], '#') << "nothing written beyond the buffer";
        return std::string(out.data(), n);
    }
    std::string Row(int32_t row) const
    {
        // Cells never written hold 0 and are trimmed from the end, while blanks stay: "abcde"
        // after a backspace reads "abcd " with its space. In an unused row find_last_not_of gives
        // npos, npos + 1 is 0, and the text comes out empty.
        std::string text(ring.GetTermLine(row), CTermRing::TERM_COLUMNS);
        text.erase(text.find_last_not_of('\0') + 1);
        return text;
    }
};

struct ControlCase {
    const char* name;
    std::string input;
    std::string row0;     // row 0 afterwards
    std::string output;   // the engine's text
    int32_t row, column;  // the caret afterwards
};

class ReceiveControlBytes : public ::testing::TestWithParam<ControlCase> {};

// Each case gets a terminal of its own, so the caret starts at row 0, column 0 with no byte
// pending.
TEST_P(ReceiveControlBytes, ShowAndPassOnAsTheTerminalDoes)
{
    const ControlCase& c = GetParam();
    Terminal t;
    EXPECT_EQ(t.Receive(c.input), c.output);
    EXPECT_EQ(t.Row(0), c.row0);
    EXPECT_EQ(t.ring.GetRow(), c.row);
    EXPECT_EQ(t.ring.GetColumn(), c.column);
}

// A row has 80 columns. A tab from column 77 fills 77 to 79 and the "z" opens row 1, leaving the
// caret at 1. A backspace is passed on to the engine when it moves the caret, but at column 0 it
// vanishes from the output too. The case with a zero byte needs its length of 7 given, or the
// string would end there; literals are split before "b" because it would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveControlBytes,
    ::testing::Values(
        ControlCase{"CarriageReturnOverwrites", "abc\rx", "xbc", "abc\rx", 0, 1},
        ControlCase{"CrLfStartsTheNextRow", "ab\r\n", "ab", "ab\r\n", 1, 0},
        ControlCase{"BackspaceBlanksTheColumnBefore", "abcde\b", "abcd ", "abcde\b", 0, 4},
        ControlCase{"BackspaceAtColumnZeroDoesNothing", "\b", "", "", 0, 0},
        ControlCase{"BackspaceThenOverwrite", "ab\bc", "ac", "ab\bc", 0, 2},
        ControlCase{"TabToTheNextMultipleOfEight", "a\tb", "a       b", "a\tb", 0, 9},
        ControlCase{"TabAtAStopMovesAFullStop", "\t\tx", std::string(16, ' ') + "x", "\t\tx", 0, 17},
        ControlCase{"TabAtColumn77FillsToTheRowEndOnly", std::string(77, 'a') + "\tz",
                    std::string(77, 'a') + "   ", std::string(77, 'a') + "\tz", 1, 1},
        ControlCase{"EscapeIsDroppedItsParametersShown", "\x1b[2J\x1b[0m!", "[2J[0m!", "[2J[0m!", 0, 7},
        ControlCase{"OtherControlBytesDropped", std::string("a\x01\x02\x00\x0c\x1f" "b", 7), "ab", "ab", 0, 2},
        ControlCase{"BellShowsNothing", "a\x07" "b", "ab", "ab", 0, 2},
        ControlCase{"EnqInTheMiddleIsDropped", "a\x05" "b", "ab", "ab", 0, 2},
        ControlCase{"DeleteAndHighBytesArePrinted", "\x7f\xa0\xb1\xfd", "\x7f\xa0\xb1\xfd", "\x7f\xa0\xb1\xfd", 0,
                    4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveConversion, BellGoesToTheStatusLine)
{
    Terminal t;
    t.Receive("\x07\x07");
    EXPECT_EQ(t.bells, 2);
}

// The lone lead byte 0x82 is held in the ring and appears neither on screen nor in the output, so
// the column stays at 2. The next block's 0xA2 completes it, and both bytes leave with that block.
TEST(ReceiveConversion, DoubleByteCharacterSplitBetweenBlocksIsShownWhole)
{
    Terminal t;
    // "あい" in Shift-JIS, cut inside the second character.
    EXPECT_EQ(t.Receive("\x82\xA0\x82"), "\x82\xA0");
    EXPECT_EQ(t.ring.GetPendingLead(), 0x82);
    EXPECT_EQ(t.ring.GetColumn(), 2);
    EXPECT_EQ(t.Receive("\xA2!"), "\x82\xA2!");
    EXPECT_EQ(t.Row(0), "\x82\xA0\x82\xA2!");
    EXPECT_EQ(t.ring.GetPendingLead(), 0);
}

// The 79 letters fill columns 0 to 78, which leaves one cell where two are needed. The pair goes
// to row 1 and column 79 stays empty, but the output gets no line break for this move.
TEST(ReceiveConversion, DoubleByteCharacterAtColumn79MovesToTheNextRow)
{
    Terminal t;
    const std::string text = std::string(79, 'a') + "\x88\x9F";  // a trail byte in the lead range
    EXPECT_EQ(t.Receive(text), text);
    EXPECT_EQ(t.Row(0), std::string(79, 'a'));
    EXPECT_EQ(t.Row(1), "\x88\x9F");
    EXPECT_EQ(t.ring.GetColumn(), 2);
}

// A byte that cannot be a second byte drops the waiting lead and is then handled for itself: the
// CR still ends its line and the space is still printed. In the third case the last 0x82 is still
// waiting when the block ends, so it is in neither the row nor the output.
TEST(ReceiveConversion, LeadByteWithoutItsSecondByteIsDroppedAndTheLineStillEnds)
{
    struct {
        std::string input, output, row0, row1;
    } cases[] = {
        {"ab\x82\r\ncd", "ab\r\ncd", "ab", "cd"},
        {"\x82 x", " x", " x", ""},
        {"\x82\x82\x82", "\x82\x82", "\x82\x82", ""},  // 0x82 is a trail byte too: one pair, then a lead
    };
    for (const auto& c : cases) {
        Terminal t;
        EXPECT_EQ(t.Receive(c.input), c.output) << c.input;
        EXPECT_EQ(t.Row(0), c.row0) << c.input;
        EXPECT_EQ(t.Row(1), c.row1) << c.input;
    }
}

// The answer is the five bytes DLE + + DLE 0, sent before the transfer starts. Being the block's
// last byte is what makes ENQ count: with an "x" behind it, nothing is sent or started.
TEST(ReceiveConversion, EnqAtTheEndOfABlockAnswersAndStartsTheTransfer)
{
    Terminal t;
    EXPECT_EQ(t.Receive("ready\x05"), "ready");
    EXPECT_EQ(t.Row(0), "ready");
    EXPECT_EQ(t.sent, std::string("\x10++\x10" "0"));
    EXPECT_EQ(t.transfers, 1);

    Terminal mid;
    mid.Receive("\x05x");
    EXPECT_EQ(mid.sent, "");
    EXPECT_EQ(mid.transfers, 0);

    Terminal lost;
    lost.sendWorks = false;
    lost.Receive("\x05");
    // The failing hook was still offered all five bytes; its false result is what holds the
    // transfer back.
    EXPECT_EQ(lost.sent.size(), 5u);
    EXPECT_EQ(lost.transfers, 0) << "no transfer without the answer";
}

TEST(ReceiveConversion, TelnetCommandsAreRemovedAndIacIacIsOneFF)
{
    Terminal t;
    // A filter that knows the three-byte commands and IAC IAC, as the telnet
    // protocol's filter answers them.
    int state = 0;
    // The state is kept outside the filter, so a command begun in one block goes on in the next.
    // State 1 follows an IAC, and state 2 waits for the option byte after the command byte.
    t.SetFilter([&state](uint8_t b) {
        if (state == 0 && b != 0xFF)
            return RECV_FILTER_DATA;
        if (state == 0) {
            state = 1;
            return RECV_FILTER_DROP;
        }
        if (state == 1 && b == 0xFF) {
            state = 0;
            // A doubled IAC stands for one data byte 0xFF. It has a result of its own, and the
            // checks below show the effect: the engine gets the byte, the screen does not show it.
            return RECV_FILTER_DATA_FF;
        }
        state = state == 1 ? 2 : 0;
        return RECV_FILTER_DROP;
    });
    // The block ends on an IAC, leaving the filter in state 1. The next block's 0xFD and 0x03
    // finish that command, so just "d" comes through.
    EXPECT_EQ(t.Receive("a\xFF\xFB\x01" "b\xFF\xFF" "c\xFF"), "ab\xFF" "c");
    EXPECT_EQ(t.Row(0), "abc");
    // The command split between blocks.
    EXPECT_EQ(t.Receive("\xFD\x03" "d"), "d");
    EXPECT_EQ(t.Row(0), "abcd");
}

// The bound limits what the engine gets and never what is shown.
TEST(ReceiveConversion, OutputStopsAtItsBoundWhileTheScreenGoesOn)
{
    Terminal t;
    EXPECT_EQ(t.Receive("abcdef", 3), "abc");
    EXPECT_EQ(t.Row(0), "abcdef");
    // A pair goes in whole or not at all.
    Terminal pair;
    // After "ab" one byte of room is left. The pair needs two and is skipped, and the single "c"
    // behind it still fits, which gives "abc".
    EXPECT_EQ(pair.Receive("ab\x82\xA0" "c", 3), "abc");
    EXPECT_EQ(pair.Row(0), "ab\x82\xA0" "c");
    Terminal none;
    // With a size of 0 the buffer may be null: not even the closing 0 is written.
    EXPECT_EQ(none.conversion.ConvertReceived(nullptr, 0, "xy", 2), 0u);
    EXPECT_EQ(none.Row(0), "xy");
}

// The column in a hint is the leftmost one changed: 0 for "abc", 3 for "de" written behind it. The
// backspace then moves the caret from 5 to 4 and has a code of its own.
TEST(ReceiveConversion, RowHintsSayWhichRowChangedFromWhichColumn)
{
    Terminal t;
    t.Receive("abc");
    EXPECT_EQ(t.hints, (std::vector<Hint>{{HINT_TERM_ROW, 0, 0}}));
    EXPECT_TRUE(t.ring.IsCaretTickPending());

    t.hints.clear();
    t.Receive("de");
    EXPECT_EQ(t.hints, (std::vector<Hint>{{HINT_TERM_ROW, 3, 0}}));

    t.hints.clear();
    t.Receive("\b");
    EXPECT_EQ(t.hints, (std::vector<Hint>{{HINT_TERM_BACKSPACE, 4, 0}}));

    t.hints.clear();
    // Receiving leaves a caret tick pending; the timer turns it into a caret hint at the present
    // position.
    t.ring.OnCaretTimer();
    EXPECT_EQ(t.hints, (std::vector<Hint>{{HINT_TERM_CARET, 4, 0}}));
}

// The caret stood at column 3 when the block began, yet the CR took the writing back to the start,
// so the hint has to say 0 or the view would keep the old "a".
TEST(ReceiveConversion, RowRewrittenAfterACarriageReturnInALaterBlockIsHinted)
{
    Terminal t;
    t.Receive("abc");
    t.hints.clear();
    t.Receive("\rx");
    EXPECT_EQ(t.Row(0), "xbc");
    EXPECT_EQ(t.hints, (std::vector<Hint>{{HINT_TERM_ROW, 0, 0}}));
}

TEST(ReceiveConversion, ManyRowsAddedSwitchToTheRedrawCodeAndAreCounted)
{
    Terminal t;
    t.Receive("a\r\nb\r\nc\r\nd");
    EXPECT_EQ(t.hints, (std::vector<Hint>{
                           {HINT_TERM_ROW, 0, 0},         // at the first CR, no row added yet
                           {HINT_TERM_ROW, 0, 1},         // one row added
                           {HINT_TERM_ROW_REDRAW, 0, 2},  // two rows added
                           {HINT_TERM_ROWS_ADDED, 0, 3},
                           {HINT_TERM_ROW, 0, 3},  // the end of the block, counters cleared
                       }));
}

// The first block leaves the caret on the empty row 2, the last of three. The three line feeds
// that follow then scroll one row each, which leaves "4", "5" and an empty row, and the last hint
// carries the count of 3.
TEST(ReceiveConversion, ScrollingIsCountedOnceTheRingIsFull)
{
    Terminal t(3);
    t.Receive("1\r\n2\r\n");
    t.hints.clear();
    t.Receive("3\r\n4\r\n5\r\n");
    EXPECT_EQ(t.Row(0), "4");
    EXPECT_EQ(t.Row(1), "5");
    EXPECT_EQ(t.Row(2), "");
    ASSERT_GE(t.hints.size(), 2u);
    EXPECT_EQ(t.hints[t.hints.size() - 1], (Hint{HINT_TERM_SCROLLED, 0, 3}));
}

TEST(ReceiveConversion, LocalTextIsShownButNotFilteredAnsweredOrPassedOn)
{
    Terminal t;
    int filtered = 0;
    t.SetFilter([&filtered](uint8_t) {
        ++filtered;
        return RECV_FILTER_DATA;
    });
    t.Receive("x\x82");  // a received character waits for its second byte
    // The "x" and the lead byte went through the filter, so the count starts again for the local
    // text.
    filtered = 0;
    // The 17 bytes are the 14 of the bracketed text, CR, LF and an ENQ. That ENQ is the last byte,
    // where a received one would start a transfer.
    t.conversion.ShowLocalText("[Sent do ECHO]\r\n\x05", 17);
    EXPECT_EQ(filtered, 0);
    EXPECT_EQ(t.transfers, 0);
    EXPECT_EQ(t.Row(0), "x[Sent do ECHO]");
    EXPECT_EQ(t.ring.GetPendingLead(), 0x82);
    // The lead byte waited through the local text without being joined to its bytes, and the pair
    // now appears on the row below.
    EXPECT_EQ(t.Receive("\xA0"), "\x82\xA0");
    EXPECT_EQ(t.Row(1), "\x82\xA0");
}

TEST(ReceiveConversion, LocalTextFromInsideTheFilterKeepsTheBlocksHints)
{
    Terminal t;
    // The telnet filter logs a negotiation while the block is being converted.
    t.SetFilter([&t](uint8_t b) {
        // The '@' stands between the two bytes of a character and could itself be a valid second
        // byte. The filter runs before bytes are paired, so the character still comes out whole.
        if (b != '@')
            return RECV_FILTER_DATA;
        const char line[] = "[Recv will ECHO]\r\n";
        t.conversion.ShowLocalText(line, sizeof line - 1);
        return RECV_FILTER_DROP;
    });
    EXPECT_EQ(t.Receive("one\r\ntwo\r\n\x82@\xA0" "z"), "one\r\ntwo\r\n\x82\xA0z");
    EXPECT_EQ(t.Row(0), "one");
    EXPECT_EQ(t.Row(1), "two");
    EXPECT_EQ(t.Row(2), "[Recv will ECHO]");
    EXPECT_EQ(t.Row(3), "\x82\xA0z");
    int32_t added = 0;
    // The count may be spread over several hints, so they are added up: "one", "two" and the local
    // line make 3 rows. A nested call that cleared the block's counters would lose some of them.
    for (const Hint& h : t.hints)
        if (h.code == HINT_TERM_ROWS_ADDED)
            added += h.row;
    EXPECT_EQ(added, 3) << "every row added is reported once";
    EXPECT_EQ(t.hints.back(), (Hint{HINT_TERM_ROW, 0, 3}));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log takes converted text: the control byte 0x01 and the ENQ are left out, and the lead byte
// 0x82 is written after the local text, together with the second byte that completes it. The empty
// block adds nothing.
TEST(ReceiveConversion, RawLogRecordsExactlyTheOutputAndTheLocalTexts)
{
    std::string tmpl = (fs::temp_directory_path() / "velumin-recvlog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path folder = tmpl;
    // Made before the terminal, whose conversion is given a pointer to it, so it is destroyed
    // after it.
    CRawLog log;
    log.SetLogPath(folder.string() + "/");
    ASSERT_TRUE(log.OpenLog());
    Terminal t(3000, &log);
    t.Receive("a\x01" "b\r\n\x82");
    t.conversion.ShowLocalText("[x]\r\n", 5);
    t.Receive("\xA0\x05");
    t.Receive("");
    log.CloseLog();
    EXPECT_EQ(ReadFile(folder / "KAVEX.LOG"), "ab\r\n[x]\r\n\x82\xA0");
    fs::remove_all(folder);
}

}  // namespace
