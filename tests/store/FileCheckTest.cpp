// The file check over a member's real files: a sound store passes with its
// check log, an unreadable list is repaired on the member's word with its body
// file moved aside (never deleted), every answer that stops the check stops it,
// the cancel event is seen at a change of the percentage, and the check runs on
// a worker whose questions are shown on the UI thread.

#include "KavDocTestUtil.h"

#include "common/ScopedTempFolder.h"

#include "framework/MessageTable.h"
#include "mailtext/LogImport.h"
#include "framework/WorkerThread.h"
#include "res/StringTable.h"
#include "store/ItemKinds.h"
#include "store/LogImporter.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;

class FileCheck : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_doc->SetListFileStore(nullptr);  // real list and body files
        SetStoreDocument(m_doc.get());
        m_temp.emplace(m_dir + "/tmp");
    }
    void TearDown() override
    {
        m_temp.reset();
        SetStoreDocument(nullptr);
        ScratchDocFixture::TearDown();
    }
    // A scratch folder of its own with a new member in it, for the next case.
    void StartAgain()
    {
        TearDown();
        SetUp();
        m_scope.Ui().Clear();
        MakeMember();
    }

    // The default tree with a forum whose conference room and library each hold
    // one entry with its body.
    void MakeMember()
    {
        m_doc->SetUpNewMember();
        CItemArray& tree = *m_doc->GetPlaceTree();
        const int32_t forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER), 3, 0, "FABC",
                                 Sjis("会議室３").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_library = tree.InsertItem(tree.FindChildByKind(forum, KIND_LIBRARY_FOLDER), 1, 0, "FABC",
                                    Sjis("ﾗｲﾌﾞﾗﾘ１").c_str(), KIND_LIBRARY, 0);
        AddEntry(m_room, KIND_MESSAGE, "最初の発言\r\n");
        AddEntry(m_library, KIND_LIBRARY_FILE_FIRST, "ﾌｧｲﾙの説明\r\n");
    }
    void AddEntry(int32_t place, int32_t kind, const char* body)
    {
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(place));
        ASSERT_NE(list, nullptr);
        const std::string text = Sjis(body);
        ASSERT_EQ(list->OpenDataFile(0), 0);
        const int64_t offset = list->GetDataPosition();
        list->WriteData(text.data(), text.size());
        list->CloseDataFile();
        const int32_t i = list->InsertItemEx(0, 1, static_cast<int32_t>(offset), "", Sjis("題").c_str(), kind, 0, 0,
                                             "ABC00001", "", 0, 0);
        list->GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        list->m_bModified = 1;
        m_doc->ReleaseContents(list);
        ASSERT_TRUE(m_doc->SaveAllContents());
    }
    std::string ListPath(int32_t place) const
    {
        const CItem& p = *m_doc->GetItem(place);
        return m_doc->MakeDataPath(CKavDoc::MakeContentsName(p.m_szCode, p.m_nKind, p.m_nNumber, p.m_dwFlags));
    }
    std::string BodyPath(int32_t place) const
    {
        const CItem& p = *m_doc->GetItem(place);
        return m_doc->MakeContentsPath(p.m_szCode, p.m_nKind, p.m_nNumber, p.m_dwFlags);
    }
    void Damage(int32_t place) const { WriteTextFile(ListPath(place), "not a list file"); }

    // The check on this thread (the UI thread of the test's queue); the progress
    // it sent is kept.
    int Check(bool log = false, bool cancelled = false)
    {
        ProgressRecorder recorder(m_scope.Queue(), cancelled);
        const auto found = m_doc->CheckFiles(recorder.context, log, &m_repaired);
        m_progress = recorder.percentages;
        return found;
    }
    bool Logged(uint32_t id) const
    {
        const auto entries = m_doc->GetEventLog().GetEntries();
        return std::any_of(entries.begin(), entries.end(), [&](const CEventLogEntry& e) { return e.m_nId == id; });
    }
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_temp->Path()))
            names.push_back(e.path().string());
        return names;
    }

    int32_t m_room = -1, m_library = -1;
    int m_repaired = -7;
    std::vector<int> m_progress;
    std::optional<ScopedTempFolder> m_temp;
};

TEST_F(FileCheck, ASoundStorePassesAndItsLogHoldsTheStartTheLoadsAndTheEnd)
{
    MakeMember();
    ASSERT_EQ(Check(true), 0);
    EXPECT_EQ(m_repaired, 0);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    EXPECT_EQ(m_doc->ReportFileCheckOutcome(0, 0, true), "");
    EXPECT_TRUE(Logged(1183));

    EXPECT_EQ(m_doc->m_strCheckLog, m_dir + "/CHKFILE.LOG");
    const std::string log = ReadTextFile(m_doc->m_strCheckLog);
    const std::string start = LoadString(1181) + "\r\n";
    const size_t firstEnd = log.find("\r\n") + 2;
    ASSERT_GT(firstEnd, start.size());
    EXPECT_EQ(log.substr(firstEnd - start.size(), start.size()), start);
    EXPECT_EQ(log.substr(10, 1), " ");  // "YYYY/MM/DD hh:mm" and so on, dated first
    const std::string roomList = GetFileNameOfPath(ListPath(m_room));
    EXPECT_NE(log.find(FormatStringId(1204, {roomList}) + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(FormatStringId(1205, {roomList}) + "\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - LoadString(1183).size() - 2), LoadString(1183) + "\r\n");

    // A later check that logs starts the log anew.
    ASSERT_EQ(Check(true), 0);
    EXPECT_EQ(ReadTextFile(m_doc->m_strCheckLog).find(LoadString(1183)), std::string::npos);
}

TEST_F(FileCheck, TheProgressMovesWithThePlacesOfTheTree)
{
    CItemArray& tree = *m_doc->GetPlaceTree();
    tree.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
    tree.InsertItem(0, 1, 0, "~M000001", "a", KIND_MAIL_FOLDER, 0);
    tree.InsertItem(0, 2, 0, "~M000002", "b", KIND_MAIL_FOLDER, 0);
    ASSERT_EQ(Check(), 0);
    EXPECT_EQ(m_progress, (std::vector<int>{25, 50, 75}));
}

// An unreadable list, repaired: the list file goes, the body file is moved to a
// "VLM" file in the temporary folder (its bytes kept), and the member is told
// where. The rebuild from it waits for the log import, and says so.
TEST_F(FileCheck, AnUnreadableListIsRepairedWithItsBodyMovedAside)
{
    struct Case {
        const char* name;
        bool room;      // else the library, whose bodies are no message texts
        bool withBody;
        uint32_t question;
        uint32_t told;
        bool rebuildNoted;
    };
    const Case cases[] = {
        {"conference room", true, true, 1168, 1179, true},
        {"library", false, true, 1168, 1179, false},
        {"room without a body file", true, false, 1169, 1180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAgain();
        const int32_t place = c.room ? m_room : m_library;
        const std::string body = ReadTextFile(BodyPath(place));
        if (!c.withBody) {
            ASSERT_EQ(::unlink(BodyPath(place).c_str()), 0);
        }
        Damage(place);
        m_scope.Ui().QueueReplies({IDYES, IDYES});
        ASSERT_EQ(Check(), 1);
        EXPECT_EQ(m_repaired, 1);
        EXPECT_EQ(m_scope.Ui().AskedIds(), (std::vector<uint32_t>{1166, c.question}));
        EXPECT_FALSE(IsExistingFile(ListPath(place)));
        EXPECT_FALSE(IsExistingFile(BodyPath(place)));
        EXPECT_TRUE(Logged(c.told));
        EXPECT_EQ(Logged(IDS_NOT_IN_THIS_VERSION), c.rebuildNoted);
        const std::vector<std::string> moved = TempFiles();
        ASSERT_EQ(moved.size(), c.withBody ? 1u : 0u);
        if (c.withBody) {
            EXPECT_EQ(GetFileNameOfPath(moved[0]).substr(0, 3), "VLM");
            EXPECT_EQ(ReadTextFile(moved[0]), body);
            EXPECT_EQ(m_scope.Ui().GetAsked()[1].request.args, std::vector<std::string>{moved[0]});
        }
        const std::vector<std::string> args = m_scope.Ui().GetAsked()[0].request.args;
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], "1");
        // The place's title and, in brackets, the titles above it.
        EXPECT_EQ(args[0], std::string(m_doc->GetItem(place)->m_szTitle) + " (" +
                               m_doc->GetPlaceTree()->GetFullTitle(place) + ")");
        EXPECT_EQ(args[0].find(" (" + Sjis("写真フォーラム / ")), std::strlen(m_doc->GetItem(place)->m_szTitle));
        EXPECT_EQ(m_doc->ReportFileCheckOutcome(1, 1, false), FormatStringId(1161, {"1", "1"}));

        // The place starts again from an empty list.
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(place));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 1);
        m_doc->ReleaseContents(list);
    }
}

TEST_F(FileCheck, EveryAnswerThatStopsTheCheckStopsItAndNoSkipsThePlace)
{
    struct Case {
        const char* name;
        std::vector<int> replies;
        int result;
        int repaired;
        bool listKept;
    };
    const Case cases[] = {
        {"No to the repair: the place is passed over", {IDNO}, 1, 0, true},
        {"Cancel to the repair", {IDCANCEL}, -1, 0, true},
        {"no box could be shown", {0}, -1, 0, true},
        {"repaired, then No to going on", {IDYES, IDNO}, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAgain();
        Damage(m_room);
        for (const int reply : c.replies)
            m_scope.Ui().QueueReply(reply);
        EXPECT_EQ(Check(), c.result);
        EXPECT_EQ(m_repaired, c.repaired);
        EXPECT_EQ(IsExistingFile(ListPath(m_room)), c.listKept);
        EXPECT_TRUE(IsExistingFile(ListPath(m_library)));
        EXPECT_EQ(m_scope.Ui().AskedCount(), c.replies.size());
    }
    EXPECT_EQ(m_doc->ReportFileCheckOutcome(-1, 0, false), LoadString(1157));
    EXPECT_TRUE(Logged(1157));
}

TEST_F(FileCheck, FindingsOfTheTreeAndOfAListAskWhetherToGoOn)
{
    MakeMember();
    // An entry kind in the place tree (300), and a mail in a conference room's list.
    m_doc->GetPlaceTree()->InsertItem(0, 1, 0, "", "x", KIND_MESSAGE, 0);
    AddEntry(m_room, KIND_RECEIVED_MAIL, "ﾒｰﾙ\r\n");
    m_scope.Ui().QueueReplies({IDYES, IDYES});
    EXPECT_EQ(Check(), 2);
    const std::vector<uint32_t> asked = m_scope.Ui().AskedIds();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], 1159u);
    EXPECT_EQ(m_scope.Ui().GetAsked()[0].request.args, std::vector<std::string>{"300"});
    EXPECT_EQ(asked[1], 1160u);
    EXPECT_TRUE(Logged(1176));
    EXPECT_TRUE(Logged(1177));
    EXPECT_TRUE(Logged(1178));

    m_scope.Ui().Clear();
    m_scope.Ui().QueueReply(IDNO);
    EXPECT_EQ(Check(), -1);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1159});
}

TEST_F(FileCheck, TheCancelEventStopsTheCheckAtTheFirstChangeOfPercentage)
{
    MakeMember();
    Damage(m_room);
    EXPECT_EQ(Check(false, true), -1);
    EXPECT_EQ(m_progress.size(), 1u);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    EXPECT_TRUE(IsExistingFile(ListPath(m_room)));
}

// The wizard's worker: the check on a thread of its own, its questions shown on
// the UI thread, its end posted with the findings and the repairs.
TEST_F(FileCheck, OnItsWorkerTheQuestionsAreShownOnTheUiThread)
{
    MakeMember();
    Damage(m_room);
    m_scope.Ui().QueueReplies({IDYES, IDYES});
    CEvent cancel(true, false);
    bool done = false;
    WPARAM found = 0;
    LPARAM repaired = 0;
    CHandlerWnd page(m_scope.Queue(), [&](uint32_t message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_KAV_WORKDONE) {
            done = true;
            found = wParam;
            repaired = lParam;
        }
        return LRESULT{0};
    });
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(&page, &cancel, [&](CWorkerContext& context) {
        return FileCheckThreadProc(*m_doc, context, false);
    }));
    ASSERT_TRUE(m_scope.Queue().WaitServingSends([&] {
        m_scope.Queue().ProcessPending();
        return done;
    }, 10000, 1));
    EXPECT_TRUE(worker.Join(5000));
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(repaired, 1);
    for (const CTestUiServices::Asked& asked : m_scope.Ui().GetAsked())
        EXPECT_EQ(asked.shownOn, std::this_thread::get_id());
    EXPECT_EQ(m_scope.Ui().AskedCount(), 2u);
}

}  // namespace

// ---- The rebuild's reader: the log import into one place

namespace {

std::string Pad(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

// A captured conference screen: the listing line, the head and the body of each
// message, one ended by a prompt, the next by the end mark (a blank and a
// backspace).
std::string ConferenceLog(int room)
{
    const std::string head = std::string(room < 10 ? "( " : "(") + std::to_string(room) + ")   26/12/20 10:30";
    std::string log = "CCS(N)>r\r\n";
    log += Pad("001/002", 10) + Pad("ABC00001", 10) + Pad(Sjis("一郎"), 18) + Sjis("最初の発言") + "\r\n";
    log += head + "\r\n";
    log += Sjis("こんにちは。") + "\r\n" + Sjis("よろしく。") + "\r\n";
    log += "CCS(N)>\r\n";
    log += Pad("002/002", 10) + Pad("ABC00002", 10) + Pad(Sjis("二郎"), 18) + Sjis("Re: 最初の発言") + "\r\n";
    log += head.substr(0, 16) + "11:00  1 \r\n";  // commenting on number 1
    log += Sjis("どうも。") + "\r\n";
    log += " \b\r\n";
    return log;
}

class LogImport : public FileCheck {
protected:
    void SetUp() override
    {
        FileCheck::SetUp();
        SetLogImporter(&GetMailTextLogImporter());
        MakeMember();
    }
    void TearDown() override
    {
        SetLogImporter(nullptr);
        FileCheck::TearDown();
    }
    struct Entry {
        int32_t number;
        std::string title;
        int32_t parentNumber;
        std::string body;
    };
    std::vector<Entry> Entries(int32_t place)
    {
        std::vector<Entry> entries;
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(place));
        for (int32_t i = 1; list && i < list->GetCount(); ++i) {
            const CItem& e = *list->GetItem(i);
            const CItem* parent = list->GetItem(e.m_nParent);
            entries.push_back({e.m_nNumber, e.m_szTitle, parent && e.m_nParent > 0 ? parent->m_nNumber : 0,
                               list->ReadBody(i)});
        }
        if (list)
            m_doc->ReleaseContents(list);
        return entries;
    }
    std::string WriteLog(const std::string& text)
    {
        const std::string path = m_dir + "/captured.log";
        WriteTextFile(path, text);
        return path;
    }
};

}  // namespace

TEST_F(LogImport, AConferenceLogBecomesTheRoomsMessagesOnceAndOtherRoomsAreLeftOut)
{
    const int32_t other = m_doc->GetPlaceTree()->InsertItem(m_doc->GetItemParent(m_room), 5, 0, "FABC", "5",
                                                            KIND_CONFERENCE_ROOM, 0);
    const std::string path = WriteLog(ConferenceLog(3));
    ASSERT_TRUE(m_doc->ImportLogMail(path, other));
    EXPECT_TRUE(Entries(other).empty());

    ASSERT_TRUE(m_doc->ImportLogMail(path, m_room));
    const std::vector<Entry> entries = Entries(m_room);
    ASSERT_EQ(entries.size(), 3u);  // the entry made before, then the two of the log
    EXPECT_EQ(entries[1].number, 1);
    EXPECT_EQ(entries[1].title, Sjis("最初の発言"));
    EXPECT_EQ(entries[2].number, 2);
    EXPECT_EQ(entries[2].parentNumber, 1);  // a comment, under the message it comments on
    const std::string log = ConferenceLog(3);
    const size_t first = log.find("001/002");
    EXPECT_EQ(entries[1].body, log.substr(first, log.find("CCS(N)>\r\n", first) - first));
    EXPECT_EQ(entries[2].body.substr(entries[2].body.size() - 4), "\r\n\r\n");  // the end mark's empty line

    // The same log again stores nothing more.
    ASSERT_TRUE(m_doc->ImportLogMail(path, m_room));
    EXPECT_EQ(Entries(m_room).size(), 3u);
}

TEST_F(LogImport, AMailListBecomesTheFoldersMails)
{
    const std::string line = Pad(" 1  " + Pad(Sjis("送り主"), 16) + "  ABC00009", 40) + "26/12/20 10:30";
    const std::string log = line + "\r\n    " + Sjis("題名：") + Sjis("お知らせ") + "\r\n" + Sjis("本文です。") +
                            "\r\naction:\r\n";
    const size_t before = Entries(PLACE_RECEIVED_MAIL).size();
    ASSERT_TRUE(m_doc->ImportLogMail(WriteLog(log), PLACE_RECEIVED_MAIL));
    const std::vector<Entry> entries = Entries(PLACE_RECEIVED_MAIL);
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back().title, Sjis("お知らせ"));
    EXPECT_EQ(entries.back().body, log.substr(0, log.find("action:")));
}

TEST_F(LogImport, AMissingLogIsToldAndNothingIsImportedWithoutAnImporter)
{
    EXPECT_FALSE(m_doc->ImportLogMail(m_dir + "/none.log", m_room));
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28689});
    SetLogImporter(nullptr);
    EXPECT_FALSE(m_doc->ImportLogMail(WriteLog(ConferenceLog(3)), m_room));
    EXPECT_TRUE(Logged(IDS_NOT_IN_THIS_VERSION));
}

// The file check's repair with the importer in place: the room's list comes back
// from its moved body file.
TEST_F(LogImport, TheRepairRebuildsARoomFromItsMovedBodyFile)
{
    const std::string log = ConferenceLog(3);
    WriteTextFile(BodyPath(m_room), log);
    Damage(m_room);
    m_scope.Ui().QueueReplies({IDYES, IDYES});
    ASSERT_EQ(Check(), 1);
    EXPECT_EQ(m_repaired, 1);
    EXPECT_EQ(m_scope.Ui().AskedIds(), (std::vector<uint32_t>{1166, 1167}));
    EXPECT_FALSE(Logged(IDS_NOT_IN_THIS_VERSION));
    const std::vector<Entry> entries = Entries(m_room);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].number, 1);
    EXPECT_EQ(entries[1].parentNumber, 1);
    const std::vector<std::string> moved = TempFiles();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadTextFile(moved[0]), log);
}

TEST_F(LogImport, AHomePartyListingSplitsItsSubjectAtThePlacesSeparator)
{
    const int32_t party = m_doc->InsertItem(PLACE_HOME_PARTIES, "ABC00001", "hp", KIND_HOME_PARTY, "", 0);
    ASSERT_GT(party, 0);
    m_doc->GetItem(party)->m_dwFlags |= PLACE_SHOW_HANDLE_SEPARATOR;
    m_doc->GetItem(party)->m_strText = "/";
    const std::string log = " 12  [26/12/20 10:30]  ABC00002      " + Sjis("太郎 / 遊びの話") + "\r\n" +
                            Sjis("今度の日曜に。") + "\r\nHP>\r\n";
    ASSERT_TRUE(m_doc->ImportLogMail(WriteLog(log), party));
    const std::vector<Entry> entries = Entries(party);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].number, 12);
    EXPECT_EQ(entries[0].title, Sjis("遊びの話"));
    EXPECT_EQ(entries[0].body, log.substr(0, log.find("HP>")));
}
