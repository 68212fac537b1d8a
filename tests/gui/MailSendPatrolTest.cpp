// Whole patrols that send the member's reserved mail to the test host: text
// mail, forwards and files sent as binary mail (B-Plus uploads) over loopback
// telnet and the pseudo-terminal modem line, the host's questions in their
// forms (absence notices, refused recipients, the host's recipient limit, a
// forum's address), the long-mail announcement, and a line lost or a patrol
// cancelled in the middle of a send. The patrol's requests go through the
// program's main window, as in the program.

#include "LoopbackAccessPoint.h"
#include "ShellPatrolRig.h"
#include "common/RandomBytes.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "mailtext/ComDoc.h"
#include "mailtext/MimeMailWriter.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/DocConnection.h"
#include "patrol/MailReceive.h"
#include "patrol/MailSend.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReceivePath.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"
#include "testhost/HostMailService.h"
#include "testhost/HostPlaces.h"
#include "testhost/ModemHost.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The tests find event log entries by these numbers through HasEvent, EventIds and Logged, so they
// must equal the ids the program logs. A number that no longer matches still compiles: a count
// then comes out zero, and a check that nothing was logged passes without testing anything.
constexpr uint32_t IDS_NOT_ALL_SENT = 28696;
constexpr uint32_t IDS_NOT_SENT = 28719;
constexpr uint32_t IDS_RECIPIENT_REFUSED = 30324;
constexpr uint32_t IDS_HOST_ANSWER = 30325;
const char kUser[] = "KAV00001";
constexpr int32_t PLACE_OUTBOX = 3;  // the default tree's sent-mail folder

// The document and the host's records are compared in code page 932, while the literals here are
// UTF-8, so expected Japanese text is converted first. The strings given to AddMember and
// HostMail, and the text read back from Python, stay in UTF-8.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// ------------------------------------------------------------------ the host's questions

struct KeywordCase {
    const char* name;
    std::string text;
    // Passed on as the second argument of QuestionKeyword. It lets a forum's question be
    // recognised by its first line instead of the line just above the choices.
    bool firstLine;
    std::string keyword;
};

TEST(MailQuestions, TheKeywordOfEachFormOfQuestion)
{
    // The keyword is the first two double-byte characters of the chosen line, four bytes in code
    // page 932, so "ab" gives none. A last line that begins with a space continues the one above
    // it: "相手 さん宛", "確認します", " (1:はい 2:いいえ)" gives 確認. With firstLine set the three-line forum
    // text gives its first line, 確認, and without it シス from the line above the choices. A text of
    // two lines still gives its last line, 送信, even with firstLine set.
    const KeywordCase cases[] = {
        {"right after the echo", "\n" + S("宛先") + "\r", false, S("宛先")},
        {"a line of its own", "\n\r\n" + S("宛先ID（改行のみで終了）") + "\r", false, S("宛先")},
        {"a choice continued", "\nKAV00002 " + S("相手 さん宛\r\n確認します\r\n (1:はい 2:いいえ)") + "\r", false, S("確認")},
        {"a last line too short", "\n" + S("前の行\r\n") + "ab\r", false, ""},
        {"a forum's first line", "\n" + S("確認　フォーラム\r\nシスオペ：管理人\r\n (1:はい 2:いいえ)") + "\r", true, S("確認")},
        {"a forum's form without the rule", "\n" + S("確認　フォーラム\r\nシスオペ：管理人\r\n (1:はい 2:いいえ)") + "\r", false,
         S("シス")},
        {"one line feed keeps the last line", "\n" + S("前\r\n送信します") + "\r", true, S("送信")},
    };
    for (const KeywordCase& c : cases)
        EXPECT_EQ(CMailSend::QuestionKeyword(c.text, c.firstLine), c.keyword) << c.name;
    // The two texts differ only in the id before the notice: KAV00003 has eight characters and
    // KV00003 has seven, which moves 不在通知 one byte forward. The second is therefore not taken for
    // a notice.
    EXPECT_TRUE(CMailSend::IsAbsenceNotice("\nKAV00003" + S("不在通知：旅行中です\r\n")));
    EXPECT_FALSE(CMailSend::IsAbsenceNotice("\nKV00003" + S("不在通知：旅行中です\r\n")));
}

TEST(MailQuestions, TheServicesOwnDomainIsCutWithNewmail)
{
    // With the flag set, the domain is compared without regard to case, cut off, and the id put in
    // capitals: kav00004@KAVEX-serve.example becomes KAV00004. Another domain, a name with no @
    // sign, or the flag off leaves the address exactly as it was given.
    EXPECT_EQ(CMailSend::HostRecipient("kav00004@KAVEX-serve.example", true, "kavex-serve.example"), "KAV00004");
    EXPECT_EQ(CMailSend::HostRecipient("taro@example.com", true, "kavex-serve.example"), "taro@example.com");
    EXPECT_EQ(CMailSend::HostRecipient("kav00004@kavex-serve.example", false, "kavex-serve.example"),
              "kav00004@kavex-serve.example");
    EXPECT_EQ(CMailSend::HostRecipient("a.b.c.de", true, "kavex-serve.example"), "a.b.c.de");
}

// ------------------------------------------------------------------ whole patrols

enum class Line { Telnet, Modem };

// A test starts a host, puts reserved entries in the outbox, runs a patrol and then compares two
// sides: what the mailbox recorded as Outgoing, and what became of the entry, read again through
// Find. The mailbox belongs to the fixture and not to the host, so mails and records live on when
// StartHost puts another host on the line.
class MailSendPatrol : public ::testing::Test {
protected:
    void SetUp() override
    {
        CComDoc::InstallMaker();
        root = PatrolRig::MakeDataRoot("mailsend");
        ASSERT_FALSE(root.empty());
        // KAV00002 and KAV00004 take mail silently, while KAV00003 has an absence text, so a mail
        // to it brings back a notice that is filed under the sent entry. KAV00008 and KAV00009 are
        // left out on purpose: the tests use them as recipients the host refuses.
        mailbox->AddMember({"KAV00002", "相手二", {}});
        mailbox->AddMember({"KAV00003", "相手三", {"旅行中です。", "１月５日に戻ります。"}});
        mailbox->AddMember({"KAV00004", "相手四", {}});
        ASSERT_TRUE(rig.OpenMember(root, kUser));
        folder = root + "/" + kUser + "/";
        HostSessionBlock& block = rig.Block();
        block.m_dwIdleTime = 120;
        block.m_dwTimeout = 8000;
        // Set to a known state, because it decides how Internet addresses are given to the host.
        // RecipientsInEveryFormTheHostAnswers switches it for each of its cases.
        rig.m_doc->m_bMailByNewmail = false;
        InstallReceivePath(*rig.m_doc);
        // Three seconds for a packet and for a command keep a single wait of a broken transfer far
        // below the 60 and 90 seconds the tests allow a patrol to end.
        GetDocConnection(*rig.m_doc).GetBinaryTransfer().m_nPacketTimeoutMs = 3000;
        GetDocConnection(*rig.m_doc).GetBinaryTransfer().m_nCommandTimeoutMs = 3000;
    }

    // The order matters: the line is hung up while the modem still exists, and the host goes after
    // the member's document is closed. The connection list, the password and the patrol transfer
    // are shared by the whole process, so they are cleared here or the next test would start with
    // them.
    void TearDown() override
    {
        if (modem)
            rig.m_doc->HangUp(true);
        modem.reset();
        SetPatrolTransfer(nullptr);
        rig.CloseMember();
        GetConnectionSettings().GetList().RemoveAll();
        GetApp().ClearPassword();
        host.reset();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    CHostScenario Scenario()
    {
        CHostScenario sc = CHostScenario::Standard();
        // The banner's counts are taken from the mailbox at the moment the host is built. A mail
        // added after StartHost is not in them, so tests that need a received mail add it first.
        // Several mails still count as 1.
        sc.banner.newMail = mailbox->Mails().empty() ? 0 : 1;
        sc.banner.unreadMail = sc.banner.newMail;
        AddMailService(sc, mailbox);
        AddPlaces(sc, world);
        return sc;
    }

    // A fresh host on the line (the knobs of the last one are gone).
    void StartHost(Line line = Line::Telnet)
    {
        if (modem)
            rig.m_doc->HangUp(true);  // the reader lets go of the pty before the modem goes
        modem.reset();
        // Both hosts are dropped before one is made, so just one of the two pointers is set
        // afterwards. Transcript and Knobs choose between them on that ground.
        host.reset();
        // The last host's port or pseudo-terminal path means nothing to the new one. Emptying the
        // list leaves the patrol no other access point to dial than the one added below.
        GetConnectionSettings().GetList().RemoveAll();
        if (line == Line::Telnet) {
            host = std::make_unique<CTelnetHost>(Scenario());
            UseOnlyLoopbackAccessPoint(host->Port());
        } else {
            modem = std::make_unique<CModemHost>(Scenario());
            rig.AddModemAccessPoint(modem->SlavePath(), "Tokyo", "0312345678");
        }
    }

    // StartHost must have run before this or Knobs is called, since with neither host set the
    // modem pointer is null. The reference belongs to the present host: after another StartHost it
    // is dangling and the transcript begins anew.
    CHostTranscript& Transcript() { return host ? host->Transcript() : modem->Transcript(); }
    CHostKnobs& Knobs() { return host ? host->Knobs() : modem->Knobs(); }

    // withoutChecks: the patrol starts as if the checks before it had passed,
    // with the long-mail state as the test left it.
    int32_t RunPatrol(bool withoutChecks = false)
    {
        if (withoutChecks)
            GetDocConnection(*rig.m_doc).StartAutoPatrol();
        else
            rig.m_doc->StartPatrolIfIdle();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one. After a failure here the last patrol's result is
        // still returned, and the caller's own check follows.
        EXPECT_TRUE(rig.m_doc->HasPatrolThread());
        EXPECT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        // Raised by hand after each patrol. The cut test, which waits for its patrols itself, has
        // to do the same.
        ++rig.m_doc->m_nPatrol;
        return rig.m_doc->GetLastPatrolResult();
    }

    CItem* Outbox() { return rig.m_doc->GetItem(PLACE_OUTBOX); }

    // A reserved text mail in the outbox with its composed lines; its uid.
    uint32_t AddTextMail(const std::string& title, const std::string& to, const std::vector<std::string>& lines,
                         uint32_t flags = 0)
    {
        // NewMail gives the entry's index in the outbox. Zero is not a valid result, as the mails
        // start at index 1, which is also where Find begins its loop. The entry is then reached by
        // loading the folder's contents, and each load is paired with a ReleaseContents.
        const int32_t i = rig.m_doc->NewMail(false, to, S(title), PLACE_OUTBOX);
        EXPECT_GT(i, 0);
        CItemArray* list = rig.m_doc->LoadContents2(Outbox());
        CItem& e = *list->GetItem(i);
        WriteText(e, lines);
        e.m_dwFlags |= flags;
        e.m_szName[0] = '\0';
        list->SetReservationId(i, ENTRY_RSV_MAIL);
        // Read before the list is released, because e refers into it. Callers get the unique id
        // and not the index, since notices are filed in the same list and an index is no lasting
        // name for an entry.
        const uint32_t uid = e.m_nUID;
        rig.m_doc->ReleaseContents(list);
        return uid;
    }

    uint32_t AddBinaryMail(const std::string& title, const std::string& to, const std::string& bytes)
    {
        // The counter makes the names predictable: the first three files of a test are up-0.bin,
        // up-1.bin and up-2.bin. SendsAllKinds counts on the last of these when it looks for the
        // name in the host's transcript.
        const std::string path = folder + "up-" + std::to_string(files++) + ".bin";
        // The temporary stream is closed at the end of this statement, so all bytes are on disk
        // before a patrol can open the file. An empty string still creates a file, which the
        // zero-byte upload needs.
        std::ofstream(path, std::ios::binary) << bytes;
        const int32_t i = rig.m_doc->NewMail(true, to, S(title), PLACE_OUTBOX);
        EXPECT_GT(i, 0);
        CItemArray* list = rig.m_doc->LoadContents2(Outbox());
        CItem& e = *list->GetItem(i);
        e.m_strPath = path;
        e.m_dwFlags |= SEND_TYPE_BIN;
        list->SetReservationId(i, ENTRY_RSV_MAIL);
        const uint32_t uid = e.m_nUID;
        rig.m_doc->ReleaseContents(list);
        return uid;
    }

    // A forward of the received mail with this identifier (received by a patrol before).
    uint32_t AddForward(const std::string& id, const std::string& to, const std::vector<std::string>& lines,
                        uint32_t flags = 0)
    {
        const int32_t place = rig.m_doc->GetPlaceTree()->FindByKind(KIND_RECEIVED_MAIL_FOLDER);
        CItemArray* received = rig.m_doc->LoadContents2(rig.m_doc->GetItem(place));
        // The lookup goes by the host's identifier, so the mail must have been received by an
        // earlier patrol and must still have its identifier. MarkGone erases it, and therefore a
        // test calls AddForward first.
        const int32_t mail = received->FindByIDField(id.c_str());
        EXPECT_GT(mail, 0) << id;
        rig.m_doc->ReleaseContents(received);
        const int32_t i = rig.m_doc->NewForwardMail(place, mail);
        EXPECT_GT(i, 0);
        CItemArray* list = rig.m_doc->LoadContents2(Outbox());
        CItem& e = *list->GetItem(i);
        // NewForwardMail is given no recipients, so they are written into the entry here. NewMail
        // takes them as an argument in the other two helpers.
        e.m_strText = to;
        e.m_dwFlags |= flags;
        e.m_szName[0] = '\0';
        WriteText(e, lines);
        list->SetReservationId(i, ENTRY_RSV_MAIL);
        const uint32_t uid = e.m_nUID;
        rig.m_doc->ReleaseContents(list);
        return uid;
    }

    // The host no longer has the received mail (the member took it elsewhere).
    void MarkGone(const std::string& id)
    {
        CItemArray* received =
            rig.m_doc->LoadContents2(rig.m_doc->GetItem(rig.m_doc->GetPlaceTree()->FindByKind(KIND_RECEIVED_MAIL_FOLDER)));
        const int32_t mail = received->FindByIDField(id.c_str());
        EXPECT_GT(mail, 0) << id;
        if (mail > 0) {
            // The document's side of the loss: the flag is set and the identifier emptied, so the
            // mail can no longer be named to the host. The list is marked as changed because the
            // identifier is written directly into the entry.
            received->SetItemFlags(mail, MAIL_GONE, MAIL_GONE);
            received->GetItem(mail)->m_szID[0] = '\0';
            received->m_bModified = 1;
        }
        rig.m_doc->ReleaseContents(received);
        // The host's side of the loss. It removes all received mails, not just this one, so a test
        // with several would lose the others too.
        mailbox->ClearMails();
    }

    void WriteText(CItem& e, const std::vector<std::string>& lines)
    {
        char name[32];
        // The composed text lies in a file named after the entry's number: entry 12 has
        // ~C000012.MSG. The program finds the text by this name alone, as the path is not stored
        // in the entry here.
        std::snprintf(name, sizeof name, "~C%06d.MSG", e.m_nNumber);
        std::string text;
        for (const std::string& l : lines)
            text += S(l) + "\n";
        // The lines are joined by line feeds with none after the last, so two lines become "a\nb".
        // With no lines there is nothing to remove, and pop_back on an empty string would be
        // undefined.
        if (!text.empty())
            text.pop_back();
        std::ofstream(folder + name, std::ios::binary) << text;
        e.m_nTemplate = -1;
        // For a mail to be sent this field holds the number of composed lines. The subject is not
        // counted, which is why the long-mail cases come out differently when the checks before
        // the patrol run.
        e.m_nNew = static_cast<int32_t>(lines.size());
    }

    // Copies, so that a test can look at them after the list is released. The children are the
    // entries filed directly under the mail, such as absence notices.
    struct Entry {
        CItem item;
        std::string body;
        std::vector<CItem> children;
    };
    Entry Find(uint32_t uid)
    {
        Entry out;
        CItemArray* list = rig.m_doc->LoadContents2(Outbox());
        const int32_t i = list->FindByUniqueID(uid);
        EXPECT_GT(i, 0);
        if (i > 0) {
            out.item = CItem(*list->GetItem(i), 0xFFFFFFFFu);
            out.body = list->ReadBody(i);
            // Children name their parent by its index in the same list, so the comparison with i
            // holds only while the list stays loaded. Entry 0 is left out, being no mail.
            for (int32_t k = 1; k < list->GetCount(); ++k)
                if (list->GetItem(k)->m_nParent == i)
                    out.children.push_back(CItem(*list->GetItem(k), 0xFFFFFFFFu));
            // Overwrites the copy's path field, not the stored entry. The body has to be read now,
            // by the child's unique id, as the list is released right after.
            for (CItem& c : out.children)
                c.m_strPath = list->ReadBody(list->FindByUniqueID(c.m_nUID));  // the notice's text, for the test
        }
        rig.m_doc->ReleaseContents(list);
        return out;
    }

    // The command tells how a mail went out: COM for new text, FOR for a forward, UPL for an
    // upload and SYM for mail to a forum's sysop. The records add up over all patrols of a test,
    // so an expected size is a total and not the result of the last patrol.
    std::vector<HostOutgoing> Sent(const std::string& command) const
    {
        std::vector<HostOutgoing> out;
        for (const HostOutgoing& o : mailbox->Outgoing())
            if (o.command == command)
                out.push_back(o);
        return out;
    }

    // Compares only the start of each line, so a short prefix also counts longer lines that begin
    // with it. The count covers what came since the transcript was last cleared or the host
    // started, so tests clear it before counting a second patrol.
    int CountLines(const std::string& prefix)
    {
        const std::vector<std::string> lines = Transcript().Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    void SendsAllKinds(Line line);

    ShellPatrolRig rig;
    std::string root;
    std::string folder;
    int files = 0;
    HostWorld world;
    // Shared with each host that StartHost builds. Recorded mails and writing rules therefore
    // survive a change of host, while the knobs and the transcript, which belong to the host, do
    // not.
    std::shared_ptr<CHostMailbox> mailbox = std::make_shared<CHostMailbox>();
    std::unique_ptr<CTelnetHost> host;
    std::unique_ptr<CModemHost> modem;
};

HostMail Received(const std::string& id, const std::string& subject)
{
    HostMail m;
    m.id = id;
    m.senderName = "差出人";
    m.senderId = "KV000005";
    m.subject = subject;
    m.body = {"回送される本文です。"};
    return m;
}

void MailSendPatrol::SendsAllKinds(Line line)
{
    mailbox->Add(Received("ID000001", "回送するメール"));
    StartHost(line);
    ASSERT_EQ(RunPatrol(), PATROL_OK);  // the mail to forward arrives

    const uint32_t text = AddTextMail("こんにちは", "KAV00002,KAV00003", {"一行目です。", "二行目です。"});
    const uint32_t fwd = AddForward("ID000001", "KAV00002", {"回送します。"});
    // The sizes cover the edges of the block transfer: no data at all, exactly one block of 1024
    // bytes, and 10000 bytes, which is nine full blocks and a last one of 784 that the receiver
    // must cut to its true length.
    const std::string blockBytes = RandomBytes(1024, 7);
    const std::string manyBytes = RandomBytes(10000, 8);
    const uint32_t empty = AddBinaryMail("空のファイル", "KAV00002", "");
    const uint32_t one = AddBinaryMail("一ブロック", "KAV00002", blockBytes);
    const uint32_t many = AddBinaryMail("多くのブロック", "KAV00002,KAV00003", manyBytes);
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    const std::vector<HostOutgoing> com = Sent("COM");
    ASSERT_EQ(com.size(), 1u);
    EXPECT_EQ(com[0].subject, S("こんにちは"));
    EXPECT_EQ(com[0].body, (std::vector<std::string>{S("一行目です。"), S("二行目です。")}));
    EXPECT_EQ(com[0].recipients, (std::vector<std::string>{"KAV00002", "KAV00003"}));
    const std::vector<HostOutgoing> forwards = Sent("FOR");
    ASSERT_EQ(forwards.size(), 1u);
    EXPECT_EQ(forwards[0].forwardOf, "ID000001");
    EXPECT_EQ(forwards[0].body, std::vector<std::string>{S("回送します。")});
    EXPECT_EQ(forwards[0].recipients, std::vector<std::string>{"KAV00002"});
    const std::vector<HostOutgoing> uploads = Sent("UPL");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].file.size(), 0u);
    // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not thousands
    // of random bytes.
    EXPECT_TRUE(uploads[1].file == blockBytes) << "one block differs";
    EXPECT_TRUE(uploads[2].file == manyBytes) << "many blocks differ";
    EXPECT_EQ(CountLines("up-2.bin"), 1) << "the host is given the file's own name";
    EXPECT_EQ(CountLines(folder), 0) << "never where it lies here";
    EXPECT_EQ(uploads[2].type, "BIN");
    EXPECT_EQ(uploads[2].subject, S("多くのブロック"));
    EXPECT_EQ(uploads[2].recipients, (std::vector<std::string>{"KAV00002", "KAV00003"}));

    const Entry sentText = Find(text);
    EXPECT_EQ(sentText.item.m_nKind, KIND_SENT_MAIL);
    EXPECT_EQ(sentText.item.m_nReserve, -1);
    EXPECT_NE(sentText.item.m_dwFlags & ITEM_READ, 0u);
    EXPECT_EQ(sentText.item.m_dwFlags & SEND_NOT_ALL_RECIPIENTS, 0u);
    EXPECT_EQ(sentText.item.m_nNew, 2);
    // The composed file has line feeds and none after the last line, while the filed copy has a CR
    // LF after each line. The two are therefore not byte for byte the same.
    EXPECT_EQ(sentText.body, S("一行目です。\r\n二行目です。\r\n")) << "the sent copy";
    ASSERT_EQ(sentText.children.size(), 1u) << "the absence notice of KAV00003";
    EXPECT_EQ(sentText.children[0].m_nKind, KIND_ABSENCE_NOTICE);
    EXPECT_STREQ(sentText.children[0].m_szTitle, S("不在通知").c_str());
    EXPECT_EQ(sentText.children[0].m_nNew, 2);
    EXPECT_EQ(sentText.children[0].m_strPath, "KAV00003" + S("不在通知：旅行中です。\r\n１月５日に戻ります。\r\n"));
    EXPECT_EQ(Find(fwd).item.m_nKind, KIND_SENT_MAIL_2);
    for (uint32_t uid : {empty, one, many}) {
        // This is the kind a plain binary mail gets once it is sent, whatever the name suggests:
        // nothing was forwarded here. Before sending it is KIND_BINARY_MAIL.
        EXPECT_EQ(Find(uid).item.m_nKind, KIND_FORWARDED_BINARY_MAIL);
        EXPECT_EQ(Find(uid).item.m_nReserve, -1);
    }
    EXPECT_EQ(Find(many).children.size(), 1u) << "the absence notice under the binary mail";
    // The folder's flag must go with its last reservation. The cut test checks the opposite, that
    // the flag stays while a mail is still reserved.
    EXPECT_EQ(Outbox()->m_dwFlags & PLACE_HAS_RESERVED, 0u);

    // A patrol later sends nothing again.
    Transcript().Clear();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // One COM, one FOR and three UPL from the patrol before. The total must not grow, and the zero
    // counts below show that the commands were not even tried.
    EXPECT_EQ(mailbox->Outgoing().size(), 5u);
    EXPECT_EQ(CountLines("COM"), 0);
    EXPECT_EQ(CountLines("FOR "), 0);
    EXPECT_EQ(CountLines("UPL "), 0);
}

TEST_F(MailSendPatrol, TextForwardAndBinaryMailsOverTelnet)
{
    SendsAllKinds(Line::Telnet);
}

TEST_F(MailSendPatrol, TextForwardAndBinaryMailsOverTheModem)
{
    SendsAllKinds(Line::Modem);
}

struct RecipientCase {
    const char* name;
    std::string to;
    bool newmail;
    // How many recipients the host asks for before it stops. A value of 10 keeps the limit out of
    // the way; with 2 and three recipients, the third is added through one "EDI" command, and the
    // host still records a single mail with all three.
    size_t hostLimit;
    std::vector<std::string> taken;  // by the host, in order
    bool notAll;                     // the entry is flagged and 28696 logged
    int edits;                       // "EDI" commands
};

TEST_F(MailSendPatrol, RecipientsInEveryFormTheHostAnswers)
{
    const RecipientCase cases[] = {
        {"one refused", "KAV00002,KAV00009,KAV00003", false, 10, {"KAV00002", "KAV00003"}, true, 0},
        {"the host stops asking", "KAV00002,KAV00003,KAV00004", false, 2, {"KAV00002", "KAV00003", "KAV00004"}, false, 1},
        {"a forum's address", "F12345,KAV00002", false, 10, {"F12345", "KAV00002"}, false, 0},
        // The host offers the second one for deletion; the member keeps it, and
        // an answer not confirmed counts as not taken.
        {"a recipient given twice", "KAV00002,KAV00002", false, 10, {"KAV00002"}, true, 0},
        {"an Internet address", "taro@example.com", false, 10, {"INET:taro@example.com"}, false, 0},
        {"the service's own domain with NEWMAIL", "kav00004@kavex-serve.example,hana@example.com", true, 10,
         {"KAV00004", "hana@example.com"}, false, 0},
    };
    StartHost();
    for (const RecipientCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostWritingRules rules;
        rules.maxRecipients = c.hostLimit;
        mailbox->SetRules(rules);
        rig.m_doc->m_bMailByNewmail = c.newmail;
        // One host, one mailbox and one event log serve all cases, so each case compares with the
        // counts taken before it. The rules are set again each time for the same reason.
        const size_t before = mailbox->Outgoing().size();
        const std::vector<uint32_t> events = rig.EventIds();
        const size_t notAllBefore = std::count(events.begin(), events.end(), IDS_NOT_ALL_SENT);
        Transcript().Clear();
        const uint32_t uid = AddTextMail(c.name, c.to, {"本文"});
        ASSERT_EQ(RunPatrol(), PATROL_OK);
        const std::vector<HostOutgoing> all = mailbox->Outgoing();
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back().recipients, c.taken);
        const Entry e = Find(uid);
        EXPECT_EQ(e.item.m_nKind, KIND_SENT_MAIL);
        EXPECT_EQ((e.item.m_dwFlags & SEND_NOT_ALL_RECIPIENTS) != 0, c.notAll);
        const std::vector<uint32_t> after = rig.EventIds();
        EXPECT_EQ(static_cast<size_t>(std::count(after.begin(), after.end(), IDS_NOT_ALL_SENT)) - notAllBefore,
                  c.notAll ? 1u : 0u);
        EXPECT_EQ(CountLines("EDI"), c.edits);
    }
}

// The event log's entries of the id, as their arguments.
std::vector<std::string> Logged(CKavDoc& doc, uint32_t id)
{
    std::vector<std::string> args;
    // Arguments are collected in the log's order with repeats kept, so comparing the whole vector
    // checks the number of entries and their order as well as the words.
    for (const CEventLogEntry& e : doc.GetEventLog().GetEntries())
        if (e.m_nId == id)
            args.push_back(e.m_strArg);
    return args;
}

TEST_F(MailSendPatrol, AMailTheHostTakesForNobodyStaysReservedWithTheHostsWords)
{
    StartHost();
    const uint32_t text = AddTextMail("誰にも届かない", "KAV00009", {"本文"});
    const uint32_t bin = AddBinaryMail("誰にも届かないファイル", "KAV00008,KAV00009", "bytes");
    // A mail refused for all its recipients does not make the patrol fail. The result stays
    // PATROL_OK, and the failure shows only in the log and in the reservation that remains.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(mailbox->Outgoing().empty());
    for (uint32_t uid : {text, bin}) {
        const Entry e = Find(uid);
        EXPECT_TRUE(e.item.m_nKind == KIND_MAIL_TO_SEND || e.item.m_nKind == KIND_BINARY_MAIL) << e.item.m_nKind;
        EXPECT_EQ(e.item.m_nReserve, ENTRY_RSV_MAIL);
    }
    EXPECT_EQ(Logged(*rig.m_doc, IDS_NOT_SENT),
              (std::vector<std::string>{S("誰にも届かない"), S("誰にも届かないファイル")}));
    const std::vector<std::string> words = Logged(*rig.m_doc, IDS_HOST_ANSWER);
    ASSERT_EQ(words.size(), 2u);
    // The host's messages for one mail are joined by a space in the order they came. With two
    // refused recipients that makes three parts: one for each recipient, then the one saying there
    // is no recipient at all.
    EXPECT_EQ(words[0], S("◆KAV00009 は登録されていません◆ ◆宛先がありません◆"));
    EXPECT_EQ(words[1], S("◆KAV00008 は登録されていません◆ ◆KAV00009 は登録されていません◆ ◆宛先がありません◆"));
    EXPECT_TRUE(Logged(*rig.m_doc, IDS_NOT_ALL_SENT).empty());

    // Partly refused: sent to the one the host took, and the refusal told.
    const uint32_t part = AddTextMail("一人には届く", "KAV00009,KAV00002", {"本文"});
    // The two mails from above are still reserved and come up again in this patrol. Only the new
    // one can succeed, so exactly one COM is expected.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Sent("COM").size(), 1u);
    EXPECT_EQ(Sent("COM")[0].recipients, std::vector<std::string>{"KAV00002"});
    EXPECT_EQ(Find(part).item.m_nKind, KIND_SENT_MAIL);
    EXPECT_NE(Find(part).item.m_dwFlags & SEND_NOT_ALL_RECIPIENTS, 0u);
    EXPECT_EQ(Logged(*rig.m_doc, IDS_NOT_ALL_SENT).size(), 1u);
    EXPECT_EQ(Logged(*rig.m_doc, IDS_RECIPIENT_REFUSED),
              std::vector<std::string>{S("\"一人には届く\" ◆KAV00009 は登録されていません◆")});
}

TEST_F(MailSendPatrol, AMailWhoseRecipientsDoNotResolveIsNotOffered)
{
    StartHost();
    rig.m_doc->m_bCheckMailIDs = true;
    const uint32_t uid = AddTextMail("宛先が変", "KV2", {"本文"});
    // The checks before the patrol refuse to start with it; the send does not
    // rely on them (the address book can change while a patrol runs).
    rig.m_doc->StartPatrolIfIdle();
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());
    // Started past the checks, the patrol has to find the bad recipient by itself. It leaves the
    // mail reserved, logs it and sends no command for it, and the result is still PATROL_OK.
    ASSERT_EQ(RunPatrol(true), PATROL_OK);
    EXPECT_EQ(CountLines("COM"), 0);
    EXPECT_TRUE(rig.HasEvent(IDS_NOT_SENT));
    EXPECT_EQ(Find(uid).item.m_nReserve, ENTRY_RSV_MAIL);
}

struct LongMailCase {
    const char* name;
    int lines;
    int32_t longMailState;  // as the checks before the patrol left it; -1: the checks run
    bool announced;
};

TEST_F(MailSendPatrol, LongMailsAreAnnouncedFirst)
{
    // More than 270 lines are announced. The send counts the body alone, so 271 is long and 270 is
    // not, even with the state left at 0. The checks add the subject: 270 + 1 = 271 is announced,
    // 269 + 1 = 270 is not. A state of 1 set beforehand forces the announcement even for 3 lines.
    const LongMailCase cases[] = {
        {"271 lines", 271, 0, true},
        {"270 lines", 270, 0, false},
        {"a longer one found before the patrol", 3, 1, true},
        // The checks count the subject line too.
        {"270 lines and the subject, through the checks", 270, -1, true},
        {"269 lines and the subject, through the checks", 269, -1, false},
    };
    StartHost();
    for (const LongMailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript().Clear();
        std::vector<std::string> lines(static_cast<size_t>(c.lines), "行");
        const uint32_t uid = AddTextMail(c.name, "KAV00002", lines);
        // The state is only preset for patrols that skip the checks, because the checks would work
        // it out anew. After the patrol it is 2 if the announcement was made and 0 if not.
        if (c.longMailState >= 0)
            rig.Block().m_nLongMail = c.longMailState;
        ASSERT_EQ(RunPatrol(c.longMailState >= 0), PATROL_OK);
        EXPECT_EQ(CountLines("MEXP"), c.announced ? 1 : 0);
        ASSERT_FALSE(mailbox->Outgoing().empty());
        EXPECT_EQ(mailbox->Outgoing().back().body.size(), static_cast<size_t>(c.lines));
        EXPECT_EQ(Find(uid).item.m_nKind, KIND_SENT_MAIL);
        EXPECT_EQ(rig.Block().m_nLongMail, c.announced ? 2 : 0);
    }
}

TEST_F(MailSendPatrol, AnUploadTheHostAbortsStaysReservedForTheNextPatrol)
{
    StartHost();
    HostWritingRules rules;
    rules.uploadAbortAfter = 1;
    mailbox->SetRules(rules);
    const std::string bytes = RandomBytes(5000, 3);
    const uint32_t bin = AddBinaryMail("中止される", "KAV00002", bytes);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Find(bin).item.m_nKind, KIND_BINARY_MAIL);
    EXPECT_EQ(Find(bin).item.m_nReserve, ENTRY_RSV_MAIL);
    EXPECT_TRUE(rig.HasEvent(IDS_NOT_SENT));
    EXPECT_TRUE(Sent("UPL").empty());

    // Default rules take the abort away. The entry itself is not touched in between, so the second
    // patrol works from the reservation the failed upload left behind.
    mailbox->SetRules({});
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Sent("UPL").size(), 1u);
    EXPECT_TRUE(Sent("UPL")[0].file == bytes);
    EXPECT_EQ(Find(bin).item.m_nKind, KIND_FORWARDED_BINARY_MAIL);
}

TEST_F(MailSendPatrol, AForwardOfAMailNoLongerOnTheHostCarriesItsText)
{
    mailbox->Add(Received("ID000001", "消えたメール"));
    StartHost();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // The forward is made before MarkGone, which erases the identifier it is looked up by.
    const uint32_t gone = AddForward("ID000001", "KAV00002", {"付け加えた文"});
    MarkGone("ID000001");
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostOutgoing> com = Sent("COM");
    ASSERT_EQ(com.size(), 1u);
    ASSERT_FALSE(com[0].body.empty());
    EXPECT_EQ(com[0].body.front(), S("付け加えた文"));
    EXPECT_NE(std::find(com[0].body.begin(), com[0].body.end(), S("回送される本文です。")), com[0].body.end())
        << "the received mail's stored text follows";
    EXPECT_TRUE(Sent("FOR").empty());
    const Entry e = Find(gone);
    EXPECT_EQ(e.item.m_nKind, KIND_SENT_MAIL_2);
    EXPECT_EQ(e.body, S("付け加えた文\r\n")) << "the copy holds the composed text only";
    // The line count is that of the whole message sent, the carried text included, although the
    // filed copy holds only the added line. The count and the body of such an entry therefore do
    // not agree.
    EXPECT_EQ(static_cast<size_t>(e.item.m_nNew), com[0].body.size());
}

// A forward of the MIME decision: while the host has the mail it goes with FOR
// as text (and keeps its composed text); once the mail is gone, the MIME
// message carries the mail's stored text behind its own headers.
TEST_F(MailSendPatrol, AForwardOfTheMimeDecisionOnAndOffTheHost)
{
    mailbox->Add(Received("ID000001", "MIMEで回送"));
    StartHost();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const uint32_t onHost = AddForward("ID000001", "KAV00002", {"そのまま"}, SEND_FORWARD_MIME);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ASSERT_EQ(Sent("FOR").size(), 1u);
    const Entry sent = Find(onHost);
    EXPECT_EQ(sent.item.m_nKind, KIND_SENT_MAIL_2);
    // With the MIME decision no copy is filed even when the mail went out as plain text through
    // FOR, so the line count is 0 and the composed file is left as the only record of what was
    // written.
    EXPECT_EQ(sent.item.m_nNew, 0);
    char name[32];
    std::snprintf(name, sizeof name, "~C%06d.MSG", sent.item.m_nNumber);
    EXPECT_TRUE(std::filesystem::exists(folder + name)) << "the composed text stays";

    const uint32_t gone = AddForward("ID000001", "KAV00002", {"消えた後"}, SEND_FORWARD_MIME);
    MarkGone("ID000001");
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostOutgoing> up = Sent("UPL");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, "MIM");
    EXPECT_EQ(up[0].recipients, std::vector<std::string>{"KAV00002"});
    EXPECT_NE(up[0].file.find(S("回送される本文です。")), std::string::npos) << "the forwarded mail's text";
    EXPECT_EQ(up[0].file.find("Mime-Version"), std::string::npos) << "a forward has its three headers only";
    const Entry e = Find(gone);
    EXPECT_EQ(e.item.m_nKind, KIND_SENT_MAIL_2);
    EXPECT_EQ(e.item.m_nReserve, -1);
    EXPECT_EQ(e.item.m_nNew, 0);
    EXPECT_EQ(e.item.m_nLength, 0) << "nothing is filed";
}

TEST_F(MailSendPatrol, AForwardWhoseMailTheHostLostSinceItsListGoesAsANewMail)
{
    mailbox->Add(Received("ID000001", "消されたメール"));
    StartHost();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const uint32_t fwd = AddForward("ID000001", "KAV00002", {"付け加えた文"});
    // Unlike MarkGone, this leaves the received entry's flag and identifier as they were. The
    // patrol therefore tries FOR first, and only after the host's refusal sends the text as a new
    // mail with COM.
    mailbox->ClearMails();  // the list of this document still has it on the host
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountLines("FOR ID000001"), 1);
    const std::vector<HostOutgoing> com = Sent("COM");
    ASSERT_EQ(com.size(), 1u);
    EXPECT_NE(std::find(com[0].body.begin(), com[0].body.end(), S("回送される本文です。")), com[0].body.end());
    EXPECT_EQ(Find(fwd).item.m_nKind, KIND_SENT_MAIL_2);
}

TEST_F(MailSendPatrol, AForwardWithoutASubjectLineTakesTheHostsSubject)
{
    mailbox->Add(Received("ID000001", "元のメール"));
    StartHost();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    AddForward("ID000001", "KAV00002", {"本文"}, SEND_NO_SUBJECT);
    Transcript().Clear();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // No subject line may go out at all. The host then records its own title for an untitled mail,
    // which shows that its question was answered with an empty line and not skipped.
    EXPECT_EQ(CountLines("SUB:"), 0);
    const std::vector<HostOutgoing> forwards = Sent("FOR");
    ASSERT_EQ(forwards.size(), 1u);
    EXPECT_EQ(forwards[0].subject, S("（無題）")) << "the subject question answered with an empty line";
}

// What Python's email package reads in a MIME mail: the decoded subject, the
// To field, the text part (ISO-2022-JP) and each attachment's name and bytes
// (hex), one per line, in UTF-8.
std::string ReadWithPython(const std::string& mail, const std::string& folder)
{
    const std::string file = folder + "mime-check.eml";
    std::ofstream(file, std::ios::binary) << mail;
    const std::string script = folder + "mime-check.py";
    // An independent reader checks the mail, so an error made alike in writing and reading cannot
    // hide. decode_header gives plain strings for unencoded fields and bytes with a charset for
    // encoded ones, hence the isinstance test. repr keeps the text part on one output line, with
    // its line breaks shown as \r\n.
    std::ofstream(script) << "import email, email.header, sys\n"
                             "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
                             "h = lambda v: ''.join(b.decode(c or 'ascii') if isinstance(b, bytes) else b\n"
                             "                      for b, c in email.header.decode_header(v))\n"
                             "print('SUBJECT', h(m['Subject']))\n"
                             "print('TO', m['To'])\n"
                             "for p in m.walk():\n"
                             "    if p.get_content_maintype() == 'multipart':\n"
                             "        continue\n"
                             "    if p.get_filename():\n"
                             "        print('FILE', h(p.get_filename()), p.get_payload(decode=True).hex())\n"
                             "    else:\n"
                             "        print('TEXT', repr(p.get_payload(decode=True).decode('iso2022_jp')))\n";
    std::string out;
    // If the pipe cannot be opened, or python3 is not installed, the result is empty and the
    // caller's comparison fails. The test is not skipped.
    if (FILE* pipe = ::popen(("python3 '" + script + "' '" + file + "'").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST_F(MailSendPatrol, AMimeMailGoesUpWithItsAttachmentAndIsFiledAsSent)
{
    StartHost();
    // On the folder this field holds the choice of sending form, while on a mail entry the same
    // field holds a line count.
    Outbox()->m_nNew = 4;  // every mail as MIME
    const std::string bytes = RandomBytes(300, 21);
    // The file system names it in UTF-8; the mail must carry that name whole.
    const std::string attachment = folder + "見積書（改訂版）.bin";
    std::ofstream(attachment, std::ios::binary) << bytes;
    const uint32_t uid = AddTextMail("MIMEのメール", "KAV00002", {"本文の一行目", "二行目"});
    {
        CItemArray* list = rig.m_doc->LoadContents2(Outbox());
        // AddTextMail knows nothing of attachments, so the path is added to the finished entry.
        // The field is written directly, and the list is marked as changed by hand.
        list->GetItem(list->FindByUniqueID(uid))->m_strPath = attachment;
        list->m_bModified = 1;
        rig.m_doc->ReleaseContents(list);
    }
    // The host aborts the first upload: the mail stays reserved.
    HostWritingRules rules;
    // Zero means an abort at once, not that the rule is off. The rule is off in a default
    // HostWritingRules, which SetRules({}) puts back below.
    rules.uploadAbortAfter = 0;
    mailbox->SetRules(rules);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_NOT_SENT));
    EXPECT_TRUE(mailbox->Outgoing().empty());
    EXPECT_EQ(Find(uid).item.m_nReserve, ENTRY_RSV_MAIL);

    mailbox->SetRules({});
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostOutgoing> up = Sent("UPL");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, "MIM");
    EXPECT_EQ(up[0].recipients, std::vector<std::string>{"KAV00002"});
    EXPECT_EQ(up[0].subject, S("MIMEのメール"));
    std::string hex;
    // The bytes are taken as unsigned. A plain char may be signed, and a byte such as 0x9c would
    // then widen to ffffff9c and be cut to "ff" by the three-byte buffer.
    for (unsigned char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    EXPECT_EQ(ReadWithPython(up[0].file, folder), "SUBJECT MIMEのメール\nTO KAV00002\n"
                                                  // the empty line after the text is the boundary's
                                                  "TEXT '本文の一行目\\r\\n二行目\\r\\n'\n"
                                                  "FILE 見積書（改訂版）.bin " + hex + "\n");
    const Entry e = Find(uid);
    EXPECT_EQ(e.item.m_nKind, KIND_SENT_MAIL);
    EXPECT_EQ(e.item.m_nReserve, -1);
    EXPECT_EQ(e.item.m_nNew, 1);
    // The entry was reserved without this flag, and the decision came from the folder's setting.
    // Sending records it in the entry, although this mail is not a forward.
    EXPECT_NE(e.item.m_dwFlags & SEND_FORWARD_MIME, 0u);
    EXPECT_NE(e.item.m_dwFlags & ITEM_MULTIPART, 0u);
    EXPECT_NE(e.body.find("Mime-Version: 1.0\r\n"), std::string::npos) << "the sent MIME message is filed";
}

TEST(MimeMailFields, LongFieldsGoOnContinuationLines)
{
    const std::string to = CMimeMailWriter::ToField(
        "KAV00002,taro.yamada@example.com,hanako.sato@example.com,jiro.suzuki@example.com");
    // The field is broken only between addresses. The first line has 63 characters, and the fourth
    // address would bring it to 87, so it moves to a continuation line that starts with blanks.
    // With no recipients there is no field at all, not an empty "To:".
    EXPECT_EQ(to, "To: KAV00002, taro.yamada@example.com, hanako.sato@example.com,\r\n"
                  "  jiro.suzuki@example.com\r\n");
    EXPECT_EQ(CMimeMailWriter::ToField(""), "");
    const std::string subject = CMimeMailWriter::EncodedField("Subject: ", S(std::string(40, 'a') + "あいうえおかきくけこさしすせそ"), 61);
    size_t lines = 0;
    for (size_t at = subject.find("\r\n"); at != std::string::npos; at = subject.find("\r\n", at + 2))
        ++lines;
    EXPECT_GE(lines, 2u) << subject;
    // Goes from one CR LF to the next, the last line being ended by one too. end - start leaves
    // the line break out, so the limit of 70 is for the text of each line.
    for (size_t start = 0; start < subject.size();) {
        const size_t end = subject.find("\r\n", start);
        EXPECT_LE(end - start, 70u) << subject;
        start = end + 2;
    }
}

TEST_F(MailSendPatrol, AForumsSysopMailPlaceSendsItsReservedMail)
{
    HostForum forum;
    forum.code = "FTEST";
    forum.title = "テスト";
    // The forum has to be in the world before StartHost, because the scenario is built from it
    // there.
    world.forums.push_back(forum);
    StartHost();
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    const int32_t f = tree.AddForum(0, "FTEST", "FTEST");
    // The forum's places carry its code.
    const int32_t toId = tree.FindChildByKind(f, KIND_MAIL_TO_ID);
    ASSERT_GT(toId, 0);
    const int32_t place = tree.InsertItem(toId, 0, 0, "FTEST", S("シスオペへのメール").c_str(), KIND_SENT_MAIL_FOLDER, 0);
    ASSERT_GT(place, 0);
    // The recipient is left empty: the place's forum code says where the mail goes, and the host
    // records it under SYM instead of COM.
    const int32_t i = rig.m_doc->NewMail(false, "", S("シスオペさんへ"), place);
    ASSERT_GT(i, 0);
    CItemArray* list = rig.m_doc->LoadContents2(tree.GetItem(place));
    CItem& e = *list->GetItem(i);
    e.m_szName[0] = '\0';
    // One line over the limit of 270, so that the long-mail announcement is tested for a forum's
    // mail as well.
    WriteText(e, std::vector<std::string>(271, "長い本文"));
    list->SetReservationId(i, ENTRY_RSV_MAIL);
    const uint32_t uid = e.m_nUID;
    rig.m_doc->ReleaseContents(list);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const std::vector<HostOutgoing> sysop = Sent("SYM");
    ASSERT_EQ(sysop.size(), 1u);
    EXPECT_EQ(sysop[0].subject, S("シスオペさんへ"));
    EXPECT_EQ(sysop[0].body.size(), 271u);
    EXPECT_TRUE(sysop[0].announcedLong);
    // The list was released before the patrol, so the earlier pointer and the reference e must not
    // be used again. The entry is loaded anew and found by its unique id.
    list = rig.m_doc->LoadContents2(tree.GetItem(place));
    const CItem& sent = *list->GetItem(list->FindByUniqueID(uid));
    EXPECT_EQ(sent.m_nKind, KIND_SENT_MAIL);
    EXPECT_EQ(sent.m_nReserve, -1);
    EXPECT_EQ(sent.m_nNew, 271);
    rig.m_doc->ReleaseContents(list);

    Transcript().Clear();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Sent("SYM").size(), 1u) << "nothing sent again";
}

// Each case uses one of the last three fields. An empty string or a zero leaves that kind of
// interruption out.
struct CutCase {
    const char* name;
    bool binary;
    std::string dropLine;     // the host drops the line on this command line
    size_t dropInUpload;      // or while an upload has brought this many bytes
    std::string cancelLine;   // or the member cancels once the host saw this line
};

class MailSendCut : public MailSendPatrol, public ::testing::WithParamInterface<Line> {};

TEST_P(MailSendCut, ALostLineOrACancelLeavesTheMailReservedAndTheNextPatrolSendsItOnce)
{
    const CutCase cases[] = {
        {"the line goes after the text", false, "/POST", 0, ""},
        {"the line goes after a recipient", false, "KAV00003", 0, ""},
        // The transfer that outlives its line must be gone before the next patrol
        // opens it again (on the modem it went on sending into the next dial).
        {"the line goes in the upload", true, "", 3000, ""},
        {"the member cancels at a recipient", false, "", 0, "KAV00002"},
        {"the member cancels at the upload's recipient", true, "", 0, "KAV00002"},
    };
    const std::string bytes = RandomBytes(20000, 11);
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host comes first, since the knobs set below belong to it. The rules go to the
        // mailbox and would outlive the host.
        StartHost(GetParam());
        HostWritingRules rules;
        rules.dropAfterUploadBytes = c.dropInUpload;
        mailbox->SetRules(rules);
        if (!c.dropLine.empty())
            Knobs().DropOnLine(S(c.dropLine));
        // The host stops answering at this line, which holds the patrol in the middle of the send
        // until the cancel arrives. Otherwise it could have finished the mail by then.
        if (!c.cancelLine.empty())
            Knobs().SilenceOnLine(S(c.cancelLine));
        const size_t before = mailbox->Outgoing().size();
        const uint32_t uid = c.binary ? AddBinaryMail(c.name, "KAV00002,KAV00003", bytes)
                                      : AddTextMail(c.name, "KAV00002,KAV00003", {"切れる本文"});
        if (c.cancelLine.empty()) {
            rig.m_doc->StartPatrolIfIdle();
            // The note is asked for with no waiting time, because RunUntil does the waiting and
            // has to keep the main window's work going while the patrol runs.
            ASSERT_TRUE(rig.RunUntil([&] { return Transcript().WaitForNote("drop", 0); }, 60000));
            // A pseudo-terminal has no carrier line: the carrier-off notice's work by hand.
            if (GetParam() == Line::Modem)
                rig.m_doc->GoOffline();
            ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 60000));
            ++rig.m_doc->m_nPatrol;
            // A lost line only has to give something other than PATROL_OK, whereas a cancel must
            // give exactly PATROL_CANCELLED.
            EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
        } else {
            rig.m_doc->StartPatrolIfIdle();
            ASSERT_TRUE(rig.RunUntil([&] { return CountLines(c.cancelLine) > 0; }, 60000));
            rig.m_doc->AbortPatrol();
            ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 60000));
            ++rig.m_doc->m_nPatrol;
            EXPECT_EQ(rig.m_doc->GetLastPatrolResult(), PATROL_CANCELLED);
        }
        EXPECT_EQ(mailbox->Outgoing().size(), before);
        const Entry kept = Find(uid);
        EXPECT_EQ(kept.item.m_nReserve, ENTRY_RSV_MAIL);
        EXPECT_EQ(kept.item.m_nKind, c.binary ? KIND_BINARY_MAIL : KIND_MAIL_TO_SEND);
        EXPECT_NE(Outbox()->m_dwFlags & PLACE_HAS_RESERVED, 0u);

        StartHost(GetParam());
        // A new host takes away the knobs but not the rules, which stay in the shared mailbox.
        // Without this the limit of 3000 bytes would cut the repeated upload again.
        mailbox->SetRules({});
        ASSERT_EQ(RunPatrol(), PATROL_OK);
        const std::vector<HostOutgoing> all = mailbox->Outgoing();
        // Had the broken patrol delivered the mail after all, the total would now be two more than
        // before. One more shows that it went out in the second patrol alone.
        ASSERT_EQ(all.size(), before + 1) << "sent once";
        if (c.binary)
            EXPECT_TRUE(all.back().file == bytes);
        else
            EXPECT_EQ(all.back().body, std::vector<std::string>{S("切れる本文")});
        EXPECT_EQ(Find(uid).item.m_nReserve, -1);
    }
}

// Runs the cut test once for each kind of line. The function turns the parameter into a readable
// suffix for the test's name, which must be unique and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, MailSendCut, ::testing::Values(Line::Telnet, Line::Modem),
                         [](const auto& info) { return info.param == Line::Telnet ? "Telnet" : "Modem"; });

}  // namespace
