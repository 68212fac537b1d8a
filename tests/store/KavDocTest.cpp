/*
 * Tests how a member's document is opened, refused, repaired and reset, against a scratch data
 * root and test message boxes that take queued replies. Most tests make a member with a first
 * open, close it, change one thing on disk, in the profile or in the application, then open again
 * and compare the returned document and the IDs of the boxes shown. The application object, the
 * profile and the process settings are shared state, so a document has to be destroyed before the
 * next open, and replies are queued before the call that asks. The later tests check hints to
 * views and the main window, the values after a reset, the greeting rule and the field key file.
 */
#include "KavDocTestUtil.h"

#include "res/StringTable.h"
#include "framework/View.h"
#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/Wnd.h"
#include "platform/Codepage.h"
#include "store/FieldKeyFile.h"
#include "store/ProcessSettings.h"
#include "res/StringTable.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"

#include "store/DocSheets.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <cstring>

namespace {

// Eight characters, upper-case letters and digits. The bad IDs tested further down each break one
// part of this form.
constexpr const char* kID = "ABC12345";

// Every test starts with an empty data root and the password "pass1234" set by the base fixture,
// so the first Open() of a test makes a new member and a later one meets an existing member.
class KavDocOpenTest : public DocFolderFixture {
protected:
    // Returns null when the open is refused; the reason is then read from the boxes recorded in
    // m_scope. The caller owns the document, and GetCurrentDoc() goes back to null when it is
    // destroyed.
    std::unique_ptr<CKavDoc> Open(const std::string& id = kID)
    {
        return CKavDoc::OpenMemberDocument(DocPath(id));
    }
    // A member whose folder and document file exist, closed again.
    void MakeMember()
    {
        std::unique_ptr<CKavDoc> doc = Open();
        ASSERT_NE(doc, nullptr);
        doc.reset();
        // Forget the boxes of this first open, so that a test counts those of its own opens from
        // zero.
        m_scope.Ui().Clear();
    }
    ProfileKey Section() { return CProfile::Instance().OpenUserSection(kID); }
};

TEST_F(KavDocOpenTest, NewMemberIsSetUpAndSavedAtOnce)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    EXPECT_EQ(GetApp().GetCurrentDoc(), doc.get());
    EXPECT_TRUE(IsDirectory(MemberFolder(kID)));
    EXPECT_TRUE(IsExistingFile(DocPath(kID)));
    EXPECT_EQ(doc->GetPathName(), DocPath(kID));
    // The string form ends in a slash, while GetUserFolder() below gives the same folder without
    // one.
    EXPECT_EQ(GetUserFolderString(), MemberFolder(kID) + "/");
    EXPECT_EQ(GetApp().GetUserFolder(), MemberFolder(kID));

    EXPECT_STREQ(doc->GetHostSession().m_szUserID, kID);
    EXPECT_STREQ(doc->GetHostSession().m_szPassword, "pass1234");
    EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 31);
    EXPECT_EQ(doc->GetDeleteRules()->GetSize(), 3);
    ASSERT_EQ(doc->GetAddrBook()->GetCount(), 1);
    EXPECT_EQ(doc->GetAddrBook()->GetAt(0)->m_strName, Sjis("ｱﾄﾞﾚｽ帳"));
    EXPECT_EQ(doc->GetAddrBook()->GetKind(0), CAddr::FOLDER);
    EXPECT_EQ(doc->m_TermRing.GetLineCount(), 3000);
    // A new member has no earlier use that could have ended badly, so it counts as cleanly closed,
    // yet still gets the default windows.
    EXPECT_EQ(doc->m_bLastCloseClean, 1);
    EXPECT_EQ(doc->m_bOpenDefaultWindows, 1);
    // The file is already on disk at this point, but the document still counts as modified.
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->GetEventLog().GetEventLogCount(), 1);
    EXPECT_EQ(doc->GetEventLog().GetEventLogEntry(0)->m_strText, FormatStringId(16857, {kID}));
    // The settings' folders are the member's.
    EXPECT_EQ(doc->m_szDownPath, MemberFolder(kID) + "/DOWN/");
    EXPECT_TRUE(IsExistingFile(MemberFolder(kID) + "/~T000001.MSG"));

    doc.reset();
    EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
}

// The document file: marker and version, and the password only as its block.
// A new member finds the maker's welcome notice as an unread received mail,
// its text in the place's body file.
TEST_F(KavDocOpenTest, NewMemberGetsTheWelcomeNotice)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    CItem* place = doc->GetItem(PLACE_RECEIVED_MAIL);
    ASSERT_NE(place, nullptr);
    EXPECT_NE(place->m_dwFlags & PLACE_HAS_UNREAD, 0u);
    CItemArray* list = doc->LoadContents2(place);
    ASSERT_NE(list, nullptr);
    // Item 0 is the list's header, so one mail makes a count of two and the mail is item 1.
    ASSERT_EQ(list->GetCount(), 2);
    const CItem& mail = *list->GetItem(1);
    EXPECT_EQ(mail.m_nKind, KIND_RECEIVED_MAIL);
    EXPECT_EQ(mail.m_nParent, 0);
    EXPECT_STREQ(mail.m_szTitle, Sjis("Velumin へようこそ").c_str());
    EXPECT_STREQ(mail.m_szName, Sjis("デュバーン").c_str());
    EXPECT_FALSE(mail.m_strText.empty());
    EXPECT_NE(mail.m_dwFlags & ITEM_TITLE_FIXED, 0u);
    EXPECT_EQ(mail.m_nNew, 2);  // its two lines
    const std::string body = list->ReadBody(1);
    // The length is in bytes of the stored CP932 text, not in characters.
    EXPECT_EQ(static_cast<int32_t>(body.size()), mail.m_nLength);
    EXPECT_NE(body.find(Sjis("ありがとうございます")), std::string::npos);
    EXPECT_FALSE(list->IsRead(1));
    // The list belongs to the document, so it is given back while the document still exists.
    doc->ReleaseContents(list);
}

TEST_F(KavDocOpenTest, DocumentFileHoldsThePasswordOnlyAsItsBlock)
{
    MakeMember();
    const std::string bytes = ReadTextFile(DocPath(kID));
    // The file must be longer than the marker, the version and one password block together;
    // otherwise the search for the plain password could succeed on a file that holds next to
    // nothing.
    ASSERT_GT(bytes.size(), 8u + SCRAMBLED_FIELD_SIZE);
    // Four marker bytes, then the version as a little-endian number: 3F 00 00 00 is 63. The
    // explicit length 8 is needed because the literal contains zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xAA\xAA\xAA\xAA\x3F\x00\x00\x00", 8));
    EXPECT_EQ(bytes.find("pass1234"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(FieldKeyFilePath(kID).c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KavDocOpenTest, ExistingMemberWithTheRightPassword)
{
    MakeMember();
    // Making a member leaves no CloseSuccess value. The open below still reports a clean last
    // close, so a missing value counts as clean and just a stored 0 does not.
    EXPECT_FALSE(Section().HasValue("CloseSuccess"));
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    EXPECT_EQ(GetApp().GetCurrentDoc(), doc.get());
    EXPECT_STREQ(doc->GetHostSession().m_szPassword, "pass1234");
    EXPECT_EQ(doc->m_bLastCloseClean, 1);
    EXPECT_EQ(doc->m_bOpenDefaultWindows, 0);
    // Until a clean close writes 1 again, the profile says the use is not over.
    EXPECT_EQ(Section().GetDword("CloseSuccess", 9), 0u);
}

// After an unclean end the member is offered the file check once: Yes opens its
// wizard, and either answer opens the default windows.
TEST_F(KavDocOpenTest, AfterAnUncleanCloseTheFileCheckIsOffered)
{
    // Stands in for the real sheets, which would need a user. The comma expression counts the call
    // first and then returns IDCANCEL.
    struct CountingSheets : IDocSheets {
        int RunDefinitionsSheet(DefinitionsSheetData&) override { return IDCANCEL; }
        int RunFileCheckSheet(CKavDoc&) override { return ++fileChecks, IDCANCEL; }
        int fileChecks = 0;
    } sheets;
    MakeMember();
    SetDocSheets(&sheets);
    for (const int reply : {IDNO, IDYES}) {
        // Written anew for both replies, so that each pass starts from an unclean close whatever
        // the pass before left in the profile.
        Section().SetDword("CloseSuccess", 0);
        m_scope.Ui().Clear();
        m_scope.Ui().QueueReply(reply);
        std::unique_ptr<CKavDoc> doc = Open();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1164});
        EXPECT_EQ(doc->m_bLastCloseClean, 0);
        EXPECT_EQ(doc->m_bOpenDefaultWindows, 1);
    }
    // The sheets object is a local of this test, so the global pointer to it is taken back before
    // it goes away.
    SetDocSheets(nullptr);
    // Two opens, one sheet: the pass with IDNO adds nothing and the pass with IDYES adds one.
    EXPECT_EQ(sheets.fileChecks, 1);
}

TEST_F(KavDocOpenTest, CommandLineRequestsAreTakenOnce)
{
    struct Case {
        const char* pattern;
        int32_t priority;
        int32_t wantFilter;
    };
    // A priority of -1 means no request, so the filter keeps its normal 2; this also shows that
    // the 4 of the pass before did not stick. A priority of 0 is a real request and gives 0. The
    // pattern index ends at 0 in all three cases, even for the unknown name.
    const Case cases[] = {
        {"標準の予約ﾊﾟﾀｰﾝ", 4, 4},
        {"no such pattern", -1, 2},  // an unknown name is reported and forgotten
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        GetApp().SetRequestPattern(Sjis(c.pattern));
        GetApp().SetRequestPriority(c.priority);
        std::unique_ptr<CKavDoc> doc = Open();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nPriorityFilter, c.wantFilter);
        EXPECT_EQ(doc->GetPatternIndex(), 0);
        // An empty name and -1 are the values for "no request". Finding them after the open shows
        // that a later open would not apply the same request again.
        EXPECT_EQ(GetApp().PeekRequestPattern(), "");
        EXPECT_EQ(GetApp().PeekRequestPriority(), -1);
    }
}

TEST_F(KavDocOpenTest, WrongPasswordIsRefused)
{
    MakeMember();
    GetApp().SetPassword("other999");
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28685});
    EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
    // A refused open must leave the profile alone. If it wrote 0 here, the next successful open
    // would take that for an unclean close and offer the file check.
    EXPECT_FALSE(Section().HasValue("CloseSuccess"));
    // A password that only differs in case is another password.
    GetApp().SetPassword("PASS1234");
    EXPECT_EQ(Open(), nullptr);
}

// A data folder restored without its key (or with another key): the member is
// told and may make the password just entered the member's; the empty password
// never opens the member, with or without the key.
TEST_F(KavDocOpenTest, ALostKeyIsToldAndThePasswordCanBeSetAgain)
{
    MakeMember();
    GetApp().SetPassword("");
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28685});

    // With the key file gone, the password block in the document can no longer be checked against
    // what was entered. This is the state the rest of the test works on.
    ASSERT_EQ(std::remove(FieldKeyFilePath(kID).c_str()), 0);
    m_scope.Ui().Clear();
    EXPECT_EQ(Open(), nullptr);  // still refused: nothing is asked for an empty password
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28685});

    // Enter alone (the box's default) keeps the member closed; the question says
    // what Yes would do.
    GetApp().SetPassword("renewed1");
    m_scope.Ui().Clear();
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);
    // Taken as a copy, because the Clear() below empties the list it comes from.
    const MessageBoxRequest asked = m_scope.Ui().GetAsked()[0].request;
    EXPECT_EQ(MessageBoxDefaultButton(asked.style), IDNO);
    EXPECT_NE(asked.text.find(".key"), std::string::npos);
    EXPECT_NE(asked.text.find(Utf8ToCp932("[はい] を選ぶと、入力したﾊﾟｽﾜｰﾄﾞをこの ID の新しいﾊﾟｽﾜｰﾄﾞにして開きます")),
              std::string::npos);

    m_scope.Ui().Clear();
    m_scope.Ui().QueueReply(IDNO);
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);

    m_scope.Ui().Clear();
    m_scope.Ui().QueueReply(IDYES);
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetHostSession().m_szPassword, "renewed1");
    // Until this save the file on disk still holds the block made with the lost key, and the
    // renewed password would be good for this one open only.
    ASSERT_TRUE(doc->SaveDocumentFile(doc->GetPathName()));
    doc.reset();
    // The open wrote 0 and the test does not go through a normal close. Without this 1 the next
    // open would ask about the file check and spoil the count of zero boxes.
    Section().SetDword("CloseSuccess", 1);

    // Saved under the key now in place: the new password opens without a question,
    // the old one is refused.
    m_scope.Ui().Clear();
    // The returned document is a temporary and is destroyed at the end of this statement, so no
    // document is open for the next attempt.
    EXPECT_NE(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    Section().SetDword("CloseSuccess", 1);
    GetApp().SetPassword("pass1234");
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28685});
}

TEST_F(KavDocOpenTest, MissingDataRoot)
{
    // The root itself does not exist. The open makes a member's folder below a root, but here it
    // stops with a message of its own.
    GetApp().SetBasePath(m_dir + "/nowhere");
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1029});
    EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
}

TEST_F(KavDocOpenTest, NewMemberNeedsAPasswordAndTheDialog)
{
    GetApp().ClearPassword();
    EXPECT_EQ(Open(), nullptr);
    GetApp().SetPassword("pass1234");
    // With a password set, a command line start is still not enough to make a new member; both
    // attempts end in message 1030 and leave no folder behind.
    GetApp().m_bOpenFromCommandLine = true;
    EXPECT_EQ(Open(), nullptr);
    GetApp().m_bOpenFromCommandLine = false;
    EXPECT_EQ(m_scope.Ui().AskedIds(), (std::vector<uint32_t>{1030, 1030}));
    EXPECT_FALSE(IsDirectory(MemberFolder(kID)));
}

TEST_F(KavDocOpenTest, UnreadableDocumentFiles)
{
    struct Case {
        const char* name;
        std::string bytes;  // none: no file at all
        bool present;
        uint32_t message;
    };
    // The fifth byte is the low byte of the version: 3F is 63, the version a new file gets, 40 is
    // 64 and too new, 22 is 34 and just below the oldest accepted 35. The last case passes both
    // checks and then runs out of data, which gives the same message as a missing file. Lengths
    // are given because of the zero bytes inside the literals.
    const Case cases[] = {
        {"missing file", "", false, 28730},
        {"wrong marker", std::string("\x01\x02\x03\x04\x3F\x00\x00\x00", 8), true, 1135},
        {"newer version", std::string("\xAA\xAA\xAA\xAA\x40\x00\x00\x00", 8), true, 1068},
        {"older than 35", std::string("\xAA\xAA\xAA\xAA\x22\x00\x00\x00", 8), true, 1145},
        {"cut after the version", std::string("\xAA\xAA\xAA\xAA\x3F\x00\x00\x00\x01", 9), true, 28730},
    };
    // The folder must exist beforehand. Without it the open would take the ID for a new member and
    // set one up instead of reading a file.
    ASSERT_EQ(::mkdir(MemberFolder(kID).c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before wrote, so that a case with present false really finds no
        // file.
        std::remove(DocPath(kID).c_str());
        if (c.present)
            WriteTextFile(DocPath(kID), c.bytes);
        m_scope.Ui().Clear();
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{c.message});
        EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
    }
}

// A damaged current file: the newest backup that reads is offered (a damaged
// newer backup is passed over); declining it opens nothing. Temporary files of
// killed saves are gone after the open.
TEST_F(KavDocOpenTest, ADamagedDocumentOffersTheNewestBackupThatOpens)
{
    MakeMember();
    const std::string folder = MemberFolder(kID);
    const std::string good = ReadTextFile(DocPath(kID));
    // Half of the file keeps the marker and version intact, so the damage shows up while the
    // contents are being read and not in the checks at the start.
    const std::string cut = good.substr(0, good.size() / 2);
    // BK1 is the newer backup and BK2 the older. BK1 is cut like the document itself, so the offer
    // has to skip it and name BK2.
    WriteTextFile(folder + "/" + kID + ".BK2", good);
    WriteTextFile(folder + "/" + kID + ".BK1", cut);
    WriteTextFile(DocPath(kID), cut);
    WriteTextFile(DocPath(kID) + ".~tmpK1ll3d", "left by a killed save");

    m_scope.Ui().QueueReply(IDNO);
    EXPECT_EQ(Open(), nullptr);
    // One box in all: neither the damage nor the skipped BK1 is reported separately when a usable
    // backup can be offered.
    ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);
    EXPECT_NE(m_scope.Ui().GetAsked()[0].request.text.find(".BK2"), std::string::npos);
    EXPECT_FALSE(IsExistingFile(DocPath(kID) + ".~tmpK1ll3d"));

    m_scope.Ui().Clear();
    m_scope.Ui().QueueReply(IDYES);
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    // The same count as in a new member's tree, so the backup was read whole.
    EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 31);

    // With no backup that reads, the damage is reported as before.
    doc.reset();
    // BK1 is still there but damaged. The refusal below also relies on the document file still
    // being cut, that is, on the open from the backup not having written it back.
    std::remove((folder + "/" + kID + ".BK2").c_str());
    m_scope.Ui().Clear();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28730});
}

// Damage at the very start makes the file refused, not just damaged: its good
// backup is offered as for damage further in.
TEST_F(KavDocOpenTest, DamageAtTheStartOffersTheBackupToo)
{
    MakeMember();
    const std::string good = ReadTextFile(DocPath(kID));
    WriteTextFile(MemberFolder(kID) + "/" + kID + ".BK1", good);
    struct Case {
        const char* name;
        size_t at;
        std::string bytes;
        uint32_t refusal;
    };
    // The marker is checked before the version, so sixteen zero bytes, which spoil both, give the
    // marker's message 1135. FF FF at offset 4 turns the version from 63 into 65535, which is
    // refused as too new.
    const Case cases[] = {
        {"first bytes zeroed", 0, std::string(16, '\0'), 1135},
        {"marker overwritten", 0, "XXXX", 1135},
        {"version overwritten", 4, "\xFF\xFF", 1068},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = good;
        // Replaces as many bytes as it writes, so the file keeps its length and everything after
        // the damage stays good.
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        WriteTextFile(DocPath(kID), damaged);
        m_scope.Ui().Clear();
        // Two boxes come in this order: the refusal, answered with OK, then the offer of the
        // backup, answered with Yes. Damage further in leads straight to the offer.
        m_scope.Ui().QueueReplies({IDOK, IDYES});
        std::unique_ptr<CKavDoc> doc = Open();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(m_scope.Ui().AskedCount(), 2u);
        EXPECT_EQ(m_scope.Ui().GetAsked()[0].request.textId, c.refusal);
        EXPECT_NE(m_scope.Ui().GetAsked()[1].request.text.find(".BK1"), std::string::npos);
        EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 31);
        doc.reset();
        // Keeps the next pass from adding the file check as a third box.
        Section().SetDword("CloseSuccess", 1);
    }
}

TEST_F(KavDocOpenTest, BadUserIDsNeverReachAFolder)
{
    const std::string names[] = {
        "",           // ".KAV"
        "..",         // "...KAV" has the ID ".."
        "ABC1234",    // one short
        "ABC123456",  // too long
        "abc12345",   // not upper case
        "AB%12345",
        "ABC 2345",
    };
    for (const std::string& id : names) {
        SCOPED_TRACE("ID '" + id + "'");
        m_scope.Ui().Clear();
        // The path is put together by hand from the bad ID, in the same form that DocPath() gives
        // for a good one.
        EXPECT_EQ(CKavDoc::OpenMemberDocument(m_root + "/" + id + "/" + id + ".KAV"), nullptr);
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1066});
    }
    // Separators inside the name: only the last component is the file name, and
    // what is left of it is no user ID either.
    for (const std::string& path : {m_root + "/x/ABC/12345.KAV", m_root + "/x/ABC\\12345.KAV",
                                    m_root + "/../ABC12345/..KAV"}) {
        SCOPED_TRACE(path);
        m_scope.Ui().Clear();
        EXPECT_EQ(CKavDoc::OpenMemberDocument(path), nullptr);
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1066});
    }
    EXPECT_EQ(GetApp().GetCurrentDoc(), nullptr);
    // Nothing was made under the data root or beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_root), std::filesystem::directory_iterator()), 0);
    EXPECT_FALSE(IsDirectory(m_dir + "/ABC12345"));
}

TEST_F(KavDocOpenTest, TheFolderComesFromTheRootAndTheID)
{
    // Whatever folder the path names, the member's folder is the root's child.
    std::unique_ptr<CKavDoc> doc = CKavDoc::OpenMemberDocument(m_dir + "/elsewhere/" + kID + ".KAV");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(IsExistingFile(DocPath(kID)));
    EXPECT_FALSE(IsDirectory(m_dir + "/elsewhere"));
}

// ---- What the store's records ask of the document

class HintView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The cast gives null for a null object as well as for a hint object of another type; both
        // are kept with a null owner.
        const auto* h = dynamic_cast<CUpdateHint*>(object);
        told.push_back({hint, h != nullptr ? h->m_pOwner : nullptr});
    }
    std::vector<std::pair<LPARAM, CItem*>> told;
};

TEST_F(KavDocOpenTest, RecordsReachTheOpenDocument)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GetStoreDocument(), doc.get());
    HintView view;
    doc->AddView(&view);

    CItem* received = doc->GetItem(PLACE_RECEIVED_MAIL);
    doc->SetPlaceUnread(received, true);
    EXPECT_NE(received->m_dwFlags & PLACE_HAS_UNREAD, 0u);
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_EQ(view.told[0], (std::pair<LPARAM, CItem*>{HINT_PLACE_UNREAD, received}));
    doc->SetPlaceUnread(received, false);
    EXPECT_EQ(received->m_dwFlags & PLACE_HAS_UNREAD, 0u);

    // A hint from another thread never reaches a view directly.
    std::thread([&]() { doc->SetPlaceUnread(received, true); }).join();
    EXPECT_NE(received->m_dwFlags & PLACE_HAS_UNREAD, 0u);
    EXPECT_EQ(view.told.size(), 2u);

    // With a main window, the worker's change reaches it with the place's tree
    // index (what its handler broadcasts) and is told before the call returns.
    {
        CMessageQueue queue;
        std::vector<std::pair<WPARAM, LPARAM>> notices;
        // Other messages are answered with 0 and not recorded, so the comparison at the end sees
        // the unread notices alone.
        CHandlerWnd frame(queue, [&](uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_KAV_PLACEUNREAD)
                notices.emplace_back(wParam, lParam);
            return 0;
        });
        GetApp().SetMainWnd(&frame);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            doc->SetPlaceUnread(received, false);
            done = true;
        });
        // The worker's call waits until this thread has handled its message, so this thread must
        // serve sends until the worker is done. Joining at once would leave both threads waiting
        // for each other.
        EXPECT_TRUE(queue.WaitServingSends([&] { return done.load(); }, 10000));
        worker.join();
        // The frame is a local of this block; the application must let go of it before it is
        // destroyed.
        GetApp().SetMainWnd(nullptr);
        EXPECT_EQ(notices, (std::vector<std::pair<WPARAM, LPARAM>>{{WPARAM(PLACE_RECEIVED_MAIL), 0}}));
    }

    // Two different numbers, so that getters reading each other's member would be noticed.
    doc->m_nPatrol = 5;
    doc->m_nNewPatrols = 2;
    EXPECT_EQ(GetStoreDocument()->GetPatrolNumber(), 5);
    EXPECT_EQ(GetStoreDocument()->GetRecentPatrolCount(), 2);
    // The view is declared after the document and not owned by it, so it is taken off the
    // document's list before either goes away.
    doc->RemoveView(&view);
    doc.reset();
    EXPECT_EQ(GetStoreDocument(), nullptr);
}

// ---- Construction and reset

TEST(KavDocConstruction, LocksEventsAndEmptyStore)
{
    CKavDoc doc;
    EXPECT_STREQ(doc.GetRuntimeClass()->m_lpszClassName, "CKavDoc");
    // The class object can make a document without naming its type; the unique_ptr takes ownership
    // of the result.
    std::unique_ptr<CKavDoc> created(CKavDoc::classCKavDoc.m_pfnCreateObject());
    EXPECT_NE(created, nullptr);

    EXPECT_EQ(doc.GetHostSession().m_pPlaceTree, doc.GetPlaceTree());
    EXPECT_EQ(doc.GetPlaceTree()->GetCount(), 0);
    for (int kind = 0; kind < RESERVE_KIND_COUNT; ++kind) {
        ASSERT_NE(doc.GetReserveArray(kind), nullptr);
        EXPECT_EQ(doc.GetReserveArray(kind)->m_nLastId, ID_COUNTER_START);
    }
    // Indexes just past the end and below zero give null, so callers can test the result instead
    // of the range.
    EXPECT_EQ(doc.GetReserveArray(RESERVE_KIND_COUNT), nullptr);
    EXPECT_EQ(doc.GetReserveArray(-1), nullptr);

    CommPort& port = doc.GetCommPort();
    EXPECT_FALSE(port.m_hRecvEvent.IsSet());
    EXPECT_FALSE(port.m_hInWaitEvent.IsSet());
    // Of the port's three events the run event alone starts set; the two receive events start
    // clear.
    EXPECT_TRUE(port.m_hRunEvent.IsSet());
    EXPECT_FALSE(port.m_hComm.IsOpen());
    EXPECT_EQ(port.m_hSocket, CommPort::INVALID_HANDLE);
    EXPECT_EQ(sizeof port.m_abStaging, 12800u);
    EXPECT_TRUE(doc.GetHostSession().m_hDataEvent.IsSet());
    EXPECT_FALSE(doc.GetHostSession().m_hCancelEvent.IsSet());
    EXPECT_FALSE(doc.m_hSearchStop.IsSet());
    EXPECT_EQ(doc.GetDefaultAccelerator(), nullptr);
}

// Fills members of every group with other values than a new document's.
void Disturb(CKavDoc& doc)
{
    doc.m_nLastMessageFile = doc.m_nLastTemplateFile = doc.m_nLastMailFolderFile = 5;
    doc.m_nLastClipFolderFile = doc.m_nLastUnknownPlaceFile = doc.m_nLastTrashFile = 6;
    doc.m_nReservedCounter1 = doc.m_nReservedCounter2 = 7;
    doc.m_TermRing.RestoreValues(10, 3, 3);
    doc.m_nReservedValues.fill(9);
    doc.GetHostSession().m_bOnline = true;
    doc.GetHostSession().m_bDialling = true;
    std::strcpy(doc.GetHostSession().m_szNewPassword, "newpass1");
    doc.GetPlaceTree()->InsertItem(-1, 0, 0, "TOP", "root", KIND_ROOT, 0);
    doc.GetReserveArray(6)->AddNew("x", 0, 2, 0x10);
    doc.GetDeleteRules()->AddDefaultRules();
    doc.GetPatterns().push_back(std::make_unique<CRsrvPat>("p"));
    doc.m_nPattern = 1;
    doc.GetReceiveRules().push_back(std::make_unique<CAssist>());
    doc.GetSendRules().push_back(std::make_unique<CAssistSend>());
    doc.GetAddrBook()->AddRoot();
    doc.GetMaintenanceMap().Add("FORUM");
    for (auto* list : {&doc.m_OwnMaintenance.m_arrApplicants, &doc.m_OwnMaintenance.m_arrRefused})
        list->push_back(std::make_unique<MaintenanceEntry>());
    doc.m_OwnMaintenance.m_arrHeldIDs.push_back("ABC00001");
    doc.m_OwnMaintenance.m_szPassword = "owner";
    doc.m_nDefaultTemplate.fill(4);
    doc.m_bTemplateShowProps.fill(0);
    doc.m_nDefaultDeleteRule.fill(257);
    doc.GetEventLog().AddEventLogFormat(16857, "x");
    doc.GetEventLog().SetEventLogLimit(5);
    doc.m_bConfirmTrash = false;
    doc.m_nLogMode = 2;
    doc.m_listFrameStates.push_back(std::make_unique<FrameState>());
    doc.m_bOpenDefaultWindows = 1;
    doc.m_bShowPatrolBar = 0;
    doc.m_bLastCloseClean = 0;
    doc.m_rcSearchWindow = {1, 2, 3, 4};
    doc.m_listSearchWords.push_back("w");
    doc.m_strSearch = doc.m_strSearchUpper = "w";
    doc.m_bSearchOptions = {0, 1, 1};
    doc.m_bSearchActive = 1;
    doc.m_arrSearchResults.push_back({1, 2});
    doc.m_bTermInputDuringPatrol = 1;
    doc.m_nPatrol = 9;
    doc.m_ftPatrols.fill(123);
    doc.m_nNewPatrols = 3;
    doc.m_ftSaved = doc.m_ftLineCut = doc.m_ftLastLogin = doc.m_ftFirstPatrol = doc.m_ftAutoDelete = 77;
    doc.m_ftReserved4 = doc.m_ftReserved6 = 78;
    doc.m_bMailPhaseMark = 1;
    doc.m_nPriorityFilter = 4;
    // One entry for each of the two maps: a post goes with the message documents, a template with
    // the template documents. The reset has to empty both.
    doc.GetComDoc(1, KIND_POST);
    doc.GetComDoc(1, KIND_TEMPLATE);
}

// The one list of new values, used for a freshly built document and for a reset one. A new member
// of the document needs a line here and one in Disturb(), or its reset goes untested.
void ExpectNewValues(CKavDoc& doc)
{
    for (int32_t v : {doc.m_nLastMessageFile, doc.m_nLastTemplateFile, doc.m_nLastMailFolderFile,
                      doc.m_nLastClipFolderFile, doc.m_nLastUnknownPlaceFile, doc.m_nLastTrashFile,
                      doc.m_nReservedCounter1, doc.m_nReservedCounter2, doc.m_TermRing.GetRow(),
                      doc.m_TermRing.GetColumn(), doc.m_TermRing.GetFirstLine(), doc.m_nPattern, doc.m_bOpenDefaultWindows, doc.m_bSearchActive,
                      doc.m_bTermInputDuringPatrol, doc.m_nNewPatrols, doc.m_bMailPhaseMark})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(doc.GetHostSession().m_bOnline);
    EXPECT_FALSE(doc.GetHostSession().m_bDialling);
    EXPECT_STREQ(doc.GetHostSession().m_szNewPassword, "");
    EXPECT_EQ(doc.GetPlaceTree()->GetCount(), 0);
    for (int kind = 0; kind < RESERVE_KIND_COUNT; ++kind) {
        EXPECT_EQ(doc.GetReserveArray(kind)->GetSize(), 0);
        EXPECT_EQ(doc.GetReserveArray(kind)->m_nLastId, ID_COUNTER_START);
    }
    EXPECT_EQ(doc.GetDeleteRules()->GetSize(), 0);
    EXPECT_TRUE(doc.GetPatterns().empty());
    EXPECT_TRUE(doc.GetReceiveRules().empty());
    EXPECT_TRUE(doc.GetSendRules().empty());
    EXPECT_EQ(doc.GetAddrBook()->GetCount(), 0);
    EXPECT_EQ(doc.GetMaintenanceMap().GetCount(), 0u);
    // Every list of the own patio, not only the first.
    EXPECT_TRUE(doc.m_OwnMaintenance.m_arrApplicants.empty());
    EXPECT_TRUE(doc.m_OwnMaintenance.m_arrRefused.empty());
    EXPECT_TRUE(doc.m_OwnMaintenance.m_arrHeldIDs.empty());
    EXPECT_EQ(doc.m_OwnMaintenance.m_szPassword, "");
    for (int32_t v : doc.m_nDefaultTemplate)
        EXPECT_EQ(v, 0);
    for (int32_t v : doc.m_bTemplateShowProps)
        EXPECT_EQ(v, 1);
    for (int32_t v : doc.m_nDefaultDeleteRule)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(doc.GetEventLog().GetEventLogCount(), 0);
    EXPECT_EQ(doc.GetEventLog().GetEventLogLimit(), 100);
    EXPECT_TRUE(doc.m_bConfirmTrash);
    EXPECT_EQ(doc.m_nLogMode, 1);
    EXPECT_TRUE(doc.m_listFrameStates.empty());
    EXPECT_EQ(doc.m_bShowPatrolBar, 1);
    EXPECT_EQ(doc.m_bLastCloseClean, 1);
    // One sum covers the four edges: the disturbed rectangle {1, 2, 3, 4} adds up to 10, and
    // leaving any one of them unreset would still give more than 0.
    EXPECT_EQ(doc.m_rcSearchWindow.left + doc.m_rcSearchWindow.top + doc.m_rcSearchWindow.right +
                  doc.m_rcSearchWindow.bottom,
              0);
    EXPECT_TRUE(doc.m_listSearchWords.empty());
    EXPECT_EQ(doc.m_strSearch, "");
    EXPECT_EQ(doc.m_strSearchUpper, "");
    EXPECT_EQ(doc.m_bSearchOptions, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_TRUE(doc.m_arrSearchResults.empty());
    EXPECT_EQ(doc.m_TermRing.GetLineCount(), 3000);
    for (int32_t v : doc.m_nReservedValues)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(doc.m_nPatrol, 1);
    for (FileTime t : doc.m_ftPatrols)
        EXPECT_EQ(t, 0u);
    for (FileTime t : {doc.m_ftSaved, doc.m_ftLineCut, doc.m_ftLastLogin, doc.m_ftFirstPatrol, doc.m_ftAutoDelete,
                       doc.m_ftReserved4, doc.m_ftReserved6})
        EXPECT_EQ(t, 0u);
    EXPECT_EQ(doc.m_nPriorityFilter, 2);
    EXPECT_EQ(doc.GetCachedListCount(), 0u);
    EXPECT_TRUE(doc.m_mapMessageDocs.empty());
    EXPECT_TRUE(doc.m_mapTemplateDocs.empty());
}

TEST(KavDocReset, AfterDeleteContentsEveryMemberHasItsNewValue)
{
    CTestUiScope scope;
    CKavDoc fresh;
    // Checks the constructor first. If this fails, the expected values are wrong or the
    // constructor changed, and a failure further down says little about the reset.
    ExpectNewValues(fresh);

    CKavDoc doc;
    Disturb(doc);
    doc.DeleteContents();
    ExpectNewValues(doc);
    // The reset leaves the constructor's objects in place.
    EXPECT_EQ(doc.GetHostSession().m_pPlaceTree, doc.GetPlaceTree());
}

// The process-wide values that the document file carries start from their
// reset values and come back to them with every reset, whatever the previous
// member's file held.
TEST(KavDocReset, ProcessValuesTheFileCarriesGoBackToTheirResetValues)
{
    CTestUiScope scope;
    CProcessSettings& ps = GetProcessSettings();
    auto expectReset = [&] {
        EXPECT_EQ(ps.m_nWrapWidth, 70u);
        EXPECT_EQ(ps.m_nQuoteWidth, 78u);
        EXPECT_EQ(ps.m_strQuoteMark, ">");
        EXPECT_EQ(ps.m_strKinsokuStart, LoadString(16865));
        EXPECT_EQ(ps.m_strKinsokuEnd, LoadString(16866));
        // If the string table gave empty texts, the two comparisons above would hold for cleared
        // members too; this check rules that out.
        EXPECT_FALSE(ps.m_strKinsokuStart.empty());
        EXPECT_EQ(ps.m_nPrint, (std::array<uint32_t, PRINT_VALUE_COUNT>{20, 20, 20}));
        EXPECT_EQ(ps.m_strPrintHeader, "&s");
        EXPECT_EQ(ps.m_strPrintFooter, Sjis("&p ページ"));
    };
    // The settings outlive a single test, so the first comparison must not depend on what an
    // earlier test left in them.
    ps.Reset();
    expectReset();
    ps.m_nWrapWidth = 40;
    ps.m_strQuoteMark = "| ";
    ps.m_strKinsokuStart.clear();
    ps.m_nPrint = {0, 0, 0};
    ps.m_strPrintHeader.clear();
    ps.m_strPrintFooter.clear();
    CKavDoc doc;
    doc.DeleteContents();
    expectReset();
}

// ---- Greeting and field key

TEST(NewYearGreeting, OnlyTheFirstJanuaryAfterADecemberSave)
{
    // Day 15 lies far from both ends of the month, so a shift of some hours between local time and
    // UTC cannot move the time into another month.
    auto at = [](int year, int month) {
        CalendarTime c{};
        c.year = year;
        c.month = month;
        c.day = 15;
        FileTime t = 0;
        EXPECT_TRUE(CalendarTimeToFileTime(c, t));
        return t;
    };
    struct Case {
        FileTime saved, now;
        bool due;
    };
    // The greeting needs a save in December and an open in January of the following year: 12/2025
    // to 1/2026 fits. The other cases break one condition at a time, such as a gap of two years,
    // or a save dated later than the open. A saved time of 0 means no save yet.
    const Case cases[] = {
        {at(2025, 12), at(2026, 1), true},
        {at(2024, 12), at(2026, 1), false},  // two years later
        {at(2025, 11), at(2026, 1), false},
        {at(2025, 12), at(2026, 2), false},
        {at(2026, 12), at(2026, 1), false},
        {0, at(2026, 1), false},             // never saved
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKavDoc::IsNewYearGreetingDue(c.saved, c.now), c.due);
}

using FieldKeyFileTest = DocFolderFixture;

TEST_F(FieldKeyFileTest, MadeOnceAndKeptPrivate)
{
    const std::optional<FieldKey> first = LoadOrCreateFieldKey(kID);
    ASSERT_TRUE(first.has_value());
    // The second call finds the file made by the first and returns the same key. A fresh key here
    // would make password blocks saved earlier unreadable.
    EXPECT_EQ(LoadOrCreateFieldKey(kID), first);
    EXPECT_NE(LoadOrCreateFieldKey("XYZ00001"), first);

    struct stat st {};
    ASSERT_EQ(::stat(FieldKeyFilePath(kID).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A file that is not a key is left alone rather than replaced.
    WriteTextFile(FieldKeyFilePath(kID).string(), "short");
    // A file of the wrong size gives no key at all. Overwriting it could destroy the remains of a
    // key that stored passwords still depend on, so the content must be the same afterwards.
    EXPECT_FALSE(LoadOrCreateFieldKey(kID).has_value());
    EXPECT_EQ(ReadTextFile(FieldKeyFilePath(kID).string()), "short");
}

}  // namespace
