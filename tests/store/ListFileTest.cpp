/*
 * Saves item lists to list files and loads them back, then feeds the loader hand-built bytes for
 * older formats, repairs and damage. ListBytes archives the items of HeaderAndTwoEntries, or of a
 * changed copy, and appends a trailer that each test spells out word by word. WriteBytes puts the
 * result into a scratch folder, and LoadFile turns it into a list. The checks look at the list and
 * also at the owner item, because a load changes its flags and read mark too. A trailer that opens
 * with 0xFFFFFFFE names its version next; one without that opening loads as version 0.
 */
#include "store/ItemArray.h"
#include "ItemTestUtil.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A scratch folder for list files, removed with everything in it.
class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/velumin-list-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    // The quotes keep the path one word for the shell, and -r takes the list files along with the
    // folder.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Stream-buffer iterators take the raw bytes, white space and zeros included, up to the
        // end. A file that cannot be opened gives an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string m_dir;
};

// Fills in the fields that the tests do not vary. m_nRef2 is set to 0 because -1 there is the
// value that the version-four load replaces.
CItem Entry(int32_t parent, int32_t prev, int32_t number, int32_t kind, uint32_t flags = 0)
{
    CItem it(parent, prev, number, 0, "", "t", kind, 1, 0, "", "", 0, 0, 0);
    it.m_dwFlags = flags;
    it.m_nRef2 = 0;
    return it;
}

// The items of a list as the object archive writes them, then a hand-made trailer.
std::vector<uint8_t> ListBytes(const std::vector<CItem>& items, const RecordBytes& trailer)
{
    // The archive is built in memory: first the item count, then one object after another. The
    // trailer is appended behind it as raw bytes, so a test can write formats and faults that
    // SaveFile would not produce.
    CArchive ar = CArchive::ForStoring();
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (const CItem& it : items)
        ar.WriteObject(&it);
    std::vector<uint8_t> bytes = ar.TakeBytes();
    bytes.insert(bytes.end(), trailer.Bytes().begin(), trailer.Bytes().end());
    return bytes;
}

// The links are indexes into the vector: the header at 0 has its first child at 1, entry 1 goes on
// to 2, and entry 2 points back to 1. Entry 1 is marked and entry 2 is a KIND_POST, so a load that
// has to count for itself finds one marked and one unsent item.
std::vector<CItem> HeaderAndTwoEntries()
{
    CItem header = Entry(-1, -1, 0, KIND_LIST_HEADER);
    header.m_nChild = 1;
    header.m_nNew = 0;
    CItem a = Entry(0, -1, 10, KIND_MESSAGE, ITEM_MARKED);
    a.m_nNext = 2;
    CItem b = Entry(0, 1, 11, KIND_POST);
    return {header, a, b};
}

}  // namespace

TEST_F(ListFileTest, WrittenListReadsBackTheSame)
{
    CItem owner;
    owner.m_nKind = KIND_CONFERENCE_ROOM;
    CItemArray list;
    list.SetOwner(&owner);
    // The header goes in first, under parent -1, and so gets index 0; the two entries then name 0
    // as their parent and get indexes 1 and 2, which the calls below rely on.
    list.InsertItem(-1, 0, 0, "LIST", "", KIND_LIST_HEADER, 0);
    list.InsertItem(0, 10, 0, "", "first", KIND_MESSAGE, 1);
    list.InsertItem(0, 11, 5, "", "second", KIND_MESSAGE, 1);
    list.ToggleMark(2);
    list.SetReservationId(1, 3);
    list.m_nReadMark = 9;
    list.m_ftListTime = 123456789;
    ASSERT_TRUE(list.SaveFile(PathOf("L1")));

    // A second owner without flags, so that those checked below can come only from the load.
    CItem owner2;
    owner2.m_nKind = KIND_CONFERENCE_ROOM;
    CItemArray back;
    ASSERT_EQ(back.LoadFile(PathOf("L1"), &owner2), CItemArray::LOAD_OK);
    ASSERT_EQ(back.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        ExpectSameItem(*back.GetItem(i), *list.GetItem(i));
    EXPECT_EQ(back.m_nVersion, 6u);
    EXPECT_EQ(back.m_nReadMark, 9);
    EXPECT_EQ(back.m_bHasUnread, 1);
    EXPECT_EQ(back.m_nFirstReserved, 1);
    EXPECT_EQ(back.m_nLastUID, list.m_nLastUID);
    EXPECT_EQ(back.m_nMarked, 1);
    EXPECT_EQ(back.m_ftListTime, 123456789u);
    // A file in the current format needs no rewriting. The older trailers in the next tests load
    // with m_bModified at 1 instead.
    EXPECT_EQ(back.m_bModified, 0);
    EXPECT_EQ(owner2.m_dwFlags, PLACE_HAS_UNREAD | PLACE_HAS_MARKED);
    EXPECT_EQ(back.GetOwner(), &owner2);
}

TEST_F(ListFileTest, EmptyListIsNeverWrittenAndMissingFileIsNoError)
{
    // Any bytes will do here: saving a list without items reports success and leaves the existing
    // file as it was.
    WriteBytes(PathOf("L2"), {1, 2, 3});
    CItemArray empty;
    EXPECT_TRUE(empty.SaveFile(PathOf("L2")));
    EXPECT_EQ(ReadBytes(PathOf("L2")), (std::vector<uint8_t>{1, 2, 3}));
    CItem owner;
    EXPECT_EQ(empty.LoadFile(PathOf("none"), &owner), CItemArray::LOAD_NO_FILE);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(ListFileTest, OldestTrailerIsTheReadMarkAlone)
{
    // One word and nothing after it. The unread state is not in such a file, so the load works it
    // out from the entries.
    WriteBytes(PathOf("L3"), ListBytes(HeaderAndTwoEntries(), RecordBytes().Word(120)));
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    CItemArray list;
    ASSERT_EQ(list.LoadFile(PathOf("L3"), &owner), CItemArray::LOAD_OK);
    EXPECT_EQ(list.m_nReadMark, 120);
    EXPECT_EQ(list.m_bHasUnread, 1);
    EXPECT_EQ(list.m_bModified, 1);
    EXPECT_EQ(list.m_nVersion, 0u);
}

TEST_F(ListFileTest, VersionThreeTrailerGetsFreshIdsAndCounts)
{
    // After the version come three counted groups: 3 numbers (read mark 50, has-unread 0, first
    // reservation -1), 1 string and 2 dates. With only three numbers there is no last ID and no
    // count of marked or unsent items, so the load has to make them.
    RecordBytes trailer;
    trailer.Word(0xFFFFFFFEu).Word(3).Word(3).Words({50, 0, -1}).Word(1).Str("skipped");
    trailer.Word(2).OldDate(0, 36526.5).OldDate(0, 1.0).Word(0);
    WriteBytes(PathOf("L4"), ListBytes(HeaderAndTwoEntries(), trailer));
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    CItemArray list;
    ASSERT_EQ(list.LoadFile(PathOf("L4"), &owner), CItemArray::LOAD_OK);
    // New IDs run in index order from 257, and the header takes the first.
    EXPECT_EQ(list.GetUniqueID(0), 257u);
    EXPECT_EQ(list.GetUniqueID(1), 258u);
    EXPECT_EQ(list.GetUniqueID(2), 259u);
    EXPECT_EQ(list.m_nMarked, 1);
    EXPECT_EQ(list.m_nUnsent, 1);
    EXPECT_EQ(list.m_nFirstReserved, -1);
    // The first of the two dates, in 100 ns steps since 1601. Day 36526.5 is noon on 1 January
    // 2000, counted from 30 December 1899, which is itself day 109205 from 1601: 145731.5 days
    // times 864000000000.
    EXPECT_EQ(list.m_ftListTime, 125912016000000000ull);
    EXPECT_EQ(list.m_bModified, 1);
    // The stored has-unread word 0 is taken as it stands: it caches "none unread".
    EXPECT_EQ(owner.m_dwFlags, PLACE_HAS_MARKED | PLACE_HAS_UNSENT);
}

TEST_F(ListFileTest, VersionOneTrailerHasNoDatesAfterItsCount)
{
    RecordBytes trailer;
    // The date count says 3, yet no date follows it, only the closing word. A loader that believed
    // the count in this version would run past the end of the file. The six numbers include a last
    // ID, 900, which is kept instead of being made anew.
    trailer.Word(0xFFFFFFFEu).Word(1).Word(6).Words({7, 0, -5, 900, 0, 0}).Word(0).Word(3).Word(0);
    WriteBytes(PathOf("L5"), ListBytes(HeaderAndTwoEntries(), trailer));
    CItem owner;
    CItemArray list;
    ASSERT_EQ(list.LoadFile(PathOf("L5"), &owner), CItemArray::LOAD_OK);
    EXPECT_EQ(list.m_nLastUID, 900u);
    EXPECT_EQ(list.m_nFirstReserved, -1) << "below -1: searched again";
    EXPECT_EQ(list.m_ftListTime, 0u);
}

TEST_F(ListFileTest, VersionFourListGetsLengthsFromTheGapsBetweenBodies)
{
    std::vector<CItem> items = HeaderAndTwoEntries();
    CItem c = Entry(0, 2, 12, KIND_MESSAGE);
    items[2].m_nNext = 3;
    items[1].m_nOffset = 0;
    items[2].m_nOffset = 40;
    c.m_nOffset = 100;
    items.push_back(c);
    // A reply under entry 1 with m_nNew at 0. It ends up with length 0, but its offset 70 still
    // bounds the body that starts at 40.
    CItem noNew = Entry(1, -1, 13, KIND_MESSAGE);
    noNew.m_nNew = 0;
    noNew.m_nOffset = 70;
    items[1].m_nChild = 4;
    items.push_back(noNew);
    // Starts behind the header. Length -1 is what makes the load work the lengths out: offsets 0,
    // 40, 70 and 100 in a file of 130 bytes give 40, 30, 0 for the reply, and 30.
    for (size_t i = 1; i < items.size(); ++i)
        items[i].m_nLength = -1;
    items[3].m_nRef2 = -1;  // under the header: 0
    items[4].m_nRef2 = -1;  // under entry 1: its number
    RecordBytes trailer;
    trailer.Word(0xFFFFFFFEu).Word(4).Word(6).Words({0, 1, -1, 500, 1, 1}).Word(0).Word(1).Time(0).Word(0);
    WriteBytes(PathOf("L6"), ListBytes(items, trailer));

    // Only the file's length can be had from this body file. Reads fail, so the lengths can come
    // from nothing but the offsets and the 130 bytes.
    struct Body : IBodyFile {
        bool Open() override { return true; }
        void Close() override {}
        bool GetLength(uint64_t& n) override { n = 130; return true; }
        bool ReadAt(uint64_t, void*, size_t) override { return false; }
        bool WriteAt(uint64_t, const void*, size_t) override { return false; }
        bool SetLength(uint64_t) override { return false; }
    };
    CItem owner;
    owner.m_nKind = KIND_FORUM_BOARD;
    CItemArray list;
    list.SetBodyFile(std::make_unique<Body>());
    ASSERT_EQ(list.LoadFile(PathOf("L6"), &owner), CItemArray::LOAD_OK);
    EXPECT_EQ(list.GetItem(1)->m_nLength, 40);
    EXPECT_EQ(list.GetItem(2)->m_nLength, 30) << "up to the next body, even one without a length";
    EXPECT_EQ(list.GetItem(3)->m_nLength, 30) << "the last body reaches the end of the file";
    EXPECT_EQ(list.GetItem(4)->m_nLength, 0);
    EXPECT_EQ(list.GetRef2(3), 0);
    EXPECT_EQ(list.GetRef2(4), 10);
    EXPECT_EQ(list.CheckLinks(), 0);
}

TEST_F(ListFileTest, VersionFiveRoomReadMarkIsRepaired)
{
    // Each case loads a stored mark into a room whose owner has m_nNew 5000 and m_nRef2 7. The two
    // marks part ways: the owner can end up with a value that the list does not keep.
    struct Case {
        int32_t storedMark;
        // With 0x40000000 set the owner keeps its 7; without it the stored mark is copied over.
        uint32_t ownerFlags;
        int32_t ownerRef2, listMark;
    } cases[] = {
        {70000, 0, 70000, 11},  // implausible: the last item's number becomes the mark
        {1500, 0, 4000, 1500},  // copied, then raised to the floor 5000 - 1000
        {1500, 0x40000000, 7, 1500},
    };
    for (const Case& c : cases) {
        RecordBytes trailer;
        trailer.Word(0xFFFFFFFEu).Word(5).Word(6).Words({c.storedMark, 1, -1, 500, 1, 1}).Word(0).Word(1).Time(0).Word(0);
        WriteBytes(PathOf("L7"), ListBytes(HeaderAndTwoEntries(), trailer));
        CItem owner;
        owner.m_nKind = KIND_CONFERENCE_ROOM;
        owner.m_nNew = 5000;
        owner.m_nRef2 = 7;
        owner.m_dwFlags = c.ownerFlags;
        CItemArray list;
        ASSERT_EQ(list.LoadFile(PathOf("L7"), &owner), CItemArray::LOAD_OK);
        EXPECT_EQ(owner.m_nRef2, c.ownerRef2) << c.storedMark;
        EXPECT_EQ(list.m_nReadMark, c.listMark) << c.storedMark;
    }
}

TEST_F(ListFileTest, DamagedFilesGiveAnEmptyList)
{
    RecordBytes trailer;
    trailer.Word(0xFFFFFFFEu).Word(6).Word(6).Words({0, 0, -1, 500, 0, 0}).Word(0).Word(1).Time(0).Word(0);
    const std::vector<uint8_t> good = ListBytes(HeaderAndTwoEntries(), trailer);
    CItem owner;
    {
        // The undamaged bytes must load first, or the failures below would prove nothing about the
        // damage.
        WriteBytes(PathOf("ok"), good);
        CItemArray list;
        ASSERT_EQ(list.LoadFile(PathOf("ok"), &owner), CItemArray::LOAD_OK);
    }
    // Every shorter prefix is tried, from the empty file, which counts as damaged and not as
    // missing, up to one byte short. One cut leaves just 0xFFFFFFFE behind the items, and that
    // must not pass for the oldest trailer, which is also a single word.
    for (size_t n = 0; n < good.size(); ++n) {
        WriteBytes(PathOf("cut"), std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)));
        CItemArray list;
        EXPECT_EQ(list.LoadFile(PathOf("cut"), &owner), CItemArray::LOAD_DAMAGED) << n;
        EXPECT_EQ(list.GetCount(), 0);
    }
    // Links that a removal or a walk would follow out of the list or round for
    // ever: such a list is refused, not loaded.
    const struct {
        const char* name;
        void (*damage)(std::vector<CItem>&);
    } links[] = {
        {"child beyond the count", [](std::vector<CItem>& v) { v[0].m_nChild = 7; }},
        {"child below -1", [](std::vector<CItem>& v) { v[0].m_nChild = -5; }},
        {"siblings in a loop", [](std::vector<CItem>& v) { v[2].m_nNext = 1; v[1].m_nPrev = 2; }},
        {"entry of another parent", [](std::vector<CItem>& v) { v[2].m_nParent = 1; }},
    };
    for (const auto& c : links) {
        // A new copy for each case, so that one damage does not carry over to the next. In the
        // loop case both links agree with each other, 2 to 1 and 1 to 2, so comparing neighbours
        // in pairs would not find it.
        std::vector<CItem> items = HeaderAndTwoEntries();
        c.damage(items);
        WriteBytes(PathOf("links"), ListBytes(items, trailer));
        CItemArray list;
        EXPECT_EQ(list.LoadFile(PathOf("links"), &owner), CItemArray::LOAD_DAMAGED) << c.name;
        EXPECT_EQ(list.GetCount(), 0) << c.name;
    }
    // An empty slot, and a slot that refers back to an item already read.
    for (const std::vector<uint8_t>& slots : {std::vector<uint8_t>{0, 0}, std::vector<uint8_t>{2, 0}}) {
        CArchive ar = CArchive::ForStoring();
        // The count promises two items but only the header is written; the two slot bytes stand
        // where the second item would begin.
        ar.WriteCount(2);
        const CItem header = HeaderAndTwoEntries()[0];
        ar.WriteObject(&header);
        std::vector<uint8_t> bytes = ar.TakeBytes();
        bytes.insert(bytes.end(), slots.begin(), slots.end());
        bytes.insert(bytes.end(), trailer.Bytes().begin(), trailer.Bytes().end());
        WriteBytes(PathOf("slot"), bytes);
        CItemArray list;
        EXPECT_EQ(list.LoadFile(PathOf("slot"), &owner), CItemArray::LOAD_DAMAGED);
        EXPECT_EQ(list.GetCount(), 0);
    }
}
