#include "ReadingTestUtil.h"

#include "framework/Hints.h"

#include <gtest/gtest.h>

namespace {

// A conference room's list: a thread 1 > 2 > 3, a single entry 4 and an old entry
// 5 that takes no part in the unread state.
struct ThreadList : ReadingList {
    ThreadList()
    {
        list.InsertItem(0, 1, 0, "", "top", KIND_MESSAGE, 1);      // 1
        list.InsertItem(1, 2, 0, "", "RE:top", KIND_MESSAGE, 1);   // 2
        list.InsertItem(2, 3, 0, "", "RE:top", KIND_MESSAGE, 1);   // 3
        list.InsertItem(0, 4, 0, "", "single", KIND_MESSAGE, 1);   // 4
        list.InsertItem(0, 5, 0, "", "old", KIND_MESSAGE, 0);      // 5
    }
};

enum class Op { MarkRead, MarkUnread, MarkAllRead, Toggle, SetMark, ClearMarks };

struct Step {
    Op op;
    int32_t index;
    // After the step:
    bool placeUnread;    // owner flag 0x100 (kept by the document)
    bool listUnread;     // HasUnread(0)
    bool threadUnread;   // HasUnread(1): below the thread's top
    int32_t marked;      // m_nMarked
};

void Apply(CItemArray& list, const Step& s)
{
    switch (s.op) {
    case Op::MarkRead: list.MarkRead(s.index); break;
    case Op::MarkUnread: list.MarkUnread(s.index); break;
    case Op::MarkAllRead: list.MarkAllRead(); break;
    case Op::Toggle: list.ToggleMark(s.index); break;
    case Op::SetMark: list.SetMark(s.index); break;
    case Op::ClearMarks: list.ClearAllMarks(); break;
    }
}

TEST(ReadingState, CountersOfTheListAndItsPlaceOverASequenceOfOperations)
{
    const Step steps[] = {
        {Op::MarkRead, 1, true, true, true, 0},
        {Op::MarkRead, 2, true, true, true, 0},
        {Op::MarkRead, 3, true, true, false, 0},   // the thread is read, 4 is not
        {Op::MarkRead, 5, true, true, false, 0},   // an old entry changes nothing
        {Op::MarkRead, 4, false, false, false, 0}, // the last unread one: the place goes dark
        {Op::MarkUnread, 5, false, false, false, 0},  // old: the place stays dark
        {Op::MarkUnread, 3, true, true, true, 0},
        {Op::MarkUnread, 3, true, true, true, 0},  // already unread
        {Op::Toggle, 2, true, true, true, 1},
        {Op::SetMark, 2, true, true, true, 1},     // already marked
        {Op::SetMark, 4, true, true, true, 2},
        {Op::Toggle, 5, true, true, true, 3},
        {Op::MarkAllRead, 0, false, false, false, 3},
        {Op::Toggle, 4, false, false, false, 2},
        {Op::ClearMarks, 0, false, false, false, 0},
        {Op::MarkUnread, 1, true, true, false, 0},  // 1 is the top itself, not below it
        {Op::MarkRead, 1, false, false, false, 0},
    };
    ThreadList f;
    ASSERT_TRUE(f.owner.m_dwFlags & PLACE_HAS_UNREAD);
    for (size_t n = 0; n < std::size(steps); ++n) {
        const Step& s = steps[n];
        Apply(f.list, s);
        EXPECT_EQ((f.owner.m_dwFlags & PLACE_HAS_UNREAD) != 0, s.placeUnread) << "step " << n;
        EXPECT_EQ(f.list.HasUnread(1), s.threadUnread) << "step " << n;
        EXPECT_EQ(f.list.HasUnread(0), s.listUnread) << "step " << n;
        EXPECT_EQ(f.list.m_bHasUnread, s.listUnread ? 1 : 0) << "step " << n;
        EXPECT_EQ(f.list.m_nMarked, s.marked) << "step " << n;
        EXPECT_EQ((f.owner.m_dwFlags & PLACE_HAS_MARKED) != 0, s.marked > 0) << "step " << n;
    }
}

TEST(ReadingState, MarkingReadIsSuppressedWhileTheMailSortRuns)
{
    ThreadList f;
    f.list.m_bModified = 0;
    CItemArray::SetMarkReadSuppressed(true);
    f.list.MarkRead(4);
    CItemArray::SetMarkReadSuppressed(false);
    EXPECT_FALSE(f.list.IsRead(4));
    EXPECT_EQ(f.list.m_bModified, 0);
    f.list.MarkRead(4);
    EXPECT_TRUE(f.list.IsRead(4));
    EXPECT_EQ(f.list.m_bModified, 1);
}

TEST(ReadingState, AfterMarkAllReadTheCacheAnswersUntilSomethingRaisesIt)
{
    ThreadList f;
    f.list.MarkAllRead();
    ASSERT_FALSE(f.doc.hints.empty());
    EXPECT_EQ(f.doc.hints.back(), (std::pair<int32_t, bool>{HINT_NEW_MARKED, false}));
    EXPECT_EQ(f.doc.unread.back(), (std::pair<CItem*, bool>{&f.owner, false}));
    // An entry made unread behind the list's back is not seen: the cache says
    // there is nothing to look for.
    f.list.GetItem(2)->m_dwFlags &= ~ITEM_READ;
    EXPECT_FALSE(f.list.HasUnread(0));
    EXPECT_TRUE(f.list.HasUnread(1)) << "below an entry the search always runs";
    EXPECT_TRUE(f.list.MarkUnread(4));
    EXPECT_TRUE(f.list.HasUnread(0));
    // A new unread entry raises it too.
    f.list.MarkAllRead();
    f.list.InsertItem(0, 6, 0, "", "new", KIND_MESSAGE, 1);
    EXPECT_TRUE(f.list.HasUnread(0));
    EXPECT_TRUE(f.owner.m_dwFlags & PLACE_HAS_UNREAD);
}

TEST(ReadingState, MarksOfEntriesAndThreads)
{
    ThreadList f;
    f.list.ToggleMark(1);
    EXPECT_TRUE(f.list.IsMarked(1));
    EXPECT_FALSE(f.list.IsMarked(0)) << "the header is never marked";
    EXPECT_FALSE(f.list.IsMarked(-1));
    EXPECT_FALSE(f.list.IsMarked(f.list.GetCount()));
    EXPECT_TRUE(f.list.IsInMarkedThread(3));
    EXPECT_TRUE(f.list.IsInMarkedThread(2));
    EXPECT_FALSE(f.list.IsInMarkedThread(1)) << "only ancestors count";
    EXPECT_FALSE(f.list.IsInMarkedThread(4));
    // A parent chain that loops ends the walk.
    f.list.GetItem(1)->m_nParent = 3;
    f.list.ToggleMark(1);
    EXPECT_FALSE(f.list.IsInMarkedThread(3));
}

TEST(ReadingState, ClearAllMarksTogglesExactlyTheMarkedEntries)
{
    ThreadList f;
    for (int32_t i : {1, 3, 5})
        f.list.ToggleMark(i);
    ASSERT_EQ(f.list.m_nMarked, 3);
    f.list.ClearAllMarks();
    EXPECT_EQ(f.list.m_nMarked, 0);
    for (int32_t i = 0; i < f.list.GetCount(); ++i)
        EXPECT_FALSE(f.list.GetItem(i)->m_dwFlags & ITEM_MARKED) << i;
    EXPECT_FALSE(f.owner.m_dwFlags & PLACE_HAS_MARKED);
}

TEST(ReadingState, OperationsOnIndexesOutsideTheListChangeNothing)
{
    ThreadList f;
    f.list.m_bModified = 0;
    f.list.MarkRead(99);
    EXPECT_FALSE(f.list.MarkUnread(-3));
    f.list.SetMark(99);
    f.list.ToggleMark(-1);
    f.list.ToggleMark(99);
    EXPECT_FALSE(f.list.IsRead(99));
    EXPECT_EQ(f.list.m_bModified, 0);
    EXPECT_EQ(f.list.m_nMarked, 0);
}

}  // namespace
