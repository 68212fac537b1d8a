/*
 * Runs a list's export and its sorting of a selection against files in a scratch folder. Most
 * entries get a short tag such as "<0>" as body, so the written file shows at once which bodies
 * were taken and in what order. The first tests call ExportBodies with ready indexes and look at
 * progress, appending, cancelling and failure. The later ones start a step earlier, with
 * ExportText choosing the entries from its parameters and SortSelection putting indexes in order.
 * Each test builds its own list, because the expected indexes count from 1 in a fresh one.
 */
#include "ReadingTestUtil.h"

#include "framework/Messages.h"
#include "framework/TestUiServices.h"
#include "store/ExportParams.h"

#include <gtest/gtest.h>

namespace {

struct ExportList : ReadingList {
    std::vector<int32_t> AddEntries(int n)
    {
        std::vector<int32_t> out;
        for (int k = 0; k < n; ++k)
            out.push_back(AddWithBody(0, KIND_MESSAGE, "<" + std::to_string(k) + ">"));
        return out;
    }
};

// Turns indexes back into bodies: in a fresh list filled by AddEntries, index i holds "<i-1>", so
// {3, 1} gives "<2><0>". It does not hold once other entries have been added first.
std::string Expected(const std::vector<int32_t>& indexes)
{
    std::string s;
    for (int32_t i : indexes)
        s += "<" + std::to_string(i - 1) + ">";
    return s;
}

TEST(Export, BodiesInSelectionOrderWithProgressEvery32Entries)
{
    CTestUiScope ui;
    ExportList f;
    // 70 entries pass two steps of 32 and end between steps, so the closing 100 is a message of
    // its own.
    const std::vector<int32_t> all = f.AddEntries(70);
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    CHandlerWnd dialog(ui.Queue(), [&](uint32_t m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_KAV_WORKPROGRESS)
            progress.emplace_back(w, l);
        return 0;
    });
    CEvent cancel(true, false);
    const std::string path = f.folder.Path("export.txt");
    ASSERT_TRUE(f.list.ExportBodies(all, path, 0, &dialog, &cancel));
    EXPECT_EQ(f.folder.Read("export.txt"), Expected(all));
    // Whole-number division rounds down: 3200 / 70 gives 45 and 6400 / 70 gives 91.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{0, 0}, {0, 32 * 100 / 70}, {0, 64 * 100 / 70}, {0, 100}};
    EXPECT_EQ(progress, expected);

    // Append 1 adds to the file; any other value replaces it.
    ASSERT_TRUE(f.list.ExportBodies({3}, path, 1, nullptr, nullptr));
    EXPECT_EQ(f.folder.Read("export.txt"), Expected(all) + "<2>");
    ASSERT_TRUE(f.list.ExportBodies({3, 1}, path, 2, nullptr, nullptr));
    EXPECT_EQ(f.folder.Read("export.txt"), "<2><0>");
}

// Bodies that lie one after the other are copied in one run; a body whose
// offset lies past the file's end is left out and one that runs past it gives
// what the file holds, as reading each body alone does.
TEST(Export, BodiesOutsideTheFileGiveWhatTheFileHolds)
{
    ExportList f;
    const std::vector<int32_t> all = f.AddEntries(4);  // "<0><1><2><3>", 12 bytes
    f.list.GetItem(all[1])->m_nOffset = 1000;
    // The last body starts at byte 9 and would now end at 59, so just the 3 bytes up to the file's
    // end come out, "<3>".
    f.list.GetItem(all[3])->m_nLength = 50;
    const std::string path = f.folder.Path("export.txt");
    ASSERT_TRUE(f.list.ExportBodies(all, path, 0, nullptr, nullptr));
    EXPECT_EQ(f.folder.Read("export.txt"), "<0><2><3>");
    // Jumps backwards and names one index twice: the order given is kept, and a repeated entry is
    // written again.
    ASSERT_TRUE(f.list.ExportBodies({all[3], all[0], all[2], all[0]}, path, 0, nullptr, nullptr));
    EXPECT_EQ(f.folder.Read("export.txt"), "<3><0><2><0>");
}

TEST(Export, CancelStopsAtTheNextProgressAndKeepsWhatWasWritten)
{
    ExportList f;
    const std::vector<int32_t> all = f.AddEntries(40);
    CEvent cancel(true, false);
    // Set before the start, so the export stops at its first look, which comes after the first
    // body is written. It looks even though no dialog is given, and the file stays with "<0>" in
    // it.
    cancel.SetEvent();
    const std::string path = f.folder.Path("export.txt");
    EXPECT_FALSE(f.list.ExportBodies(all, path, 0, nullptr, &cancel));
    EXPECT_EQ(f.folder.Read("export.txt"), "<0>");
}

TEST(Export, AFileThatCannotBeOpenedIsReported)
{
    CTestUiScope ui;
    ExportList f;
    const std::string path = f.folder.Path("missing-folder/export.txt");
    EXPECT_FALSE(f.list.ExportBodies(f.AddEntries(1), path, 0, nullptr, nullptr));
    ASSERT_EQ(ui.Ui().AskedCount(), 1u);
    const auto asked = ui.Ui().GetAsked()[0].request;
    EXPECT_EQ(asked.textId, 28689u);
    // The mask cuts the icon out of the style, so the box's buttons are not tested here.
    EXPECT_EQ(asked.style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(asked.args, std::vector<std::string>{path});
}

TEST(Export, TheTextExportTakesAllOrTheMarkedWithTheirCommentsInTheChosenOrder)
{
    ExportList f;
    const int32_t a = f.AddWithBody(0, KIND_MESSAGE, "<a>");
    const int32_t b = f.AddWithBody(a, KIND_MESSAGE, "<b>");
    f.AddWithBody(0, KIND_MESSAGE, "<c>");
    // Only a is marked; b is its comment and c stands alone, so b can come in just through
    // withComments.
    f.list.SetMark(a);
    // The rows share one file and depend on their order: the last one appends its reversed
    // "<b><a>" to the "<a><b>" left by the row before. The others replace what is there.
    struct Case {
        int32_t which;
        bool withComments, reverse;
        int32_t existingMode;
        const char* expect;
    } cases[] = {
        {0, false, false, 0, "<a><b><c>"},
        {0, false, true, 0, "<c><b><a>"},
        {1, false, false, 0, "<a>"},
        {1, true, false, 0, "<a><b>"},
        {1, true, true, 1, "<a><b><b><a>"},  // appended to the one before
    };
    for (const Case& c : cases) {
        ExportParams params;
        params.which = c.which;
        params.withComments = c.withComments;
        params.sortKey = CItemArray::SORT_INDEX;
        params.reverse = c.reverse;
        params.existingMode = c.existingMode;
        params.fullPath = f.folder.Path("export.txt");
        ASSERT_TRUE(f.list.ExportText(params, nullptr, nullptr));
        EXPECT_EQ(f.folder.Read("export.txt"), c.expect) << c.which << c.withComments << c.reverse;
    }
    (void)b;
}

TEST(Export, SortOfTheSelection)
{
    struct Entry {
        int32_t kind, number;
        const char* title;
        FileTime time;
    };
    // Indexes 1 to 5.
    const Entry entries[] = {
        {KIND_MESSAGE, 30, "b", 5},
        {KIND_MESSAGE, 10, "", 9},
        {KIND_POST, 5, "a", 1},      // a post's number does not sort
        {KIND_MESSAGE, 20, "", 9},
        {KIND_MESSAGE, 0, "c", 2},   // nor a number of 0
    };
    // The selections are given out of order so that the sort has work to do; a row without one of
    // its own uses the default.
    struct Case {
        int key;
        bool descending;
        std::vector<int32_t> expected;
        std::vector<int32_t> selection = {5, 3, 1, 4, 2, 77};  // an index outside the list is dropped
    };
    // Equal keys fall back to the index: by time, 2 and 4 both have 9 and come out as 2, 4.
    // Descending turns ties round as well, so the title order 2, 4, 3, 1, 5 becomes its exact
    // mirror. An unknown key such as 99 sorts by index.
    const Case cases[] = {
        {CItemArray::SORT_INDEX, false, {1, 2, 3, 4, 5}},
        {CItemArray::SORT_INDEX, true, {5, 4, 3, 2, 1}},
        {CItemArray::SORT_NUMBER, false, {2, 4, 1}, {1, 4, 2}},
        {CItemArray::SORT_NUMBER, true, {1, 4, 2}, {2, 1, 4}},
        {CItemArray::SORT_NUMBER, false, {3, 5}, {5, 3}},  // neither number sorts: array order
        {CItemArray::SORT_TITLE, false, {2, 4, 3, 1, 5}},
        {CItemArray::SORT_TITLE, true, {5, 1, 3, 4, 2}},
        {CItemArray::SORT_TIME, false, {3, 5, 1, 2, 4}},
        {99, false, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ReadingList f;
        for (const Entry& e : entries) {
            const int32_t i = f.list.InsertItem(0, e.number, 0, "", e.title, e.kind, 1);
            f.list.GetItem(i)->m_ftTime = e.time;
        }
        // SortSelection changes the vector in place, also dropping indexes, so it works on a copy
        // of the constant case.
        std::vector<int32_t> selection = c.selection;
        f.list.SortSelection(selection, c.key, c.descending);
        EXPECT_EQ(selection, c.expected) << "key " << c.key << " descending " << c.descending;
    }
}

}  // namespace
