// Whole patrols over a kept forum's maintenance node on the test host: the
// change of the maintenance password, the membership approvals with the
// decisions taken offline, the refused IDs, the members who left, the member
// list in parts, the usage reports, and the host's refusals on the way.

#include "OwnerPatrolFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Ids handed to rig.HasEvent. They have to equal the numbers the patrol reports, or a check fails
// although the patrol did what it should.
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;
constexpr uint32_t IDS_NO_WELCOME_MAIL = 28744;

// Adds nothing to the fixture: it gives these tests a suite name of their own and serves
// ForumApprovals as a base.
class ForumOwner : public OwnerPatrol {};

TEST_F(ForumOwner, TheReservedPasswordIsChangedOnceAndBecomesTheCurrentOne)
{
    // KeptForum takes the forum's code, the password in the member's record and the password the
    // host accepts. Here the two agree, so the owner menu opens.
    const int32_t forum = KeptForum("FA", "old", "old");
    Record(forum).m_szNewPassword = "new1";
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(owner->password, "new1");
    EXPECT_EQ(Record(forum).m_szPassword, "new1");
    EXPECT_EQ(Record(forum).m_szNewPassword, "");
    EXPECT_EQ(CountExact("new1"), 0) << "the passwords go out masked";

    // Nothing is reserved now, and equal passwords are not sent either.
    Record(forum).m_szNewPassword = "new1";
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("SOM"), 0) << "the owner menu is entered only for work";
    // The log still holds the single entry of the first patrol: the owner's state outlives a
    // patrol, so a second change would show up here as a second entry.
    EXPECT_EQ(owner->Log(), std::vector<std::string>{"password"});
}

TEST_F(ForumOwner, AWrongOrMissingPasswordGivesTheNodeUpAndThePatrolGoesOn)
{
    const int32_t forum = KeptForum("FA", "wrong", "right");
    Record(forum).m_szNewPassword = "new1";
    OwnerPlace(5);
    owner->reports["SO"] = {"利用状況です"};
    // PATROL_OK is expected in spite of the wrong password: it costs the work behind the owner
    // menu, not the patrol.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_WRONG_MAINTENANCE_PASSWORD));
    EXPECT_EQ(Record(forum).m_szPassword, "wrong") << "kept for the next patrol";
    EXPECT_EQ(Record(forum).m_szNewPassword, "new1");
    EXPECT_EQ(owner->password, "right");
    EXPECT_EQ(StoredAt(rooms["owner/5"]).size(), 1u) << "the report needs no owner menu";

    // The second case: with an empty password in the record the patrol has nothing to try, so it
    // reports that and does not send "SOM" at all.
    Record(forum).m_szPassword.clear();
    OwnerPlace(11);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_NO_MAINTENANCE_PASSWORD)) << "the owner message's fetch needs the menu";
    EXPECT_EQ(CountExact("SOM"), 0);
}

TEST_F(ForumOwner, ReportsAreStoredWithoutTheMenuAndARefusedOneClosesItsPlace)
{
    KeptForum("FA", "pw", "pw");
    OwnerPlace(5);
    OwnerPlace(6);
    OwnerPlace(7);
    OwnerPlace(8, false);
    // Place 5 is fed by "SO" and place 6 by "SO2". Nothing is entered for "SO3", so the host
    // refuses place 7; place 8 would ask for "SO4" but has been set up as not due.
    owner->reports["SO"] = {"各サービスの利用状況", "電子会議  120件"};
    owner->reports["SO2"] = {"アクセス状況", "今月  3000回"};
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<Stored> so = StoredAt(rooms["owner/5"]);
    ASSERT_EQ(so.size(), 1u);
    EXPECT_EQ(so[0].title, S("状況"));
    EXPECT_NE(so[0].body.find(S("電子会議  120件")), std::string::npos) << so[0].body;
    EXPECT_EQ(so[0].body.find(S("保守")), std::string::npos) << "the menu after the report is cut off";
    ASSERT_EQ(StoredAt(rooms["owner/6"]).size(), 1u);
    EXPECT_TRUE(StoredAt(rooms["owner/7"]).empty());
    EXPECT_NE(Tree().GetFlags(rooms["owner/7"]) & ITEM_ALT_ICON, 0u) << "SO3 is refused";
    // -1 means that no definition is attached, so the refused place is not due in the next patrol.
    EXPECT_EQ(Tree().GetItem(rooms["owner/7"])->m_nReserve, -1);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_EQ(CountExact("SO4"), 0) << "not due";
}

TEST_F(ForumOwner, QuittersAndTheMemberListAreStoredInPartsOfAThousandLines)
{
    KeptForum("FA", "pw", "pw");
    // The announcement in the opening text makes the patrol ask for the quitters. Being due is not
    // enough, as the second half of the test shows.
    HostForumOf("FA").opening = {"* 現在退会者が 2 名います", "フォーラムへようこそ"};
    owner->quitters = {"KAV00021  たろう  26/12/01", "KAV00022  じろう  26/12/02"};
    // 2500 members at 1000 lines a part make 1000 + 1000 + 500, hence three stored messages titled
    // [1] to [3].
    owner->members = 2500;
    OwnerPlace(3);
    OwnerPlace(4);
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    const std::vector<Stored> quitters = StoredAt(rooms["owner/3"]);
    ASSERT_EQ(quitters.size(), 1u);
    EXPECT_NE(quitters[0].body.find(S("KAV00022  じろう")), std::string::npos) << quitters[0].body;
    EXPECT_EQ(quitters[0].body.find(S("会員管理")), std::string::npos);
    const std::vector<Stored> members = StoredAt(rooms["owner/4"]);
    ASSERT_EQ(members.size(), 3u);
    const size_t expected[] = {1000, 1000, 500};
    for (size_t part = 0; part < 3; ++part) {
        EXPECT_EQ(members[part].title, S("会員一覧 [" + std::to_string(part + 1) + "]"));
        // Line ends are counted, so a menu or heading line that slipped into a part would fail
        // this as surely as a lost member.
        EXPECT_EQ(static_cast<size_t>(std::count(members[part].body.begin(), members[part].body.end(), '\n')),
                  expected[part]) << part;
    }
    EXPECT_EQ(members[2].body.find("KAV02500"), members[2].body.rfind("KAV")) << "the last member ends the last part";

    // No quitters announced: their list is not asked for, though due.
    HostForumOf("FA").opening = {"フォーラムへようこそ"};
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(StoredAt(rooms["owner/3"]).size(), 1u);
    const std::vector<std::string> lines = OwnerLines();
    // Menu lines and place numbers differ: the quitters are place 3 but line "4", the member list
    // is place 4 but line "3".
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "4"), 0);
}

// Builds a record entry as the member leaves it offline. What the value means depends on the list:
// for applicants 2 goes out as "Y", 1 as "W" and 0 as "N"; for refused IDs 2 adds the ID, 1
// removes it and 0 asks for no change.
std::unique_ptr<MaintenanceEntry> Decided(const char* id, int32_t value)
{
    auto e = std::make_unique<MaintenanceEntry>();
    e->m_szID = id;
    e->m_nValue = value;
    return e;
}

// Flattens the entries to pairs of ID and decision, so that one EXPECT_EQ compares length, order
// and values and prints both sides on failure.
std::vector<std::pair<std::string, int32_t>> Applicants(const MaintenanceRecord& r)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& e : r.m_arrApplicants)
        out.emplace_back(e->m_szID, e->m_nValue);
    return out;
}

class ForumApprovals : public ForumOwner {
protected:
    // Five applicants wait at the host, KAV00031 to KAV00035, but the record holds decisions for
    // the first two. The other three are unknown to the member until a patrol lists them. Returns
    // the forum's index for Record().
    int32_t SetUpApplicants()
    {
        const int32_t forum = KeptForum("FA", "pw", "pw");
        HostForumOf("FA").opening = {"＊現在入会希望者が 5 名います", "フォーラムへようこそ"};
        for (int n = 31; n <= 35; ++n)
            owner->applicants.push_back({"KAV000" + std::to_string(n), "希望者" + std::to_string(n)});
        Record(forum).m_arrApplicants.push_back(Decided("KAV00031", 2));
        Record(forum).m_arrApplicants.push_back(Decided("KAV00032", 1));
        OwnerPlace(1);
        return forum;
    }
};

TEST_F(ForumApprovals, OfflineDecisionsAreAnsweredAndTheUndecidedStayInTheRecord)
{
    const int32_t forum = SetUpApplicants();
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    const std::map<std::string, std::string> expected = {
        {"KAV00031", "Y"}, {"KAV00032", "W"}, {"KAV00033", "N"}, {"KAV00034", "N"}, {"KAV00035", "N"}};
    EXPECT_EQ(owner->answers, expected);
    const std::vector<std::pair<std::string, int32_t>> waiting = {{"KAV00033", 0}, {"KAV00034", 0}, {"KAV00035", 0}};
    // The two answered entries have left the record. The three undecided ones were added from the
    // host's list with the value 0, ready for a decision offline.
    EXPECT_EQ(Applicants(Record(forum)), waiting);
    EXPECT_EQ(Record(forum).m_arrApplicants[0]->m_szName, S("希望者33"));
    EXPECT_NE(Record(forum).m_arrApplicants[0]->m_ftTime, 0) << "the application's time";
    const std::vector<Stored> stored = StoredAt(rooms["owner/1"]);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, S("入会承認"));
    EXPECT_NE(stored[0].body.find("KAV00035"), std::string::npos) << stored[0].body;

    // Without a welcome mail the host offers no "W": a member's "approve with
    // the welcome mail" ends the approvals there.
    owner->welcomeMail = false;
    // Emptied so that the map shows the answers of the second patrol and nothing from the first.
    owner->answers.clear();
    // Index 0 is KAV00033 by now, and 1 asks for "W". The patrol stops at this applicant, so the
    // two undecided ones behind it do not get their "N" either.
    Record(forum).m_arrApplicants[0]->m_nValue = 1;
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_TRUE(rig.HasEvent(IDS_NO_WELCOME_MAIL));
    EXPECT_TRUE(owner->answers.empty()) << "nobody answered";
    EXPECT_EQ(owner->applicants.size(), 3u);
}

TEST_F(ForumApprovals, NoApplicantsAnnouncedMeansNoApprovalsAndALostLineKeepsTheDecision)
{
    const int32_t forum = SetUpApplicants();
    HostForumOf("FA").opening = {"フォーラムへようこそ"};
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("SOM"), 0);
    EXPECT_EQ(Record(forum).m_arrApplicants.size(), 2u);

    HostForumOf("FA").opening = {"＊現在入会希望者が 5 名います"};
    // The line is lost at the moment the host receives "Y", the answer for KAV00031, so the host
    // has not recorded it.
    EXPECT_NE(RunTurned([](CHostKnobs& k) { k.DropOnLine("Y"); }), PATROL_OK);
    EXPECT_TRUE(owner->answers.empty());
    // The order is compared too: KAV00031, whose answer was lost, now stands behind KAV00032. The
    // three applicants without a decision have not been added.
    const std::vector<std::pair<std::string, int32_t>> kept = {{"KAV00032", 1}, {"KAV00031", 2}};
    EXPECT_EQ(Applicants(Record(forum)), kept) << "the lost answer waits for the next patrol";

    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->answers["KAV00031"], "Y");
    EXPECT_EQ(owner->answers["KAV00032"], "W");
}

TEST_F(ForumOwner, ACancelWhileTheHostListsTheMembersStoresNothingOfTheList)
{
    KeptForum("FA", "pw", "pw");
    OwnerPlace(4);
    OwnerPlace(5);
    owner->reports["SO"] = {"利用状況です"};
    // The host is started by hand because its knobs must be turned before the patrol connects;
    // RunPatrol() would start a new host.
    StartHost();
    host->Knobs().SilenceOnLine("3");
    rig.m_doc->StartPatrolIfIdle();
    const auto silent = [&] {
        const std::vector<std::string> notes = host->Transcript().Notes();
        return std::find(notes.begin(), notes.end(), "silent") != notes.end();
    };
    // Waiting for the host's "silent" note makes sure that the cancel arrives while the member
    // list is awaited and not before the patrol has got there.
    ASSERT_TRUE(rig.RunUntil(silent, 30000)) << Dialogue();
    rig.m_doc->AbortPatrol();
    // The result is read after the patrol thread has gone; until then it may still be that of an
    // earlier state.
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 30000));
    EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_TRUE(StoredAt(rooms["owner/4"]).empty());
    EXPECT_TRUE(StoredAt(rooms["owner/5"]).empty()) << "the places after it are not visited";
}

TEST_F(ForumOwner, RefusedIdsGoOutAddedThenRemovedAndTheHostsListReplacesTheRecords)
{
    const int32_t forum = KeptForum("FA", "pw", "pw");
    owner->refused = {{"KAV00041", "いちろう"}, {"KAV00042", "じろう"}};
    // This reference is used across both patrols, so the checks below count on the record being
    // updated in place.
    MaintenanceRecord& record = Record(forum);
    record.m_arrRefused.push_back(Decided("KAV00043", 2));
    record.m_arrRefused.push_back(Decided("KAV00042", 1));
    record.m_arrRefused.push_back(Decided("KAV00099", 0));  // gone from the host meanwhile
    OwnerPlace(2);
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->refusedChanges, (std::vector<std::string>{"+KAV00043", "-KAV00042"}));
    const std::vector<std::string> lines = RoomLines("OWN.REF");
    // The added ID goes out under "1", the removed one under "2", and "3" follows both changes.
    // The list the record takes over therefore has KAV00043 already and KAV00042 no longer.
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "KAV00043", "1", "", "2", "KAV00042", "1", "", "3", "E"}));
    // KAV00041 comes from the host though the record did not know it, and KAV00099 disappears
    // because the host's list lacks it.
    ASSERT_EQ(record.m_arrRefused.size(), 2u);
    EXPECT_EQ(record.m_arrRefused[0]->m_szID, "KAV00041");
    EXPECT_EQ(record.m_arrRefused[0]->m_szName, S("いちろう"));
    EXPECT_NE(record.m_arrRefused[0]->m_ftTime, 0);
    EXPECT_EQ(record.m_arrRefused[1]->m_szID, "KAV00043");
    // The decision is reset to 0 once carried out; a 2 left here would add the ID again in the
    // next patrol.
    EXPECT_EQ(record.m_arrRefused[1]->m_nValue, 0);
    const std::vector<Stored> stored = StoredAt(rooms["owner/2"]);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, S("利用拒否ID"));

    owner->refusedClosed = true;
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_NE(Tree().GetFlags(rooms["owner/2"]) & ITEM_ALT_ICON, 0u);
    EXPECT_EQ(Tree().GetItem(rooms["owner/2"])->m_nReserve, -1) << "not asked for again";
    EXPECT_EQ(record.m_arrRefused.size(), 2u) << "the record is left as it was";
}

}  // namespace
