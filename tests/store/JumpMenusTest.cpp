// The drop-down menus into the browser, built from a member's document: the
// entries being written, the marked entries, the reserved places, the
// favorites and the definitions of new, and where their items lead.

#include "TrashFixture.h"

#include "common/RecordingBrowser.h"
#include "store/DateTime.h"
#include "store/JumpMenus.h"

namespace {


// Each test starts with one entry being written (m_post) and one marked message (m_message) in
// m_room. Choosing a menu item ends in m_browser, which records the call for the test to compare.
class JumpMenusTest : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        // The pointer leads to a member of this fixture, so TearDown sets it back to null before
        // the fixture goes.
        SetDocBrowser(&m_browser);
        CItemArray* list = Load(m_room);
        // The title has an ampersand on purpose: the menu text must double it, since a single one
        // would underline the next character.
        m_post = NewPost(*list, "書きかけ & 下書き");
        list->ToggleMark(m_message);
        m_doc->ReleaseContents(list);
        // The marks and the new entry are made in the loaded list. Loading it again brings the
        // place's flags into line with them.
        Reload(m_room);
        // A new member's places come with reservations: none here.
        for (int32_t p = 0; p < Tree().GetCount(); ++p)
            Tree().GetItem(p)->m_nReserve = 0;
    }
    // A post being written, as the browser's command makes one.
    int32_t NewPost(CItemArray& list, const char* title)
    {
        int32_t templateUsed = 0;
        const int32_t index = m_doc->NewMessage(&list, 0, m_room, templateUsed);
        EXPECT_GT(index, 0);
        list.SetTitle(index, Sjis(title).c_str());
        return index;
    }
    // The place's flags as a load of its list sets them.
    void Reload(int32_t place) { m_doc->ReleaseContents(Load(place)); }
    void TearDown() override
    {
        SetDocBrowser(nullptr);
        TrashFixture::TearDown();
    }
    // Converts the item texts from the code page to UTF-8, so that they compare with the literals
    // of this source. It covers one level; a sub-menu needs its own call on popup.
    static std::vector<std::string> Texts(const std::vector<JumpMenuItem>& items)
    {
        std::vector<std::string> texts;
        for (const JumpMenuItem& item : items)
            texts.push_back(Cp932ToUtf8(item.text));
        return texts;
    }

    RecordingBrowser m_browser;
    int32_t m_post = -1;
};

}  // namespace

TEST_F(JumpMenusTest, EntriesBeingWrittenAndMarkedLeadToTheirEntry)
{
    // The place knows that it holds an entry being written.
    EXPECT_NE(Tree().GetItem(m_room)->m_dwFlags & PLACE_HAS_UNSENT, 0u);
    CJumpMenus menus(*m_doc);
    const std::vector<JumpMenuItem> composed = menus.BuildComposed(20);
    EXPECT_EQ(Texts(composed), std::vector<std::string>{"書きかけ && 下書き"});
    const std::vector<JumpMenuItem> marked = menus.BuildMarked(20);
    EXPECT_EQ(Texts(marked), std::vector<std::string>{"最初の発言"});
    EXPECT_TRUE(menus.Choose(composed[0].id));
    EXPECT_TRUE(menus.Choose(marked[0].id));
    // Both choices go to the same place and differ in the entry, in the order in which they were
    // made.
    EXPECT_EQ(m_browser.shown, (std::vector<Shown>{{m_room, m_post, false}, {m_room, m_message, false}}));
    // The item names its entry, so the browser is not asked to look for the first unread one.
    EXPECT_EQ(m_browser.firstUnreadAsked, (std::vector<bool>{false, false}));
    EXPECT_FALSE(menus.Choose(composed[0].id + 1));  // no such item
}

TEST_F(JumpMenusTest, AMenuWithNothingInItHoldsOneGrayedItem)
{
    // SetUp cleared m_nReserve in the whole tree, so the menu of reservations has nothing to list.
    CJumpMenus menus(*m_doc);
    const std::vector<JumpMenuItem> reserved = menus.BuildReserved(20);
    ASSERT_EQ(reserved.size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(reserved[0].text), "(なし)");
    EXPECT_FALSE(reserved[0].enabled);
    // Too many to fit: the list stops.
    CItemArray* list = Load(m_room);
    NewPost(*list, "二つ目の下書き");
    m_doc->ReleaseContents(list);
    Reload(m_room);
    // The room now holds two entries being written, the one from SetUp and the one above. A limit
    // of 1 cuts the list, a limit of 5 does not.
    EXPECT_EQ(menus.BuildComposed(1).size(), 1u);
    EXPECT_EQ(menus.BuildComposed(5).size(), 2u);
}

TEST_F(JumpMenusTest, AReservedPlaceShowsItsFullTitleAndLeadsToItsFirstUnread)
{
    // A number other than 0 makes the place count as reserved. The others are at 0, hence exactly
    // one item.
    Tree().GetItem(m_room)->m_nReserve = 3;
    CJumpMenus menus(*m_doc);
    const std::vector<JumpMenuItem> reserved = menus.BuildReserved(20);
    ASSERT_EQ(reserved.size(), 1u);
    EXPECT_EQ(reserved[0].text, Sjis("会議室３") + " (" + Tree().GetFullTitle(m_room) + ")");
    EXPECT_TRUE(menus.Choose(reserved[0].id));
    // The entry is -1 because the item leads to a place, and the browser picks the entry by the
    // first-unread request.
    EXPECT_EQ(m_browser.shown, (std::vector<Shown>{{m_room, -1, false}}));
    EXPECT_EQ(m_browser.firstUnreadAsked, (std::vector<bool>{true}));
}

TEST_F(JumpMenusTest, FavoritesKeepTheirFoldersAsSubMenus)
{
    const int32_t favorites = Tree().FindChildByKind(0, KIND_FAVORITES);
    ASSERT_GE(favorites, 0);
    const int32_t shortcut = m_doc->CreateShortcut(favorites, m_room, Sjis("よく見る").c_str());
    const int32_t folder = Tree().InsertItem(favorites, 0, 0, "", Sjis("仕事").c_str(), KIND_FOLDER, 0);
    m_doc->CreateShortcut(folder, m_forum, Sjis("フォーラム").c_str());
    ASSERT_GE(shortcut, 0);
    // The shortcut's index still holds after the folder and the second shortcut were inserted.
    EXPECT_EQ(m_doc->ResolveShortcut(Tree().GetItem(shortcut)), m_room);

    CJumpMenus menus(*m_doc);
    const std::vector<JumpMenuItem> items = menus.BuildFavorites();
    // The top level lists the shortcut and the folder in the order of their creation; what lies in
    // the folder appears only in its popup.
    ASSERT_EQ(Texts(items), (std::vector<std::string>{"よく見る", "仕事"}));
    ASSERT_EQ(Texts(items[1].popup), std::vector<std::string>{"フォーラム"});
    // The item inside the folder is chosen first, so the forum comes before the room in the record
    // below.
    EXPECT_TRUE(menus.Choose(items[1].popup[0].id));
    EXPECT_TRUE(menus.Choose(items[0].id));
    EXPECT_EQ(m_browser.shown, (std::vector<Shown>{{m_forum, -1, false}, {m_room, -1, false}}));
    EXPECT_EQ(m_browser.firstUnreadAsked, (std::vector<bool>{true, true}));
    // A shortcut whose place is gone leads nowhere.
    Tree().GetItem(shortcut)->m_nNumber = 0x7FFFFFF0;
    // The item was built while the shortcut still worked, so the place must be looked up at the
    // moment of choosing.
    EXPECT_FALSE(menus.Choose(items[0].id));
}

TEST_F(JumpMenusTest, TheDefinitionOfNewReachesBackOverThePatrolsAsChosen)
{
    // Slot n of m_ftPatrols belongs to item n, and m_nNewPatrols is the index of the checked item.
    // With both set for 1, items[1] shows a time and the check mark, while items[2] has no time.
    m_doc->m_ftPatrols[1] = GetLocalFileTime();
    m_doc->m_nNewPatrols = 1;
    CJumpMenus menus(*m_doc);
    const std::vector<JumpMenuItem> items = menus.BuildNewDefinitions();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(Cp932ToUtf8(items[0].text), "前回のみ新着(&1)");
    EXPECT_EQ(Cp932ToUtf8(items[7].text), "8回前まで新着(&8)");
    EXPECT_NE(items[1].text.find(" - "), std::string::npos);  // that patrol's time
    EXPECT_EQ(items[2].text.find(" - "), std::string::npos);  // none recorded
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[0].checked);
    // Cleared here so that the flag tested at the end can come only from the choice.
    m_doc->SetModifiedFlag(false);
    EXPECT_TRUE(menus.Choose(items[4].id));
    EXPECT_EQ(m_doc->m_nNewPatrols, 4);
    EXPECT_TRUE(m_doc->IsModified());
}
