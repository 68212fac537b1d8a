// What the member does on the UI thread while a patrol runs: the place tree and
// the lists read, the document and its lists saved ("すべて保存" stays enabled),
// and Disconnect pressed while a library file comes by B-Plus. The patrol of
// mail, a forum room and a library shares the place tree and the lists with
// the UI thread; under ThreadSanitizer (scripts/test-tsan.sh) any unguarded
// access from both sides fails the run. Whatever the timing, the patrol ends,
// the line is down and the stored lists hold together.

#include "ForumPatrolFixture.h"
#include "TransferRig.h"

#include "mailtext/ComDoc.h"
#include "patrol/DocConnection.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReceivePath.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/LibraryText.h"
#include "platform/Codepage.h"
#include "store/EntryReservations.h"
#include "testhost/HostMailService.h"

#include <gtest/gtest.h>

namespace {

HostMessage Msg(int number, const std::string& title)
{
    HostMessage m;
    m.number = number;
    m.id = "KAV0000" + std::to_string(number);
    m.handle = "はなこ";
    m.title = title;
    m.body = {title + " の本文です。"};
    return m;
}

HostFile File(int number, const std::string& title, std::string data)
{
    HostFile f;
    f.number = number;
    f.title = title;
    f.type = 'B';
    f.id = "KAV00002";
    f.date = "99/12/21";
    f.data = std::move(data);
    f.description = {"説明の一行目", "二行目"};
    return f;
}

class PatrolSharing : public ForumPatrol {
protected:
    void SetUp() override
    {
        ForumPatrol::SetUp();
        CComDoc::InstallMaker();
        InstallReceivePath(*rig.m_doc);  // the program's own B-Plus transfer
        ASSERT_NE(GetPatrolTransfer(), nullptr);
        // The UI thread saves again and again here (slowly, sanitized), and the
        // line's bytes wait for it meanwhile.
        rig.Block().m_dwIdleTime = 5000;
        rig.Block().m_dwTimeout = 20000;
        HostForum f;
        f.code = "FA";
        f.title = "A";
        HostRoom r;
        r.number = 1;
        r.name = "雑談";
        for (int n = 1; n <= 12; ++n)
            r.messages.push_back(Msg(n, "題名" + std::to_string(n)));
        r.unread = 12;
        f.conference = {r};
        HostLibrary l;
        l.number = 1;
        l.name = "ソフト";
        l.files = {File(1, "small.bin", RandomBytes(3000, 1)), File(2, "large.bin", RandomBytes(60000, 2)),
                   File(3, "third.bin", RandomBytes(2000, 3))};
        f.library = {l};
        world.forums = {f};
        // Slow enough that Disconnect comes in the middle of the large file.
        world.libraryStyle.downloadBitsPerSecond = 96000;
        for (int n = 1; n <= 4; ++n) {
            HostMail m;
            m.id = "ID00000" + std::to_string(n);
            m.senderName = "差出人";
            m.senderId = "KV000001";
            m.subject = "件名" + std::to_string(n);
            m.body = {"本文"};
            mailbox->Add(m);
        }

        Forum("FA");
        room = AddRoom("FA", 1, RSV_ROOM_MRE);
        LibraryFolder("FA", -1);
        library = AddLibrary("FA", 1, 0);
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
        ASSERT_NE(list, nullptr);
        for (int n = 1; n <= 3; ++n) {
            const std::string title = n == 1 ? "small.bin" : n == 2 ? "large.bin" : "third.bin";
            const int32_t i = list->InsertItem(0, n, 0, "", title.c_str(), KIND_LIBRARY_BINARY, 0);
            list->SetReservationId(i, ENTRY_RSV_DOWNLOAD);
        }
        list->m_bModified = 1;
        rig.m_doc->ReleaseContents(list);
    }

    void TearDown() override
    {
        SetPatrolTransfer(nullptr);
        ForumPatrol::TearDown();
    }

    // The mail service before the places, as the host's menus take them.
    void StartMailAndPlaces()
    {
        host.reset();
        CHostScenario sc = CHostScenario::Standard();
        sc.banner.newMail = static_cast<int>(mailbox->Mails().size());
        sc.banner.unreadMail = sc.banner.newMail;
        AddMailService(sc, mailbox);
        AddPlaces(sc, world);
        host = std::make_unique<CTelnetHost>(std::move(sc));
        UseOnlyLoopbackAccessPoint(host->Port());
    }

    // What a member's windows do between two events: every place and every
    // entry of the loaded lists read, as the views show them.
    void ReadEverything()
    {
        CItemArray& tree = Tree();
        uint64_t sum = 0;
        for (int32_t p = 0; p < tree.GetCount(); ++p) {
            const CItem& place = *tree.GetItem(p);
            sum += place.m_dwFlags + static_cast<uint32_t>(place.m_nRef) + place.m_szTitle[0];
            if (!rig.m_doc->ContentsFileExists(p))
                continue;
            CItemArray* list = rig.m_doc->LoadContentsByIndex(p, false);
            if (list == nullptr)
                continue;
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                const CItem& e = *list->GetItem(i);
                sum += e.m_dwFlags + e.m_szTitle[0] + e.m_strText.size() + e.m_strPath.size() +
                       static_cast<uint32_t>(e.m_nReserve);
            }
            rig.m_doc->ReleaseContents(list);
        }
        m_sum += sum;
    }

    std::shared_ptr<CHostMailbox> mailbox = std::make_shared<CHostMailbox>();
    int32_t room = -1, library = -1;
    uint64_t m_sum = 0;
};

TEST_F(PatrolSharing, TheMemberReadsAndSavesDuringAPatrolAndDisconnectsInATransfer)
{
    StartMailAndPlaces();
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.m_doc->HasPatrolThread());
    bool disconnected = false;
    int rounds = 0;
    const bool ended = rig.RunUntil(
        [&] {
            ReadEverything();
            if (++rounds % 10 == 0) {
                // "すべて保存": the document and every loaded list.
                EXPECT_TRUE(rig.m_doc->OnSaveDocument(rig.m_doc->GetPathName()));
            }
            if (!disconnected && GetDocConnection(*rig.m_doc).GetBinaryTransfer().IsRunning() &&
                CountExact("DOW 2 PROT:BPL") == 1) {
                disconnected = true;
                EXPECT_TRUE(rig.m_doc->Disconnect());
            }
            return !rig.m_doc->HasPatrolThread();
        },
        240000);
    ASSERT_TRUE(ended);
    std::string lines;
    for (const std::string& l : HostLines())
        lines += l + " | ";
    const CEventLog& log = rig.m_doc->GetEventLog();
    for (int32_t k = 0; k < log.GetEventLogCount(); ++k)
        if (const auto entry = log.GetEventLogEntry(k))
            lines += " || " + Cp932ToUtf8(entry->m_strText);
    EXPECT_TRUE(disconnected) << "the large file's transfer was never seen running: " << lines
                              << " result " << rig.m_doc->GetLastPatrolResult();
    EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK) << "a patrol cut off by Disconnect is no success";
    EXPECT_GT(rounds, 10);

    ASSERT_TRUE(rig.m_doc->OnSaveDocument(rig.m_doc->GetPathName()));
    EXPECT_EQ(Tree().CheckPlaceTree(), 0);
    for (int32_t p = 0; p < Tree().GetCount(); ++p) {
        if (!rig.m_doc->ContentsFileExists(p))
            continue;
        CItemArray* list = rig.m_doc->LoadContentsByIndex(p, false);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->CheckList(), 0) << p;
        rig.m_doc->ReleaseContents(list);
    }
    // The first file came whole before the line went; the large one is not
    // recorded as downloaded.
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
    ASSERT_NE(list, nullptr);
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        const CItem& e = *list->GetItem(i);
        if (e.m_nNumber == 1)
            EXPECT_FALSE(e.m_strPath.empty());
        if (e.m_nNumber == 2)
            EXPECT_TRUE(e.m_strPath.empty()) << e.m_strPath;
    }
    rig.m_doc->ReleaseContents(list);
}

}  // namespace
