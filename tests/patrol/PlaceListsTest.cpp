// The room and library lists of a place merged into the place tree from the
// text the host showed on entering: new places added with their paths, renamed
// ones renamed, counters refreshed, the update-only form, missing places
// reported up to number 20, the opening text stored except for a patio.

#include "PatrolRig.h"

#include "patrol/AutoPatrol.h"
#include "patrol/PlaceLists.h"
#include "patrol/PatrolRequests.h"
#include "platform/Codepage.h"
#include "store/EventLog.h"
#include "store/ItemKinds.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Event-log message numbers the tests count through Events(). They have to equal the numbers the
// merge logs, or a count comes out as 0 whatever the merge did.
constexpr uint32_t IDS_LIBRARY_RENAMED = 30218;
constexpr uint32_t IDS_LIBRARY_ADDED = 30220;
constexpr uint32_t IDS_ROOM_RENAMED = 30217;
constexpr uint32_t IDS_ROOM_ADDED = 30219;
constexpr uint32_t IDS_LIBRARY_MISSING = 30222;

// The host's text and the stored titles are Shift-JIS bytes while the literals here are UTF-8, so
// each Japanese literal is converted before it is parsed or compared.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// Answers 0 to both requests and does nothing else; the patrol's constructor takes a pointer to
// such an object.
class NoRequests : public IPatrolRequests {
public:
    int Request(int, intptr_t) override { return 0; }
    int OpenSendText(CItemArray*, CItem*, const char*) override { return 0; }
};

// The tree starts with the root at index 0 and one forum below it. The library test looks up the
// forum's library folder straight away, so it relies on AddForum having made that folder.
class PlaceLists : public ::testing::Test {
protected:
    PlaceLists()
    {
        // A writable array, since mkdtemp puts the real name in place of the X's.
        char dir[] = "/tmp/velumin-lists-XXXXXX";
        folder = ::mkdtemp(dir);
        SetUserFolderString(folder + "/");
        SetStoreDocument(rig.m_doc.get());
        CItemArray& t = Tree();
        t.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        forum = t.AddForum(0, "FTEST", "test");
        rig.Block().m_pPlaceTree = &t;
        patrol = std::make_unique<CAutoPatrol>(&rig.Block(), &requests);
        patrol->m_pDoc = rig.m_doc.get();
    }
    ~PlaceLists() override
    {
        // The patrol goes first, while the document it points to is still the registered one and
        // the user folder still exists.
        patrol.reset();
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    CItemArray& Tree() { return *rig.m_doc->GetPlaceTree(); }
    ItemCursor Cursor(int32_t index)
    {
        ItemCursor c;
        patrol->SetCursor(c, index);
        return c;
    }
    int Events(uint32_t id) const
    {
        const std::vector<uint32_t> ids = rig.EventIds();
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }
    // Number of entries stored for a place, leaving out entry 0: a list whose count is 2 gives 1.
    // A place without a list gives 0.
    size_t Stored(int32_t index)
    {
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(index));
        const size_t n = list ? static_cast<size_t>(list->GetCount() - 1) : 0;
        rig.m_doc->ReleaseContents(list);
        return n;
    }

    PatrolRig rig;
    // Declared before the patrol, which is given its address; members are destroyed in reverse
    // order, so it outlives the patrol.
    NoRequests requests;
    std::unique_ptr<CAutoPatrol> patrol;
    std::string folder;
    int32_t forum = -1;
};

TEST_F(PlaceLists, LibrariesAreAddedRenamedRefreshedAndReported)
{
    CItemArray& t = Tree();
    const int32_t libs = t.FindChildByKind(forum, KIND_LIBRARY_FOLDER);
    const int32_t old = t.InsertItem(libs, 1, 0, "FTEST", "old", KIND_LIBRARY, 0);
    // Neither 20 nor 21 is in the host's text below. They sit on both sides of the limit for
    // reporting a missing library, so exactly one event is expected.
    t.InsertItem(libs, 20, 0, "FTEST", "twenty", KIND_LIBRARY, 0);
    t.InsertItem(libs, 21, 0, "FTEST", "twenty-one", KIND_LIBRARY, 0);
    // The header begins with the line feed that ends the line before it, so text.find(header)
    // gives the position of that line feed, and the opening text in front of it ends in a bare
    // carriage return.
    const std::string header = S("\n番号　総数　登録済　最新　　ライブラリ名");
    const std::string text = S("LIB\r\nライブラリのご案内\r\nどうぞ\r") + header + "\r\n" +
                             "   1    45     40   12/19   " + S("ソフト") + "\r\n" +
                             "   0     1      1   12/19   zero\r\n" + "\r\n" +
                             "   2     3      3   12/18   " + S("画像") + "\r";
    ItemCursor c = Cursor(libs);
    // The rows also try the parser's edges: number 0 is skipped, the empty line before library 2
    // does not end the list, and the last row counts although it ends without a line feed.
    EXPECT_EQ(CPlaceLists(*patrol).ParseLibraryList(c, text, text.find(header)), 1);
    EXPECT_EQ(t.GetTitle(old), S("ソフト"));
    // From the row "1 45 40 12/19" the total 45 goes to m_nNew, the registered 40 to m_nRef, and
    // the date sets the time.
    EXPECT_EQ(t.GetItem(old)->m_nNew, 45);
    EXPECT_EQ(t.GetItem(old)->m_nRef, 40);
    EXPECT_NE(t.GetTime(old), 0u);
    const int32_t added = t.FindChildByCodeKindNumber(libs, "FTEST", KIND_LIBRARY, 2);
    ASSERT_GE(added, 0);
    EXPECT_EQ(t.GetTitle(added), S("画像"));
    EXPECT_EQ(t.GetPathName(added), t.GetPathName(libs) + "/2");
    EXPECT_LT(t.FindChildByCodeKindNumber(libs, "FTEST", KIND_LIBRARY, 0), 0) << "number 0 is no library";
    EXPECT_EQ(Events(IDS_LIBRARY_RENAMED), 1);
    EXPECT_EQ(Events(IDS_LIBRARY_ADDED), 1);
    EXPECT_EQ(Events(IDS_LIBRARY_MISSING), 1) << "20 is reported, 21 is not";
    EXPECT_EQ(Stored(libs), 1u) << "the opening text";
    // No child may keep the seen mark after the merge, neither the listed libraries nor the
    // missing 20 and 21.
    for (int32_t i = t.GetFirstChild(libs); i >= 0; i = t.GetNextSibling(i))
        EXPECT_EQ(t.GetFlags(i) & ITEM_SEEN_IN_LIST, 0u);
}

// The same text is merged twice into the same tree, first with the update-only argument true and
// then false, so the differences between the two passes come from that argument alone.
TEST_F(PlaceLists, UpdateOnlyRefreshesKnownRoomsAndAPatioKeepsItsOpeningText)
{
    CItemArray& t = Tree();
    const int32_t patio = t.InsertItem(0, 0, 0, "PAT01", "patio", KIND_PATIO, 0);
    const int32_t known = t.InsertItem(patio, 1, 0, "PAT01", "known", KIND_PATIO_ROOM, 0);
    const std::string header = S("\n番号　発言 (未読) 　最新　　会議室名");
    const std::string text = S("\r\nパティオへようこそ\r") + header + "\r\n" + " 1      12 (   3)   12/20   " +
                             S("改名") + "\r\n" + " 2       5 (   5)   12/20   " + S("新しい") + "\r";
    ItemCursor c = Cursor(patio);
    // Room 1 is known and gets its counters from "12 (   3)": 12 messages into m_nNew and 3 unread
    // into m_nRef. Its new name and the unknown room 2 are passed over, yet the result is still 1.
    EXPECT_EQ(CPlaceLists(*patrol).ParseRoomList(c, true, text, text.find(header)), 1);
    EXPECT_STREQ(t.GetTitle(known), "known") << "no rename while only updating";
    EXPECT_EQ(t.GetItem(known)->m_nNew, 12);
    EXPECT_EQ(t.GetItem(known)->m_nRef, 3);
    EXPECT_LT(t.FindChildByCodeKindNumber(patio, "PAT01", KIND_PATIO_ROOM, 2), 0) << "nothing added";
    EXPECT_EQ(Events(IDS_ROOM_RENAMED) + Events(IDS_ROOM_ADDED), 0);
    EXPECT_EQ(Stored(patio), 0u) << "a patio's opening text is stored when it is entered";

    // The full form now does what the first pass left out: room 1 takes its new name and room 2 is
    // added.
    EXPECT_EQ(CPlaceLists(*patrol).ParseRoomList(c, false, text, text.find(header)), 1);
    EXPECT_EQ(t.GetTitle(known), S("改名"));
    const int32_t added = t.FindChildByCodeKindNumber(patio, "PAT01", KIND_PATIO_ROOM, 2);
    ASSERT_GE(added, 0);
    // The new room's kind follows the place it is added to, here a patio.
    EXPECT_EQ(t.GetKind(added), KIND_PATIO_ROOM);
    // A patio's room is announced as one, not as a forum's conference room.
    EXPECT_EQ(Events(IDS_PATIO_ROOM_ADDED), 1);
    EXPECT_EQ(Events(IDS_ROOM_ADDED), 0);
}

}  // namespace
