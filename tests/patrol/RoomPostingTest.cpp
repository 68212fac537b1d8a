// Reserved posts and comments going out in a patrol against the test host: the
// dialogue of each kind of post as the host took it, refusals with and without
// the fallback to a new message, the room's counters, a line lost in the middle
// of a text, and a second patrol that sends nothing again.

#include "RoomWorkFixture.h"

#include <algorithm>

namespace {

// The first is expected when a comment goes out as a new message instead, the second when its
// target is missing and the fallback is off, the third when the room refuses the post.
constexpr uint32_t IDS_POSTING_WITHOUT_TARGET = 1224;
constexpr uint32_t IDS_TARGET_MISSING = 28728;
constexpr uint32_t IDS_NOT_POSTED = 28729;

// Decides whether a subject line is expected: a new message and a comment with its own title send
// "SUB:", a comment with the automatic title does not.
enum class PostKind { NewMessage, AutoTitledComment, TitledComment };

struct PostingCase {
    const char* name;
    bool patio;
    PostKind kind;
    int commentOn;          // the stored message commented on
    bool hostHasTarget;     // the host holds that message
    bool readOnlyRoom;
    bool postWithoutTarget;
    // The lines the room took; "$TITLE" stands for the entry's title, "$BODY" for the text.
    std::vector<std::string> lines;
    std::vector<uint32_t> events;  // status texts of the post
    bool posted;
    // For the fallback this is 7 although the host holds no message 7: the number comes from the
    // "RE:7" line of the new message. "RE:NON" gives 0.
    int hostCommentOn;  // the posted message's target as the host took it
};

class RoomPosting : public RoomWorkPatrol, public ::testing::WithParamInterface<PostingCase> {};

// The empty line in the middle is deliberate test data: it must reach the host as part of the text
// and must not end or shorten it.
const std::vector<std::string> kBody = {"本文の一行目", "", "三行目です"};

TEST_P(RoomPosting, TheDialogueAsTheHostTookIt)
{
    const PostingCase& c = GetParam();
    rig.m_doc->m_bPostWithoutTarget = c.postWithoutTarget;
    HostRoom hostRoom;
    hostRoom.number = 1;
    hostRoom.readOnly = c.readOnlyRoom;
    // The host has 4 and 5 only. A comment on 5 finds its target, one on 7 does not, even though 7
    // is stored in the member's list below.
    hostRoom.messages = {Msg(4, "前の発言"), Msg(5, "質問")};
    const std::string place = c.patio ? "PAT01" : "FA";
    if (c.patio) {
        HostPatio p;
        p.id = place;
        p.title = "パティオ";
        p.conference = {hostRoom};
        world.patios = {p};
        Patio(place, "");
    } else {
        HostForum f;
        f.code = place;
        f.title = "フォーラムA";
        f.conference = {hostRoom};
        world.forums = {f};
        Forum(place);
    }
    const std::string room = place + "/1";
    AddRoom(place, 1, 0);
    Stored(room, 5, "質問");
    Stored(room, 7, "消えた発言");
    // A target of 0 makes a new message. The returned index is used to change the title before the
    // patrol runs.
    const int32_t entry = Reserve(room, kBody, c.kind == PostKind::NewMessage ? 0 : c.commentOn);
    CItemArray* list = List(room);
    if (c.kind == PostKind::TitledComment) {
        list->SetTitle(entry, S("自分で付けた題名").c_str());
        // Value 0 under the mask clears the flag. Setting the title is not enough: the entry would
        // still count as automatically titled, and the expected "SUB:" line depends on that.
        list->SetItemFlags(entry, 0, ITEM_AUTO_TITLE);
    }
    // Read back from the entry, since the test sets a title itself only for TitledComment. It
    // stands in for "$TITLE" later.
    const std::string title = list->GetTitle(entry);
    rig.m_doc->ReleaseContents(list);

    ASSERT_EQ(RunPatrol(), PATROL_OK);

    const std::vector<HostPost> posts = world.conferenceState->Posts();
    // An ASSERT, because posts[0] is used below. For the same reason a refused case must not list
    // "$BODY": posts is empty then.
    ASSERT_EQ(posts.size(), c.posted ? 1u : 0u);
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) {
        // Expanded from what the host stored and not from kBody, as the composed text also has
        // template lines around it. This checks where the text stands in the dialogue; the search
        // further down checks that kBody is in it unbroken.
        if (l == "$BODY")
            expected.insert(expected.end(), posts[0].lines.begin(), posts[0].lines.end());
        else
            expected.push_back(l == "$TITLE" ? "SUB:" + title : l);
    }
    std::vector<std::string> taken = RoomLines(c.patio ? "PATIOROOM" : "ROOM");
    taken.erase(std::remove(taken.begin(), taken.end(), "BYE"), taken.end());
    EXPECT_EQ(taken, expected);
    std::vector<uint32_t> events;
    for (uint32_t id : rig.EventIds())
        if (id == IDS_POSTING_WITHOUT_TARGET || id == IDS_TARGET_MISSING || id == IDS_NOT_POSTED)
            events.push_back(id);
    EXPECT_EQ(events, c.events);
    // The room listing gave the host's latest number; each post raises it.
    const int32_t latest = Tree().GetNewCount(rooms.at(room));
    if (c.posted) {
        // The composed text goes whole, framed by its template's lines.
        std::vector<std::string> body;
        for (const std::string& l : kBody)
            body.push_back(S(l));
        EXPECT_NE(std::search(posts[0].lines.begin(), posts[0].lines.end(), body.begin(), body.end()),
                  posts[0].lines.end());
        EXPECT_EQ(posts[0].commentOn, c.hostCommentOn);
        EXPECT_EQ(Reserved(room, ENTRY_RSV_POST), std::vector<std::string>{}) << "the post left the list";
        // -1 counts the entries without a reservation: the stored messages 5 and 7. After a
        // refusal the former post joins them, which makes three.
        EXPECT_EQ(Reserved(room, -1).size(), 2u);
        EXPECT_EQ(latest, hostRoom.Latest() + 1);
    } else {
        EXPECT_EQ(Reserved(room, ENTRY_RSV_POST), std::vector<std::string>{}) << "refused: no longer reserved";
        EXPECT_EQ(Reserved(room, -1).size(), 3u) << "the refused entry keeps its place and text";
        EXPECT_EQ(latest, hostRoom.Latest());
    }
}

// The fallback follows any refusal of the comment, not just a missing target. In a read-only room
// both "RE 5" and the "COM" after it are refused, so IDS_NOT_POSTED is expected twice; with the
// fallback off it comes once.
const PostingCase kPostingCases[] = {
    {"NewMessage", false, PostKind::NewMessage, 0, true, false, true,
     {"COM", "$TITLE", "RE:NON", "$BODY", "/POST"}, {}, true, 0},
    {"NewMessageInAPatio", true, PostKind::NewMessage, 0, true, false, true,
     {"COM", "$TITLE", "RE:NON", "$BODY", "/POST"}, {}, true, 0},
    {"CommentWithTheAutomaticTitleSendsNoSubject", false, PostKind::AutoTitledComment, 5, true, false, true,
     {"RE 5", "$BODY", "/POST"}, {}, true, 5},
    {"CommentWithItsOwnTitle", false, PostKind::TitledComment, 5, true, false, true,
     {"RE 5", "$TITLE", "$BODY", "/POST"}, {}, true, 5},
    {"CommentInAPatio", true, PostKind::AutoTitledComment, 5, true, false, true,
     {"RE 5", "$BODY", "/POST"}, {}, true, 5},
    {"MissingTargetFallsBackToANewMessageNamingIt", false, PostKind::AutoTitledComment, 7, false, false, true,
     {"RE 7", "COM", "$TITLE", "RE:7", "$BODY", "/POST"}, {IDS_POSTING_WITHOUT_TARGET}, true, 7},
    {"MissingTargetWithoutTheFallbackIsDropped", false, PostKind::AutoTitledComment, 7, false, false, false,
     {"RE 7"}, {IDS_TARGET_MISSING}, false, 0},
    {"ReadOnlyRoomRefusesANewMessage", false, PostKind::NewMessage, 0, true, true, true,
     {"COM"}, {IDS_NOT_POSTED}, false, 0},
    {"ReadOnlyRoomRefusesTheCommentAndItsFallback", false, PostKind::AutoTitledComment, 5, true, true, true,
     {"RE 5", "COM"}, {IDS_NOT_POSTED, IDS_NOT_POSTED}, false, 0},
    {"ReadOnlyRoomWithoutTheFallback", true, PostKind::AutoTitledComment, 5, true, true, false,
     {"RE 5"}, {IDS_NOT_POSTED}, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Posts, RoomPosting, ::testing::ValuesIn(kPostingCases),
                         [](const ::testing::TestParamInfo<PostingCase>& info) { return std::string(info.param.name); });

class RoomPostingRuns : public RoomWorkPatrol {
protected:
    // Puts the same room with message 5 on the host and in the document. It fills world and the
    // tree, so it must come after any reset of the two.
    void SetUpForum()
    {
        HostForum f;
        f.code = "FA";
        f.title = "フォーラムA";
        HostRoom r;
        r.number = 1;
        r.messages = {Msg(5, "質問")};
        f.conference = {r};
        world.forums = {f};
        Forum("FA");
        AddRoom("FA", 1, 0);
        Stored("FA/1", 5, "質問");
    }
};

TEST_F(RoomPostingRuns, TwoPostsRaiseTheRoomsCountersByTwoAndASecondPatrolSendsNothing)
{
    SetUpForum();
    const int32_t room = rooms.at("FA/1");
    // Known starting values for both counters: two posts must take the first from 5 to 7 and the
    // second from 0 to 2.
    Tree().SetNewCount(room, 5);
    Tree().SetRef(room, 0);
    Reserve("FA/1", {"一つ目"});
    // Posts go out in the order they were reserved, so this comment must get number 7, after the
    // new message with number 6.
    Reserve("FA/1", {"二つ目"}, 5);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostPost> posts = world.conferenceState->Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].number, 6);
    EXPECT_EQ(posts[1].number, 7);
    EXPECT_EQ(posts[1].commentOn, 5);
    EXPECT_EQ(Tree().GetNewCount(room), 7);
    EXPECT_EQ(Tree().GetRef(room), 2);
    EXPECT_EQ(Tree().GetFlags(room) & PLACE_HAS_RESERVED, 0u);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // A count cannot be negative, so a sum of 0 shows that none of the three lines was sent.
    EXPECT_EQ(CountExact("COM") + CountExact("RE 5") + CountExact("/POST"), 0);
    EXPECT_EQ(world.conferenceState->Posts().size(), 2u);
}

TEST_F(RoomPostingRuns, APostSkippedOnceGoesOutAtTheNextPatrol)
{
    SetUpForum();
    CItemArray* list = List("FA/1");
    const int32_t i = Reserve("FA/1", {"あとで"});
    // Value and mask are the same, so only this flag changes and the reservation stays. The patrol
    // must then leave the entry alone once, with PLACE_HAS_RESERVED still set on the room.
    list->SetItemFlags(i, ITEM_SKIP_ONCE, ITEM_SKIP_ONCE);
    rig.m_doc->ReleaseContents(list);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("COM"), 0);
    EXPECT_EQ(Reserved("FA/1", ENTRY_RSV_POST).size(), 1u);
    EXPECT_NE(Tree().GetFlags(rooms.at("FA/1")) & PLACE_HAS_RESERVED, 0u);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("COM"), 1);
    EXPECT_EQ(world.conferenceState->Posts().size(), 1u);
}

// The line goes at each point of the post: the entry stays reserved, and the
// next patrol posts it exactly once.
TEST_F(RoomPostingRuns, ALineLostInTheMiddleOfAPostLeavesItReservedAndTheNextPatrolPostsItOnce)
{
    // In the order they are sent: the command, the subject, the second of three text lines and the
    // closing line.
    for (const char* dropAt : {"COM", "SUB:", "二行目", "/POST"}) {
        SCOPED_TRACE(dropAt);
        TearDown();
        world = HostWorld();
        folders.clear();
        rooms.clear();
        SetUp();
        SetUpForum();
        CItemArray* list = List("FA/1");
        const int32_t i = Reserve("FA/1", {"一行目", "二行目", "三行目"});
        const std::string title = list->GetTitle(i);
        rig.m_doc->ReleaseContents(list);
        StartHost();
        // "SUB:" is only a marker in the list above. The real line holds the entry's title, which
        // is known only after Reserve, so it is put together here.
        host->Knobs().DropOnLine(std::string(dropAt) == "SUB:" ? "SUB:" + title : S(dropAt));
        rig.m_doc->StartPatrolIfIdle();
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
        // Holds even when "/POST" is the line lost: the host had the whole text by then but stores
        // a post only once that line arrives.
        EXPECT_EQ(world.conferenceState->Posts().size(), 0u);
        EXPECT_EQ(Reserved("FA/1", ENTRY_RSV_POST), std::vector<std::string>{title});
        EXPECT_NE(Tree().GetFlags(rooms.at("FA/1")) & PLACE_HAS_RESERVED, 0u);

        ASSERT_EQ(RunPatrol(), PATROL_OK);
        // One post and not two: the part sent before the line was lost must leave nothing behind.
        // The search below then finds the three lines together and in order.
        ASSERT_EQ(world.conferenceState->Posts().size(), 1u);
        const std::vector<std::string> lines = world.conferenceState->Posts()[0].lines;
        const std::vector<std::string> text = {S("一行目"), S("二行目"), S("三行目")};
        EXPECT_NE(std::search(lines.begin(), lines.end(), text.begin(), text.end()), lines.end());
        EXPECT_TRUE(Reserved("FA/1", ENTRY_RSV_POST).empty());
    }
}

}  // namespace
