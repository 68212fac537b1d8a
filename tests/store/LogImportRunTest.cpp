// A run of the log import as the import wizard's worker makes it: captured
// screens followed through forums, rooms, a patio, a home party and the mail
// list into the places they show (made when the member has none), or into one
// place; progress, cancel and the trash for imported files.

#include "KavDocTestUtil.h"

#include "common/CapturedLog.h"

#include "framework/MessageTable.h"
#include "framework/WorkerThread.h"
#include "mailtext/LogImport.h"
#include "mailtext/LogImportRun.h"
#include "mailtext/LogLines.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/ShellServices.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads a capture from the test data. Tests write the text out again under the scratch folder, so
// a run that recycles its files is not handed the fixture itself.
std::string Fixture(const char* name)
{
    return ReadCapturedLog(std::string(VELUMIN_TEST_DATA) + "/" + name);
}

// Stands in for the desktop shell. Paths sent to the recycle bin are noted in order and nothing is
// deleted; the other services give empty or fixed answers.
class RecordingShell : public IShellServices {
public:
    bool OpenWithShell(const std::string&, const std::string&) override { return false; }
    void OpenWithShellAsync(const std::string&) override {}
    int DeleteToRecycleBin(const std::string& path) override
    {
        recycled.push_back(path);
        return 0;
    }
    std::string BrowseForSaveFile(const std::string&, const std::string&) override { return {}; }
    std::string GetKeyName(uint32_t) override { return {}; }
    std::vector<AccelEntry> LoadAccelerators(uint32_t) override { return {}; }
    int GetWheelScrollLines() override { return 3; }

    std::vector<std::string> recycled;
};

// A new member's document with one known forum, FABC, holding room 3. Messages for that room have
// a place to go, while the other forums, rooms, patios and parties in the captures have to be made
// by the import.
class LogImportRun : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_doc->SetListFileStore(nullptr);
        // The document and the shell are installed globally as borrowed pointers, before
        // SetUpNewMember runs. TearDown takes both back.
        SetStoreDocument(m_doc.get());
        SetShellServices(&m_shell);
        m_doc->SetUpNewMember();
        // Eight characters and the terminator. The patio test finds the member's own patio under
        // this ID.
        std::strcpy(m_doc->GetHostSession().m_szUserID, "ABC00001");
        CItemArray& tree = *m_doc->GetPlaceTree();
        // Inserting the forum also gives it a conference folder: the next statement looks that
        // folder up by kind and puts room 3 inside it.
        const int32_t forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER), 3, 0, "FABC",
                                 Sjis("会議室３").c_str(), KIND_CONFERENCE_ROOM, 0);
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that neither global is left pointing to
        // something that is going away.
        SetShellServices(nullptr);
        SetStoreDocument(nullptr);
        ScratchDocFixture::TearDown();
    }
    std::string WriteLog(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        WriteTextFile(path, text);
        return path;
    }
    // The run on this thread; the percentages it sent are kept.
    bool Run(const LogImportJob& job, bool cancelled = false)
    {
        // The recorder supplies the context that the import reports to and asks about a cancel.
        // Its percentages are copied out because it ends with this call, and each run replaces
        // those of the one before.
        ProgressRecorder recorder(m_scope.Queue(), cancelled);
        const auto done = ImportLogs(*m_doc, job, recorder.context);
        m_progress = recorder.percentages;
        return done;
    }
    // Mode and target stay at their defaults, which lets the banners in the log choose the places.
    // The one-place test sets both itself.
    LogImportJob AllPlaces(const std::vector<std::string>& files)
    {
        LogImportJob job;
        job.files = files;
        return job;
    }
    // A copy of what the tests compare, so that it stays valid after the list has been released.
    struct Entry {
        int32_t number;
        std::string title, name, text;
        int32_t parentNumber;
        uint32_t flags;
        std::string body;
    };
    // Reads a place's messages in list order. Index 0 is the list's header and is skipped; a
    // negative place, or one whose contents do not load, gives an empty vector.
    std::vector<Entry> Entries(int32_t place)
    {
        std::vector<Entry> entries;
        CItemArray* list = place >= 0 ? m_doc->LoadContents2(m_doc->GetItem(place)) : nullptr;
        for (int32_t i = 1; list && i < list->GetCount(); ++i) {
            const CItem& e = *list->GetItem(i);
            // A reply gets its parent's message number. An entry directly under the header has
            // parent index 0 and gets 0.
            const CItem* parent = list->GetItem(e.m_nParent);
            entries.push_back({e.m_nNumber, e.m_szTitle, e.m_szName, e.m_strText,
                               parent && e.m_nParent > 0 ? parent->m_nNumber : 0, e.m_dwFlags, list->ReadBody(i)});
        }
        // Pairs with LoadContents2, and comes after the loop because ReadBody still needs the
        // list.
        if (list)
            m_doc->ReleaseContents(list);
        return entries;
    }
    const CItemArray& Tree() const { return *m_doc->GetPlaceTree(); }
    int32_t Find(const char* code, int32_t kind) const { return Tree().FindByCodeAndKind(code, kind); }
    // Searches the direct children of one parent, since room numbers repeat from forum to forum.
    // Returns -1 when no child has the number.
    int32_t Room(int32_t parent, int32_t number) const
    {
        for (int32_t i = Tree().GetFirstChild(parent); i >= 0; i = Tree().GetNextSibling(i))
            if (Tree().GetNumber(i) == number)
                return i;
        return -1;
    }

    RecordingShell m_shell;
    int32_t m_room = -1;
    std::vector<int> m_progress;
};

}  // namespace

TEST_F(LogImportRun, ForumBannersFileEachMessageIntoItsForumsRoomAndAnUnknownForumIsMade)
{
    const std::string path = WriteLog("KA261220.LOG", Fixture("log-two-forums-rooms-and-banners.txt"));
    ASSERT_TRUE(Run(AllPlaces({path})));

    // FABC and its room 3 exist already, so both messages must land in the room made by SetUp, at
    // the index remembered there.
    const std::vector<Entry> known = Entries(m_room);
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[0].title, Sjis("最初の発言"));
    // The body keeps the message's two heading lines, and its line ends are CR LF.
    EXPECT_EQ(known[0].body, Sjis("001/002   ABC00001  一郎              最初の発言\r\n( 3)   26/12/20 10:30\r\n"
                                  "こんにちは。\r\nよろしく。\r\n\r\n"));
    EXPECT_EQ(known[1].parentNumber, 1);
    EXPECT_EQ(Tree().GetItem(m_room)->m_szTitle, Sjis("会議室３"));  // a room the member has keeps its title

    // The code is looked up on the conference folder, and the forum is then reached as its parent.
    const int32_t folder = Find("FTRAVEL", KIND_CONFERENCE_FOLDER);
    ASSERT_GE(folder, 0);
    const int32_t forum = Tree().GetParent(folder);
    EXPECT_EQ(Tree().GetKind(forum), KIND_FORUM);
    EXPECT_EQ(Tree().GetParent(forum), PLACE_FORUMS);
    EXPECT_EQ(Tree().GetItem(forum)->m_szTitle, Sjis("旅のフォーラム"));
    const int32_t five = Room(folder, 5), seven = Room(folder, 7);
    ASSERT_GE(five, 0);
    ASSERT_GE(seven, 0);
    EXPECT_EQ(Tree().GetItem(five)->m_szTitle, Sjis("北の旅"));  // from the room's banner
    // No banner title for this room, so its title is made from the number.
    EXPECT_EQ(Tree().GetItem(seven)->m_szTitle, Sjis("7番会議室"));
    EXPECT_EQ(Tree().GetItem(five)->m_strPath, Tree().GetItem(folder)->m_strPath + "/5");
    ASSERT_EQ(Entries(five).size(), 1u);
    EXPECT_EQ(Entries(five)[0].title, Sjis("旅の話"));
    ASSERT_EQ(Entries(seven).size(), 1u);
    EXPECT_EQ(Entries(seven)[0].number, 4);  // the message without an end mark ends at the prompt
    EXPECT_EQ(Entries(seven)[0].body.find("CCS(N)>"), std::string::npos);

    // The same log again finds every message stored with its body.
    ASSERT_TRUE(Run(AllPlaces({path})));
    EXPECT_EQ(Entries(m_room).size(), 2u);
    EXPECT_EQ(Entries(five).size(), 1u);
    EXPECT_EQ(Find("FTRAVEL", KIND_CONFERENCE_FOLDER), folder);
    // The job did not ask for recycling, so two successful runs leave the log alone.
    EXPECT_TRUE(m_shell.recycled.empty());
}

TEST_F(LogImportRun, TheMailListGoesToTheReceivedMailWithItsInternetSendersEveryTimeItIsImported)
{
    // The place may hold mail before the run, so the checks count from here.
    const size_t before = Entries(PLACE_RECEIVED_MAIL).size();
    const std::string path = WriteLog("mail.log", Fixture("log-mail-list-and-internet-mail.txt"));
    ASSERT_TRUE(Run(AllPlaces({path})));
    std::vector<Entry> mails = Entries(PLACE_RECEIVED_MAIL);
    ASSERT_EQ(mails.size(), before + 3);
    const Entry& service = mails[before];
    EXPECT_EQ(service.title, Sjis("お知らせ"));
    EXPECT_EQ(service.name, Sjis("送り主"));
    // The name and the address are kept apart: m_szName is for display, and m_strText holds the
    // user ID or Internet address.
    EXPECT_EQ(service.text, "ABC00009");
    const Entry& gate = mails[before + 1];
    EXPECT_EQ(gate.title, "Hello");
    EXPECT_EQ(gate.name, "Some One");  // the "From:" line after the gate's list line
    EXPECT_EQ(gate.text, "someone@example.com");
    const Entry& mime = mails[before + 2];
    EXPECT_EQ(mime.title, "Test");
    EXPECT_EQ(mime.name, Sjis("山田"));
    EXPECT_EQ(mime.text, "yama@example.com");
    // The mask picks out two bits, and both must be set; other flags do not matter.
    EXPECT_EQ(mime.flags & (IMPORTED_MAIL_MIME | ITEM_MULTIPART), IMPORTED_MAIL_MIME | ITEM_MULTIPART);
    EXPECT_EQ(mime.body.substr(0, 3), "\f\r\n");

    // Mails carry no number to know them by.
    ASSERT_TRUE(Run(AllPlaces({path})));
    EXPECT_EQ(Entries(PLACE_RECEIVED_MAIL).size(), before + 6);
}

TEST_F(LogImportRun, TheOwnPatioAndAHomePartyMovedToAreFoundOrMade)
{
    const std::string path = WriteLog("moves.log", Fixture("log-own-patio-then-home-party-move.txt"));
    ASSERT_TRUE(Run(AllPlaces({path})));
    // The own patio is filed under the member's user ID, which also ends its path.
    const int32_t patio = Find("ABC00001", KIND_PATIO);
    ASSERT_GE(patio, 0);
    EXPECT_EQ(Tree().GetItem(patio)->m_strPath, "PATIOID/ABC00001");
    const int32_t room = Room(patio, 1);
    ASSERT_GE(room, 0);
    EXPECT_EQ(Tree().GetKind(room), KIND_PATIO_ROOM);
    EXPECT_EQ(Tree().GetItem(room)->m_szTitle, Sjis("雑談の部屋です"));
    ASSERT_EQ(Entries(room).size(), 1u);
    EXPECT_EQ(Entries(room)[0].title, Sjis("ようこそ"));

    const int32_t party = Find("ABC00002", KIND_HOME_PARTY);
    ASSERT_GE(party, 0);
    EXPECT_EQ(Tree().GetParent(party), PLACE_HOME_PARTIES);
    // A home party holds its messages itself, with no room in between as in the patio.
    const std::vector<Entry> entries = Entries(party);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, 12);
    EXPECT_EQ(entries[0].title, Sjis("遊びの話"));  // split at the new home party's separator
    EXPECT_EQ(entries[0].name, Sjis("太郎"));
}

TEST_F(LogImportRun, OnePlaceRunsEveryFileReportsItsProgressAndRecyclesWhatItImported)
{
    // This log also has messages for other rooms and another forum. With one target place they are
    // left out, so room 3 gets its two messages. The second copy of the log adds none, because
    // they are stored already.
    const std::string log = Fixture("log-two-forums-rooms-and-banners.txt");
    LogImportJob job;
    job.mode = 1;
    job.target = m_room;
    job.recycle = true;
    job.files = {WriteLog("a.log", log), WriteLog("b.log", log), WriteLog("empty.log", "")};
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(Entries(m_room).size(), 2u);  // room 3 only, and only once
    // All three files are recycled in the order given, the empty one too.
    EXPECT_EQ(m_shell.recycled, job.files);
    ASSERT_FALSE(m_progress.empty());
    // Equal neighbours are allowed, but the percentage must not fall back when the next file
    // begins.
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
    EXPECT_EQ(m_progress.back(), 100);
}

TEST_F(LogImportRun, ACancelStopsTheRunAtTheFirstChangeOfPercentageAndRecyclesNothing)
{
    LogImportJob job = AllPlaces({WriteLog("a.log", Fixture("log-two-forums-rooms-and-banners.txt"))});
    // Recycling is asked for, so the empty list below is the effect of the cancel and not of the
    // job.
    job.recycle = true;
    EXPECT_FALSE(Run(job, true));
    // One report is enough: the run learns of the cancel there and stops before any message is
    // stored.
    EXPECT_EQ(m_progress.size(), 1u);
    EXPECT_TRUE(Entries(m_room).empty());
    EXPECT_TRUE(m_shell.recycled.empty());
}

TEST_F(LogImportRun, AFileThatCannotBeOpenedIsToldAndEndsTheRun)
{
    // The missing file comes first and a good one second. The good one's messages must not appear,
    // which shows that the run ends instead of going on to the next file.
    LogImportJob job = AllPlaces({m_dir + "/missing.log", WriteLog("a.log", Fixture("log-two-forums-rooms-and-banners.txt"))});
    EXPECT_FALSE(Run(job));
    // One message was shown, and just once.
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28689});
    EXPECT_TRUE(Entries(m_room).empty());
}
