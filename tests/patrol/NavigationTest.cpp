// Navigation against the test host over a real line: from each kind of place the
// patrol may stand at to each kind of target, the command lines the host takes,
// and the places the host refuses.

#include "LoopbackLine.h"
#include "PatrolRig.h"

#include "patrol/AutoPatrol.h"
#include "patrol/Navigation.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/ItemKinds.h"
#include "store/StoreDocument.h"
#include "store/TextUtil.h"
#include "testhost/HostMailService.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

// Drives a CAutoPatrol over a loopback line to a test host and checks GoToPlace by its result, the
// command lines the host received and the status events. World() describes the host's side and
// BuildTree() the member's side; the two differ on purpose, so that some targets are refused.
// Walk() logs in on a second thread, visits the named places in order and cuts the host's
// transcript into one slice per place, while the calling thread keeps the rig running. The table
// test starts a new Walk for each case, because the commands depend on where the patrol stands and
// what it has already sent.
constexpr uint32_t IDS_FORUM_UNREACHABLE = 28690;
constexpr uint32_t IDS_FORUM_RENAMED = 28697;
constexpr uint32_t IDS_ROOM_UNREACHABLE = 28721;
constexpr uint32_t IDS_PATIO_NEEDS_APPROVAL = 28734;

// The sources are UTF-8 while the host's lines and the document's texts are CP932, so literals are
// converted before they are stored or compared.
std::string S(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// The entries differ in the dialogue they provoke: FMENU opens in its menu form, FJOIN asks the
// member to apply, FOLD reports a new name, PAT01 wants a password, PAT02 an agreement and PAT03
// an approval the member lacks.
HostWorld World()
{
    HostWorld w;
    w.forums.push_back({"FTEST", "テスト", "", true, false, {"ようこそ"}, {1, 2}, {1}});
    w.forums.push_back({"FOTHER", "ほか", "", true, false, {"ほかへようこそ"}, {1}, {1}});
    HostRoom readOnly;
    readOnly.readOnly = true;  // its entry ends with the notice before the prompt
    // The assignment replaces the forum's whole room list, so the read-only room is its only one.
    // back() is FOTHER only until the next push_back, so this has to stay here.
    w.forums.back().conference = {readOnly};
    w.forums.push_back({"FMENU", "メニュー", "", true, true, {"メニュー形式"}, {1}, {1}});
    w.forums.push_back({"FJOIN", "入会", "", false, false, {"入会してください"}, {1}, {1}});
    w.forums.push_back({"FOLD", "改名", "FNEW", true, false, {"改名しました"}, {1}, {1}});
    w.patios.push_back({"PAT01", "合言葉", "kagi", false, false, {1, 2}});
    w.patios.push_back({"PAT02", "同意", "", true, false, {1}});
    w.patios.push_back({"PAT03", "承認", "", false, true, {1}});
    // This is the ID that Walk() logs in with, which makes it the member's own patio.
    w.patios.push_back({"KAV00001", "自分", "", false, false, {1}});
    w.weekly.push_back({"年末のお知らせ"});
    return w;
}

// The member's place tree: names of the places the cases go between.
struct Tree {
    std::map<std::string, int32_t> at;
};

// Host and line, the member's tree in the document, and a patrol thread that
// logs in and then goes from place to place.
class Navigation : public ::testing::Test {
protected:
    // The scenario is moved into the host, so the mail service and the places must be added before
    // that. The temporary user folder and the store document are set before the tree is built.
    Navigation()
    {
        CHostScenario sc = CHostScenario::Standard();
        AddMailService(sc, mailbox);
        AddPlaces(sc, World());
        host = std::make_unique<CTelnetHost>(std::move(sc));
        char dir[] = "/tmp/velumin-nav-XXXXXX";
        folder = ::mkdtemp(dir);
        SetUserFolderString(folder + "/");
        SetStoreDocument(rig.m_doc.get());
        BuildTree();
        rig.Block().m_pPlaceTree = rig.m_doc->GetPlaceTree();
    }
    ~Navigation() override
    {
        // The destructor's body runs before the members are destroyed, so the global document
        // pointer is cleared while rig still owns the document, and the folder setting is reset
        // before the folder is deleted.
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    void Add(const std::string& name, int32_t index) { tree.at[name] = index; }

    // Records each place under the name the cases use: "FTEST/MES/2" is room 2 of the conference
    // folder, "FTEST/LIB/1" a library, "PAT01/2" a patio room.
    void BuildTree()
    {
        CItemArray& t = *rig.m_doc->GetPlaceTree();
        const int32_t root = t.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        // The root's m_szName holds the member's handle. The patrol types it when it applies to
        // FJOIN and when it agrees to PAT02's terms, so the cases expect the same text.
        SafeStrCopyN(t.GetItem(root)->m_szName, S("ハンドル").c_str(), sizeof t.GetItem(root)->m_szName);
        Add("root", root);
        const int32_t mail = t.InsertItem(root, 0, 0, "", "mail", KIND_FOLDER, 0);
        Add("received", t.InsertItem(mail, 0, 0, "MAIL", "received", KIND_RECEIVED_MAIL_FOLDER, 0));
        Add("sent", t.InsertItem(mail, 1, 0, "MAIL", "sent", KIND_SENT_MAIL_FOLDER, 0));
        Add("record", t.InsertItem(mail, 0, 0, "MAIL", "record", KIND_MAIL_SEND_RECORD, 0));
        const int32_t forums = t.InsertItem(root, 0, 0, "", "forums", KIND_FOLDER, 0);
        // FNONE exists in this tree but not in World(), which gives the case of a forum the host
        // does not know.
        for (const char* code : {"FTEST", "FOTHER", "FMENU", "FJOIN", "FOLD", "FNONE"}) {
            const int32_t f = t.AddForum(forums, code, code);
            Add(code, f);
            const int32_t conf = t.FindChildByKind(f, KIND_CONFERENCE_FOLDER);
            const int32_t lib = t.FindChildByKind(f, KIND_LIBRARY_FOLDER);
            Add(std::string(code) + "/MES", conf);
            Add(std::string(code) + "/LIB", lib);
            Add(std::string(code) + "/ANN", t.FindChildByKind(f, KIND_ANNOUNCEMENTS));
            Add(std::string(code) + "/SYM", t.FindChildByKind(f, KIND_MAIL_TO_ID));
            // Room 9 is in the tree of each forum although the host's FTEST has no such room, so
            // going there is refused after the forum itself was reached.
            for (int n : {1, 2, 9})
                Add(std::string(code) + "/MES/" + std::to_string(n),
                    t.InsertItem(conf, n, 0, code, ("room" + std::to_string(n)).c_str(), KIND_CONFERENCE_ROOM, 0));
            Add(std::string(code) + "/LIB/1", t.InsertItem(lib, 1, 0, code, "lib1", KIND_LIBRARY, 0));
        }
        const int32_t patios = t.InsertItem(root, 0, 0, "", "patios", KIND_FOLDER, 0);
        for (const char* id : {"PAT01", "PAT02", "PAT03", "KAV00001"}) {
            const int32_t p = t.InsertItem(patios, 0, 0, id, id, KIND_PATIO, 0);
            Add(id, p);
            for (int n : {1, 2})
                Add(std::string(id) + "/" + std::to_string(n),
                    t.InsertItem(p, n, 0, id, ("proom" + std::to_string(n)).c_str(), KIND_PATIO_ROOM, 0));
        }
        // A patio's m_szID holds its user password. It must equal the one World() gives PAT01, or
        // the host would not let the patrol in.
        SafeStrCopyN(t.GetItem(tree.at["PAT01"])->m_szID, "kagi", 9);
        Add("billing", t.InsertItem(root, 0, 0, "BILL", "billing", KIND_BILLING, 0));
        Add("weekly", t.InsertItem(root, 0, 0, "NEW", "weekly", KIND_WEEKLY_NOTICES, 0));
        Add("clip", t.InsertItem(root, 0, 0, "CLIP", "clip", KIND_CLIPPING, 0));
        const int32_t board = t.InsertItem(root, 0, 0, "~U000001", "board", KIND_BOARD, 0);
        // The board is reached by this path and not by its item code: the case expects GO BBS.
        t.SetPath(board, "BBS");
        Add("board", board);
    }

    // Logs in, goes to each place in turn and keeps each result with the host's
    // command lines that reached it.
    std::vector<std::vector<std::string>> Walk(const std::vector<std::string>& places, std::vector<int>& results,
                                               const std::function<void(CAutoPatrol&)>& arrived = {})
    {
        HostSessionBlock& block = rig.Block();
        block.BeginPatrol();
        CLoopbackLine line(block);
        EXPECT_TRUE(line.Connect(host->Port()));
        // Set by the patrol thread and polled by this one, hence atomic. The thread writes results
        // and lines without a lock, so they may be read only after the Join below.
        std::atomic<bool> done{false};
        std::vector<std::vector<std::string>> lines;
        CThread thread;
        thread.Start([&] {
            CAutoPatrol patrol(&block, &line);
            patrol.m_pDoc = rig.m_doc.get();
            block.m_dwRecvTimeout = block.m_dwTimeout.load();
            // The login is played by hand, each wait matching the prompt that must have arrived
            // before the next answer is sent. The last wait is for a full-width > in CP932 at the
            // start of a line, unlike the ASCII one that opens the dialogue.
            patrol.WaitFor1(">", false);
            patrol.SendText("SVC\r", false);
            patrol.WaitFor2("n-ID  --->", "r-ID  --->", false);
            patrol.SendText("KAV00001\r", false);
            patrol.WaitFor1("d --->", false);
            patrol.SendText("pass1234\r", false);
            patrol.WaitFor1("\r\n\x81\x84", true);
            for (const std::string& name : places) {
                // Taken just before the move, so the slice leaves out the login and the lines of
                // earlier places.
                const size_t before = host->Transcript().Lines().size();
                ItemCursor cursor;
                // The index is all the test supplies; ResolvePatrolCursor completes the cursor
                // from it before GoToPlace uses it.
                cursor.m_nIndex = tree.at.at(name);
                rig.m_doc->ResolvePatrolCursor(cursor);
                results.push_back(patrol.GoToPlace(cursor));
                // Runs on the patrol thread before the next move, so the callback sees the
                // navigation state as this place left it.
                if (arrived)
                    arrived(patrol);
                const std::vector<std::string> all = host->Transcript().Lines();
                // The min keeps the start iterator within the vector even if the transcript holds
                // fewer lines than were counted before the move.
                lines.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
            }
            done = true;
        });
        // The rig is run on this thread while the patrol works on the other. The line is closed
        // only after the join, because the patrol holds a pointer to it.
        EXPECT_TRUE(rig.RunUntil([&] { return done.load(); }, 60000));
        thread.Join(30000);
        line.Close();
        return lines;
    }

    std::shared_ptr<CHostMailbox> mailbox = std::make_shared<CHostMailbox>();
    std::unique_ptr<CTelnetHost> host;
    PatrolRig rig;
    std::string folder;
    Tree tree;
};

// The places in from must all be reached with result 0, and only the lines sent for the last place
// are compared. An event of 0 means that no status text is checked.
struct NavCase {
    const char* name;
    std::vector<std::string> from;  // places reached first
    std::string to;
    std::vector<std::string> commands;  // UTF-8, the host's lines for the target
    int result;
    uint32_t event = 0;  // a status text the step reports
};

TEST_F(Navigation, TheReadOnlyNoticeIsRecognisedThoughThePromptCompletesOnTheSameBytes)
{
    std::vector<int> results;
    std::vector<bool> readOnly;
    // Only FOTHER's room is read-only. Visiting an ordinary room before and after it shows that
    // the flag is set on entry and dropped again at the next room.
    Walk({"FTEST/MES/1", "FOTHER/MES/1", "FTEST/MES/2"}, results,
         [&](CAutoPatrol& patrol) { readOnly.push_back(patrol.Navigation().m_bReadOnlyRoom); });
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(readOnly, (std::vector<bool>{false, true, false}));
}

TEST_F(Navigation, FromEachKindOfPlaceToEachKindOfTarget)
{
    rig.m_doc->m_bAlwaysMime = false;  // the MIME step has a case of its own
    const std::string handle = "ハンドル";
    // SEND OFF is sent at the first forum of a patrol only: going on from FTEST to FOTHER repeats
    // just SET PAG OFF. Within one forum the way depends on the position: a bare number from the
    // folder, RX and the number from another room, nothing for the same room. The transcript masks
    // PAT01's password as ****, and an empty line at the ID prompt chooses the own patio.
    const std::vector<NavCase> cases = {
        {"root to a room of a forum", {}, "FTEST/MES/1", {"GO FTEST", "SEND OFF", "SET PAG OFF", "MES 1"}, 0},
        {"room to a room of the same forum", {"FTEST/MES/1"}, "FTEST/MES/2", {"RX 2"}, 0},
        {"the same room again", {"FTEST/MES/1"}, "FTEST/MES/1", {}, 0},
        {"conference folder to a room", {"FTEST/MES"}, "FTEST/MES/2", {"2"}, 0},
        {"room to a room of another forum", {"FTEST/MES/1"}, "FOTHER/MES/1", {"GO FOTHER", "SET PAG OFF", "MES 1"}, 0},
        {"root to a library", {}, "FTEST/LIB/1", {"GO FTEST", "SEND OFF", "SET PAG OFF", "LIB 1"}, 0},
        {"library folder to a library", {"FTEST/LIB"}, "FTEST/LIB/1", {"1"}, 0},
        {"root to announcements", {}, "FTEST/ANN", {"GO FTEST", "SEND OFF", "SET PAG OFF", "ANN"}, 0},
        {"root to mail to an ID", {}, "FTEST/SYM", {"GO FTEST", "SEND OFF", "SET PAG OFF", "SYM"}, 0},
        {"a forum in its menu form", {}, "FMENU", {"GO FMENU", "SEND OFF", "SET PAG OFF", "SET MEN OFF"}, 0},
        {"a forum that asks to apply", {}, "FJOIN", {"GO FJOIN", "3", handle, "1", "1", "SEND OFF", "SET PAG OFF"}, 0},
        {"a forum whose GO name changed", {}, "FOLD", {"GO FOLD", "TT", "GO FOLD", "SEND OFF", "SET PAG OFF"}, 0,
         IDS_FORUM_RENAMED},
        {"a patio with a password", {}, "PAT01", {"GO PATIOID", "PAT01", "****"}, 0},
        {"a patio with an agreement", {}, "PAT02", {"GO PATIOID", "PAT02", "1", handle, "1"}, 0},
        {"the own patio", {}, "KAV00001", {"GO PATIOID", ""}, 0},
        {"a patio to another", {"KAV00001"}, "PAT02", {"MOV PAT02", "1", handle, "1"}, 0},
        {"a patio to its room", {"PAT01"}, "PAT01/2", {"2"}, 0},
        {"a patio room to the next", {"PAT01/1"}, "PAT01/2", {"RX 2"}, 0},
        {"root to the received mail", {}, "received", {"GO NEWMAIL"}, 0},
        {"mail folder to the send record", {"received"}, "record", {}, 0},
        {"root to a board by its GO path", {}, "board", {"GO BBS"}, 0},
        {"root to the billing", {}, "billing", {"GO BILL"}, 0},
        {"root to the clipping service", {}, "clip", {"GO CLIP"}, 0},
        {"root to the weekly notices", {}, "weekly", {"GO NEW"}, 0},
        {"a forum the host does not know", {}, "FNONE", {"GO FNONE"}, NAV_UNREACHABLE, IDS_FORUM_UNREACHABLE},
        {"a room the forum does not have", {}, "FTEST/MES/9", {"GO FTEST", "SEND OFF", "SET PAG OFF", "MES 9"},
         NAV_UNREACHABLE, IDS_ROOM_UNREACHABLE},
        {"a patio that needs approval", {}, "PAT03", {"GO PATIOID", "PAT03"}, NAV_UNREACHABLE,
         IDS_PATIO_NEEDS_APPROVAL},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> places = c.from;
        places.push_back(c.to);
        std::vector<int> results;
        // A fresh patrol for each case: the navigation state starts at the root.
        const size_t eventsBefore = rig.EventIds().size();
        const std::vector<std::vector<std::string>> lines = Walk(places, results);
        // One result is due for each place; a walk that stopped early ends the test here, before
        // back() is called on what may be an empty vector.
        ASSERT_EQ(results.size(), places.size());
        for (size_t i = 0; i + 1 < results.size(); ++i)
            EXPECT_EQ(results[i], 0) << "reaching " << places[i];
        EXPECT_EQ(results.back(), c.result);
        std::vector<std::string> expected;
        for (const std::string& u : c.commands)
            expected.push_back(S(u.c_str()));
        EXPECT_EQ(lines.back(), expected);
        if (c.event != 0) {
            const std::vector<uint32_t> ids = rig.EventIds();
            EXPECT_NE(std::find(ids.begin() + static_cast<std::ptrdiff_t>(eventsBefore), ids.end(), c.event),
                      ids.end());
        }
        // The host is shared by all cases, so its transcript is emptied for the next login.
        host->Transcript().Clear();
    }
}

}  // namespace
