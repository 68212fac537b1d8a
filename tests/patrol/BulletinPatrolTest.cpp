// Whole patrols over announcement areas, boards and the clipping service on
// the test host: the title lists in every layout the host shows, the texts
// read by their numbers, the reserved deletions and posts, and the clipping
// folders with the host's deletion question.

#include "RoomWorkFixture.h"

#include "patrol/ClippingProcedure.h"
#include "patrol/ListedPlaceSteps.h"
#include "store/DateTime.h"

namespace {

// Event numbers looked up with rig.HasEvent. They report what a patrol could not do at a single
// place, while the patrol as a whole can still end with PATROL_OK.
constexpr uint32_t IDS_AMBIGUOUS_DELETION = 1193;
constexpr uint32_t IDS_NOT_DELETED = 28704;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;

// The defaults give each article the same date and time, so two articles made with the same title
// look alike in a dated list. The tests of ambiguous lines rely on that; pass a date to tell
// articles apart.
HostArticle Art(int number, const std::string& title, std::vector<std::string> body = {"本文です。"},
                const char* date = "26/12/20", const char* time = "10:30")
{
    HostArticle a;
    a.number = number;
    a.title = title;
    a.body = std::move(body);
    a.date = date;
    a.time = time;
    return a;
}

}  // namespace

// Each test sets up two sides, the host's content in world and the document's tree, then runs a
// patrol and compares. Entries shows what the document stored, and world.bulletinState what the
// host was asked to do. Places are addressed by the names kept in rooms.
class BulletinPatrol : public RoomWorkPatrol {
protected:
    // A forum of the document and of the host; nothing of it is due yet.
    int32_t AddForumFA()
    {
        HostForum f;
        f.code = "FA";
        f.title = "フォーラムA";
        // Starts with an empty area, so a test sees only the announcements that it puts in itself.
        f.announcements.articles.clear();
        world.forums.push_back(f);
        return Tree().AddForum(forums, "FA", "FA");
    }
    // Takes the first forum, so FA must be the first one added to the world. The reference goes
    // stale when another forum is pushed to the vector.
    HostForum& FA() { return world.forums.front(); }
    // Registers the tree index under a name for helpers such as Entries and ReserveEntry, and
    // hands it back so that the call can stand inside Define.
    int32_t Place(const std::string& name, int32_t index)
    {
        rooms[name] = index;
        return index;
    }
    // A place outside forums reached by its GO word, as exploring leaves it.
    int32_t Outside(const std::string& name, int32_t kind, const std::string& go, const char* code)
    {
        const int32_t i = Tree().InsertItem(0, 0, 0, code, name.c_str(), kind, 0);
        Tree().SetPath(i, go);
        return Place(name, i);
    }

    // Holds copies of the item and its body, so the result stays usable after the list has been
    // released and can be compared with a later patrol's.
    struct Stored {
        CItem item;
        std::string body;
    };
    // The messages of the place in list order.
    std::vector<Stored> Entries(const std::string& place)
    {
        std::vector<Stored> out;
        CItemArray* list = List(place);
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            if (list->GetKind(i) == KIND_MESSAGE)
                out.push_back({CItem(*list->GetItem(i), 0xFFFFFFFFu), list->ReadBody(i)});
        rig.m_doc->ReleaseContents(list);
        return out;
    }
    std::vector<int32_t> Numbers(const std::string& place)
    {
        std::vector<int32_t> out;
        for (const Stored& s : Entries(place))
            out.push_back(s.item.m_nNumber);
        return out;
    }
    // Reserves the stored message of the number with the action.
    void ReserveEntry(const std::string& place, int32_t number, int32_t action)
    {
        CItemArray* list = List(place);
        // Found by the number stored at the last listing, so a patrol must have listed the place
        // before. When the host has renumbered since, the old number still means the old entry.
        const int32_t i = list->FindByNumberAndKind(number, KIND_MESSAGE);
        ASSERT_GT(i, 0);
        list->SetReservationId(i, action);
        rig.m_doc->ReleaseContents(list);
    }
    // A composed post for the place with its title and keywords.
    int32_t ReservePost(const std::string& place, const std::string& title, const std::vector<std::string>& lines,
                        const std::string& keys = {})
    {
        const int32_t i = Reserve(place, lines);
        CItemArray* list = List(place);
        list->SetTitle(i, S(title).c_str());
        // The keywords of a post travel in the item's text field, the same field in which a stored
        // board message keeps its keywords.
        list->SetText(i, S(keys));
        rig.m_doc->ReleaseContents(list);
        return i;
    }
    static FileTime Day(const char* yymmdd) { return ParseDateTime(yymmdd, PDT_DATE_ONLY); }
};

// ---------------------------------------------------------------- announcements

struct AnnouncementCase {
    const char* name;
    HostAnnouncementLayout layout;
    bool outside;   // a place found by exploring, reached by its GO word
    bool menuForm;  // the member may post: the menu comes first
    // 0 in the cases without a pager. With 2, the three titles of the test need two pages.
    int perPage;
    HostLeaveAnswer leave;
};

// BulletinPatrol already has a gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class AnnouncementLayouts : public BulletinPatrol, public ::testing::WithParamInterface<AnnouncementCase> {};

TEST_P(AnnouncementLayouts, TheListIsStoredAndTheReservedTextsAreRead)
{
    const AnnouncementCase& c = GetParam();
    HostAnnouncements area;
    area.layout = c.layout;
    area.menuForm = c.menuForm;
    area.perPage = c.perPage;
    area.leave = c.leave;
    area.articles = {Art(1, "年末のお知らせ", {"一行目", "二行目"}, "26/12/20", "09:15"),
                     Art(2, "メンテナンス", {"停止します。"}, "26/12/21", "23:05"),
                     Art(3, "新サービス", {"始まります。"}, "26/12/22", "08:00")};
    int32_t forum = -1;
    if (c.outside) {
        area.code = "OANN";
        world.outsideAnnouncements.push_back(area);
        // Level 0 makes the place due on each patrol, while level 3, used in later tests, leaves
        // it out unless something is reserved there. RSV_LIST_READALL reserves the newly listed
        // messages, so that one patrol both lists and reads them.
        Define(Outside("ann", KIND_ANNOUNCEMENTS, "OANN", "~U000007"), 0, RSV_LIST_READALL);
    } else {
        forum = AddForumFA();
        FA().announcements = area;
        // Adding the forum has created its standard places too; the announcement area is picked
        // out among them by its kind.
        Define(Place("ann", Tree().FindChildByKind(forum, KIND_ANNOUNCEMENTS)), 0, RSV_LIST_READALL);
    }
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    const std::vector<Stored> stored = Entries("ann");
    ASSERT_EQ(stored.size(), 3u);
    const char* titles[] = {"年末のお知らせ", "メンテナンス", "新サービス"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i].item.m_nNumber, static_cast<int32_t>(i + 1));
        EXPECT_EQ(stored[i].item.m_szTitle, S(titles[i]));
        EXPECT_EQ(stored[i].item.m_nRef, -1);
        EXPECT_EQ(stored[i].item.m_nReserve, -1) << "read";
        // Neither mark may remain on an entry that is still on the host: the list mark is gone
        // once the patrol has ended, and the fixed title belongs to entries that have left the
        // host.
        EXPECT_EQ(stored[i].item.m_dwFlags & (ITEM_SEEN_IN_LIST | ITEM_TITLE_FIXED), 0u);
    }
    switch (c.layout) {
    case HostAnnouncementLayout::Undated:
        EXPECT_EQ(stored[0].item.m_ftTime, 0u);
        break;
    case HostAnnouncementLayout::Timed:
        // This layout shows month, day and time without a year. The expected value goes through
        // the same PDT_NO_YEAR parsing, so the test does not depend on the year in which it runs.
        EXPECT_EQ(stored[1].item.m_ftTime, ParseDateTime("12/21 23:05", PDT_NO_YEAR));
        break;
    default:
        // The article has the time 23:05, but these layouts show only the date, so the stored
        // value is that of the bare day.
        EXPECT_EQ(stored[1].item.m_ftTime, Day("26/12/21"));
    }
    EXPECT_EQ(stored[0].body, S("番号 1  26/12/20  年末のお知らせ\r\n一行目\r\n二行目\r\n"));
    // For a message that has been read this is the number of stored lines: the heading and two
    // lines of text make 3. It is 0 while the text has not been fetched, which other tests use to
    // tell read from unread.
    EXPECT_EQ(stored[0].item.m_nNew, 3);
    EXPECT_EQ(stored[2].body, S("番号 3  26/12/22  新サービス\r\n始まります。\r\n"));
    // Three consecutive numbers go out as one range in a single request, prefixed by the place
    // where it was made.
    EXPECT_EQ(world.bulletinState->ReadAsked(), std::vector<std::string>{c.outside ? "OANN:1-3" : "FA/ANN:1-3"});
    if (!c.outside)
        EXPECT_EQ((Tree().GetItem(forum)->m_dwFlags & CKavDoc::FORUM_MAINTAINED) != 0, c.menuForm)
            << "the forum of a member who may post gets its maintenance record";
}

// The cases in the forum have Dated and Timed lists and each of the three ways to leave. The Wide,
// Counted and Undated layouts are tried on a place outside forums.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnnouncementLayouts,
    ::testing::Values(
        AnnouncementCase{"dated_in_forum", HostAnnouncementLayout::Dated, false, false, 0, HostLeaveAnswer::Forum},
        AnnouncementCase{"timed_leaving_by_question", HostAnnouncementLayout::Timed, false, false, 0,
                         HostLeaveAnswer::Question},
        AnnouncementCase{"menu_first_and_pager", HostAnnouncementLayout::Dated, false, true, 2,
                         HostLeaveAnswer::Prompt},
        AnnouncementCase{"wide_outside", HostAnnouncementLayout::Wide, true, false, 0, HostLeaveAnswer::Forum},
        AnnouncementCase{"counted_outside", HostAnnouncementLayout::Counted, true, false, 0, HostLeaveAnswer::Forum},
        AnnouncementCase{"undated_outside", HostAnnouncementLayout::Undated, true, false, 0,
                         HostLeaveAnswer::Forum}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulletinPatrol, AnAnnouncementGoneFromTheHostIsMarkedAndAReservedPostKeepsItsReservation)
{
    const int32_t forum = AddForumFA();
    FA().announcements.articles = {Art(1, "一つ目"), Art(2, "二つ目")};
    // Without the read-all option the patrol lists the titles and stops there.
    Define(Place("ann", Tree().FindChildByKind(forum, KIND_ANNOUNCEMENTS)), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Numbers("ann"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Entries("ann")[0].item.m_nReserve, -1) << "not reserved without the read-all option";

    // The host renumbers: the first is gone, the second is now 1, a third came.
    FA().announcements.articles = {Art(1, "二つ目"), Art(2, "三つ目")};
    // Reserved under the old numbers: the document does not know of the renumbering yet, so this
    // is the entry of the first article, the one that has just disappeared.
    ReserveEntry("ann", 1, ENTRY_RSV_READ);
    const int32_t post = ReservePost("ann", "投稿", {"本文"});
    CItemArray* list = List("ann");
    list->SetItemFlags(post, ITEM_SKIP_ONCE, ITEM_SKIP_ONCE);  // put off once
    EXPECT_EQ(list->GetReservationId(post), ENTRY_RSV_POST);
    rig.m_doc->ReleaseContents(list);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<Stored> stored = Entries("ann");
    // The vanished entry is kept, the second is recognized in spite of its new number, and one is
    // added: 1 + 1 + 1 = 3. Matching by number would have mistaken the second article for the
    // first.
    ASSERT_EQ(stored.size(), 3u);
    // Number 0 marks an entry that the host no longer has, so it cannot be asked for by a number
    // that now belongs to another article.
    EXPECT_EQ(stored[0].item.m_nNumber, 0);
    EXPECT_NE(stored[0].item.m_dwFlags & ITEM_TITLE_FIXED, 0u);
    EXPECT_EQ(stored[0].item.m_nReserve, -1) << "gone from the host: its reading is dropped";
    EXPECT_EQ(stored[1].item.m_nNumber, 1);
    EXPECT_EQ(stored[2].item.m_szTitle, S("三つ目"));
    EXPECT_EQ(Reserved("ann", ENTRY_RSV_POST), std::vector<std::string>{S("投稿")}) << "the post waits";
    // The flag has to stay while the post waits, since it tells the document that the place still
    // holds work.
    EXPECT_NE(Tree().GetItem(rooms.at("ann"))->m_dwFlags & PLACE_HAS_RESERVED, 0u);
    EXPECT_TRUE(world.bulletinState->Posts().empty());
}

TEST_F(BulletinPatrol, AnAreaTheHostDoesNotShowIsClosed)
{
    const int32_t forum = AddForumFA();
    FA().announcements.missing = true;
    const int32_t ann = Define(Place("ann", Tree().FindChildByKind(forum, KIND_ANNOUNCEMENTS)), 0, RSV_LIST_READALL);
    // A single place that cannot be reached does not fail the patrol; it is recorded as an event
    // and on the place itself.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_NE(Tree().GetItem(ann)->m_dwFlags & ITEM_ALT_ICON, 0u);
    EXPECT_EQ(Tree().GetItem(ann)->m_nReserve, -1) << "not visited again until the member reserves it";
    EXPECT_TRUE(Entries("ann").empty());
}

// ---------------------------------------------------------------- boards

struct BoardCase {
    const char* name;
    bool longForm;
    bool outside;
    bool noticeFirst;
    int perPage;
};

class BoardForms : public BulletinPatrol, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardForms, TheTitleListAndTheTextsWithKeywordsSenderAndFiles)
{
    const BoardCase& c = GetParam();
    HostBoard board;
    board.longForm = c.longForm;
    board.noticeFirst = c.noticeFirst;
    board.perPage = c.perPage;
    HostArticle a = Art(1, "売ります", {"自転車です。"});
    a.id = "KAV00021";
    a.handle = "たろう";
    a.keywords = "自転車 中古";
    a.refs = 12;
    // The begin and end lines of an encoded file in the text are what sets ITEM_UUENCODED on this
    // entry and not on the first.
    HostArticle b = Art(2, "ファイル", {"添付します", "begin 644 A.TXT", "#86)C", "`", "end"}, "26/12/22", "11:00");
    b.id = "KAV00022";
    b.refs = 3;
    // This article and the next agree in title and date. Only their numbers and texts differ, so
    // they must not be merged into one entry.
    HostArticle d = Art(3, "同じ題名", {"一つ目"});
    HostArticle e = Art(4, "同じ題名", {"二つ目"});
    board.articles = {a, b, d, e};
    if (c.outside) {
        board.code = "OBBS";
        world.outsideBoards.push_back(board);
        Define(Outside("board", KIND_BOARD, "OBBS", "~U000008"), 0, RSV_LIST_READALL);
    } else {
        const int32_t forum = AddForumFA();
        FA().board = board;
        Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0, RSV_LIST_READALL);
    }
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    std::vector<Stored> stored = Entries("board");
    ASSERT_EQ(stored.size(), 4u) << "two lines alike are two entries";
    // Keyed by number, so the checks do not depend on list order. Equal numbers would overwrite
    // each other, which is why the size is checked again below.
    std::map<int32_t, Stored> by;
    for (const Stored& s : stored)
        by[s.item.m_nNumber] = s;
    ASSERT_EQ(by.size(), 4u);
    EXPECT_STREQ(by[1].item.m_szCode, "KAV00021");
    EXPECT_EQ(by[1].item.m_szTitle, S("売ります"));
    EXPECT_EQ(by[1].item.m_nRef, 12);
    EXPECT_EQ(by[2].item.m_nRef, 3);
    EXPECT_EQ(by[1].item.m_ftTime, ParseDateTime("12/20", PDT_NO_YEAR | PDT_DATE_ONLY));
    EXPECT_EQ(by[1].item.m_strText, S("自転車 中古"));
    EXPECT_EQ(by[1].item.m_szName, S("たろう"));
    EXPECT_EQ(by[1].item.m_nNew, 3);
    EXPECT_EQ(by[1].item.m_dwFlags & ITEM_UUENCODED, 0u);
    EXPECT_NE(by[2].item.m_dwFlags & ITEM_UUENCODED, 0u);
    // In Shift-JIS the three characters take two bytes each, and with CR and LF that makes the 8
    // bytes compared. It shows that the second of the two like-titled entries got its own text.
    EXPECT_EQ(by[4].body.substr(by[4].body.size() - 8), S("二つ目\r\n"));
    for (const Stored& s : stored)
        EXPECT_EQ(s.item.m_nReserve, -1);
    EXPECT_EQ(world.bulletinState->ReadAsked(), std::vector<std::string>{c.outside ? "OBBS:1-4" : "FA/BUL:1-4"});

    // Listed again: nothing new, the counts follow the host.
    (c.outside ? world.outsideBoards.front() : FA().board).articles[0].refs = 15;
    // The two lines alike must find their existing entries again on this second listing; otherwise
    // the count would grow beyond four.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    stored = Entries("board");
    ASSERT_EQ(stored.size(), 4u);
    for (const Stored& s : stored)
        if (s.item.m_nNumber == 1)
            EXPECT_EQ(s.item.m_nRef, 15);
    // ReadAsked keeps the requests of the earlier patrols as well, so one entry means that this
    // patrol asked for nothing.
    EXPECT_EQ(world.bulletinState->ReadAsked().size(), 1u) << "nothing asked for again";
}

// With four titles, a page length of 2 splits them two and two, and a length of 3 leaves a single
// title on the second page.
INSTANTIATE_TEST_SUITE_P(Forms, BoardForms,
                         ::testing::Values(BoardCase{"short_in_forum", false, false, false, 0},
                                           BoardCase{"long_with_pager", true, false, false, 2},
                                           BoardCase{"notice_before_the_board", false, false, true, 0},
                                           BoardCase{"outside_a_forum", false, true, false, 0},
                                           BoardCase{"long_outside", true, true, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulletinPatrol, ABoardTheHostRefusesIsClosedAndThePatrolGoesOn)
{
    const int32_t forum = AddForumFA();
    FA().board.refused = true;
    FA().announcements.articles = {Art(1, "お知らせ")};
    const int32_t board = Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0);
    Define(Place("ann", Tree().FindChildByKind(forum, KIND_ANNOUNCEMENTS)), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_NE(Tree().GetItem(board)->m_dwFlags & ITEM_ALT_ICON, 0u);
    EXPECT_EQ(Tree().GetItem(board)->m_nReserve, -1);
    // A refused board must not get the list command, because the prompt at that point is not the
    // board's.
    EXPECT_EQ(CountExact("REA"), 0);
    EXPECT_EQ(Numbers("ann"), std::vector<int32_t>{1});
}

// The parameter chooses which of the host's two deletion lists the board shows.
class BoardReservations : public BulletinPatrol, public ::testing::WithParamInterface<bool> {};

TEST_P(BoardReservations, DeletionsAndPostsInEitherFormOfTheDeletionList)
{
    const int32_t forum = AddForumFA();
    FA().board.deletionB = GetParam();
    // Articles 2 and 3 share title and date, so the deletion list offers nothing to tell them
    // apart. Article 1 is unique and can be deleted.
    FA().board.articles = {Art(1, "消すもの"), Art(2, "同じ"), Art(3, "同じ"), Art(4, "残すもの")};
    Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Entries("board").size(), 4u);
    // Above the threshold now: only the reservations bring the patrol here.
    Define(rooms.at("board"), 3);
    ReserveEntry("board", 1, ENTRY_RSV_DELETE);
    ReserveEntry("board", 2, ENTRY_RSV_DELETE);
    ReservePost("board", "売ります", {"一行目", "二行目"}, "キー1 キー2");
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    // Of the two reserved deletions only the unique one reaches the host. Leaving an article in
    // place is better than deleting the wrong one.
    EXPECT_EQ(world.bulletinState->Deleted(), std::vector<std::string>{"FA/BUL/1"});
    EXPECT_TRUE(rig.HasEvent(IDS_AMBIGUOUS_DELETION)) << "two lines of the same date and title";
    EXPECT_TRUE(rig.HasEvent(IDS_NOT_DELETED));
    for (const Stored& s : Entries("board")) {
        EXPECT_EQ(s.item.m_nReserve, -1) << s.item.m_nNumber;
        // The refused deletion loses its reservation as well, so it is not tried again on each
        // patrol. Only the entry that was really deleted gets the fixed title.
        EXPECT_EQ((s.item.m_dwFlags & ITEM_TITLE_FIXED) != 0, s.item.m_nNumber == 1) << s.item.m_nNumber;
    }
    const std::vector<HostBulletinPost> posts = world.bulletinState->Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].place, "FA/BUL");
    EXPECT_EQ(posts[0].subject, S("売ります"));
    EXPECT_EQ(posts[0].keys, S("キー1 キー2"));
    // The recorded lines may hold more than the text of the post, so its first line is searched
    // for and the second must follow directly. The two assertions keep the iterator inside the
    // vector.
    const auto first = std::find(posts[0].lines.begin(), posts[0].lines.end(), S("一行目"));
    ASSERT_NE(first, posts[0].lines.end());
    ASSERT_NE(first + 1, posts[0].lines.end());
    EXPECT_EQ(first[1], S("二行目"));
    EXPECT_TRUE(Reserved("board", ENTRY_RSV_POST).empty()) << "the post left the list";
    EXPECT_EQ(Tree().GetItem(rooms.at("board"))->m_dwFlags & PLACE_HAS_RESERVED, 0u);
    // CountExact covers the latest patrol alone: the first one did list this board with REA, and
    // yet the count is 0. The record in bulletinState, in contrast, goes on across patrols.
    EXPECT_EQ(CountExact("REA"), 0) << "no list once nothing is reserved and the board is not due";
}

INSTANTIATE_TEST_SUITE_P(Forms, BoardReservations, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "with_ids" : "by_date"); });

TEST_F(BulletinPatrol, AnnouncementsOfTheKeeperArePostedAndDeletedThroughTheMenu)
{
    const int32_t forum = AddForumFA();
    FA().announcements.menuForm = true;
    FA().announcements.articles = {Art(1, "古い"), Art(2, "新しい")};
    Define(Place("ann", Tree().FindChildByKind(forum, KIND_ANNOUNCEMENTS)), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // Level 3 takes the area off the regular visits, so the second patrol comes here only for the
    // reserved deletion and post.
    Define(rooms.at("ann"), 3);
    ReserveEntry("ann", 1, ENTRY_RSV_DELETE);
    ReservePost("ann", "告知", {"告知の本文"});
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(world.bulletinState->Deleted(), std::vector<std::string>{"FA/ANN/1"});
    const std::vector<HostBulletinPost> posts = world.bulletinState->Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].subject, S("告知"));
    EXPECT_EQ(posts[0].lines, std::vector<std::string>{S("告知の本文")});
    // A deletion on the host does not remove the entry from the document; it stays in the list and
    // is marked.
    EXPECT_NE(Entries("ann")[0].item.m_dwFlags & ITEM_TITLE_FIXED, 0u);
    EXPECT_EQ(CountExact("1"), 2) << "the number to delete and its confirmation: no list";
}

TEST_F(BulletinPatrol, ManyNumbersGoOutInLinesOfRangesAndALostLineKeepsTheRestReserved)
{
    const int32_t forum = AddForumFA();
    for (int n = 1; n <= 80; ++n)
        FA().board.articles.push_back(Art(n, "題名" + std::to_string(n)));
    Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // Forty odd numbers and 6 are reserved. The 6 closes the gap between 5 and 7, which puts a
    // range among the single numbers.
    for (int n = 1; n <= 80; ++n)
        if (n % 2 == 1 || n == 6)
            ReserveEntry("board", n, ENTRY_RSV_READ);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<std::string> asked = world.bulletinState->ReadAsked();
    // Written out in one line the request would be 114 characters: 9 for "1,3,5-7,9" and 3 for
    // each of the 35 numbers from 11 to 79. It has to be split, and a split may fall only between
    // two numbers.
    ASSERT_EQ(asked.size(), 2u);
    const std::string prefix = "FA/BUL:";
    EXPECT_GT(asked[0].size() - prefix.size(), 60u);
    EXPECT_LT(asked[0].size() - prefix.size(), 68u);
    // The first 12 characters show the order and the joined range.
    EXPECT_EQ(asked[0].substr(0, prefix.size() + 12), prefix + "1,3,5-7,9,11");
    // The last number of the last line is 79, so the end of the request was not lost in the split.
    EXPECT_EQ(asked[1].substr(asked[1].rfind(',') + 1), "79");
    EXPECT_EQ(CountExact("M"), 1);
    for (const Stored& s : Entries("board"))
        EXPECT_EQ(s.item.m_nNew > 0, s.item.m_nNumber % 2 == 1 || s.item.m_nNumber == 6) << s.item.m_nNumber;

    // The line goes after the first text: the others stay reserved.
    for (int n : {2, 4, 8})
        ReserveEntry("board", n, ENTRY_RSV_READ);
    // The host is started by hand instead of through RunPatrol, because its fault has to be set
    // before the patrol connects.
    StartHost();
    host->Knobs().DropOnLine("");  // the answer to the first "next>"
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
    EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    for (const Stored& s : Entries("board")) {
        // A text is stored as soon as it is complete and not at the end of the whole reading, so
        // the one that came before the break is kept.
        if (s.item.m_nNumber == 2)
            EXPECT_GT(s.item.m_nNew, 0);
        if (s.item.m_nNumber == 4 || s.item.m_nNumber == 8)
            EXPECT_EQ(s.item.m_nReserve, ENTRY_RSV_READ) << s.item.m_nNumber;
    }
    // The flag has to survive the broken line, so that the next patrol comes back for articles 4
    // and 8.
    EXPECT_NE(Tree().GetItem(rooms.at("board"))->m_dwFlags & PLACE_HAS_RESERVED, 0u);
}

TEST_F(BulletinPatrol, AnEmptyBoardListsNothingAndReadsNothing)
{
    const int32_t forum = AddForumFA();
    Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0, RSV_LIST_READALL);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(Entries("board").empty());
    // The list command is sent once, and the empty answer ends the visit without a second try or a
    // request for numbers.
    EXPECT_EQ(CountExact("REA"), 1);
    EXPECT_TRUE(world.bulletinState->ReadAsked().empty());
}

TEST_F(BulletinPatrol, ARefusedLineOfNumbersEndsTheReadingAndStoresNothing)
{
    const int32_t forum = AddForumFA();
    FA().board.articles = {Art(1, "一"), Art(2, "二")};
    FA().board.refuseNumbers = true;
    Define(Place("board", Tree().FindChildByKind(forum, KIND_FORUM_BOARD)), 0, RSV_LIST_READALL);
    // The host's refusal of the numbers counts as an answer and not as a broken patrol, so the
    // result is still PATROL_OK. The titles listed before it stay without text or length.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    for (const Stored& s : Entries("board")) {
        EXPECT_EQ(s.item.m_nNew, 0);
        EXPECT_EQ(s.item.m_nLength, 0);
    }
}

// ---------------------------------------------------------------- clipping

class ClippingPatrol : public BulletinPatrol {
protected:
    // The base comes first because it prepares the document; the service is then put in the tree
    // by hand, and its folders are left for the patrol to find.
    void SetUp() override
    {
        BulletinPatrol::SetUp();
        service = Tree().InsertItem(0, 0, 0, "CLIP", "clip", KIND_CLIPPING, 0);
    }
    // A count of -1 stands for a folder that the host lists without a count, which is different
    // from 0, a folder with nothing new.
    static HostClipFolder Folder(int number, const std::string& name, int count, std::vector<HostArticle> articles,
                                 bool marked = false)
    {
        HostClipFolder f;
        f.number = number;
        f.name = name;
        f.newCount = count;
        f.articles = std::move(articles);
        f.marked = marked;
        return f;
    }
    // Looks the folder up by its stored title below the service. It is negative until a patrol has
    // recorded the folder, so tests run one patrol before they define folders.
    int32_t FolderIndex(const std::string& name) { return Tree().FindByTitleDeep(service, S(name).c_str()); }
    int32_t service = -1;
};

TEST_F(ClippingPatrol, TheFolderListRecordsFoldersWithTheirNumbersAndCounts)
{
    world.clipping.folders = {Folder(1, "経済", 5, {}), Folder(2, "スポーツ", -1, {}, true),
                              Folder(3, "天気", 0, {}, true)};
    Define(service, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const struct {
        const char* name;
        int32_t number;
        int32_t count;
    } expected[] = {{"経済", 1, 5}, {"スポーツ", 2, -1}, {"天気", 3, 0}};
    for (const auto& e : expected) {
        const int32_t f = FolderIndex(e.name);
        ASSERT_GE(f, 0) << e.name;
        const CItem& folder = *Tree().GetItem(f);
        EXPECT_EQ(folder.m_nKind, KIND_CLIPPING_FOLDER);
        EXPECT_EQ(folder.m_nNumber, e.number) << e.name;
        EXPECT_EQ(folder.m_nNew, e.count) << e.name;
        // The host gives folders a name and a number but no code, so the document makes one: "~C"
        // and six more characters, 8 in all. It must differ between folders, because their numbers
        // can change.
        EXPECT_EQ(std::string(folder.m_szCode).substr(0, 2), "~C");
        EXPECT_EQ(std::strlen(folder.m_szCode), 8u);
        // A newly recorded folder starts with deletion after reading switched on; a test that
        // wants the articles kept has to clear the flag.
        EXPECT_NE(folder.m_dwFlags & CLIP_DELETE_READ, 0u);
    }
    EXPECT_STRNE(Tree().GetItem(FolderIndex("経済"))->m_szCode, Tree().GetItem(FolderIndex("天気"))->m_szCode);

    // The host drops a folder and renumbers: the folder stays, without a number.
    world.clipping.folders = {Folder(1, "スポーツ", 2, {})};
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // The folder was number 2 before. Its name ties it to the existing entry, which takes over the
    // new number and count.
    EXPECT_EQ(Tree().GetItem(FolderIndex("スポーツ"))->m_nNumber, 1);
    EXPECT_EQ(Tree().GetItem(FolderIndex("スポーツ"))->m_nNew, 2);
    EXPECT_EQ(Tree().GetItem(FolderIndex("経済"))->m_nNumber, 0);
    EXPECT_EQ(CountLines("GO CLIP"), 1);
}

TEST_F(ClippingPatrol, DueFoldersAreListedReadAndAnsweredAsTheirFlagSays)
{
    world.clipping.folders = {
        Folder(1, "経済", 2, {Art(1, "株価", {"上がりました。"}, "26/12/20", "09:00"), Art(2, "為替", {"円高です。"})}),
        Folder(2, "天気", -1, {Art(1, "晴れ", {"快晴。"})}),
        Folder(3, "スポーツ", 0, {Art(1, "試合", {"勝ち。"})})};
    Define(service, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);  // records the folders
    Define(FolderIndex("経済"), 0, RSV_LIST_READALL);
    Define(FolderIndex("天気"), 0, RSV_LIST_READALL);
    Define(FolderIndex("スポーツ"), 0, RSV_LIST_READALL);
    // The arguments are the new value and then the mask, so 0 clears the flag on this folder alone
    // and the other two keep it.
    Tree().SetItemFlags(FolderIndex("天気"), 0, CLIP_DELETE_READ);
    Place("economy", FolderIndex("経済"));
    Place("weather", FolderIndex("天気"));
    Place("sports", FolderIndex("スポーツ"));
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    const std::vector<Stored> economy = Entries("economy");
    ASSERT_EQ(economy.size(), 2u);
    EXPECT_EQ(economy[0].item.m_szTitle, S("株価"));
    EXPECT_EQ(economy[0].item.m_ftTime, ParseDateTime("12/20 09:00", PDT_NO_YEAR));
    EXPECT_EQ(economy[0].body, S("番号 1  12/20 09:00  株価\r\n上がりました。\r\n"));
    EXPECT_EQ(economy[0].item.m_nNew, 2);
    EXPECT_EQ(economy[1].item.m_nReserve, -1);
    EXPECT_EQ(Entries("weather").size(), 1u) << "a folder without a count is still listed";
    EXPECT_TRUE(Entries("sports").empty()) << "nothing new and nothing reserved";
    // Each request is the folder's number and its articles. The folder with the count 0 has
    // nothing reserved either, so no request is made for it, although it is due with the read-all
    // option.
    EXPECT_EQ(world.clippingState->Asked(), (std::vector<std::string>{"1:1-2", "2:1"}));
    // "2" has the articles just read deleted on the host and "1" keeps them, so the answer has to
    // follow each folder's own flag.
    EXPECT_EQ(world.clippingState->Answers(), (std::vector<std::string>{"2", "1", ""}))
        << "the first folder deletes what was read, the second keeps it";
    EXPECT_EQ(world.clippingState->Deleted(), (std::vector<std::string>{"1/1", "1/2"}));
    EXPECT_EQ(CountExact("E"), 0) << "after a reading the patrol stands at the service";

    // A title already fetched is not asked for again, a new one is.
    world.clipping.folders[1].articles.push_back(Art(2, "雨", {"雨です。"}));
    Tree().SetNewCount(FolderIndex("経済"), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // Article 1 of this folder already has its text, so only number 2 is requested, although the
    // folder is due and its list shows both.
    EXPECT_EQ(world.clippingState->Asked().back(), "2:2");
    EXPECT_EQ(Entries("weather").size(), 2u);
}

TEST_F(ClippingPatrol, AFolderOnlyListedIsLeftWithE)
{
    world.clipping.folders = {Folder(1, "経済", 1, {Art(1, "株価")}), Folder(2, "天気", 1, {Art(1, "晴れ")})};
    Define(service, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    Define(FolderIndex("経済"), 0);  // listed, nothing reserved
    Define(FolderIndex("天気"), 0, RSV_LIST_READALL);
    Place("weather", FolderIndex("天気"));
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // Only the folder without reservations is left this way. The other is left through the reading
    // and the deletion question, which already lead back to the service.
    EXPECT_EQ(CountExact("E"), 1);
    EXPECT_EQ(Entries("weather").size(), 1u);
    EXPECT_GT(Entries("weather")[0].item.m_nNew, 0);
}

TEST_F(ClippingPatrol, AServiceWithoutFoldersWorksOnTheFoldersItHas)
{
    Define(service, 0);
    // Recorded by hand with number 1, because this host has no folders from which a patrol could
    // learn them.
    const int32_t kept = Tree().InsertItem(service, 1, 0, "~C000001", S("経済").c_str(), KIND_CLIPPING_FOLDER, 3);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // An absent list is not taken as proof that the folder is gone. When a list does come and
    // leaves a folder out, its number becomes 0.
    EXPECT_EQ(Tree().GetItem(kept)->m_nNumber, 1) << "no list: the number it had";
    EXPECT_EQ(CountExact("3"), 1);
}

TEST_F(ClippingPatrol, AReservedFolderIsReadAboveTheThresholdAndAnUnlistedOneIsNotAskedFor)
{
    world.clipping.folders = {Folder(1, "経済", 2, {Art(1, "株価"), Art(2, "為替")}),
                              Folder(2, "天気", 1, {Art(1, "晴れ")})};
    Define(service, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // Both folders are listed without the read-all option, so their entries exist but nothing is
    // asked for until the test reserves single articles.
    Define(Place("economy", FolderIndex("経済")), 0);
    Define(Place("weather", FolderIndex("天気")), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Entries("economy").size(), 2u) << "listed, nothing reserved";
    EXPECT_TRUE(world.clippingState->Asked().empty());

    // Above the threshold, nothing new, one article reserved: still read. The
    // other folder is gone from the host's list.
    Define(rooms.at("economy"), 3);
    ReserveEntry("economy", 2, ENTRY_RSV_READ);
    ReserveEntry("weather", 1, ENTRY_RSV_READ);
    world.clipping.folders = {Folder(1, "経済", 0, {Art(1, "株価"), Art(2, "為替")})};
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // One article out of two is reserved, so the request names number 2 alone and not the range.
    EXPECT_EQ(world.clippingState->Asked(), std::vector<std::string>{"1:2"});
    EXPECT_GT(Entries("economy")[1].item.m_nNew, 0);
    EXPECT_EQ(Tree().GetItem(rooms.at("weather"))->m_nNumber, 0);
    // Unlike an announcement that has disappeared, whose reading is dropped, an article in an
    // unlisted folder keeps its reservation, since only the folder is out of reach.
    EXPECT_EQ(Entries("weather")[0].item.m_nReserve, ENTRY_RSV_READ) << "waits for the folder to come back";
    EXPECT_EQ(CountExact("2"), 2) << "the article and the deletion answer: never the folder without a number";
}

TEST_F(ClippingPatrol, ACancelWhileTheArticlesComeKeepsThemReserved)
{
    world.clipping.folders = {Folder(1, "経済", 2, {Art(1, "株価"), Art(2, "為替")})};
    Define(service, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    Define(Place("economy", FolderIndex("経済")), 0, RSV_LIST_READALL);
    StartHost();
    // The host falls silent when the request for the articles arrives, which holds the patrol at a
    // known point: titles stored, no text received.
    host->Knobs().SilenceOnLine("1-2");
    rig.m_doc->StartPatrolIfIdle();
    // The cancel may come only after the request has reached the host; an earlier one could stop
    // the patrol before the titles are listed.
    ASSERT_TRUE(rig.RunUntil([&] { return CountExact("1-2") == 1; }, 30000));
    rig.m_doc->AbortPatrol();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 30000));
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    const std::vector<Stored> stored = Entries("economy");
    ASSERT_EQ(stored.size(), 2u) << "the titles came before the cancel";
    for (const Stored& s : stored) {
        EXPECT_EQ(s.item.m_nReserve, ENTRY_RSV_READ);
        EXPECT_EQ(s.item.m_nNew, 0);
    }
    EXPECT_NE(Tree().GetItem(rooms.at("economy"))->m_dwFlags & PLACE_HAS_RESERVED, 0u);
    // No answer to the deletion question may have gone out, or the host could delete articles that
    // the member has not received.
    EXPECT_TRUE(world.clippingState->Answers().empty());
}
