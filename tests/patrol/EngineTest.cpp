#include "FakeUiSide.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/StringMatcher.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Generous against sanitizers and a loaded machine: the short gaps of the scripts
// are tens of milliseconds, the quiet times that must not pass are seconds.
constexpr uint32_t SHORT_IDLE = 100;
// Thirty times as long as SHORT_IDLE, so a second arrival scripted 20 ms after a prompt still
// falls inside the quiet time on a slow machine.
constexpr uint32_t LONG_IDLE = 3000;
// Lies below the default receive time-out of 20000 ms and the 60000 ms quiet time used further
// down. A wait that ran out its time instead of being cut short therefore exceeds this limit.
constexpr uint32_t AT_ONCE_LIMIT = 10000;

// One block with the UI side and the patrol attached to it. Both work on the block, and the patrol
// also keeps a plain pointer to the UI side, so the block must outlive both and the UI side must
// outlive the patrol.
struct Engine {
    HostSessionBlock block;
    std::unique_ptr<FakeUiSide> ui;
    std::unique_ptr<CAutoPatrol> patrol;

    explicit Engine(uint32_t idle = SHORT_IDLE, uint32_t timeout = 20000)
    {
        block.BeginPatrol();
        ui = std::make_unique<FakeUiSide>(block);
        patrol = std::make_unique<CAutoPatrol>(&block, ui.get());
        // Set last, so that these values stand whatever BeginPatrol and the two constructors left
        // in the block.
        block.m_dwIdleTime = idle;
        block.m_dwRecvTimeout = timeout;
    }
    ~Engine()
    {
        // The patrol goes first because it holds the raw pointer to the UI side. Some tests reset
        // it earlier themselves to end the patrol, and then this reset does nothing.
        patrol.reset();
        ui.reset();
    }
};

struct Arrival {
    std::string text;
    uint32_t gapMs = 0;  // sleep before it
    // Without the drain two arrivals could lie in the buffer together and be scanned as one, and a
    // case about a match split between arrivals would no longer test the split.
    bool drainFirst = true;  // let the engine consume what came before
};

// One row of the matching table. The expected result is the index of the string that matched,
// counted from 0, or a negative status. The captured text is compared only when capture is set,
// and the text left over only after a match.
struct MatchCase {
    const char* name;
    std::vector<const char*> strings;
    std::vector<bool> prompts;
    bool capture;
    std::vector<Arrival> arrivals;
    uint32_t idle;
    uint32_t timeout;
    int expected;
    std::string capturedText;
    std::string left;  // what stays for the next wait
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::vector<MatchCase> MatchCases()
{
    // One byte more than the 59999 the capture cases expect to be kept. With "EN" behind it and
    // "D!" in the next arrival, the E and N never entered the full capture, so cutting the match
    // off must not take any of the kept bytes away.
    const std::string big(60000, 'a');
    // A plain string matches as soon as its last byte arrives, a prompt only when the quiet time
    // passes after it. In the second row " x" follows "FORUM>" after 20 ms, well inside 3000 ms,
    // so the prompt is dropped and becomes ordinary captured text. "END" then matches with index 1
    // and "!" stays for the next wait.
    return {
        {"prompt split across arrivals", {"FORUM>"}, {true}, true,
         {{"\r\nFOR"}, {"UM>"}}, SHORT_IDLE, 20000, 0, "\r\n", ""},
        {"prompt followed by more text within the quiet time does not match", {"FORUM>", "END"}, {true, false}, true,
         {{"FORUM>"}, {" x\r\nEND!", 20}}, LONG_IDLE, 20000, 1, "FORUM> x\r\n", "!"},
        {"more> with a blank and a letter after it keeps waiting", {"\r\nmore>"}, {true}, false,
         {{"page\r\nmore>"}, {" a", 20}}, LONG_IDLE, 300, PATROL_RECV_TIMEOUT, "", ""},
        {"prompt then silence matches", {"\r\nmore>"}, {true}, true,
         {{"page 1\r\nmore>"}}, SHORT_IDLE, 20000, 0, "page 1", ""},
        {"overlapping prefixes in one arrival", {"aab"}, {false}, true,
         {{"aaabXYZ"}}, SHORT_IDLE, 20000, 0, "a", "XYZ"},
        {"overlapping prefixes byte by byte", {"aab"}, {false}, true,
         {{"a"}, {"a"}, {"a"}, {"bXYZ"}}, SHORT_IDLE, 20000, 0, "a", "XYZ"},
        {"same last byte, longer string given first", {"xyz", "yz"}, {false, false}, true,
         {{"..xyz!"}}, SHORT_IDLE, 20000, 0, "..", "!"},
        {"same last byte, shorter string given first", {"yz", "xyz"}, {false, false}, true,
         {{"..xyz!"}}, SHORT_IDLE, 20000, 0, "..x", "!"},
        {"two prompts end the text, first given wins", {"N)>", "CCS(N)>"}, {true, true}, false,
         {{"\r\nCCS(N)>"}}, SHORT_IDLE, 20000, 0, "", ""},
        {"a string at once wins over a prompt before it", {"more>", "DONE"}, {true, false}, false,
         {{"more>DONE tail"}}, SHORT_IDLE, 20000, 1, "", " tail"},
        {"an empty string is passed over", {"", "ok"}, {false, false}, false,
         {{"ok"}}, SHORT_IDLE, 20000, 1, "", ""},
        {"an empty prompt never matches", {""}, {true}, false,
         {{"abc"}}, SHORT_IDLE, 300, PATROL_RECV_TIMEOUT, "", ""},
        {"capture cut when the match began in an earlier arrival", {"\r\nEND"}, {false}, true,
         {{"line1\r\nline2\r\nE"}, {"ND tail"}}, SHORT_IDLE, 20000, 0, "line1\r\nline2", " tail"},
        {"capture stops at its limit", {"END"}, {false}, true,
         {{Repeat('x', 70000) + "END!"}}, SHORT_IDLE, 20000, 0, Repeat('x', 59999), "!"},
        {"capture at its limit keeps its text when the match began earlier", {"END"}, {false}, true,
         {{big + "EN"}, {"D!"}}, SHORT_IDLE, 20000, 0, Repeat('a', 59999), "!"},
        {"prompt capture at its limit keeps its text", {"FORUM>"}, {true}, true,
         {{big + "FOR"}, {"UM>"}}, SHORT_IDLE, 20000, 0, Repeat('a', 59999), ""},
        {"an arrival larger than the buffer is scanned in order", {"END"}, {false}, true,
         {{Repeat('z', 100000) + "END"}}, SHORT_IDLE, 20000, 0, Repeat('z', 59999), ""},
        {"bytes compare exactly", {"Forum>"}, {false}, false,
         {{"FORUM>"}}, SHORT_IDLE, 300, PATROL_RECV_TIMEOUT, "", ""},
    };
}

class MatchingRules : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchingRules, Table)
{
    const MatchCase& c = GetParam();
    Engine e(c.idle, c.timeout);
    // These calls come before the wait starts, so they only script the UI side. A drain carried
    // out right here would wait for an engine that has not begun to read.
    for (const Arrival& a : c.arrivals) {
        if (a.drainFirst)
            e.ui->Drain();
        if (a.gapMs)
            e.ui->Sleep(a.gapMs);
        e.ui->Append(a.text);
    }
    std::vector<bool> prompts = c.prompts;
    // A vector of bool packs its bits and has no bool array to hand out, so the flags are copied
    // into a plain one. Its size limits a row to ten strings.
    bool flags[10] = {};
    for (size_t i = 0; i < prompts.size(); ++i)
        flags[i] = prompts[i];
    // A marker that shows both ways of going wrong: a capturing wait must replace the old content,
    // and a wait without capture must not touch the string.
    std::string captured = "stale";
    const int r = e.patrol->WaitForStrings(static_cast<int>(c.strings.size()), c.strings.data(), flags, c.capture,
                                           &captured);
    // The script must be through before the leftover text is compared, otherwise an arrival still
    // to come could change it.
    ASSERT_TRUE(e.ui->Finish());
    EXPECT_EQ(r, c.expected);
    if (c.capture) {
        EXPECT_EQ(captured, c.capturedText);
    } else {
        EXPECT_EQ(captured, "stale");
    }
    if (c.expected >= 0) {
        EXPECT_EQ(e.block.PeekReceived(), c.left);
    }
    // A negative result and the status word have to agree, and a match must leave the status at
    // PATROL_OK.
    EXPECT_EQ(e.block.GetStatus(), c.expected < 0 ? c.expected : PATROL_OK);
}

INSTANTIATE_TEST_SUITE_P(Engine, MatchingRules, ::testing::ValuesIn(MatchCases()),
                         [](const auto& info) {
                             // Test names may not contain blanks or punctuation, so every
                             // character that is not a letter or digit becomes an underscore:
                             // "more> with" turns into "more__with". Two rows whose names differ
                             // only in such characters would collide.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// The fallback after a broken partial match against the plain definition: the
// longest prefix of the string that ends the text scanned so far.
TEST(StringMatcher, AgreesWithBruteForceOnRandomText)
{
    // The seed is fixed, so a failing round fails again with the same strings. The texts use only
    // the letters a and b, which makes broken partial matches and overlapping prefixes frequent.
    std::mt19937 rng(12345);
    auto randomText = [&](size_t n, int letters) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + rng() % letters);
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + static_cast<int>(rng() % 4);
        std::vector<std::string> strings;
        const char* ptrs[4];
        bool prompts[4];
        for (int j = 0; j < count; ++j) {
            // Lengths run from 0 to 5, so empty strings turn up too. They must never match.
            strings.push_back(randomText(rng() % 6, 2));
            prompts[j] = rng() % 3 == 0;
        }
        // The pointers are taken only after all strings are in the vector. A push_back can move
        // the earlier strings, and the characters of a short string may lie inside the string
        // object itself, so pointers taken in the loop above could dangle.
        for (int j = 0; j < count; ++j)
            ptrs[j] = strings[j].c_str();
        CStringMatcher m;
        m.Setup(count, ptrs, prompts);
        const std::string text = randomText(200, 2);

        std::string history;
        int expected = CStringMatcher::NO_MATCH;
        // Without a match the scan has to use up the whole text, so the expected count starts at
        // its full length.
        size_t expectedAt = text.size();
        for (size_t i = 0; i < text.size() && expected == CStringMatcher::NO_MATCH; ++i) {
            history += text[i];
            // Going through the strings in the given order lets the first one win when several end
            // at the same byte. Prompts are left out because Scan does not report them; only their
            // position is checked further down.
            for (int j = 0; j < count && expected == CStringMatcher::NO_MATCH; ++j) {
                const std::string& s = strings[j];
                if (!prompts[j] && !s.empty() && history.size() >= s.size() &&
                    history.compare(history.size() - s.size(), s.size(), s) == 0) {
                    expected = j;
                    // The count includes the last byte of the match: "ab" in "aab" ends at index
                    // 2, so 3 bytes are used.
                    expectedAt = i + 1;
                }
            }
        }
        // Feed in random chunks; the state must carry over between them.
        size_t at = 0, consumedTotal = 0;
        int got = CStringMatcher::NO_MATCH;
        while (at < text.size() && got == CStringMatcher::NO_MATCH) {
            const size_t n = std::min(text.size() - at, static_cast<size_t>(1 + rng() % 7));
            size_t used = 0;
            got = m.Scan(text.data() + at, n, used);
            // Scan stops behind a match, so it may use less than the chunk. The read position
            // moves on by the whole chunk all the same, which does no harm because a match ends
            // the loop.
            consumedTotal += used;
            at += n;
        }
        ASSERT_EQ(got, expected) << "round " << round;
        ASSERT_EQ(consumedTotal, expectedAt) << "round " << round;
        if (got == CStringMatcher::NO_MATCH) {
            for (int j = 0; j < count; ++j) {
                size_t longest = 0;
                // Tries the longest possible prefix first and stops at the first that fits. For
                // "aab" after a text ending in "aaa" the answer is 2: the third a breaks nothing,
                // since the last two still begin the string. A prompt may stand at its full length
                // here.
                for (size_t k = std::min(strings[j].size(), history.size()); k > 0 && longest == 0; --k) {
                    if (history.compare(history.size() - k, k, strings[j], 0, k) == 0)
                        longest = k;
                }
                ASSERT_EQ(m.Position(j), longest) << "round " << round << " string " << j;
            }
        }
    }
}

TEST(EngineTimeouts, InfiniteReceiveTimeoutNeverTimesOut)
{
    Engine e(SHORT_IDLE, INFINITE_WAIT);
    // The silence is four times the quiet time of this engine, so neither that nor a time-out may
    // end the wait before the text comes.
    e.ui->Sleep(400);
    e.ui->Append("go");
    EXPECT_EQ(e.patrol->WaitFor1("go", false), 0);
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
}

TEST(EngineTimeouts, SilenceSetsReceiveTimeout)
{
    Engine e(SHORT_IDLE, 100);
    EXPECT_EQ(e.patrol->WaitFor1("never", false), PATROL_RECV_TIMEOUT);
    EXPECT_EQ(e.block.GetStatus(), PATROL_RECV_TIMEOUT);
    // Every later operation returns the status at once, and consumes nothing.
    e.ui->Append("never");
    // The text must be in the buffer before the second wait, or that wait could not show that it
    // leaves waiting text alone.
    ASSERT_TRUE(e.ui->Finish());
    EXPECT_EQ(e.patrol->WaitFor1("never", false), PATROL_RECV_TIMEOUT);
    EXPECT_EQ(e.block.PeekReceived(), "never");
}

// The quiet time ends only with text: a set of the data event without any (the
// connect steps reuse it) must not count as an arrival and cost the prompt.
TEST(EngineSignals, StraySetOfTheDataEventDoesNotBreakAPrompt)
{
    // The time-out is shorter than the quiet time. If the poke counted as an arrival, the prompt
    // would be dropped and, with no more text coming, the wait would end after 300 ms with
    // PATROL_RECV_TIMEOUT. The match also shows that the receive time-out does not cut the quiet
    // time short.
    Engine e(1000, 300);
    e.ui->Append("\r\nFORUM>");
    e.ui->Drain();
    e.ui->Sleep(50);
    e.ui->PokeDataEvent();
    EXPECT_EQ(e.patrol->WaitFor1("FORUM>", true), 0);
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
}

TEST(EngineTimeouts, TimeoutDoesNotOverwriteACancel)
{
    HostSessionBlock block;
    block.SetStatus(PATROL_CANCELLED);
    // The call returns the status that stands afterwards, not the one offered, so a wait that
    // times out just after a cancel can report the cancel.
    EXPECT_EQ(block.SetStatusIfOk(PATROL_RECV_TIMEOUT), PATROL_CANCELLED);
    EXPECT_EQ(block.GetStatus(), PATROL_CANCELLED);
}

// The two rows cover the two places where a wait can block: for more text, and for the quiet time
// after a prompt. The receive time-out is infinite in both, so it cannot end the wait in place of
// the status.
struct StatusCase {
    const char* name;
    uint32_t idle;
    uint32_t timeout;
    std::string before;  // text that puts the wait in the state to be cut short
    bool prompt;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusEndsWait : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusEndsWait, AtOnce)
{
    const StatusCase& c = GetParam();
    Engine e(c.idle, c.timeout);
    if (!c.before.empty())
        e.ui->Append(c.before);
    // Gives the engine time to get into its wait. If the status still came first, the wait would
    // return it at once, so a slow machine does not fail the test.
    e.ui->Sleep(50);
    e.ui->SetStatus(PATROL_CANCELLED);
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(e.patrol->WaitFor1("FORUM>", c.prompt), PATROL_CANCELLED);
    EXPECT_LT(GetTickCount32() - start, AT_ONCE_LIMIT);
}

INSTANTIATE_TEST_SUITE_P(Engine, StatusEndsWait,
                         ::testing::Values(StatusCase{"waiting_for_data", SHORT_IDLE, INFINITE_WAIT, "", false},
                                           StatusCase{"in_the_quiet_time", 60000, INFINITE_WAIT, "FORUM>", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SendText, StatusSetSendsNothing)
{
    Engine e;
    e.block.SetStatus(PATROL_CANCELLED);
    e.patrol->SendText("BYE\r", true);
    EXPECT_TRUE(e.ui->m_sent.empty());
}

TEST(SendText, DiscardsWaitingTextThenWaitsForTheEcho)
{
    Engine e;
    e.ui->Append("stale text");
    ASSERT_TRUE(e.ui->Finish());
    e.ui->QueueReply("MAIL\r\nMAIL>");
    e.patrol->SendText("MAIL\r", true);
    ASSERT_TRUE(e.ui->Finish());
    ASSERT_EQ(e.ui->m_sent, std::vector<std::string>{"MAIL\r"});
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
    // The echo wait takes the text up to and including the CR. The LF must stay, because host
    // prompts such as HOST_PROMPT_GT begin with it and the next wait would miss them otherwise.
    EXPECT_EQ(e.block.PeekReceived(), "\nMAIL>");
}

TEST(SendText, EmptyTextWithEchoDoesNotWait)
{
    // An empty string never matches, so a wait for its echo would run into the 200 ms time-out and
    // show up in the status.
    Engine e(SHORT_IDLE, 200);
    e.patrol->SendText("", true);
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
    EXPECT_EQ(e.ui->m_sent, std::vector<std::string>{""});
}

struct UploadCase {
    uint32_t sendAhead;
    int lines;
    // Holds how many echo waits were complete each time the next line was asked for. At request k,
    // counted from 0, that is k less the send-ahead, but not below 0: with a send-ahead of 2 and 5
    // lines it gives 0, 0, 0, 1, 2, 3, and the last 2 echoes are awaited after the end of the
    // text.
    std::vector<int> waitsAtRequest;  // per line, then at the end of the text
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << "SendAhead " << c.sendAhead << ", " << c.lines << " lines";
}

class UploadPacing : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadPacing, WaitsForEchoesBehindSendAhead)
{
    const UploadCase& c = GetParam();
    Engine e;
    e.block.m_nSendAhead = c.sendAhead;
    int expectedBytes = 0;
    for (int i = 0; i < c.lines; ++i) {
        e.ui->m_uploadLines.push_back("line " + std::to_string(i + 1));
        expectedBytes += static_cast<int>(e.ui->m_uploadLines.back().size());
    }
    int32_t bytes = -1;
    EXPECT_EQ(e.patrol->SendTextFile(nullptr, nullptr, "place", bytes), c.lines);
    EXPECT_EQ(bytes, expectedBytes);
    EXPECT_EQ(e.ui->m_waitsAtRequest, c.waitsAtRequest);
    EXPECT_EQ(e.ui->CompletedEchoWaits(), c.lines);  // every echo awaited by the end
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
}

INSTANTIATE_TEST_SUITE_P(Engine, UploadPacing,
                         ::testing::Values(UploadCase{2, 5, {0, 0, 0, 1, 2, 3}}, UploadCase{0, 5, {0, 1, 2, 3, 4, 5}},
                                           UploadCase{10, 3, {0, 0, 0, 0}}, UploadCase{2, 0, {0}}));

TEST(Upload, DelayBeforeTheTextAndAfterEachLine)
{
    Engine e;
    e.block.m_dwDelayAfterCr = 30;
    e.ui->m_uploadLines = {"a", "b", "c"};
    int32_t bytes = 0;
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(e.patrol->SendTextFile(nullptr, nullptr, "place", bytes), 3);
    // Three lines make four delays, one before the text and one after each line, 120 ms in all.
    // The 5 ms taken off allow for the rounding of the tick.
    EXPECT_GE(GetTickCount32() - start, 4u * 30u - 5u);  // sleeps last at least their time
}

TEST(Upload, StatusSetByAnotherThreadEndsTheWaitsButNotTheText)
{
    Engine e(SHORT_IDLE, INFINITE_WAIT);
    e.ui->m_bEchoUpload = false;  // the host never echoes: the first wait hangs
    e.ui->m_uploadLines = {"a", "b", "c", "d"};
    e.ui->Sleep(50);
    e.ui->SetStatus(PATROL_CANCELLED);
    int32_t bytes = 0;
    const uint32_t start = GetTickCount32();
    // The cancel after about 50 ms frees the hanging echo wait. The remaining lines are still
    // handed over, so the result is all 4 lines and the byte count is 4.
    EXPECT_EQ(e.patrol->SendTextFile(nullptr, nullptr, "place", bytes), 4);
    EXPECT_LT(GetTickCount32() - start, AT_ONCE_LIMIT);
    EXPECT_EQ(bytes, 4);
    EXPECT_EQ(e.block.GetStatus(), PATROL_CANCELLED);
    // Refused before opening once the status is set.
    EXPECT_EQ(e.patrol->SendTextFile(nullptr, nullptr, "place", bytes), 0);
    // Four lines and the request that found the end make 5, all from the first upload. The refused
    // one asked for nothing.
    EXPECT_EQ(e.ui->m_waitsAtRequest.size(), 5u);
}

TEST(Upload, OpenFailureSendsNothing)
{
    Engine e;
    e.ui->m_nOpenResult = 0;
    e.ui->m_uploadLines = {"a"};
    // Not 0 beforehand, so the check below shows that a failed open resets the count.
    int32_t bytes = 7;
    EXPECT_EQ(e.patrol->SendTextFile(nullptr, nullptr, "place", bytes), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_TRUE(e.ui->m_waitsAtRequest.empty());
}

TEST(ReadLine, LineEndOrPrompt)
{
    {
        Engine e;
        e.ui->Append("first line\r\nsecond");
        std::string line;
        // ReadLine returns 0 for a line end, which it strips from the line, and otherwise the
        // number of the prompt counted from 1. That is why "FORUM>", given second below, yields 2.
        EXPECT_EQ(e.patrol->ReadLine(line, "FORUM>"), 0);
        EXPECT_EQ(line, "first line");
    }
    {
        Engine e;
        e.ui->Append("\r\nFORUM>");
        ASSERT_TRUE(e.ui->Finish());
        e.ui->Drain();
        std::string line;
        // The line end of the prompt's own line comes first.
        EXPECT_EQ(e.patrol->ReadLine(line, "MAIL>", "FORUM>"), 0);
        EXPECT_EQ(e.patrol->ReadLine(line, "MAIL>", "FORUM>"), 2);
        EXPECT_EQ(line, "");
    }
}

// The host texts are kept as escaped bytes; the code page conversion of their
// readable form is the independent check.
TEST(HostPrompts, BytesAreTheShiftJisOfTheirText)
{
    // The right-hand texts must be compiled as UTF-8, since Utf8ToCp932 reads them as that. The
    // escapes keep them independent of the encoding of the source file.
    const std::pair<const char*, const char*> cases[] = {
        {HOST_PROMPT_COLON, "\n\uFF1A"},
        {HOST_PROMPT_GT, "\n\uFF1E"},
        {HOST_PROMPT_GT_LINE, "\r\n\uFF1E"},
        {HOST_PROMPT_JOIN_MENU, "3:\u5165\u4F1A\u624B\u7D9A\u304D\r\n\uFF1E"},
        {HOST_TEXT_CONTINUED, "\r\n\u7D9A\u304D (\u6539\u884C\u3067\u8868\u793A\u3000E:\u7D42\u4E86)"},
        {HOST_PROMPT_JOIN_PASSWORD, "\u30D1\u30B9\u30EF\u30FC\u30C9\r\n\uFF1A"},
        {HOST_PROMPT_JOIN_AGREE,
         "\u540C\u610F\u3057\u307E\u3059\u304B (1: \u540C\u610F\u3059\u308B  2: \u3057\u306A\u3044)\r\n\uFF1A"},
    };
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(std::string(bytes), Utf8ToCp932(utf8)) << Cp932ToUtf8(bytes);
}

struct RoomCase {
    bool patio;
    std::string text;
    int expected;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << (c.patio ? "patio, " : "conference, ") << c.expected; }

class RoomPrompt : public ::testing::TestWithParam<RoomCase> {};

TEST_P(RoomPrompt, PatioOrConference)
{
    const RoomCase& c = GetParam();
    Engine e(SHORT_IDLE, 300);
    e.ui->Append(c.text);
    std::string out;
    EXPECT_EQ(e.patrol->WaitRoomPrompt(out, c.patio), c.expected);
}

// The result is 2 for the patio prompt, 1 for the conference prompt and 0 for a text with the byte
// 0x08 in it. That literal is split in two because d, e and f are hex digits and would otherwise
// be read as part of the escape. In the last row the wait for a patio does not accept "CCS(N)>"
// and times out.
INSTANTIATE_TEST_SUITE_P(Engine, RoomPrompt,
                         ::testing::Values(RoomCase{true, "\r\nPATIO(N)>", 2}, RoomCase{false, "\r\nCCS(P)>", 1},
                                           RoomCase{false, "abc \x08" "def", 0},
                                           RoomCase{true, "\r\nCCS(N)>", PATROL_RECV_TIMEOUT}));

TEST(PromptSets, MailPromptRestoresTheMembersTimeout)
{
    Engine e(SHORT_IDLE, 20000);
    e.block.m_dwTimeout = 45678;
    e.ui->Append("list\r\nMAIL>");
    std::string out;
    EXPECT_EQ(e.patrol->WaitMailPrompt(out), 1);
    // The match begins at the LF, so the CR of the last line stays in the captured text.
    EXPECT_EQ(out, "list\r");
    // The wait leaves the receive time-out at the member's own m_dwTimeout, not at the 20000 ms
    // that was in force before.
    EXPECT_EQ(e.block.m_dwRecvTimeout.load(), 45678u);
}

TEST(PromptSets, SkipForumIntroPagesToTheForumPrompt)
{
    Engine e(SHORT_IDLE, 20000);
    e.ui->Append("intro 1\r\nmore>");
    // Each queued reply answers one send. The first CR brings the second page with the other kind
    // of page prompt, the second CR brings the forum prompt that ends the loop. The page prompts
    // are cut out of the collected text.
    e.ui->QueueReply(std::string("intro 2") + HOST_TEXT_CONTINUED + " " + HOST_FULLWIDTH_GT);
    e.ui->QueueReply("\r\nFORUM>");
    std::string out;
    EXPECT_EQ(e.patrol->SkipForumIntro(out), 0);
    EXPECT_EQ(out, "intro 1intro 2");
    EXPECT_EQ(e.ui->m_sent, (std::vector<std::string>{"\r", "\r"}));
}

TEST(AppendToEngine, NeverWaitsAndCountsWhatItDropsAtTheBound)
{
    HostSessionBlock block;
    block.BeginPatrol();
    const size_t kept = HostSessionBlock::RECV_SIZE + HostSessionBlock::PENDING_LIMIT;
    // The buffer and the pending queue together hold exactly the text up to and including "END".
    // The 100 bytes after it are what must be dropped and counted.
    std::string text = Repeat('q', kept - 3) + "END" + Repeat('r', 100);
    EXPECT_EQ(block.AppendToEngine(text.data(), text.size()), 100u);
    EXPECT_EQ(block.GetOverflowBytes(), 100u);
    EXPECT_EQ(block.GetFreeSpace(), 0u);
    EXPECT_EQ(block.GetPendingSize(), HostSessionBlock::PENDING_LIMIT);
    // Nothing overtakes the queue: a later arrival lines up behind it (and is
    // dropped here, the queue being full).
    EXPECT_EQ(block.AppendToEngine("late", 4), 4u);

    FakeUiSide ui(block);
    CAutoPatrol patrol(&block, &ui);
    block.m_dwRecvTimeout = 20000;
    std::string captured;
    // "END" is at the very end of the pending queue, so this matches only if the queue moves into
    // the buffer, in order, as the engine makes room.
    EXPECT_EQ(patrol.CaptureUntil1(captured, "END"), 0);
    EXPECT_EQ(captured, Repeat('q', CAutoPatrol::CAPTURE_LIMIT));
    EXPECT_EQ(block.PeekReceived(), "");
    // Room again: text goes straight in.
    EXPECT_EQ(block.AppendToEngine("next", 4), 0u);
    EXPECT_EQ(block.PeekReceived(), "next");
}

TEST(AppendToEngine, AfterThePatrolEndedTextIsDiscardedAndNobodyWaits)
{
    HostSessionBlock block;
    block.BeginPatrol();
    {
        FakeUiSide ui(block);
        CAutoPatrol patrol(&block, &ui);
        block.AppendToEngine("left over", 9);
    }
    EXPECT_EQ(block.PeekReceived(), "left over");  // the buffer itself stays until the next start
    EXPECT_EQ(block.AppendToEngine("more", 4), 0u);
    EXPECT_EQ(block.PeekReceived(), "left over");
    // Nothing is consumed after this sequence number was read, yet the call returns true: with the
    // patrol ended there is no reader to wait for. During a patrol it could block for up to 60
    // seconds.
    EXPECT_TRUE(block.WaitForConsumed(block.GetConsumedSeq(), 60000));
    block.BeginPatrol();
    EXPECT_EQ(block.PeekReceived(), "");
    EXPECT_EQ(block.AppendToEngine("new", 3), 0u);
    EXPECT_EQ(block.PeekReceived(), "new");
}

// Many one-byte arrivals, each handed over only once the last was consumed: a
// lost wake-up on either side shows as a time-out (the engine's, or the
// feeder's) instead of the match.
TEST(Signals, NoWakeUpIsLostInEitherDirection)
{
    HostSessionBlock block;
    block.BeginPatrol();
    FakeUiSide ui(block);
    CAutoPatrol patrol(&block, &ui);
    block.m_dwRecvTimeout = 15000;
    int feederTimeouts = 0;
    CThread feeder;
    feeder.Start([&] {
        for (int i = 0; i < 3000; ++i) {
            // The number must be read before the byte is handed over. Read afterwards, it could
            // already include the consumption of that byte, and the wait would then look for
            // another that never comes.
            const uint64_t seq = block.GetConsumedSeq();
            block.AppendToEngine(i % 7 == 6 ? "\r" : "x", 1);
            if (!block.WaitForConsumed(seq, 15000))
                ++feederTimeouts;
        }
        block.AppendToEngine("END", 3);
    });
    EXPECT_EQ(patrol.WaitFor1("END", false), 0);
    // The join comes before the counter is read, because the feeder writes it without a lock.
    feeder.Join();
    EXPECT_EQ(feederTimeouts, 0);
    EXPECT_EQ(block.GetStatus(), PATROL_OK);
}

// A host prints its last text and closes at once: the lost line's status waits
// until the patrol has read what came before the close.
TEST(LineLost, StatusAtOnceWhenNothingWaits)
{
    Engine e;
    // The buffer is empty, so there is no text to wait for and the status takes effect in the call
    // itself.
    e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
    EXPECT_EQ(e.block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_EQ(e.patrol->WaitFor1("x", false), PATROL_CONNECT_FAILED);
}

TEST(LineLost, TextBeforeTheCloseIsStillReadThenTheStatusEndsTheWaits)
{
    Engine e;
    e.ui->Append("\r\n        LOG OUT 10:46\r\nthanks\r\n");
    ASSERT_TRUE(e.ui->Finish());
    // With text still in the buffer the loss is only noted. The status stays PATROL_OK until a
    // wait has read the text to its end.
    e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
    EXPECT_EQ(e.patrol->WaitFor1("LOG OUT ", false), 0);
    std::string time;
    EXPECT_EQ(e.patrol->CaptureUntil1(time, "\r"), 0);
    EXPECT_EQ(time, "10:46");
    EXPECT_EQ(e.block.GetStatus(), PATROL_OK);  // "\nthanks\r\n" still waits
    // A wait that finds nothing more in the text ends with the status, not a time-out.
    const uint32_t start = GetTickCount32();
    // Scans the remaining "\nthanks\r\n" without a match. That empties the buffer, the noted loss
    // takes effect, and the wait ends far below this engine's time-out of 20000 ms.
    EXPECT_EQ(e.patrol->WaitFor1("never", false), PATROL_CONNECT_FAILED);
    EXPECT_LT(GetTickCount32() - start, AT_ONCE_LIMIT);
    EXPECT_EQ(e.block.PeekReceived(), "");
}

TEST(LineLost, SendTextThrowsTheTextAwayAndSendsNothing)
{
    Engine e;
    e.ui->Append("left");
    ASSERT_TRUE(e.ui->Finish());
    e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
    // SendText first discards the waiting text. With that the noted loss takes effect, and the
    // text to send is held back.
    e.patrol->SendText("BYE\r", false);
    EXPECT_EQ(e.block.GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_TRUE(e.ui->m_sent.empty());
}

TEST(LineLost, AnEarlierStatusStaysAndTheEndOfThePatrolSettlesIt)
{
    {
        Engine e;
        e.block.SetStatus(PATROL_DOUBLE_LOGIN);
        e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
        EXPECT_EQ(e.block.GetStatus(), PATROL_DOUBLE_LOGIN);
    }
    {
        Engine e;
        e.ui->Append("left");
        ASSERT_TRUE(e.ui->Finish());
        e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
        e.block.SetStatus(PATROL_CANCELLED);
        // The text is in the buffer, but the cancel comes before any matching. The noted loss must
        // not replace the cancel either, not even when the patrol ends below.
        EXPECT_EQ(e.patrol->WaitFor1("left", false), PATROL_CANCELLED);
        e.patrol.reset();
        EXPECT_EQ(e.block.GetStatus(), PATROL_CANCELLED);
    }
    {
        Engine e;
        e.ui->Append("left");
        ASSERT_TRUE(e.ui->Finish());
        e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
        e.patrol.reset();  // nobody is left to read the text
        EXPECT_EQ(e.block.GetStatus(), PATROL_CONNECT_FAILED);
    }
    {
        // A new patrol starts without the old loss.
        Engine e;
        e.ui->Append("left");
        ASSERT_TRUE(e.ui->Finish());
        e.block.SetStatusAfterText(PATROL_CONNECT_FAILED);
        // BeginPatrol must clear both the old text and the noted loss. Otherwise the loss would
        // take effect as soon as the new text had been read, and the status check at the end would
        // fail.
        e.block.BeginPatrol();
        e.ui->Append("ok");
        EXPECT_EQ(e.patrol->WaitFor1("ok", false), 0);
        EXPECT_EQ(e.block.GetStatus(), PATROL_OK);
    }
}

}  // namespace
