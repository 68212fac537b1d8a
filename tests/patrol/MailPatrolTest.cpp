// Whole patrols with mail waiting on the test host: the mail list in both of its
// forms, reading with forwarding lines, gateway senders and the pager, the
// reservations by mark, deletion and saving, the size limit, the send record
// and its cancels, the weekly notices, and the lost line in the middle of each.

#include "PatrolRig.h"
#include "TransferRig.h"

#include "framework/AppState.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/MailReceive.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReceivePath.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "store/EntryReservations.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"
#include "testhost/HostMailService.h"
#include "testhost/HostPlaces.h"
#include "testhost/ModemHost.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t IDS_STEP_NOT_DONE = 30301;
constexpr uint32_t IDS_SIZE_SKIPPED = 28717;
constexpr uint32_t IDS_CANCEL_AMBIGUOUS = 28687;
constexpr uint32_t IDS_CANCEL_FAILED = 28694;
const char kUser[] = "KAV00001";

std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

HostMail Mail(const std::string& id, const std::string& subject, char kind = ' ')
{
    HostMail m;
    m.id = id;
    m.senderName = "差出人" + id.substr(6);
    m.senderId = "KV0" + id.substr(3, 5);
    m.subject = subject;
    m.kind = kind;
    m.body = {"こんにちは。", subject + " の本文です。"};
    return m;
}

// A transfer that records what it was armed with; the host sends no B-Plus
// bytes, so nothing is received.
class RecordingTransfer : public IPatrolTransfer {
public:
    void ArmDownload(const std::string& folder, const std::string& baseName) override
    {
        armed.push_back(folder + "|" + baseName);
    }
    std::string TakeReceivedPath() override { return {}; }
    std::vector<std::string> armed;
};

class MailPatrol : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = PatrolRig::MakeDataRoot("mail");
        ASSERT_FALSE(root.empty());
        StartHost();
        Open();
    }

    void TearDown() override
    {
        SetPatrolTransfer(nullptr);
        rig.CloseMember();  // before its folder goes
        GetConnectionSettings().GetList().RemoveAll();
        GetApp().ClearPassword();
        host.reset();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    void StartHost()
    {
        CHostScenario sc = CHostScenario::Standard();
        sc.banner = banner;
        AddMailService(sc, mailbox);
        AddPlaces(sc, world);
        host = std::make_unique<CTelnetHost>(std::move(sc));
        UseOnlyLoopbackAccessPoint(host->Port());
    }

    // Another host with the same mailbox (a changed banner or world).
    void RestartHost()
    {
        host.reset();
        StartHost();
    }

    std::string DocPath() const { return root + "/" + kUser + "/" + kUser + ".KAV"; }

    void Open()
    {
        ASSERT_TRUE(rig.OpenMember(root, kUser));
        HostSessionBlock& block = rig.Block();
        block.m_dwIdleTime = 120;
        block.m_dwTimeout = 8000;
    }

    // Closes the member's document as the program does at its end, and opens it again.
    void Reopen()
    {
        rig.m_doc->SaveAllContents();
        ASSERT_TRUE(rig.m_doc->SaveDocumentFile(DocPath()));
        GetApp().SetCurrentDoc(nullptr);
        rig.m_doc.reset();
        Open();
    }

    int32_t RunPatrol()
    {
        rig.m_doc->StartPatrolIfIdle();
        EXPECT_TRUE(rig.m_doc->HasPatrolThread());
        EXPECT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        return rig.m_doc->GetLastPatrolResult();
    }

    CItem* Place(int32_t kind) const
    {
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        const int32_t i = tree.FindByKind(kind);
        return i >= 0 ? tree.GetItem(i) : nullptr;
    }

    struct Entry {
        CItem item;
        std::string body;
    };
    std::vector<Entry> Entries(int32_t kind, int32_t entryKind)
    {
        std::vector<Entry> out;
        CItemArray* list = rig.m_doc->LoadContents2(Place(kind));
        for (int32_t i = 1; list && i < list->GetCount(); ++i) {
            if (list->GetKind(i) == entryKind)
                out.push_back({CItem(*list->GetItem(i), 0xFFFFFFFFu), list->ReadBody(i)});
        }
        rig.m_doc->ReleaseContents(list);
        return out;
    }
    std::vector<Entry> Mails() { return Entries(KIND_RECEIVED_MAIL_FOLDER, KIND_RECEIVED_MAIL); }

    // The option word of the received-mail folder's reservation definition.
    void SetMailOptions(uint32_t set, uint32_t clear = 0)
    {
        CItem* place = Place(KIND_RECEIVED_MAIL_FOLDER);
        CReserve* def = rig.m_doc->GetReserveArray(KIND_RECEIVED_MAIL_FOLDER)->FindById(static_cast<uint32_t>(place->m_nReserve));
        ASSERT_NE(def, nullptr);
        def->m_dwFlags = (def->m_dwFlags & ~clear) | set;
    }

    // The mail send record is fetched in every patrol.
    void FetchSendRecord()
    {
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        const int32_t record = tree.FindByKind(KIND_MAIL_SEND_RECORD);
        tree.GetItem(record)->m_nReserve =
            static_cast<int32_t>(rig.m_doc->GetReserveArray(KIND_MAIL_SEND_RECORD)->GetIdAt(0));
    }

    std::vector<std::string> HostLines() const { return host->Transcript().Lines(); }
    int CountLines(const std::string& prefix) const
    {
        const std::vector<std::string> lines = HostLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    PatrolRig rig;
    std::string root;
    HostBanner banner = [] {
        HostBanner b;
        b.newMail = 3;
        b.unreadMail = 3;
        return b;
    }();
    HostWorld world;
    std::shared_ptr<CHostMailbox> mailbox = std::make_shared<CHostMailbox>();
    std::unique_ptr<CTelnetHost> host;
};

class MailListForms : public MailPatrol, public ::testing::WithParamInterface<bool> {};

TEST_P(MailListForms, EachMailIsStoredOnceWithItsHeaderAndSurvivesReopening)
{
    rig.m_doc->m_bMailByNewmail = GetParam();
    rig.m_doc->m_bAlwaysMime = false;
    mailbox->Add(Mail("ID000001", "最初のメール"));
    HostMail forwarded = Mail("ID000002", "回送されたメール");
    forwarded.forwards = {"回送 KV000009 から 12/19 08:00 に回送", "回送 KV000008 から 12/19 09:00 に回送"};
    forwarded.pageLines = 1;  // "more>" after every line
    mailbox->Add(forwarded);
    HostMail gate = Mail("ID000003", "Internet mail");
    gate.senderName = "INET GATE";
    gate.senderId = "INETGATE";
    gate.body = {"Received: by gateway", "Date: Sun, 20 Dec 2026", "Subject: Internet mail",
                 "From: Taro Yamada <taro@example.com>", "hello"};
    mailbox->Add(gate);
    // The other forms of the gateway's sender line: the name in parentheses after
    // the address, and the address alone.
    HostMail gate2 = gate;
    gate2.id = "ID000004";
    gate2.body[3] = "From: hanako@example.com (Hanako Sato)";
    mailbox->Add(gate2);
    HostMail gate3 = gate;
    gate3.id = "ID000005";
    gate3.body[3] = "From: jiro@example.com";
    mailbox->Add(gate3);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<Entry> mails = Mails();
    // The welcome notice of a new member comes first; the host's last line is
    // the first new entry.
    mails.erase(std::remove_if(mails.begin(), mails.end(), [](const Entry& e) { return e.item.m_szID[0] == 0 && e.item.m_strText == "DUV00001"; }),
                mails.end());
    ASSERT_EQ(mails.size(), 5u);
    EXPECT_STREQ(mails[0].item.m_szName, "jiro@example.com");
    EXPECT_EQ(mails[0].item.m_strText, "jiro@example.com");
    EXPECT_STREQ(mails[1].item.m_szName, "Hanako Sato");
    EXPECT_EQ(mails[1].item.m_strText, "hanako@example.com");
    mails.erase(mails.begin(), mails.begin() + 2);
    EXPECT_STREQ(mails[0].item.m_szID, "ID000003");
    EXPECT_STREQ(mails[1].item.m_szID, "ID000002");
    EXPECT_STREQ(mails[2].item.m_szID, "ID000001");
    EXPECT_EQ(mails[2].item.m_szTitle, S("最初のメール"));
    EXPECT_EQ(mails[2].item.m_szName, S("差出人01"));
    EXPECT_EQ(mails[2].item.m_strText, "KV000001");
    EXPECT_NE(mails[2].item.m_ftTime, 0u);
    EXPECT_NE(mails[2].body.find(S("最初のメール の本文です。")), std::string::npos);
    EXPECT_EQ(mails[2].item.m_nReserve, -1);
    // The forwarding line is the first body line; the pager did not cut the text.
    EXPECT_EQ(mails[1].body.compare(0, S("回送 KV000009").size(), S("回送 KV000009")), 0);
    EXPECT_NE(mails[1].body.find(S("回送 KV000008")), std::string::npos);
    EXPECT_NE(mails[1].body.find(S("回送されたメール の本文です。")), std::string::npos);
    EXPECT_EQ(mails[1].item.m_szName, S("差出人02"));
    // The gateway's "From:" names the sender.
    EXPECT_STREQ(mails[0].item.m_szName, "Taro Yamada");
    EXPECT_EQ(mails[0].item.m_strText, "taro@example.com");
    EXPECT_EQ(CountLines("REA "), 5);
    EXPECT_EQ(CountLines("SAV"), 5);

    host->Transcript().Clear();
    const size_t total = Mails().size();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Mails().size(), total) << "a second patrol adds nothing";
    EXPECT_EQ(CountLines("LIS"), 1);
    EXPECT_EQ(CountLines("REA "), 0);

    const std::vector<Entry> before = Mails();
    Reopen();
    const std::vector<Entry> after = Mails();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_STREQ(after[i].item.m_szID, before[i].item.m_szID);
        EXPECT_EQ(after[i].body, before[i].body);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MailListForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Newmail" : "Classic"; });

TEST_F(MailPatrol, AnEmptyMailboxMarksEveryStoredMailGone)
{
    mailbox->Add(Mail("ID000001", "one"));
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    for (const HostMail& m : mailbox->Mails())
        ASSERT_TRUE(m.saved);
    // The member took it elsewhere: the host answers LIS with its prompt alone.
    mailbox->ClearMails();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    for (const Entry& e : Mails()) {
        EXPECT_NE(e.item.m_dwFlags & MAIL_GONE, 0u);
        EXPECT_STREQ(e.item.m_szID, "");
    }
}

TEST_F(MailPatrol, AMailAlreadyFiledInAMailFolderIsNotAddedAgain)
{
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    const int32_t folder = tree.InsertItem(1, 0, 0, "~M000001", "folder", KIND_MAIL_FOLDER, 0);
    tree.GetItem(folder)->m_nRef2 = 1;
    CItemArray* list = rig.m_doc->LoadContents2(tree.GetItem(folder));
    ASSERT_NE(list, nullptr);
    const int32_t filed = list->InsertItem(0, 0, 0, "", "filed", KIND_RECEIVED_MAIL, 0);
    std::strcpy(list->GetItem(filed)->m_szID, "ID000001");
    rig.m_doc->ReleaseContents(list);
    mailbox->Add(Mail("ID000001", "filed"));
    mailbox->Add(Mail("ID000002", "new"));
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    int listed = 0;
    for (const Entry& e : Mails())
        listed += std::strcmp(e.item.m_szID, "ID000001") == 0;
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(CountLines("REA ID000002"), 1);
}

TEST_F(MailPatrol, MarksChooseTheReservationAndDownloadsWaitForTheTransfer)
{
    mailbox->Add(Mail("ID000001", "text"));
    mailbox->Add(Mail("ID000002", "binary", 'B'));
    mailbox->Add(Mail("ID000003", "named", 'N'));
    mailbox->Add(Mail("ID000004", "mime", 'M'));
    // The downloads left undone are reserved work that failed.
    ASSERT_EQ(RunPatrol(), PATROL_WORK_FAILED);
    std::map<std::string, int32_t> reserve;
    for (const Entry& e : Mails())
        reserve[e.item.m_szID] = e.item.m_nReserve;
    EXPECT_EQ(reserve["ID000001"], -1) << "read";
    EXPECT_EQ(reserve["ID000002"], ENTRY_RSV_DOWNLOAD);
    EXPECT_EQ(reserve["ID000003"], ENTRY_RSV_DOWNLOAD);
    EXPECT_EQ(reserve["ID000004"], ENTRY_RSV_READ) << "a MIME mail is read by download";
    EXPECT_EQ(CountLines("DOW "), 0) << "no transfer: nothing is asked of the host";
    EXPECT_TRUE(rig.HasEvent(IDS_STEP_NOT_DONE));
    EXPECT_NE(Place(KIND_RECEIVED_MAIL_FOLDER)->m_dwFlags & PLACE_HAS_RESERVED, 0u)
        << "the place still holds reservations";
}

TEST_F(MailPatrol, TheSizeLimitHoldsOnlyForMailsListedInTheSamePatrol)
{
    RecordingTransfer transfer;
    SetPatrolTransfer(&transfer);
    SetMailOptions(MAIL_OPT_SIZE_LIMIT | (1u << 16));  // 1 KB
    HostMail big = Mail("ID000001", "../../big file", 'B');
    big.size = 5000;
    mailbox->Add(big);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_SIZE_SKIPPED));
    EXPECT_TRUE(transfer.armed.empty());
    // The member reserves it again; in a later patrol it is fetched whatever its size.
    CItemArray* list = rig.m_doc->LoadContents2(Place(KIND_RECEIVED_MAIL_FOLDER));
    const int32_t i = list->FindByIDField("ID000001");
    ASSERT_GT(i, 0);
    list->SetReservationId(i, ENTRY_RSV_DOWNLOAD);
    rig.m_doc->ReleaseContents(list);
    ++rig.m_doc->m_nPatrol;
    // The recording transfer receives no file: the download is asked for and
    // armed, and stays reserved.
    ASSERT_EQ(RunPatrol(), PATROL_WORK_FAILED);
    ASSERT_EQ(transfer.armed.size(), 1u);
    const std::string name = transfer.armed[0].substr(transfer.armed[0].find('|') + 1);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name, "..");
    EXPECT_EQ(CountLines("DOW ID000001 PROT:BPL"), 2);
}

TEST_F(MailPatrol, DeletionRightAfterReadingOrInTheNextPatrol)
{
    mailbox->Add(Mail("ID000001", "keep for now"));
    SetMailOptions(MAIL_OPT_DELETE_NEXT, MAIL_OPT_DELETE_NOW);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("SAV"), 1);
    std::vector<Entry> mails = Mails();
    EXPECT_EQ(mails.back().item.m_nReserve, ENTRY_RSV_DELETE);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("DEL ID000001"), 1);
    EXPECT_TRUE(mailbox->Mails()[0].deleted);
    mails = Mails();
    EXPECT_NE(mails.back().item.m_dwFlags & MAIL_GONE, 0u);
    EXPECT_EQ(mails.back().item.m_nReserve, -1);

    mailbox->Add(Mail("ID000002", "delete at once"));
    SetMailOptions(MAIL_OPT_DELETE_NOW);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("DEL"), 2);  // "DEL ID000001" and the action "DEL"
    EXPECT_TRUE(mailbox->Mails()[1].deleted);
}

TEST_F(MailPatrol, ALostLineWhileReadingKeepsWhatWasStored)
{
    mailbox->Add(Mail("ID000001", "first"));
    mailbox->Add(Mail("ID000002", "second"));
    // The last list line is the first new entry: ID000002 is read first.
    host->Knobs().DropOnLine("REA ID000001");
    EXPECT_NE(RunPatrol(), PATROL_OK);
    Reopen();
    std::map<std::string, Entry> byId;
    for (const Entry& e : Mails())
        byId[e.item.m_szID] = e;
    ASSERT_EQ(byId.count("ID000001"), 1u);
    ASSERT_EQ(byId.count("ID000002"), 1u);
    EXPECT_NE(byId["ID000002"].body.find(S("second の本文です。")), std::string::npos);
    EXPECT_EQ(byId["ID000001"].item.m_nReserve, ENTRY_RSV_READ) << "read in the next patrol";
}

TEST_F(MailPatrol, AHostThatStopsAnsweringInTheListEndsThePatrol)
{
    mailbox->Add(Mail("ID000001", "first"));
    rig.Block().m_dwTimeout = 1500;
    host->Knobs().SilenceOnLine("LIS");
    EXPECT_EQ(RunPatrol(), PATROL_RECV_TIMEOUT);
}

// ---------------------------------------------------------------- send record

class SendRecordForms : public MailPatrol, public ::testing::WithParamInterface<bool> {};

TEST_P(SendRecordForms, TheHostsRecordIsMergedWithDeletionsAndReceipts)
{
    rig.m_doc->m_bMailByNewmail = GetParam();
    banner.newMail = 0;
    RestartHost();
    FetchSendRecord();
    mailbox->AddSent({"12/20", "", "KV000002", "相手二", "届いていない"});
    mailbox->AddSent({"12/20", "12/21 09:30", "KV000003", "相手三", "読まれた"});
    mailbox->AddSent({"12/19", "DELETED", "KV000004", "相手四", "消された"});
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    const int32_t record = tree.FindByKind(KIND_MAIL_SEND_RECORD);
    tree.SetItemFlags(record, 0x80000000u, 0x80000000u);  // compress after fetching
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<Entry> sent = Entries(KIND_MAIL_SEND_RECORD, KIND_SEND_STATUS);
    ASSERT_EQ(sent.size(), 3u);
    std::map<std::string, CItem> byId;
    for (const Entry& e : sent)
        byId[e.item.m_strText] = e.item;
    EXPECT_EQ(byId["KV000002"].m_ftTime2, 0u);
    EXPECT_EQ(byId["KV000002"].m_szTitle, S("届いていない"));
    EXPECT_EQ(byId["KV000002"].m_szName, S("相手二"));
    EXPECT_NE(byId["KV000003"].m_ftTime2, 0u);
    EXPECT_NE(byId["KV000004"].m_dwFlags & ITEM_TITLE_FIXED, 0u);
    EXPECT_EQ(mailbox->Compressions(), 1);

    // The receipt that came meanwhile updates the same entry.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Entries(KIND_MAIL_SEND_RECORD, KIND_SEND_STATUS).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Forms, SendRecordForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Newmail" : "Classic"; });

TEST_F(MailPatrol, CancelWithOneNoneAndTwoCandidates)
{
    banner.newMail = 0;
    RestartHost();
    FetchSendRecord();
    mailbox->AddSent({"12/20", "", "KV000002", "相手", "ひとつ"});
    mailbox->AddSent({"12/20", "", "KV000003", "相手", "ふたつ"});
    mailbox->AddSent({"12/20", "", "KV000003", "相手", "ふたつ"});
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // The member reserves all for cancelling, and one that the host no longer lists.
    CItemArray* list = rig.m_doc->LoadContents2(Place(KIND_MAIL_SEND_RECORD));
    for (int32_t i = 1; i < list->GetCount(); ++i)
        list->SetReservationId(i, ENTRY_RSV_DELETE);
    CItem gone;
    gone.m_nKind = KIND_SEND_STATUS;
    gone.m_strText = "KV000009";
    SafeStrCopyN(gone.m_szTitle, "gone", sizeof gone.m_szTitle);
    gone.m_nReserve = ENTRY_RSV_DELETE;
    ItemCursor add;
    add.m_nIndex = 0;
    add.m_pItem = &gone;
    add.m_dwMask = IM_KIND | IM_TEXT | IM_TITLE | IM_RESERVE;
    list->InsertFromCursor(add);
    rig.m_doc->ReleaseContents(list);
    host->Transcript().Clear();

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostSentMail> sent = mailbox->Sent();
    EXPECT_TRUE(sent[0].cancelled);
    EXPECT_FALSE(sent[1].cancelled);
    EXPECT_FALSE(sent[2].cancelled);
    EXPECT_TRUE(rig.HasEvent(IDS_CANCEL_AMBIGUOUS));
    EXPECT_TRUE(rig.HasEvent(IDS_CANCEL_FAILED));
    std::map<std::string, std::vector<int32_t>> reserve;
    for (const Entry& e : Entries(KIND_MAIL_SEND_RECORD, KIND_SEND_STATUS))
        reserve[e.item.m_strText].push_back(e.item.m_nReserve);
    EXPECT_EQ(reserve["KV000002"], std::vector<int32_t>{-1});
    EXPECT_EQ(reserve["KV000003"], (std::vector<int32_t>{ENTRY_RSV_DELETE, ENTRY_RSV_DELETE}));
    EXPECT_EQ(reserve["KV000009"], std::vector<int32_t>{-1});
    EXPECT_NE(Place(KIND_MAIL_SEND_RECORD)->m_dwFlags & PLACE_HAS_RESERVED, 0u)
        << "the ambiguous ones stay reserved, and so does the place";
    // Each ambiguous cancel left the host's number prompt with an empty line and
    // the patrol went on to log out.
    EXPECT_EQ(CountLines("BYE"), 1);
}

// ---------------------------------------------------------------- weekly notices

TEST_F(MailPatrol, WeeklyNoticesAtLoginAreListedReadAndStored)
{
    banner.newMail = 0;
    world.weeklyAtLogin = true;
    // Dated today: a read notice keeps the date of its text.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(today, sizeof today, "%y/%m/%d", &tm);
    world.weekly = {{"年末年始のお知らせ", today, {"年末年始も休まず運営します。"}},
                    {"料金改定のお知らせ", today, {"料金が変わります。"}}};
    RestartHost();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<Entry> notices = Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].item.m_szTitle, S("年末年始のお知らせ"));
    EXPECT_EQ(notices[0].item.m_nNumber, 1);
    EXPECT_NE(notices[0].body.find(S("年末年始も休まず運営します。")), std::string::npos);
    EXPECT_NE(notices[1].body.find(S("料金が変わります。")), std::string::npos);
    EXPECT_EQ(CountLines("1-2"), 1);
    EXPECT_EQ(Place(KIND_WEEKLY_NOTICES)->m_dwFlags & 0x10000000u, 0u);

    // Listed again within three days: the same entries, not read again.
    host->Transcript().Clear();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<Entry> again = Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE);
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(CountLines("1-2"), 0);

    // Four days later the same titles are new notices.
    CItemArray* list = rig.m_doc->LoadContents2(Place(KIND_WEEKLY_NOTICES));
    for (int32_t i = 1; i < list->GetCount(); ++i)
        list->SetTime(i, SubtractDays(list->GetTime(i), 4));
    rig.m_doc->ReleaseContents(list);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE).size(), 4u);
}

TEST_F(MailPatrol, ALostLineInTheSendRecordOrTheWeeklyNoticesKeepsWhatWasStored)
{
    // The mail read before the send record stays read and stored.
    mailbox->Add(Mail("ID000001", "before the record"));
    mailbox->AddSent({"12/20", "", "KV000002", "相手", "送った"});
    FetchSendRecord();
    host->Knobs().DropOnLine("SDL");
    EXPECT_EQ(RunPatrol(), PATROL_CONNECT_FAILED);
    Reopen();
    const std::vector<Entry> mails = Mails();
    ASSERT_FALSE(mails.empty());
    EXPECT_NE(mails.back().body.find(S("before the record の本文です。")), std::string::npos);
    EXPECT_EQ(mails.back().item.m_nReserve, -1);

    // Weekly notices: listed, then the line goes while they are read; the list
    // stays and the notices stay reserved for the next patrol.
    banner.newMail = 0;
    world.weeklyAtLogin = true;
    world.weekly = {{"ひとつめ"}, {"ふたつめ"}};
    RestartHost();
    host->Knobs().DropOnLine("1-2");
    EXPECT_EQ(RunPatrol(), PATROL_CONNECT_FAILED);
    Reopen();
    const std::vector<Entry> notices = Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE);
    ASSERT_EQ(notices.size(), 2u);
    for (const Entry& e : notices)
        EXPECT_EQ(e.item.m_nReserve, ENTRY_RSV_READ) << e.item.m_szTitle;
}

TEST_F(MailPatrol, UnreadWeeklyNoticesAreFetchedAtTheirPlaceAndAListWithThePromptTextKeepsItsLastLine)
{
    banner.newMail = 0;
    world.weeklyPromptText = true;  // the list ends with the prompt's text right after its last line
    world.weekly = {{"ひとつめ"}, {"ふたつめ"}};
    RestartHost();
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    const int32_t weekly = tree.FindByKind(KIND_WEEKLY_NOTICES);
    tree.SetItemFlags(weekly, 0x10000000u, 0x10000000u);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("GO NEW"), 1);
    const std::vector<Entry> notices = Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].item.m_szTitle, S("ふたつめ"));
    EXPECT_EQ(CountLines("1-2"), 1);
    EXPECT_EQ(tree.GetFlags(weekly) & 0x10000000u, 0u);
}

TEST_F(MailPatrol, AnEmptyWeeklyNoticeAreaIsUnreachableAndThePatrolGoesOn)
{
    banner.newMail = 0;
    RestartHost();  // no notices: "－現在情報はありません－"
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    tree.SetItemFlags(tree.FindByKind(KIND_WEEKLY_NOTICES), 0x10000000u, 0x10000000u);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("GO NEW"), 1);
    EXPECT_EQ(CountLines("BYE"), 1);
    EXPECT_TRUE(Entries(KIND_WEEKLY_NOTICES, KIND_MESSAGE).empty());
}

// With the program's receive path the host's ENQ starts the document's own
// transfer: a binary mail lands in the download folder and its entry names the
// file; a MIME mail is filed as the entry's body and its file goes again.
class MailTransfer : public MailPatrol {
protected:
    void RunTransfers(CHostTranscript& transcript);
};

TEST_F(MailTransfer, BinaryAndMimeMailsOverTelnet)
{
    RunTransfers(host->Transcript());
}

TEST_F(MailTransfer, BinaryAndMimeMailsOverTheModem)
{
    CHostScenario sc = CHostScenario::Standard();
    sc.banner = banner;
    AddMailService(sc, mailbox);
    AddPlaces(sc, world);
    CModemHost modem(std::move(sc));
    GetConnectionSettings().GetList().RemoveAll();
    rig.AddModemAccessPoint(modem.SlavePath(), "Tokyo", "0312345678");
    RunTransfers(modem.Transcript());
    rig.m_doc->HangUp(true);  // the reader lets go of the pty before the modem goes
}

void MailTransfer::RunTransfers(CHostTranscript& transcript)
{
    InstallReceivePath(*rig.m_doc);
    ASSERT_NE(GetPatrolTransfer(), nullptr);
    HostMail binary = Mail("ID000002", "binary file", 'B');
    binary.file = RandomBytes(5000, 42);
    binary.size = binary.file.size();
    mailbox->Add(binary);
    HostMail mime = Mail("ID000003", "mime", 'M');
    mime.file = S("From: Hanako <hanako@example.com>\r\nSubject: MIME mail\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\nthe body of the MIME mail\r\n");
    mime.size = mime.file.size();
    mailbox->Add(mime);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<std::string> lines = transcript.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DOW ID000002 PROT:BPL"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DOW ID000003 PROT:BPL"), 1);
    int seen = 0;
    for (const Entry& e : Mails()) {
        if (std::strcmp(e.item.m_szID, "ID000002") == 0) {
            ++seen;
            EXPECT_EQ(e.item.m_strPath.rfind(rig.m_doc->m_szDownPath, 0), 0u) << e.item.m_strPath;
            EXPECT_TRUE(ReadWholeFile(e.item.m_strPath) == binary.file) << "the downloaded file differs";
            EXPECT_EQ(e.item.m_nReserve, -1);
        } else if (std::strcmp(e.item.m_szID, "ID000003") == 0) {
            ++seen;
            EXPECT_NE(e.body.find("the body of the MIME mail"), std::string::npos) << e.body;
            EXPECT_EQ(e.item.m_nReserve, -1);
        }
    }
    EXPECT_EQ(seen, 2);
}

}  // namespace

namespace {

// A transfer the host gives up (its failure packet), or one on a line slower
// than the member's receive time-out: a binary mail is never lost, the host is
// told to keep it, and the patrol ends with the status of work left undone; the
// transfer's own time-out, not the patrol's, watches a slow line.
struct TransferCase {
    const char* name;
    int abortAfter;          // the host's failure packet after this many data packets
    uint32_t bitsPerSecond;  // the line's pace, 10 bits a byte
    int32_t result;
};

class MailTransferEnd : public MailTransfer, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(MailTransferEnd, TheMailIsKeptUntilItsFileHasCome)
{
    constexpr uint32_t IDS_STEP_FAILED = 30320;
    const TransferCase& c = GetParam();
    InstallReceivePath(*rig.m_doc);
    rig.Block().m_dwTimeout = 3000;
    HostMail binary = Mail("ID000002", "binary file", 'B');
    binary.file = RandomBytes(2400, 5);
    binary.size = binary.file.size();
    mailbox->Add(binary);
    BPlusPeerOptions transfer;
    transfer.faults.abortAfter = c.abortAfter;
    transfer.bitsPerSecond = c.bitsPerSecond;
    host->Knobs().SetTransfer(transfer);
    // On a slow line the transfer starts a while after the patrol began to
    // wait for the host's answer.
    if (c.bitsPerSecond != 0)
        host->Knobs().SetAnswerDelay(300);
    ASSERT_EQ(RunPatrol(), c.result);
    ASSERT_EQ(mailbox->Mails().size(), 1u);
    const bool failed = c.result != PATROL_OK;
    if (failed)
        EXPECT_FALSE(mailbox->Mails()[0].deleted) << "the host keeps the mail";
    EXPECT_EQ(rig.HasEvent(IDS_STEP_FAILED), failed);
    EXPECT_EQ(CountLines("BYE"), 1) << "the goodbye comes after the transfer, not inside it";
    const Entry* mail = nullptr;
    const std::vector<Entry> mails = Mails();
    for (const Entry& e : mails)
        if (std::strcmp(e.item.m_szID, "ID000002") == 0)
            mail = &e;
    ASSERT_NE(mail, nullptr);
    if (failed) {
        EXPECT_EQ(mail->item.m_nReserve, ENTRY_RSV_DOWNLOAD) << "fetched again next time";
        EXPECT_NE(Place(KIND_RECEIVED_MAIL_FOLDER)->m_dwFlags & PLACE_HAS_RESERVED, 0u);
        // The next patrol, on a sound line, fetches it.
        host->Knobs().SetTransfer({});
        ASSERT_EQ(RunPatrol(), PATROL_OK);
        for (const Entry& e : Mails())
            if (std::strcmp(e.item.m_szID, "ID000002") == 0)
                EXPECT_TRUE(ReadWholeFile(e.item.m_strPath) == binary.file) << "the file of the second patrol";
    } else {
        EXPECT_EQ(mail->item.m_nReserve, -1);
        EXPECT_TRUE(ReadWholeFile(mail->item.m_strPath) == binary.file) << "the file over the slow line";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MailTransferEnd,
                         ::testing::Values(TransferCase{"AbortedByTheHost", 1, 0, PATROL_WORK_FAILED},
                                           // About 350 bytes a second: longer than the time-out.
                                           TransferCase{"SlowerThanTheTimeout", -1, 3500, PATROL_OK}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
