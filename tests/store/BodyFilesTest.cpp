/*
 * Tests how a list's bodies are kept in one file beside it, where an entry holds only an offset
 * and a length. Storing opens the file for appending, takes the position as the offset, writes and
 * closes; reading goes by the entry's two numbers. The tests cover both write modes, damaged
 * numbers, files that cannot be opened, and a worker thread that stores while this one reads. An
 * entry's numbers must be complete before another thread is told of it.
 */
#include "ReadingTestUtil.h"

#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"

#include <atomic>
#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(BodyFiles, BodiesAppendedAreReadBackAndLieInStoringOrder)
{
    ReadingList f;
    const std::vector<std::string> bodies = {
        "first\r\n",
        Utf8ToCp932("二番目の本文です\r\n表示\r\n"),  // trail bytes 0x5C and 0x7C among them
        std::string("\x0c\r\nSubject: x\r\n\r\nthird"),
    };
    std::vector<int32_t> entries;
    for (const auto& b : bodies)
        entries.push_back(f.AddWithBody(0, KIND_MESSAGE, b));
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(f.list.ReadBody(entries[i]), bodies[i]) << i;
    // The bodies follow each other with nothing between them, so the third begins at the summed
    // sizes of the first two.
    EXPECT_EQ(f.folder.Read("LIST01.BDY"), bodies[0] + bodies[1] + bodies[2]);
    EXPECT_EQ(f.list.GetItem(entries[2])->m_nOffset, static_cast<int32_t>(bodies[0].size() + bodies[1].size()));
}

TEST(BodyFiles, OpeningKeepsWhatTheFileHoldsAndStartsAtItsEnd)
{
    ReadingList f;
    f.folder.Write("LIST01.BDY", "older bodies\r\n");
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    // The twelve characters and CR LF already there make 14, and the new text goes behind them.
    EXPECT_EQ(f.list.GetDataPosition(), 14);
    EXPECT_EQ(f.list.GetDataLength(), 14);
    EXPECT_EQ(f.list.WriteDataText("new"), 3);
    f.list.CloseDataFile();
    EXPECT_FALSE(f.list.IsDataFileOpen());
    EXPECT_EQ(f.folder.Read("LIST01.BDY"), "older bodies\r\nnew");
}

TEST(BodyFiles, WriteBodiesEndsEachLineWithCrLfAndAnswersTheBytes)
{
    ReadingList f;
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    // Each line gains two bytes: 1 + 2 for "a" and 2 + 2 for "bc" make 7.
    EXPECT_EQ(f.list.WriteBodies({"a", "bc"}), 7);
    EXPECT_EQ(f.list.GetDataPosition(), 7);
    f.list.CloseDataFile();
    EXPECT_EQ(f.folder.Read("LIST01.BDY"), "a\r\nbc\r\n");
}

TEST(BodyFiles, TextModeWritesEachLineFeedAsCrLfAndCountsTheAddedBytes)
{
    ReadingList f;
    ASSERT_EQ(f.list.OpenDataFile(1), 0);
    // Four bytes go in and six are counted, one more for each line feed. An offset worked out from
    // the unconverted size would be wrong.
    EXPECT_EQ(f.list.WriteDataText("a\nb\n"), 6);
    // Plain data is never converted, in either mode.
    EXPECT_TRUE(f.list.WriteData("c\n", 2));
    f.list.CloseDataFile();
    EXPECT_EQ(f.folder.Read("LIST01.BDY"), "a\r\nb\r\nc\n");
}

TEST(BodyFiles, SeekReadAndCutThroughTheAppendHandle)
{
    ReadingList f;
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    ASSERT_TRUE(f.list.WriteData("0123456789", 10));
    // From position 3, four bytes bring the position to 7, so the next read finds three of the ten
    // left.
    f.list.SeekData(3);
    char buf[16] = {};
    EXPECT_EQ(f.list.ReadData(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(f.list.GetDataPosition(), 7);
    EXPECT_EQ(f.list.ReadData(buf, sizeof buf), 3u);  // only what is left
    EXPECT_TRUE(f.list.SetDataLength(5));
    EXPECT_EQ(f.list.GetDataLength(), 5);
    // After the cut the position still has to be moved: the last read had left it at 10, beyond
    // the new end.
    f.list.SeekDataEnd();
    EXPECT_EQ(f.list.GetDataPosition(), 5);
    // A negative length is refused and the file keeps its five bytes.
    EXPECT_FALSE(f.list.SetDataLength(-1));
    f.list.CloseDataFile();
    // A closed handle refuses everything quietly.
    EXPECT_FALSE(f.list.WriteData("x", 1));
    EXPECT_EQ(f.list.ReadData(buf, 1), 0u);
    EXPECT_EQ(f.list.GetDataPosition(), -1);
    EXPECT_EQ(f.folder.Read("LIST01.BDY"), "01234");
}

// The stored numbers are not relied on: a start outside the file or a length of zero or less gives
// an empty body, and a length too great is cut at the file's end.
TEST(BodyFiles, DamagedOffsetOrLengthIsRefusedOrBoundedByTheFile)
{
    struct Case {
        const char* name;
        int32_t offset;
        int32_t length;
        std::string expected;
    };
    const std::string file = "0123456789";
    // Offset 6 with length 10 gives the four bytes left of ten. Adding INT32_MAX to an offset of 4
    // would overflow 32 bits.
    const Case cases[] = {
        {"whole", 0, 10, "0123456789"},
        {"inside", 2, 3, "234"},
        {"cut file: the bytes that are there", 6, 10, "6789"},
        {"length far beyond the file", 4, INT32_MAX, "456789"},
        {"offset at the end", 10, 1, ""},
        {"offset beyond the end", 50, 3, ""},
        {"negative offset", -4, 3, ""},
        {"no length", 2, 0, ""},
        {"negative length", 2, -7, ""},
    };
    ReadingList f;
    f.folder.Write("LIST01.BDY", file);
    for (const Case& c : cases) {
        const int32_t i = f.list.InsertItem(0, 1, c.offset, "", "e", KIND_MESSAGE, 1);
        // The length is set by itself, as InsertItem takes only the offset.
        f.list.GetItem(i)->m_nLength = c.length;
        EXPECT_EQ(f.list.ReadBody(i), c.expected) << c.name;
    }
    // Numbers outside the file are not logged; only a file that cannot be read is, as the next
    // test shows.
    EXPECT_TRUE(f.doc.eventLog.empty());
    // An index before the first entry or just past the last also gives an empty body.
    EXPECT_EQ(f.list.ReadBody(-1), "");
    EXPECT_EQ(f.list.ReadBody(f.list.GetCount()), "");
}

TEST(BodyFiles, NoBodyAsksNothingOfTheFileAndAnUnreadableFileIsLogged)
{
    ReadingList f;
    f.doc.noBodyName = true;  // any look at the file would fail and be logged
    // No length is set, so the body counts as empty and the answer comes without the file's name
    // being asked for.
    const int32_t empty = f.list.InsertItem(0, 1, 0, "", "e", KIND_MESSAGE, 1);
    EXPECT_EQ(f.list.ReadBody(empty), "");
    EXPECT_TRUE(f.doc.eventLog.empty());

    f.doc.noBodyName = false;  // the name is there, the file is not
    // With a length of 5 the file is really needed, and its absence gives an empty body and one
    // log entry with the path.
    const int32_t lost = f.list.InsertItem(0, 2, 0, "", "e", KIND_MESSAGE, 1);
    f.list.GetItem(lost)->m_nLength = 5;
    EXPECT_EQ(f.list.ReadBody(lost), "");
    ASSERT_EQ(f.doc.eventLog.size(), 1u);
    EXPECT_EQ(f.doc.eventLog[0].first, 28689u);
    EXPECT_EQ(f.doc.eventLog[0].second, f.BodyPath());
}

TEST(BodyFiles, AppendHandleThatCannotOpenShowsAnErrorBoxAndAnswersMinus3)
{
    CTestUiScope ui;
    // The missing folder makes the open fail, whereas a missing file alone would simply be
    // created.
    ReadingList f(KIND_CONFERENCE_ROOM, "nodir/LIST");  // a folder that does not exist
    EXPECT_EQ(f.list.OpenDataFile(0), CItemArray::DATA_FILE_ERROR);
    EXPECT_FALSE(f.list.IsDataFileOpen());
    EXPECT_FALSE(f.list.WriteData("x", 1));
    ASSERT_EQ(ui.Ui().AskedCount(), 1u);
    const auto asked = ui.Ui().GetAsked()[0].request;
    EXPECT_EQ(asked.textId, 28689u);
    EXPECT_EQ(asked.style & MB_ICONMASK, MB_ICONERROR);
    ASSERT_EQ(asked.args.size(), 1u);
    EXPECT_EQ(asked.args[0], f.folder.Path("nodir/LIST.BDY"));

    CItem mail;
    mail.m_nKind = KIND_RECEIVED_MAIL;
    // Importing a mail needs the same body file, so it ends with 0 here.
    EXPECT_EQ(f.list.ImportMailFile(std::string(VELUMIN_TEST_DATA) + "/mail-uuencoded-lf-ends.txt", &mail), 0);
}

TEST(BodyFiles, ErrorBoxAskedByThePatrolThreadIsShownOnTheUiThread)
{
    CTestUiScope ui;
    ReadingList f(KIND_CONFERENCE_ROOM, "nodir/LIST");
    // Written on the patrol thread and read on this one.
    std::atomic<int> result{0};
    CEvent done(true, false);
    CThread patrol;
    patrol.Start([&] {
        result = f.list.OpenDataFile(0);
        done.SetEvent();
    });
    // The patrol waits inside OpenDataFile until its box has been shown, so this thread has to
    // serve requests while it waits. Otherwise neither could go on.
    ASSERT_TRUE(ui.Queue().WaitServingSends(done, 5000));
    patrol.Join();
    EXPECT_EQ(result.load(), CItemArray::DATA_FILE_ERROR);
    ASSERT_EQ(ui.Ui().AskedCount(), 1u);
    EXPECT_EQ(ui.Ui().GetAsked()[0].shownOn, std::this_thread::get_id());
}

TEST(BodyFiles, ThePatrolStoresWhileTheUiThreadReads)
{
    ReadingList f;
    constexpr int kBodies = 200;
    // The length changes with the number, from no "x" up to 36, so a read with a neighbour's
    // offset or length does not match by chance.
    auto bodyOf = [](int n) { return "body " + std::to_string(n) + std::string(static_cast<size_t>(n % 37), 'x') + "\r\n"; };
    std::atomic<int32_t> published{0};  // entries 1..published are complete
    std::atomic<bool> finished{false};
    CThread patrol;
    patrol.Start([&] {
        for (int n = 1; n <= kBodies; ++n) {
            // If an open fails the loop stops, and the final pass then counts the bodies that were
            // never stored.
            if (f.list.OpenDataFile(0) != 0)
                break;
            // The offset is taken before writing, when the position is still at the file's end.
            const int64_t offset = f.list.GetDataPosition();
            const std::string body = bodyOf(n);
            f.list.WriteDataText(body);
            f.list.CloseDataFile();
            const int32_t i = f.list.InsertItem(0, n, static_cast<int32_t>(offset), "", "e", KIND_MESSAGE, 1);
            f.list.GetItem(i)->m_nLength = static_cast<int32_t>(body.size());
            // Published last: the body is in the file and the length is set, so the reader does
            // not meet a half-filled entry.
            published = i;
        }
        finished = true;
    });
    int mismatches = 0, reads = 0;
    while (!finished.load()) {
        // The count is read once per pass, and every seventh entry up to it is compared while the
        // patrol goes on storing.
        const int32_t upTo = published.load();
        for (int32_t i = 1; i <= upTo; i += 7, ++reads)
            mismatches += f.list.ReadBody(i) == bodyOf(i) ? 0 : 1;
    }
    patrol.Join();
    // Covers each body once more, also when the patrol finished before the loop above read
    // anything.
    for (int32_t i = 1; i <= kBodies; ++i)
        mismatches += f.list.ReadBody(i) == bodyOf(i) ? 0 : 1;
    EXPECT_EQ(mismatches, 0) << reads << " reads during the stores";
}

}  // namespace
