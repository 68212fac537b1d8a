// Whole patrols over the member's own patio on the test host: the setup menu
// entered with the patio's maintenance password, the reserved admission
// method, user and maintenance passwords, the owner message that replaces the
// patio's opening text, the refused IDs and the answers to applications.

#include "OwnerPatrolFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs whole patrols over the member's own patio and compares the host's HostOwnerState with the
// document's OwnPatioMaintenance block and stored entries. SetUp gives both sides the same patio
// and setup password; each test then reserves changes in the block or a text in the patio, runs a
// patrol and checks what was carried out. A change the host accepted clears its reservation, and a
// refused or interrupted one keeps it for the next patrol. The host's Log() lists the changes made
// there in order, which shows the sequence of steps and that none was repeated.
constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
constexpr uint32_t IDS_USER_PASSWORD_NOT_CHANGED = 28738;
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;

class OwnPatio : public OwnerPatrol {
protected:
    void SetUp() override
    {
        OwnerPatrol::SetUp();
        // The patio carries the ID the member logs in with, which makes it the own patio, and
        // starts without a user password.
        patio = Patio(kForumUser, "");
        Tree().AddGuestArea(patio, true);
        node = Tree().FindChildByKind(patio, KIND_MAINTENANCE);
        rooms["patio"] = patio;
        HostPatio hp;
        hp.id = kForumUser;
        hp.title = "自分のパティオ";
        hp.owner = std::make_shared<HostOwnerState>();
        hp.owner->password = "setup1";
        owner = hp.owner;
        // The world receives a copy of hp, but the owner state is shared, so the tests see and
        // alter the host's state through owner.
        world.patios.push_back(hp);
        Own().m_szPassword = "setup1";
    }
    OwnPatioMaintenance& Own() { return rig.m_doc->m_OwnMaintenance; }
    // The document keeps a patio's user password in the item's m_szID.
    std::string UserPassword() { return Tree().GetItem(patio)->m_szID; }
    // Sets both ends alike; a test that wants a mismatch changes owner->userPassword afterwards.
    void SetUserPassword(const char* password)
    {
        SafeStrCopyN(Tree().GetItem(patio)->m_szID, password, sizeof Tree().GetItem(patio)->m_szID);
        owner->userPassword = password;
    }
    std::vector<std::string> SetupLines() const { return RoomLines("PATIOROOM.ACT.SETUP"); }

    int32_t patio = -1;
};

// One reserved admission method with the state expected at the host. The user password is given
// once because both sides must end up with the same one.
struct ModeCase {
    const char* name;
    int32_t mode;
    bool approveExisting;
    int hostAdmission;
    bool hostExisting;
    const char* userPassword;  // the patio's afterwards, at the host and in the document
};

class OwnPatioMode : public OwnPatio, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OwnPatioMode, TheReservedAdmissionMethodIsSetAndItsReservationCleared)
{
    const ModeCase& c = GetParam();
    // Mode 1 starts without a user password and must bring in upw1; modes 2 and 3 start with old1
    // and must remove it.
    SetUserPassword(c.mode == 1 ? "" : "old1");
    Own().m_nModeChange = c.mode;
    Own().m_bApproveExisting = c.approveExisting;
    Own().m_szNewUserPassword = c.mode == 1 ? "upw1" : "";
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->admission, c.hostAdmission);
    EXPECT_EQ(owner->existingApproved, c.hostExisting);
    EXPECT_EQ(owner->userPassword, c.userPassword);
    EXPECT_EQ(UserPassword(), c.userPassword);
    EXPECT_EQ(Own().m_nModeChange, 0);
    EXPECT_EQ(Own().m_szNewUserPassword, "");
    EXPECT_EQ(owner->Log().size(), 1u) << "the method alone: no user-password change after it";
    EXPECT_EQ(SetupLines().back(), "E") << "the setup menu is left at the end";
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Patio, OwnPatioMode,
    ::testing::Values(ModeCase{"with_a_user_password", 1, false, 1, false, "upw1"},
                      ModeCase{"open", 2, false, 2, false, ""},
                      ModeCase{"open_with_approval_existing_approved", 3, true, 3, true, ""},
                      ModeCase{"open_with_approval_existing_not", 3, false, 3, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnPatio, ARefusedPasswordChangeKeepsTheReservationAndAPatioWithoutOneGetsNone)
{
    // A patio without a user password gets its first one from the admission
    // method, never from the password change.
    Own().m_szNewUserPassword = "new1";
    // The patrol succeeds but does not enter the setup menu at all, since the reserved password is
    // its only possible errand there.
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(CountExact("SETUP"), 0);
    EXPECT_EQ(Own().m_szNewUserPassword, "new1");

    // A user password the host does not know: the change is refused.
    SetUserPassword("old1");
    // The document still holds old1, so the host rejects it as the current password. The patrol
    // itself ends normally, and both the old password and the reservation stay.
    owner->userPassword = "other";
    Own().m_szNewUserPassword = "new1";
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_TRUE(rig.HasEvent(IDS_USER_PASSWORD_NOT_CHANGED));
    EXPECT_EQ(UserPassword(), "old1");
    EXPECT_EQ(Own().m_szNewUserPassword, "new1") << "for the next patrol";

    // With the two sides in agreement again, the reservation left from the last run goes through
    // together with a new setup password, the user password first.
    owner->userPassword = "old1";
    Own().m_szNewPassword = "setup2";
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->userPassword, "new1");
    EXPECT_EQ(UserPassword(), "new1");
    EXPECT_EQ(owner->password, "setup2");
    // The reserved setup password takes the place of the stored one, so the next patrol can enter
    // the menu with it; only then is the reservation empty.
    EXPECT_EQ(Own().m_szPassword, "setup2");
    EXPECT_EQ(Own().m_szNewPassword, "");
    EXPECT_EQ(owner->Log(), (std::vector<std::string>{"user password", "password"}));
    EXPECT_EQ(CountExact("new1") + CountExact("setup2"), 0) << "masked";
}

TEST_F(OwnPatio, AWrongOrMissingSetupPasswordGivesEveryStepUp)
{
    // The host expects setup1. Neither the reserved password nor the reserved method may be
    // dropped when the menu cannot be entered, and the host's log must stay empty.
    Own().m_szPassword = "wrong";
    Own().m_szNewPassword = "setup2";
    Own().m_nModeChange = 2;
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_TRUE(rig.HasEvent(IDS_WRONG_MAINTENANCE_PASSWORD));
    EXPECT_EQ(Own().m_nModeChange, 2);
    EXPECT_EQ(Own().m_szNewPassword, "setup2");
    EXPECT_TRUE(owner->Log().empty());

    // Without the password the owner message cannot go either.
    Own().m_szPassword.clear();
    // Takes back the admission method, so that the owner message is tested with the password
    // missing.
    Own().m_nModeChange = 0;
    ReserveText("patio", {"新しいメッセージ"});
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_TRUE(rig.HasEvent(IDS_NO_MAINTENANCE_PASSWORD));
    EXPECT_EQ(CountExact("SETUP"), 0);
    EXPECT_GT(FirstReserved(patio), 0) << "still reserved";
}

TEST_F(OwnPatio, TwoOwnerMessagesAreRegisteredInTurnAndTheOldOpeningIsNotStored)
{
    owner->texts["owner"] = {"古い所有者メッセージ"};
    ReserveText("patio", {"一つ目のメッセージ"});
    ReserveText("patio", {"二つ目のメッセージ", "二行目"});
    // Each message first deletes the opening text it finds and then registers itself, which gives
    // two pairs in the log. The second message therefore replaces the first and is the one that
    // remains.
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->Text("owner"), (std::vector<std::string>{"二つ目のメッセージ", "二行目"}));
    EXPECT_EQ(owner->Log(), (std::vector<std::string>{"owner deleted", "owner", "owner deleted", "owner"}));
    const auto stored = [&] {
        std::string all;
        for (const Stored& e : StoredAt(patio))
            all += e.title + "|" + e.body + "\n";
        return all;
    };
    std::vector<Stored> entries = StoredAt(patio);
    // Only the two reserved entries, now messages, may be here. A third would be the opening text
    // the host had before.
    ASSERT_EQ(entries.size(), 2u) << stored();
    for (const Stored& e : entries) {
        EXPECT_EQ(e.item.m_nKind, KIND_MESSAGE);
        EXPECT_EQ(e.title, S("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ"));
    }
    EXPECT_EQ(FirstReserved(patio), -1);

    // Nothing reserved: the patio's opening, now the new message, is stored.
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    // The second line was stored once by the first patrol. Reading the opening stores it again, so
    // its first and last positions differ; if it were missing, both would be npos and the check
    // would fail too.
    EXPECT_NE(stored().find(S("二行目")), stored().rfind(S("二行目"))) << stored();
    EXPECT_EQ(stored().find(S("古い")), std::string::npos);
}

TEST_F(OwnPatio, AnOwnerMessageLostWithTheLineIsSentOnceByTheNextPatrol)
{
    ReserveText("patio", {"新しいメッセージ"});
    // The line drops when the host receives /E, before the message is registered there, so the
    // host has no text and the reservation must survive.
    EXPECT_NE(RunTurned([](CHostKnobs& k) { k.DropOnLine("/E"); }), PATROL_OK);
    EXPECT_TRUE(owner->Text("owner").empty());
    EXPECT_GT(FirstReserved(patio), 0) << "still reserved";
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->Text("owner"), std::vector<std::string>{"新しいメッセージ"});
    // A single entry shows that the message was registered once and that there was no earlier text
    // to delete.
    EXPECT_EQ(owner->Log(), std::vector<std::string>{"owner"});
    EXPECT_EQ(StoredAt(patio).size(), 1u);
    EXPECT_EQ(FirstReserved(patio), -1);
}

// Fills in only the ID and the decision, so a name or a time found on an entry after the patrol
// was learned from the host.
std::unique_ptr<MaintenanceEntry> Decided(const char* id, int32_t value)
{
    auto e = std::make_unique<MaintenanceEntry>();
    e->m_szID = id;
    e->m_nValue = value;
    return e;
}

TEST_F(OwnPatio, ApplicantsAndRefusedIdsWorkOnTheOwnPatiosBlock)
{
    // Skipping six characters of the ID leaves its last two digits, so KAV00053 is named with 53
    // at the end.
    for (const char* id : {"KAV00051", "KAV00052", "KAV00053", "KAV00054"})
        owner->applicants.push_back({id, std::string("希望者") + (id + 6)});
    // KAV00053 is left out on purpose: it applies at the host without a decision in the document.
    Own().m_arrApplicants.push_back(Decided("KAV00051", 2));
    Own().m_arrApplicants.push_back(Decided("KAV00052", 3));
    Own().m_arrApplicants.push_back(Decided("KAV00054", 1));
    owner->refused = {{"KAV00061", "いちろう"}, {"KAV00062", "じろう"}};
    // A value of 2 asks for the ID to be added to the host's list and 1 for it to be removed.
    Own().m_arrRefused.push_back(Decided("KAV00063", 2));
    Own().m_arrRefused.push_back(Decided("KAV00061", 1));
    const int32_t approvals = Tree().FindChildByNumber(node, 1);
    const int32_t refused = Tree().FindChildByNumber(node, 2);
    Define(approvals, 0);
    Define(refused, 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    // Decisions 1 and 2 are both sent as answer 1 and decision 3 as 3. The undecided KAV00053 gets
    // 2, which leaves the application open.
    const std::map<std::string, std::string> answers = {
        {"KAV00051", "1"}, {"KAV00052", "3"}, {"KAV00053", "2"}, {"KAV00054", "1"}};
    EXPECT_EQ(owner->answers, answers);
    // Answered applicants leave the list, and the undecided one is taken in with the name and time
    // the host shows.
    ASSERT_EQ(Own().m_arrApplicants.size(), 1u);
    EXPECT_EQ(Own().m_arrApplicants[0]->m_szID, "KAV00053");
    EXPECT_EQ(Own().m_arrApplicants[0]->m_szName, S("希望者53"));
    EXPECT_NE(Own().m_arrApplicants[0]->m_ftTime, 0);
    // Additions are sent before removals. The host's 61 and 62 become 62 and 63, and the
    // document's list is then rebuilt to match.
    EXPECT_EQ(owner->refusedChanges, (std::vector<std::string>{"+KAV00063", "-KAV00061"}));
    ASSERT_EQ(Own().m_arrRefused.size(), 2u);
    EXPECT_EQ(Own().m_arrRefused[0]->m_szID, "KAV00062");
    EXPECT_EQ(Own().m_arrRefused[0]->m_szName, S("じろう")) << "the patio's wider columns";
    EXPECT_NE(Own().m_arrRefused[0]->m_ftTime, 0);
    EXPECT_EQ(Own().m_arrRefused[1]->m_szID, "KAV00063");
    ASSERT_EQ(StoredAt(approvals).size(), 1u);
    EXPECT_NE(StoredAt(approvals)[0].body.find("KAV00053"), std::string::npos);
    ASSERT_EQ(StoredAt(refused).size(), 1u);
    EXPECT_EQ(CountExact("SETUP"), 1) << "one setup menu for every step";
}

}  // namespace
