/*
 * Damages lists and place trees on purpose and checks which code the consistency check returns for
 * them, 0 meaning sound. The table tests build a fresh list or tree for each case, let a small
 * function spoil it, and run the check once. Other tests queue replies to the questions the check
 * asks about dead shortcuts or a second trash, then look at the questions and at what was removed.
 * The last two tests use random links with fixed seeds to show that whatever passes the link check
 * can be walked to its end and survives a removal.
 */
#include "ReadingTestUtil.h"

#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Build = std::function<void(ReadingList&)>;

// One row of the table: a list for the given owner kind is changed by build, and CheckList must
// then return expected. The name is printed when the codes differ.
struct ListCase {
    const char* name;
    int32_t ownerKind;
    Build build;
    int expected;
};

// Appends an entry and returns its index, which At and the parent argument take. The default
// parent 0 is the list's header.
int32_t Add(ReadingList& f, int32_t kind, int32_t parent = 0, int32_t number = 1)
{
    return f.list.InsertItem(parent, number, 0, "", "t", kind, 1);
}

// Gives a build step that appends the kinds in order under the header.
Build Entries(std::initializer_list<int32_t> kinds)
{
    // The kinds are copied because the array behind an initializer_list is gone by the time the
    // returned function runs.
    std::vector<int32_t> k(kinds);
    return [k](ReadingList& f) {
        for (int32_t kind : k)
            Add(f, kind);
    };
}

CItem& At(ReadingList& f, int32_t i)
{
    return *f.list.GetItem(i);
}

TEST(ListCheck, BrokenListsGiveTheCodeOfTheirFirstProblem)
{
    const ListCase cases[] = {
        {"sound room list", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The second message hangs under the first, so the sound list has more than one
             // level.
             const int32_t top = Add(f, KIND_MESSAGE, 0, 1);
             Add(f, KIND_MESSAGE, top, 2);
             Add(f, KIND_POST);
             Add(f, KIND_MESSAGE_SHORTCUT);
         },
         0},
        {"header of another kind", KIND_CONFERENCE_ROOM, [](ReadingList& f) { At(f, 0).m_nKind = KIND_MESSAGE; }, 600},
        {"header of another kind before a wrong entry", KIND_RECEIVED_MAIL_FOLDER,
         [](ReadingList& f) {
             // The message alone would give 601 in this folder; 600 shows that the header is
             // judged before the entries.
             Add(f, KIND_MESSAGE);
             At(f, 0).m_nKind = KIND_MESSAGE;
         },
         600},
        {"message in a received-mail folder", KIND_RECEIVED_MAIL_FOLDER, Entries({KIND_RECEIVED_MAIL, KIND_MESSAGE}), 601},
        {"mail folder with its kinds", KIND_MAIL_FOLDER,
         Entries({KIND_RECEIVED_MAIL, KIND_MESSAGE_SHORTCUT, KIND_SENT_MAIL, KIND_ABSENCE_NOTICE, KIND_SENT_MAIL_2,
                  KIND_FORWARDED_BINARY_MAIL, KIND_MAIL_TO_SEND, KIND_FORWARD_MAIL, KIND_BINARY_MAIL}),
         0},
        {"received mail in the sent-mail folder", KIND_SENT_MAIL_FOLDER, Entries({KIND_SENT_MAIL, KIND_RECEIVED_MAIL}), 602},
        {"message in the mail send record", KIND_MAIL_SEND_RECORD, Entries({KIND_SEND_STATUS, KIND_MESSAGE}), 603},
        {"mail in a conference room", KIND_CONFERENCE_ROOM, Entries({KIND_RECEIVED_MAIL}), 604},
        {"post written offline in a home party", KIND_HOME_PARTY, Entries({KIND_POST_OFFLINE}), 604},
        {"post in a forum board", KIND_FORUM_BOARD, Entries({KIND_MESSAGE, KIND_POST}), 610},
        {"board with its kinds", KIND_BOARD, Entries({KIND_MESSAGE, KIND_POST_OFFLINE, KIND_MESSAGE_SHORTCUT}), 0},
        {"message in a library", KIND_LIBRARY, Entries({-7, KIND_MESSAGE}), 605},
        {"library with its kinds", KIND_LIBRARY, Entries({-7, -8, -9, -10, KIND_MESSAGE_SHORTCUT, KIND_POST, KIND_UPLOAD_FILE}), 0},
        {"shortcut in a patio", KIND_PATIO, Entries({KIND_MESSAGE, KIND_MESSAGE_SHORTCUT}), 606},
        {"post in the billing place", KIND_BILLING, Entries({KIND_POST}), 606},
        {"message in the template folder", KIND_TEMPLATE_FOLDER, Entries({KIND_TEMPLATE, KIND_MESSAGE}), 607},
        {"an unknown place takes anything", KIND_UNKNOWN_PLACE, Entries({KIND_RECEIVED_MAIL, KIND_MESSAGE, KIND_TEMPLATE}), 0},
        {"no entry kind", KIND_CONFERENCE_ROOM, Entries({KIND_CONFERENCE_ROOM}), 400},
        {"comment on a later message", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) { At(f, Add(f, KIND_MESSAGE, 0, 5)).m_nRef2 = 9; }, 611},
        {"body beyond the end of the body file", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The body file has 5 bytes. Offset 2 and length 3 end at 5 and pass; offset 3 and
             // length 3 end at 6, one byte too far.
             f.folder.Write("LIST01.BDY", "12345");
             CItem& it = At(f, Add(f, KIND_MESSAGE));
             it.m_nOffset = 2;
             it.m_nLength = 3;  // ends at the end: sound
             CItem& bad = At(f, Add(f, KIND_MESSAGE));
             bad.m_nOffset = 3;
             bad.m_nLength = 3;
         },
         609},
        {"body with a negative offset: the record check answers first", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // Offset and length add up to 0, which lies inside the 5 bytes, so a test of the
             // body's end alone would let this entry pass.
             f.folder.Write("LIST01.BDY", "12345");
             CItem& it = At(f, Add(f, KIND_MESSAGE));
             it.m_nOffset = -2;
             it.m_nLength = 2;
         },
         205},
        {"body file missing", KIND_CONFERENCE_ROOM, [](ReadingList& f) { At(f, Add(f, KIND_MESSAGE)).m_nLength = 1; }, 609},
        // links
        {"parent beyond the count", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The header and two entries have indexes 0 to 2, so parent 9 names nothing.
             Add(f, KIND_MESSAGE);
             At(f, Add(f, KIND_MESSAGE)).m_nParent = 9;  // a second child: its parent's own link is sound
         },
         100},
        {"previous sibling beyond the count", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) { At(f, Add(f, KIND_MESSAGE)).m_nPrev = 9; }, 105},
        {"a sibling chain that loops", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The entries get indexes 1, 2 and 3. After the change the chain runs 1, 2, 3, 1;
             // because the back links agree too, comparing neighbours finds nothing, and the loop
             // itself must be noticed.
             const int32_t a = Add(f, KIND_MESSAGE), b = Add(f, KIND_MESSAGE), c = Add(f, KIND_MESSAGE);
             At(f, c).m_nNext = a;  // a > b > c > a, every back link answering
             At(f, a).m_nPrev = c;
             (void)b;
         },
         106},
        {"a sibling loop that the tree does not reach", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The header's chain is 1, 2, 3 at first. Afterwards it holds 1 alone, while 2 and 3
             // point at each other, so a check that just walked down from the header would miss
             // them.
             Add(f, KIND_MESSAGE);
             const int32_t a = Add(f, KIND_MESSAGE), b = Add(f, KIND_MESSAGE);
             At(f, a).m_nPrev = b;  // cut out of the chain of item 1 and closed on itself
             At(f, b).m_nNext = a;
             At(f, 1).m_nNext = -1;
         },
         106},
        {"a walk from the header that comes back to it", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The header's child is entry 1 and the next of entry 1 is the header again. The back
             // link is set as well, so that no one-sided link is reported instead.
             const int32_t a = Add(f, KIND_MESSAGE);
             At(f, a).m_nNext = 0;
             At(f, 0).m_nPrev = a;
         },
         106},
        {"two items each the other's parent", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // Entry 1 and entry 2 are each the other's parent and child, and the header no longer
             // leads to them. Each child link is answered by a parent link, so the fault shows up
             // only when the parents are followed.
             const int32_t a = Add(f, KIND_MESSAGE);
             const int32_t b = Add(f, KIND_MESSAGE, a);
             At(f, 0).m_nChild = -1;
             At(f, a).m_nParent = b;
             At(f, b).m_nChild = a;
         },
         103},
        {"a sibling that names another parent", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // Entry 3 stays in the header's chain of children but names entry 1 as parent, whose
             // own chain holds just entry 2.
             const int32_t a = Add(f, KIND_MESSAGE);
             Add(f, KIND_MESSAGE, a);
             At(f, Add(f, KIND_MESSAGE)).m_nParent = a;  // in the header's chain, naming a
         },
         103},
        {"a header whose parent is its own child", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) { At(f, 0).m_nParent = Add(f, KIND_MESSAGE); }, 103},
        {"an item that is its own parent and child", KIND_CONFERENCE_ROOM,
         [](ReadingList& f) {
             // The header's child link is cleared first, so the entry is cut off and its links
             // lead to itself alone.
             const int32_t a = Add(f, KIND_MESSAGE);
             At(f, 0).m_nChild = -1;
             At(f, a).m_nParent = a;
             At(f, a).m_nChild = a;
         },
         103},
    };
    for (const ListCase& c : cases) {
        // A new list for each case keeps the damage of one from reaching the next.
        ReadingList f(c.ownerKind);
        c.build(f);
        EXPECT_EQ(f.list.CheckList(), c.expected) << c.name;
    }
}

// A message and three shortcuts titled sc7, sc8 and sc9, of which the first two are dead. The
// number in the title lets a test tell from the question's text which shortcut it was about.
struct ShortcutList : ReadingList {
    ShortcutList()
    {
        Add(*this, KIND_MESSAGE);
        for (int32_t number : {7, 8, 9}) {
            CItem& it = At(*this, Add(*this, KIND_MESSAGE_SHORTCUT, 0, number));
            it.SetTitle(("sc" + std::to_string(number)).c_str());
        }
        doc.liveTargets = {9};
    }
    // The numbers of the remaining shortcuts in list order, so a comparison shows both what was
    // removed and that the order was kept.
    std::vector<int32_t> ShortcutNumbers()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetKind(i) == KIND_MESSAGE_SHORTCUT)
                out.push_back(list.GetNumber(i));
        return out;
    }
};

TEST(ListCheck, YesRemovesEveryDeadShortcutOfTheListAfterOneQuestion)
{
    CTestUiScope ui;
    // The reply has to be queued before the check runs, since the check asks its question while it
    // works. One reply is enough: Yes covers sc7 and sc8 together.
    ui.Ui().QueueReply(IDYES);
    ShortcutList f;
    // Dead shortcuts are a matter for the question and not a fault of the list, so the code stays
    // 0.
    EXPECT_EQ(f.list.CheckList(), 0);
    EXPECT_EQ(f.ShortcutNumbers(), std::vector<int32_t>{9});
    // An ASSERT, because the next line reads the first question and must not run when there is
    // none.
    ASSERT_EQ(ui.Ui().AskedCount(), 1u);
    const auto asked = ui.Ui().GetAsked()[0].request;
    EXPECT_EQ(asked.style, MB_YESNO | MB_ICONEXCLAMATION);
    // The question is text in code page 932; it is converted so that it can be compared with the
    // UTF-8 literal.
    EXPECT_EQ(Cp932ToUtf8(asked.text),
              "ｼｮｰﾄｶｯﾄ \"sc7\" のﾘﾝｸ先が見つかりませんでした。この場所のﾘﾝｸ先が見つからないｼｮｰﾄｶｯﾄをすべて削除しますか?");
    // Two entries were taken out of the middle of the sibling chain; the links around the gap must
    // have been closed.
    EXPECT_EQ(f.list.CheckLinks(), 0);
}

TEST(ListCheck, NoKeepsADeadShortcutAndTheNextOneIsAskedAgain)
{
    CTestUiScope ui;
    // One No for sc7 and one for sc8; sc9 has a live target and raises no question.
    ui.Ui().QueueReplies({IDNO, IDNO});
    ShortcutList f;
    EXPECT_EQ(f.list.CheckList(), 0);
    EXPECT_EQ(f.ShortcutNumbers(), (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(ui.Ui().AskedCount(), 2u);
}

TEST(ListCheck, AQuestionOfTheCheckOnAWorkerIsShownOnTheUiThread)
{
    CTestUiScope ui;
    ui.Ui().QueueReply(IDYES);
    ShortcutList f;
    // Written on the worker and read here; -1 would show that the check never delivered a result.
    std::atomic<int> result{-1};
    CEvent done(true, false);
    CThread worker;
    worker.Start([&] {
        result = f.list.CheckList();
        done.SetEvent();
    });
    // This thread must go on serving calls sent to it while it waits. The worker's question is
    // shown here, so with a plain wait the worker would wait for its answer and this thread for
    // the worker.
    ASSERT_TRUE(ui.Queue().WaitServingSends(done, 5000));
    worker.Join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_EQ(ui.Ui().AskedCount(), 1u);
    // The test's own thread plays the UI thread.
    EXPECT_EQ(ui.Ui().GetAsked()[0].shownOn, std::this_thread::get_id());
    EXPECT_EQ(f.ShortcutNumbers(), std::vector<int32_t>{9});
}

// ---- The place tree

struct PlaceTree : ReadingList {
    // The root goes in first and so has index 0, which AddForum and the default parent of Place
    // rely on.
    PlaceTree() : ReadingList(KIND_ROOT)
    {
        tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
        forum = tree.AddForum(0, "FAB", "forum");
    }
    // Adds a place and returns its index, so calls can be nested to build a parent with its child.
    // The number is 1 for each place; a test that needs another one sets it afterwards.
    int32_t Place(int32_t kind, int32_t parent = 0, const char* title = "p")
    {
        return tree.InsertItem(parent, 1, 0, "", title, kind, 0);
    }
    CItemArray tree;  // the document's place tree has no owner
    int32_t forum = -1;
};

TEST(ListCheck, BrokenPlaceTreesGiveTheCodeOfTheirFirstProblem)
{
    struct Case {
        const char* name;
        std::function<void(PlaceTree&)> build;
        int expected;
    };
    const Case cases[] = {
        {"sound tree", [](PlaceTree& t) {
             // The room goes into the conference folder that came with the forum, not into a new
             // one.
             const int32_t mes = t.tree.FindChildByKind(t.forum, KIND_CONFERENCE_FOLDER);
             t.Place(KIND_CONFERENCE_ROOM, mes);
             // The owner list is the patio's first child here; a conference room in that position
             // gives 503 further down.
             const int32_t patio = t.Place(KIND_PATIO);
             t.Place(KIND_OWNER_LIST, patio);
             t.Place(KIND_MAIL_FOLDER);
             t.Place(KIND_TRASH);
         }, 0},
        {"malformed root", [](PlaceTree& t) { t.tree.GetItem(0)->m_nNumber = 5; }, 301},
        {"entry kind in the tree", [](PlaceTree& t) { t.Place(KIND_MESSAGE); }, 300},
        {"a conference room with a child", [](PlaceTree& t) {
             // The inner call runs first and puts a room into the folder; the outer one then hangs
             // a second room under it.
             const int32_t mes = t.tree.FindChildByKind(t.forum, KIND_CONFERENCE_FOLDER);
             t.Place(KIND_CONFERENCE_ROOM, t.Place(KIND_CONFERENCE_ROOM, mes));
         }, 500},
        {"a home party with a child", [](PlaceTree& t) { t.Place(KIND_FOLDER, t.Place(KIND_HOME_PARTY)); }, 500},
        {"a forum without children", [](PlaceTree& t) { t.Place(KIND_FORUM); }, 501},
        {"a forum in the trash without children",
         [](PlaceTree& t) { t.tree.GetItem(t.Place(KIND_FORUM))->m_dwFlags |= ITEM_IN_TRASH; }, 0},
        {"a forum whose first child is no announcements",
         [](PlaceTree& t) { t.Place(KIND_FORUM_BOARD, t.Place(KIND_FORUM)); }, 502},
        {"a patio whose first child is a conference room",
         [](PlaceTree& t) { t.Place(KIND_CONFERENCE_ROOM, t.Place(KIND_PATIO)); }, 503},
        {"a conference folder holding a library",
         [](PlaceTree& t) { t.Place(KIND_LIBRARY, t.Place(KIND_CONFERENCE_FOLDER)); }, 504},
        {"a library folder holding a room",
         [](PlaceTree& t) { t.Place(KIND_CONFERENCE_ROOM, t.Place(KIND_LIBRARY_FOLDER)); }, 505},
        {"a clipping service holding a room",
         [](PlaceTree& t) { t.Place(KIND_CONFERENCE_ROOM, t.Place(KIND_CLIPPING)); }, 506},
        {"a folder loop", [](PlaceTree& t) {
             // Folder a follows the forum under the root. Clearing its previous link and the
             // forum's next link takes it out of that chain on both sides, so what remains wrong
             // is the loop between a and b, and not a sibling link that lacks its answer.
             const int32_t a = t.Place(KIND_FOLDER);
             const int32_t b = t.Place(KIND_FOLDER, a);
             t.tree.GetItem(b)->m_nChild = a;  // a is b's child and b's parent
             t.tree.GetItem(a)->m_nParent = b;
             t.tree.GetItem(a)->m_nPrev = -1;
             t.tree.GetItem(t.forum)->m_nNext = -1;
         }, 103},
    };
    for (const Case& c : cases) {
        PlaceTree t;
        c.build(t);
        EXPECT_EQ(t.tree.CheckPlaceTree(), c.expected) << c.name;
    }
}

TEST(ListCheck, DeadFavoriteIsRemovedOnlyWhenTheMemberSaysYes)
{
    // The same tree is built for both replies, so the reply is the sole difference between the
    // runs.
    for (const int reply : {IDNO, IDYES}) {
        CTestUiScope ui;
        ui.Ui().QueueReply(reply);
        PlaceTree t;
        const int32_t favorites = t.Place(KIND_FAVORITES);
        const int32_t dead = t.Place(KIND_SHORTCUT, favorites, "gone");
        // Place gave both shortcuts number 1. With 7 and 8, and 8 as the one live target, "gone"
        // is dead and "here" is not.
        t.tree.GetItem(dead)->m_nNumber = 7;
        const int32_t live = t.Place(KIND_SHORTCUT, favorites, "here");
        t.tree.GetItem(live)->m_nNumber = 8;
        t.doc.liveTargets = {8};
        // Counted after the tree is complete, so that a Yes must make it exactly one smaller.
        const int32_t before = t.tree.GetCount();
        EXPECT_EQ(t.tree.CheckPlaceTree(), 0);
        ASSERT_EQ(ui.Ui().AskedCount(), 1u);
        EXPECT_EQ(Cp932ToUtf8(ui.Ui().GetAsked()[0].request.text),
                  "お気に入りのｼｮｰﾄｶｯﾄ \"gone\" のﾘﾝｸ先が見つかりませんでした。このお気に入りのｼｮｰﾄｶｯﾄを削除しますか?");
        EXPECT_EQ(t.tree.GetCount(), reply == IDYES ? before - 1 : before);
        // Searched by title because removing the entry before it can change its index.
        EXPECT_EQ(t.tree.FindByTitleAndKind("here", KIND_SHORTCUT) != -1, true);
    }
}

TEST(ListCheck, ASecondTrashIsRemovedWhenEmptyAndKeptWithAWarningWhenNot)
{
    {
        CTestUiScope ui;
        // A single Yes is enough when the second trash is empty: it is removed without a further
        // message.
        ui.Ui().QueueReply(IDYES);
        PlaceTree t;
        t.Place(KIND_TRASH);
        t.Place(KIND_TRASH);
        EXPECT_EQ(t.tree.CheckPlaceTree(), 0);
        EXPECT_EQ(ui.Ui().AskedCount(), 1u);
        EXPECT_EQ(Cp932ToUtf8(ui.Ui().GetAsked()[0].request.text), "ごみ箱が２つ以上存在します。修復しますか?");
        // Counted by kind, so the test does not depend on which of the two was removed.
        int trashes = 0;
        for (int32_t i = 0; i < t.tree.GetCount(); ++i)
            trashes += t.tree.GetKind(i) == KIND_TRASH ? 1 : 0;
        EXPECT_EQ(trashes, 1);
    }
    {
        CTestUiScope ui;
        // Yes answers the offer to repair, OK the message that follows it.
        ui.Ui().QueueReplies({IDYES, IDOK});
        PlaceTree t;
        t.Place(KIND_TRASH);
        const int32_t second = t.Place(KIND_TRASH);
        // A mail folder inside the second trash, flagged as lying in the trash, makes that trash
        // not empty.
        t.tree.GetItem(t.Place(KIND_MAIL_FOLDER, second))->m_dwFlags |= ITEM_IN_TRASH;
        const int32_t before = t.tree.GetCount();
        EXPECT_EQ(t.tree.CheckPlaceTree(), 0);
        ASSERT_EQ(ui.Ui().AskedCount(), 2u);
        EXPECT_EQ(Cp932ToUtf8(ui.Ui().GetAsked()[1].request.text),
                  "先に、すべてのごみ箱を空にしてからこの動作を繰り返してください。");
        EXPECT_EQ(ui.Ui().GetAsked()[1].request.style, MB_OK | MB_ICONEXCLAMATION);
        // Nothing may be removed, even though the member agreed to the repair.
        EXPECT_EQ(t.tree.GetCount(), before);
    }
}

}  // namespace

namespace {

// Every array of random links that the link check passes can be walked: the walk
// from the root ends, every parent chain ends and every sibling chain ends.
TEST(ListCheck, WhateverTheLinkCheckPassesCanBeWalkedToTheEnd)
{
    // The fixed seed makes each run test the same arrays, so a reported round can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator; unsigned arithmetic makes its overflow wrap in a defined
    // way. The upper bits are used because the low ones repeat after a short period. For n = 3 the
    // remainder is 0 to 3 and the result -1 to 2, so a link is none or a valid index.
    auto next = [&seed](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n + 1)) - 1;  // -1 .. n-1
    };
    int passed = 0;
    for (int round = 0; round < 20000; ++round) {
        // Sizes 1 to 5 in turn; small arrays give random links a fair chance of being sound.
        const int32_t n = 1 + round % 5;
        CItemArray a;
        for (int32_t i = 0; i < n; ++i)
            a.InsertItem(-1, 0, 0, "", "", KIND_MESSAGE, 0);
        // The links are set after all entries exist, replacing whatever the inserts had put there.
        for (int32_t i = 0; i < n; ++i) {
            CItem& it = *a.GetItem(i);
            it.m_nParent = next(n);
            it.m_nNext = next(n);
            it.m_nPrev = next(n);
            it.m_nChild = next(n);
        }
        // A refused array says nothing about the rule tested here and is skipped.
        if (a.CheckLinks() != 0)
            continue;
        ++passed;
        // The walk of the views: item 0 and its siblings, children first.
        std::vector<int32_t> pending{0};
        // A sound walk meets an item at most once, so it needs at most n steps. The loop may take
        // one more, which is enough to prove a repeat and still ends on a loop.
        int steps = 0;
        while (!pending.empty() && steps <= n) {
            const CItem& it = *a.GetItem(pending.back());
            pending.pop_back();
            ++steps;
            // The sibling is pushed before the child because the last one pushed is taken first.
            if (it.m_nNext >= 0)
                pending.push_back(it.m_nNext);
            if (it.m_nChild >= 0)
                pending.push_back(it.m_nChild);
        }
        ASSERT_LE(steps, n) << "round " << round;
        for (int32_t i = 0; i < n; ++i) {
            // Both chains are followed from each item, including those that the walk from item 0
            // did not reach.
            int32_t up = i, sib = i;
            // A chain without a repeat reaches -1 within n steps; one that loops still holds an
            // index after n + 1.
            for (int32_t s = 0; s <= n && up >= 0; ++s)
                up = a.GetItem(up)->m_nParent;
            for (int32_t s = 0; s <= n && sib >= 0; ++s)
                sib = a.GetItem(sib)->m_nNext;
            ASSERT_EQ(up, -1) << "round " << round << " item " << i;
            ASSERT_EQ(sib, -1) << "round " << round << " item " << i;
        }
    }
    // Without this the test would also succeed if the check refused every array.
    EXPECT_GT(passed, 100);
}

// Removing any entry but the first from an array the link check passes leaves
// one it passes: an entry that names the removed one from outside its chains
// (an orphan giving it as parent) must not become its own parent when the
// indexes above move down.
TEST(ListCheck, RemovingAnEntryOfASoundArrayLeavesItSound)
{
    uint32_t seed = 777;
    // Half of the links none, so that sound arrays come often.
    auto next = [&seed](int32_t n) {
        // The lowest bit decides between none and an index, the other 15 choose the index. With n
        // = 4, r = 7 is odd and gives -1, while r = 10 gives 5 % 4 = 1.
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 16;
        return (r & 1) ? -1 : static_cast<int32_t>((r >> 1) % static_cast<uint32_t>(n));
    };
    // Links kept apart from the array, so that the same array can be built again for each removal.
    struct Links {
        int32_t parent, next, prev, child;
    };
    // All entries are inserted before any link is written, so a link may name a later entry and
    // the inserts cannot change it.
    auto build = [](CItemArray& a, const std::vector<Links>& links) {
        for (size_t i = 0; i < links.size(); ++i)
            a.InsertItem(-1, 0, 0, "", "", KIND_MESSAGE, 0);
        for (size_t i = 0; i < links.size(); ++i) {
            CItem& it = *a.GetItem(static_cast<int32_t>(i));
            it.m_nParent = links[i].parent;
            it.m_nNext = links[i].next;
            it.m_nPrev = links[i].prev;
            it.m_nChild = links[i].child;
        }
    };
    // The header, its entry and an entry the walk never reaches that names that
    // entry as its parent: removing the entry made the last one its own parent.
    {
        CItemArray a;
        build(a, {{-1, -1, -1, 1}, {0, -1, -1, -1}, {1, -1, -1, -1}});
        ASSERT_EQ(a.CheckLinks(), 0);
        // Entry 2 moves down to index 1. Its parent link also says 1, so left as it was it would
        // now name itself; it must get the removed entry's parent 0 instead.
        a.RemoveItem(1);
        EXPECT_EQ(a.CheckLinks(), 0);
        EXPECT_EQ(a.GetItem(1)->m_nParent, 0);
    }
    int removals = 0;
    for (int round = 0; round < 40000; ++round) {
        // Sizes 2 to 6, so there is at least one entry besides the first to remove.
        const int32_t n = 2 + round % 5;
        std::vector<Links> links(static_cast<size_t>(n));
        // The values in a braced list are evaluated from left to right, which keeps the sequence
        // of random links the same everywhere.
        for (Links& l : links)
            l = {next(n), next(n), next(n), next(n)};
        {
            CItemArray a;
            build(a, links);
            if (a.CheckLinks() != 0)
                continue;
        }
        // Each removal starts from a fresh copy, so a sound array of 4 gives three separate tests
        // and not one array that shrinks.
        for (int32_t r = 1; r < n; ++r) {
            CItemArray a;
            build(a, links);
            a.RemoveItem(r);
            ++removals;
            ASSERT_EQ(a.CheckLinks(), 0) << "round " << round << " removed " << r;
        }
    }
    // Shows that enough sound arrays came up for the loop to have tested something.
    EXPECT_GT(removals, 100);
}

}  // namespace
