// Whole patrols through the member services on the test host: the reserved
// password change (taken and refused), the handle registration with and
// without an earlier handle, the forum list in its paged forms into the forum
// list file, and the usage charge details of a billing place; with a line lost
// in the middle, a refused service and a list file that cannot be written.

#include "ForumPatrolFixture.h"

#include "patrol/AccountSteps.h"
#include "platform/Codepage.h"
#include "testhost/HostAccount.h"

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace {

// The tests pass these event numbers to rig.HasEvent, so the checks depend on the number logged
// and not on its wording.
constexpr uint32_t IDS_PASSWORD_CHANGED = 18301;
constexpr uint32_t IDS_PASSWORD_NOT_CHANGED = 28686;
constexpr uint32_t IDS_CHANGING_HANDLE = 1207;
constexpr uint32_t IDS_CANNOT_OPEN = 28689;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;

// String literals here are UTF-8, while names in the tree, stored texts and what the host received
// are compared as code page 932 bytes. The earlier handle and the forum group names go into the
// account unconverted.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// Binary mode keeps CR and LF as they were written, which matters because the forum list test
// tells a lone CR from CR LF. A file that cannot be opened reads as an empty string, just like an
// empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Tests fill in account first and then run the patrol. Settings made after the host has been given
// its services come too late.
class AccountPatrol : public ForumPatrol {
protected:
    void SetUp() override
    {
        ForumPatrol::SetUp();
        // The lambda captures this and reads account when it is called, so values a test sets
        // after SetUp still reach the host.
        extendHost = [this](CHostScenario& sc) { AddAccountServices(sc, account); };
    }
    int32_t Patrol() { return RunPatrol(); }

    // Item 0 is the root. Its flags hold the reservations for a handle change and for fetching the
    // forum list.
    uint32_t RootFlags() { return Tree().GetFlags(0); }
    void SetRootFlag(uint32_t flag) { Tree().SetItemFlags(0, flag, flag); }

    // The captured texts stored in the place, in order.
    std::vector<std::pair<std::string, std::string>> Stored(int32_t place)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // A null list ends the loop at once and gives an empty result. Entry 0 is passed over, and
        // entries of a kind other than KIND_MESSAGE are left out.
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(place));
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            if (list->GetKind(i) == KIND_MESSAGE)
                out.emplace_back(list->GetTitle(i), list->ReadBody(i));
        rig.m_doc->ReleaseContents(list);
        return out;
    }

    // The path is built from the fixture's own folder and not taken from CAccountSteps, so that
    // the list test can compare the two.
    std::string ForumListFile() const { return root + "/" + kForumUser + "/FORUM.USR"; }

    HostAccount account;
};

// ---- Password

struct PasswordCase {
    const char* name;
    const char* hostAsks;  // the current password the host knows
    // Makes the host turn the change down even though the current password is right.
    bool refused;
    // The expected outcome: true only where the host knows pass1234 and does not refuse.
    bool changed;
};

class PasswordChange : public AccountPatrol, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordChange, ATakenChangeBecomesThePasswordAndEveryChangeIsTriedOnce)
{
    const PasswordCase& c = GetParam();
    account.password = c.hostAsks;
    account.refusePasswordChange = c.refused;
    // A non-empty new password is itself the reservation. An empty one, checked below by its first
    // byte, means nothing is pending.
    SafeStrCopyN(rig.Block().m_szNewPassword, "newpw789", sizeof rig.Block().m_szNewPassword);

    // A refused password change still ends in PATROL_OK, unlike a handle step the host refuses,
    // which gives PATROL_WORK_FAILED.
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(rig.HasEvent(IDS_PASSWORD_CHANGED), c.changed);
    EXPECT_EQ(rig.HasEvent(IDS_PASSWORD_NOT_CHANGED), !c.changed);
    // The application and the document block each hold the password and must agree. In the Taken
    // case both become newpw789; in the other two both stay pass1234.
    const std::string now = c.changed ? "newpw789" : "pass1234";
    EXPECT_EQ(GetApp().GetPassword(), now);
    EXPECT_EQ(std::string(rig.Block().m_szPassword), now);
    EXPECT_EQ(rig.Block().m_szNewPassword[0], '\0') << "the pending change is dropped either way";
    {
        // The state is shared with the host, so it is read under its mutex. The enclosing braces
        // release the lock before the second patrol, which could otherwise wait on this thread.
        std::lock_guard<std::mutex> lock(account.state->mutex);
        EXPECT_EQ(account.state->passwordChanges, c.changed ? 1 : 0);
    }
    for (const std::string& line : HostLines()) {
        EXPECT_EQ(line.find("newpw789"), std::string::npos) << "a password is never echoed in the clear";
        EXPECT_EQ(line.find("pass1234"), std::string::npos);
    }
    // One request in each of the three cases: a refusal is not tried again within the same patrol.
    EXPECT_EQ(CountExact("GO PASSWORD"), 1);

    // The next patrol has nothing pending.
    EXPECT_EQ(Patrol(), PATROL_OK);
    // One before and none now, so the count covers the latest patrol and does not add up over
    // both.
    EXPECT_EQ(CountExact("GO PASSWORD"), 0);
}

// In the last case the host is not told to refuse; the change fails because other999 differs from
// the pass1234 that the member holds.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordChange,
                         ::testing::Values(PasswordCase{"Taken", "pass1234", false, true},
                                           PasswordCase{"RefusedByTheHost", "pass1234", true, false},
                                           PasswordCase{"CurrentOneWrong", "other999", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change reserved before the program last quit: the document opened anew (as
// a patrol from a script opens it) still has it, and the patrol carries it out.
TEST_F(AccountPatrol, AChangeReservedBeforeARestartIsCarriedOut)
{
    const std::string path = root + "/" + kForumUser + "/" + kForumUser + ".KAV";
    SafeStrCopyN(rig.Block().m_szNewPassword, "newpw789", sizeof rig.Block().m_szNewPassword);
    ASSERT_TRUE(rig.m_doc->OnSaveDocument(path));
    // The application holds a plain pointer to the document. It is cleared before the assignment
    // below replaces that document, so it never points at a destroyed one.
    GetApp().SetCurrentDoc(nullptr);
    rig.m_doc = CKavDoc::OpenMemberDocument(path);
    ASSERT_TRUE(rig.m_doc);
    GetApp().SetCurrentDoc(rig.m_doc.get());
    EXPECT_STREQ(rig.Block().m_szNewPassword, "newpw789");
    // The reopened document has a block of its own, so the two timing values are put into that one
    // before the patrol runs.
    rig.Block().m_dwIdleTime = 120;
    rig.Block().m_dwTimeout = 8000;

    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_PASSWORD_CHANGED));
    {
        std::lock_guard<std::mutex> lock(account.state->mutex);
        EXPECT_EQ(account.state->passwordChanges, 1);
    }
    // Done: the document says so when it is saved.
    EXPECT_TRUE(rig.m_doc->IsModified());
    EXPECT_EQ(rig.Block().m_szNewPassword[0], '\0');
}

// ---- Handle

class HandleChange : public AccountPatrol, public ::testing::WithParamInterface<const char*> {};

// The parameter is the handle the host already has. Both cases must end alike: the new handle is
// registered, it was sent exactly once and the flag is cleared.
TEST_P(HandleChange, TheRootsHandleIsRegisteredAndTheReservationCleared)
{
    account.handle = GetParam();
    // The root's name is the handle that gets registered, so a test sets it together with the
    // flag.
    Tree().SetName(0, S("たろう").c_str());
    SetRootFlag(ROOT_CHANGE_HANDLE);

    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_CHANGING_HANDLE));
    EXPECT_EQ(RootFlags() & ROOT_CHANGE_HANDLE, 0u);
    std::lock_guard<std::mutex> lock(account.state->mutex);
    EXPECT_EQ(account.state->handle, S("たろう"));
    EXPECT_EQ(CountExact(S("たろう")), 1);
}

// Test names may hold only ASCII letters, digits and underscores, so the Japanese handle cannot
// serve as one and a fixed name is chosen from its first byte.
INSTANTIATE_TEST_SUITE_P(Cases, HandleChange, ::testing::Values("", "はなこ"),
                         [](const auto& info) { return std::string(info.param[0] ? "HadOne" : "HadNone"); });

TEST_F(AccountPatrol, AHandleChangeCutByALostLineStaysReserved)
{
    Tree().SetName(0, S("たろう").c_str());
    SetRootFlag(ROOT_CHANGE_HANDLE);
    account.handle = "はなこ";
    // The knob below belongs to a running host, so the host is started by hand and the patrol is
    // then run on it, instead of using Patrol() for both. The account is filled in before this.
    StartHost();
    host->Knobs().DropOnLine(S("たろう"));  // the host drops the line on the handle itself
    EXPECT_EQ(RunPatrolOnHost(), PATROL_CONNECT_FAILED);
    // The flag may be cleared only once the host has taken the handle. Clearing it when the handle
    // is sent would lose the change here.
    EXPECT_NE(RootFlags() & ROOT_CHANGE_HANDLE, 0u);
}

TEST_F(AccountPatrol, AHostWithoutTheHandlePageEndsTheStepAtItsAnswerAndThePatrolGoesOn)
{
    constexpr uint32_t IDS_STEP_FAILED = 30320;
    // This has to come before Patrol(), which brings up the host without the account services.
    extendHost = nullptr;  // a host without the member services
    Tree().SetName(0, S("たろう").c_str());
    SetRootFlag(ROOT_CHANGE_HANDLE);
    // Not the receive time-out: the host's answer ended the step, and the
    // patrol went on to its end, telling that reserved work is left.
    EXPECT_EQ(Patrol(), PATROL_WORK_FAILED);
    EXPECT_EQ(CountExact("GO HANDLE"), 1);
    EXPECT_EQ(CountExact("2"), 0) << "nothing is answered after the refusal";
    EXPECT_EQ(CountExact("BYE"), 1);
    EXPECT_NE(RootFlags() & ROOT_CHANGE_HANDLE, 0u) << "the change waits for the next patrol";
    // One single entry must carry the number, the step's name and the host's mark. Matches spread
    // over several entries do not count.
    bool told = false;
    for (const auto& e : rig.m_doc->GetEventLog().GetEntries())
        told |= e.m_nId == IDS_STEP_FAILED && e.m_strArg.find(S("ﾊﾝﾄﾞﾙ登録")) != std::string::npos &&
                e.m_strArg.find(S("◆")) != std::string::npos;
    EXPECT_TRUE(told) << "the event log names the step and the host's answer";
}

// Without a name there is nothing to register, so the step is passed over before the host is
// asked, and the result stays PATROL_OK.
TEST_F(AccountPatrol, NoHandleNoChange)
{
    SetRootFlag(ROOT_CHANGE_HANDLE);  // but the root has no handle
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(CountExact("GO HANDLE"), 0);
    EXPECT_FALSE(rig.HasEvent(IDS_CHANGING_HANDLE));
}

// ---- Forum list

struct ForumListCase {
    const char* name;
    // Entries the host sends before it pauses; 0 sends a group in one piece.
    size_t pageLines;
    // The expected text is built without looking at this, so whatever the host shows at a pause
    // must leave no trace in the file.
    bool countAtMore;
    // With Period, the host's closing sentence becomes part of the last group's text in the file.
    HostListEnd end;
};

class ForumListFetch : public AccountPatrol, public ::testing::WithParamInterface<ForumListCase> {};

TEST_P(ForumListFetch, TheFileHoldsEveryGroupAsTheHostSentIt)
{
    const ForumListCase& c = GetParam();
    // Five entries with two to a page arrive as a1 a2, a3 a4 and a5, which covers a short last
    // page. The second group fits on one page.
    const std::string a1 = ForumListLine("パソコン初心者フォーラム", "PCBEGIN");
    const std::string a2 = ForumListLine("プログラミングフォーラム", "PROG");
    const std::string a3 = ForumListLine("グラフィックスフォーラム", "GRAPH");
    const std::string a4 = ForumListLine("サウンドフォーラム", "SOUND");
    const std::string a5 = ForumListLine("通信フォーラム", "COMM");
    const std::string b1 = ForumListLine("旅行フォーラム", "TRAVEL");
    account.forumGroups = {{"コンピュータ", {a1, a2, a3, a4, a5}}, {"趣味", {b1}}};
    account.forumPageLines = c.pageLines;
    account.forumCountAtMore = c.countAtMore;
    account.forumListEnd = c.end;
    SetRootFlag(ROOT_FETCH_FORUM_LIST);

    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(RootFlags() & ROOT_FETCH_FORUM_LIST, 0u);
    // Pieces after a pause follow a lone CR; the last group ends as the host
    // ended the list.
    const std::string join = c.pageLines == 2 ? "\r" : "\r\n";
    // With two lines to a page this gives a1 CR LF a2 CR a3 CR LF a4 CR a5 CR. Unpaged, the CR
    // after a2 and after a4 becomes CR LF.
    std::string first = a1 + "\r\n" + a2 + join + a3 + "\r\n" + a4 + join + a5 + "\r";
    std::string second = b1 + "\r\n";
    if (c.end == HostListEnd::Period)
        second += S("以上でフォーラム一覧を終わります。") + "\r\n";
    // Each group is written as its name in brackets on a line, then its text as received, then two
    // CR LF pairs. Those come on top of the text's own line end.
    const std::string expected = "[" + S("コンピュータ") + "]\r\n" + first + "\r\n\r\n" + "[" + S("趣味") + "]\r\n" +
                                 second + "\r\n\r\n";
    EXPECT_EQ(ReadFile(ForumListFile()), expected);
    EXPECT_EQ(ReadFile(ForumListFile()), ReadFile(CAccountSteps::ForumListPath()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForumListFetch,
                         ::testing::Values(ForumListCase{"OnePage", 0, false, HostListEnd::Prompt},
                                           ForumListCase{"PagedEndingAtThePrompt", 2, false, HostListEnd::Prompt},
                                           ForumListCase{"PagedEndingInAPeriod", 2, true, HostListEnd::Period},
                                           ForumListCase{"OnePageEndingInAPeriod", 0, true, HostListEnd::Period}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountPatrol, AForumListCutByALostLineStaysReserved)
{
    account.forumGroups = {{"趣味", {ForumListLine("旅行フォーラム", "TRAVEL")}}};
    SetRootFlag(ROOT_FETCH_FORUM_LIST);
    StartHost();
    // The line goes down on the command that asks for the list, so no list arrives and the flag
    // must stay for a later patrol.
    host->Knobs().DropOnLine("ALL");
    EXPECT_EQ(RunPatrolOnHost(), PATROL_CONNECT_FAILED);
    EXPECT_NE(RootFlags() & ROOT_FETCH_FORUM_LIST, 0u);
}

TEST_F(AccountPatrol, AnEmptyForumListLeavesAnEmptyFile)
{
    // The old content shows that the step empties the file even when no group arrives. The
    // temporary stream closes at the end of this statement, before the patrol opens the file.
    std::ofstream(ForumListFile()) << "old list";
    SetRootFlag(ROOT_FETCH_FORUM_LIST);
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(ReadFile(ForumListFile()), "");
    EXPECT_EQ(RootFlags() & ROOT_FETCH_FORUM_LIST, 0u);
}

TEST_F(AccountPatrol, AListFileThatCannotBeWrittenKeepsTheReservation)
{
    account.forumGroups = {{"趣味", {ForumListLine("旅行フォーラム", "TRAVEL")}}};
    // A directory stands where the file should go, so opening it for writing fails. The entry
    // inside also keeps a plain remove from clearing the way.
    std::filesystem::create_directories(ForumListFile() + "/in-the-way");
    SetRootFlag(ROOT_FETCH_FORUM_LIST);
    EXPECT_EQ(Patrol(), PATROL_OK) << "the patrol goes on";
    EXPECT_TRUE(rig.HasEvent(IDS_CANNOT_OPEN));
    EXPECT_NE(RootFlags() & ROOT_FETCH_FORUM_LIST, 0u);
    // The file is opened before the list is requested, so a failure there costs no exchange with
    // the host.
    EXPECT_EQ(CountExact("ALL"), 0) << "nothing is asked of the host";
}

// ---- Billing

class BillingPatrol : public AccountPatrol {
protected:
    void SetUp() override
    {
        AccountPatrol::SetUp();
        // The tree must already be set up by the base class. BILL is the name the patrol sends
        // after GO, and the returned index is what Define and Stored take.
        billing = Tree().InsertItem(0, 0, 0, "BILL", S("利用料金").c_str(), KIND_BILLING, 0);
    }
    int32_t billing = -1;
};

TEST_F(BillingPatrol, TheDetailsAreStoredWithoutTheMenuLineAfterThem)
{
    Define(billing, 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    const auto stored = Stored(billing);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, S("利用料金明細"));
    // Line ends and the padding between columns are kept as sent; only the menu line after the
    // total is cut off.
    EXPECT_EQ(stored[0].second, S("基本料金          500円\r\nご利用時間料金   1,200円\r\n合計             1,700円\r\n"));
    // The same details again are not stored twice.
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Stored(billing).size(), 1u);
}

TEST_F(BillingPatrol, APlaceNotDueIsNotVisited)
{
    Define(billing, 3);  // priority D, above the patrol's threshold
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(CountExact("GO BILL"), 0);
    EXPECT_TRUE(Stored(billing).empty());
}

TEST_F(BillingPatrol, ARefusedServiceIsToldAndThePatrolGoesOn)
{
    // Without billing text the host refuses the service. The place is then reported as
    // unreachable, but the patrol still says BYE and ends in PATROL_OK.
    account.billing.clear();
    Define(billing, 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_TRUE(Stored(billing).empty());
    EXPECT_EQ(CountExact("BYE"), 1);
}

TEST_F(BillingPatrol, ALostLineStoresNothing)
{
    Define(billing, 0);
    StartHost();
    // The line is lost on the answer 2, before the details are complete, and no partial text may
    // be stored.
    host->Knobs().DropOnLine("2");
    EXPECT_EQ(RunPatrolOnHost(), PATROL_CONNECT_FAILED);
    EXPECT_TRUE(Stored(billing).empty());
}

}  // namespace
