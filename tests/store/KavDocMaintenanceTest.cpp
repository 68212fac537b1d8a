// The document's maintenance records and place-tree functions, on a document
// with a small place tree of one forum built through its item array.

#include "framework/Hints.h"
#include "framework/Messages.h"
#include "framework/View.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ListFileStore.h"
#include "store/MessageBarsView.h"
#include "store/PathUtil.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// One update as a view received it. The value is m_nFirst of a CUpdateHint, or -1 when the update
// carried no such object.
struct SeenHint {
    LPARAM hint;
    int32_t value;
};

// Keeps the hints in the order of arrival, so that tests can count them by kind or look at the
// last one.
class RecordingView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The cast gives null both for a null object and for an object of another type, and either
        // is recorded as -1.
        const auto* u = dynamic_cast<CUpdateHint*>(object);
        m_hints.push_back({hint, u != nullptr ? u->m_nFirst : -1});
    }
    int Count(LPARAM hint) const
    {
        int n = 0;
        for (const SeenHint& h : m_hints)
            n += h.hint == hint ? 1 : 0;
        return n;
    }
    std::vector<SeenHint> m_hints;
};

// Has the interface through which RefreshMessageViews reaches a view, which a plain RecordingView
// lacks.
class BarsView : public RecordingView, public IMessageBarsView {
public:
    void RecalcMessageBars() override { ++m_recalcs; }
    int m_recalcs = 0;
};

// Makes an entry on the heap. Calls into the document take it with release() and own it from then
// on, even if they find no record to put it in; the record's arrays take the unique_ptr itself.
std::unique_ptr<MaintenanceEntry> Entry(const std::string& id, int32_t value = 0, const std::string& name = "")
{
    auto e = std::make_unique<MaintenanceEntry>();
    e->m_szID = id;
    e->m_nValue = value;
    e->m_szName = name;
    return e;
}

// Root, a forum "FA" with its conference and library folders, a room, a library,
// a mail-to-ID place with a sent-mail folder, a patio outside any forum, a
// received-mail folder and a mail folder.
class ForumTreeFixture : public ::testing::Test {
protected:
    // Parents are inserted before their children because InsertItem takes the parent's index. The
    // root must come first: it gets index 0, where the document keeps its switches. The second
    // argument is the place's number, and "FA" is the code by which the forum's record is found.
    void SetUp() override
    {
        CItemArray& t = Tree();
        root = t.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
        forums = t.InsertItem(root, 0, 0, "", "forums", KIND_FOLDER, 0);
        forum = t.InsertItem(forums, 0, 0, "FA", "Forum A", KIND_FORUM, 0);
        t.SetPath(forum, "FA");
        confs = t.InsertItem(forum, 0, 0, "FA", "conferences", KIND_CONFERENCE_FOLDER, 0);
        room = t.InsertItem(confs, 1, 0, "FA", "room 1", KIND_CONFERENCE_ROOM, 0);
        libs = t.InsertItem(forum, 0, 0, "FA", "libraries", KIND_LIBRARY_FOLDER, 0);
        lib = t.InsertItem(libs, 2, 0, "FA", "library 2", KIND_LIBRARY, 0);
        mailTo = t.InsertItem(forum, 0, 0, "FA", "mail to", KIND_MAIL_TO_ID, 0);
        sent = t.InsertItem(mailTo, 0, 0, "FA", "sent", KIND_SENT_MAIL_FOLDER, 0);
        patio = t.InsertItem(root, 0, 0, "PAT", "patio", KIND_PATIO, 0);
        received = t.InsertItem(root, 0, 0, "RCV", "received", KIND_RECEIVED_MAIL_FOLDER, 0);
        mailFolder = t.InsertItem(root, 0, 0, "MF", "mail folder", KIND_MAIL_FOLDER, 0);
        // The view joins last, so nothing done while building the tree can show up in its hints.
        doc.AddView(&view);
    }

    CItemArray& Tree() { return *doc.GetPlaceTree(); }
    // Creates the forum's record, or finds the one already there, since creating it again keeps
    // its contents. The reference is good until the record is removed.
    MaintenanceRecord& MakeRecord()
    {
        doc.CreateMaintenanceRecord(forum);
        return *doc.LookupMaintenanceRecord("FA");
    }

    CKavDoc doc;
    RecordingView view;
    // Indexes into the place tree, not pointers; -1 until SetUp has inserted the place.
    int32_t root = -1, forums = -1, forum = -1, confs = -1, room = -1, libs = -1, lib = -1, mailTo = -1, sent = -1,
            patio = -1, received = -1, mailFolder = -1;
};

// ---- Creating and removing records

TEST_F(ForumTreeFixture, CreateRecordMarksForumAddsRecordAndOneMaintenanceNode)
{
    doc.CreateMaintenanceRecord(forum);
    EXPECT_TRUE(Tree().GetFlags(forum) & CKavDoc::FORUM_MAINTAINED);
    ASSERT_NE(doc.LookupMaintenanceRecord("FA"), nullptr);
    const int32_t node = Tree().FindChildByKind(forum, KIND_MAINTENANCE);
    ASSERT_NE(node, -1);
    EXPECT_EQ(Tree().GetPathName(node), "FA/SOM");
    EXPECT_NE(Tree().FindChildByKind(node, KIND_OWNER_LIST), -1);
    EXPECT_NE(Tree().FindChildByKind(node, KIND_OWNER_MESSAGE), -1);
    // The node arrives together with its two children, yet the views get a single hint, which
    // names the node itself.
    ASSERT_EQ(view.Count(HINT_PLACE_INSERTED), 1);
    EXPECT_EQ(view.m_hints.back().value, node);
    EXPECT_TRUE(doc.IsModified());

    // Again: the record keeps what it holds, no second node, no second hint.
    doc.LookupMaintenanceRecord("FA")->m_szPassword = "secret";
    // Counted after the first call, so that a second node or a second pair of children would show.
    const int32_t count = Tree().GetCount();
    doc.CreateMaintenanceRecord(forum);
    EXPECT_EQ(doc.LookupMaintenanceRecord("FA")->m_szPassword, "secret");
    EXPECT_EQ(Tree().GetCount(), count);
    EXPECT_EQ(view.Count(HINT_PLACE_INSERTED), 1);
    EXPECT_EQ(doc.GetMaintenanceMap().GetCount(), 1u);
}

TEST_F(ForumTreeFixture, CreateRecordIgnoresIndexesThatAreNoForum)
{
    const int32_t count = Tree().GetCount();
    // Covers numbers outside the tree on both sides (count is one past the last index), the root
    // at 0, and two real places of another kind.
    for (int32_t index : {-1, 0, room, patio, count, 100000}) {
        doc.CreateMaintenanceRecord(index);
        EXPECT_EQ(Tree().GetCount(), count) << index;
    }
    EXPECT_EQ(doc.GetMaintenanceMap().GetCount(), 0u);
    EXPECT_TRUE(view.m_hints.empty());
}

TEST_F(ForumTreeFixture, RemoveRecordDeletesNodeSubtreeAndClearsForumFlag)
{
    // The record holds an applicant here, so the removal must also cope with a record that is not
    // empty.
    MaintenanceRecord& record = MakeRecord();
    record.m_arrApplicants.push_back(Entry("AAA00001"));
    const int32_t count = Tree().GetCount();
    const int32_t node = Tree().FindChildByKind(forum, KIND_MAINTENANCE);
    // Starts at 1 for the node itself and adds its direct children. That makes the whole subtree,
    // because these children have none of their own.
    int32_t subtree = 1;
    for (int32_t c = Tree().GetFirstChild(node); c != -1; c = Tree().GetNextSibling(c))
        ++subtree;
    // Creating the record has already sent a hint; the counts below are for the removal alone.
    view.m_hints.clear();

    ASSERT_TRUE(doc.RemoveMaintenanceRecord(forum));
    EXPECT_EQ(doc.LookupMaintenanceRecord("FA"), nullptr);
    EXPECT_EQ(Tree().GetCount(), count - subtree);
    EXPECT_EQ(Tree().FindChildByKind(forum, KIND_MAINTENANCE), -1);
    EXPECT_EQ(Tree().FindByKind(KIND_OWNER_LIST), -1);
    EXPECT_EQ(Tree().CheckLinks(), 0);
    EXPECT_FALSE(Tree().GetFlags(forum) & CKavDoc::FORUM_MAINTAINED);
    // Views hear of each deleted place separately, unlike at the creation, and get one state hint
    // besides.
    EXPECT_EQ(view.Count(HINT_PLACE_REMOVED), subtree);
    EXPECT_EQ(view.Count(HINT_PLACE_STATE), 1);
    // The places outside the node are untouched.
    EXPECT_EQ(Tree().GetKind(lib), KIND_LIBRARY);
    // The indexes kept by the fixture must still name the same places after the deletion.
    EXPECT_EQ(Tree().GetParent(sent), mailTo);
}

TEST_F(ForumTreeFixture, RemoveRecordWithoutRecordChangesNothing)
{
    // The forum exists but has no record; the two numbers after it are no places at all. The
    // answer is false for the three, and the views hear nothing.
    EXPECT_FALSE(doc.RemoveMaintenanceRecord(forum));
    EXPECT_FALSE(doc.RemoveMaintenanceRecord(-1));
    EXPECT_FALSE(doc.RemoveMaintenanceRecord(99999));
    EXPECT_TRUE(view.m_hints.empty());
}

TEST_F(ForumTreeFixture, RemoveRecordRefusedWhileAListOfTheNodeIsInUse)
{
    MakeRecord();
    const int32_t node = Tree().FindChildByKind(forum, KIND_MAINTENANCE);
    const int32_t ownerList = Tree().FindChildByKind(node, KIND_OWNER_LIST);
    auto list = std::make_unique<CItemArray>();
    // The list is tied to the place by its owner. The map key is made up, so the refusal has to
    // come from the owner and the user count.
    list->SetOwner(Tree().GetItem(ownerList));
    list->m_nUsers = 1;
    doc.m_mapContents["IN-USE"] = std::move(list);
    const int32_t count = Tree().GetCount();

    // A refusal is complete: the record, the node with its children and the loaded list all stay
    // as they were.
    EXPECT_FALSE(doc.RemoveMaintenanceRecord(forum));
    EXPECT_NE(doc.LookupMaintenanceRecord("FA"), nullptr);
    EXPECT_EQ(Tree().GetCount(), count);
    EXPECT_EQ(doc.m_mapContents.count("IN-USE"), 1u);
}

TEST_F(ForumTreeFixture, RemoveRecordDeletesTheNodesListFiles)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char dir[] = "/tmp/velumin-maint-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    SetUserFolderString(std::string(dir) + "/");
    MakeRecord();
    const int32_t node = Tree().FindChildByKind(forum, KIND_MAINTENANCE);
    const CItem* ownerList = Tree().GetItem(Tree().FindChildByKind(node, KIND_OWNER_LIST));
    // The name must be worked out before the removal, since ownerList points to an item that the
    // removal deletes.
    const std::string listFile = doc.MakeDataPath(CKavDoc::MakeContentsName(
        ownerList->m_szCode, ownerList->m_nKind, ownerList->m_nNumber, ownerList->m_dwFlags));
    std::ofstream(listFile) << "list";
    ASSERT_TRUE(IsExistingFile(listFile));

    ASSERT_TRUE(doc.RemoveMaintenanceRecord(forum));
    EXPECT_FALSE(IsExistingFile(listFile));
    // The folder setting outlives this test's document, so it is put back before the directory
    // goes.
    SetUserFolderString({});
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// ---- Applicants

struct UpdateCase {
    const char* what;
    // 0 leaves new applicants undecided, 1 approves them at once, and 2 approves them with the
    // welcome mail. Any other number acts like 0, as the case with 7 shows.
    int32_t mode;
    // Parts of IDs that the assistant must not approve. A match anywhere counts: "EVIL" holds back
    // "AEVIL001".
    std::vector<std::string> held;
    std::vector<std::pair<std::string, int32_t>> known;  // applicants already in the record
    std::string id;
    // 0 means undecided, 1 approved with the welcome mail, 2 approved, 3 refused. The values kept
    // with known applicants have the same meaning.
    int32_t answer;
    size_t applicantsAfter;
};

// A decision already stored for the ID wins over the mode and is removed with its answer. Thus
// "REF00001", stored as 3, answers 3 even in mode 1 and leaves no applicant. The mode and the held
// IDs matter for an ID without a stored decision, and an applicant stays in the list only while
// the answer is 0.
TEST_F(ForumTreeFixture, UpdateRecordAnswersByDecisionModeAndHeldIDs)
{
    const UpdateCase cases[] = {
        {"new, assistant off: kept undecided", 0, {}, {}, "NEW00001", 0, 1},
        {"undecided stays undecided, new entry dropped", 0, {}, {{"NEW00001", 0}}, "NEW00001", 0, 1},
        {"approved offline: used once", 0, {}, {{"APP00001", 2}}, "APP00001", 2, 0},
        {"approved with welcome mail: used once", 2, {}, {{"APP00001", 1}}, "APP00001", 1, 0},
        {"refused offline: used once", 1, {}, {{"REF00001", 3}}, "REF00001", 3, 0},
        {"assistant approves at once", 1, {}, {}, "NEW00001", 2, 0},
        {"assistant approves with the welcome mail", 2, {}, {}, "NEW00001", 1, 0},
        {"held ID part keeps the applicant", 2, {"XYZ", "EVIL"}, {}, "AEVIL001", 0, 1},
        {"held IDs that do not match", 1, {"XYZ"}, {}, "NEW00001", 2, 0},
        {"an unknown mode approves nobody", 7, {}, {}, "NEW00001", 0, 1},
        {"others stay when one is used", 0, {}, {{"A0000001", 0}, {"B0000002", 2}, {"C0000003", 0}}, "B0000002", 2,
         2},
    };
    for (const UpdateCase& c : cases) {
        // From the second case on this returns the record of the case before, so its arrays must
        // be emptied before they are filled again.
        MaintenanceRecord& record = MakeRecord();
        record.FreeArrays();
        record.m_nApprovalMode = c.mode;
        record.m_arrHeldIDs = c.held;
        for (const auto& [id, value] : c.known)
            record.m_arrApplicants.push_back(Entry(id, value));
        // The entry passed in has the value 0, so an answer other than 0 comes from the record and
        // not from the entry.
        EXPECT_EQ(doc.UpdateMaintenanceRecord("FA", Entry(c.id, 0).release()), c.answer) << c.what;
        EXPECT_EQ(record.m_arrApplicants.size(), c.applicantsAfter) << c.what;
    }
}

TEST_F(ForumTreeFixture, ApplicantDecidedOfflineIsAnsweredOnTheNextPatrol)
{
    MakeRecord();
    // A fresh record has the assistant off, so the first request is stored undecided.
    EXPECT_EQ(doc.UpdateMaintenanceRecord("FA", Entry("KAV12345", 0, "name").release()), 0);  // "N"
    MaintenanceRecord* record = doc.LookupMaintenanceRecord("FA");
    ASSERT_EQ(record->m_arrApplicants.size(), 1u);
    record->m_arrApplicants[0]->m_nValue = 2;                                           // approved offline
    EXPECT_EQ(doc.UpdateMaintenanceRecord("FA", Entry("KAV12345").release()), 2);        // "Y"
    // The decision was used up by the answer, so the applicant is gone from the list.
    EXPECT_TRUE(record->m_arrApplicants.empty());
}

TEST_F(ForumTreeFixture, NullKeyWorksOnTheOwnPatioBlock)
{
    // With a null key the calls work on this block of the document instead of on a record of the
    // map.
    OwnPatioMaintenance& own = doc.m_OwnMaintenance;
    EXPECT_EQ(doc.UpdateMaintenanceRecord(nullptr, Entry("PAT00001").release()), 0);
    EXPECT_EQ(own.m_arrApplicants.size(), 1u);
    // Any non-zero switch approves at once, never with the welcome mail.
    own.m_nAssistant = 5;
    EXPECT_EQ(doc.UpdateMaintenanceRecord(nullptr, Entry("PAT00002").release()), 2);
    // "003" is a part of "PAT00003", so this applicant stays undecided although the assistant is
    // on.
    own.m_arrHeldIDs = {"003"};
    EXPECT_EQ(doc.UpdateMaintenanceRecord(nullptr, Entry("PAT00003").release()), 0);
    // PAT00001 came while the assistant was off and PAT00003 was held back. PAT00002 was approved
    // at once and never stored.
    EXPECT_EQ(own.m_arrApplicants.size(), 2u);

    doc.AddMaintenanceEntry(nullptr, Entry("REF00001", 2).release());
    int32_t pos = 0;
    const MaintenanceEntry* found = doc.FindMaintenanceEntry(nullptr, &pos, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_szID, "REF00001");
    // A null entry is a command: it empties the refused list.
    doc.AddMaintenanceEntry(nullptr, nullptr);
    EXPECT_TRUE(own.m_arrRefused.empty());
    // Work on the own block must not create a record in the map as a side effect.
    EXPECT_EQ(doc.GetMaintenanceMap().GetCount(), 0u);
}

TEST_F(ForumTreeFixture, KeyWithoutRecordDoesNothing)
{
    // The entries are freed (the sanitizer build reports a leak otherwise).
    EXPECT_EQ(doc.UpdateMaintenanceRecord("NOPE", Entry("AAA00001").release()), 0);
    doc.AddMaintenanceEntry("NOPE", Entry("AAA00001").release());
    doc.AddMaintenanceEntry("NOPE", nullptr);
    int32_t pos = 0;
    EXPECT_EQ(doc.FindMaintenanceEntry("NOPE", &pos, 2), nullptr);
    EXPECT_EQ(doc.LookupMaintenanceRecord("NOPE"), nullptr);
    EXPECT_EQ(doc.LookupMaintenanceRecord(nullptr), nullptr);
    // The forum "FA" exists but has no record here, so this tests the null entry and the missing
    // record together.
    EXPECT_EQ(doc.UpdateMaintenanceRecord("FA", nullptr), 0);
    // Calls that find nothing must leave the document unmodified, or it would be saved for no
    // reason.
    EXPECT_FALSE(doc.IsModified());
}

// ---- Refused IDs

TEST_F(ForumTreeFixture, AddEntryAppendsAndNoneEmptiesTheRefusedList)
{
    MaintenanceRecord& record = MakeRecord();
    doc.AddMaintenanceEntry("FA", Entry("R0000001").release());
    doc.AddMaintenanceEntry("FA", Entry("R0000002").release());
    ASSERT_EQ(record.m_arrRefused.size(), 2u);
    EXPECT_EQ(record.m_arrRefused[1]->m_szID, "R0000002");
    // Null stands for the answer that there are no refused IDs, so it drops the two added before.
    doc.AddMaintenanceEntry("FA", nullptr);
    EXPECT_TRUE(record.m_arrRefused.empty());
}

TEST_F(ForumTreeFixture, FindEntryVisitsEveryEntryOfOneValueOnceInOrder)
{
    MaintenanceRecord& record = MakeRecord();
    // The values are mixed, so a search must skip entries before, between and after its matches. D
    // has 0 and belongs to neither search below.
    const std::pair<const char*, int32_t> refused[] = {{"A", 2}, {"B", 1}, {"C", 2}, {"D", 0}, {"E", 2}, {"F", 1}};
    for (const auto& [id, value] : refused)
        record.m_arrRefused.push_back(Entry(id, value));

    for (const auto& [value, expected] : std::vector<std::pair<int32_t, std::string>>{{2, "ACE"}, {1, "BF"}}) {
        int32_t pos = 0;
        std::string seen;
        // The position is the caller's: each call continues from where the last one stopped and
        // moves it past the entry found.
        while (const MaintenanceEntry* e = doc.FindMaintenanceEntry("FA", &pos, value))
            seen += e->m_szID;
        EXPECT_EQ(seen, expected) << value;
        // There are six entries, so 6 is the end. For the value 1 the last match is F at index 5.
        // For the value 2 it is E at index 4, and the call that finds nothing more moves on past
        // F.
        EXPECT_EQ(pos, 6);
        EXPECT_EQ(doc.FindMaintenanceEntry("FA", &pos, value), nullptr);  // stays at the end
    }
}

TEST_F(ForumTreeFixture, FindEntryRefusesBadPositions)
{
    MaintenanceRecord& record = MakeRecord();
    record.m_arrRefused.push_back(Entry("A", 2));
    EXPECT_EQ(doc.FindMaintenanceEntry("FA", nullptr, 2), nullptr);
    // With one entry in the list, 0 is the only good position. 1 is the end itself, and the
    // largest number would overflow if it were increased before the range check.
    for (int32_t start : {-1, -100000, 1, 7, 0x7FFFFFFF}) {
        int32_t pos = start;
        EXPECT_EQ(doc.FindMaintenanceEntry("FA", &pos, 2), nullptr) << start;
    }
}

// ---- Texts from the host longer than their fields

TEST_F(ForumTreeFixture, OverlongIDsAndNamesAreCutWithoutSplittingACharacter)
{
    MaintenanceRecord& record = MakeRecord();
    const std::string kanji = Utf8ToCp932("漢");  // two bytes
    struct Case {
        std::string id, name, wantID, wantName;
    };
    // An ID holds 8 bytes and a name 18. In the second case 7 + 2 = 9 bytes would cut the
    // character in half, so it goes whole and 7 bytes stay; the name likewise goes from 19 to 17.
    // In the third, 6 + 2 = 8 just fits, and the name loses only its "x". In the fourth the ID
    // ends at its zero byte.
    const Case cases[] = {
        {"ABCDEFGHIJKL", "short", "ABCDEFGH", "short"},
        {"ABCDEFG" + kanji, std::string(17, 'n') + kanji, "ABCDEFG", std::string(17, 'n')},
        {"ABCDEF" + kanji, std::string(16, 'n') + kanji + "x", "ABCDEF" + kanji, std::string(16, 'n') + kanji},
        {std::string("AB\0CD", 5), std::string(40, 'z'), "AB", std::string(18, 'z')},
    };
    for (const Case& c : cases) {
        doc.AddMaintenanceEntry("FA", Entry(c.id, 0, c.name).release());
        // Added entries go to the end of the refused list, so back() is the one from this round.
        const MaintenanceEntry& e = *record.m_arrRefused.back();
        EXPECT_EQ(e.m_szID, c.wantID);
        EXPECT_EQ(e.m_szName, c.wantName);
    }

    // The cut ID is what the applicants are matched by.
    record.m_arrApplicants.push_back(Entry("KAV12345", 2));
    // "KAV12345-and-more" is cut to "KAV12345" before the search, so it meets the approved
    // applicant and answers 2. Comparing the full text would make it a new applicant.
    EXPECT_EQ(doc.UpdateMaintenanceRecord("FA", Entry("KAV12345-and-more", 0, std::string(300, 'x')).release()), 2);
    doc.UpdateMaintenanceRecord("FA", Entry("LONGID-0123456789", 0, std::string(300, 'x')).release());
    // The approved applicant was used up above, so the one left is the overlong ID, stored
    // undecided in its cut form.
    ASSERT_EQ(record.m_arrApplicants.size(), 1u);
    EXPECT_EQ(record.m_arrApplicants[0]->m_szID, "LONGID-0");
    EXPECT_EQ(record.m_arrApplicants[0]->m_szName.size(), MAINT_NAME_MAX);
}

// ---- The record messages

TEST_F(ForumTreeFixture, DispatchRoutesTheRecordMessages)
{
    MaintenanceRecord& record = MakeRecord();
    record.m_nApprovalMode = 2;
    // The message carries the key as a pointer to its text, so the text must live as long as the
    // call; a literal does.
    const WPARAM key = reinterpret_cast<WPARAM>("FA");
    // Mode 2 approves a new applicant with the welcome mail, which is answer 1. The entry changes
    // owner through LPARAM, hence release().
    EXPECT_EQ(CKavDoc::DispatchRecordMessage(&doc, WM_KAV_RECORDUPDATE, key,
                                             reinterpret_cast<LPARAM>(Entry("NEW00001").release())),
              1);
    CKavDoc::DispatchRecordMessage(&doc, WM_KAV_RECORDADD, key, reinterpret_cast<LPARAM>(Entry("R1", 1).release()));
    CKavDoc::DispatchRecordMessage(&doc, WM_KAV_RECORDADD, key, reinterpret_cast<LPARAM>(Entry("R2", 2).release()));
    int32_t pos = 0;
    // The message itself says which value is sought, so LPARAM is left for the position. R1 has
    // the value 1 and is passed over.
    auto* two = reinterpret_cast<MaintenanceEntry*>(
        CKavDoc::DispatchRecordMessage(&doc, WM_KAV_RECORDFIND2, key, reinterpret_cast<LPARAM>(&pos)));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->m_szID, "R2");
    // The search before moved the position past R2. Without this reset, R1 at index 0 would not be
    // found.
    pos = 0;
    auto* one = reinterpret_cast<MaintenanceEntry*>(
        CKavDoc::DispatchRecordMessage(&doc, WM_KAV_RECORDFIND1, key, reinterpret_cast<LPARAM>(&pos)));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_szID, "R1");
    // A message that is not about records gets 0.
    EXPECT_EQ(CKavDoc::DispatchRecordMessage(&doc, WM_KAV_COMM, key, 0), 0);

    // No document: the entries are freed, the answers are 0.
    EXPECT_EQ(CKavDoc::DispatchRecordMessage(nullptr, WM_KAV_RECORDUPDATE, key,
                                             reinterpret_cast<LPARAM>(Entry("X").release())),
              0);
    EXPECT_EQ(CKavDoc::DispatchRecordMessage(nullptr, WM_KAV_RECORDADD, key,
                                             reinterpret_cast<LPARAM>(Entry("X").release())),
              0);
    EXPECT_EQ(CKavDoc::DispatchRecordMessage(nullptr, WM_KAV_RECORDFIND2, key, reinterpret_cast<LPARAM>(&pos)), 0);
}

// ---- Place-tree functions

TEST_F(ForumTreeFixture, FindForumOfAndOwningForum)
{
    CItemArray& t = Tree();
    // This room and the one below another room are inside the forum but not in the usual spot
    // under the conference folder. They tell the two functions apart.
    const int32_t looseRoom = t.InsertItem(forum, 21, 0, "FA", "room below the forum", KIND_CONFERENCE_ROOM, 0);
    // An owner list that lies outside any forum, so its kind alone must not be enough for an
    // answer.
    const int32_t patioList = t.InsertItem(patio, 1, 0, "PAT", "status", KIND_OWNER_LIST, 0);
    const int32_t deep = t.InsertItem(room, 0, 0, "FA", "below a room", KIND_CONFERENCE_ROOM, 0);
    MakeRecord();
    const int32_t node = t.FindChildByKind(forum, KIND_MAINTENANCE);
    const int32_t ownerList = t.FindChildByKind(node, KIND_OWNER_LIST);
    const int32_t ownerMessage = t.FindChildByKind(node, KIND_OWNER_MESSAGE);

    // The expected results of FindForumOf and FindOwningForum for one place, -1 where there is no
    // forum.
    struct Case {
        int32_t place, forumOf, owning;
    };
    // FindForumOf finds the forum from any depth below it. FindOwningForum also wants the place to
    // be where its kind belongs, so looseRoom and deep get -1 from it. The owner list and owner
    // message pass, as they lie under the maintenance node. The last place is one past the end of
    // the tree.
    const Case cases[] = {
        {forum, forum, forum},       {confs, forum, forum},        {libs, forum, forum},
        {room, forum, forum},        {lib, forum, forum},          {mailTo, forum, forum},
        {sent, forum, forum},        {node, forum, forum},         {ownerList, forum, forum},
        {ownerMessage, forum, forum}, {looseRoom, forum, -1},      {deep, forum, -1},
        {patio, -1, -1},             {patioList, -1, -1},          {root, -1, -1},
        {forums, -1, -1},            {-1, -1, -1},                 {t.GetCount(), -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.FindForumOf(c.place), c.forumOf) << c.place;
        EXPECT_EQ(doc.FindOwningForum(c.place), c.owning) << c.place;
    }

    // A damaged tree whose parent links run in a circle still gives an answer.
    t.GetItem(patio)->m_nParent = patioList;
    // The patio and its list are now each other's parent, so a walk that waits for a place without
    // a parent would not end.
    t.GetItem(patioList)->m_nParent = patio;
    EXPECT_EQ(doc.FindForumOf(patioList), -1);
}

TEST_F(ForumTreeFixture, FindForumOfItem)
{
    CItemArray& t = Tree();
    // A forum with no children, to show that the answer for a forum is the item itself and does
    // not depend on what lies below it.
    const int32_t bare = t.InsertItem(forums, 0, 0, "FB", "forum without places", KIND_FORUM, 0);
    EXPECT_EQ(doc.FindForumOfItem(t.GetItem(forum)), forum);
    EXPECT_EQ(doc.FindForumOfItem(t.GetItem(room)), forum);
    EXPECT_EQ(doc.FindForumOfItem(t.GetItem(bare)), bare);
    EXPECT_EQ(doc.FindForumOfItem(t.GetItem(patio)), -1);
    EXPECT_EQ(doc.FindForumOfItem(nullptr), -1);
    CItem stray;  // not in the tree, parent out of range
    // An index far past the end of the tree must be refused before it is used to look up the
    // parent.
    stray.m_nParent = 12345;
    EXPECT_EQ(doc.FindForumOfItem(&stray), -1);
}

TEST_F(ForumTreeFixture, FreeChildNumberTakesTheFirstGapBelowTheParent)
{
    CItemArray& t = Tree();
    // No numbered children from 21 on: 21.
    EXPECT_EQ(doc.FindFreeChildNumber(room), 21);
    // Numbers 21, 22 and 24 in use below the folder (one of them deeper), 23 only
    // elsewhere in the tree: 23 is free here.
    t.InsertItem(confs, 21, 0, "FA", "", KIND_CONFERENCE_ROOM, 0);
    t.InsertItem(room, 22, 0, "FA", "", KIND_CONFERENCE_ROOM, 0);
    t.InsertItem(confs, 24, 0, "FA", "", KIND_CONFERENCE_ROOM, 0);
    t.InsertItem(libs, 23, 0, "FA", "", KIND_LIBRARY, 0);
    // The argument is a place, but the numbers are searched below its parent. Under the conference
    // folder 21, 22 and 24 are taken, with 22 one level deeper, so 23 is the first gap.
    EXPECT_EQ(doc.FindFreeChildNumber(room), 23);
    // Under the library folder only 23 is taken from 21 on, so the same search gives 21.
    EXPECT_EQ(doc.FindFreeChildNumber(lib), 21);
    // Number 22 was the second of the four inserts, which puts it third from the end. It lies
    // below the room, so the search goes deeper than direct children.
    EXPECT_EQ(doc.FindChildByNumber(confs, 22), t.GetCount() - 3);
    EXPECT_EQ(doc.FindChildByNumber(confs, 23), -1);

    // Fills the whole range of numbers, 21 to 259, below the library folder. 23 is there twice
    // then, which does no harm.
    for (int32_t n = 21; n <= 259; ++n)
        t.InsertItem(libs, n, 0, "FA", "", KIND_LIBRARY, 0);
    EXPECT_EQ(doc.FindFreeChildNumber(lib), NO_FREE_NUMBER);
    // A place that is not in the tree gets the same answer as a full range, so callers have one
    // value to check.
    EXPECT_EQ(doc.FindFreeChildNumber(-1), NO_FREE_NUMBER);
    EXPECT_EQ(doc.FindFreeChildNumber(t.GetCount()), NO_FREE_NUMBER);
}

TEST_F(ForumTreeFixture, TrashFlagAndItemReservation)
{
    CItemArray& t = Tree();
    // The ID returned by AddNew goes into the item's m_nReserve. The array to look it up in is
    // chosen by the item's kind.
    const uint32_t id = doc.GetReserveArray(KIND_LIBRARY)->AddNew("get files", 0, 1, 0);
    CItem* library = t.GetItem(lib);
    library->m_nReserve = static_cast<int32_t>(id);
    ASSERT_NE(doc.GetItemReservation(library), nullptr);
    EXPECT_EQ(doc.GetItemReservation(library)->m_strTitle, "get files");

    // 0 means no reservation, -1 is out of range, and the ID after the one just added belongs to
    // no reservation.
    for (int32_t none : {0, -1, static_cast<int32_t>(id) + 1}) {
        library->m_nReserve = none;
        EXPECT_EQ(doc.GetItemReservation(library), nullptr) << none;
    }
    library->m_nReserve = static_cast<int32_t>(id);
    t.GetItem(forum)->m_nReserve = static_cast<int32_t>(id);  // kind -4 has no array
    EXPECT_EQ(doc.GetItemReservation(t.GetItem(forum)), nullptr);
    EXPECT_EQ(doc.GetItemReservation(nullptr), nullptr);

    EXPECT_FALSE(doc.IsInTrash(lib));
    // The flags are given as value and mask, so just the trash bit changes.
    t.SetItemFlags(lib, ITEM_IN_TRASH, ITEM_IN_TRASH);
    EXPECT_TRUE(doc.IsInTrash(lib));
    // The number is still in m_nReserve, but a place in the trash counts as having no reservation.
    EXPECT_EQ(doc.GetItemReservation(library), nullptr);
    // Indexes outside the tree answer false instead of reading an item.
    EXPECT_FALSE(doc.IsInTrash(-1));
    EXPECT_FALSE(doc.IsInTrash(t.GetCount()));
}

TEST_F(ForumTreeFixture, RootSwitchesToggleTheirBitOnly)
{
    CItemArray& t = Tree();
    // Two other bits are set first, so that a toggle which overwrote the flags would lose them and
    // fail the comparison at the end.
    t.SetItemFlags(0, 0x3, 0x3);
    const uint32_t before = t.GetFlags(0);
    doc.ToggleNoLogout();
    EXPECT_TRUE(doc.GetNoLogout());
    // The first switch is on by now; the second must not have moved with it.
    EXPECT_FALSE(doc.GetGetForumList());
    doc.ToggleGetForumList();
    EXPECT_TRUE(doc.GetGetForumList());
    doc.ToggleNoLogout();
    doc.ToggleGetForumList();
    EXPECT_EQ(t.GetFlags(0), before);
    // One hint for each of the four toggles, and each names place 0, the root. The direct
    // SetItemFlags call above sends none.
    ASSERT_EQ(view.Count(HINT_PLACE_STATE), 4);
    for (const SeenHint& h : view.m_hints)
        EXPECT_EQ(h.value, 0);
}

TEST_F(ForumTreeFixture, ContainsCharWalksTheQuoteMarksByCharacter)
{
    // Two marks of one byte and one of two bytes, so the search must step by character and not by
    // byte.
    const std::string marks = Utf8ToCp932(">|》");
    const std::string kanji = Utf8ToCp932("》");
    doc.m_strQuoteMarks = marks;
    EXPECT_TRUE(doc.ContainsChar(">"));
    EXPECT_TRUE(doc.ContainsChar("|"));
    EXPECT_TRUE(doc.ContainsChar(kanji));
    EXPECT_FALSE(doc.ContainsChar(kanji.substr(0, 1)));  // half a character
    EXPECT_FALSE(doc.ContainsChar(kanji.substr(1, 1)));
    EXPECT_FALSE(doc.ContainsChar("a"));
    // An empty text is no character, and in the next line two marks in a row are not one, although
    // they stand together in the list.
    EXPECT_FALSE(doc.ContainsChar(""));
    EXPECT_FALSE(doc.ContainsChar(">|"));
    // A trail byte that looks like "|" (0x7C) inside a mark is not a mark itself.
    doc.m_strQuoteMarks = std::string("\x81\x7C", 2);
    // A plain byte search would find 0x7C here, in the second half of the two-byte character.
    EXPECT_FALSE(doc.ContainsChar("|"));
    EXPECT_TRUE(doc.ContainsChar(std::string("\x81\x7C", 2)));
    // A lone lead byte at the end of the marks.
    doc.m_strQuoteMarks = std::string(">\x81", 2);
    // A lead byte with nothing after it counts as a character of one byte, and the search must not
    // read past the end.
    EXPECT_TRUE(doc.ContainsChar(std::string("\x81", 1)));
}

TEST_F(ForumTreeFixture, RefreshMessageViewsReachesOnlyMessageViews)
{
    // The fixture's own view is attached as well and has no message bars, so the document has to
    // pass over it.
    BarsView bars1, bars2;
    doc.AddView(&bars1);
    doc.AddView(&bars2);
    doc.RefreshMessageViews();
    EXPECT_EQ(bars1.m_recalcs, 1);
    EXPECT_EQ(bars2.m_recalcs, 1);
}

// ---- Moving downloaded files

// Lists kept in memory by list-file path; saves are recorded.
class MemoryListStore : public IListFileStore {
public:
    // Entries are kept as plain data, because Load builds new items from them each time, as
    // reading a file would.
    struct EntryRecipe {
        int32_t kind;
        uint32_t flags;
        std::string path;
    };
    // The list is emptied and gets its owner even when there is no file. Otherwise the header
    // comes first, at index 0, and the entries follow in the order of their recipes.
    CItemArray::LoadResult Load(CItemArray& list, const std::string& path, CItem* owner) override
    {
        list.RemoveAll();
        list.SetOwner(owner);
        const auto it = m_lists.find(path);
        if (it == m_lists.end())
            return CItemArray::LOAD_NO_FILE;
        AddListHeader(list, GetFileNamePart(path), owner);
        for (const EntryRecipe& e : it->second) {
            const int32_t i = list.InsertItem(0, 0, 0, "", "entry", e.kind, 0);
            // The full mask replaces all the flags, so the entry has exactly those of its recipe.
            list.SetItemFlags(i, e.flags, 0xFFFFFFFFu);
            list.SetPath(i, e.path);
        }
        // Cleared last, so that filling the list does not count as a change. Only what happens
        // after the load may lead to a save.
        list.m_bModified = 0;
        return CItemArray::LOAD_OK;
    }
    bool Save(CItemArray& list, const std::string& path) override
    {
        auto& paths = m_saved[path];
        // A second save of the same list replaces the first, so m_saved holds the latest state.
        // The loop starts at 1 to leave out the header.
        paths.clear();
        for (int32_t i = 1; i < list.GetCount(); ++i)
            paths.push_back(list.GetPathName(i));
        return true;
    }
    std::map<std::string, std::vector<EntryRecipe>> m_lists;
    // A path that is missing here was never saved, which is how a test sees that a list was left
    // alone.
    std::map<std::string, std::vector<std::string>> m_saved;
};

// Gives the document real directories to move files between, while the lists themselves stay in
// m_store.
class MoveFilesFixture : public ForumTreeFixture {
protected:
    void SetUp() override
    {
        ForumTreeFixture::SetUp();
        char dir[] = "/tmp/velumin-move-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        for (const char* sub : {"/DOWN", "/NEW", "/ELSE"})
            ASSERT_EQ(::mkdir((m_dir + sub).c_str(), 0700), 0);
        SetUserFolderString(m_dir + "/");
        doc.m_szDownPath = m_dir + "/DOWN/";
        doc.SetListFileStore(&m_store);
    }
    void TearDown() override
    {
        // m_store belongs to this class and is destroyed before the document in the base class, so
        // the document must let go of it here.
        doc.SetListFileStore(nullptr);
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // The flags go into the name as well, so work out the path again after changing the flags of a
    // place.
    std::string ListPath(int32_t place)
    {
        const CItem* p = Tree().GetItem(place);
        return doc.MakeDataPath(CKavDoc::MakeContentsName(p->m_szCode, p->m_nKind, p->m_nNumber, p->m_dwFlags));
    }
    // The file's content is its own relative path, so a test can tell later which file it has in
    // front of it. With create false it just makes the path, for a file that must not exist.
    std::string File(const std::string& relative, bool create = true)
    {
        const std::string path = m_dir + "/" + relative;
        if (create)
            std::ofstream(path) << relative;
        return path;
    }

    MemoryListStore m_store;
    std::string m_dir;
};

TEST_F(MoveFilesFixture, FilesInTheDownloadFolderMoveOthersStay)
{
    // Takes the name in the target folder before the move, for the clash with DOWN/TAKEN.TXT.
    File("NEW/TAKEN.TXT");
    m_store.m_lists[ListPath(lib)] = {
        {KIND_LIBRARY_FILE_FIRST, 0, File("DOWN/A.LZH")},
        {KIND_LIBRARY_FILE_LAST, 0, File("DOWN/B.TXT")},
        {KIND_LIBRARY_FILE_FIRST, 0, File("ELSE/OUT.LZH")},          // outside the folder
        {KIND_LIBRARY_FILE_FIRST, 0, File("DOWN/GONE.LZH", false)},  // no such file
        {KIND_LIBRARY_FILE_FIRST, 0, File("DOWN/TAKEN.TXT")},        // the name is taken there
        {KIND_MESSAGE, 0, File("DOWN/MSG.TXT")},                     // not a file entry
        {KIND_LIBRARY_FILE_FIRST, 0, ""},
    };
    // The mails with flag 0x20 or 0x1000 give up their files to the move, as does the one with
    // 0x800 in the mail folder below. Without such a flag the mail's path must stay.
    m_store.m_lists[ListPath(received)] = {
        {KIND_RECEIVED_MAIL, 0x20, File("DOWN/BIN.DAT")},
        {KIND_RECEIVED_MAIL, 0x1000, File("DOWN/PART.DAT")},
        {KIND_RECEIVED_MAIL, 0, File("DOWN/PLAIN.DAT")},  // an ordinary mail keeps its file
    };
    m_store.m_lists[ListPath(mailFolder)] = {{KIND_RECEIVED_MAIL, 0x800, File("DOWN/MF.DAT")}};

    // The target comes without a final separator here and with one in the next test; both must
    // work.
    doc.MoveDownloadedFiles(m_dir + "/NEW");

    const std::string nw = m_dir + "/NEW/";
    const std::string dn = m_dir + "/DOWN/";
    // The list is saved once with its seven entries in order. The first two paths changed; the
    // others are written back as they were, including the empty one.
    EXPECT_EQ(m_store.m_saved[ListPath(lib)],
              (std::vector<std::string>{nw + "A.LZH", nw + "B.TXT", m_dir + "/ELSE/OUT.LZH", dn + "GONE.LZH",
                                        dn + "TAKEN.TXT", dn + "MSG.TXT", ""}));
    EXPECT_EQ(m_store.m_saved[ListPath(received)],
              (std::vector<std::string>{nw + "BIN.DAT", nw + "PART.DAT", dn + "PLAIN.DAT"}));
    EXPECT_EQ(m_store.m_saved[ListPath(mailFolder)], (std::vector<std::string>{nw + "MF.DAT"}));
    EXPECT_TRUE(IsExistingFile(nw + "A.LZH"));
    EXPECT_FALSE(IsExistingFile(dn + "A.LZH"));
    EXPECT_TRUE(IsExistingFile(dn + "TAKEN.TXT"));  // the file in the new folder was not overwritten
    // The content names the file it was created as, which shows that the one in the target folder
    // survived the clash.
    std::ifstream taken(nw + "TAKEN.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "NEW/TAKEN.TXT");
    // The lists loaded for the move must not stay in memory afterwards.
    EXPECT_EQ(doc.GetCachedListCount(), 0u);
    // One pair of hints encloses the whole move, not one pair for each list.
    EXPECT_EQ(view.Count(HINT_BEGIN_BULK), 1);
    EXPECT_EQ(view.Count(HINT_END_BULK), 1);
}

TEST_F(MoveFilesFixture, PlacesInTheTrashAndUnchangedListsAreLeftAlone)
{
    // This entry's file lies outside the download folder, so its list is loaded but has nothing to
    // change.
    m_store.m_lists[ListPath(lib)] = {{KIND_LIBRARY_FILE_FIRST, 0, File("ELSE/OUT.LZH")}};
    m_store.m_lists[ListPath(received)] = {{KIND_RECEIVED_MAIL, 0x20, File("DOWN/BIN.DAT")}};
    // The path is taken before and after the trash flag is set, and the entries are stored under
    // both. If nothing is saved, it is then not because the list could not be found under a new
    // name.
    const std::string receivedList = ListPath(received);
    Tree().SetItemFlags(received, ITEM_IN_TRASH, ITEM_IN_TRASH);
    m_store.m_lists[ListPath(received)] = m_store.m_lists[receivedList];

    doc.MoveDownloadedFiles(m_dir + "/NEW/");
    EXPECT_TRUE(m_store.m_saved.empty());  // nothing moved, nothing written
    // The mail has flag 0x20 and its file is in the download folder, so it would have moved but
    // for the trash flag on its place.
    EXPECT_TRUE(IsExistingFile(m_dir + "/DOWN/BIN.DAT"));
}

TEST_F(MoveFilesFixture, MoveEntryFileNeedsADownloadFolder)
{
    CItem entry;
    entry.m_strPath = File("DOWN/A.LZH");
    // With no download folder set, no file counts as lying in it. The call must fail and leave the
    // file in place, as the next one moves it.
    doc.m_szDownPath.clear();
    EXPECT_FALSE(doc.MoveEntryFile(&entry, m_dir + "/NEW"));
    doc.m_szDownPath = m_dir + "/DOWN";  // without the final separator
    EXPECT_TRUE(doc.MoveEntryFile(&entry, m_dir + "/NEW"));
    // The entry's path follows its file, and the new folder is joined to the name with one
    // separator.
    EXPECT_EQ(entry.m_strPath, m_dir + "/NEW/A.LZH");
    EXPECT_FALSE(doc.MoveEntryFile(nullptr, m_dir + "/NEW"));
}

}  // namespace
