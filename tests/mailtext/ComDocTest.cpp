/*
 * Tests the compose document on real files and through its edit calls. Text is read into
 * paragraphs, which wrap into display lines; a ViewPoint is column and display line, a
 * TextPosition is byte offset and paragraph, both counted from zero. Edits take the caret and
 * return the new one, and the tests compare that with the whole text and the undo steps. The file
 * tests check what a save leaves on disk, above all when reading or writing failed.
 */
#include "ComDocFixture.h"

#include "framework/Hints.h"
#include "framework/View.h"
#include "store/ProcessSettings.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Double-byte characters as raw Shift-JIS bytes. As macros they join neighbouring literals, and
// the literal boundary ends the hex escape: written in one literal, "\xA0b" would take the b as a
// further hex digit.
#define HIRA_A "\x82\xA0"
#define KANJI "\x88\x9F"

namespace {

class RecordingView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The cast is unchecked, so it must come after the test of the hint code.
        if (hint == HINT_COMDOC_EDIT)
            m_kinds.push_back(static_cast<CComDocHint*>(object)->m_nKind);
    }
    std::vector<int32_t> m_kinds;
};

using ComDocFile = ComDocFixture;

struct RoundTrip {
    const char* name;
    std::string bytes;
    int32_t paragraphs;
    std::string saved;  // what a save writes back
};

TEST_F(ComDocFile, RoundTripsByteForByte)
{
    // A line feed separates paragraphs, so "a\nb\n" has three, the last one empty. The NUL case
    // passes its length because a plain literal would end at the NUL. The 200 x's wrap on display
    // but count as one paragraph and are saved without added breaks.
    const RoundTrip cases[] = {
        {"TwoLines", "a\nb", 2, "a\nb"},
        {"FinalLineFeedKeepsAnEmptyLastParagraph", "a\nb\n", 3, "a\nb\n"},
        {"EmptyLinesBetween", "a\n\n\nb", 4, "a\n\n\nb"},
        {"CrLfIsReadAsLf", "a\r\nb\r\n", 3, "a\nb\n"},
        {"NulBecomesABlank", std::string("a\0b", 3), 1, "a b"},
        {"ShiftJisAndTabs", "\t" HIRA_A KANJI "\n" + std::string(200, 'x') + "\n\x01\x91\xe8\x96\xbc\x02", 3,
         "\t" HIRA_A KANJI "\n" + std::string(200, 'x') + "\n\x01\x91\xe8\x96\xbc\x02"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        CComDoc doc;
        OpenWith(doc, c.bytes);
        EXPECT_EQ(doc.GetParagraphCount(), c.paragraphs);
        EXPECT_FALSE(doc.IsModified());
        // The document is unmodified here, and still the save writes: the CR LF case comes back
        // with plain line feeds.
        ASSERT_TRUE(doc.DoFileSave());
        EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), c.saved);
    }
}

TEST_F(ComDocFile, MissingFileIsOneEmptyParagraphAndSavingItDeletesTheFile)
{
    CComDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathOf("~C000002.MSG")));
    EXPECT_EQ(doc.GetParagraphCount(), 1);
    EXPECT_EQ(doc.GetLineCount(), 1);
    EXPECT_TRUE(doc.IsEmpty());
    // The file appears after the document was opened, so its absence afterwards shows that saving
    // an empty text removes it.
    WriteFile(PathOf("~C000002.MSG"), "left over");
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(std::filesystem::exists(PathOf("~C000002.MSG")));
}

TEST_F(ComDocFile, LockedDocumentIsNotWritten)
{
    CComDoc doc;
    OpenWith(doc, "old");
    doc.InsertChar({3, 0}, 'x');
    doc.m_bLocked = true;
    // A save under the lock reports success although nothing is written. The edit stays in memory
    // and reaches the file once the lock is off.
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "old");
    doc.m_bLocked = false;
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "oldx");
}

TEST_F(ComDocFile, FailedWriteKeepsTheOldFile)
{
    CComDoc doc;
    OpenWith(doc, "old text");
    // 4096 bytes more than the old text, far over the 100-byte limit set below.
    doc.InsertTextBlock({8, 0}, std::string(4096, 'n'), false);
    // A file-size limit makes the write fail part way, as a full disk would.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Just the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards. SIGXFSZ is ignored because by default it would end the test program
    // instead of letting the write fail.
    rlimit small = saved;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = doc.DoFileSave();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal hold for the whole process, so both are put back before any check can fail
    // and leave the test.
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(m_ui.WasAsked(28731));
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "old text");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(ComDocFile, FailedReadIsNeverWrittenBack)
{
    // Larger than any composed text may be: the read refuses it.
    const std::string path = PathOf("~C000003.MSG");
    WriteFile(path, "x");
    std::filesystem::resize_file(path, COMDOC_MAX_FILE_BYTES + 1);
    CComDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_TRUE(doc.IsLoadFailed());
    EXPECT_TRUE(m_ui.WasAsked(28730));
    EXPECT_EQ(doc.GetParagraphCount(), 1);
    // Two ways to a save are tried, the detach of the last view and a direct call; the size must
    // survive both.
    RecordingView view;
    doc.AttachView(&view);
    doc.DetachView(&view, false);  // a detach saves
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(std::filesystem::file_size(path), COMDOC_MAX_FILE_BYTES + 1);
}

// ---- Edits and hints

using ComDocEdit = ComDocFixture;

TEST_F(ComDocEdit, BackspaceAtTheStartAndDeleteAtTheEndBeep)
{
    CComDoc doc;
    OpenWith(doc, "ab\ncd");
    EXPECT_EQ(doc.Backspace({0, 0}), (ViewPoint{0, 0}));
    EXPECT_EQ(doc.DeleteChar({2, 1}), (ViewPoint{2, 1}));
    EXPECT_EQ(m_ui.BeepCount(), 2u);
    EXPECT_EQ(doc.GetUndoCount(), 0u);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ComDocEdit, JoinsAndSplitsWithOneUndoEach)
{
    CComDoc doc;
    OpenWith(doc, "ab\ncd");
    EXPECT_EQ(doc.Backspace({0, 1}), (ViewPoint{2, 0}));
    EXPECT_EQ(AllText(doc), "abcd");
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "ab\ncd");
    EXPECT_EQ(doc.DeleteChar({2, 0}), (ViewPoint{2, 0}));
    EXPECT_EQ(AllText(doc), "abcd");
    EXPECT_EQ(doc.InsertChar({1, 0}, '\n'), (ViewPoint{0, 1}));
    EXPECT_EQ(AllText(doc), "a\nbcd");
}

TEST_F(ComDocEdit, DoubleByteCharactersAndHints)
{
    CComDoc doc;
    // 68 columns plus a double-byte character fill the 70-column line exactly, so the first edit
    // repaints one line. The y no longer fits and makes a second line, and removing it takes that
    // line away: both change what lies below.
    OpenWith(doc, std::string(68, 'x'));
    RecordingView view;
    doc.AttachView(&view);
    ViewPoint caret = doc.InsertChar({68, 0}, 0xA082);  // あ: lead byte low, trail high
    EXPECT_EQ(caret, (ViewPoint{70, 0}));
    caret = doc.InsertChar(caret, 'y');  // wraps: the line count changes
    EXPECT_EQ(doc.GetLineCount(), 2);
    caret = doc.Backspace(caret);
    EXPECT_EQ(doc.GetParagraphText(0), std::string(68, 'x') + HIRA_A);
    EXPECT_EQ(view.m_kinds, (std::vector<int32_t>{COMDOC_LINE, COMDOC_LINES_BELOW, COMDOC_LINES_BELOW}));
    doc.DetachView(&view, false);
}

TEST_F(ComDocEdit, LocateNeverSplitsACharacter)
{
    CComDoc doc;
    // The double-byte character covers columns 1 and 2, so column 2 is its middle. A direction of
    // -1 or 0 goes back to its start at offset 1, and 1 goes on to offset 3.
    OpenWith(doc, "a" HIRA_A "b\n\tz");
    EXPECT_EQ(doc.LocatePosition(2, 0, -1), (TextPosition{1, 0}));
    EXPECT_EQ(doc.LocatePosition(2, 0, 0), (TextPosition{1, 0}));
    EXPECT_EQ(doc.LocatePosition(2, 0, 1), (TextPosition{3, 0}));
    EXPECT_EQ(doc.LocatePosition(3, 1, -1), (TextPosition{0, 1}));  // inside the tab
    EXPECT_EQ(doc.LocatePosition(0, 9, 1), (TextPosition{2, 1}));   // past the end: the end
    // The first line is four columns wide, so column 5 is past its end; the call also corrects the
    // point passed in.
    ViewPoint point{5, 0};
    EXPECT_EQ(doc.PointToPosition(point), (TextPosition{4, 0}));
    EXPECT_EQ(point, (ViewPoint{4, 0}));
    EXPECT_EQ(doc.GetDisplayLine(1), "        z");
    EXPECT_TRUE(doc.IsParagraphEnd(0));
}

TEST_F(ComDocEdit, CopyRangeWithQuotes)
{
    CComDoc doc;
    OpenWith(doc, "first\nsecond\n");
    EXPECT_EQ(doc.CopyRange({2, 0}, {0, 2}, false), "rst\r\nsecond\r\n");
    // Each copied line gets a quote mark, even one copied from its middle, but the empty last
    // line, where the range ends at column 0, gets none. Paragraph breaks leave as CR LF.
    EXPECT_EQ(doc.CopyRange({2, 0}, {0, 2}, true), ">rst\r\n>second\r\n");
    EXPECT_EQ(doc.CopyRange({1, 0}, {4, 0}, true), ">irs");
}

TEST_F(ComDocEdit, CaretCommands)
{
    CComDoc doc;
    OpenWith(doc, std::string(75, 'x') + "\nab cd");
    TextPosition pos{0, 0};
    EXPECT_EQ(doc.MoveByCommand(pos, CARET_LINE_END), (ViewPoint{69, 0}));
    pos = {75, 0};
    EXPECT_EQ(doc.MoveByCommand(pos, CARET_NEXT_CHAR), (ViewPoint{0, 2}));
    EXPECT_EQ(doc.MoveByCommand(pos, CARET_NEXT_WORD), (ViewPoint{3, 2}));
    EXPECT_EQ(doc.MoveByCommand(pos, CARET_LINE_START), (ViewPoint{0, 2}));
    EXPECT_EQ(doc.MoveByCommand(pos, CARET_PREV_CHAR), (ViewPoint{5, 1}));
    EXPECT_EQ(doc.MoveCaret(pos, 40, 1, 10, CARET_UP), (ViewPoint{40, 0}));
    // Text end keeps column 3 on the last line, whereas text start goes to column 0.
    EXPECT_EQ(doc.MoveCaret(pos, 3, 0, 10, CARET_TEXT_END), (ViewPoint{3, 2}));
    EXPECT_EQ(doc.MoveCaret(pos, 3, 2, 10, CARET_TEXT_START), (ViewPoint{0, 0}));
    EXPECT_EQ(pos, (TextPosition{0, 0}));
}

TEST_F(ComDocEdit, MultiLineInsertKeepsWhatFollowedTheCaret)
{
    CComDoc doc;
    OpenWith(doc, "head|tail");
    const ViewPoint caret = doc.InsertTextBlock({5, 0}, "one\r\ntwo\nthree", false);
    EXPECT_EQ(AllText(doc), "head|one\ntwo\nthreetail");
    // The caret stands behind the inserted "three", at column 5 two lines down, ahead of the old
    // "tail".
    EXPECT_EQ(caret, (ViewPoint{5, 2}));
    doc.InsertTextBlock({0, 0}, "x\r\n", false);
    EXPECT_EQ(AllText(doc), "x\nhead|one\ntwo\nthreetail");
}

std::optional<std::string> ClipboardWithText() { return std::string("one\r\ntwo"); }
std::optional<std::string> ClipboardThatWillNotOpen() { return std::nullopt; }

TEST_F(ComDocEdit, PasteInsertsTheClipboardsTextOrNothing)
{
    CComDoc doc;
    OpenWith(doc, "ab");
    CComDoc::SetClipboardReader(&ClipboardThatWillNotOpen);
    EXPECT_EQ(doc.PasteFromClipboard({1, 0}), (ViewPoint{1, 0}));
    EXPECT_EQ(doc.GetUndoCount(), 0u);
    CComDoc::SetClipboardReader(&ClipboardWithText);
    EXPECT_EQ(doc.PasteFromClipboard({1, 0}), (ViewPoint{3, 1}));
    EXPECT_EQ(AllText(doc), "aone\ntwob");
    // The reader is set for the class, not for this document, so it would stay in force for later
    // tests.
    CComDoc::SetClipboardReader(nullptr);
}

TEST_F(ComDocEdit, IndentAndUnindentByParagraphs)
{
    CComDoc doc;
    OpenWith(doc, "a\n\n   b\nc");
    ViewPoint start{0, 0};
    // The range ends inside the third paragraph, which is therefore indented too; the empty one
    // gets no tab.
    doc.IndentLines(start, {1, 2});
    EXPECT_EQ(AllText(doc), "\ta\n\n\t   b\nc");
    start = {0, 0};
    // Unindenting takes off the one tab and leaves the three blanks that "b" had before.
    doc.UnindentLines(start, {0, 3});
    EXPECT_EQ(AllText(doc), "a\n\n   b\nc");
    doc.UndoRedo(false);  // one undo gives both indents back
    EXPECT_EQ(AllText(doc), "\ta\n\n\t   b\nc");
}

TEST_F(ComDocEdit, MoveTextIsOneUndoableStep)
{
    CComDoc doc;
    OpenWith(doc, "abc def ghi");
    // The target is given as it was before the cut: column 11 less the four bytes taken out before
    // it gives 7, where the moved text starts, and it ends at 11.
    const auto [from, to] = doc.MoveText({11, 0}, "abc ", {0, 0}, {4, 0});
    EXPECT_EQ(AllText(doc), "def ghiabc ");
    EXPECT_EQ(from, (ViewPoint{7, 0}));
    EXPECT_EQ(to, (ViewPoint{11, 0}));
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "abc def ghi");
    doc.UndoRedo(true);
    EXPECT_EQ(AllText(doc), "def ghiabc ");
    doc.MoveText({0, 0}, "abc", {7, 0}, {10, 0});
    EXPECT_EQ(AllText(doc), "abcdef ghi ");
}

TEST_F(ComDocEdit, FieldCodeIsInsertedAndUndoneWhole)
{
    CComDoc doc;
    OpenWith(doc, "ab", "~T000001.MSG");
    // The field is six bytes, a start byte, two double-byte characters and an end byte, so the
    // caret goes from 1 to 7. One backspace takes all six; the first undo brings them back and the
    // second undoes the insertion.
    const ViewPoint caret = doc.InsertField(10, "", {1, 0});
    EXPECT_EQ(AllText(doc), "a\x01\x91\xe8\x96\xbc\x02" "b");
    EXPECT_EQ(caret, (ViewPoint{7, 0}));
    doc.Backspace(caret);
    EXPECT_EQ(AllText(doc), "ab");
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "a\x01\x91\xe8\x96\xbc\x02" "b");
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "ab");
}

TEST_F(ComDocEdit, RecalcLinesFollowsTheSettings)
{
    CComDoc doc;
    OpenWith(doc, std::string(100, 'x'));
    // 100 columns make two lines at a width of 70 and five at 20.
    EXPECT_EQ(doc.GetLineCount(), 2);
    GetProcessSettings().m_nWrapWidth = 20;
    doc.RecalcLines();
    EXPECT_EQ(doc.GetLineCount(), 5);
}

}  // namespace
