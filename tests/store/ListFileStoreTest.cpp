// Place lists in their list files: the document's contents cache writes and
// reads them through the disk store, older lists are repaired with the help of
// the place's body file, and damaged files are refused without a crash.

#include "ItemTestUtil.h"
#include "KavDocTestUtil.h"
#include "store/ListFileStore.h"

#include <random>

namespace {

class ListFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-liststore-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        SetUserFolderString(m_dir + "/");
    }
    void TearDown() override
    {
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteTextFile(PathOf(name), std::string(bytes.begin(), bytes.end()));
    }

    CTestUiScope m_scope;
    std::string m_dir;
};

// A document whose tree holds a root and one conference room "ABC.MD0".
std::unique_ptr<CKavDoc> DocWithRoom()
{
    auto doc = std::make_unique<CKavDoc>();
    CItemArray& tree = *doc->GetPlaceTree();
    tree.InsertItem(-1, 0, 0, "TOP", "root", KIND_ROOT, 0);
    tree.InsertItem(0, 3, 0, "ABC", "room", KIND_CONFERENCE_ROOM, 0);
    tree.GetItem(1)->m_dwFlags = ROOM_READ_MARK_CHANGED;  // no read-mark repair in these tests
    return doc;
}

CItem Entry(int32_t parent, int32_t number, int32_t kind, int32_t offset, int32_t length)
{
    CItem it(parent, -1, number, offset, "", "entry", kind, 1, 0, "", "", 0, 0, 0);
    it.m_nLength = length;
    it.m_nRef2 = 0;
    return it;
}

// A header and its entries as direct children, linked in order, then a trailer.
std::vector<uint8_t> ListBytes(std::vector<CItem> entries, const RecordBytes& trailer)
{
    CItem header(-1, -1, 0, 0, "ABC.MD0", "room", KIND_LIST_HEADER, 0, 0, "", "", 0, 0, 0);
    header.m_nRef2 = 0;
    std::vector<CItem> items{header};
    for (size_t i = 0; i < entries.size(); ++i) {
        CItem it = entries[i];
        it.m_nParent = 0;
        it.m_nPrev = i == 0 ? -1 : static_cast<int32_t>(i);
        it.m_nNext = i + 1 < entries.size() ? static_cast<int32_t>(i + 2) : -1;
        items.push_back(it);
    }
    if (!entries.empty())
        items[0].m_nChild = 1;
    CArchive ar = CArchive::ForStoring();
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (const CItem& it : items)
        ar.WriteObject(&it);
    std::vector<uint8_t> bytes = ar.TakeBytes();
    bytes.insert(bytes.end(), trailer.Bytes().begin(), trailer.Bytes().end());
    return bytes;
}

RecordBytes CurrentTrailer(uint32_t version)
{
    RecordBytes t;
    t.Word(0xFFFFFFFEu).Word(version).Word(6).Words({5, 1, -1, 600, 0, 0}).Word(0).Word(1).Time(77).Word(0);
    return t;
}

}  // namespace

TEST(BodyFileNames, TheExtensionsFirstCharacterIsOneHigher)
{
    struct Case {
        const char* list;
        const char* body;
    } cases[] = {
        {"/u/ABC.MD0", "/u/ABC.ND0"},
        {"/u/~M000001.4A0", "/u/~M000001.5A0"},
        {"/u/FABC.0A0", "/u/FABC.1A0"},
        {"/u.x/NOEXT", ""},
        {"/u/ABC.MD", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BodyFilePathOfListFile(c.list), c.body) << c.list;
}

// Without a store of its own the document keeps place lists in their list
// files: a list written at its last release reads back in another document.
TEST_F(ListFileStoreTest, TheDocumentsListsAreReallyStored)
{
    {
        std::unique_ptr<CKavDoc> doc = DocWithRoom();
        CItemArray* list = doc->LoadContents2(doc->GetItem(1));
        ASSERT_NE(list, nullptr);
        list->InsertItem(0, 10, 0, "", "first", KIND_MESSAGE, 1);
        list->InsertItem(0, 11, 0, "", "second", KIND_MESSAGE, 1);
        list->m_bModified = 1;
        doc->ReleaseContents(list);
    }
    EXPECT_TRUE(IsExistingFile(PathOf("ABC.MD0")));
    std::unique_ptr<CKavDoc> doc = DocWithRoom();
    CItemArray* list = doc->LoadContents(doc->GetItem(1), false);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_STREQ(list->GetTitle(2), "second");
    EXPECT_EQ(list->GetNumber(1), 10);
    EXPECT_EQ(list->m_bModified, 0);
    doc->ReleaseContents(list);

    // A file that holds no items is not a list of ours.
    WriteBytes("ABC.MD0", {0, 0});
    std::unique_ptr<CKavDoc> third = DocWithRoom();
    m_scope.Ui().Clear();
    EXPECT_EQ(third->LoadContents(third->GetItem(1), false), nullptr);
    EXPECT_EQ(third->GetCachedListCount(), 0u);
}

// Every form of the trailer loads, and the list is written again in the
// current form, which then loads without repairs.
TEST_F(ListFileStoreTest, EveryVersionLoadsAndIsWrittenInTheCurrentForm)
{
    struct Case {
        const char* name;
        RecordBytes trailer;
        uint32_t version;
        int32_t modified;
        int32_t counted;  // marked and unsent entries counted again: the trailer lacked them
    };
    RecordBytes v1, v2, v3;
    v1.Word(0xFFFFFFFEu).Word(1).Word(6).Words({5, 1, -1, 600, 0, 0}).Word(0).Word(2).Word(0);
    v2.Word(0xFFFFFFFEu).Word(2).Word(4).Words({5, 1, -1, 600}).Word(1).Str("x").Word(1).OldDate(0, 36526.0).Word(0);
    v3.Word(0xFFFFFFFEu).Word(3).Word(2).Words({5, 1}).Word(0).Word(0).Word(0);
    const Case cases[] = {
        {"oldest", RecordBytes().Word(5), 0, 1, 0},
        {"v1", v1, 1, 1, 0},
        {"v2", v2, 2, 1, 1},
        {"v3", v3, 3, 1, 1},
        {"v4", CurrentTrailer(4), 4, 0, 0},
        {"v5", CurrentTrailer(5), 5, 0, 0},
        {"v6", CurrentTrailer(6), 6, 0, 0},
    };
    CDiskListFileStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CItem marked = Entry(0, 10, KIND_MESSAGE, 0, 5);
        marked.m_dwFlags = ITEM_MARKED;
        WriteBytes("ABC.MD0", ListBytes({marked, Entry(0, 11, KIND_POST, 5, 5)}, c.trailer));
        CItem owner;
        owner.m_nKind = KIND_MAIL_FOLDER;
        CItemArray list;
        ASSERT_EQ(store.Load(list, PathOf("ABC.MD0"), &owner), CItemArray::LOAD_OK);
        EXPECT_EQ(list.m_nVersion, c.version);
        EXPECT_EQ(list.m_bModified, c.modified);
        EXPECT_EQ(list.m_nReadMark, 5);
        EXPECT_EQ(list.m_nMarked, c.counted);
        EXPECT_EQ(list.m_nUnsent, c.counted);
        ASSERT_TRUE(store.Save(list, PathOf("ABC.MD0")));

        CItemArray again;
        ASSERT_EQ(store.Load(again, PathOf("ABC.MD0"), &owner), CItemArray::LOAD_OK);
        EXPECT_EQ(again.m_nVersion, CItemArray::LIST_VERSION);
        EXPECT_EQ(again.m_bModified, 0);
        EXPECT_EQ(again.m_nReadMark, 5);
        EXPECT_EQ(again.m_nMarked, list.m_nMarked);
        EXPECT_EQ(again.m_nLastUID, list.m_nLastUID);
        for (int32_t i = 0; i < list.GetCount(); ++i)
            ExpectSameItem(*again.GetItem(i), *list.GetItem(i));
    }
}

// The lengths of an old list come from the gaps between the bodies of the
// place's own body file. A message shortcut keeps the unique id of its target
// in the offset field: it is neither a body's end nor given a body.
TEST_F(ListFileStoreTest, OldListLengthsComeFromTheBodyFileAndSkipShortcuts)
{
    WriteTextFile(PathOf("ABC.ND0"), std::string(300, 'b'));
    std::vector<CItem> entries = {
        Entry(0, 10, KIND_MESSAGE, 0, -1),
        Entry(0, 0, KIND_MESSAGE_SHORTCUT, 150, -1),  // the uid 150 lies between two bodies
        Entry(0, 11, KIND_MESSAGE, 100, -1),
        Entry(0, 12, KIND_MESSAGE, 200, -1),
    };
    entries[1].m_nNumber = 4711;  // the place's unique id
    WriteBytes("ABC.MD0", ListBytes(entries, CurrentTrailer(4)));
    CItem owner;
    owner.m_nKind = KIND_FORUM_BOARD;
    CItemArray list;
    CDiskListFileStore store;
    ASSERT_EQ(store.Load(list, PathOf("ABC.MD0"), &owner), CItemArray::LOAD_OK);
    EXPECT_EQ(list.GetItem(1)->m_nLength, 100);
    EXPECT_EQ(list.GetItem(2)->m_nLength, 0);
    EXPECT_EQ(list.GetItem(2)->m_nOffset, 150);
    EXPECT_EQ(list.GetItem(3)->m_nLength, 100) << "not cut short at the shortcut's id";
    EXPECT_EQ(list.GetItem(4)->m_nLength, 100) << "the last body reaches the end of the file";
    EXPECT_EQ(list.m_bModified, 1);
}

// Every truncation and a set of random corruptions of a list file give a
// damaged (empty) list or a list, never a crash; the file stays as it was.
TEST_F(ListFileStoreTest, DamagedListFilesAreRefused)
{
    std::vector<CItem> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(Entry(0, 10 + i, KIND_MESSAGE, i * 10, 10));
    const std::vector<uint8_t> good = ListBytes(entries, CurrentTrailer(6));
    CDiskListFileStore store;
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    for (size_t n = 0; n < good.size(); ++n) {
        WriteBytes("CUT.4A0", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)));
        CItemArray list;
        EXPECT_EQ(store.Load(list, PathOf("CUT.4A0"), &owner), CItemArray::LOAD_DAMAGED) << n;
        EXPECT_EQ(list.GetCount(), 0);
    }
    std::mt19937 random(1108);
    int damaged = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int c = 0; c < 3; ++c)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        WriteBytes("BAD.4A0", bytes);
        CItemArray list;
        const CItemArray::LoadResult r = store.Load(list, PathOf("BAD.4A0"), &owner);
        EXPECT_NE(r, CItemArray::LOAD_NO_FILE);
        damaged += r == CItemArray::LOAD_DAMAGED ? 1 : 0;
        if (r == CItemArray::LOAD_DAMAGED) {
            EXPECT_EQ(list.GetCount(), 0);
        }
        EXPECT_EQ(ReadTextFile(PathOf("BAD.4A0")), std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_GT(damaged, 0);
}

// A long list is read, written and read again in one piece (the bench program
// gives the figures; this shows that nothing is lost on the way). The list is
// made as its file holds it: appending entries one by one walks the siblings
// for the last child at every append.
TEST_F(ListFileStoreTest, AHundredThousandEntries)
{
    constexpr int32_t kEntries = 100000;
    std::vector<CItem> entries;
    entries.reserve(kEntries);
    for (int32_t i = 1; i <= kEntries; ++i) {
        CItem it = Entry(0, i, KIND_MESSAGE, i * 100, 100);
        it.SetID("ABC00001");
        it.SetName("handle");
        it.m_ftTime = 0x01D5'0000'0000'0000ull + static_cast<FileTime>(i);
        it.m_nUID = 256 + static_cast<uint32_t>(i);
        entries.push_back(it);
    }
    WriteBytes("BIG.4A0", ListBytes(entries, CurrentTrailer(6)));
    entries.clear();

    CDiskListFileStore store;
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    CItemArray list;
    ASSERT_EQ(store.Load(list, PathOf("BIG.4A0"), &owner), CItemArray::LOAD_OK);
    ASSERT_EQ(list.GetCount(), kEntries + 1);
    list.m_nReadMark = 99;
    ASSERT_TRUE(store.Save(list, PathOf("BIG.4A0")));
    CItemArray loaded;
    ASSERT_EQ(store.Load(loaded, PathOf("BIG.4A0"), &owner), CItemArray::LOAD_OK);
    ASSERT_EQ(loaded.GetCount(), kEntries + 1);
    for (int32_t i : {1, 2, kEntries / 2, kEntries})
        ExpectSameItem(*loaded.GetItem(i), *list.GetItem(i));
    EXPECT_EQ(loaded.m_nReadMark, 99);
    EXPECT_EQ(loaded.CheckLinks(), 0);
}
