#include "KavDocTestUtil.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/Wnd.h"

#include <cstdio>
#include <thread>

namespace {

// ---- File names of every place kind

struct NameCase {
    const char* code;
    int32_t kind;
    int32_t number;
    uint32_t flags;
    const char* list;  // "" for a kind without a list
    const char* body;
};

const NameCase kNameCases[] = {
    // Forum, service root and trash: '0' and '1'.
    {"ABC", KIND_FORUM, 0, 0, "ABC.0A0", "ABC.1A0"},
    {"TOP", KIND_ROOT, 0, 0, "TOP.0A0", "TOP.1A0"},
    {"~TRASH", KIND_TRASH, 0, 0, "~TRASH.0A0", "~TRASH.1A0"},
    // Kinds 0 to 12: 'A' + 2k, the body one higher.
    {"HP", KIND_HOME_PARTY, 0, 0, "HP.AA0", "HP.BA0"},
    {"PT", KIND_PATIO, 1, 0, "PT.CB0", "PT.DB0"},
    {"ABC", KIND_CONFERENCE_FOLDER, 2, 0, "ABC.EC0", "ABC.FC0"},
    {"ABC", KIND_LIBRARY_FOLDER, 0, 0, "ABC.GA0", "ABC.HA0"},
    {"ABC", KIND_ANNOUNCEMENTS, 0, 0, "ABC.IA0", "ABC.JA0"},
    {"ABC", KIND_FORUM_BOARD, 0, 0, "ABC.KA0", "ABC.LA0"},
    {"ABC", KIND_CONFERENCE_ROOM, 3, 0, "ABC.MD0", "ABC.ND0"},
    {"ABC", KIND_CONFERENCE_ROOM, 26, 0, "ABC.MA1", "ABC.NA1"},
    {"ABC", KIND_CONFERENCE_ROOM, 259, 0, "ABC.MZ9", "ABC.NZ9"},
    {"ABC", KIND_LIBRARY, 4, 0, "ABC.OE0", "ABC.PE0"},
    {"PT", KIND_PATIO_ROOM, 1, 0, "PT.QB0", "PT.RB0"},
    {"MAIL", KIND_RECEIVED_MAIL_FOLDER, 0, 0, "MAIL.SA0", "MAIL.TA0"},
    {"MAIL", KIND_SENT_MAIL_FOLDER, 0, 0, "MAIL.UA0", "MAIL.VA0"},
    {"~MSGTMPL", KIND_TEMPLATE_FOLDER, 0, 0, "~MSGTMPL.WA0", "~MSGTMPL.XA0"},
    {"BILL", KIND_BILLING, 0, 0, "BILL.YA0", "BILL.ZA0"},
    // Kinds 13 to 16: '2' '4' '6' '8'.
    {"NEW", KIND_WEEKLY_NOTICES, 0, 0, "NEW.2A0", "NEW.3A0"},
    {"~M000001", KIND_MAIL_FOLDER, 0, 0, "~M000001.4A0", "~M000001.5A0"},
    {"MAIL", KIND_MAIL_SEND_RECORD, 0, 0, "MAIL.6A0", "MAIL.7A0"},
    {"CLIP", KIND_CLIPPING, 0, 0, "CLIP.8A0", "CLIP.9A0"},
    // Folded kinds: 17, 19, 20 and more fall on 14 with number 0, 24 on 16;
    // 22 and 23 keep their number.
    {"~C000001", KIND_CLIPPING_FOLDER, 5, 0, "~C000001.4A0", "~C000001.5A0"},
    {"P18", KIND_PLAIN_PLACE, 1, 0, "P18.eB0", "P18.fB0"},
    {"BRD", KIND_BOARD, 7, 0, "BRD.4A0", "BRD.5A0"},
    {"~U000001", KIND_UNKNOWN_PLACE, 3, 0, "~U000001.4A0", "~U000001.5A0"},
    {"ID", KIND_MAIL_TO_ID, 3, 0, "ID.4A0", "ID.5A0"},
    {"OWN", KIND_OWNER_LIST, 5, 0, "OWN.4F0", "OWN.5F0"},
    {"OWN", KIND_OWNER_MESSAGE, 27, 0, "OWN.4B1", "OWN.5B1"},
    {"MNT", KIND_MAINTENANCE, 2, 0, "MNT.8A0", "MNT.9A0"},
    // Anything inside the trash folds too.
    {"ABC", KIND_CONFERENCE_ROOM, 3, ITEM_IN_TRASH, "ABC.4A0", "ABC.5A0"},
    {"~R000001", KIND_FORUM, 0, ITEM_IN_TRASH, "~R000001.4A0", "~R000001.5A0"},
    // Negative kinds other than the forum, the root and the trash have no list.
    {"X", KIND_FOLDER, 0, 0, "", ""},
    {"X", KIND_MESSAGE, 0, 0, "", ""},
    {"X", KIND_FAVORITES, 0, 0, "", ""},
    // Codes from a damaged file that would name a file outside the member's
    // folder give no files; a backslash inside a double-byte character is kept.
    {"../../ESC", KIND_CONFERENCE_ROOM, 0, 0, "", ""},
    {"/tmp/ESC", KIND_MAIL_FOLDER, 0, 0, "", ""},
    {"A\\B", KIND_MAIL_FOLDER, 0, 0, "", ""},
    {"A\nB", KIND_MAIL_FOLDER, 0, 0, "", ""},
    {"\x83\x5C", KIND_MAIL_FOLDER, 0, 0, "\x83\x5C.4A0", "\x83\x5C.5A0"},
};

TEST(ContentsFileNames, EveryPlaceKind)
{
    SetUserFolderString("/u/ABC12345/");
    CKavDoc doc;
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(std::string(c.code) + " kind " + std::to_string(c.kind) + " number " + std::to_string(c.number));
        EXPECT_EQ(CKavDoc::MakeContentsName(c.code, c.kind, c.number, c.flags), c.list);
        const std::string body = *c.body ? std::string("/u/ABC12345/") + c.body : std::string();
        EXPECT_EQ(doc.MakeContentsPath(c.code, c.kind, c.number, c.flags), body);
    }
    EXPECT_EQ(doc.MakeDataPath("~C000001.MSG"), "/u/ABC12345/~C000001.MSG");
    SetUserFolderString({});
}

// ---- Counters

using CountersTest = ScratchDocFixture;

TEST_F(CountersTest, EachFamilyNamesItsOwnFilesAndSkipsExistingOnes)
{
    struct Family {
        int32_t (CKavDoc::*next)();
        int32_t CKavDoc::*counter;
        const char* format;
    };
    const Family families[] = {
        {&CKavDoc::NewMessageFileNumber, &CKavDoc::m_nLastMessageFile, "~C%06d.MSG"},
        {&CKavDoc::NewTemplateFileNumber, &CKavDoc::m_nLastTemplateFile, "~T%06d.MSG"},
        {&CKavDoc::NewMailFolderNumber, &CKavDoc::m_nLastMailFolderFile, "~M%06d.4A0"},
        {&CKavDoc::NewClippingFileNumber, &CKavDoc::m_nLastClipFolderFile, "~C%06d.4A0"},
        {&CKavDoc::NewForumFileNumber, &CKavDoc::m_nLastUnknownPlaceFile, "~U%06d.4A0"},
        {&CKavDoc::NewTrashPlaceFileNumber, &CKavDoc::m_nLastTrashFile, "~R%06d.4A0"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.format);
        char name[32];
        for (int n : {2, 3, 5}) {
            std::snprintf(name, sizeof name, f.format, n);
            Touch(name);
        }
        CKavDoc& doc = *m_doc;
        EXPECT_EQ((doc.*f.next)(), 1);
        EXPECT_EQ((doc.*f.next)(), 4);  // 2 and 3 exist
        EXPECT_EQ((doc.*f.next)(), 6);  // 5 exists
        EXPECT_EQ(doc.*f.counter, 6);
        // The top of the range wraps to 1, and the skip goes on after the wrap.
        doc.*f.counter = COUNTER_MAX - 1;
        EXPECT_EQ((doc.*f.next)(), COUNTER_MAX);
        std::snprintf(name, sizeof name, f.format, 1);
        Touch(name);
        EXPECT_EQ((doc.*f.next)(), 4);
    }
}

TEST_F(CountersTest, FamiliesDoNotShareNames)
{
    // "~C" names a composed text (.MSG) and a clipping folder (.4A0): a file of
    // the one family does not take the number of the other.
    Touch("~C000001.MSG");
    EXPECT_EQ(m_doc->NewClippingFileNumber(), 1);
    EXPECT_EQ(m_doc->NewMessageFileNumber(), 2);
}

// ---- The contents cache

class PlaceListsTest : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        CItemArray& tree = *m_doc->GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "root", KIND_ROOT, 0);
        m_room = tree.InsertItem(0, 3, 0, "ABC", "room", KIND_CONFERENCE_ROOM, 0);
        m_folder = tree.InsertItem(0, 0, 0, "~M000001", "folder", KIND_MAIL_FOLDER, 0);
        m_plainFolder = tree.InsertItem(0, 0, 0, "", "plain", KIND_FOLDER, 0);
    }
    CItem* Place(int32_t index) { return m_doc->GetItem(index); }
    std::string RoomPath() const { return PathOf("ABC.MD0"); }

    int32_t m_room = -1;
    int32_t m_folder = -1;
    int32_t m_plainFolder = -1;
};

TEST_F(PlaceListsTest, MissingListFile)
{
    // The plain load gives none and caches nothing; the second form gives an
    // empty list with its header item, entered into the cache.
    EXPECT_EQ(m_doc->LoadContents(Place(m_room), true), nullptr);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
    EXPECT_FALSE(m_doc->ContentsFileExists(m_room));

    CItemArray* list = m_doc->LoadContents2(Place(m_room));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    const CItem& header = *list->GetItem(0);
    EXPECT_EQ(header.m_nParent, -1);
    EXPECT_EQ(header.m_nNumber, 0);
    EXPECT_STREQ(header.m_szCode, "ABC.MD0");
    EXPECT_STREQ(header.m_szTitle, "room");
    EXPECT_EQ(header.m_nKind, KIND_LIST_HEADER);
    EXPECT_EQ(list->GetOwner(), Place(m_room));
    EXPECT_EQ(list->m_nUsers, 1);
    EXPECT_EQ(m_doc->GetCachedListCount(), 1u);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, AnEmptyListMadeForAPlaceTellsTheMainWindowWhichPlace)
{
    // The main window's handler takes the place from wParam.
    CMessageQueue queue;
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    CHandlerWnd frame(queue, [&](uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_KAV_PLACELOADED)
            notices.emplace_back(wParam, lParam);
        return 0;
    });
    GetApp().SetMainWnd(&frame);
    CItemArray* list = m_doc->LoadContents2(Place(m_room));
    GetApp().SetMainWnd(nullptr);
    ASSERT_NE(list, nullptr);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(notices, (std::vector<std::pair<WPARAM, LPARAM>>{{reinterpret_cast<WPARAM>(Place(m_room)), 0}}));
}

TEST_F(PlaceListsTest, KindsWithoutAListGiveNone)
{
    EXPECT_EQ(m_doc->LoadContents2(Place(m_plainFolder)), nullptr);
    EXPECT_EQ(m_doc->LoadContents(nullptr, false), nullptr);
    EXPECT_FALSE(m_doc->ContentsFileExists(m_plainFolder));
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, SharedByTwoUsersAndWrittenOnTheLastReleaseOnly)
{
    m_files.AddFile(RoomPath(), 7);
    CItemArray* first = m_doc->LoadContents(Place(m_room), false);
    CItemArray* second = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->m_nUsers, 2);
    EXPECT_EQ(first->GetItem(0)->m_nValue, 7);
    EXPECT_EQ(m_files.Loads(RoomPath()), 1);

    first->GetItem(0)->m_nValue = 8;
    first->m_bModified = 1;
    m_doc->ReleaseContents(first);
    EXPECT_EQ(m_files.SaveAttempts(RoomPath()), 0);
    EXPECT_EQ(m_doc->PeekCachedList("ABC.MD0"), second);

    m_doc->ReleaseContents(second);
    EXPECT_EQ(m_files.SaveAttempts(RoomPath()), 1);
    EXPECT_EQ(m_files.FileValue(RoomPath()), 8);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, TheFileWrittenIsTheOneThePlaceNames)
{
    // A header code read from a damaged or foreign file never names the file.
    m_files.AddFile(RoomPath());
    CItemArray* list = m_doc->LoadContents(Place(m_room), false);
    ASSERT_NE(list, nullptr);
    list->SetCode(0, "../../x.MD0");
    list->m_bModified = 1;
    EXPECT_TRUE(m_doc->SaveContents(list));
    list->m_bModified = 1;
    m_doc->ReleaseContents(list);
    EXPECT_EQ(m_files.SaveAttempts(RoomPath()), 2);
    EXPECT_EQ(m_files.SaveAttempts(m_dir + "/../../x.MD0"), 0);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, UnmodifiedListIsNotWritten)
{
    m_files.AddFile(RoomPath());
    CItemArray* list = m_doc->LoadContents(Place(m_room), false);
    ASSERT_NE(list, nullptr);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(m_files.SaveAttempts(RoomPath()), 0);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, DamagedListFileGivesNoneAndIsTriedAgain)
{
    m_files.MarkDamaged(RoomPath());
    EXPECT_EQ(m_doc->LoadContents(Place(m_room), true), nullptr);
    EXPECT_EQ(m_doc->LoadContents2(Place(m_room)), nullptr);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
    EXPECT_EQ(m_files.Loads(RoomPath()), 2);
}

TEST_F(PlaceListsTest, FailedWriteKeepsTheListUntilAWriteSucceeds)
{
    CItemArray* list = m_doc->LoadContentsAt(m_room);
    ASSERT_NE(list, nullptr);
    list->GetItem(0)->m_nValue = 42;
    list->m_bModified = 1;

    m_files.m_failSaves = true;
    m_doc->ReleaseContents(list);
    // The changes stay in memory, and the member is told.
    EXPECT_EQ(m_doc->PeekCachedList("ABC.MD0"), list);
    EXPECT_EQ(list->m_nUsers, 0);
    EXPECT_TRUE(m_scope.Ui().WasAsked(28731));
    EXPECT_EQ(m_files.FileValue(RoomPath()), -1);

    // The next user gets the kept list with its changes, not a fresh read.
    CItemArray* again = m_doc->LoadContentsAt(m_room);
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->GetItem(0)->m_nValue, 42);
    EXPECT_EQ(m_files.Loads(RoomPath()), 1);
    m_doc->ReleaseContents(again);
    EXPECT_EQ(m_files.SaveAttempts(RoomPath()), 2);
    EXPECT_EQ(m_doc->GetCachedListCount(), 1u);
    // The member was told once, not at every release.
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{28731});

    // Once a write succeeds (here the document's save of all lists) it goes.
    m_files.m_failSaves = false;
    EXPECT_TRUE(m_doc->SaveAllContents());
    EXPECT_EQ(m_files.FileValue(RoomPath()), 42);
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
}

TEST_F(PlaceListsTest, SaveAllKeepsListsInUse)
{
    CItemArray* list = m_doc->LoadContentsAt(m_folder);
    ASSERT_NE(list, nullptr);
    list->m_bModified = 1;
    EXPECT_TRUE(m_doc->SaveAllContents());
    EXPECT_EQ(m_files.SaveAttempts(PathOf("~M000001.4A0")), 1);
    EXPECT_EQ(m_doc->PeekCachedList("~M000001.4A0"), list);
    EXPECT_EQ(list->m_bModified, 0);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(m_files.SaveAttempts(PathOf("~M000001.4A0")), 1);
}

// Several threads load, change and give back the same few lists. Every change
// must reach the "file": a list read while another copy of it is being saved
// would enter the cache stale and lose the other thread's changes.
TEST_F(PlaceListsTest, ConcurrentLoadAndReleaseLoseNoChange)
{
    m_files.m_delayMs = 1;
    const int32_t places[] = {m_room, m_folder};
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int r = 0; r < kRounds; ++r) {
                const int32_t place = places[(t + r) % 2];
                CItemArray* list = r % 3 == 0 ? m_doc->LoadContentsAt(place) : m_doc->LoadContents2(m_doc->GetItem(place));
                if (list == nullptr) {
                    ADD_FAILURE() << "no list";
                    return;
                }
                {
                    CSingleLock lock(list->GetArrayLock());
                    list->GetItem(0)->m_nValue += 1;
                    list->m_bModified = 1;
                }
                m_doc->ReleaseContents(list);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);
    EXPECT_FALSE(m_files.m_overlapSeen.load());
    EXPECT_EQ(m_files.FileValue(RoomPath()) + m_files.FileValue(PathOf("~M000001.4A0")), kThreads * kRounds);
}

// ---- Place-tree operations

TEST_F(PlaceListsTest, PlaceOperationsByIndex)
{
    CKavDoc& doc = *m_doc;
    // An index that is not a place is answered, never followed.
    for (int32_t bad : {-1, 99}) {
        EXPECT_EQ(doc.GetItem(bad), nullptr);
        EXPECT_EQ(doc.GetItemKind(bad), -1);
        EXPECT_STREQ(doc.GetItemName(bad), "");
        EXPECT_EQ(doc.GetPlaceReservationId(bad), -1);
        EXPECT_FALSE(doc.ContentsFileExists(bad));
        EXPECT_FALSE(doc.IsItemNew(bad));
        doc.SetItemName(bad, "x");
        doc.UnhidePlace(bad);
    }
    EXPECT_EQ(doc.GetFirstChild(-1), 0);
    EXPECT_EQ(doc.GetFirstChild(0), m_room);
    EXPECT_EQ(doc.GetNextSibling(m_room), m_folder);

    doc.GetPlaceTree()->m_bModified = 0;
    doc.SetItemName(m_room, "new title");
    EXPECT_STREQ(doc.GetItemName(m_room), "new title");
    EXPECT_EQ(doc.GetPlaceTree()->m_bModified, 1);
    Place(m_room)->m_dwFlags |= PLACE_HIDDEN;
    doc.UnhidePlace(m_room);
    EXPECT_EQ(Place(m_room)->m_dwFlags & PLACE_HIDDEN, 0u);

    doc.m_nPatrol = 10;
    doc.m_nNewPatrols = 2;
    for (auto [patrol, isNew] : {std::pair{7, false}, {8, true}, {10, true}, {11, false}}) {
        Place(m_room)->m_nPatrol = patrol;
        EXPECT_EQ(doc.IsItemNew(m_room), isNew) << patrol;
    }
}

TEST_F(PlaceListsTest, InsertedPlacesAndMailFolders)
{
    CKavDoc& doc = *m_doc;
    doc.GetPlaceTree()->RemoveAll();
    doc.InsertItem(-1, "TOP", "root", KIND_ROOT, "", 0);
    const int32_t mail = doc.InsertItem(0, "", "mail", KIND_FOLDER, "", 0);
    ASSERT_EQ(mail, PLACE_MAIL);
    const int32_t forum = doc.InsertItem(0, "FABC", "forum", KIND_FORUM, "", 0);
    ASSERT_GE(forum, 0);
    EXPECT_EQ(doc.GetItemKind(forum), KIND_FORUM);
    EXPECT_NE(doc.GetFirstChild(forum), -1);  // with its standard rooms

    const int32_t party = doc.InsertItem(0, "HP1", "party", KIND_HOME_PARTY, "ABC00001", 4);
    ASSERT_GE(party, 0);
    EXPECT_EQ(Place(party)->m_dwFlags & 0x1800u, 0x1800u);
    EXPECT_EQ(Place(party)->m_strText, Sjis("/／"));
    EXPECT_EQ(Place(party)->m_strPath, "/");
    EXPECT_STREQ(Place(party)->m_szID, "ABC00001");
    EXPECT_EQ(doc.GetItemNumber(party), 4);

    // A mail folder below the electronic-mail folder is found by its number; one
    // elsewhere is not.
    const int32_t outside = doc.InsertItem(forum, "~M000009", "outside", KIND_MAIL_FOLDER, "", 0);
    doc.GetPlaceTree()->SetRef2(outside, 2);
    Touch("~M000001.4A0");
    const int32_t folder = doc.NewMailFolder(mail);
    ASSERT_GE(folder, 0);
    EXPECT_STREQ(doc.GetItemFileName(folder), "~M000002");
    EXPECT_EQ(doc.GetItemId(folder), 2);
    EXPECT_EQ(std::string(doc.GetItemName(folder)), Sjis("新しいﾒｰﾙ ﾌｫﾙﾀﾞ"));
    EXPECT_EQ(doc.FindItemById(2), Place(folder));
    EXPECT_EQ(doc.FindItemById(3), nullptr);
}

TEST_F(PlaceListsTest, HandleOfAPlace)
{
    CItemArray& tree = *m_doc->GetPlaceTree();
    tree.SetName(0, "root handle");
    const int32_t forum = tree.InsertItem(0, 0, 0, "F", "forum", KIND_FORUM, 0);
    tree.SetName(forum, "forum handle");
    const int32_t folder = tree.InsertItem(forum, 0, 0, "F", "folder", KIND_CONFERENCE_FOLDER, 0);
    const int32_t room = tree.InsertItem(folder, 1, 0, "F", "room", KIND_CONFERENCE_ROOM, 0);
    const int32_t patio = tree.InsertItem(0, 0, 0, "P", "patio", KIND_PATIO, 0);
    const int32_t patioRoom = tree.InsertItem(patio, 1, 0, "P", "room", KIND_PATIO_ROOM, 0);
    const int32_t otherForum = tree.InsertItem(0, 0, 0, "G", "forum", KIND_FORUM, 0);
    const int32_t library = tree.InsertItem(otherForum, 1, 0, "G", "lib", KIND_LIBRARY, 0);
    tree.SetName(patio, "patio handle");

    EXPECT_EQ(m_doc->GetPlaceHandle(room), "forum handle");
    EXPECT_EQ(m_doc->GetPlaceHandle(patioRoom), "patio handle");
    EXPECT_EQ(m_doc->GetPlaceHandle(library), "root handle");  // the forum has no handle of its own
    EXPECT_EQ(m_doc->GetPlaceHandle(folder), "root handle");   // not a kind with a forum handle
    EXPECT_EQ(m_doc->GetPlaceHandle(m_room), "root handle");   // no enclosing forum
    EXPECT_EQ(m_doc->GetPlaceHandle(99), "root handle");
}

// ---- Composed texts

TEST_F(PlaceListsTest, ComposedTextsAreCachedByNumberAndKind)
{
    WriteTextFile(PathOf("~T000003.MSG"), "template");
    CComposedText* text = m_doc->GetComDoc(3, KIND_POST);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(m_doc->GetComDoc(3, KIND_POST), text);
    EXPECT_EQ(text->GetText(), "");  // "~C000003.MSG" does not exist: an empty text
    CComposedText* tmpl = m_doc->GetComDoc(3, KIND_TEMPLATE);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_NE(tmpl, text);
    EXPECT_EQ(tmpl->GetText(), "template");

    // An uncached number still has its file deleted.
    WriteTextFile(PathOf("~C000009.MSG"), "x");
    m_doc->DeleteComDoc(9, KIND_POST);
    EXPECT_FALSE(IsExistingFile(PathOf("~C000009.MSG")));
    m_doc->DeleteComDoc(3, KIND_TEMPLATE);
    EXPECT_FALSE(IsExistingFile(PathOf("~T000003.MSG")));
    EXPECT_NE(m_doc->GetComDoc(3, KIND_TEMPLATE), nullptr);
}

}  // namespace
