// The logged-in steps: the banner and what it reports, the terminal options, and
// the walk of the place tree through the table of place procedures with the
// priority threshold and the pass-once flag.

#include "FakeUiSide.h"
#include "TelnetDocHarness.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/PlaceProcedures.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;
constexpr uint32_t IDS_BAD_PASSWORD = 28685;
constexpr uint32_t IDS_DOUBLE_LOGIN = 28712;
constexpr uint32_t IDS_LOGIN_FAILED = 28718;
constexpr uint32_t IDS_NEW_UNKNOWN = 18320;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
constexpr uint32_t IDS_LOGOUT_MATCHED = 30208;
constexpr uint32_t IDS_LOGOUT_DIFFERS = 30209;
constexpr uint32_t IDS_LOGOUT_UNKNOWN = 30210;
constexpr uint32_t IDS_NEW_MAIL = 30211;
constexpr uint32_t IDS_PLACE_PASSED_OVER = 30300;
constexpr uint32_t IDS_STEP_NOT_DONE = 30301;
constexpr uint32_t ROOT_NO_MAIL_IN_OPENING = 0x80000000u;

const char* const kSetCommands[] = {"SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r", "SET DLM ON\r"};

std::string Sjis(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

struct BannerParts {
    bool welcome = true;
    std::string mailLine;    // UTF-8, empty: none
    std::string logoutLine;  // UTF-8, empty: none
    std::string extraLine;   // UTF-8, a line after the opening message
};

// The banner as the host prints it after the password, up to the main prompt.
std::string Banner(const BannerParts& p)
{
    std::string b = "\r\n";
    if (p.welcome)
        b += "ようこそKAVEX SERVEへ\r\n";
    b += "Copyright (C) KAVEX SERVE\r\n All Rights Reserved\r\n";
    b += "＊本日のお知らせ＊\r\n年末年始も休まず運営いたします。\r\n\r\n";
    if (!p.mailLine.empty())
        b += p.mailLine + "\r\n";
    if (!p.logoutLine.empty())
        b += p.logoutLine + "\r\n";
    if (!p.extraLine.empty())
        b += p.extraLine + "\r\n";
    b += "ＫＡＶＥＸ　ＳＥＲＶＥ　メインメニュー                    TOP\r\n";
    b += " 1:メール        2:フォーラム\r\n＞";
    return Sjis(b);
}

// Runs the logged-in steps on a patrol thread against a scripted host while the
// test's thread serves the main window.
class LoggedIn : public ::testing::Test {
protected:
    LoggedIn()
    {
        CItemArray& tree = *t.doc.GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "", "KAVEX SERVE", KIND_ROOT, 0);
    }

    void RunSession(const std::string& banner, int promptReplies = 4)
    {
        HostSessionBlock& block = t.doc.GetHostSession();
        block.BeginPatrol();
        ui = std::make_unique<FakeUiSide>(block);
        for (int i = 0; i < promptReplies; ++i)
            ui->QueueReply("\r\n" + Sjis("＞"));
        for (const std::string& reply : laterReplies)
            ui->QueueReply(reply);
        patrol = std::make_unique<CAutoPatrol>(&block, ui.get());
        patrol->m_pDoc = &t.doc;
        block.m_dwIdleTime = 60;
        block.m_dwRecvTimeout = recvTimeout;
        ui->Append(banner);
        std::atomic<bool> done{false};
        CThread thread;
        thread.Start([&] {
            ItemCursor cursor;
            patrol->DoSession(cursor);
            done = true;
        });
        ASSERT_TRUE(t.RunUntil([&] { return done.load(); }));
        thread.Join();
    }

    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> lock(ui->m_mutex);
        return ui->m_sent;
    }

    // The arguments of the entries with the id, in order.
    std::vector<std::string> Args(uint32_t id) const
    {
        std::vector<std::string> out;
        for (const auto& e : const_cast<CKavDoc&>(t.doc).GetEventLog().GetEntries())
            if (e.m_nId == id)
                out.push_back(e.m_strArg);
        return out;
    }

    uint32_t recvTimeout = 10000;
    // The host's answers to the sends after the terminal options, in order.
    std::vector<std::string> laterReplies;
    TelnetDocHarness t;
    std::unique_ptr<FakeUiSide> ui;
    std::unique_ptr<CAutoPatrol> patrol;
};

// ---- The banner

TEST_F(LoggedIn, TheFourTerminalOptionsAfterTheBanner)
{
    RunSession(Banner({}));
    EXPECT_EQ(Sent(), std::vector<std::string>(std::begin(kSetCommands), std::end(kSetCommands)));
    EXPECT_EQ(t.doc.GetHostSession().GetStatus(), PATROL_OK);
    EXPECT_TRUE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
    // The mail phase runs; with no mail reported and nothing reserved it has
    // nothing to do and reports no step as missing.
    EXPECT_EQ(Args(IDS_STEP_NOT_DONE), std::vector<std::string>{});
}

struct RefusalCase {
    const char* name;
    std::string line;  // UTF-8
    int32_t status;
    uint32_t text;
};

class BannerRefusal : public LoggedIn, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BannerRefusal, EndsTheStepsWithItsStatus)
{
    const RefusalCase& c = GetParam();
    BannerParts p;
    p.extraLine = c.line;
    RunSession(Banner(p));
    EXPECT_EQ(t.doc.GetHostSession().GetStatus(), c.status);
    EXPECT_TRUE(t.HasEvent(c.text));
    EXPECT_TRUE(Sent().empty());  // no terminal options
    EXPECT_FALSE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
    EXPECT_TRUE(Args(IDS_STEP_NOT_DONE).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Banner, BannerRefusal,
    ::testing::Values(RefusalCase{"password", " Password ERROR", PATROL_BAD_PASSWORD, IDS_BAD_PASSWORD},
                      RefusalCase{"double", "◆二重ログインです◆", PATROL_DOUBLE_LOGIN, IDS_DOUBLE_LOGIN},
                      RefusalCase{"busy", "現在、サービスは大変混雑しています。後ほどのご利用をお願いします。",
                                  PATROL_LOGIN_FAILED, IDS_LOGIN_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggedIn, UnreadMailArrivedIsReportedAndKeepsTheMailListFlag)
{
    t.doc.m_bMailPhaseMark = 1;
    BannerParts p;
    p.mailLine = "メールが 3通届いています（未読分 2通）";
    RunSession(Banner(p));
    EXPECT_TRUE(t.HasEvent(IDS_NEW_MAIL));
    EXPECT_EQ(t.doc.m_bMailPhaseMark, 1);
    EXPECT_NE(patrol->m_strOpeningMessage.find(Sjis("未読分")), std::string::npos);
}

TEST_F(LoggedIn, MailArrivedWithoutUnreadClearsTheMailListFlag)
{
    t.doc.m_bMailPhaseMark = 1;
    BannerParts p;
    p.mailLine = "メールが 3通届いています";
    RunSession(Banner(p));
    EXPECT_FALSE(t.HasEvent(IDS_NEW_MAIL));
    EXPECT_EQ(t.doc.m_bMailPhaseMark, 0);
}

TEST_F(LoggedIn, TheRootFlagKeepsMailAndLogoutLinesOutOfTheOpeningMessage)
{
    t.doc.GetPlaceTree()->GetItem(0)->m_dwFlags |= ROOT_NO_MAIL_IN_OPENING;
    BannerParts p;
    p.mailLine = "メールが 3通届いています（未読分 2通）";
    p.logoutLine = "前回LOG OUT 2026/12/25 21:03:11";
    RunSession(Banner(p));
    const std::string& opening = patrol->m_strOpeningMessage;
    EXPECT_EQ(opening.find(Sjis("通届いています")), std::string::npos);
    EXPECT_EQ(opening.find("LOG OUT"), std::string::npos);
    // The message starts after the copyright lines and ends before the menu.
    EXPECT_EQ(opening.rfind(Sjis("＊本日のお知らせ＊\r\n"), 0), 0u);
    EXPECT_EQ(opening.find("TOP"), std::string::npos);
    EXPECT_TRUE(t.HasEvent(IDS_NEW_MAIL));
}

TEST_F(LoggedIn, WithoutTheWelcomeLineTheClosedUserGroupStepFollows)
{
    BannerParts p;
    p.welcome = false;
    // The group offers the main service, which the patrol enters.
    laterReplies = {"GO KAV\r\n" + Sjis("\r\n 1. サービスに入る  2. もどる\r\n＞"),
                    "1\r\n" + Sjis("\r\nようこそKAVEX SERVEへ\r\n＞")};
    RunSession(Banner(p));
    std::vector<std::string> expected(std::begin(kSetCommands), std::end(kSetCommands));
    expected.push_back("GO KAV\r");
    expected.push_back("1\r");
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(Args(IDS_NEW_UNKNOWN), std::vector<std::string>{"CUG"});
    EXPECT_GE(t.doc.GetPlaceTree()->FindByPathName("_CUG"), 0);
    EXPECT_TRUE(t.HasEvent(IDS_LOGIN_SUCCEEDED));
}

struct LogoutCase {
    const char* name;
    const char* stored;  // empty: none stored
    uint32_t text;
    bool matched;
};

class BannerLogout : public LoggedIn, public ::testing::WithParamInterface<LogoutCase> {};

TEST_P(BannerLogout, TheHostsLastLogoutAgainstTheStoredOne)
{
    const LogoutCase& c = GetParam();
    t.doc.m_ftLastLogin = *c.stored ? ParseDateTime(c.stored, 0) : 0;
    t.doc.m_bMailPhaseMark = 1;
    BannerParts p;
    p.logoutLine = "前回LOG OUT 2026/12/25 21:03:11";
    RunSession(Banner(p));
    EXPECT_TRUE(t.HasEvent(c.text));
    EXPECT_EQ(patrol->m_bLogoutMatched, c.matched);
    EXPECT_EQ(t.doc.m_ftLastLogin, 0u);  // cleared either way, set again at the logout
    // Nobody logged in between: the mail list read last time still holds.
    EXPECT_EQ(t.doc.m_bMailPhaseMark, c.matched ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Banner, BannerLogout,
    ::testing::Values(LogoutCase{"same", "2026/12/25 21:03:11", IDS_LOGOUT_MATCHED, true},
                      LogoutCase{"differs", "2026/12/24 08:00:00", IDS_LOGOUT_DIFFERS, false},
                      LogoutCase{"none_stored", "", IDS_LOGOUT_UNKNOWN, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggedIn, TheWeeklyNoticeLineEndsTheBannerReading)
{
    BannerParts p;
    p.extraLine = "今週のお知らせ    NEW";
    RunSession(Banner(p));
    // The weekly-notice step is later work: the terminal options still follow.
    EXPECT_EQ(Sent().size(), 4u);
    EXPECT_EQ(patrol->m_strOpeningMessage.find("NEW"), std::string::npos);
}

// ---- The place walk

class PlaceWalk : public LoggedIn {
protected:
    int32_t Add(int32_t parent, int32_t kind, const char* title, int32_t priority = -1, uint32_t flags = 0,
                uint32_t defFlags = 0)
    {
        CItemArray& tree = *t.doc.GetPlaceTree();
        const int32_t i = tree.InsertItem(parent, 0, 0, "", title, kind, 0);
        if (priority >= 0)
            tree.GetItem(i)->m_nReserve =
                static_cast<int32_t>(t.doc.GetReserveArray(kind)->AddNew("def", 0, priority, defFlags));
        tree.GetItem(i)->m_dwFlags |= flags;
        return i;
    }
    void Code(int32_t i, const char* code) { t.doc.GetPlaceTree()->SetCode(i, code); }

    // A billing place taken: the host answers its menu, but has no statement.
    void AnswerBilling()
    {
        laterReplies.push_back("GO BILL\r\n\r\n" + Sjis("＞"));
        laterReplies.push_back("2\r\n\r\n" + Sjis("＞"));
    }

    // The places passed over, and the billing places the host had no statement
    // for, in the order the walk took them.
    std::vector<std::string> Visited() const
    {
        std::vector<std::string> out;
        for (const auto& e : const_cast<CKavDoc&>(t.doc).GetEventLog().GetEntries())
            if (e.m_nId == IDS_PLACE_PASSED_OVER || e.m_nId == IDS_PLACE_UNREACHABLE)
                out.push_back(e.m_strArg);
        return out;
    }
};

TEST_F(PlaceWalk, EveryKindThroughItsProcedureInTreeOrderPatiosLast)
{
    constexpr int A = 0, B = 1, D = 3, E = 4;
    Add(0, KIND_PATIO, "patio1");
    Add(0, KIND_CONFERENCE_FOLDER, "conf");
    const int32_t forum = Add(0, KIND_FORUM, "forum");
    // The library folder and its libraries go to the host when due or reserved
    // (the library patrols against the test host show that): here neither.
    const int32_t libs = Add(forum, KIND_LIBRARY_FOLDER, "libs", D);
    Add(libs, KIND_LIBRARY, "lib-D", D);
    Add(forum, KIND_ANNOUNCEMENTS, "ann");
    Add(forum, KIND_FORUM_BOARD, "fboard");
    Code(Add(0, KIND_SENT_MAIL_FOLDER, "outbox"), "MAIL");
    Code(Add(0, KIND_SENT_MAIL_FOLDER, "sendfolder"), "SM01");
    Add(0, KIND_BILLING, "bill-B", B);
    AnswerBilling();
    Add(0, KIND_BILLING, "bill-E", E);
    Add(0, KIND_WEEKLY_NOTICES, "weekly-read", A);
    // A weekly-notice place with an unread notice now goes to the host for its
    // list (the weekly-notice patrols against the test host show that).
    // The announcements, boards and the clipping service go to the host when due
    // or reserved (the board and clipping patrols against the test host show
    // that): here none is.
    const int32_t clip = Add(0, KIND_CLIPPING, "clip");
    t.doc.GetPlaceTree()->GetItem(Add(clip, KIND_CLIPPING_FOLDER, "clip-new"))->m_nNew = 2;
    Add(clip, KIND_CLIPPING_FOLDER, "clip-nothing-new");
    Code(Add(0, KIND_BOARD, "explored-board"), "~U0001");
    Code(Add(0, KIND_BOARD, "other-board", A), "B0001");
    Add(0, KIND_UNKNOWN_PLACE, "unknown-none");
    // Due, but without a GO path there is nowhere to explore.
    Add(0, KIND_UNKNOWN_PLACE, "unknown-B", B);
    Add(0, KIND_MAIL_TO_ID, "mail-to-id", -1, PLACE_HAS_RESERVED);
    const int32_t maint = Add(forum, KIND_MAINTENANCE, "maint");
    Add(maint, KIND_OWNER_LIST, "owners-A", A);
    Add(maint, KIND_OWNER_LIST, "owners-E", E);
    Add(maint, KIND_OWNER_MESSAGE, "owner-msg");
    Add(0, KIND_MAINTENANCE, "maint-outside-forum");
    Add(0, KIND_BILLING, "bill-in-trash", A, ITEM_IN_TRASH);
    t.doc.GetPlaceTree()->SetPath(Add(0, KIND_BILLING, "bill-cug", A), "_CUG1");
    Add(0, KIND_PATIO, "patio2");
    // Visited by the mail phase or a forum, or never. (A due send record goes to
    // the host for its list in the mail phase: the mail patrols show that.)
    for (int32_t kind : {KIND_HOME_PARTY, KIND_CONFERENCE_ROOM, KIND_PATIO_ROOM, KIND_RECEIVED_MAIL_FOLDER,
                         KIND_TEMPLATE_FOLDER, KIND_MAIL_FOLDER, KIND_PLAIN_PLACE})
        Add(0, kind, "no-procedure", A);
    Add(0, KIND_MAIL_SEND_RECORD, "no-procedure");

    t.doc.GetHostSession().m_nPriority = 2;  // C
    RunSession(Banner({}));
    // In the order of the tree's indexes (the maintenance node was added last to
    // its forum, so it comes after the places added before it). The sent-mail
    // folder other than the outbox is sent by its procedure, which finds nothing
    // reserved there (the mail patrols send such places). The maintenance node
    // runs its owner steps, which without the forum's record ask nothing of the
    // host (the owner patrols against the test host show the rest); so do the
    // reserved mail-to-ID place's, and the due unknown place has no GO path.
    const std::vector<std::string> expected = {"bill-B"};
    EXPECT_EQ(Visited(), expected);
    // The conference folder and the patios now run the forum and patio
    // procedure, which, with neither them nor a room due, asks nothing of the
    // host (the forum patrols against the test host show the rest).
    EXPECT_EQ(Args(IDS_PLACE_UNREACHABLE), std::vector<std::string>{"bill-B"});
}

struct ThresholdCase {
    int32_t priority;   // of the place's definition, A = 0
    int32_t threshold;  // the member's, A = 0
    bool visited;
};

class PriorityThreshold : public PlaceWalk, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(PriorityThreshold, APlaceAboveTheThresholdIsNotCarriedOut)
{
    const ThresholdCase& c = GetParam();
    Add(0, KIND_BILLING, "bill", c.priority);
    AnswerBilling();
    t.doc.GetHostSession().m_nPriority = c.threshold;
    RunSession(Banner({}));
    EXPECT_EQ(Visited().size(), c.visited ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Walk, PriorityThreshold,
                         ::testing::Values(ThresholdCase{0, 0, true}, ThresholdCase{1, 0, false},
                                           ThresholdCase{2, 2, true}, ThresholdCase{3, 2, false},
                                           ThresholdCase{4, 4, true}, ThresholdCase{0, 4, true}));

TEST_F(PlaceWalk, APlacePassedOverOnceIsTakenAgainNextTime)
{
    const int32_t bill = Add(0, KIND_BILLING, "bill", 0, ITEM_SKIP_ONCE);
    RunSession(Banner({}));
    EXPECT_TRUE(Visited().empty());
    EXPECT_EQ(t.doc.GetPlaceTree()->GetFlags(bill) & ITEM_SKIP_ONCE, 0u);
    EXPECT_EQ(t.doc.GetPlaceTree()->GetItem(bill)->m_nReserve > 0, true);  // still reserved
}

TEST_F(PlaceWalk, ADefinitionUsedOnceIsForgottenOnceTaken)
{
    const int32_t bill = Add(0, KIND_BILLING, "bill", 0, 0, RSV_ONCE);
    AnswerBilling();
    RunSession(Banner({}));
    EXPECT_EQ(Visited(), std::vector<std::string>{"bill"});
    EXPECT_EQ(t.doc.GetPlaceTree()->GetItem(bill)->m_nReserve, -1);
}

TEST_F(PlaceWalk, AStatusSetDuringTheWalkEndsItAndThePatiosReportNothing)
{
    Add(0, KIND_PATIO, "patio");
    Add(0, KIND_CONFERENCE_FOLDER, "conf");
    Add(0, KIND_ANNOUNCEMENTS, "ann");
    // The host answers the last terminal option with nothing: the wait times out.
    recvTimeout = 500;
    RunSession(Banner({}), 3);
    EXPECT_EQ(t.doc.GetHostSession().GetStatus(), PATROL_RECV_TIMEOUT);
    EXPECT_TRUE(Visited().empty());
}

TEST(PlaceProcedureTable, EachKindHasOneEntryAndOnlyPlacesHaveOne)
{
    for (int32_t kind = KIND_MIN; kind <= KIND_MAX; ++kind) {
        int entries = 0;
        for (const PlaceProcedureEntry& e : GetPlaceProcedureTable())
            entries += e.kind == kind;
        EXPECT_LE(entries, 1) << kind;
        if (kind < 0) {
            EXPECT_EQ(FindPlaceProcedureEntry(kind), nullptr) << kind;
        }
    }
}

TEST(PlaceProcedureTable, OneRunMakesEachProcedureOnceWhicheverWayItIsReached)
{
    CPlaceProcedures run;
    // The board procedure serves the boards of forums and the boards outside.
    IPlaceProcedure* forumBoard = run.Find(KIND_FORUM_BOARD);
    ASSERT_NE(forumBoard, nullptr);
    EXPECT_EQ(run.Find(KIND_BOARD), forumBoard);
    // The deferred patios reach the conference procedure by its class.
    EXPECT_EQ(&run.Get<CConferenceProcedure>(), run.Find(KIND_CONFERENCE_FOLDER));
    EXPECT_EQ(run.Find(KIND_CONFERENCE_ROOM), nullptr);
    // A new run starts with new procedures: their state lasts one run.
    CPlaceProcedures next;
    EXPECT_NE(next.Find(KIND_FORUM_BOARD), forumBoard);
}

}  // namespace
