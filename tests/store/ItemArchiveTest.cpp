/*
 * Checks how CItem and CIDInfo records are written to an archive and read back. StoreItem and
 * LoadItem go through the code under test, while RecordBytes and OlderRecord build records by
 * hand, so the reader also meets bytes its own writer did not make. Items come in two forms: the
 * current one begins with the word 100, the older one with its count of words. In both, surplus
 * words and strings are passed over, reading ends exactly at the end of the record, and a record
 * cut short throws CArchiveException.
 */
#include "store/IDInfo.h"
#include "store/Item.h"
#include "store/Scramble.h"
#include "ItemTestUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Reads a little-endian word, lowest byte first; word 3 is made of the bytes 12 to 15. The top
// byte is widened before the shift, since shifting it as an int could run into the sign bit.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t wordIndex)
{
    const size_t p = wordIndex * 4;
    return b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (uint32_t(b[p + 3]) << 24);
}

// Byte position of the string group of a current-form record: 3 header words,
// the packed pair, 20 fields and the string count.
constexpr size_t CURRENT_STRINGS_AT = (3 + 2 + 20 + 1) * 4;

// An older record as the earlier versions wrote it: word count, packed pair, a
// date, the first 13 words and the `later` words, four or more strings, a last
// word, and for send-status records a second date.
RecordBytes OlderRecord(int32_t kind, std::initializer_list<int32_t> later, std::initializer_list<std::string> strings,
                        uint32_t packed1 = 0, uint32_t packed2 = 0)
{
    RecordBytes r;
    // The count takes in the thirteen fixed words and the later ones: six later words give 19, the
    // first count that carries a length.
    r.Word(static_cast<uint32_t>(13 + later.size())).Word(packed1).Word(packed2);
    r.OldDate(0, 36526.5);  // 1 January 2000, noon
    // Mostly distinct values, so that a field read from the wrong place shows: 77 is the number,
    // 100 the offset, 5 the reserve, 0x402 the flags and the last -1 the template.
    r.Words({1, 2, -1, -1, 77, 100, 1, kind, 5, 0x402, 9, 10, -1});
    r.Words(later);
    r.Word(static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings)
        r.Str(s);
    // Belongs to the record though no field takes it. The reader must consume it, or the tests
    // would find bytes left over.
    r.Word(0xCAFE);
    if (kind == KIND_SEND_STATUS)
        r.OldDate(0, 46382.448263888889);  // 26 December 2026, 10:45:30
    return r;
}

// "ab", then the control byte that position 2 cannot carry, then "cd".
const std::string& UncarriableId()
{
    // Searched for rather than written down, as the scrambling decides which byte fails at which
    // position. The string is static, so the c_str() pointer that a case table keeps stays valid.
    static const std::string id = [] {
        for (int b = 1; b < 0x20; ++b)
            if (!IsScrambleCarriable(2, static_cast<uint8_t>(b)))
                return std::string("ab") + static_cast<char>(b) + "cd";
        return std::string();
    }();
    return id;
}

// Counted in units of 100 nanoseconds from 1601, as Windows file times are: midnight is
// 125911584000000000, and twelve hours add 432000000000.
constexpr FileTime NOON_2000 = 125912016000000000ull;
// 9856 days after 1 January 2000, plus 38730 seconds for 10:45:30.
constexpr FileTime LATE_2026 = 134427555300000000ull;

}  // namespace

// ---- Current form

TEST(ItemArchive, CurrentFormRoundTripsEveryField)
{
    // The kinds take in both ways of storing the ID, packed for home parties and patios and in
    // clear for the rest, and also the kind that has a second date in the older form.
    for (int32_t kind : {KIND_MESSAGE, KIND_HOME_PARTY, KIND_PATIO, KIND_FORUM, KIND_SEND_STATUS}) {
        const CItem src = FullItem(kind);
        // Starts at 1 so that the 0 expected below can only come from LoadItem.
        size_t left = 1;
        const CItem back = LoadItem(StoreItem(src), &left);
        ExpectSameItem(back, src);
        EXPECT_EQ(left, 0u) << "no trailing word";
    }
}

TEST(ItemArchive, IdOfHomePartiesAndPatiosIsStoredPackedOtherwiseInClear)
{
    struct Case {
        int32_t kind;
        const char* id;
        bool packed;
    } cases[] = {
        {KIND_HOME_PARTY, "PASS1234", true},
        {KIND_PATIO, "\x82\xA0pw", true},
        {KIND_PATIO, "", false},
        {KIND_MESSAGE, "USER0001", false},
        {KIND_FORUM, "", false},
        // A control byte the packing cannot carry: kept whole, in clear.
        {KIND_HOME_PARTY, UncarriableId().c_str(), false},
    };
    for (const Case& c : cases) {
        CItem src = FullItem(c.kind);
        src.SetID(c.id);
        const std::vector<uint8_t> bytes = StoreItem(src);
        // The fixed head: 100 marks the current form, and the third word counts the words that
        // follow it, 22 being the packed pair and 20 fields.
        EXPECT_EQ(WordAt(bytes, 0), 100u);
        EXPECT_EQ(WordAt(bytes, 2), 22u);
        const bool pairSet = WordAt(bytes, 3) != 0 || WordAt(bytes, 4) != 0;
        EXPECT_EQ(pairSet, c.packed) << c.id;
        // Starts reading at byte 104, just behind the string count. The ID is the sixth string, so
        // five are read away first; it is empty when the packed pair carries the ID, and no ID is
        // stored twice.
        CArchive ar = CArchive::ForLoading(std::vector<uint8_t>(bytes.begin() + CURRENT_STRINGS_AT, bytes.end()));
        for (int s = 0; s < 5; ++s)
            ar.ReadString();
        EXPECT_EQ(ar.ReadString(), c.packed ? "" : c.id);
        EXPECT_STREQ(LoadItem(bytes).m_szID, c.id);
    }
}

// A packed ID that ends in a lone lead byte (another writer's, or damage)
// loses it on reading, as the field's copy always does: read and written
// again, the item gives the same bytes.
TEST(ItemArchive, PackedIdEndingInALoneLeadByteIsCutOnReading)
{
    // A patio's ID is packed, so the lone byte travels inside the packed pair and the cut has to
    // happen while unpacking.
    CItem src = FullItem(KIND_PATIO);
    std::strcpy(src.m_szID, "AB\x83");  // past SetID, which would cut it
    const CItem back = LoadItem(StoreItem(src));
    EXPECT_STREQ(back.m_szID, "AB");
    EXPECT_EQ(StoreItem(back), StoreItem(LoadItem(StoreItem(back))));
}

TEST(ItemArchive, CurrentFormWithMoreWordsStringsAndPairsLoads)
{
    RecordBytes r;
    // 23 words follow the count: the pair of zeros, nineteen fields, the delete rule and one that
    // no field takes. A zero pair means there is no packed ID, so the sixth string counts.
    r.Words({100, 7, 23, 0, 0});
    r.Words({1, 2, 3, 4, 50, 60, 70, KIND_MESSAGE, -1, 0x2, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    r.Word(21).Word(0x5555);  // word 21: the auto-delete rule; word 22 unknown
    r.Word(7).Str("CODE").Str("Title").Str("name").Str("text").Str("path").Str("UID99").Str("seventh");
    // Three times where two are known. The third is read past, which the check for nothing left
    // over proves.
    r.Word(3).Time(1).Time(2).Time(3);
    size_t left = 1;
    const CItem it = LoadItem(r.Bytes(), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(it.m_nDeleteRule, 21);
    EXPECT_EQ(it.m_nLength, 16);
    EXPECT_EQ(it.m_nUID, 13u);
    EXPECT_STREQ(it.m_szID, "UID99");
    EXPECT_EQ(it.m_strPath, "path");
    EXPECT_EQ(it.m_ftTime, 1u);
    EXPECT_EQ(it.m_ftTime2, 2u);

    // Fewer than 22 words: no auto-delete rule, which then reads as the default 0.
    RecordBytes shortRec;
    // 21 words are the pair and nineteen fields, so the record ends with the length (5) and the
    // string count comes right after it.
    shortRec.Words({100, 1, 21, 0, 0});
    shortRec.Words({-1, -1, -1, -1, 0, 0, 0, KIND_MESSAGE, -1, 0, 0, 0, 0, 0, 0, 300, 0, 0, 5});
    shortRec.Word(6).Str("").Str("").Str("").Str("").Str("").Str("");
    shortRec.Word(2).Time(0).Time(0);
    const CItem s = LoadItem(shortRec.Bytes(), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(s.m_nDeleteRule, 0);
    EXPECT_EQ(s.m_nLength, 5);
}

TEST(ItemArchive, LoadedTextsAreCutToTheFields)
{
    CItem src;
    src.m_strText = std::string(300, 't');  // long strings take the 3-byte prefix
    std::vector<uint8_t> bytes = StoreItem(src);
    RecordBytes r;
    r.Words({100, 1, 22, 0, 0});
    for (int i = 0; i < 20; ++i)
        r.Word(0);
    // Each text is longer than its field: 40 characters are cut to 12 for the code, 100 to 63 for
    // the title, 60 to 39 for the name and 9 to 8 for the ID.
    r.Word(6).Str(std::string(40, 'c')).Str(std::string(100, 't')).Str(std::string(60, 'n')).Str("").Str("").Str("TOOLONGID");
    r.Word(2).Time(0).Time(0);
    const CItem it = LoadItem(r.Bytes());
    EXPECT_EQ(std::string(it.m_szCode), std::string(12, 'c'));
    EXPECT_EQ(std::string(it.m_szTitle), std::string(63, 't'));
    EXPECT_EQ(std::string(it.m_szName), std::string(39, 'n'));
    EXPECT_EQ(std::string(it.m_szID), "TOOLONGI");
    // The text is a string without a fixed size, so all 300 characters come back.
    EXPECT_EQ(LoadItem(bytes).m_strText, src.m_strText);
}

// ---- Older form

TEST(ItemArchive, OlderFormWithThirteenWordsGetsDefaultsAndAMissingLength)
{
    size_t left = 1;
    // No later words and just four strings: what the record lacks has to come from defaults, among
    // them an empty path.
    const CItem it = LoadItem(OlderRecord(KIND_MESSAGE, {}, {"CODE", "Title", "name", "text"}).Bytes(), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(it.m_ftTime, NOON_2000);
    EXPECT_EQ(it.m_nParent, 1);
    EXPECT_EQ(it.m_nNext, 2);
    EXPECT_EQ(it.m_nNumber, 77);
    EXPECT_EQ(it.m_nOffset, 100);
    EXPECT_EQ(it.m_nKind, KIND_MESSAGE);
    EXPECT_EQ(it.m_nReserve, 5);
    EXPECT_EQ(it.m_dwFlags, 0x402u);
    EXPECT_EQ(it.m_nTemplate, -1);
    EXPECT_EQ(it.m_nRef2, -1);
    EXPECT_EQ(it.m_nPatrol, 0);
    EXPECT_EQ(it.m_nUID, 0u);
    // -1 and not 0, so that an unknown length can be told from an empty text.
    EXPECT_EQ(it.m_nLength, -1);
    EXPECT_EQ(it.m_ftTime2, 0u);
    EXPECT_EQ(it.m_nDeleteRule, 0);
    EXPECT_STREQ(it.m_szTitle, "Title");
    EXPECT_EQ(it.m_strText, "text");
    EXPECT_TRUE(it.m_strPath.empty());
}

TEST(ItemArchive, OlderFormWithLaterWordsAndStrings)
{
    size_t left = 1;
    // Seven later words make 20 in all. The last, 99, and the seventh string have no field and are
    // passed over without disturbing what follows.
    const CItem it = LoadItem(
        OlderRecord(KIND_MESSAGE, {3, 4, 300, 5, 6, 44, 99}, {"C", "T", "N", "X", "P", "ID1", "extra"}).Bytes(), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(it.m_nRef2, 3);
    EXPECT_EQ(it.m_nPatrol, 4);
    EXPECT_EQ(it.m_nUID, 300u);
    EXPECT_EQ(it.m_nExtra, 5);
    EXPECT_EQ(it.m_nExtra2, 6);
    EXPECT_EQ(it.m_nLength, 44);  // N = 19 carries the length
    EXPECT_EQ(it.m_strPath, "P");
    EXPECT_STREQ(it.m_szID, "ID1");

    // One word short of a length: with 18 words the last field filled is m_nExtra2.
    const CItem n18 = LoadItem(OlderRecord(KIND_MESSAGE, {3, 4, 300, 5, 6}, {"C", "T", "N", "X"}).Bytes());
    EXPECT_EQ(n18.m_nExtra2, 6);
    EXPECT_EQ(n18.m_nLength, -1);
}

TEST(ItemArchive, OlderFormReadsASecondDateOnlyForSendStatus)
{
    size_t left = 1;
    const CItem status = LoadItem(OlderRecord(KIND_SEND_STATUS, {}, {"", "", "", ""}).Bytes(), &left);
    // Nothing left over shows that the second date was consumed here, and the same check below
    // shows that none is looked for in a message.
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(status.m_ftTime2, LATE_2026);
    RecordBytes other = OlderRecord(KIND_MESSAGE, {}, {"", "", "", ""});
    const CItem msg = LoadItem(other.Bytes(), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(msg.m_ftTime2, 0u);
}

TEST(ItemArchive, OlderFormPackedIdWinsOverTheClearOne)
{
    uint32_t w1, w2;
    // An assert, as w1 and w2 hold no value until the packing succeeds.
    ASSERT_TRUE(PackScrambledString("SECRET", w1, w2));
    // The record carries both forms of the ID, the packed pair in front and "CLEAR" as the sixth
    // string. A pair that is not zero decides.
    const CItem it = LoadItem(OlderRecord(KIND_PATIO, {}, {"", "", "", "", "", "CLEAR"}, w1, w2).Bytes());
    EXPECT_STREQ(it.m_szID, "SECRET");
}

TEST(ItemArchive, OldDatesOutsideTheValidRangeGiveNoTime)
{
    // The date counts days from 30 December 1899, so 1.0 is the day after that. A status other
    // than 0, zero days, negative days and a day past the year 9999 all give 0; 0.4 of a second is
    // rounded away.
    struct Case {
        int32_t status;
        double days;
        FileTime expected;
    } cases[] = {
        {0, 36526.5, NOON_2000},
        {0, 1.0, 94353984000000000ull},  // 31 December 1899
        {0, 36526.5 + 0.4 / 86400, NOON_2000},  // rounds to the second
        {1, 36526.5, 0},
        {0, 0.0, 0},
        {0, -5.0, 0},
        {0, 2958466.0, 0},
    };
    for (const Case& c : cases) {
        RecordBytes r;
        // The smallest older record, thirteen words and four empty strings, so that nothing but
        // the date differs from case to case.
        r.Word(13).Word(0).Word(0).OldDate(c.status, c.days);
        r.Words({-1, -1, -1, -1, 0, 0, 0, KIND_MESSAGE, -1, 0, 0, 0, 0});
        r.Word(4).Str("").Str("").Str("").Str("").Word(0);
        EXPECT_EQ(LoadItem(r.Bytes()).m_ftTime, c.expected) << c.days;
    }
}

// ---- Damaged records

TEST(ItemArchive, EveryTruncationThrowsAndNeverCrashes)
{
    // One record of each form. The older one is a send status with 19 words, so the cuts also fall
    // inside the length and the second date.
    const std::vector<std::vector<uint8_t>> records = {
        StoreItem(FullItem(KIND_HOME_PARTY)),
        OlderRecord(KIND_SEND_STATUS, {3, 4, 300, 5, 6, 44}, {"C", "T", "N", "X", "P", "ID"}).Bytes(),
    };
    for (const auto& full : records) {
        // Covers each proper beginning of the record, from no bytes at all to one byte missing.
        // The full length is left out, as that has to load.
        for (size_t n = 0; n < full.size(); ++n) {
            const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
            EXPECT_THROW(LoadItem(cut), CArchiveException) << "cut at " << n;
        }
    }
}

// A list read from bytes held whole only reads over its records at first:
// whatever the full read refuses the reading over refuses, and where the full
// read ends it ends, with the same links, whether more bytes follow or not.
TEST(ItemArchive, ReadingOverARecordAgreesWithReadingIt)
{
    // Longer than a one-byte length can express, so the reading over must also handle the longer
    // string prefix.
    CItem longText = FullItem(KIND_MESSAGE);
    longText.m_strText = std::string(300, 'x');
    RecordBytes more;
    more.Words({100, 7, 23, 0, 0});
    more.Words({1, 2, 3, 4, 50, 60, 70, KIND_MESSAGE, -1, 0x2, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    more.Word(21).Word(0x5555);
    more.Word(7).Str("CODE").Str("Title").Str("name").Str("text").Str("path").Str("UID99").Str("seventh");
    more.Word(3).Time(1).Time(2).Time(3);
    const std::vector<std::vector<uint8_t>> records = {
        StoreItem(FullItem(KIND_HOME_PARTY)), StoreItem(FullItem(KIND_MESSAGE)), StoreItem(CItem()),
        StoreItem(longText), more.Bytes(),
    };
    for (const auto& full : records) {
        const CItem read = LoadItem(full);
        // The full length is included here, since the two ways must agree on success as well as on
        // failure.
        for (size_t n = 0; n <= full.size(); ++n) {
            for (size_t padding : {size_t(0), size_t(2000)}) {
                std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
                if (n < full.size() && padding > 0)
                    continue;  // a cut record with more bytes after it is another record
                // Zeros behind a whole record show that its end is found from its own counts and
                // not from the end of the data.
                bytes.resize(bytes.size() + padding, 0);
                bool loaded = true;
                size_t loadedAt = 0;
                // The full read sets the standard: whether it throws, and where it stops if it
                // does not.
                try {
                    CArchive ar = CArchive::ForLoading(bytes);
                    CItem it;
                    it.Serialize(ar);
                    loadedAt = ar.Position();
                } catch (const CArchiveException&) {
                    loaded = false;
                }
                CArchive ar = CArchive::ForLoading(bytes);
                int32_t links[4] = {};
                bool skipped = true;
                // A damaged record makes this throw as the full read does. The return value tells
                // something else, whether the record is of the current form.
                try {
                    EXPECT_TRUE(CItem::SkipCurrentRecord(ar, links));
                } catch (const CArchiveException&) {
                    skipped = false;
                }
                ASSERT_EQ(skipped, loaded) << "cut at " << n << ", padding " << padding;
                if (!loaded)
                    continue;
                EXPECT_EQ(ar.Position(), loadedAt) << "cut at " << n << ", padding " << padding;
                // The links come in the order parent, next, previous, child, and must equal those
                // of the full read.
                EXPECT_EQ(links[0], read.m_nParent);
                EXPECT_EQ(links[1], read.m_nNext);
                EXPECT_EQ(links[2], read.m_nPrev);
                EXPECT_EQ(links[3], read.m_nChild);
            }
        }
    }
    // An older record is not read over: nothing of it is taken.
    const std::vector<uint8_t> older = OlderRecord(KIND_MESSAGE, {}, {"CODE", "Title", "name", "text"}).Bytes();
    CArchive ar = CArchive::ForLoading(older);
    int32_t links[4] = {};
    // False together with an unmoved position leaves the archive at the start of the record, so it
    // can still be read in full.
    EXPECT_FALSE(CItem::SkipCurrentRecord(ar, links));
    EXPECT_EQ(ar.Position(), 0u);
}

TEST(ItemArchive, HugeCountsAreRefusedBeforeReading)
{
    RecordBytes words;
    // As an unsigned count -1 is 4294967295 words. The zeros behind it are there so that the
    // record does not simply end at the count.
    words.Words({100, 1, -1, 0, 0});
    for (int i = 0; i < 21; ++i)
        words.Word(0);
    EXPECT_THROW(LoadItem(words.Bytes()), CArchiveException);

    RecordBytes older;
    // Nearly the largest count the older form can state, with only twenty words behind the date.
    older.Word(0xFFFFFFF0u).Word(0).Word(0).OldDate(0, 1.0);
    for (int i = 0; i < 20; ++i)
        older.Word(0);
    EXPECT_THROW(LoadItem(older.Bytes()), CArchiveException);

    RecordBytes strings;
    strings.Words({100, 1, 22, 0, 0});
    for (int i = 0; i < 20; ++i)
        strings.Word(0);
    // Six strings and two times really follow, so the count is the one thing wrong with this
    // record.
    strings.Word(0xFFFFFFFFu).Str("").Str("").Str("").Str("").Str("").Str("").Word(2).Time(0).Time(0);
    EXPECT_THROW(LoadItem(strings.Bytes()), CArchiveException);
}

TEST(ItemArchive, ItemTravelsAsATaggedObject)
{
    CArchive out = CArchive::ForStoring();
    const CItem src = FullItem(KIND_PATIO);
    // The same object twice: the archive stores it once and then refers back to it, so the second
    // read returns the first pointer. Only first owns the object; a second owner would delete it
    // twice.
    out.WriteObject(&src);
    out.WriteObject(&src);
    CArchive in = CArchive::ForLoading(out.TakeBytes());
    std::unique_ptr<CObject> first(in.ReadObject(&CItem::classCItem));
    CObject* second = in.ReadObject(&CItem::classCItem);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first.get());
    ExpectSameItem(*static_cast<CItem*>(first.get()), src);
    // The class must be found by its name, which is what a tagged object in an archive is
    // identified by.
    EXPECT_EQ(CRuntimeClass::FromName("CItem"), &CItem::classCItem);
}

// ---- Member identity

TEST(IDInfo, RoundTripsAndCutsItsFields)
{
    // The literal is split before "c" because that is a hex digit and would otherwise be taken
    // into the escape \x93.
    const CIDInfo src("ABC12345", "\x8E" "R\x93" "c", "note text");
    CArchive out = CArchive::ForStoring();
    // Serialize serves both directions and so is not const, although storing has no need to change
    // the object.
    const_cast<CIDInfo&>(src).Serialize(out);
    CArchive in = CArchive::ForLoading(out.TakeBytes());
    CIDInfo back;
    back.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_STREQ(back.m_szID, "ABC12345");
    EXPECT_STREQ(back.m_szName, src.m_szName);
    EXPECT_EQ(back.m_strNote, "note text");

    // The constructor cuts as well: 20 characters to 16 for the ID and 80 to 75 for the name.
    const CIDInfo cut(std::string(20, 'i').c_str(), std::string(80, 'n').c_str(), "");
    EXPECT_EQ(std::string(cut.m_szID), std::string(16, 'i'));
    EXPECT_EQ(std::string(cut.m_szName), std::string(75, 'n'));

    // A later version with words and a fourth string still loads.
    RecordBytes r;
    // The 4 is the number of strings; "more" has no field and is passed over.
    r.Word(2).Word(2).Word(1).Word(2).Word(4).Str("ID").Str("Name").Str("Note").Str("more").Word(0);
    CArchive later = CArchive::ForLoading(r.Bytes());
    CIDInfo l;
    l.Serialize(later);
    EXPECT_EQ(later.Remaining(), 0u);
    EXPECT_STREQ(l.m_szName, "Name");
    // As with items, every proper beginning of the record must throw instead of giving a
    // half-filled identity.
    for (size_t n = 0; n < r.Bytes().size(); ++n) {
        CArchive t = CArchive::ForLoading(std::vector<uint8_t>(r.Bytes().begin(), r.Bytes().begin() + static_cast<ptrdiff_t>(n)));
        CIDInfo x;
        EXPECT_THROW(x.Serialize(t), CArchiveException);
    }
}

// A record of the older layout made outside this code base (by a few lines of
// Python's struct module), so that the reader is checked against bytes it did not
// write itself.
TEST(ItemArchive, OlderFormFixtureFromOutside)
{
    std::ifstream in(std::string(VELUMIN_TEST_DATA) + "/item-older-n19-send-status.bin", std::ios::binary);
    // A missing file stops the test here, and not later as a record that seems cut short.
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    size_t left = 1;
    const CItem it = LoadItem(bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(it.m_nKind, KIND_SEND_STATUS);
    EXPECT_EQ(it.m_nPrev, 3);
    EXPECT_EQ(it.m_nNumber, 42);
    EXPECT_EQ(it.m_nOffset, 1000);
    EXPECT_EQ(it.m_dwFlags, ITEM_TITLE_FIXED);
    EXPECT_EQ(it.m_nRef2, 41);
    EXPECT_EQ(it.m_nPatrol, 6);
    EXPECT_EQ(it.m_nUID, 700u);
    // A negative word comes back negative, so the fields are read as signed.
    EXPECT_EQ(it.m_nExtra2, -1);
    EXPECT_EQ(it.m_nLength, 250);
    EXPECT_STREQ(it.m_szCode, "FCODE");
    EXPECT_STREQ(it.m_szTitle, "\x83" "e\x83X\x83g\x91\x97\x90M");  // テスト送信
    // The path string holds two file names with a newline between them and is kept as one string.
    EXPECT_EQ(it.m_strPath, "a.txt\nb.txt");
    EXPECT_STREQ(it.m_szID, "PARTNER1");
    EXPECT_EQ(it.m_ftTime, NOON_2000);
    EXPECT_EQ(it.m_ftTime2, LATE_2026);
    EXPECT_EQ(it.Validate(), 0);
}
