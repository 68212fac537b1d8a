/*
 * Tests the stored records of reservations, delete rules and maintenance data. Most tests write an
 * object to an archive in memory, load the bytes into a fresh object and compare the fields;
 * others build the bytes by hand to imitate records of another size or damaged ones. Input that is
 * cut short, claims a huge count or names one object twice has to end in CArchiveException. The
 * rest covers the id counter shared by both arrays, the descriptive texts, and the scrambling of
 * single fields with a key.
 */
#include "platform/Codepage.h"
#include "store/Delete.h"
#include "store/Maintenance.h"
#include "store/Reserve.h"

#include <gtest/gtest.h>

namespace {

// Serialize works in both directions and the archive decides which, so Store and Load call the
// same method.
template <class T>
std::vector<uint8_t> Store(T& obj)
{
    CArchive ar = CArchive::ForStoring();
    obj.Serialize(ar);
    return ar.TakeBytes();
}

template <class T>
void Load(T& obj, std::vector<uint8_t> bytes)
{
    CArchive ar = CArchive::ForLoading(std::move(bytes));
    obj.Serialize(ar);
    // Leftover bytes would mean that the reader and the writer disagree about the layout, even if
    // the fields look right.
    EXPECT_EQ(ar.Remaining(), 0u);
}

// Appends the low byte first: 300 (0x12C) becomes 2C 01 00 00.
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length goes into a single byte, so this suits only the short strings used here.
void PutStr(std::vector<uint8_t>& b, const std::string& s)
{
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Every cut of a stored record must be refused cleanly, never crash.
template <class T, class... Args>
void ExpectEveryTruncationFails(const std::vector<uint8_t>& bytes, Args&... args)
{
    // n stays below the full size, so the complete record, which would load, is not among the
    // cuts. Each cut gets a new object, untouched by the failed load before it.
    for (size_t n = 0; n < bytes.size(); ++n) {
        T obj;
        CArchive ar = CArchive::ForLoading(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        EXPECT_THROW(obj.Serialize(ar, args...), CArchiveException) << "cut at " << n;
    }
}

}  // namespace

// Both arrays hand out ids the same way; one table covers the counter's rules.
TEST(IdCounter, StartsAt257SkipsZeroAndAllOnesAndGivesBackCancelledIds)
{
    // After 0xFFFFFFFE the next value is all ones, then 0; both are skipped, which gives 1. After
    // 0xFFFFFFFF the count wraps to 0 and goes on to 1.
    struct Case { uint32_t last; uint32_t expected; } cases[] = {
        {256, 257}, {0xFFFFFFFDu, 0xFFFFFFFEu}, {0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 1}, {0, 1}};
    for (auto c : cases) {
        CReserveArray r;
        r.m_nLastId = c.last;
        EXPECT_EQ(r.AddNew("t", 0, 0, 0), c.expected) << c.last;
        CDeleteArray d;
        d.m_nLastId = c.last;
        EXPECT_EQ(d.AddNew("t", 0, 1, 0, false, false), c.expected) << c.last;
    }
    CDeleteArray d;
    const uint32_t first = d.NewId();
    // Takes back the last id, so a cancelled entry leaves no gap: the next NewId gives the same
    // number.
    d.UndoNewId();
    EXPECT_EQ(d.NewId(), first);
}

TEST(IdCounter, NeverHandsOutAnIdInUse)
{
    // A counter that lags behind its records (a damaged or hand-edited file, or
    // one that went round) steps over the ids they hold.
    CReserveArray r;
    r.AddNew("a", 0, 0, 0);  // 257
    r.AddNew("b", 0, 0, 0);  // 258
    // Set back by hand: 257 and 258 are tried first, but both are held, so the new record gets
    // 259.
    r.m_nLastId = 256;
    EXPECT_EQ(r.AddNew("c", 0, 0, 0), 259u);
    CDeleteArray d;
    d.m_nLastId = 0;
    EXPECT_EQ(d.AddNew("one", 0, 1, 0, false, false), 1u);
    // Both rules at once: all ones and 0 are skipped, 1 belongs to "one", and 2 is the first free
    // id.
    d.m_nLastId = 0xFFFFFFFEu;
    EXPECT_EQ(d.AddNew("two", 0, 1, 0, false, false), 2u);
    EXPECT_EQ(d.GetIdAt(1), 2u);
}

TEST(IdArray, LookupsByIdAndIndex)
{
    CReserveArray a;
    EXPECT_EQ(a.GetIdAfter(0), 0u);
    const uint32_t x = a.AddNew("x", 1, 0, 0), y = a.AddNew("y", 2, 1, 0);
    EXPECT_EQ(a.IndexOfId(y), 1);
    // 0 and all ones are never handed out, so looking them up must find nothing. 0 can therefore
    // stand for "no such id" in GetIdAt and GetIdAfter.
    EXPECT_EQ(a.IndexOfId(0), -1);
    EXPECT_EQ(a.IndexOfId(0xFFFFFFFFu), -1);
    EXPECT_EQ(a.GetIdAt(5), 0u);
    EXPECT_EQ(a.GetIdAfter(x), y);
    EXPECT_EQ(a.GetIdAfter(y), 0u);
    // An id that is not in the array starts again from the first record, just as 0 does; only the
    // last record's id gives 0.
    EXPECT_EQ(a.GetIdAfter(12345), x);
    EXPECT_EQ(a.GetIdAfter(0), x);
    // The record is handed to the caller instead of being destroyed, so its title can still be
    // read after it has left the array.
    auto removed = a.RemoveById(x);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->m_strTitle, "x");
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.RemoveById(x), nullptr);
}

TEST(Reserve, ArrayRoundTripsAndPriorityLetter)
{
    CReserveArray a;
    a.AddNew(Utf8ToCp932("毎回読む"), 3, 4, RSV_ONCE);
    a.AddNew("", 0, 0, 0);
    CReserveArray b;
    Load(b, Store(a));
    ASSERT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b.GetAt(0)->m_strTitle, Utf8ToCp932("毎回読む"));
    EXPECT_EQ(b.GetAt(0)->m_nPriority, 4);
    EXPECT_EQ(b.GetAt(0)->m_dwFlags, RSV_ONCE);
    // Priority 4 gives the fifth letter.
    EXPECT_EQ(b.GetAt(0)->GetPriorityText(), "E");
    // A priority from a damaged file gives some letter, never an overflow.
    for (int32_t priority : {INT32_MAX, INT32_MIN, -1})
        EXPECT_EQ(CReserve("t", 0, priority, 0, 1).GetPriorityText().size(), 1u) << priority;
    // The counter is stored with the array, so ids go on after 258 when the file is loaded again.
    EXPECT_EQ(b.m_nLastId, 258u);
    // Storing what was loaded must give the same bytes, which also covers fields not compared
    // above.
    EXPECT_EQ(Store(b), Store(a));
}

TEST(Reserve, ReaderKeepsKnownFieldsOfLargerAndSmallerRecords)
{
    // A newer writer's record: two strings, five values.
    std::vector<uint8_t> wide;
    PutU32(wide, 2); PutStr(wide, "title"); PutStr(wide, "extra");
    // The first four values are icon, priority, flags and id. The fifth, 99, and the string
    // "extra" have no field, but the reader must still step over them, or Load would find bytes
    // left.
    PutU32(wide, 5); PutU32(wide, 7); PutU32(wide, 2); PutU32(wide, 0x40); PutU32(wide, 300); PutU32(wide, 99);
    PutU32(wide, 0);
    CReserve r;
    Load(r, wide);
    EXPECT_EQ(r.m_strTitle, "title");
    EXPECT_EQ(r.m_nIcon, 7);
    EXPECT_EQ(r.m_nPriority, 2);
    EXPECT_EQ(r.m_dwFlags, 0x40u);
    EXPECT_EQ(r.m_nId, 300u);

    // A damaged record with two values keeps the others at their defaults rather
    // than reading into what follows.
    std::vector<uint8_t> narrow;
    // Only icon 5 and priority 1 are present. The 0 after them is the word that ends the record
    // and must not be taken for the flags.
    PutU32(narrow, 1); PutStr(narrow, "t"); PutU32(narrow, 2); PutU32(narrow, 5); PutU32(narrow, 1); PutU32(narrow, 0);
    CReserve s;
    Load(s, narrow);
    EXPECT_EQ(s.m_nIcon, 5);
    EXPECT_EQ(s.m_nPriority, 1);
    EXPECT_EQ(s.m_nId, 0u);
}

TEST(Reserve, PatternRoundTripAndCopy)
{
    CRsrvPat p(Utf8ToCp932("毎日"));
    p.AddTail(std::make_unique<CRsrvInfo>(1000, 257));
    p.AddTail(std::make_unique<CRsrvInfo>(1001, 258));
    CRsrvPat copy(p);
    // Emptying the original before the copy is stored shows that the copy has entries of its own.
    p.RemoveAll();
    CRsrvPat loaded;
    Load(loaded, Store(copy));
    EXPECT_EQ(loaded.m_strName, Utf8ToCp932("毎日"));
    ASSERT_EQ(loaded.GetCount(), 2u);
    auto pos = loaded.GetHeadPosition();
    // GetNext returns the entry at pos and moves pos on, so these two lines look at the first and
    // the second entry, and pos then stands at the end.
    EXPECT_EQ(loaded.GetNext(pos)->m_nUID, 1000u);
    EXPECT_EQ(loaded.GetNext(pos)->m_nReserve, 258u);
    EXPECT_TRUE(loaded.IsEnd(pos));
}

TEST(Delete, DefaultRulesAndDescriptions)
{
    CDeleteArray a;
    a.AddDefaultRules();
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetAt(0)->m_strName, Utf8ToCp932("14日後削除"));
    EXPECT_EQ(a.GetAt(2)->m_nReserved, 2u);
    EXPECT_EQ(a.GetAt(2)->m_nDays, 90);
    EXPECT_EQ(a.GetIdAt(0), 257u);

    // The second case sets comments without marked, and the text stays as if neither were set:
    // comments count only together with marks.
    struct Case { uint32_t options; bool marked, comments; const char* text; } cases[] = {
        {0, false, false, "30日後、ごみ箱に移動"},
        {DELETE_DIRECTLY, false, true, "30日後、削除"},
        {DELETE_DIRECTLY, true, false, "30日後、削除 (マーク以外)"},
        {DELETE_DIRECTLY, true, true, "30日後、削除 (マークとそのコメント以外)"},
    };
    for (const auto& c : cases) {
        CDelete d("r", 0, 30, c.options, 1, c.marked, c.comments);
        EXPECT_EQ(Cp932ToUtf8(d.GetDescription()), c.text);
    }
}

TEST(Delete, SixWordsRoundTripFourWordsLeaveFlagsClear)
{
    CDelete d("rule", 0, 45, DELETE_DIRECTLY, 260, true, true);
    CDelete back;
    Load(back, Store(d));
    EXPECT_EQ(back.m_nDays, 45);
    EXPECT_TRUE(back.m_bKeepMarked);
    EXPECT_TRUE(back.m_bKeepComments);
    EXPECT_EQ(back.m_nId, 260u);

    std::vector<uint8_t> old;
    PutU32(old, 1); PutStr(old, "old"); PutU32(old, 4);
    // The four values are the reserved word, 10 days, the options and id 300; the two keep flags
    // are absent.
    PutU32(old, 0); PutU32(old, 10); PutU32(old, 1); PutU32(old, 300); PutU32(old, 0);
    CDelete o;
    // Set beforehand, so the checks below prove that loading clears the flags and does not merely
    // leave them alone.
    o.m_bKeepMarked = o.m_bKeepComments = true;
    Load(o, old);
    EXPECT_EQ(o.m_nDays, 10);
    EXPECT_FALSE(o.m_bKeepMarked);
    EXPECT_FALSE(o.m_bKeepComments);
}

TEST(Delete, ArrayTruncationsAreRefused)
{
    CDeleteArray a;
    a.AddDefaultRules();
    const auto bytes = Store(a);
    // The cuts run through the whole array, so they fall inside each of the three rules as well as
    // between them.
    ExpectEveryTruncationFails<CDeleteArray>(bytes);
}

TEST(Delete, KindNames)
{
    EXPECT_EQ(Cp932ToUtf8(AutoDeleteKindName(0)), "ﾎｰﾑﾊﾟｰﾃｨｰ");
    // 22 is the last kind with a name here; an index past either end gives an empty string.
    EXPECT_EQ(Cp932ToUtf8(AutoDeleteKindName(22)), "保守用ﾒｯｾｰｼﾞ ﾌｫﾙﾀﾞ");
    EXPECT_EQ(AutoDeleteKindName(23), "");
    EXPECT_EQ(AutoDeleteKindName(-1), "");
}

TEST(ScrambledField, RoundTripsAndHidesTheText)
{
    const FieldKey key = MakeFieldKey();
    for (std::string text : {std::string(), std::string("pass"), std::string(24, 'x'),
                             Utf8ToCp932("パスワード")}) {
        const ScrambledBlock b = ScrambleField(text, key);
        EXPECT_EQ(UnscrambleField(b, key), text);
        // An empty string is found at position 0 of any string, so the search below would fail
        // without meaning anything.
        if (!text.empty()) {
            const std::string raw(b.begin(), b.end());
            EXPECT_EQ(raw.find(text), std::string::npos);
        }
    }
    // The same text twice gives two different blocks (a fresh nonce each time).
    EXPECT_NE(ScrambleField("pass", key), ScrambleField("pass", key));
}

// A lost or another member's key, and a change of any byte, are known as such:
// the block gives no text at all, never some other text.
TEST(ScrambledField, WrongKeyOrDamageIsDetected)
{
    const FieldKey key = MakeFieldKey(), other = MakeFieldKey();
    const ScrambledBlock b = ScrambleField("secret", key);
    EXPECT_EQ(UnscrambleField(b, other), std::nullopt);
    // Even an empty text must be refused under the wrong key; otherwise a lost key would look like
    // a field left blank.
    EXPECT_EQ(UnscrambleField(ScrambleField("", key), other), std::nullopt);
    for (size_t i = 0; i < b.size(); ++i) {
        ScrambledBlock changed = b;
        // One flipped bit is enough, and each byte of the block takes its turn, so no part of it
        // may go unchecked.
        changed[i] ^= 0x01;
        EXPECT_EQ(UnscrambleField(changed, key), std::nullopt) << "byte " << i;
    }
}

TEST(Maintenance, MapRoundTripCutsLongFieldsSafely)
{
    const FieldKey key = MakeFieldKey();
    CMaintenanceMap map;
    // The record is filled through this reference before the next Add, so the test does not rely
    // on the reference outliving it.
    MaintenanceRecord& r = map.Add("FORUMA");
    r.m_szPassword = "maint";
    r.m_szNewPassword = "newer";
    r.m_nApprovalMode = 2;
    auto e = std::make_unique<MaintenanceEntry>();
    e->m_nValue = 1;
    e->m_szID = "ABC12345XYZ";                          // longer than an ID
    e->m_szName = Utf8ToCp932("あいうえおかきくけこ");  // 20 bytes: cut to 18
    e->m_ftTime = 0x01D0000012345678ull;
    r.m_arrApplicants.push_back(std::move(e));
    r.m_arrHeldIDs = {"ABC", "XY"};
    map.Add("FORUMB");

    CMaintenanceMap back;
    {
        CArchive ar = CArchive::ForStoring();
        map.Serialize(ar, key);
        CArchive in = CArchive::ForLoading(ar.TakeBytes());
        // The key is not part of the archive: the reader has to be given the one used for writing.
        back.Serialize(in, key);
        EXPECT_EQ(in.Remaining(), 0u);
    }
    ASSERT_EQ(back.GetCount(), 2u);
    const MaintenanceRecord* b = back.Lookup("FORUMA");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_szPassword, "maint");
    EXPECT_EQ(b->m_szNewPassword, "newer");
    EXPECT_EQ(b->m_nApprovalMode, 2);
    ASSERT_EQ(b->m_arrApplicants.size(), 1u);
    // The ID is cut from eleven characters to eight.
    EXPECT_EQ(b->m_arrApplicants[0]->m_szID, "ABC12345");
    // 18 bytes are nine whole two-byte characters, so the tenth is dropped without leaving half of
    // it behind.
    EXPECT_EQ(b->m_arrApplicants[0]->m_szName, Utf8ToCp932("あいうえおかきくけ"));
    EXPECT_EQ(b->m_arrApplicants[0]->m_ftTime, 0x01D0000012345678ull);
    EXPECT_EQ(b->m_arrHeldIDs.size(), 2u);
    EXPECT_EQ(back.Lookup("NONE"), nullptr);
}

TEST(Maintenance, TruncatedMapAndOwnPatioAreRefused)
{
    const FieldKey key = MakeFieldKey();
    CMaintenanceMap map;
    map.Add("F").m_arrHeldIDs = {"A"};
    CArchive ar = CArchive::ForStoring();
    map.Serialize(ar, key);
    // The key is passed on to each Serialize. It is the right one, so a failure here comes from
    // the missing bytes.
    ExpectEveryTruncationFails<CMaintenanceMap>(ar.Bytes(), key);

    OwnPatioMaintenance own;
    own.m_szPassword = "p";
    own.m_nModeChange = 3;
    own.m_arrRefused.push_back(std::make_unique<MaintenanceEntry>());
    CArchive ar2 = CArchive::ForStoring();
    own.Serialize(ar2, key);
    OwnPatioMaintenance back;
    CArchive in = CArchive::ForLoading(ar2.Bytes());
    back.Serialize(in, key);
    EXPECT_EQ(back.m_szPassword, "p");
    EXPECT_EQ(back.m_nModeChange, 3);
    EXPECT_EQ(back.m_arrRefused.size(), 1u);
    ExpectEveryTruncationFails<OwnPatioMaintenance>(ar2.Bytes(), key);
}

TEST(Maintenance, HugeCountsAreRefusedBeforeAllocating)
{
    std::vector<uint8_t> bytes;
    // A count of over two thousand million with no data behind it. It must be refused before any
    // memory is reserved for that many records.
    PutU32(bytes, 0x7FFFFFFF);
    CMaintenanceMap map;
    CArchive ar = CArchive::ForLoading(bytes);
    EXPECT_THROW(map.Serialize(ar, MakeFieldKey()), CArchiveException);
}

TEST(Records, BackReferenceInAnOwningArrayIsRefused)
{
    CReserve one("a", 0, 0, 0, 257);
    std::vector<uint8_t> bytes = {2, 0, 0xFF, 0xFF, 1, 0, 8, 0};
    for (char c : std::string("CReserve"))
        bytes.push_back(static_cast<uint8_t>(c));
    // Store calls Serialize directly, which writes the fields alone; the class name an array
    // element carries in front is therefore added by hand above.
    const auto body = Store(one);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(2);  // the object read just before, a second time
    bytes.push_back(0);
    PutU32(bytes, 257);
    PutU32(bytes, 0);
    CReserveArray a;
    CArchive ar = CArchive::ForLoading(bytes);
    // The array owns its elements. Accepting the second mention would put one object in two
    // places, and it would be deleted twice.
    EXPECT_THROW(a.Serialize(ar), CArchiveException);
}
