/*
 * Checks CItemArray, a tree kept in a flat array whose items link to each other by index, with -1
 * for no link. The tests build small arrays, change them, and compare parent, sibling and child
 * links, counters, owner flags and stored body bytes with worked-out values. List tests go through
 * ListFixture, which joins an owner place, a list and a body file in memory, so a removal can be
 * followed from the entry to the bytes. Tests that expect notifications install a recording
 * document for their duration, since the store reaches its document through one global setting.
 */
#include "store/DiskBodyFile.h"
#include "store/ItemArray.h"
#include "store/StoreDocument.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "ItemTestUtil.h"
#include "platform/Thread.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

// A body file held in memory, shared with the test so that it can look inside.
struct MemoryBody {
    std::string bytes;
    // Makes Open report failure; the attempt is still counted in opens, so a test can tell a
    // failed open from one that was not tried.
    bool openFails = false;
    int opens = 0;
};

class MemoryBodyFile : public IBodyFile {
public:
    // Keeps a reference and does not own the body, so the MemoryBody has to stay alive for as long
    // as the array may use this file.
    explicit MemoryBodyFile(MemoryBody& body) : m_body(body) {}
    bool Open() override
    {
        ++m_body.opens;
        return !m_body.openFails;
    }
    // Must not touch m_body: ListFixture declares its body after its list, so the body is
    // destroyed first and the list's file object outlives it briefly.
    void Close() override {}
    bool GetLength(uint64_t& length) override
    {
        length = m_body.bytes.size();
        return true;
    }
    bool ReadAt(uint64_t pos, void* buf, size_t n) override
    {
        // A read that runs past the end fails whole and copies nothing. With 6 bytes held, reading
        // 2 at position 4 works, while reading 3 there fails because 7 > 6.
        if (pos + n > m_body.bytes.size())
            return false;
        std::memcpy(buf, m_body.bytes.data() + pos, n);
        return true;
    }
    bool WriteAt(uint64_t pos, const void* buf, size_t n) override
    {
        // Writing past the end grows the buffer and fills any gap with zero bytes, so a stray
        // write shows up when a test compares the whole content.
        if (pos + n > m_body.bytes.size())
            m_body.bytes.resize(pos + n);
        std::memcpy(m_body.bytes.data() + pos, buf, n);
        return true;
    }
    bool SetLength(uint64_t length) override
    {
        // Works both ways: a shorter length cuts the tail, a longer one pads with zeros. Padding
        // is what would expose a removal that stretches the file.
        m_body.bytes.resize(length);
        return true;
    }

private:
    MemoryBody& m_body;
};

// Stands in for the application's document and notes calls in the order they arrive. The default
// patrol values, 10 and 2, decide which entries ReadFloorAndNewByPatrol expects to be new.
struct RecordingDocument : IStoreDocument {
    std::vector<std::pair<CItem*, bool>> unread;
    std::vector<std::pair<int32_t, int32_t>> hints;  // hint number, index
    int32_t patrol = 10, recent = 2;
    void SetPlaceUnread(CItem* place, bool on) override { unread.emplace_back(place, on); }
    // A call without a hint object is recorded as index -1, which keeps it apart from item 0.
    void UpdateAllViews(int32_t hint, CUpdateHint* p) override { hints.emplace_back(hint, p ? p->m_nIndex : -1); }
    int32_t GetPatrolNumber() const override { return patrol; }
    int32_t GetRecentPatrolCount() const override { return recent; }
};

// Ties the global document pointer to a C++ scope, so that it is reset even when a failed ASSERT
// leaves the test early. Declare it after the document it points to, so it is destroyed first.
// Scopes do not nest: the destructor sets null and does not restore an earlier document.
class DocumentScope {
public:
    explicit DocumentScope(IStoreDocument* doc) { SetStoreDocument(doc); }
    ~DocumentScope() { SetStoreDocument(nullptr); }
};

// The tree shape as (parent, next, prev, child) per item.
using Links = std::vector<std::array<int32_t, 4>>;
// Takes a snapshot by value, so links from before and after an operation can be compared with ==.
// Reading a row: {0, 3, 1, -1} is an item under 0, followed by 3, preceded by 1, without children.
Links LinksOf(const CItemArray& a)
{
    Links out;
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        const CItem& it = *a.GetItem(i);
        out.push_back({it.m_nParent, it.m_nNext, it.m_nPrev, it.m_nChild});
    }
    return out;
}

// Walks the next links from the first child, so the result also shows sibling order. There is no
// guard against a looping chain; use it where the links are expected to be sound.
std::vector<int32_t> ChildrenOf(const CItemArray& a, int32_t parent)
{
    std::vector<int32_t> out;
    for (int32_t i = a.GetFirstChild(parent); i != -1; i = a.GetNextSibling(i))
        out.push_back(i);
    return out;
}

// A list: header 0, then entries added under the header by the caller.
struct ListFixture {
    CItem owner;
    CItemArray list;
    MemoryBody body;
    ListFixture()
    {
        owner.m_nKind = KIND_CONFERENCE_ROOM;
        list.SetOwner(&owner);
        list.SetBodyFile(std::make_unique<MemoryBodyFile>(body));
        // Has to be the first insertion: the header thereby gets index 0, which AddEntry passes as
        // the parent. It also leaves m_bModified set, so tests that check that flag clear it
        // first.
        list.InsertItem(-1, 0, 0, "LIST01", "", KIND_LIST_HEADER, 0);
    }
    // Appends a body to the body file and an entry that points at it.
    int32_t AddEntry(const std::string& bodyText, int32_t kind = KIND_MESSAGE)
    {
        // The body's offset is the file size before the text is appended, so this must run ahead
        // of the += below. "AAAA" followed by "BBBBBBBB" gives offsets 0 and 4. InsertItem takes
        // no length, which is why it is set separately.
        const int32_t i = list.InsertItem(0, 1, static_cast<int32_t>(body.bytes.size()), "", "", kind, 0);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(bodyText.size());
        body.bytes += bodyText;
        return i;
    }
    std::string BodyOf(int32_t i) const
    {
        // Reads through the entry's own offset and length, so it returns the right text only if
        // the offsets were adjusted in step with the bytes.
        const CItem& it = *list.GetItem(i);
        return body.bytes.substr(static_cast<size_t>(it.m_nOffset), static_cast<size_t>(it.m_nLength));
    }
};

}  // namespace

// ---- Tree shape

TEST(ItemArray, EmptyArrayAndFirstInsertion)
{
    CItemArray a;
    // Parent -1 stands for the level above the first item, so these calls ask for the top of the
    // tree and find nothing yet.
    EXPECT_EQ(a.GetFirstChild(-1), -1);
    EXPECT_EQ(a.GetLastChild(-1), -1);
    EXPECT_EQ(a.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0), 0);
    EXPECT_EQ(a.GetFirstChild(-1), 0);
    EXPECT_EQ(a.GetLastChild(-1), 0);
    EXPECT_EQ(a.m_bModified, 1);
    // Index 1 is one past the only item; the getter answers -1 for it.
    EXPECT_EQ(a.GetReservationId(1), -1);
}

TEST(ItemArray, ChildrenAreLinkedInOrderOfInsertion)
{
    CItemArray a;
    a.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(a.InsertItem(0, n, 0, "", "", KIND_FOLDER, 0), n);
    // Each new child goes to the end of the chain: item 2 gets prev 1 when it is added and next 3
    // when item 3 follows.
    EXPECT_EQ(LinksOf(a), (Links{{-1, -1, -1, 1}, {0, 2, -1, -1}, {0, 3, 1, -1}, {0, -1, 2, -1}}));
    EXPECT_EQ(a.GetLastChild(0), 3);
    EXPECT_EQ(a.CheckLinks(), 0);
    // The array holds indexes 0 to 3, so parent 7 is refused, and the count below shows that no
    // orphan was left behind.
    EXPECT_EQ(a.InsertItem(7, 0, 0, "", "", KIND_FOLDER, 0), -1) << "no such parent";
    EXPECT_EQ(a.GetCount(), 4);
}

TEST(ItemArray, AppendsBetweenDepthsLinkEachUnderItsOwnParent)
{
    // A place, then its rooms, then the next place: the last item appended is a
    // room, and the places' chain still ends where it should.
    CItemArray a;
    a.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    a.InsertItem(0, 1, 0, "", "A", KIND_FOLDER, 0);           // 1
    a.InsertItem(1, 2, 0, "", "A1", KIND_FORUM, 0);           // 2
    a.InsertItem(2, 3, 0, "", "A1a", KIND_CONFERENCE_ROOM, 0);  // 3
    a.InsertItem(0, 4, 0, "", "B", KIND_FOLDER, 0);           // 4: after A, three levels up
    a.InsertItem(1, 5, 0, "", "A2", KIND_FORUM, 0);           // 5: after A1, though B came last
    a.InsertItem(2, 6, 0, "", "A1b", KIND_CONFERENCE_ROOM, 0);  // 6: after A1a
    // Row 1 has next 4 although items 2 and 3 were appended in between, and row 2 has next 5
    // although 4 came just before it. Linking to the last appended item instead of the parent's
    // last child would break both.
    EXPECT_EQ(LinksOf(a), (Links{{-1, -1, -1, 1},
                                 {0, 4, -1, 2},
                                 {1, 5, -1, 3},
                                 {2, 6, -1, -1},
                                 {0, -1, 1, -1},
                                 {1, -1, 2, -1},
                                 {2, -1, 3, -1}}));
    EXPECT_EQ(a.CheckLinks(), 0);
}

// Root 0; 1 and 2 under it; 3 and 4 under 1; 5 under 3.
static void BuildSmallTree(CItemArray& a)
{
    // The second argument is the item's number. Here it equals the index, which the finder tests
    // rely on when they look up items by number.
    a.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    a.InsertItem(0, 1, 0, "", "A", KIND_FOLDER, 0);
    a.InsertItem(0, 2, 0, "", "B", KIND_FOLDER, 0);
    a.InsertItem(1, 3, 0, "", "C", KIND_FORUM, 0);
    a.InsertItem(1, 4, 0, "", "D", KIND_FORUM, 0);
    a.InsertItem(3, 5, 0, "", "E", KIND_CONFERENCE_ROOM, 0);
}

TEST(ItemArray, MoveKeepsTheTreeConsistentAndRefusesCycles)
{
    CItemArray a;
    BuildSmallTree(a);
    // The new parent comes first, then the item to move. The whole subtree goes along without
    // touching the links below it, so item 5 still has parent 3.
    EXPECT_TRUE(a.MoveItem(2, 3));  // C (with E below it) under B
    EXPECT_EQ(a.CheckLinks(), 0);
    EXPECT_EQ(ChildrenOf(a, 1), (std::vector<int32_t>{4}));
    EXPECT_EQ(ChildrenOf(a, 2), (std::vector<int32_t>{3}));
    EXPECT_EQ(a.GetParent(5), 3);
    EXPECT_TRUE(a.MoveItem(2, 4));
    // A moved item joins the end of its new parent's children: 4 comes after 3, and its prev link
    // is set to match.
    EXPECT_EQ(ChildrenOf(a, 2), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(a.GetItem(4)->m_nPrev, 3);

    // After the moves, 5 is still below 3, so putting 3 under 5 would close a loop. Refused moves
    // must leave all links as they were, hence the comparison with a full snapshot.
    const Links before = LinksOf(a);
    EXPECT_FALSE(a.MoveItem(5, 3)) << "under its own descendant";
    EXPECT_FALSE(a.MoveItem(3, 3)) << "under itself";
    EXPECT_FALSE(a.MoveItem(9, 3)) << "no such parent";
    EXPECT_EQ(LinksOf(a), before);
}

TEST(ItemArray, MoveChildrenByIdAndToRoot)
{
    CItemArray a;
    a.InsertItem(-1, 0, 0, "", "", KIND_LIST_HEADER, 0);
    for (int n = 1; n <= 5; ++n) {
        const int32_t i = a.InsertItem(0, n, 0, "", "", KIND_MESSAGE, 0);
        a.SetRef2(i, n % 2 == 0 ? 1 : 0);  // 2 and 4 comment on message 1
    }
    // Gathers the entries whose second reference is 1 under item 1, keeping their order. No entry
    // refers to 99, so the next call moves nothing and returns false.
    EXPECT_TRUE(a.MoveChildrenById(1, 1));
    EXPECT_FALSE(a.MoveChildrenById(1, 99));
    EXPECT_EQ(ChildrenOf(a, 0), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(ChildrenOf(a, 1), (std::vector<int32_t>{2, 4}));
    // Two children are moved but the result is 1, so it tells whether something moved and is not a
    // count. They land under header 0, behind the entries already there.
    EXPECT_EQ(a.MoveChildrenToRoot(1), 1);
    EXPECT_EQ(a.MoveChildrenToRoot(1), 0);
    EXPECT_EQ(ChildrenOf(a, 0), (std::vector<int32_t>{1, 3, 5, 2, 4}));
    EXPECT_EQ(a.CheckLinks(), 0);
}

TEST(ItemArray, RemoveRenumbersEveryLink)
{
    // Expected links are those after renumbering. Removing 3 first sends its child 5 to the end of
    // root's children, behind 2; then 4 becomes 3 and 5 becomes 4. Item 1 has child 3 before and
    // after, but that index meant C and now means D.
    struct Case {
        int32_t removed;
        Links expected;
    } cases[] = {
        // A leaf in the middle: links above it go down by one.
        {4, {{-1, -1, -1, 1}, {0, 2, -1, 3}, {0, -1, 1, -1}, {1, -1, -1, 4}, {3, -1, -1, -1}}},
        // An item with children: they go to the top level first, so nothing
        // points at the index the next item moves into.
        {3, {{-1, -1, -1, 1}, {0, 2, -1, 3}, {0, 4, 1, -1}, {1, -1, -1, -1}, {0, -1, 2, -1}}},
        {2, {{-1, -1, -1, 1}, {0, -1, -1, 2}, {1, 3, -1, 4}, {1, -1, 2, -1}, {2, -1, -1, -1}}},
    };
    for (const Case& c : cases) {
        CItemArray a;
        BuildSmallTree(a);
        a.RemoveItem(c.removed);
        EXPECT_EQ(LinksOf(a), c.expected) << c.removed;
        EXPECT_EQ(a.CheckLinks(), 0) << c.removed;
    }
    CItemArray a;
    BuildSmallTree(a);
    // With six items, 6 is the first index past the end. Neither it nor -1 may remove anything.
    a.RemoveItem(6);
    a.RemoveItem(-1);
    EXPECT_EQ(a.GetCount(), 6);
}

// Views and the patrol hold item pointers while the array grows and while
// other items are removed: an item never moves, and a removed item's place is
// taken by the next one made.
TEST(ItemArray, ItemsKeepTheirAddressesWhileTheArrayChanges)
{
    CItemArray a;
    a.InsertItem(-1, 0, 0, "", "header", KIND_LIST_HEADER, 0);
    for (int32_t i = 1; i <= 5; ++i)
        a.InsertItem(0, i, 0, "", "entry", KIND_MESSAGE, 0);
    // Held across the growth below. Storage that relocates items when it grows would leave this
    // pointer dangling.
    CItem* third = a.GetItem(3);
    for (int32_t i = 6; i <= 2000; ++i)
        a.InsertItem(0, i, 0, "", "entry", KIND_MESSAGE, 0);
    EXPECT_EQ(a.GetItem(3), third);
    EXPECT_EQ(third->m_nNumber, 3);

    // Kept for an address comparison; the item behind it is gone after the next line.
    CItem* removed = a.GetItem(1);
    a.RemoveItem(1);
    EXPECT_EQ(a.GetItem(2), third);
    EXPECT_EQ(third->m_nNumber, 3);
    // The new entry gets the last index, 2000, but the storage of the entry just removed. Index
    // and address are therefore independent, and a pointer kept to a removed item will come to
    // show another entry.
    const int32_t added = a.InsertItem(0, 2001, 0, "", "entry", KIND_MESSAGE, 0);
    EXPECT_EQ(a.GetItem(added), removed);
    EXPECT_EQ(a.GetItem(added)->m_nNumber, 2001);
    EXPECT_EQ(a.CheckLinks(), 0);
}

TEST(ItemArray, DepthAncestryAndFullTitle)
{
    CItemArray a;
    BuildSmallTree(a);
    // Depth counts the steps up to the top item: 5 to 3 to 1 to 0 makes three, and the root itself
    // is at 0.
    EXPECT_EQ(a.GetDepth(5), 3);
    EXPECT_EQ(a.GetDepth(0), 0);
    EXPECT_TRUE(a.IsDescendantOf(5, 1));
    EXPECT_TRUE(a.IsDescendantOf(5, 0));
    EXPECT_FALSE(a.IsDescendantOf(4, 2));
    // A folder ancestor ends the title; other places are part of it.
    EXPECT_EQ(a.GetFullTitle(5), "C");
    a.GetItem(1)->m_nKind = KIND_HOME_PARTY;
    EXPECT_EQ(a.GetFullTitle(5), "A / C");
    a.GetItem(1)->m_nKind = KIND_FOLDER;
    EXPECT_EQ(a.GetFullTitle(4), "A");

    // A damaged parent chain that loops ends the walks instead of hanging them.
    a.GetItem(1)->m_nParent = 5;
    EXPECT_FALSE(a.IsDescendantOf(5, 2));
    // Checks a bound and not an exact depth: with six items the walk has to give up by 7.
    EXPECT_LE(a.GetDepth(5), a.GetCount() + 1);
}

// ---- Link check

TEST(ItemArray, CheckLinksNamesTheFirstBrokenLink)
{
    // The small tree has indexes 0 to 5, so 6, 50 and 99 point past the end. Other rows use real
    // items in the wrong place: item 3 is given child 4, whose parent is 1, and that is code 103.
    // Keep the codes distinct per kind of damage, since the test compares exact values.
    struct Case {
        int code;
        std::function<void(CItemArray&)> breakIt;
    } cases[] = {
        {100, [](CItemArray& a) { a.GetItem(4)->m_nParent = 6; }},
        {101, [](CItemArray& a) { a.GetItem(4)->m_nNext = 99; }},
        {102, [](CItemArray& a) { a.GetItem(5)->m_nChild = 6; }},
        {103, [](CItemArray& a) { a.GetItem(3)->m_nChild = 4; }},
        {104, [](CItemArray& a) { a.GetItem(1)->m_nNext = 3; }},
        {105, [](CItemArray& a) { a.GetItem(3)->m_nPrev = 2; }},
        {105, [](CItemArray& a) { a.GetItem(3)->m_nPrev = 50; }},
        {106, [](CItemArray& a) { a.GetItem(3)->m_nNext = 3; }},
        {107, [](CItemArray& a) { a.GetItem(1)->m_nPrev = 1; }},
        {200, [](CItemArray& a) { a.GetItem(2)->m_nParent = -7; }},
        {221, [](CItemArray& a) { a.GetItem(5)->m_nLength = -3; }},
        // Item order decides which problem is named first.
        {103, [](CItemArray& a) { a.GetItem(1)->m_nChild = 5; a.GetItem(5)->m_nChild = 9; }},
    };
    // In the last row two items are damaged: item 1 claims child 5, which belongs to 3, and item 5
    // has a child out of range. Item 1 comes first, so the answer is 103 and not 102.
    for (const Case& c : cases) {
        CItemArray a;
        BuildSmallTree(a);
        // Proves that the tree was sound beforehand, so the code reported afterwards comes from
        // the one change made by breakIt.
        ASSERT_EQ(a.CheckLinks(), 0);
        c.breakIt(a);
        EXPECT_EQ(a.CheckLinks(), c.code);
    }
}

// ---- Unique ids

TEST(ItemArrayIds, CounterStartsAt257SkipsZeroAndAllOnesAndGivesBack)
{
    CItemArray a;
    a.InsertItem(-1, 0, 0, "", "", KIND_LIST_HEADER, 0);
    EXPECT_EQ(a.GetUniqueID(0), 257u);
    // The field holds the id handed out last, not the next one.
    EXPECT_EQ(a.m_nLastUID, 257u);

    // Zero and 0xFFFFFFFF are skipped. After 0xFFFFFFFE the plain successor would be 0xFFFFFFFF
    // and then 0, so the counter goes on at 1; starting from 0xFFFFFFFF or 0 also gives 1.
    struct Case {
        uint32_t last;
        uint32_t next;
    } cases[] = {{256, 257}, {0xFFFFFFFDu, 0xFFFFFFFEu}, {0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 1}, {0, 1}, {1, 2}};
    for (const Case& c : cases) {
        a.m_nLastUID = c.last;
        EXPECT_EQ(a.TakeUniqueID(), c.next) << c.last;
    }

    // An id taken for an addition that did not happen comes back; only the last.
    a.m_nLastUID = 0xFFFFFFFEu;
    // The counter has just been set to its highest usable value, so this takes 1. Giving it back
    // must work across the wrap too, and the next take yields 1 again.
    const uint32_t taken = a.TakeUniqueID();
    a.GiveBackUniqueID(taken);
    EXPECT_EQ(a.TakeUniqueID(), taken);
    const uint32_t older = a.TakeUniqueID();
    a.TakeUniqueID();
    // Ids 2 and 3 have been taken by now. Giving back 2 is ignored because 3 was handed out later;
    // otherwise 3 would be issued twice. The next id is 4, which is older + 2.
    a.GiveBackUniqueID(older);
    EXPECT_EQ(a.TakeUniqueID(), older + 2);

    // A refused insertion takes no id at all.
    const uint32_t before = a.m_nLastUID;
    CItem entry;
    // For an insertion the cursor's index names the parent. Item 42 does not exist, so the call
    // must fail before it draws an id or writes one into the entry.
    ItemCursor cursor{42, &entry};
    EXPECT_EQ(a.InsertFromCursor(cursor), -1);
    EXPECT_EQ(a.m_nLastUID, before);
    EXPECT_EQ(entry.m_nUID, 0u);
}

// ---- Cursors

TEST(ItemArrayCursor, InsertAppliesMaskReadMarkCountersAndOwnerFlags)
{
    RecordingDocument doc;
    DocumentScope scope(&doc);
    ListFixture f;
    // Inserting the header already set the flag; clearing it lets the later check prove that the
    // cursor insertions set it.
    f.list.m_bModified = 0;

    // The rows share one list and run in order, so ownerFlagsAfter accumulates: the marked entry's
    // flag is still expected after the post and after the reserved entry. Moving a row changes the
    // values expected in those that follow.
    struct Case {
        uint32_t flags;
        int32_t kind, nNew, reserve;
        uint32_t ownerFlagsAfter;
        bool unreadCall;
    } cases[] = {
        {0, KIND_MESSAGE, 0, -1, 0, false},
        {ITEM_READ, KIND_MESSAGE, 1, -1, 0, false},               // read: no unread state
        {ITEM_MARKED, KIND_MESSAGE, 0, -1, PLACE_HAS_MARKED, false},
        {0, KIND_POST, 0, -1, PLACE_HAS_MARKED | PLACE_HAS_UNSENT, false},
        {0, KIND_MESSAGE, 3, 4, PLACE_HAS_MARKED | PLACE_HAS_UNSENT | PLACE_HAS_RESERVED, true},
    };
    // Index 0 is taken by the list header.
    int32_t expectedIndex = 1;
    for (const Case& c : cases) {
        CItem entry;
        entry.m_nKind = c.kind;
        entry.m_dwFlags = c.flags;
        entry.m_nNew = c.nNew;
        entry.m_nReserve = c.reserve;
        entry.m_nNumber = 100 + expectedIndex;
        entry.m_nPatrol = 33;
        entry.SetTitle("title");
        entry.m_nChild = 77;  // a new entry has no children, whatever the record says
        entry.m_nNext = 78;
        // The mask names the child and next fields on purpose: the bogus 77 and 78 have to be
        // dropped although the cursor asks for them.
        ItemCursor cursor{0, &entry, &f.list, IM_KIND | IM_FLAGS | IM_NEW | IM_RESERVE | IM_NUMBER | IM_TITLE | IM_PATROL | IM_CHILD | IM_NEXT};
        // The recorder collects calls over all rows, so each row is judged by the difference. Only
        // the last makes a call: its m_nNew is 3 and it is not read, whereas the second row is new
        // but read.
        const size_t unreadBefore = doc.unread.size();
        EXPECT_EQ(f.list.InsertFromCursor(cursor), expectedIndex);
        const CItem& added = *f.list.GetItem(expectedIndex);
        EXPECT_EQ(added.m_nNumber, 100 + expectedIndex);
        EXPECT_STREQ(added.m_szTitle, "title");
        EXPECT_EQ(added.m_nChild, -1);
        EXPECT_EQ(added.m_nNext, -1);
        EXPECT_EQ(added.m_nParent, 0);
        // The first entry has no earlier sibling, because index 0 is its parent and not its
        // neighbour. Entry 2 has prev 1, and so on.
        EXPECT_EQ(added.m_nPrev, expectedIndex - 1 == 0 ? -1 : expectedIndex - 1);
        // The cursor keeps what the array wrote into it.
        EXPECT_EQ(entry.m_nUID, added.m_nUID);
        EXPECT_EQ(entry.m_nParent, 0);
        EXPECT_EQ(cursor.m_dwMask & (IM_PARENT | IM_PREV | IM_UID), IM_PARENT | IM_PREV | IM_UID);
        EXPECT_EQ(f.owner.m_dwFlags, c.ownerFlagsAfter) << expectedIndex;
        EXPECT_EQ(doc.unread.size() - unreadBefore, c.unreadCall ? 1u : 0u) << expectedIndex;
        // The owner takes over the patrol number carried by the entry.
        EXPECT_EQ(f.owner.m_nPatrol, 33);
        ++expectedIndex;
    }
    EXPECT_EQ(f.list.m_nMarked, 1);
    EXPECT_EQ(f.list.m_nUnsent, 1);
    // This is the index of the fifth entry, not its reservation id, which is 4.
    EXPECT_EQ(f.list.m_nFirstReserved, 5);
    EXPECT_EQ(f.list.m_bHasUnread, 1);
    EXPECT_EQ(f.list.m_bModified, 1);
    EXPECT_EQ(f.list.CheckLinks(), 0);

    // The read-mark bit sets the list's mark and leaves the cursor's mask.
    CItem entry;
    entry.m_nKind = KIND_MESSAGE;
    // The last value is the list's new read mark. Its mask bit is an instruction to the list and
    // not an entry field, so it is cleared once carried out and a reused cursor does not apply it
    // again.
    ItemCursor cursor{0, &entry, &f.list, IM_KIND | IM_LIST_READ_MARK, 4321};
    f.list.InsertFromCursor(cursor);
    EXPECT_EQ(f.list.m_nReadMark, 4321);
    EXPECT_EQ(cursor.m_dwMask & IM_LIST_READ_MARK, 0u);
}

TEST(ItemArrayCursor, UpdateAssignsOnlyTheMaskAndLeavesCountersAlone)
{
    RecordingDocument doc;
    DocumentScope scope(&doc);
    ListFixture f;
    const int32_t i = f.list.InsertItem(0, 5, 0, "", "old", KIND_MESSAGE, 0);
    f.list.m_bModified = 0;
    CItem change;
    change.SetTitle("new");
    change.m_nNumber = 99;
    change.m_nNew = 1;
    change.m_dwFlags = ITEM_MARKED;
    change.m_nPatrol = 8;
    // IM_NUMBER is left out, so the 99 in the record must not reach the entry, which keeps number
    // 5.
    ItemCursor cursor{i, &change, &f.list, IM_TITLE | IM_NEW | IM_FLAGS | IM_PATROL};
    f.list.UpdateFromCursor(cursor);
    EXPECT_STREQ(f.list.GetTitle(i), "new");
    EXPECT_EQ(f.list.GetNumber(i), 5);
    EXPECT_EQ(f.list.m_bModified, 1);
    // The entry's flags now say marked, yet the count stays 0: unlike an insertion, an update does
    // not adjust the list's counters. Code that changes marks this way cannot rely on m_nMarked
    // following.
    EXPECT_EQ(f.list.m_nMarked, 0);
    EXPECT_EQ(f.owner.m_nPatrol, 8);
    ASSERT_EQ(doc.unread.size(), 1u);
    EXPECT_EQ(doc.unread[0].first, &f.owner);

    // A cursor that inserted an entry and later updates it carries links of that
    // moment; they are never assigned.
    CItem moved;
    moved.m_nKind = KIND_MESSAGE;
    ItemCursor reused{0, &moved, &f.list, IM_KIND};
    const int32_t m = f.list.InsertFromCursor(reused);
    ASSERT_TRUE(f.list.MoveItem(i, m));
    // The index meant the parent during the insertion and means the entry itself in an update, so
    // it has to be changed before the cursor is used again.
    reused.m_nIndex = m;
    moved.m_nNumber = 5;
    // The insertion left the parent and prev bits in the mask, and the record still says parent 0.
    // Assigning them would undo the move to i in one item alone and break the chains.
    reused.m_dwMask |= IM_NUMBER | IM_NEXT | IM_CHILD;
    f.list.UpdateFromCursor(reused);
    EXPECT_EQ(f.list.GetParent(m), i);
    EXPECT_EQ(f.list.GetNumber(m), 5);
    EXPECT_EQ(f.list.CheckLinks(), 0);
    reused.m_nIndex = 99;
    f.list.UpdateFromCursor(reused);  // no such entry: nothing happens

    // Only masked fields are compared. The title "new" matches entry i; once the number is
    // included, 99 against the entry's 5 leaves no match.
    ItemCursor find{-1, &change, nullptr, IM_TITLE};
    EXPECT_EQ(f.list.FindMatching(find), i);
    find.m_dwMask = IM_TITLE | IM_NUMBER;
    EXPECT_EQ(f.list.FindMatching(find), -1);
}

TEST(ItemArrayCursor, ConcurrentInsertionsKeepTheTreeWhole)
{
    ListFixture f;
    const int32_t thread1Parent = f.list.InsertItem(0, 1, 0, "", "", KIND_MESSAGE, 0);
    constexpr int PER_THREAD = 3000;
    // Each thread alternates between two parents, and the threads get them in opposite order, so
    // both keep appending to the same two sibling chains.
    auto worker = [&](int32_t parentA, int32_t parentB) {
        for (int n = 0; n < PER_THREAD; ++n) {
            CItem entry;
            entry.m_nKind = n % 7 == 0 ? KIND_POST : KIND_MESSAGE;
            entry.m_dwFlags = n % 5 == 0 ? ITEM_MARKED : 0;
            ItemCursor cursor{n % 2 ? parentA : parentB, &entry, &f.list, IM_KIND | IM_FLAGS};
            // A failed ASSERT here returns from the worker alone; the test body goes on to its
            // joins.
            ASSERT_GE(f.list.InsertFromCursor(cursor), 0);
        }
    };
    CThread t1, t2;
    t1.Start([&] { worker(0, thread1Parent); });
    t2.Start([&] { worker(thread1Parent, 0); });
    // Both threads must have ended before the checks below walk the list, and the lambdas refer to
    // locals of this test.
    ASSERT_TRUE(t1.Join(60000));
    ASSERT_TRUE(t2.Join(60000));

    EXPECT_EQ(f.list.GetCount(), 2 + 2 * PER_THREAD);
    EXPECT_EQ(f.list.CheckLinks(), 0);
    // Counts the items reachable through sibling links: 6000 insertions plus thread1Parent, which
    // is itself a child of the header. An append lost in a race would be in the array but missing
    // here.
    EXPECT_EQ(ChildrenOf(f.list, 0).size() + ChildrenOf(f.list, thread1Parent).size(), 1u + 2 * PER_THREAD);
    // A set drops duplicates, so equal sizes further down mean that no id was given out twice.
    std::set<uint32_t> ids;
    int marked = 0, unsent = 0;
    for (int32_t i = 0; i < f.list.GetCount(); ++i) {
        ids.insert(f.list.GetUniqueID(i));
        marked += (f.list.GetFlags(i) & ITEM_MARKED) ? 1 : 0;
        unsent += f.list.GetItem(i)->IsUnsentKind() ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(f.list.GetCount()));
    // The running counter is compared with a recount. Every fifth entry is marked, 600 for each
    // thread, so an unprotected increment would be likely to fall short of 1200.
    EXPECT_EQ(f.list.m_nMarked, marked);
    EXPECT_EQ(f.list.m_nUnsent, unsent);
}

// ---- Bodies

TEST(ItemArrayBody, RemovingABodyClosesTheGap)
{
    ListFixture f;
    const int32_t a = f.AddEntry("AAAA");
    const int32_t b = f.AddEntry("BBBBBBBB");
    f.AddEntry("CC");
    f.AddEntry("DDD");
    // The cut covers bytes 4 to 12. "CC" moves from 12 to 4 and "DDD" from 14 to 6, while their
    // indexes drop to 2 and 3.
    f.list.RemoveItem(b);
    EXPECT_EQ(f.body.bytes, "AAAACCDDD");
    EXPECT_EQ(f.BodyOf(a), "AAAA");
    EXPECT_EQ(f.BodyOf(2), "CC");
    EXPECT_EQ(f.BodyOf(3), "DDD");
    f.list.RemoveItem(3);  // the last body just shortens the file
    EXPECT_EQ(f.body.bytes, "AAAACC");
    // Removing the front body shifts "CC" from 4 to 0, and its entry becomes index 1.
    f.list.RemoveItem(a);
    EXPECT_EQ(f.body.bytes, "CC");
    EXPECT_EQ(f.BodyOf(1), "CC");
}

// The gap is closed by the cut's length for every later body, whatever the
// items before them in the array hold.
TEST(ItemArrayBody, ABodyInsideTheCutDoesNotShortenTheShiftOfTheOthers)
{
    ListFixture f;
    f.AddEntry("AAAA");                            // 1: 0-4
    const int32_t cut = f.AddEntry("BBBBBBBBBB");  // 2: 4-14
    // Inserted directly and not through AddEntry, so no bytes are added for it and its offset
    // falls inside the neighbour's body.
    const int32_t inside = f.list.InsertItem(0, 1, 6, "", "", KIND_MESSAGE, 0);  // 3: damaged, starts at 6
    const int32_t after = f.AddEntry("CCC");       // 4: 14-17
    const int32_t shortcut = f.list.InsertItem(0, 1, 15, "", "", KIND_MESSAGE_SHORTCUT, 0);
    f.list.GetItem(shortcut)->m_nLength = 0;
    // Cuts the ten bytes from 4 to 14. Entry 4 must go from 14 to 4; a shift reduced on account of
    // the damaged entry before it would leave it at a wrong place.
    f.list.RemoveItem(cut);
    EXPECT_EQ(f.body.bytes, "AAAACCC");
    // Subtracting the full 10 from 6 would give -4, so an offset inside the cut is set to the
    // start of the cut.
    EXPECT_EQ(f.list.GetItem(inside - 1)->m_nOffset, 4);
    EXPECT_EQ(f.BodyOf(after - 1), "CCC");
    EXPECT_EQ(f.list.GetItem(shortcut - 1)->m_nOffset, 15) << "a shortcut's offset is an id";
}

TEST(ItemArrayBody, CasesThatLeaveTheBodyFileAlone)
{
    // Besides the content, opens records how far the removal went: 0 means that the entry was
    // ruled out before the file was touched, 1 that it was opened once and then left unchanged.
    struct Case {
        const char* what;
        std::function<int32_t(ListFixture&)> setUp;  // returns the entry to remove
        std::string bodyAfter;
        int opens;
    } cases[] = {
        {"message shortcut", [](ListFixture& f) {
             // The length is 4 and the bytes exist, so it is the kind alone that keeps them. A
             // shortcut's offset is an id, and cutting there would destroy another entry's body.
             const int32_t i = f.AddEntry("SSSS", KIND_MESSAGE_SHORTCUT);
             f.AddEntry("XX");
             return i; }, "SSSSXX", 0},
        {"unsent entry", [](ListFixture& f) {
             const int32_t i = f.AddEntry("PPPP", KIND_POST);
             f.AddEntry("XX");
             return i; }, "PPPPXX", 0},
        {"no body", [](ListFixture& f) {
             f.AddEntry("XX");
             return f.AddEntry(""); }, "XX", 0},
        {"open fails", [](ListFixture& f) {
             const int32_t i = f.AddEntry("BBBB");
             f.AddEntry("XX");
             f.body.openFails = true;
             return i; }, "BBBBXX", 1},
        // A body that lies beyond the end of the file must not make the file longer.
        {"body beyond the end", [](ListFixture& f) {
             f.AddEntry("XX");
             // The entry claims bytes 10 to 14 of a file that holds 2. Treating it as the last
             // body and setting the length to 10 would pad the file with eight zero bytes.
             const int32_t i = f.list.InsertItem(0, 1, 10, "", "", KIND_MESSAGE, 0);
             f.list.GetItem(i)->m_nLength = 4;
             return i; }, "XX", 1},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row, so opens starts at 0 and no earlier body shifts the
        // offsets.
        ListFixture f;
        const int32_t i = c.setUp(f);
        f.list.RemoveItem(i);
        EXPECT_EQ(f.body.bytes, c.bodyAfter) << c.what;
        EXPECT_EQ(f.body.opens, c.opens) << c.what;
    }
}

TEST(ItemArrayBody, CutWorksOnADiskFile)
{
    // An array and not a string literal, because mkstemp writes the generated name into it. The
    // file it creates is filled here, closed, and then opened again by path.
    char path[] = "/tmp/velumin-body-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Removing the middle part moves 90000 bytes from 170000 to 100000. Source and target overlap,
    // so the tail has to be copied from front to back; the other way round would overwrite bytes
    // not yet read.
    const std::string content = std::string(100000, 'a') + std::string(70000, 'b') + std::string(90000, 'c');
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    {
        // The inner block destroys the list, and with it the disk file object, before the path is
        // read back and deleted.
        CItem owner;
        owner.m_nKind = KIND_LIBRARY;
        CItemArray list;
        list.SetOwner(&owner);
        list.SetBodyFile(std::make_unique<CDiskBodyFile>(path));
        list.InsertItem(-1, 0, 0, "", "", KIND_LIST_HEADER, 0);
        const int32_t offsets[] = {0, 100000, 170000};
        const int32_t lengths[] = {100000, 70000, 90000};
        for (int k = 0; k < 3; ++k)
            list.GetItem(list.InsertItem(0, k, offsets[k], "", "", KIND_LIBRARY_FILE_LAST, 0))->m_nLength = lengths[k];
        // The loop made items 1 to 3 behind the header, so index 2 is the run of 'b'.
        list.RemoveItem(2);
        EXPECT_EQ(list.GetItem(2)->m_nOffset, 100000);
    }
    FILE* fp = std::fopen(path, "rb");
    ASSERT_NE(fp, nullptr);
    // Larger than the original 260000 bytes, so a file that was not shortened is read in full and
    // fails the comparison with the expected 190000.
    std::string after(300000, '\0');
    after.resize(std::fread(after.data(), 1, after.size(), fp));
    std::fclose(fp);
    std::remove(path);
    EXPECT_EQ(after, std::string(100000, 'a') + std::string(90000, 'c'));
}

TEST(ItemArrayBody, RemovalKeepsMarksReservationsAndUnsentCountsRight)
{
    ListFixture f;
    for (int k = 0; k < 4; ++k)
        f.AddEntry("x");
    f.list.ToggleMark(2);
    f.list.SetReservationId(3, 7);
    EXPECT_EQ(f.owner.m_dwFlags, PLACE_HAS_MARKED | PLACE_HAS_RESERVED);
    // Takes away the only marked entry, so the owner's mark flag goes with it. The reserved entry
    // slides from index 3 to 2: m_nFirstReserved has to follow, while the reservation id stays 7.
    f.list.RemoveItem(2);
    EXPECT_EQ(f.list.m_nMarked, 0);
    EXPECT_EQ(f.owner.m_dwFlags & PLACE_HAS_MARKED, 0u);
    EXPECT_EQ(f.list.m_nFirstReserved, 2);
    EXPECT_EQ(f.list.GetReservationId(2), 7);
    // An id of -1 withdraws the reservation. It was the only one, so the index goes back to -1 and
    // the owner's flag is cleared.
    f.list.SetReservationId(2, -1);
    EXPECT_EQ(f.list.m_nFirstReserved, -1);
    EXPECT_EQ(f.owner.m_dwFlags & PLACE_HAS_RESERVED, 0u);

    CItem post;
    post.m_nKind = KIND_POST;
    ItemCursor cursor{0, &post, &f.list, IM_KIND};
    const int32_t p = f.list.InsertFromCursor(cursor);
    EXPECT_EQ(f.owner.m_dwFlags & PLACE_HAS_UNSENT, PLACE_HAS_UNSENT);
    // The unsent count falls from 1 to 0, which is what clears the owner's flag.
    f.list.RemoveItem(p);
    EXPECT_EQ(f.list.m_nUnsent, 0);
    EXPECT_EQ(f.owner.m_dwFlags & PLACE_HAS_UNSENT, 0u);
}

// ---- Counters, predicates, standard children and finders

TEST(ItemArray, ReadFloorAndNewByPatrol)
{
    RecordingDocument doc;
    DocumentScope scope(&doc);
    ListFixture f;
    f.owner.m_nNew = 5000;
    f.list.m_nReadMark = 100;
    // The mark of 100 is lifted to 1000 below the owner's m_nNew, 5000 - 1000 = 4000.
    f.list.RaiseReadFloor();
    EXPECT_EQ(f.list.m_nReadMark, 4000);
    // With the current patrol at 10 and two recent ones, the range is 8 to 10 with both ends
    // included. Patrol 7 is too old, and 11, ahead of the current one, does not count either.
    for (int32_t patrol : {7, 8, 10, 11}) {
        const int32_t i = f.list.InsertItem(0, 1, 0, "", "", KIND_MESSAGE, 0);
        f.list.GetItem(i)->m_nPatrol = patrol;
        EXPECT_EQ(f.list.IsNewByPatrol(i), patrol >= 8 && patrol <= 10) << patrol;
    }
    // The header is not an entry, and 99 is out of range; both are answered with false.
    EXPECT_FALSE(f.list.IsNewByPatrol(0));
    EXPECT_FALSE(f.list.IsNewByPatrol(99));
    f.owner.SetCode("ROOMCODE");
    // The link is built from the owner's path and the entry's number, so "FGAME/MES/3" and 42 end
    // in "3/42". The owner's code does not appear in it.
    f.owner.m_strPath = "FGAME/MES/3";
    f.list.SetNumber(1, 42);
    EXPECT_EQ(f.list.GetEntryLinkText(1), "kavex:FGAME/MES/3/42");
    f.owner.m_nKind = KIND_MAIL_FOLDER;
    EXPECT_EQ(f.list.GetEntryLinkText(1), "");
}

TEST(ItemArray, UpdateItemAndAncestorsHintsEachLevel)
{
    RecordingDocument doc;
    DocumentScope scope(&doc);
    CItemArray a;
    BuildSmallTree(a);
    // Views are told about the item first and then about each level above it, so the order of the
    // hints is checked as well as their content.
    a.UpdateItemAndAncestors(5);
    EXPECT_EQ(doc.hints, (std::vector<std::pair<int32_t, int32_t>>{
                             {HINT_ITEM_STATE, 5}, {HINT_ITEM_STATE, 3}, {HINT_ITEM_STATE, 1}, {HINT_ITEM_STATE, 0}}));
}

TEST(ItemArray, StandardChildrenOfForumsAndOwnerAreas)
{
    CItemArray tree;
    tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    const int32_t forum = tree.AddForum(0, "FGAME", "Game forum");
    EXPECT_EQ(tree.GetPathName(forum), "FGAME");
    const std::vector<int32_t> rooms = ChildrenOf(tree, forum);
    ASSERT_EQ(rooms.size(), 5u);
    // Each room's path is the forum's code plus a fixed ending, in this order, and each room also
    // carries the forum's code itself.
    const struct { int32_t kind; const char* path; } expected[] = {
        {KIND_ANNOUNCEMENTS, "FGAME/ANN"}, {KIND_FORUM_BOARD, "FGAME/BUL"}, {KIND_CONFERENCE_FOLDER, "FGAME/MES"},
        {KIND_LIBRARY_FOLDER, "FGAME/LIB"}, {KIND_MAIL_TO_ID, "FGAME/SYM"}};
    for (size_t k = 0; k < rooms.size(); ++k) {
        EXPECT_EQ(tree.GetKind(rooms[k]), expected[k].kind);
        EXPECT_EQ(tree.GetPathName(rooms[k]), expected[k].path);
        EXPECT_STREQ(tree.GetCodePtr(rooms[k]), "FGAME");
    }
    EXPECT_STREQ(tree.GetTitle(rooms[0]), "\x82\xA8\x92m\x82\xE7\x82\xB9");

    const int32_t area = tree.AddMaintenanceArea(forum);
    EXPECT_EQ(tree.GetPathName(area), "FGAME/SOM");
    const std::vector<int32_t> owner = ChildrenOf(tree, area);
    ASSERT_EQ(owner.size(), 15u);
    EXPECT_EQ(tree.GetPathName(owner[0]), "FGAME/SOM/2");
    // Children of the area need not have paths below it: this one sits directly under the forum's
    // path, and the last of the fifteen repeats the area's own path.
    EXPECT_EQ(tree.GetPathName(owner[3]), "FGAME/MEM");
    EXPECT_EQ(tree.GetNumber(owner[8]), 11);
    EXPECT_EQ(tree.GetKind(owner[8]), KIND_OWNER_MESSAGE);
    EXPECT_EQ(tree.GetPathName(owner[14]), "FGAME/SOM");
    // A second area is refused with -1. AddGuestArea behaves differently: repeated, it returns the
    // index of the existing area.
    EXPECT_EQ(tree.AddMaintenanceArea(forum), -1);

    const int32_t patio = tree.InsertItem(0, 0, 0, "PATIO1", "patio", KIND_PATIO, 0);
    // Set before the guest area is added, because the new children's paths are formed from it.
    tree.SetPath(patio, "PAT/PATIO1");
    const int32_t guests = tree.AddGuestArea(patio, true);
    EXPECT_EQ(tree.GetPathName(guests), "PAT/PATIO1/GUE");
    EXPECT_EQ(tree.GetNumber(guests), 3);
    // The same call with true also made a maintenance child under the patio, with two entries of
    // its own.
    const int32_t setup = tree.FindChildByKind(patio, KIND_MAINTENANCE);
    EXPECT_EQ(tree.GetPathName(setup), "PAT/PATIO1/SETUP");
    EXPECT_EQ(ChildrenOf(tree, setup).size(), 2u);
    EXPECT_EQ(tree.GetPathName(ChildrenOf(tree, setup)[1]), "PAT/PATIO1/SETUP/6");
    EXPECT_EQ(tree.AddGuestArea(patio, true), guests);
    EXPECT_EQ(tree.CheckLinks(), 0);
}

TEST(ItemArray, FindByPathNamePrefersPlacesOverHighNumberedRooms)
{
    CItemArray tree;
    tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    auto add = [&](int32_t kind, int32_t number, const char* path, uint32_t flags = 0) {
        const int32_t i = tree.InsertItem(0, number, 0, "", "", kind, 0);
        tree.SetPath(i, path);
        tree.GetItem(i)->m_dwFlags = flags;
        return i;
    };
    // All items here share one path, so the choice between them rests on kind, number and trash
    // flag. Among high-numbered rooms the later one wins, 30 over 21, and the home party added
    // after them does not displace it.
    add(KIND_CONFERENCE_ROOM, 21, "F/MES/21");
    const int32_t lastHigh = add(KIND_PATIO_ROOM, 30, "F/MES/21");
    add(KIND_HOME_PARTY, 0, "F/MES/21");
    EXPECT_EQ(tree.FindByPathName("F/MES/21"), lastHigh);
    // Number 5 would be preferred, but an item in the trash is passed over.
    add(KIND_CONFERENCE_ROOM, 5, "F/MES/21", ITEM_IN_TRASH);
    EXPECT_EQ(tree.FindByPathName("F/MES/21"), lastHigh);
    // Number 20 still counts as an ordinary room while 21 above does not, which pins the boundary
    // between the two.
    const int32_t plain = add(KIND_CONFERENCE_ROOM, 20, "F/MES/21");
    EXPECT_EQ(tree.FindByPathName("F/MES/21"), plain);
    EXPECT_EQ(tree.FindByPathName("nowhere"), -1);
}

TEST(ItemArray, FindersSearchTheirScopeInTheirOrder)
{
    CItemArray a;
    BuildSmallTree(a);
    // Items 3 and 5 share a code, and 5 and 2 share an id, so the results show the search order
    // and not just that something was found.
    a.SetCode(3, "FC");
    a.SetCode(5, "FC");
    a.GetItem(5)->SetID("USER1");
    a.GetItem(2)->SetID("USER1");
    a.SetTime(4, 500);
    a.SetTitle(4, "E");
    // Item 2 has the same id and a lower index, yet 5 is the match returned.
    EXPECT_EQ(a.FindByIDField("USER1"), 5);
    EXPECT_EQ(a.FindByIDField(""), -1);
    EXPECT_EQ(a.FindByCode("FC"), 3);
    a.GetItem(3)->m_dwFlags = ITEM_IN_TRASH;
    EXPECT_EQ(a.FindByCode("FC"), 5);
    // Unlike FindByCode, this finder still returns item 3 although it is now in the trash.
    // Starting at -1 covers the whole tree.
    EXPECT_EQ(a.FindByCodeAndKindDeep(-1, "FC", KIND_FORUM), 3);
    EXPECT_EQ(a.FindByTitleDeep(1, "E"), 5) << "depth first: 3's child before 4";
    // Item 5 has the title "E" too; the time of 500 is what singles out item 4.
    EXPECT_EQ(a.FindByTitleAndTime("E", 500), 4);
    // The fixed-title flag hides the item from FindByTitleAndTime. The variant below still returns
    // it, even with 400 against the stored 500.
    a.GetItem(4)->m_dwFlags = ITEM_TITLE_FIXED;
    EXPECT_EQ(a.FindByTitleAndTime("E", 500), -1);
    EXPECT_EQ(a.FindByTitleAndTimeAny("E", 400), 4);
    EXPECT_EQ(a.FindChildByNumber(1, 4), 4);
    // Number 5 belongs to a grandchild of item 1: the child search stops one level down, while the
    // descendant search below reaches it.
    EXPECT_EQ(a.FindChildByNumber(1, 5), -1);
    EXPECT_EQ(a.FindDescendantByNumber2(1, 5), 5);
    EXPECT_EQ(a.FindByNumber(2), 2);
    EXPECT_EQ(a.FindByUniqueID(a.GetUniqueID(0)), 0);
    // Either kind will do, and the first child that fits is taken: no post exists, so folder 1 is
    // returned.
    EXPECT_EQ(a.FindChildByKinds(0, KIND_POST, KIND_FOLDER), 1);
    EXPECT_FALSE(a.HasPostOrShortcut(1));
    EXPECT_EQ(a.FindFirstReserved(), -1);
}

TEST(ItemArray, TrashCopyAndOriginalAreMatchedByKind)
{
    CItemArray tree;
    tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    auto add = [&](int32_t kind, int32_t number, const char* code, const char* title, const char* path, bool trash) {
        const int32_t i = tree.InsertItem(0, number, 0, code, title, kind, 0);
        tree.SetPath(i, path);
        tree.GetItem(i)->m_dwFlags = trash ? ITEM_IN_TRASH : 0;
        return i;
    };
    // Home parties are matched crosswise: the original holds "HP1" in its code, its trash copy in
    // the path.
    const int32_t hp = add(KIND_HOME_PARTY, 0, "HP1", "home", "", false);
    const int32_t hpCopy = add(KIND_HOME_PARTY, 0, "", "home", "HP1", true);
    const int32_t room = add(KIND_CONFERENCE_ROOM, 22, "", "Room", "F/MES/22", false);
    // A decoy with the right path and number but another title. It comes before the true copy, so
    // matching by path alone would return it.
    add(KIND_CONFERENCE_ROOM, 22, "", "Other", "F/MES/22", true);
    // The path differs from the original's after the last slash, 9 against 22. Both begin with
    // "F/MES" and have the same title, which makes them a pair.
    const int32_t roomCopy = add(KIND_CONFERENCE_ROOM, 22, "", "Room", "F/MES/9", true);
    const int32_t folder = add(KIND_MAIL_FOLDER, 0, "", "Saved", "", false);
    const int32_t folderCopy = add(KIND_MAIL_FOLDER, 0, "", "Saved", "", true);
    EXPECT_EQ(tree.FindTrashCopy(*tree.GetItem(hp)), hpCopy);
    EXPECT_EQ(tree.FindTrashOriginal(*tree.GetItem(hpCopy)), hp);
    EXPECT_EQ(tree.FindTrashCopy(*tree.GetItem(room)), roomCopy);
    EXPECT_EQ(tree.FindTrashOriginal(*tree.GetItem(roomCopy)), room) << "paths equal before their last slash";
    EXPECT_EQ(tree.FindTrashCopy(*tree.GetItem(folder)), folderCopy);
    EXPECT_EQ(tree.FindTrashOriginal(*tree.GetItem(folderCopy)), folder);
    CItem trash;
    // The trash folder itself is no copy of anything, so the search answers -1.
    trash.m_nKind = KIND_TRASH;
    EXPECT_EQ(tree.FindTrashOriginal(trash), -1);
}
