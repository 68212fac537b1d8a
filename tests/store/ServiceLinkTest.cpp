// Service links read against a place tree: a forum with its room folders, a
// patio, a home party and a place known by its path alone.

#include <gtest/gtest.h>

#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/ServiceLink.h"

namespace {

// The members are indexes into the tree, -1 until SetUp fills them. They are kept across later
// inserts, so the tests rely on InsertItem not moving existing items.
class ServiceLinkTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
        // AddForum also creates the fixed folders of the forum, which is why they can be looked up
        // right afterwards.
        m_forum = m_tree.AddForum(0, "FGAME", "Game forum");
        m_mes = m_tree.FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
        m_lib = m_tree.FindChildByKind(m_forum, KIND_LIBRARY_FOLDER);
        m_ann = m_tree.FindChildByKind(m_forum, KIND_ANNOUNCEMENTS);
        // The second argument is the room number that a link names, as in "FGAME/MES/3".
        m_room3 = m_tree.InsertItem(m_mes, 3, 0, "FGAME", "room 3", KIND_CONFERENCE_ROOM, 0);
        m_library2 = m_tree.InsertItem(m_lib, 2, 0, "FGAME", "library 2", KIND_LIBRARY, 0);
        m_patio = m_tree.InsertItem(0, 0, 0, "PAT00001", "patio", KIND_PATIO, 0);
        m_patioRoom = m_tree.InsertItem(m_patio, 1, 0, "PAT00001", "patio room", KIND_PATIO_ROOM, 0);
        m_party = m_tree.InsertItem(0, 0, 0, "ABC12345", "home party", KIND_HOME_PARTY, 0);
        m_place = m_tree.InsertItem(0, 0, 0, "", "news", KIND_UNKNOWN_PLACE, 0);
        m_tree.SetPath(m_place, "NEWS/TODAY");
        // Has to stay the last place added: the loop flags from its index to the end of the tree
        // and would put anything behind it in the trash too.
        m_trashed = m_tree.AddForum(0, "FOLD", "Old forum");
        // The trash flags a place with everything below it.
        for (int32_t i = m_trashed; i < m_tree.GetCount(); ++i)
            m_tree.GetItem(i)->m_dwFlags |= ITEM_IN_TRASH;
    }

    CItemArray m_tree;
    int32_t m_forum = -1, m_mes = -1, m_lib = -1, m_ann = -1, m_room3 = -1, m_library2 = -1;
    int32_t m_patio = -1, m_patioRoom = -1, m_party = -1, m_place = -1, m_trashed = -1;
};

TEST_F(ServiceLinkTree, LinksNameThePlaceAndTheMessageNumber)
{
    // A number of 0 means that the link names no message. In "FGAME/MES/3/125", FGAME finds the
    // forum, MES its folder, 3 the room, and 125 is left as the message number.
    const struct {
        const char* path;
        int32_t place;
        int32_t number;
        bool partial;
    } cases[] = {
        {"FGAME", m_forum, 0, false},
        {"FGAME/MES", m_mes, 0, false},
        {"FGAME/MES/3", m_room3, 0, false},
        {"FGAME/MES/3/125", m_room3, 125, false},
        {"FGAME/LIB/2/7", m_library2, 7, false},
        {"FGAME/ANN/4", m_ann, 4, false},
        // A room that is not in the tree: the nearest place, and no number.
        {"FGAME/MES/99/5", m_mes, 0, true},
        {"FGAME/MES/X", m_mes, 0, true},
        {"PATIO/PAT00001", m_patio, 0, false},
        {"PATIOID/PAT00001/1/8", m_patioRoom, 8, false},
        {"PATIO/PAT00001/2", m_patio, 0, true},
        {"HP/ABC12345", m_party, 0, false},
        {"HP/ABC12345/12/99", m_party, 12, false},
        {"NEWS/TODAY", m_place, 0, false},
    };
    for (const auto& c : cases) {
        const ServiceLinkTarget target = ResolveServiceLink(m_tree, c.path);
        EXPECT_EQ(target.place, c.place) << c.path;
        EXPECT_EQ(target.number, c.number) << c.path;
        EXPECT_EQ(target.partial, c.partial) << c.path;
    }
}

TEST_F(ServiceLinkTree, PlacesNotKnownOrInTheTrashAreNotFound)
{
    // An unknown forum or patio gives no place at all, as there is no nearest one to fall back on.
    // The two FOLD links do match items of the tree, but these carry the trash flag.
    for (const char* path : {"", "FNONE", "FNONE/MES/1", "PATIO/PAT99999", "HP/XYZ00000", "HP", "FOLD", "FOLD/MES"})
        EXPECT_EQ(ResolveServiceLink(m_tree, path).place, -1) << path;
}

TEST_F(ServiceLinkTree, APlacePathFollowedByANumberNamesAMessageThere)
{
    const int32_t board = m_tree.InsertItem(0, 0, 0, "", "board", KIND_BOARD, 0);
    m_tree.SetPath(board, "CLUB");
    // The whole text is not the path of any place, but "CLUB" is, so the remaining 42 is read as a
    // message number and the result is not partial.
    const ServiceLinkTarget target = ResolveServiceLink(m_tree, "CLUB/42");
    EXPECT_EQ(target.place, board);
    EXPECT_EQ(target.number, 42);
    EXPECT_FALSE(target.partial);
}

TEST_F(ServiceLinkTree, TheLinkIsCutBeforeTheFirstPartOfAForum)
{
    // Works on the text alone, without the tree: it does not matter that there is no room 99. The
    // area name and all that follows it go.
    EXPECT_EQ(CutServiceLinkAtArea("FGAME/MES/99/5"), "FGAME");
    EXPECT_EQ(CutServiceLinkAtArea("FGAME/BUL/LIB"), "FGAME/BUL");  // "/MES" missing, "/LIB" before "/BUL"
    EXPECT_EQ(CutServiceLinkAtArea("FGAME/SYM"), "FGAME");
    // A link without an area name has no place to cut and gives an empty text, not the unchanged
    // link.
    EXPECT_EQ(CutServiceLinkAtArea("FGAME/3/4"), "");
}

TEST_F(ServiceLinkTree, RoomsAreFoundInTheForumOrPatioAroundAPlace)
{
    // The search starts from any place inside the forum, here a sibling folder, and goes by the
    // room number. The last argument chooses between libraries (true) and conference rooms
    // (false).
    EXPECT_EQ(FindRoomAround(m_tree, m_ann, 3, false), m_room3);
    EXPECT_EQ(FindRoomAround(m_tree, m_room3, 2, true), m_library2);
    EXPECT_EQ(FindRoomAround(m_tree, m_forum, 2, false), -1);  // a library, not a room
    // The starting place may itself be the answer.
    EXPECT_EQ(FindRoomAround(m_tree, m_patioRoom, 1, false), m_patioRoom);
    EXPECT_EQ(FindRoomAround(m_tree, m_party, 3, false), -1);  // no forum around it
    EXPECT_EQ(FindRoomAround(m_tree, m_forum, 0, false), -1);
}

TEST(LibraryReference, ReadsTheLibraryAndTheFileNumber)
{
    // The first number is the library and the second the file. With one number, as in "LIB#25", it
    // is the file and the library is 0. A number too large to hold gives no reference instead of a
    // wrapped value.
    const struct {
        const char* text;
        std::optional<LibraryReference> expected;
    } cases[] = {
        {"DL#3-12", LibraryReference{3, 12}},  {"LIB#10-1", LibraryReference{10, 1}},
        {"LIB#25", LibraryReference{0, 25}},   {"DL#", std::nullopt},
        {"DL#3-", std::nullopt},               {"DL#-4", std::nullopt},
        {"DL#A-4", std::nullopt},              {"XL#3-4", std::nullopt},
        {"DL#99999999999-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLibraryReference(c.text), c.expected) << c.text;
}

}  // namespace
