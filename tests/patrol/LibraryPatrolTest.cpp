// Whole patrols over the libraries of forums on the test host: the library
// folder's list (new libraries added, renamed ones keeping their number and
// list, missing ones reported).

#include "ForumPatrolFixture.h"

#include "platform/Codepage.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t IDS_LIBRARY_RENAMED = 30218;
constexpr uint32_t IDS_LIBRARY_ADDED = 30220;
constexpr uint32_t IDS_LIBRARY_MISSING = 30222;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;

std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

HostLibrary Library(int number, const std::string& name, std::vector<HostFile> files = {})
{
    HostLibrary l;
    l.number = number;
    l.name = name;
    l.files = std::move(files);
    return l;
}

HostFile File(int number, const std::string& title, char type = 'B')
{
    HostFile f;
    f.number = number;
    f.title = title;
    f.type = type;
    f.refs = number * 2;
    return f;
}

using LibraryPatrol = ForumPatrol;

TEST_F(LibraryPatrol, TheLibraryListAddsNewLibrariesAndRenamedOnesKeepTheirNumberAndList)
{
    HostForum f;
    f.code = "FA";
    f.title = "A";
    HostLibrary none = Library(4, "");  // a 28-byte line: no library
    f.library = {Library(1, "ソフト", {File(1, "a"), File(2, "b")}), Library(2, "新しい名前", {File(1, "c")}),
                 Library(3, "増えた", {}), none};
    f.library[0].files[1].registered = false;
    world.forums = {f};
    Forum("FA");
    const int32_t folder = LibraryFolder("FA");
    const int32_t renamed = AddLibrary("FA", 2, -1, 0, "old name");
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(renamed));
    ASSERT_NE(list, nullptr);
    rig.m_doc->ReleaseContents(list);
    AddLibrary("FA", 20, -1);
    AddLibrary("FA", 21, -1);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    CItemArray& t = Tree();
    EXPECT_EQ(CountExact("LIB"), 1);
    const int32_t soft = t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 1);
    ASSERT_GE(soft, 0);
    EXPECT_EQ(t.GetTitle(soft), S("ソフト"));
    EXPECT_EQ(t.GetPathName(soft), t.GetPathName(folder) + "/1");
    EXPECT_EQ(t.GetItem(soft)->m_nNew, 2) << "files in all";
    EXPECT_EQ(t.GetItem(soft)->m_nRef, 1) << "registered files";
    EXPECT_NE(t.GetTime(soft), 0u);
    EXPECT_EQ(t.GetTitle(renamed), S("新しい名前"));
    EXPECT_EQ(t.GetNumber(renamed), 2);
    list = rig.m_doc->LoadContents2(t.GetItem(renamed));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitle(0), S("新しい名前")) << "the list's header takes the name too";
    rig.m_doc->ReleaseContents(list);
    EXPECT_GE(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 3), 0);
    EXPECT_LT(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 4), 0);
    EXPECT_GE(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 20), 0) << "never deleted";
    EXPECT_TRUE(rig.HasEvent(IDS_LIBRARY_RENAMED));
    const std::vector<uint32_t> ids = rig.EventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), IDS_LIBRARY_ADDED), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), IDS_LIBRARY_MISSING), 1) << "20 is reported, 21 is not";
    for (int32_t i = t.GetFirstChild(folder); i >= 0; i = t.GetNextSibling(i))
        EXPECT_EQ(t.GetFlags(i) & ITEM_SEEN_IN_LIST, 0u);
    list = rig.m_doc->LoadContents2(t.GetItem(folder));
    ASSERT_NE(list, nullptr);
    bool opening = false;
    for (int32_t i = 1; i < list->GetCount(); ++i)
        opening = opening || list->ReadBody(i).find(S("新しいデータをどうぞ")) != std::string::npos;
    rig.m_doc->ReleaseContents(list);
    EXPECT_TRUE(opening) << "the folder's opening text is stored";

    // A second patrol: the same list changes nothing.
    const int32_t count = t.GetCount();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetCount(), count);
}

TEST_F(LibraryPatrol, AFolderThatIsNotDueIsNotListedAndOneTheHostRefusesIsClosed)
{
    HostForum f;
    f.code = "FA";
    f.title = "A";
    f.library = {Library(1, "ソフト")};
    HostForum g = f;
    g.code = "FB";
    world.forums = {f, g};
    Forum("FA");
    LibraryFolder("FA", 3);  // D: not due at the threshold A
    Forum("FB");
    const int32_t refused = LibraryFolder("FB");
    world.forums[1].code = "FX";  // the host no longer knows FB
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("LIB"), 0);
    EXPECT_LT(Tree().FindChildByCodeKindNumber(folders.at("FA/LIB"), "FA", KIND_LIBRARY, 1), 0);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_NE(Tree().GetFlags(refused) & ITEM_ALT_ICON, 0u) << "closed";
    EXPECT_EQ(Tree().GetItem(refused)->m_nReserve, -1);
}

}  // namespace
