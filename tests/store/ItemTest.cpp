/*
 * Exercises the item record through its small operations, its validation codes and its field
 * masks. Most tests are tables: each row holds an input or a lambda that alters one item, and a
 * loop applies it to a fresh item so that rows can't affect one another. FullItem supplies an item
 * with filled fields, and ExpectSameItem compares two of them field by field. Apart from the link
 * text test, which registers a document globally and removes it again, no state passes from one
 * test to the next.
 */
#include "store/IDInfo.h"
#include "store/Item.h"
#include "store/StoreDocument.h"
#include "ItemTestUtil.h"

#include <functional>
#include <gtest/gtest.h>

// ---- Defaults, bounded fields, small operations

TEST(Item, DefaultsAndMaskZeroCopyGiveTheSameEmptyRecord)
{
    // The source has its fields filled, so a field that a zero mask let through would show up as a
    // difference from a default item.
    const CItem src = FullItem(KIND_MESSAGE);
    for (const CItem& it : {CItem(), CItem(src, 0)}) {
        EXPECT_EQ(it.m_nParent, -1);
        EXPECT_EQ(it.m_nNext, -1);
        EXPECT_EQ(it.m_nPrev, -1);
        EXPECT_EQ(it.m_nChild, -1);
        EXPECT_EQ(it.m_nReserve, -1);
        ExpectSameItem(it, CItem());
        EXPECT_EQ(it.m_nNumber, 0);
        EXPECT_EQ(it.m_nUID, 0u);
        EXPECT_STREQ(it.m_szTitle, "");
        EXPECT_TRUE(it.m_strText.empty());
    }
}

// Texts go in through the constructor and are read back cut. Double-byte text must end on a whole
// character, so its kept length depends on where the pairs start.
TEST(Item, FixedFieldsAreCutToTheirSizeWithoutSplittingACharacter)
{
    const std::string longAscii(100, 'x');
    std::string longSjis;
    for (int i = 0; i < 50; ++i)
        longSjis += "\x82\xA0";  // a double-byte character
    // The title is all pairs, so its cut falls on an even length, 62. The name starts with one
    // single-byte letter, which moves the pair boundaries to odd lengths: 1 + 19 pairs = 39 bytes.
    CItem it(-1, -1, 0, 0, longAscii.c_str(), longSjis.c_str(), 0, 0, 0, longAscii.c_str(),
             ("a" + longSjis).c_str(), 0, 0, 1);
    EXPECT_EQ(std::string(it.m_szCode), longAscii.substr(0, 12));
    EXPECT_EQ(std::string(it.m_szTitle), longSjis.substr(0, 62));  // 63 would split a character
    EXPECT_EQ(std::string(it.m_szID), longAscii.substr(0, 8));
    EXPECT_EQ(std::string(it.m_szName), "a" + longSjis.substr(0, 38));
}

TEST(Item, SetFlagsReplacesOnlyTheBitsUnderTheMask)
{
    CItem it;
    it.m_dwFlags = 0xF0F0;
    // The first argument holds the new bits and the second the mask: 0xF0F0 with its low four bits
    // cleared is 0xF0F0, and adding 3 gives 0xF0F3. The next call passes no new bits, so it just
    // clears the top four.
    it.SetFlags(0x0003, 0x000F);
    EXPECT_EQ(it.m_dwFlags, 0xF0F3u);
    it.SetFlags(0, 0xF000);
    EXPECT_EQ(it.m_dwFlags, 0x00F3u);
}

TEST(Item, AdjustIndexesLowersOnlyLinksAboveTheRemovedIndex)
{
    CItem it;
    it.m_nParent = 1;
    it.m_nNext = 2;
    it.m_nPrev = 3;
    it.m_nChild = -1;
    // With index 2 removed, the entry at 3 moves down to 2, so the link to 3 follows it. Links to
    // 1 and 2 stay, and -1, which stands for no link, must not be lowered.
    it.AdjustIndexes(2);
    EXPECT_EQ(it.m_nParent, 1);
    EXPECT_EQ(it.m_nNext, 2);
    EXPECT_EQ(it.m_nPrev, 2);
    EXPECT_EQ(it.m_nChild, -1);
}

TEST(Item, RaiseReadFloorOnlyRaises)
{
    CItem it;
    it.m_nNew = 5000;
    it.m_nRef2 = 10;
    // The floor is m_nNew less the argument: 5000 - 1000 = 4000. A mark of 10 is lifted to 4000,
    // while the later 4500 already lies above the floor and is kept.
    it.RaiseReadFloor(1000);
    EXPECT_EQ(it.m_nRef2, 4000);
    it.m_nRef2 = 4500;
    it.RaiseReadFloor(1000);
    EXPECT_EQ(it.m_nRef2, 4500);
}

TEST(Item, KindPredicates)
{
    // Each row gives the expected answers of three independent predicates. Reservation and unsent
    // overlap without being the same: a template is only the former, binary mail only the latter.
    // A forwarded mail loses both once ITEM_FORWARDED is set, so the flags count as well as the
    // kind.
    struct Case {
        int32_t kind;
        uint32_t flags;
        bool reservation, unsent, messagePlace;
    } cases[] = {
        {KIND_MAIL_TO_SEND, 0, true, true, false},
        {KIND_POST, 0, true, true, false},
        {KIND_TEMPLATE, 0, true, false, false},
        {KIND_UPLOAD_FILE, 0, true, true, false},
        {KIND_POST_OFFLINE, 0, true, true, false},
        {KIND_BINARY_MAIL, 0, false, true, false},
        {KIND_FORWARD_MAIL, 0, true, true, false},
        {KIND_FORWARD_MAIL, ITEM_FORWARDED, false, false, false},
        {KIND_MESSAGE, 0, false, false, false},
        {KIND_FORUM, 0, false, false, true},
        {KIND_HOME_PARTY, 0, false, false, true},
        {KIND_SENT_MAIL_FOLDER, 0, false, false, true},
        {KIND_TEMPLATE_FOLDER, 0, false, false, false},
        {KIND_MAIL_FOLDER, 0, false, false, false},
        {KIND_MAIL_SEND_RECORD, 0, false, false, false},
        {KIND_CLIPPING, 0, false, false, true},
        {KIND_UNKNOWN_PLACE, 0, false, false, true},
        {KIND_MAIL_TO_ID, 0, false, false, false},
        {KIND_MAINTENANCE, 0, false, false, true},
        {KIND_FOLDER, 0, false, false, false},
    };
    for (const Case& c : cases) {
        CItem it;
        it.m_nKind = c.kind;
        it.m_dwFlags = c.flags;
        EXPECT_EQ(it.IsReservationKind(), c.reservation) << c.kind;
        EXPECT_EQ(it.IsUnsentKind(), c.unsent) << c.kind;
        EXPECT_EQ(it.IsMessagePlace(), c.messagePlace) << c.kind;
    }
}

namespace {
// Stub whose calls do nothing or return 0; the link text test needs an object to register, not any
// behaviour from it.
struct NullDocument : IStoreDocument {
    void SetPlaceUnread(CItem*, bool) override {}
    void UpdateAllViews(int32_t, CUpdateHint*) override {}
    int32_t GetPatrolNumber() const override { return 0; }
    int32_t GetRecentPatrolCount() const override { return 0; }
};
}  // namespace

TEST(Item, LinkTextNeedsAnOpenDocument)
{
    CItem hp, forum;
    hp.m_nKind = KIND_HOME_PARTY;
    hp.SetCode("HPCODE");
    forum.m_nKind = KIND_FORUM;
    forum.m_strPath = "FGAME";
    // Checked before a document is registered, so the empty result comes from the missing document
    // and not from the item's fields.
    EXPECT_EQ(hp.GetLinkText(), "");
    NullDocument doc;
    SetStoreDocument(&doc);
    EXPECT_EQ(hp.GetLinkText(), "kavex:HP/HPCODE");
    EXPECT_EQ(forum.GetLinkText(), "kavex:FGAME");
    // The document is a local object, so the global pointer has to be cleared before the test ends
    // or later tests would reach a destroyed object.
    SetStoreDocument(nullptr);
}

// ---- Validation and kind checks

TEST(ItemValidate, EachBrokenFieldGivesItsCode)
{
    // Each row breaks one rule and names the code it must give. The rows also pin the limits:
    // kinds run from -30 to 24, the text may hold 19999 bytes and the path 259. A clipping folder
    // may have -1 in m_nNew, but not -2. The memset rows fill a whole field so that no terminator
    // is left.
    struct Case {
        int code;
        std::function<void(CItem&)> breakIt;
    } cases[] = {
        {200, [](CItem& i) { i.m_nParent = -2; }},
        {201, [](CItem& i) { i.m_nNext = -2; }},
        {202, [](CItem& i) { i.m_nPrev = -5; }},
        {203, [](CItem& i) { i.m_nChild = INT32_MIN; }},
        {204, [](CItem& i) { i.m_nNumber = -1; }},
        {205, [](CItem& i) { i.m_nOffset = -1; }},
        {206, [](CItem& i) { i.m_nNew = -1; }},
        {206, [](CItem& i) { i.m_nKind = KIND_CLIPPING_FOLDER; i.m_nNew = -2; }},
        {207, [](CItem& i) { i.m_nKind = -31; }},
        {208, [](CItem& i) { i.m_nKind = 25; }},
        {209, [](CItem& i) { i.m_nRef = -2; }},
        {210, [](CItem& i) { i.m_nValue = -1; }},
        {211, [](CItem& i) { i.m_nTemplate = -2; }},
        {212, [](CItem& i) { std::memset(i.m_szCode, 'c', sizeof i.m_szCode); }},
        {213, [](CItem& i) { std::memset(i.m_szTitle, 't', sizeof i.m_szTitle); }},
        {214, [](CItem& i) { std::memset(i.m_szID, 'i', sizeof i.m_szID); }},
        {215, [](CItem& i) { std::memset(i.m_szName, 'n', sizeof i.m_szName); }},
        {216, [](CItem& i) { i.m_strText.assign(20000, 'x'); }},
        {217, [](CItem& i) { i.m_nRef2 = -2; }},
        {218, [](CItem& i) { i.m_strPath.assign(260, 'p'); }},
        {219, [](CItem& i) { i.m_nExtra = -2; }},
        {220, [](CItem& i) { i.m_nExtra2 = -2; }},
        {221, [](CItem& i) { i.m_nLength = -2; }},
        // The first failing rule wins.
        {200, [](CItem& i) { i.m_nParent = -2; i.m_nLength = -2; }},
        {0, [](CItem& i) { i.m_nKind = KIND_CLIPPING_FOLDER; i.m_nNew = -1; }},
        {0, [](CItem& i) { i.m_strText.assign(19999, 'x'); i.m_strPath.assign(259, 'p'); i.m_nLength = -1; }},
    };
    for (const Case& c : cases) {
        CItem it = FullItem(KIND_MESSAGE);
        // The unbroken item must pass first; otherwise the code checked below could come from a
        // fault in FullItem and not from the row's change.
        ASSERT_EQ(it.Validate(), 0);
        c.breakIt(it);
        const CItem before = it;
        EXPECT_EQ(it.Validate(), c.code);
        ExpectSameItem(it, before);  // validation never changes the item
    }
}

// The two kind sets written out here don't overlap, and some kinds, such as -5, -11, -12 and -28,
// are in neither, so both checks refuse them.
TEST(ItemValidate, EntryAndPlaceKindSets)
{
    const int entryKinds[] = {-2, -3, -6, -7, -8, -9, -10, -13, -14, -16, -17, -18, -19, -20, -21, -22, -23, -26, -27, -29};
    // The loop runs two past each end of the valid range, -30 to 24, so kinds that are out of
    // range are checked too.
    for (int k = -32; k <= 26; ++k) {
        CItem it;
        it.m_nKind = k;
        const bool entry = std::find(std::begin(entryKinds), std::end(entryKinds), k) != std::end(entryKinds);
        const bool place = (k >= -1 && k <= 24) || k == -30 || k == -25 || k == -24 || k == -15 || k == -4;
        EXPECT_EQ(it.CheckEntryKind(), entry ? 0 : 400) << k;
        // The root kind is left out because its place check also looks at other fields, which a
        // default item doesn't satisfy; the next test covers it.
        if (k != KIND_ROOT) {
            EXPECT_EQ(it.CheckPlaceKind(), place ? 0 : 300) << k;
        }
    }
    CItem msg;
    msg.m_nKind = KIND_MESSAGE;
    msg.m_nNumber = 10;
    // For a message, m_nRef2 may reach m_nNumber but not pass it: 11 against 10 gives 611, while
    // 10 against 10 is accepted.
    msg.m_nRef2 = 11;
    EXPECT_EQ(msg.CheckEntryKind(), 611);
    msg.m_nRef2 = 10;
    EXPECT_EQ(msg.CheckEntryKind(), 0);
}

// A root passes with default fields and a first child at index 1. Each single departure in the
// list gives 301, which is a different code from the 300 for a wrong kind.
TEST(ItemValidate, ServiceRootShape)
{
    auto root = [] {
        CItem r;
        r.m_nKind = KIND_ROOT;
        r.m_nChild = 1;
        return r;
    };
    EXPECT_EQ(root().CheckPlaceKind(), 0);
    const std::function<void(CItem&)> breaks[] = {
        [](CItem& r) { r.m_nParent = 0; }, [](CItem& r) { r.m_nNext = 2; },  [](CItem& r) { r.m_nPrev = 2; },
        [](CItem& r) { r.m_nChild = 2; },  [](CItem& r) { r.m_nNumber = 1; }, [](CItem& r) { r.m_nOffset = 1; },
        [](CItem& r) { r.m_nNew = 1; },    [](CItem& r) { r.m_nLength = 5; }, [](CItem& r) { r.m_nReserve = 3; },
        [](CItem& r) { r.m_nRef = 1; },    [](CItem& r) { r.m_nValue = 1; },  [](CItem& r) { r.m_nTemplate = -1; },
        [](CItem& r) { r.m_nRef2 = -1; },
    };
    for (const auto& b : breaks) {
        CItem r = root();
        b(r);
        EXPECT_EQ(r.CheckPlaceKind(), 301);
    }
    CItem r = root();
    // These two fields have a second accepted value: a length of -1 and a reserve of 0 pass,
    // although 5 and 3 were refused above.
    r.m_nLength = -1;
    r.m_nReserve = 0;
    EXPECT_EQ(r.CheckPlaceKind(), 0);
}

// ---- Masked copy, assign and compare

TEST(ItemMask, CopyAndAssignTakeExactlyTheMaskedFields)
{
    // The predicates repeat the literal values that FullItem sets, so a change there must be made
    // here too. Several also check that a field outside the mask kept its default, such as m_nNext
    // staying -1 when only parent and previous are copied.
    struct Case {
        uint32_t mask;
        std::function<bool(const CItem&)> copied;  // the fields under the mask came across
    } cases[] = {
        {IM_PARENT | IM_PREV, [](const CItem& i) { return i.m_nParent == 3 && i.m_nPrev == 4 && i.m_nNext == -1; }},
        {IM_NEXT | IM_CHILD, [](const CItem& i) { return i.m_nNext == 5 && i.m_nChild == 6 && i.m_nParent == -1; }},
        {IM_NUMBER | IM_OFFSET | IM_LENGTH, [](const CItem& i) { return i.m_nNumber == 1234 && i.m_nOffset == 5678 && i.m_nLength == 321; }},
        {IM_NEW | IM_KIND | IM_RESERVE, [](const CItem& i) { return i.m_nNew == 7 && i.m_nKind == KIND_MESSAGE && i.m_nReserve == 8; }},
        {IM_REF | IM_VALUE | IM_TEMPLATE, [](const CItem& i) { return i.m_nRef == 11 && i.m_nValue == 12 && i.m_nTemplate == 13; }},
        {IM_FLAGS | IM_REF2, [](const CItem& i) { return i.m_dwFlags == 0x80402402u && i.m_nRef2 == 14; }},
        {IM_TIME | IM_TIME2, [](const CItem& i) { return i.m_ftTime != 0 && i.m_ftTime2 != 0; }},
        {IM_CODE | IM_TITLE, [](const CItem& i) { return std::string(i.m_szCode) == "FCODE" && i.m_szTitle[0] != 0 && i.m_szID[0] == 0; }},
        {IM_ID | IM_NAME, [](const CItem& i) { return std::string(i.m_szID) == "USER0001" && std::string(i.m_szName) == "handle"; }},
        {IM_TEXT | IM_PATH, [](const CItem& i) { return !i.m_strText.empty() && i.m_strPath == "FCODE/MES/3"; }},
        {IM_PATROL | IM_UID, [](const CItem& i) { return i.m_nPatrol == 15 && i.m_nUID == 999u; }},
        {IM_EXTRA | IM_EXTRA2 | IM_DELETE_RULE, [](const CItem& i) { return i.m_nExtra == 16 && i.m_nExtra2 == -1 && i.m_nDeleteRule == 17; }},
        // Bits that name no field copy nothing.
        {0x1 | IM_LIST_READ_MARK | IM_PATROL_DIFFERS, [](const CItem& i) { return i.m_nNumber == 0 && i.m_nPatrol == 0; }},
    };
    const CItem src = FullItem(KIND_MESSAGE);
    for (const Case& c : cases) {
        const CItem copy(src, c.mask);
        EXPECT_TRUE(c.copied(copy)) << std::hex << c.mask;
        // Everything not under the mask has its default.
        CItem expected;
        // Masked assignment onto a default item must give the same result as the masked copy
        // constructor, which ties the two paths together.
        expected.AssignMasked(src, c.mask);
        ExpectSameItem(copy, expected);
        // Assign leaves the other fields as they were.
        CItem target = FullItem(KIND_FORUM);
        // FullItem gives both items the same number, 1234, so the target gets 42 to make an
        // unwanted copy of that field visible.
        target.m_nNumber = 42;
        target.AssignMasked(src, c.mask);
        CItem expectedTarget = FullItem(KIND_FORUM);
        expectedTarget.m_nNumber = 42;
        // Goes by way of the masked copy instead of the source: taking the fields in two steps
        // under one mask must end in the same item as taking them directly.
        expectedTarget.AssignMasked(copy, c.mask);
        ExpectSameItem(target, expectedTarget);
        if (!(c.mask & IM_NUMBER)) {
            EXPECT_EQ(target.m_nNumber, 42);
        }
        if (!(c.mask & IM_KIND)) {
            EXPECT_EQ(target.m_nKind, KIND_FORUM);
        }
    }
    // Sets every bit, including those that name no field, and must still give a complete copy.
    const CItem all(src, 0xFFFFFFFFu);
    ExpectSameItem(all, src);
}

TEST(ItemMask, CompareTestsOnlyTheComparedFields)
{
    // Each row changes a copy of the base item and says whether the two still count as equal under
    // the mask. A zero mask tests nothing, so even changed items are equal. The patrol bit works
    // the other way round: 15 against 15 fails and 15 against 16 passes, and any other bits set
    // must hold as well.
    struct Case {
        uint32_t mask;
        std::function<void(CItem&)> change;
        bool equal;
    } cases[] = {
        {0, [](CItem& i) { i.m_nNumber = 1; i.m_strText = "other"; }, true},
        {IM_NUMBER, [](CItem& i) { i.m_nNumber = 1; }, false},
        {IM_NUMBER, [](CItem& i) { i.m_nOffset = 1; }, true},
        {IM_OFFSET, [](CItem& i) { i.m_nOffset = 1; }, false},
        {IM_NEW, [](CItem& i) { i.m_nNew = 0; }, false},
        {IM_KIND, [](CItem& i) { i.m_nKind = KIND_FORUM; }, false},
        {IM_CODE, [](CItem& i) { i.SetCode("OTHER"); }, false},
        {IM_TITLE, [](CItem& i) { i.SetTitle("other"); }, false},
        {IM_REF2, [](CItem& i) { i.m_nRef2 = 0; }, false},
        {IM_TIME, [](CItem& i) { i.m_ftTime = 1; }, false},
        {IM_NAME, [](CItem& i) { i.SetName("other"); }, false},
        {IM_TEXT, [](CItem& i) { i.m_strText += "\x82"; }, false},
        {IM_LENGTH, [](CItem& i) { i.m_nLength = 0; }, false},
        // Fields that the compare never tests, even when their bit is set.
        {IM_PARENT | IM_RESERVE | IM_FLAGS | IM_ID | IM_PATH | IM_UID | IM_DELETE_RULE | IM_TIME2,
         [](CItem& i) { i.m_nParent = 0; i.m_nReserve = 1; i.m_dwFlags = 0; i.SetID("x"); i.m_strPath = "y";
                        i.m_nUID = 1; i.m_nDeleteRule = 0; i.m_ftTime2 = 0; }, true},
        // The patrol bit asks for different patrol numbers.
        {IM_PATROL_DIFFERS, [](CItem&) {}, false},
        {IM_PATROL_DIFFERS, [](CItem& i) { i.m_nPatrol = 16; }, true},
        {IM_PATROL_DIFFERS | IM_NUMBER, [](CItem& i) { i.m_nPatrol = 16; i.m_nNumber = 1; }, false},
    };
    const CItem base = FullItem(KIND_MESSAGE);
    for (const Case& c : cases) {
        CItem other = base;
        c.change(other);
        EXPECT_EQ(base.CompareMasked(other, c.mask), c.equal) << std::hex << c.mask;
        // The comparison must give the same answer whichever item it is called on.
        EXPECT_EQ(other.CompareMasked(base, c.mask), c.equal) << std::hex << c.mask;
    }
}
