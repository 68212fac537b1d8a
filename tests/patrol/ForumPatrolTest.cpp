// Whole patrols over forums and patios on the test host: entering each (with
// the membership application, the patio password and agreement), the room
// lists, the unread reading in both counter modes and every opening of its
// answer, message heads in both forms, comments linked to their targets,
// uuencoded messages, read marks, the title listings with their pager, the read
// pointer the host refuses, a second patrol that adds only what is new, and a
// line lost in the middle of a room.

#include "ForumPatrolFixture.h"

#include <tuple>

#include "framework/Messages.h"
#include "patrol/PatrolNotices.h"

#include "patrol/ConferenceProcedure.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <map>
#include <gtest/gtest.h>

namespace {

// Event ids for the changes and gaps a room list brings to light, compared with what the rig
// collected.
constexpr uint32_t IDS_ROOM_RENAMED = 30217;
constexpr uint32_t IDS_ROOM_ADDED = 30219;
constexpr uint32_t IDS_ROOM_MISSING = 30221;

// The literals here are UTF-8 while the document stores code page 932, so expected text is
// converted before bytes are compared.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// A message with text derived from its number and title, so that a mix-up between messages shows.
// The ID uses the last digit alone: 3 gives KAV00003, and 94 gives KAV00004. commentOn 0 means
// that it is no comment.
HostMessage Msg(int number, const std::string& title, int commentOn = 0)
{
    HostMessage m;
    m.number = number;
    m.id = "KAV0000" + std::to_string(number % 10);
    m.handle = "はなこ" + std::to_string(number);
    m.title = title;
    m.commentOn = commentOn;
    m.body = {title + " の本文です。", "二行目"};
    return m;
}

// Counts the messages as unread from the start; a test that wants another count sets unread
// afterwards. The count is taken from r.messages because the parameter has been moved from.
HostRoom Room(int number, const std::string& name, std::vector<HostMessage> messages)
{
    HostRoom r;
    r.number = number;
    r.name = name;
    r.messages = std::move(messages);
    r.unread = static_cast<int>(r.messages.size());
    return r;
}

// One way for the host and the document to work: who keeps the read marks, which form the message
// heads have, and how the answer to the reading command opens.
struct ReadingCase {
    const char* name;
    bool hostCounter;
    bool longHeads;
    HostMreOpening opening;
};

class ForumReading : public ForumPatrol, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(ForumReading, EveryNewMessageIsStoredOnceWithItsHeadCommentLinkAndReadMark)
{
    const ReadingCase& c = GetParam();
    // false: the patrol reads from the document's own marks. true: it relies on the host's unread
    // counter.
    rig.m_doc->m_bUseUnreadCounter = c.hostCounter;
    world.conferenceStyle.longHeads = c.longHeads;
    world.conferenceStyle.opening = c.opening;
    HostMessage uu = Msg(3, "ファイルです");
    // A small uuencoded file with ordinary text around it: the message must be flagged as
    // uuencoded and still keep its first text line, which is checked below.
    uu.body = {"添付します", "begin 644 a.txt", "#86)C", "`", "end", "以上"};
    // The title contains text in the form of a host prompt. The reading must not take it for the
    // end of the answer and cut the message off.
    HostMessage prompts = Msg(2, "質問＞CCS(N)>について");
    HostForum fa;
    fa.code = "FA";
    fa.title = "フォーラムA";
    fa.conference = {Room(1, "雑談", {Msg(1, "はじめまして"), Msg(2, "よろしく", 1), uu}),
                     Room(2, "質問", {Msg(1, "最初の質問"), prompts})};
    HostForum fb;
    fb.code = "FB";
    fb.title = "フォーラムB";
    fb.member = false;  // joined on the way
    fb.conference = {Room(1, "案内", {Msg(1, "ようこそ"), Msg(2, "どうも", 1)})};
    HostPatio pa;
    pa.id = "PAT01";
    pa.title = "パティオ";
    pa.password = "kagi";
    // Besides asking for the password, this patio shows an agreement that has to be accepted on
    // the way in.
    pa.agreement = true;
    pa.conference = {Room(1, "広場", {Msg(1, "パティオです"), Msg(2, "はい", 1), Msg(3, "最後")})};
    world.forums = {fa, fb};
    world.patios = {pa};
    Forum("FA");
    Forum("FB");
    Patio("PAT01", "kagi");
    AddRoom("FA", 1, RSV_ROOM_MRE);
    AddRoom("FA", 2, RSV_ROOM_MRE);
    AddRoom("FB", 1, RSV_ROOM_MRE);
    AddRoom("PAT01", 1, RSV_ROOM_MRE);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // The references point into world, which stays unchanged until the checks over this table are
    // done.
    const struct {
        const char* room;
        const HostRoom& host;
    } expected[] = {{"FA/1", world.forums[0].conference[0]},
                    {"FA/2", world.forums[0].conference[1]},
                    {"FB/1", world.forums[1].conference[0]},
                    {"PAT01/1", world.patios[0].conference[0]}};
    for (const auto& e : expected) {
        const std::map<int32_t, Entry> stored = Messages(e.room);
        ASSERT_EQ(stored.size(), e.host.messages.size()) << e.room;
        for (const HostMessage& m : e.host.messages) {
            const Entry& s = stored.at(m.number);
            EXPECT_STREQ(s.item.m_szCode, m.id.c_str()) << e.room << " " << m.number;
            EXPECT_EQ(s.item.m_szName, S(m.handle)) << e.room << " " << m.number;
            // The title field takes at most 63 bytes, so a longer title is expected cut there,
            // counted in code page 932 bytes.
            EXPECT_EQ(s.item.m_szTitle, S(m.title).substr(0, 63)) << e.room << " " << m.number;
            EXPECT_NE(s.item.m_ftTime, 0u) << e.room << " " << m.number;
            EXPECT_EQ(s.item.m_nRef2, m.commentOn) << e.room << " " << m.number;
            // The number commented on and the place in the tree are checked separately: the first
            // comes from the head, the second from linking the comment.
            EXPECT_EQ(s.parentNumber, m.commentOn) << e.room << " " << m.number << ": a comment sits under its target";
            EXPECT_NE(s.body.find(S(m.body[0])), std::string::npos) << e.room << " " << m.number;
            EXPECT_NE(s.body.find(S(m.title)), std::string::npos) << e.room << " " << m.number << ": the head is kept";
            // A message read in full has m_nNew above 0; an entry known from a title listing has
            // 0, as the listing test below shows.
            EXPECT_GT(s.item.m_nNew, 0) << e.room << " " << m.number;
        }
        EXPECT_EQ(ReadMark(e.room), e.host.Latest()) << e.room;
    }
    EXPECT_NE(Messages("FA/1").at(3).item.m_dwFlags & ITEM_UUENCODED, 0u);
    EXPECT_EQ(Messages("FA/1").at(1).item.m_dwFlags & ITEM_UUENCODED, 0u);
    // Four rooms are due in three places, FA, FB and PAT01. With the host's counter one command
    // reads all due rooms of a place, which makes 3; with the document's own marks each room needs
    // its own starting number, which makes 4.
    EXPECT_EQ(CountLines("MRE ROO:"), c.hostCounter ? 3 : 4) << "one command per place with the counter";

    // The host has one new message; the second patrol stores only that one.
    world.forums[0].conference[0].messages.push_back(Msg(4, "新しい発言", 3));
    // Msg 4 is the one addition, so the unread count is set to 1; the count of 3 from Room() would
    // no longer fit.
    world.forums[0].conference[0].unread = 1;
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::map<int32_t, Entry> fa1 = Messages("FA/1");
    ASSERT_EQ(fa1.size(), 4u);
    EXPECT_EQ(fa1.at(4).parentNumber, 3);
    EXPECT_EQ(ReadMark("FA/1"), 4);
    EXPECT_EQ(Messages("FA/2").size(), 2u);
    // Rooms without news keep their size. A message stored twice would not change this count, but
    // Messages() itself fails on one.
    EXPECT_EQ(Messages("PAT01/1").size(), 3u);
}

// The four cases cover both counter modes with both head forms. The three openings are spread over
// them, the one that starts with the head appearing twice. The last argument turns the names into
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForumReading,
    ::testing::Values(ReadingCase{"OwnMarksShortHeadsDashLine", false, false, HostMreOpening::DashLine},
                      ReadingCase{"HostCounterLongHeadsEmptyLine", true, true, HostMreOpening::EmptyLine},
                      ReadingCase{"OwnMarksLongHeadsHeadFirst", false, true, HostMreOpening::Head},
                      ReadingCase{"HostCounterShortHeadsHeadFirst", true, false, HostMreOpening::Head}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForumPatrol, ACommentReadBeforeItsTargetMovesUnderItWhenTheTargetArrives)
{
    rig.m_doc->m_bUseUnreadCounter = false;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    // The host prints the comment first.
    f.conference = {Room(1, "r", {Msg(1, "one"), Msg(5, "comment", 3), Msg(3, "target")})};
    world.forums = {f};
    Forum("FA");
    AddRoom("FA", 1, RSV_ROOM_MRE);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::map<int32_t, Entry> stored = Messages("FA/1");
    ASSERT_EQ(stored.size(), 3u);
    // Message 5 arrived when 3 was not there yet, so it could not be linked at once. Storing 3 has
    // to find the waiting comment and move it below itself, while 3 stays directly under the list
    // header.
    EXPECT_EQ(stored.at(5).parentNumber, 3);
    EXPECT_EQ(stored.at(3).parentNumber, 0);
}

// The patrol bar counts the places due: each is announced as it is entered,
// and counted once it is left; a forum with nothing due is not counted.
TEST_F(ForumPatrol, ThePatrolTellsThePlacesDoneOfThePlacesDue)
{
    rig.m_doc->m_bUseUnreadCounter = false;
    HostForum a;
    a.code = "FA";
    a.title = "A";
    a.conference = {Room(1, "r", {Msg(1, "one")})};
    HostForum b = a;
    b.code = "FB";
    b.title = "B";
    HostForum c = a;
    c.code = "FC";
    c.title = "C";
    world.forums = {a, b, c};
    Forum("FA");
    AddRoom("FA", 1, RSV_ROOM_MRE);
    Forum("FB");
    AddRoom("FB", 1, RSV_ROOM_MRE);
    // Added through AddForum and not through Forum(), which would attach a definition and make the
    // place due.
    const int32_t idle = Tree().AddForum(forums, "FC", "FC");
    ASSERT_GE(idle, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> told;
    // Keeps the progress notices alone, in the order they were sent. wParam packs the places done
    // and due; lParam carries the unique ID of the place entered, or 0 when a place is left.
    for (const Notice& n : rig.m_relay.Notices()) {
        if (n.message != WM_KAV_PATROLPROGRESS)
            continue;
        int32_t done = 0, due = 0;
        UnpackPatrolProgress(n.wParam, done, due);
        told.emplace_back(done, due, static_cast<uint32_t>(n.lParam));
    }
    // Entered, then left with one more done, up to all of them; the forums'
    // due rooms are among them and the forum with nothing due is not.
    ASSERT_GE(told.size(), 4u);
    // Notices come in pairs, one on entering and one on leaving, so an odd number would mean a
    // place without its counterpart.
    ASSERT_EQ(told.size() % 2, 0u);
    const int32_t due = std::get<1>(told.front());
    std::vector<uint32_t> entered;
    // For k = 0 the pair is (0, due, place) and (1, due, 0); for k = 2 it is (1, due, place) and
    // (2, due, 0). The count rises on leaving, and the total stays the same throughout.
    for (size_t k = 0; k < told.size(); k += 2) {
        const int32_t done = static_cast<int32_t>(k / 2);
        // The third value is compared with itself, so this line checks the two counts; that a
        // place is named at all is the next check.
        EXPECT_EQ(told[k], std::make_tuple(done, due, std::get<2>(told[k])));
        EXPECT_NE(std::get<2>(told[k]), 0u);
        EXPECT_EQ(told[k + 1], std::make_tuple(done + 1, due, 0u));
        entered.push_back(std::get<2>(told[k]));
    }
    // The total announced at the start has to equal the number of places really entered.
    EXPECT_EQ(static_cast<size_t>(due), entered.size());
    // Notices name places by unique ID, so the tree index has to be translated before the search.
    const auto has = [&](int32_t place) {
        return std::find(entered.begin(), entered.end(), Tree().GetUniqueID(place)) != entered.end();
    };
    EXPECT_TRUE(has(folders.at("FA")));
    EXPECT_TRUE(has(folders.at("FB")));
    EXPECT_FALSE(has(Tree().FindChildByKind(idle, KIND_CONFERENCE_FOLDER)));
}

TEST_F(ForumPatrol, ALostLineKeepsEveryMessageStoredBeforeIt)
{
    rig.m_doc->m_bUseUnreadCounter = false;
    // The host hangs up after the second message, so message 3 cannot arrive.
    world.conferenceStyle.dropAfterMessages = 2;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    f.conference = {Room(1, "r", {Msg(1, "one"), Msg(2, "two"), Msg(3, "three")})};
    world.forums = {f};
    Forum("FA");
    AddRoom("FA", 1, RSV_ROOM_MRE);
    EXPECT_NE(RunPatrol(), PATROL_OK);
    const std::map<int32_t, Entry> stored = Messages("FA/1");
    // Message 1 must be there, while message 2 was the last thing on the line and may be stored or
    // not.
    ASSERT_GE(stored.size(), 1u);
    EXPECT_EQ(stored.count(3), 0u);
    // Message 1 has to be complete with its body line. For a stored message 2 the word "two" is
    // enough, which its title already supplies, since its body may have been cut off.
    for (const auto& [n, e] : stored)
        EXPECT_NE(e.body.find(S(n == 1 ? "one の本文です。" : "two")), std::string::npos) << n << " " << e.body;
    EXPECT_EQ(stored.count(1), 1u);
    // The mark must cover message 1, or the next patrol would fetch it again; it may stand at 2 if
    // that message was stored.
    EXPECT_GE(ReadMark("FA/1"), 1);
}

TEST_F(ForumPatrol, RoomListsAddRenameAndReportButNeverDelete)
{
    rig.m_doc->m_bUseUnreadCounter = false;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    HostRoom empty = Room(4, "", {Msg(1, "x")});  // a 28-byte line: no room
    f.conference = {Room(1, "A", {Msg(1, "x")}), Room(2, "新しい名前", {Msg(1, "x"), Msg(2, "y")}),
                    Room(3, "増えた部屋", {Msg(1, "x")}), empty};
    world.forums = {f};
    Forum("FA");
    // A reading of 0 leaves the rooms undefined. The conference folder alone is due, so the patrol
    // takes in the room list and reads no messages.
    AddRoom("FA", 1, 0);
    const int32_t renamed = AddRoom("FA", 2, 0, "old name");
    // A mark set beforehand, to show that renaming the room leaves it alone.
    Tree().GetItem(renamed)->m_nRef2 = 1;
    // Makes sure that the room has a message list to load: the header of that list must follow the
    // new name as well.
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(renamed));
    ASSERT_NE(list, nullptr);
    rig.m_doc->ReleaseContents(list);
    // Rooms 20 and 21 exist in the document but not at the host.
    AddRoom("FA", 20, 0);
    AddRoom("FA", 21, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    CItemArray& t = Tree();
    const int32_t folder = folders.at("FA");
    EXPECT_STREQ(t.GetTitle(rooms.at("FA/1")), "A") << "a 29-byte line gives a one-byte name";
    EXPECT_EQ(t.GetTitle(renamed), S("新しい名前"));
    EXPECT_EQ(t.GetNumber(renamed), 2);
    EXPECT_EQ(t.GetItem(renamed)->m_nRef2, 1) << "the read mark stays";
    EXPECT_EQ(t.GetItem(renamed)->m_nNew, 2);
    list = rig.m_doc->LoadContents2(t.GetItem(renamed));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitle(0), S("新しい名前")) << "the list's header takes the name too";
    rig.m_doc->ReleaseContents(list);
    const int32_t added = t.FindChildByCodeKindNumber(folder, "FA", KIND_CONFERENCE_ROOM, 3);
    ASSERT_GE(added, 0);
    EXPECT_EQ(t.GetTitle(added), S("増えた部屋"));
    EXPECT_EQ(t.GetPathName(added), t.GetPathName(folder) + "/3");
    // The line without a name must not create a room.
    EXPECT_LT(t.FindChildByCodeKindNumber(folder, "FA", KIND_CONFERENCE_ROOM, 4), 0);
    EXPECT_GE(t.FindChildByCodeKindNumber(folder, "FA", KIND_CONFERENCE_ROOM, 20), 0) << "never deleted";
    EXPECT_TRUE(rig.HasEvent(IDS_ROOM_RENAMED));
    EXPECT_TRUE(rig.HasEvent(IDS_ROOM_ADDED));
    const std::vector<uint32_t> ids = rig.EventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), IDS_ROOM_MISSING), 1) << "room 20 is reported, room 21 is not";
    // The mark for rooms found in the host's list must be gone from the folder's children
    // afterwards, those the host did not list included.
    for (int32_t i = t.GetFirstChild(folder); i >= 0; i = t.GetNextSibling(i))
        EXPECT_EQ(t.GetFlags(i) & ITEM_SEEN_IN_LIST, 0u);
}

TEST_F(ForumPatrol, TitleListingsAddTitleOnlyEntriesAndMoveTheReadMark)
{
    rig.m_doc->m_bUseUnreadCounter = false;
    // With two titles a page the four messages of room 1 need the pager, so a reader that stopped
    // at the first page would lose numbers 3 and 4.
    world.conferenceStyle.titlesPerPage = 2;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    HostMessage untimed = Msg(4, "");
    // Message 4 has neither title nor date: its listing line is too short for the usual fields.
    untimed.date.clear();
    std::vector<HostMessage> far;
    // The first number lies far above 1, so listing from 1 runs into notices before it finds a
    // message.
    for (int n : {94, 95, 600})
        far.push_back(Msg(n, "far" + std::to_string(n)));
    std::vector<HostMessage> behind;
    // The latest number is 2001 and the mark is set to 10 below, a gap of 1991, which is beyond
    // the limit of 1000.
    for (int n : {1002, 1195, 2000, 2001})
        behind.push_back(Msg(n, "b" + std::to_string(n)));
    f.conference = {Room(1, "rt", {Msg(1, "one"), Msg(2, "two", 1), Msg(3, "three"), untimed}),
                    Room(2, "rm", {Msg(1, "one"), Msg(2, "c", 1), Msg(3, "three")}),
                    Room(3, "latest", {Msg(1, "one")}),
                    Room(4, "far", far),
                    Room(5, "behind", behind),
                    Room(6, "new", {Msg(1, "n1"), Msg(2, "n2")})};
    world.forums = {f};
    Forum("FA");
    AddRoom("FA", 1, RSV_ROOM_RT);
    AddRoom("FA", 2, RSV_ROOM_RM);
    const int32_t latest = AddRoom("FA", 3, RSV_ROOM_RT);
    // The mark equals the latest number, so there is nothing left to list in this room.
    Tree().GetItem(latest)->m_nRef2 = 1;
    AddRoom("FA", 4, RSV_ROOM_RT);
    const int32_t behindRoom = AddRoom("FA", 5, RSV_ROOM_RT);
    Tree().GetItem(behindRoom)->m_nRef2 = 10;
    const int32_t fresh = AddRoom("FA", 6, RSV_ROOM_RM);
    // A mark of -1 stands for a room without a starting number of its own. It is listed with "RMN"
    // and not from a number, and afterwards has the real mark 2.
    Tree().GetItem(fresh)->m_nRef2 = -1;
    // The host's own pointer for the room is put at 0, so that both messages count as new there.
    world.conferenceState->pointers["FA/6"] = 0;

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::map<int32_t, Entry> rt = Messages("FA/1");
    ASSERT_EQ(rt.size(), 4u) << "with the pager after every second line: " << (rt.count(1) ? "" : "no 1 ")
                             << (rt.count(2) ? "" : "no 2 ") << (rt.count(3) ? "" : "no 3 ")
                             << (rt.count(4) ? "" : "no 4 ");
    EXPECT_EQ(rt.at(2).parentNumber, 1);
    // Message 2 comments on message 1, which gives 1 here. In a listed entry m_nRef is this count,
    // while m_nRef2 is the number commented on.
    EXPECT_EQ(rt.at(1).item.m_nRef, 1) << "number of comments";
    EXPECT_EQ(rt.at(1).item.m_nNew, 0) << "title only";
    EXPECT_EQ(rt.at(1).item.m_szTitle, S("one"));
    EXPECT_STREQ(rt.at(1).item.m_szCode, "KAV00001");
    EXPECT_NE(rt.at(1).item.m_ftTime, 0u);
    EXPECT_EQ(rt.at(4).item.m_ftTime, 0u) << "no date";
    EXPECT_STREQ(rt.at(4).item.m_szTitle, "") << "a line of 32 bytes or less has no title";
    EXPECT_EQ(ReadMark("FA/1"), 4);
    const std::map<int32_t, Entry> rm = Messages("FA/2");
    // Messages 1 and 3 remain of the three, as 2 is a comment.
    EXPECT_EQ(rm.size(), 2u) << "RM lists no comments";
    EXPECT_EQ(rm.count(2), 0u);
    EXPECT_EQ(CountExact("RX 3") + CountExact("MES 3"), 0) << "a room read to its latest number is not listed";
    EXPECT_EQ(CountExact("RT 1"), 2) << "rooms 1 and 4 start at 1";
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(CountExact("RT " + std::to_string(n)), 1) << "room 4: ten notices, then the floor";
    // Ten attempts, "RT 1" to "RT 10", find nothing. The patrol then stops counting up by one and
    // jumps to 89, and the retry at 94 meets the first message.
    EXPECT_EQ(CountExact("RT 11"), 0);
    EXPECT_EQ(CountExact("RT 89"), 1);
    EXPECT_EQ(CountExact("RT 94"), 1);
    EXPECT_EQ(Messages("FA/4").size(), 3u) << "from 94 on after ten notices and the floor retry";
    EXPECT_EQ(ReadMark("FA/4"), 600);
    // 2001 - 1000 = 1001, and the listing starts at the number after it, 1002. That is the first
    // message of the room, so the four are found in one go.
    EXPECT_EQ(CountExact("RT 1002"), 1) << "more than 1000 behind starts 1000 before the latest";
    EXPECT_EQ(Messages("FA/5").size(), 4u);
    EXPECT_EQ(ReadMark("FA/5"), 2001);
    EXPECT_EQ(CountExact("RMN"), 1);
    EXPECT_EQ(Messages("FA/6").size(), 2u);
    EXPECT_EQ(ReadMark("FA/6"), 2);

    // Listed again: what the list holds is not added twice.
    Tree().GetItem(rooms.at("FA/1"))->m_nRef2 = 0;
    // With the mark back at 0 the room is listed from 1 again and the host sends the same four
    // titles. The list must recognise them by number, and the mark climbs to 4 once more.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Messages("FA/1").size(), 4u);
    EXPECT_EQ(ReadMark("FA/1"), 4);
}

TEST_F(ForumPatrol, TheReadPointerTheHostRefusesTakesTheHostsValue)
{
    rig.m_doc->m_bUseUnreadCounter = true;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    f.conference = {Room(1, "r", {Msg(1, "one"), Msg(2, "two"), Msg(3, "three")})};
    // Nothing is unread, so the patrol has no message to fetch and the read pointer is all that is
    // left to settle.
    f.conference[0].unread = 0;
    world.forums = {f};
    Forum("FA");
    const int32_t room = AddRoom("FA", 1, RSV_ROOM_MRE);
    // The member has moved the mark to 50 offline, though the room ends at 3. The flag set on the
    // next line tells the patrol to send the mark to the host.
    Tree().GetItem(room)->m_nRef2 = 50;
    Tree().SetItemFlags(room, ROOM_READ_MARK_CHANGED, ROOM_READ_MARK_CHANGED);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("RC 50"), 1);
    // The host does not accept 50, so its own pointer, 3, replaces the mark. Keeping 50 would hide
    // messages 4 to 50 once they were written.
    EXPECT_EQ(ReadMark("FA/1"), 3);
    // The flag is cleared even though the host refused, so that the same pointer is not sent again
    // in the next patrol.
    EXPECT_EQ(Tree().GetFlags(room) & ROOM_READ_MARK_CHANGED, 0u);
    EXPECT_EQ(world.conferenceState->pointers["FA/1"], 3);
}

}  // namespace

namespace {

TEST_F(ForumPatrol, ARoomTheHostRefusesIsReportedAndTheNextRoomIsStillListed)
{
    constexpr uint32_t IDS_ROOM_UNREACHABLE = 28721;
    rig.m_doc->m_bUseUnreadCounter = false;
    HostForum f;
    f.code = "FA";
    f.title = "A";
    HostRoom refused = Room(1, "closed", {Msg(1, "one")});
    // The host lists the room but does not let the patrol into it.
    refused.refused = true;
    f.conference = {refused, Room(2, "open", {Msg(1, "one"), Msg(2, "two")})};
    world.forums = {f};
    Forum("FA");
    AddRoom("FA", 1, RSV_ROOM_RT);
    AddRoom("FA", 2, RSV_ROOM_RT);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_ROOM_UNREACHABLE));
    EXPECT_TRUE(Messages("FA/1").empty());
    // Nothing was read, so the mark must not move; otherwise messages would be skipped once the
    // room opens again.
    EXPECT_EQ(ReadMark("FA/1"), 0);
    // The refusal has to leave the patrol at a point from which it can go on to room 2.
    EXPECT_EQ(Messages("FA/2").size(), 2u);
}

}  // namespace

namespace {

TEST_F(ForumPatrol, APatiosUserListIsStoredWhenDueAndClosedWhenTheHostRefusesIt)
{
    constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
    HostPatio listed;
    listed.id = "PAT01";
    listed.title = "listed";
    listed.users = {"KAV00002  たろう", "KAV00003  じろう"};
    // Copies of the first patio that differ in ID and, for PAT02, in the refusal, so a different
    // outcome can come from nothing else.
    HostPatio refused = listed;
    refused.id = "PAT02";
    refused.usersRefused = true;
    HostPatio later = listed;
    later.id = "PAT03";
    world.patios = {listed, refused, later};
    std::map<std::string, int32_t> users;
    for (const char* id : {"PAT01", "PAT02", "PAT03"}) {
        const int32_t p = Patio(id, "");
        users[id] = Tree().AddGuestArea(p, false);
        // PAT03 gets its user list place but no definition: the patio itself is visited, its list
        // is not due.
        if (std::string(id) != "PAT03")
            Define(users[id], 0);
    }
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // One "GUE" for PAT01, which is answered, and one for PAT02, which is refused.
    EXPECT_EQ(CountExact("GUE"), 2) << "the user list that is not due is not asked for";
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(users["PAT01"]));
    ASSERT_NE(list, nullptr);
    std::string stored;
    // The bodies are joined from index 1 on, past the list header, so the check does not depend on
    // how many messages the user list was stored in.
    for (int32_t i = 1; i < list->GetCount(); ++i)
        stored += list->ReadBody(i);
    rig.m_doc->ReleaseContents(list);
    EXPECT_NE(stored.find(S("KAV00003  じろう")), std::string::npos) << stored;
    EXPECT_EQ(Tree().GetFlags(users["PAT01"]) & ITEM_ALT_ICON, 0u);
    // The icon flag marks the refused place as closed; PAT01 was answered and must not carry it.
    EXPECT_NE(Tree().GetFlags(users["PAT02"]) & ITEM_ALT_ICON, 0u) << "closed";
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
}

}  // namespace
