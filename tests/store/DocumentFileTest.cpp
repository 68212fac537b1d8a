// The member's document file: the current format written and read back byte
// for byte (and against the golden file), files of older versions built here
// block by block from the version table and upgraded on load, and damaged
// files (every truncation, random corruptions) that give an error, never a crash.

#include "ItemTestUtil.h"
#include "KavDocTestUtil.h"
#include "store/IDInfo.h"
#include "store/ProcessSettings.h"
#include "store/TextColours.h"

#include <cstdlib>
#include <random>

namespace {

constexpr const char* kUser = "ABC12345";
constexpr size_t kSavedTimeOffset = 12;  // marker, version, time count

FieldKey TestKey()
{
    FieldKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    return key;
}

// Nonces that count from zero, so that two writes of the same document give
// the same bytes.
uint32_t g_nonce = 0;
void CountingNonce(uint8_t* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(g_nonce >> (8 * (i % 4)));
    ++g_nonce;
}

std::vector<uint8_t> StoreDoc(CKavDoc& doc)
{
    g_nonce = 0;
    CArchive ar = CArchive::ForStoring();
    doc.Serialize(ar);
    std::vector<uint8_t> bytes = ar.TakeBytes();
    // The saved time is the clock's; nothing else in the file depends on it.
    for (size_t i = 0; i < 8 && kSavedTimeOffset + i < bytes.size(); ++i)
        bytes[kSavedTimeOffset + i] = 0;
    return bytes;
}

void LoadDoc(CKavDoc& doc, std::vector<uint8_t> bytes)
{
    CArchive ar = CArchive::ForLoading(std::move(bytes));
    doc.Serialize(ar);
}

std::string TermText(const CTermRing& ring, int32_t row)
{
    const char* line = ring.GetTermLine(row);
    return std::string(line, strnlen(line, CTermRing::TERM_COLUMNS));
}

class DocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-docfile-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_oldProfile = CProfile::Instance().GetFolder();
        CProfile::Instance().SetFolder(m_dir + "/profile");
        SetUserFolderString(m_dir + "/");
        SetNonceSourceForTests(CountingNonce);
        GetProcessSettings().Reset();
        GetTextColours() = DefaultTextColours();
    }
    void TearDown() override
    {
        SetNonceSourceForTests(nullptr);
        GetProcessSettings().Reset();
        CProfile::Instance().SetFolder(m_oldProfile);
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::unique_ptr<CKavDoc> NewDoc()
    {
        auto doc = std::make_unique<CKavDoc>();
        std::strcpy(doc->GetHostSession().m_szUserID, kUser);
        doc->SetFieldKey(TestKey());
        doc->DeleteContents();
        doc->GetEventLog().SetClock([] { return FileTime{0x01D5'0000'0000'0042ull}; });
        return doc;
    }

    CTestUiScope m_scope;
    std::string m_dir;
    std::filesystem::path m_oldProfile;
};

// A document holding every kind of record the file carries, each with values
// other than a new document's.
void FillEveryRecord(CKavDoc& doc)
{
    doc.SetUpNewMember();
    std::strcpy(doc.GetHostSession().m_szPassword, "secret99");
    doc.m_ftLineCut = 11;
    doc.m_ftLastLogin = 12;
    doc.m_ftFirstPatrol = 13;
    doc.m_ftReserved4 = 14;
    doc.m_ftAutoDelete = 15;
    doc.m_ftReserved6 = 16;
    doc.m_nLastMessageFile = 21;
    doc.m_bHighlight = false;
    doc.m_nReservedValues = {53, 54, 55};
    doc.m_nReservedCounter1 = 57;
    doc.m_nReservedCounter2 = 58;
    doc.m_nAutoDeleteHours = 36;
    doc.m_bSearchOptions = {0, 1, 1};
    doc.GetHostSession().m_bLowerCaseFileNames = false;
    doc.m_strSearch = "find";
    doc.m_strLogFile = "RAW.LOG";
    doc.m_strCugExitCommand = "GO CUG";
    doc.GetEventLog().SetEventLogLimit(50);
    doc.GetEventLog().AddEventLogFormat(16857, kUser);

    // Seven lines through a ring of five: it has wrapped.
    doc.m_TermRing.RestoreValues(5, 0, 0);
    for (int i = 1; i <= 7; ++i) {
        for (char c : "line " + std::to_string(i))
            doc.m_TermRing.PutChar(static_cast<uint8_t>(c));
        if (i < 7) {
            doc.m_TermRing.CarriageReturn();
            doc.m_TermRing.LineFeed();
        }
    }

    CProcessSettings& ps = GetProcessSettings();
    for (int i = 0; i < BROWSER_SETTING_COUNT; ++i)
        ps.m_nBrowser[static_cast<size_t>(i)] = static_cast<uint32_t>(i * 3 + 1);
    ps.m_nWrapWidth = 64;
    ps.m_nPrint = {7, 8, 9};
    ps.m_strQuoteMark = "| ";
    ps.m_strKinsokuStart = Sjis("、。");
    ps.m_strKinsokuEnd = Sjis("「");
    ps.m_strPrintHeader = "&f";
    ps.m_strPrintFooter = "&p";
    ps.m_listNoSplit = {{"Velumin", 1}, {"KAVEX", 0}};
    for (size_t f = 0; f < ps.m_fonts.size(); ++f)
        for (size_t b = 0; b < LOGFONT_BYTES; ++b)
            ps.m_fonts[f][b] = static_cast<uint8_t>(f * 60 + b);
    ps.m_bPatrolBarVisible = 1;
    ps.m_nPatrolBarLeft = 120;
    ps.m_nPatrolBarTop = -4;

    for (int i = 0; i < AUTO_DELETE_KIND_COUNT; ++i)
        doc.m_nDefaultDeleteRule[static_cast<size_t>(i)] = 257 + i % 3;
    for (int i = 0; i < PATROL_TIME_COUNT; ++i)
        doc.m_ftPatrols[static_cast<size_t>(i)] = 1000 + static_cast<FileTime>(i);

    auto browser = std::make_unique<FrameState>();
    browser->m_nKind = 1;
    for (size_t i = 0; i < FRAME_PLACEMENT_BYTES; ++i)
        browser->m_placement[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < BROWSER_STATE_COUNT; ++i)
        browser->m_nBrowserState[static_cast<size_t>(i)] = 100 + i;
    doc.m_listFrameStates.push_back(std::move(browser));
    auto terminal = std::make_unique<FrameState>();
    terminal->m_nKind = 2;
    terminal->m_placement[0] = 44;
    doc.m_listFrameStates.push_back(std::move(terminal));

    doc.m_pAccel = {{FVIRTKEY | FCONTROL, 'N', 40001}, {FVIRTKEY, 0x74, 40002}};
    doc.m_nAccel = 2;
    doc.RebuildAccelerators();

    doc.m_listHighlight = {{"urgent", 3}, {Sjis("重要"), 5}};
    CAddrArray& book = *doc.GetAddrBook();
    book.AddRoot();
    const int32_t folder = book.AddEntry(0, CAddr::FOLDER, 0, {}, "friends");
    book.AddEntry(folder, CAddr::ADDRESS, 0, "ABC00001", "Taro", "Kavex", "sales", "colleague");
    book.AddEntry(0, CAddr::ADDRESS, 7, "INET:taro@example.jp", "Taro", {}, {}, {});  // becomes Taro~1
    doc.m_listSearchWords = {"newest", "older"};
    doc.m_arrSearchResults = {{3, 7}, {4, 1}};
    doc.m_rcSearchWindow = {10, 20, 300, 400};

    CItemArray& tree = *doc.GetPlaceTree();
    const int32_t patio = tree.InsertItem(0, 0, 0, kUser, "my patio", KIND_PATIO, 0);
    tree.SetPath(patio, std::string("PATIOID/") + kUser);
    tree.AddGuestArea(patio, true);
    const int32_t forum = tree.AddForum(PLACE_FORUMS, "FTEST", "test forum");
    tree.GetItem(forum)->m_strText = "forum text";
    tree.GetItem(forum)->m_ftTime2 = 77;

    auto assist = std::make_unique<CAssist>();
    assist->m_bEnabled = 0;
    assist->m_nDestination = 3;
    assist->m_dwKind = ASSIST_KIND_TEXT;
    assist->m_strID = "ABC0";
    assist->m_strName = "From";
    assist->m_strSubject = "Subject";
    assist->m_strReplyTo = "reply@example.jp";
    doc.GetReceiveRules().push_back(std::move(assist));
    auto assistSend = std::make_unique<CAssistSend>();
    assistSend->m_nDestination = 4;
    assistSend->m_nSource = 0;
    assistSend->m_strRecipient = "ABC00002";
    assistSend->m_strSubject = "weekly";
    doc.GetSendRules().push_back(std::move(assistSend));

    auto pattern = std::make_unique<CRsrvPat>("weekly");
    pattern->AddTail(std::make_unique<CRsrvInfo>(tree.GetUniqueID(forum), 257));
    pattern->AddTail(std::make_unique<CRsrvInfo>(tree.GetUniqueID(patio), 258));
    doc.GetPatterns().push_back(std::move(pattern));
    doc.GetDeleteRules()->AddNew("7 days", 0, 7, DELETE_DIRECTLY, true, true);

    OwnPatioMaintenance& own = doc.m_OwnMaintenance;
    own.m_szPassword = "patiopw1";
    own.m_szNewPassword = "patiopw2";
    own.m_szNewUserPassword = "guestpw";
    own.m_nModeChange = 2;
    own.m_bApproveExisting = 1;
    own.m_nAssistant = 1;
    own.m_arrApplicants.push_back(std::make_unique<MaintenanceEntry>(MaintenanceEntry{1, "ABC00002", "Hanako", 5}));
    own.m_arrRefused.push_back(std::make_unique<MaintenanceEntry>(MaintenanceEntry{2, "ABC00003", "Jiro", 6}));
    own.m_arrHeldIDs = {"ABC00004"};
    MaintenanceRecord& rec = doc.GetMaintenanceMap().Add("FTEST");
    rec.m_szPassword = "forumpw1";
    rec.m_nApprovalMode = 2;
    rec.m_arrApplicants.push_back(std::make_unique<MaintenanceEntry>(MaintenanceEntry{0, "ABC00005", "Saburo", 7}));
    rec.m_arrHeldIDs = {"ABC00006", "ABC00007"};
    doc.GetMaintenanceMap().Add("FOTHER").m_szNewPassword = "newpw";
}

std::string GoldenPath()
{
    return std::string(VELUMIN_TEST_DATA) + "/document-v63-every-record.kav";
}

}  // namespace

// ---- The current format

TEST_F(DocumentFileTest, EveryRecordReadsBackAndIsWrittenAgainByteForByte)
{
    std::unique_ptr<CKavDoc> doc = NewDoc();
    FillEveryRecord(*doc);
    const std::vector<uint8_t> first = StoreDoc(*doc);
    GetProcessSettings().Reset();

    std::unique_ptr<CKavDoc> again = NewDoc();
    LoadDoc(*again, first);
    const std::vector<uint8_t> second = StoreDoc(*again);
    const auto diff = std::mismatch(second.begin(), second.end(), first.begin(), first.end());
    EXPECT_TRUE(diff.first == second.end() && diff.second == first.end())
        << "first difference at byte " << (diff.first - second.begin()) << " of " << first.size();

    // A few members of each group, as the owners will read them.
    EXPECT_STREQ(again->GetHostSession().m_szPassword, "secret99");
    EXPECT_EQ(again->m_ftReserved6, 16u);
    EXPECT_EQ(again->m_nReservedValues, (std::array<int32_t, 3>{53, 54, 55}));
    EXPECT_EQ(again->m_nAutoDeleteHours, 36);
    EXPECT_FALSE(again->m_bHighlight);
    EXPECT_FALSE(again->GetHostSession().m_bLowerCaseFileNames.load());
    EXPECT_EQ(again->m_strSearchUpper, "FIND");
    EXPECT_EQ(again->GetEventLog().GetEventLogLimit(), 50);
    ASSERT_EQ(again->GetEventLog().GetEventLogCount(), 1);
    EXPECT_EQ(again->GetEventLog().GetEventLogEntry(0)->m_ftTime, 0x01D5'0000'0000'0042ull);
    // The ring had wrapped: the file holds the lines oldest first.
    EXPECT_EQ(again->m_TermRing.GetLineCount(), 5);
    EXPECT_EQ(again->m_TermRing.GetRow(), 4);
    EXPECT_EQ(TermText(again->m_TermRing, 0), "line 3");
    EXPECT_EQ(TermText(again->m_TermRing, 4), "line 7");
    EXPECT_EQ(again->m_TermRing.GetColumn(), 6);
    const CProcessSettings& ps = GetProcessSettings();
    EXPECT_EQ(ps.m_nBrowser[24], 73u);
    EXPECT_EQ(ps.m_strKinsokuStart, Sjis("、。"));
    EXPECT_EQ(ps.m_strQuoteMarkUpper, "| ");
    EXPECT_EQ(ps.m_fonts[2][59], static_cast<uint8_t>(179));
    EXPECT_EQ(ps.m_nPatrolBarTop, -4);
    ASSERT_EQ(ps.m_listNoSplit.size(), 2u);
    EXPECT_EQ(ps.m_listNoSplit[0], (NoSplitWord{"Velumin", 1}));
    ASSERT_EQ(again->m_listFrameStates.size(), 2u);
    EXPECT_EQ(*again->m_listFrameStates.front(), *doc->m_listFrameStates.front());
    ASSERT_NE(again->GetDefaultAccelerator(), nullptr);
    EXPECT_EQ(again->GetDefaultAccelerator()->m_entries.size(), 2u);
    const CAddrArray& book = *again->GetAddrBook();
    ASSERT_EQ(book.GetCount(), 4);
    EXPECT_EQ(book.GetAt(2)->m_strMemo, "colleague");
    EXPECT_EQ(book.GetAt(2)->m_strDepartment, "sales");
    EXPECT_EQ(book.GetAt(2)->m_nParent, 1);
    EXPECT_EQ(book.GetAt(3)->m_strName, "Taro~1");
    EXPECT_EQ(book.GetAt(3)->m_nSpare, 7);
    EXPECT_EQ(book.GetLastChild(0), 3);
    EXPECT_EQ(again->GetPlaceTree()->GetCount(), doc->GetPlaceTree()->GetCount());
    for (int32_t i = 0; i < doc->GetPlaceTree()->GetCount(); ++i)
        ExpectSameItem(*again->GetPlaceTree()->GetItem(i), *doc->GetPlaceTree()->GetItem(i));
    EXPECT_EQ(again->GetReserveArray(KIND_OWNER_LIST)->GetSize(), 2);
    EXPECT_EQ(again->GetReceiveRules().front()->m_strReplyTo, "reply@example.jp");
    EXPECT_EQ(again->GetReceiveRules().front()->m_bEnabled, 0);
    EXPECT_EQ(again->GetSendRules().front()->m_nSource, 0);
    EXPECT_EQ(again->GetSendRules().front()->m_strSubject, "weekly");
    EXPECT_EQ(again->GetPatterns().back()->GetCount(), 2u);
    EXPECT_EQ(again->GetDeleteRules()->GetSize(), 4);
    EXPECT_EQ(again->m_OwnMaintenance.m_szNewUserPassword, "guestpw");
    EXPECT_EQ(again->m_OwnMaintenance.m_arrRefused.front()->m_szName, "Jiro");
    ASSERT_NE(again->GetMaintenanceMap().Lookup("FTEST"), nullptr);
    EXPECT_EQ(again->GetMaintenanceMap().Lookup("FTEST")->m_szPassword, "forumpw1");
    EXPECT_EQ(again->GetMaintenanceMap().Lookup("FOTHER")->m_szNewPassword, "newpw");
    // Loading never takes the clean-close state from the file.
    EXPECT_EQ(again->m_bLastCloseClean, 1);
}

// The golden file pins the format: a change of any record's form shows here.
// VELUMIN_UPDATE_GOLDEN=1 writes it anew after a deliberate change.
TEST_F(DocumentFileTest, MatchesTheGoldenFile)
{
    std::unique_ptr<CKavDoc> doc = NewDoc();
    FillEveryRecord(*doc);
    const std::vector<uint8_t> bytes = StoreDoc(*doc);
    if (std::getenv("VELUMIN_UPDATE_GOLDEN") != nullptr)
        WriteTextFile(GoldenPath(), std::string(bytes.begin(), bytes.end()));
    const std::string golden = ReadTextFile(GoldenPath());
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(std::vector<uint8_t>(golden.begin(), golden.end()), bytes);
    // The secrets are not in it as text.
    for (const char* secret : {"secret99", "patiopw1", "forumpw1", "guestpw"})
        EXPECT_EQ(golden.find(secret), std::string::npos) << secret;
}

// The key file stays outside the document: a copy read with another member's
// key gives no password, yet the rest of the file reads.
TEST_F(DocumentFileTest, ACopiedFileGivesNoSecretsWithoutTheKey)
{
    std::unique_ptr<CKavDoc> doc = NewDoc();
    FillEveryRecord(*doc);
    const std::vector<uint8_t> bytes = StoreDoc(*doc);
    std::unique_ptr<CKavDoc> other = NewDoc();
    FieldKey key = TestKey();
    key[0] ^= 1;
    other->SetFieldKey(key);
    LoadDoc(*other, bytes);
    EXPECT_STREQ(other->GetHostSession().m_szPassword, "");
    EXPECT_EQ(other->m_OwnMaintenance.m_szPassword, "");
    EXPECT_EQ(other->GetMaintenanceMap().Lookup("FTEST")->m_szPassword, "");
    EXPECT_EQ(other->GetPlaceTree()->GetCount(), doc->GetPlaceTree()->GetCount());
}

// ---- Saving

TEST_F(DocumentFileTest, SaveReplacesTheFileOnlyWhenTheNewOneIsComplete)
{
    std::unique_ptr<CKavDoc> doc = NewDoc();
    FillEveryRecord(*doc);
    const std::string path = m_dir + "/" + kUser + ".KAV";
    ASSERT_TRUE(doc->SaveDocumentFile(path));
    const std::string saved = ReadTextFile(path);

    // A folder that refuses new files: the save fails and the old file stays.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0500), 0);
    doc->m_strSearch = "changed";
    if (::geteuid() != 0) {  // the superuser writes into any folder
        EXPECT_FALSE(doc->SaveDocumentFile(path));
        EXPECT_EQ(ReadTextFile(path), saved);
    }
    ::chmod(m_dir.c_str(), 0700);

    // A save with backups keeps the three previous files, newest as BK1.
    std::vector<std::string> versions;
    for (int i = 0; i < 4; ++i) {
        doc->m_strSearch = "save " + std::to_string(i);
        ASSERT_TRUE(doc->SaveDocumentFile(path, 3));
        versions.push_back(ReadTextFile(path));
    }
    const std::string base = m_dir + "/" + kUser;
    EXPECT_EQ(ReadTextFile(base + ".BK1"), versions[2]);
    EXPECT_EQ(ReadTextFile(base + ".BK2"), versions[1]);
    EXPECT_EQ(ReadTextFile(base + ".BK3"), versions[0]);
    EXPECT_FALSE(IsExistingFile(base + ".BK4"));

    std::unique_ptr<CKavDoc> loaded = NewDoc();
    ASSERT_TRUE(loaded->LoadDocumentFile(path));
    EXPECT_EQ(loaded->m_strSearch, "save 3");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.path().filename().string().rfind(std::string(kUser) + ".KAV", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// The profile values go to the member's section when the file is written and
// come back before the file is read.
TEST_F(DocumentFileTest, ProfileValuesTravelBesideTheFile)
{
    std::unique_ptr<CKavDoc> doc = NewDoc();
    FillEveryRecord(*doc);
    doc->m_szExportPath = m_dir + "/export/";
    doc->GetHostSession().m_dwIdleTime = 1500;
    GetProcessSettings().m_nLineSpace = 3;
    GetTextColours().m_crFore[20] = 0x123456;
    const std::vector<uint8_t> bytes = StoreDoc(*doc);

    GetProcessSettings().Reset();
    GetTextColours() = DefaultTextColours();
    std::unique_ptr<CKavDoc> again = NewDoc();
    LoadDoc(*again, bytes);
    EXPECT_EQ(again->m_szExportPath, m_dir + "/export/");
    EXPECT_EQ(again->GetHostSession().m_dwIdleTime.load(), 1500u);
    EXPECT_EQ(GetProcessSettings().m_nLineSpace, 3u);
    EXPECT_EQ(GetTextColours().m_crFore[20], 0x123456u);
    EXPECT_EQ(GetTextColours().m_crBack[1], 0x800000u);
}

// ---- Files of older versions

namespace {

// An item written in the older item form (the form the place tree of the oldest
// files holds): the word count, the packed ID pair, the date, the words up to
// the template, four strings and a trailing word.
class OlderFormItem : public CObject {
public:
    explicit OlderFormItem(const CItem& item) : m_item(item) {}
    const CRuntimeClass* GetRuntimeClass() const override { return &CItem::classCItem; }
    void Serialize(CArchive& ar) override
    {
        const CItem& it = m_item;
        RecordBytes r;
        r.Word(13).Word(0).Word(0).OldDate(0, 0.0);
        r.Words({it.m_nParent, it.m_nNext, it.m_nPrev, it.m_nChild, it.m_nNumber, it.m_nOffset, it.m_nNew,
                 it.m_nKind, it.m_nReserve, static_cast<int32_t>(it.m_dwFlags), it.m_nRef, it.m_nValue,
                 it.m_nTemplate});
        r.Word(5).Str(it.m_szCode).Str(it.m_szTitle).Str(it.m_szName).Str(it.m_strText).Str(it.m_strPath).Word(0);
        ar.WriteBytes(r.Bytes().data(), r.Bytes().size());
    }

private:
    CItem m_item;
};

// Damage done to a built file's place tree, as damaged files were met.
enum class TreeDamage {
    None,
    RefersToDroppedIdentity,  // the tree's first slot is a reference to the older identity
    NoPlaces,                 // a place count of 0
    PlaceIsItsOwnParent,
    SiblingsInALoop,          // two places that are each other's next sibling
    SiblingOfAnotherParent,   // a place in the sibling chain of a parent it does not name
};

struct OldFile {
    uint32_t version;
    bool olderItems;  // the place tree in the older item form
    bool withBoard;   // an old board place with a folder of boards
    TreeDamage damage = TreeDamage::None;
};

void DamageTree(CItemArray& tree, TreeDamage damage)
{
    CItem& mail = *tree.GetItem(1);
    CItem& templates = *tree.GetItem(4);
    switch (damage) {
    case TreeDamage::NoPlaces:
        tree.RemoveAll();
        break;
    case TreeDamage::PlaceIsItsOwnParent:
        // Consistent with every neighbour, so that only a walk up finds it.
        tree.GetItem(2)->m_nParent = 2;
        tree.GetItem(2)->m_nChild = 2;
        break;
    case TreeDamage::SiblingsInALoop:
        templates.m_nNext = 1;
        mail.m_nPrev = 4;
        break;
    case TreeDamage::SiblingOfAnotherParent:
        tree.GetItem(3)->m_nParent = 4;
        break;
    default:
        break;
    }
}

// The place tree of an older member: root, mail, sent mail as place 3, the
// forum folder as place 5 with a forum and a room, the service guide, the
// member's patio with a room.
void BuildOldTree(CItemArray& tree, bool withBoard)
{
    tree.InsertItem(-1, 0, 0, "", "OLD ROOT", KIND_ROOT, 0);
    const int32_t mail = tree.InsertItem(0, 0, 0, "", Sjis("電子ﾒｰﾙ").c_str(), KIND_FOLDER, 0);
    tree.InsertItem(mail, 0, 0, "MAIL", "in", KIND_RECEIVED_MAIL_FOLDER, 0);
    tree.InsertItem(mail, 0, 0, "MAIL", "out", KIND_SENT_MAIL_FOLDER, 0);
    tree.InsertItem(0, 0, 0, "~MSGTMPL", "templates", KIND_TEMPLATE_FOLDER, 0);
    const int32_t forums = tree.InsertItem(0, 0, 0, "", Sjis("ﾌｫｰﾗﾑ").c_str(), KIND_FOLDER, 0);
    const int32_t forum = tree.InsertItem(forums, 0, 0, "FABC", "forum", KIND_FORUM, 0);
    tree.SetTime(forum, 4242);
    tree.InsertItem(forum, 3, 0, "FABC", "room", KIND_CONFERENCE_ROOM, 0);
    tree.InsertItem(0, 0, 0, "", Sjis("ｻｰﾋﾞｽ案内").c_str(), KIND_FOLDER, 0);
    const int32_t patio = tree.InsertItem(0, 0, 0, kUser, "patio", KIND_PATIO, 0);
    const int32_t room = tree.InsertItem(patio, 2, 0, kUser, "patio room", KIND_PATIO_ROOM, 0);
    tree.SetPath(room, "PATIO/X/2");
    if (withBoard) {
        const int32_t board = tree.InsertItem(0, 0, 0, "BBS", "board", KIND_PLAIN_PLACE, 0);
        tree.InsertItem(board, 4, 0, "B4", "plain board", KIND_BOARD, 0);
        const int32_t folder = tree.InsertItem(board, 6, 0, "B6", "board folder", -28, 0);
        tree.InsertItem(folder, 9, 0, "B69", "inner board", KIND_BOARD, 0);
    }
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        tree.GetItem(i)->m_nReserve = 0;
        tree.GetItem(i)->m_nRef2 = 0;
    }
}

// A file of the given version written block by block as that version wrote it.
std::vector<uint8_t> BuildOldFile(const OldFile& f)
{
    const uint32_t v = f.version;
    CArchive ar = CArchive::ForStoring();
    ar.WriteUInt32(DOC_FILE_MARKER);
    ar.WriteUInt32(v);
    ar.WriteUInt32(5);  // times
    for (FileTime t : {1, 2, 3, 4, 5})
        ar.WriteUInt64(t);
    ar.WriteUInt32(56);  // values
    for (uint32_t i = 0; i < 56; ++i) {
        const uint32_t value = i == 2 ? 7 : i == 4 ? 1 : i == 5 ? 3 : i == 22 ? 100 : i == 27 ? 9 : i == 52 ? 40 : 0;
        ar.WriteUInt32(value);
    }
    WriteScrambledField(ar, "oldpass1", TestKey());
    ar.WriteUInt32(7);  // strings
    for (const char* s : {"> ", "start", "end", "OLD.LOG", "OL", "", "search"})
        ar.WriteString(s);
    ar.WriteUInt32(0);  // terminal
    ar.WriteUInt32(DOC_FILE_MARKER);
    ar.WriteUInt32(2);
    std::string line(80, '\0');
    line.replace(0, 5, "first");
    ar.WriteBytes(line.data(), 80);
    line.replace(0, 5, "secnd");
    ar.WriteBytes(line.data(), 80);
    ar.WriteUInt32(0);  // fonts
    const std::vector<uint8_t> fonts(3 * LOGFONT_BYTES, 0x11);
    ar.WriteBytes(fonts.data(), fonts.size());
    ar.WriteUInt32(DOC_FILE_MARKER);  // templates
    ar.WriteUInt32(14);
    for (int i = 0; i < 14; ++i) {
        ar.WriteInt32(i + 1);
        ar.WriteInt32(0);
    }
    if (v >= 49) {
        ar.WriteUInt32(DOC_FILE_MARKER);
        ar.WriteUInt32(23);
        for (int i = 0; i < 23; ++i)
            ar.WriteInt32(5);
    }
    ar.WriteUInt32(20);  // browser settings
    for (uint32_t i = 0; i < 20; ++i)
        ar.WriteUInt32(i + 100);
    ar.WriteUInt32(8);  // patrol times
    for (int i = 0; i < 8; ++i)
        ar.WriteUInt64(static_cast<FileTime>(i));
    ar.WriteUInt32(1);  // one browser frame with the older 22 values
    const std::vector<uint8_t> placement(FRAME_PLACEMENT_BYTES, 0x22);
    ar.WriteBytes(placement.data(), placement.size());
    ar.WriteUInt32(22);
    for (int i = 0; i < 22; ++i)
        ar.WriteInt32(i + 1);
    ar.WriteUInt32(DOC_FILE_MARKER);
    for (uint32_t w : {1u, 10u, 20u, 0u})  // patrol bar
        ar.WriteUInt32(w);
    ar.WriteUInt32(DOC_FILE_MARKER);  // accelerators
    ar.WriteUInt32(1);
    for (uint32_t w : {1u, 65u, 40001u})
        ar.WriteUInt32(w);
    ar.WriteUInt32(1);  // event log
    ar.WriteString("old entry");
    ar.WriteUInt64(99);
    ar.WriteInt32(14);

    if (v < 41) {
        ar.WriteCount(1);
        ar.WriteString("word");
    } else {
        ar.WriteUInt32(1);
        ar.WriteString("word");
        ar.WriteUInt32(2);
    }
    if (v < 40) {
        ar.WriteCount(1);
        ar.WriteString("hi");
    } else {
        ar.WriteUInt32(1);
        ar.WriteString("hi");
        ar.WriteUInt32(0xFF);
    }
    const CIDInfo identity("ABC00009", "Taro", "note");
    const CIDInfo namesake("ABC00010", "Taro", "");
    if (v >= 62) {
        CAddrArray book;
        book.AddEntry(-1, CAddr::FOLDER, 0, {}, "book");
        book.Serialize(ar);
    } else {
        ar.WriteCount(2);
        ar.WriteObject(&identity);
        ar.WriteObject(&namesake);
        for (int i = 0; i < 3; ++i)
            ar.WriteUInt32(0);
    }
    ar.WriteCount(1);  // search words
    ar.WriteString("w");
    ar.WriteUInt32(0);  // search results and window
    for (int i = 0; i < 4; ++i)
        ar.WriteInt32(i);

    CItemArray tree;
    BuildOldTree(tree, f.withBoard);
    DamageTree(tree, f.damage);
    if (f.damage == TreeDamage::RefersToDroppedIdentity) {
        ar.WriteCount(1);
        ar.WriteObject(&identity);  // the tag of the object written above
        ar.WriteUInt32(0);
    } else if (f.olderItems) {
        std::vector<std::unique_ptr<OlderFormItem>> items;
        for (int32_t i = 0; i < tree.GetCount(); ++i)
            items.push_back(std::make_unique<OlderFormItem>(*tree.GetItem(i)));
        ar.WriteCount(static_cast<uint32_t>(items.size()));
        for (const auto& it : items)
            ar.WriteObject(it.get());
        ar.WriteUInt32(0);  // the oldest list trailer: the read mark alone
    } else {
        tree.Serialize(ar);
    }

    const int kinds = v < 39 ? 18 : v < 42 ? 20 : v < 45 ? 21 : v < 58 ? 22 : 25;
    // Every object written stays alive until the file is made: the archive knows
    // an object by its address, and a later object made where a freed one lay
    // would be written as a reference back to it.
    std::vector<std::unique_ptr<CReserveArray>> definitions;
    for (int k = 0; k < kinds; ++k) {
        CReserveArray& defs = *definitions.emplace_back(std::make_unique<CReserveArray>());
        if (k == KIND_CONFERENCE_ROOM)
            defs.AddNew("read", 0, 2, 0x10);
        defs.Serialize(ar);
    }
    ar.WriteCount(0);  // receive rules
    if (v >= 52)
        ar.WriteCount(0);
    const CRsrvPat pattern("std");
    ar.WriteCount(1);
    ar.WriteObject(&pattern);
    if (v >= 48) {
        CDeleteArray rules;
        rules.AddNew("file rule", 0, 9, 0, false, false);
        rules.Serialize(ar);
    }
    if (v >= 59) {
        OwnPatioMaintenance own;
        own.m_szPassword = "ownpw";
        own.Serialize(ar, TestKey());
        CMaintenanceMap map;
        map.Add("FABC").m_szPassword = "fpw";
        map.Serialize(ar, TestKey());
    }
    return ar.TakeBytes();
}

int32_t FindPath(const CItemArray& tree, const std::string& path)
{
    return tree.FindByPathName(path);
}

int CountChildren(const CItemArray& tree, int32_t parent)
{
    int n = 0;
    for (int32_t i = 0; i < tree.GetCount(); ++i)
        n += tree.GetItem(i)->m_nParent == parent ? 1 : 0;
    return n;
}

class OlderDocumentTest : public DocumentFileTest, public ::testing::WithParamInterface<OldFile> {};

}  // namespace

// Every upgrade of the version table applies to the files that lack it and to
// no other, and the upgraded document is written and read again unchanged.
TEST_P(OlderDocumentTest, IsReadAndUpgraded)
{
    const OldFile f = GetParam();
    const uint32_t v = f.version;
    m_scope.Ui().QueueReply(IDYES);  // the maker's forum, where it is offered
    std::unique_ptr<CKavDoc> doc = NewDoc();
    LoadDoc(*doc, BuildOldFile(f));
    CItemArray& tree = *doc->GetPlaceTree();
    const CItem& root = *tree.GetItem(0);

    EXPECT_EQ(doc->GetLoadedFileVersion(), v);
    EXPECT_STREQ(doc->GetHostSession().m_szPassword, "oldpass1");
    EXPECT_EQ(doc->m_nLastMessageFile, 7);
    EXPECT_EQ(doc->m_nPatrol, 9);
    EXPECT_EQ(doc->GetEventLog().GetEventLogLimit(), 40);
    // Values the older block did not hold keep their reset values.
    EXPECT_TRUE(doc->m_bAlwaysMime);
    EXPECT_EQ(doc->m_nAutoDeleteHours, 12);
    EXPECT_EQ(doc->m_strSearch, "search");
    EXPECT_EQ(doc->m_TermRing.GetLineCount(), 100);
    EXPECT_EQ(doc->m_TermRing.GetRow(), 1);
    EXPECT_EQ(doc->m_TermRing.GetColumn(), 3);
    EXPECT_EQ(TermText(doc->m_TermRing, 1), "secnd");
    EXPECT_EQ(GetProcessSettings().m_nBrowser[19], 119u);
    EXPECT_EQ(GetProcessSettings().m_nBrowser[20], 0u);
    ASSERT_EQ(doc->m_listFrameStates.size(), 1u);
    const FrameState& frame = *doc->m_listFrameStates.front();
    EXPECT_EQ(frame.m_nBrowserState[18], 22);  // field 19, the last of the older record
    EXPECT_EQ(frame.m_nBrowserState[22], 1000);
    EXPECT_EQ(frame.m_nBrowserState[24], 1);
    EXPECT_EQ(doc->m_nAccel, 1);
    EXPECT_EQ(doc->m_bLastCloseClean, v == 35 ? 0 : 1);

    EXPECT_EQ(GetProcessSettings().m_listNoSplit.front().m_nState, v < 41 ? 0u : 2u);
    EXPECT_EQ(doc->m_listHighlight.front().m_nColor, v < 40 ? 0u : 0xFFu);
    if (v < 62) {
        // Two identities of one name: the second becomes Taro~1.
        ASSERT_EQ(doc->GetAddrBook()->GetCount(), 3);
        EXPECT_EQ(doc->GetAddrBook()->GetAt(0)->m_strName, Sjis("ｱﾄﾞﾚｽ帳"));
        EXPECT_EQ(doc->GetAddrBook()->GetAt(1)->m_strName, "Taro");
        EXPECT_EQ(doc->GetAddrBook()->GetAt(1)->m_strAddress, "ABC00009");
        EXPECT_EQ(doc->GetAddrBook()->GetAt(1)->m_strMemo, "note");
        EXPECT_EQ(doc->GetAddrBook()->GetAt(1)->m_nParent, 0);
        EXPECT_EQ(doc->GetAddrBook()->GetAt(2)->m_strName, "Taro~1");
        EXPECT_EQ(doc->GetAddrBook()->GetAt(2)->m_strAddress, "ABC00010");
        EXPECT_EQ(doc->GetAddrBook()->CheckLinks(), 0);
    } else {
        EXPECT_EQ(doc->GetAddrBook()->GetAt(0)->m_strName, "book");
    }

    // The root never reports a malformed root after a load, whatever item form.
    EXPECT_EQ(root.CheckPlaceKind(), 0);
    EXPECT_EQ(FieldText(root.m_szTitle), v <= 35 ? "KAVEX SERVE" : "OLD ROOT");
    EXPECT_EQ(tree.GetItem(3)->m_nNew, v < 37 ? 3 : 0);
    EXPECT_EQ(FieldText(root.m_szCode), v < 53 ? "TOP" : "");
    EXPECT_EQ((root.m_dwFlags & 0x80000000u) != 0, v < 54);

    EXPECT_EQ(doc->GetReserveArray(KIND_CONFERENCE_ROOM)->GetSize(), 1);
    EXPECT_EQ(doc->GetReserveArray(KIND_BOARD)->GetSize(), v < 39 ? 2 : 0);
    EXPECT_EQ(doc->GetReserveArray(KIND_UNKNOWN_PLACE)->GetSize(), v < 42 ? 1 : v < 55 ? 1 : 0);
    EXPECT_EQ(doc->GetReserveArray(KIND_MAIL_TO_ID)->GetSize(), v < 45 ? 1 : 0);
    EXPECT_EQ(doc->GetReserveArray(KIND_OWNER_LIST)->GetSize(), v < 58 ? 2 : 0);
    EXPECT_EQ(doc->GetReserveArray(KIND_OWNER_MESSAGE)->GetSize(), v < 60 ? 1 : 0);

    const int32_t guide = tree.FindByTitleAndKind(Sjis("ｻｰﾋﾞｽ案内").c_str(), KIND_FOLDER);
    ASSERT_GT(guide, 0);
    const int32_t bbs = FindPath(tree, "BBS");
    if (v < 43) {
        ASSERT_GE(bbs, 0);
        EXPECT_EQ(tree.GetKind(bbs), KIND_UNKNOWN_PLACE);
        EXPECT_EQ(std::string(tree.GetCodePtr(bbs)).substr(0, 2), "~U");
        EXPECT_EQ(FindPath(tree, "INETNEWS") >= 0, true);
        EXPECT_EQ(tree.GetParent(FindPath(tree, "INETNEWS")), guide);
        // An old board place (the file's, or the one the oldest upgrade adds)
        // stays where it was.
        const bool oldBoard = f.withBoard || v < 39;
        if (oldBoard)
            EXPECT_EQ(tree.GetParent(bbs), 0);
        else
            EXPECT_EQ(tree.GetParent(bbs), guide);
        if (f.withBoard) {
            EXPECT_GE(FindPath(tree, "BBS/4"), 0);
            const int32_t folder = FindPath(tree, "BBS/6");
            ASSERT_GE(folder, 0);
            EXPECT_EQ(tree.GetKind(folder), KIND_UNKNOWN_PLACE);
            EXPECT_GE(FindPath(tree, "BBS/6/9"), 0);
        }
        EXPECT_EQ(CountChildren(tree, guide), oldBoard ? 15 : 16);
    } else {
        EXPECT_LT(bbs, 0);
        EXPECT_EQ(CountChildren(tree, guide), 0);
    }
    const int32_t forum = tree.FindByCodeAndKind("FABC", KIND_FORUM);
    EXPECT_EQ(tree.GetPathName(forum), v < 44 ? "FABC" : "");
    EXPECT_EQ(FindPath(tree, "FABC/MES/3") >= 0, v < 47);
    const int32_t sysop = tree.FindChildByKind(forum, KIND_MAIL_TO_ID);
    EXPECT_EQ(sysop >= 0, v < 45);
    if (sysop >= 0) {
        EXPECT_EQ(tree.GetPathName(sysop), std::string(v < 44 ? "FABC" : "") + "/SYM");
        EXPECT_EQ(tree.GetTime(sysop), f.olderItems ? 0u : 4242u);  // the older form's date is not a file time
    }
    EXPECT_EQ(tree.FindByKind(KIND_TRASH) >= 0, v < 46);
    const int32_t maker = FindPath(tree, "FDUVARN");
    EXPECT_EQ(maker >= 0, v < 55);
    EXPECT_EQ(m_scope.Ui().WasAsked(1152), v < 55);
    if (maker >= 0) {
        EXPECT_EQ(tree.GetParent(maker), 5);
        EXPECT_EQ(static_cast<uint32_t>(tree.GetItem(maker)->m_nReserve),
                  doc->GetReserveArray(KIND_UNKNOWN_PLACE)->GetIdAt(0));
    }
    const int32_t patio = tree.FindByCodeAndKind(kUser, KIND_PATIO);
    EXPECT_EQ(tree.FindChildByKind(patio, KIND_OWNER_LIST) >= 0, v < 61);
    EXPECT_EQ(tree.FindChildByKind(patio, KIND_MAINTENANCE) >= 0, v < 61);
    EXPECT_EQ(FindPath(tree, v < 63 ? "PATIOID/X/2" : "PATIO/X/2") >= 0, true);

    ASSERT_GE(doc->GetDeleteRules()->GetSize(), 1);
    if (v < 48)
        EXPECT_EQ(doc->GetDeleteRules()->GetSize(), 3);
    else
        EXPECT_EQ(doc->GetDeleteRules()->GetAt(0)->m_strName, "file rule");
    EXPECT_EQ(doc->m_nDefaultDeleteRule[0], v >= 49 ? 5 : 0);
    EXPECT_EQ(doc->m_OwnMaintenance.m_szPassword, v >= 59 ? "ownpw" : "");
    EXPECT_EQ(doc->GetMaintenanceMap().GetCount(), v >= 59 ? 1u : 0u);

    // Written in the current format, the upgraded member reads back the same.
    const std::vector<uint8_t> current = StoreDoc(*doc);
    std::unique_ptr<CKavDoc> again = NewDoc();
    const size_t asked = m_scope.Ui().AskedCount();
    LoadDoc(*again, current);
    EXPECT_EQ(m_scope.Ui().AskedCount(), asked);
    EXPECT_EQ(StoreDoc(*again), current);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderDocumentTest,
                         ::testing::Values(OldFile{35, true, false}, OldFile{36, true, false},
                                           OldFile{38, true, false}, OldFile{39, false, true},
                                           OldFile{40, false, false}, OldFile{41, false, false},
                                           OldFile{42, false, true}, OldFile{44, false, false},
                                           OldFile{46, false, false}, OldFile{47, false, false},
                                           OldFile{48, false, false}, OldFile{49, false, false},
                                           OldFile{52, false, false}, OldFile{54, false, false},
                                           OldFile{55, false, false}, OldFile{58, false, false},
                                           OldFile{59, false, false}, OldFile{60, false, false},
                                           OldFile{61, false, false}, OldFile{62, false, false},
                                           OldFile{63, true, false}),
                         [](const ::testing::TestParamInfo<OldFile>& info) {
                             return "v" + std::to_string(info.param.version) +
                                    (info.param.olderItems ? "OlderItems" : "") +
                                    (info.param.withBoard ? "WithBoard" : "");
                         });

// The maker's forum is offered, and declined, only once.
TEST_F(DocumentFileTest, DecliningTheMakersForumAddsNothing)
{
    m_scope.Ui().QueueReply(IDNO);
    std::unique_ptr<CKavDoc> doc = NewDoc();
    LoadDoc(*doc, BuildOldFile({50, false, false}));
    EXPECT_TRUE(m_scope.Ui().WasAsked(1152));
    EXPECT_LT(doc->GetPlaceTree()->FindByPathName("FDUVARN"), 0);
}

// ---- Files refused or damaged

TEST_F(DocumentFileTest, ForeignAndOutOfRangeFilesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        uint32_t marker;
        uint32_t version;
        uint32_t message;
    };
    const Case cases[] = {
        {"not a document", 0x12345678u, 63, 1135},
        {"newer version", DOC_FILE_MARKER, 64, 1068},
        {"too old", DOC_FILE_MARKER, 34, 1145},
    };
    const std::string path = m_dir + "/X.KAV";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = BuildOldFile({63, false, false});
        std::memcpy(bytes.data(), &c.marker, 4);
        std::memcpy(bytes.data() + 4, &c.version, 4);
        WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
        m_scope.Ui().Clear();
        std::unique_ptr<CKavDoc> doc = NewDoc();
        EXPECT_FALSE(doc->LoadDocumentFile(path));
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{c.message});
        EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 0);
    }
}

// Every prefix of a file ends the load with an archive error and leaves no
// half-read member open; the sanitizers watch every read.
TEST_F(DocumentFileTest, EveryTruncationIsAnError)
{
    std::unique_ptr<CKavDoc> full = NewDoc();
    FillEveryRecord(*full);
    const std::vector<std::vector<uint8_t>> files = {StoreDoc(*full), BuildOldFile({38, true, true}),
                                                     BuildOldFile({61, false, false})};
    // A member without a profile section, so that each load reads only the file.
    std::unique_ptr<CKavDoc> doc = NewDoc();
    doc->GetHostSession().m_szUserID[0] = '\0';
    for (const auto& bytes : files) {
        for (size_t n = 0; n < bytes.size(); ++n) {
            doc->GetEventLog().ResetEventLog();
            EXPECT_THROW(LoadDoc(*doc, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n)), CArchiveException)
                << "prefix of " << n << " bytes";
        }
    }
    // Through the file, the document is reset after the failure.
    const std::string path = m_dir + "/CUT.KAV";
    WriteTextFile(path, std::string(files[0].begin(), files[0].begin() + files[0].size() / 2));
    m_scope.Ui().Clear();
    EXPECT_FALSE(doc->LoadDocumentFile(path));
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28730});
    EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 0);
    EXPECT_EQ(doc->GetEventLog().GetEventLogCount(), 0);
}

// Changed bytes anywhere give a document or an archive error: never a crash, a
// hang or an allocation beyond what the file could hold.
TEST_F(DocumentFileTest, RandomCorruptionsGiveADocumentOrAnError)
{
    std::unique_ptr<CKavDoc> full = NewDoc();
    FillEveryRecord(*full);
    const std::vector<std::vector<uint8_t>> files = {StoreDoc(*full), BuildOldFile({38, true, true})};
    std::mt19937 random(20261226);
    std::unique_ptr<CKavDoc> doc = NewDoc();
    doc->GetHostSession().m_szUserID[0] = '\0';
    int loaded = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = files[static_cast<size_t>(round % 2)];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % bytes.size();
            // Mostly small changes of counts and lengths, sometimes a byte that
            // makes a count huge.
            bytes[at] = (random() % 3 == 0) ? 0xFF : static_cast<uint8_t>(bytes[at] + 1 + random() % 8);
        }
        doc->GetEventLog().ResetEventLog();
        try {
            LoadDoc(*doc, std::move(bytes));
            ++loaded;
        } catch (const CArchiveException&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(loaded + refused, 1500);
}

// Place trees met in damaged files: each is refused with 28730 and the link
// check's code, never read after it was freed, walked for ever or half kept.
TEST_F(DocumentFileTest, DamagedPlaceTreesAreRefusedWithTheirCode)
{
    struct Case {
        const char* name;
        OldFile file;
        const char* code;  // in the message; empty for a plain refusal
    };
    const Case cases[] = {
        {"reference to a dropped identity", {61, false, false, TreeDamage::RefersToDroppedIdentity}, ""},
        {"no places", {61, false, false, TreeDamage::NoPlaces}, "(100)"},
        {"own parent", {63, false, false, TreeDamage::PlaceIsItsOwnParent}, "(103)"},
        {"siblings in a loop", {63, false, false, TreeDamage::SiblingsInALoop}, "(10"},
        {"sibling of another parent", {63, false, false, TreeDamage::SiblingOfAnotherParent}, "(103)"},
    };
    const std::string path = m_dir + "/TREE.KAV";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = BuildOldFile(c.file);
        WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
        m_scope.Ui().Clear();
        std::unique_ptr<CKavDoc> doc = NewDoc();
        EXPECT_FALSE(doc->LoadDocumentFile(path));
        const auto asked = m_scope.Ui().GetAsked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].request.textId, 28730u);
        ASSERT_FALSE(asked[0].request.args.empty());
        EXPECT_NE(asked[0].request.args[0].find(c.code), std::string::npos) << asked[0].request.args[0];
        EXPECT_EQ(doc->GetPlaceTree()->GetCount(), 0);
    }
}

// A place tree whose links do not hold together is refused with the link
// check's code in the message: no upgrade or view could walk it.
TEST_F(DocumentFileTest, BrokenPlaceTreeLinksAreRefusedWithTheirCode)
{
    std::unique_ptr<CKavDoc> full = NewDoc();
    FillEveryRecord(*full);
    full->GetPlaceTree()->GetItem(1)->m_nNext = 999;
    const std::vector<uint8_t> bytes = StoreDoc(*full);
    const std::string path = m_dir + "/LINKS.KAV";
    WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
    m_scope.Ui().Clear();
    std::unique_ptr<CKavDoc> doc = NewDoc();
    EXPECT_FALSE(doc->LoadDocumentFile(path));
    const auto asked = m_scope.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.textId, 28730u);
    ASSERT_FALSE(asked[0].request.args.empty());
    EXPECT_NE(asked[0].request.args[0].find("(101)"), std::string::npos);
}
