/*
 * Checks which reservation states an item may take and how they are stepped through, then the
 * small text and caret helpers and the patrol query. GetItemStateFlags builds a mask from the
 * entry, its place and the context, and NextReservationState walks such a mask: bit n stands for
 * state n, except that bit 1 stands for "no state", written as -1. The patrol query reads the
 * current document from the application object, so its test has to set and clear that pointer
 * itself.
 */
#include "store/ShellUtil.h"

#include "framework/AppState.h"
#include "store/Item.h"
#include "store/KavDoc.h"

#include <gtest/gtest.h>

namespace {

CItem Entry(int32_t kind, uint32_t flags = 0, int32_t newCount = 0)
{
    CItem item;
    item.m_nKind = kind;
    item.m_dwFlags = flags;
    item.m_nNew = newCount;
    return item;
}

CItem Place(int32_t kind, const char* code = "")
{
    CItem item;
    item.m_nKind = kind;
    // snprintf cuts a code that is too long and still ends it with a zero.
    std::snprintf(item.m_szCode, sizeof item.m_szCode, "%s", code);
    return item;
}

}  // namespace

TEST(ItemStates, MasksByKindPlaceAndOwnership)
{
    const ItemStateContext plain{false, "ABC12345"}, maintained{true, "ABC12345"};
    // Its code equals the user ID of both contexts, which makes the message the member's own.
    CItem ownMessage = Entry(-3);
    std::snprintf(ownMessage.m_szCode, sizeof ownMessage.m_szCode, "ABC12345");
    // Has no m_szID, and so gets no more than the base bit 2 whatever its flags are.
    CItem mailNoId = Entry(-17, 0x20);
    CItem mail = Entry(-17), readMail = Entry(-17, 0, 1);
    std::snprintf(mail.m_szID, sizeof mail.m_szID, "XYZ00001");
    std::snprintf(readMail.m_szID, sizeof readMail.m_szID, "XYZ00001");
    CItem sentConfirmed = Entry(-27);
    // A time other than 0 marks the status as confirmed, which takes bit 128 away.
    sentConfirmed.m_ftTime2 = 1;
    // The masks are sums of bits: 2706 is 2048 + 512 + 128 + 16 + 2, and without state 7 the 128
    // is missing, which gives 2578.
    struct Case {
        const char* what;
        CItem entry;
        bool offer7;
        CItem place;
        ItemStateContext context;
        uint32_t mask;
    } const cases[] = {
        {"received mail without a user ID", mailNoId, true, Place(9), plain, 2},
        {"received mail, new count 0", mail, true, Place(9), plain, 2 | 4 | 128},
        {"received mail, new count set", readMail, true, Place(9), plain, 2 | 128},
        {"file, new, flag 1, maintained forum", Entry(-10, 1, 5), true, Place(7), maintained, 2706},
        {"same without state 7", Entry(-10, 1, 5), false, Place(7), maintained, 2578},
        {"deleted message in an own patio conference", Entry(-3, 4), true, Place(8, "ABC12345"), plain, 2050},
        {"own first message in a board", ownMessage, true, Place(19), plain, 2 | 4 | 128},
        {"message in announcements, not maintained", ownMessage, true, Place(4), plain, 6},
        {"upload", Entry(-6), true, Place(7), plain, 2 | 32},
        {"confirmed send status", sentConfirmed, true, Place(15), plain, 2},
        {"unconfirmed send status", Entry(-27), true, Place(15), plain, 2 | 128},
        {"other kind", Entry(-1), true, Place(2), plain, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetItemStateFlags(c.entry, c.offer7, c.place, c.context), c.mask) << c.what;
}

TEST(ItemStates, NextStateWalksTheMaskRound)
{
    // 134 is 128 + 4 + 2, so the round is -1, 2, 7 and back to -1.
    EXPECT_EQ(NextReservationState(134, -1), 2);
    EXPECT_EQ(NextReservationState(134, 2), 7);
    EXPECT_EQ(NextReservationState(134, 7), -1);
    EXPECT_EQ(NextReservationState(2, -1), -1);
    EXPECT_EQ(NextReservationState(2048 | 2, 11), -1);
    EXPECT_EQ(NextReservationState(2048 | 2, 99), 11);  // an unknown id starts afresh
}

TEST(ShellText, TabsBoundedLengthsCaretCommands)
{
    // The text starts at column 3, so "a" ends at column 4 and the tab fills up to column 8 with
    // four blanks.
    EXPECT_EQ(ExpandTabs(3, "a\tb", 8), "a    b");
    EXPECT_EQ(ExpandTabs(0, "\t\t", 4), "        ");
    EXPECT_EQ(StrLenBounded("abc", 2), 2u);
    EXPECT_EQ(StrLenBounded("abc", 0), 0u);
    // There is no final zero, so the bound alone has to stop the count.
    const char noZero[3] = {'x', 'y', 'z'};
    EXPECT_EQ(StrLenBounded(noZero, 3), 3u);
    for (uint32_t id : {191u, 192u, 32802u, 32811u})
        EXPECT_TRUE(IsSelectingCaretCommand(id)) << id;
    EXPECT_FALSE(IsSelectingCaretCommand(32812));
    for (uint32_t id : {32774u, 32809u, 189u, 192u})
        EXPECT_FALSE(IsVerticalCaretCommand(id)) << id;
    EXPECT_TRUE(IsVerticalCaretCommand(32776));
}

TEST(ShellText, AutoPatrolRunsOnlyWithADocumentInAFullPatrol)
{
    EXPECT_FALSE(IsAutoPatrolRunning());
    CKavDoc doc;
    GetApp().SetCurrentDoc(&doc);
    // A current document is not enough; its session must also have m_bAutoPatrol set.
    EXPECT_FALSE(IsAutoPatrolRunning());  // login only, or no patrol at all
    doc.GetHostSession().m_bAutoPatrol = true;
    EXPECT_TRUE(IsAutoPatrolRunning());
    // The application holds a plain pointer to the local document, so it is cleared before the
    // document goes out of scope.
    GetApp().SetCurrentDoc(nullptr);
    EXPECT_FALSE(IsAutoPatrolRunning());
}
