// The captured lines the log import knows by their layout, and what the heads
// give the entry being built.

#include "mailtext/LogLines.h"

#include "platform/Codepage.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The layouts count columns in code page 932 bytes, where a kana or kanji takes two, so the UTF-8
// of the test source must be converted before it is padded.
std::string S(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// A text longer than the width is cut, so whatever is appended next starts at exactly that column.
std::string Pad(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

// A listing line of the first layout: number/total, the user ID at column 10,
// the handle at 20, the title at 38.
std::string ListLine(const char* number, const char* id, const char* handle, const char* title)
{
    // The first field holds "001/010" and three blanks; a handle over 18 bytes would lose its end
    // rather than push the title along.
    return Pad(std::string(number) + "/010", 10) + Pad(id, 10) + Pad(S(handle), 18) + S(title);
}

}  // namespace

TEST(LogLines, EachRecogniserTakesItsOwnLayoutOnly)
{
    const std::string list = ListLine("001", "ABC00001", "ハンドル", "題名");
    // Five-digit numbers move the user ID to column 12, the handle to 22 and the title to 39.
    const std::string wideList = Pad("00001/00010 ABC00001", 22) + Pad(S("ハンドル"), 17) + S("題名");
    // 40 bytes and a 14-byte date with a two-digit year make 54; below, 58 bytes and a 16-byte
    // date with a four-digit year make 74. The length counts: one byte more or less than 54 is
    // refused in the table.
    const std::string mail54 = Pad(" 1  " + Pad(S("送り主"), 16) + "  ABC00001", 40) + "26/12/20 10:30";
    const std::string mail74 = Pad(" 1    " + Pad("INET GATE", 16) + "  someone@example.com", 58) + "2026/12/20 10:30";
    const std::string homeParty = " 12  [26/12/20 10:30]  ABC00001      " + S("件名");
    // The list field is the column of the user ID, 10 or 12 by layout, or 0 for no match. The
    // other fields are the plain answers of their recognisers.
    struct Case {
        const char* name;
        std::string line;
        int list;
        bool head, prompt, homeParty, mailList, mailEnd;
    };
    const Case cases[] = {
        {"listing, first layout", list, 10, false, false, false, false, false},
        {"listing, second layout", wideList, 12, false, false, false, false, false},
        {"listing with a lower-case ID", ListLine("001", "abc00001", "h", "t"), 0, false, false, false, false, false},
        {"head with a two-digit room", "(12)   26/12/20 10:30", 0, true, false, false, false, false},
        {"head with a blank before the room", "( 3)   26/12/20 10:30", 0, true, false, false, false, false},
        {"head with a bare one-digit room", "(3)   26/12/20 10:30", 0, false, false, false, false, false},
        {"conference prompt", "CCS(N)>", 0, false, true, false, false, false},
        {"patio prompt", "PATIO(P)> ", 0, false, true, false, false, false},
        {"conference menu with its mode", S("電子会議 (1:発言　改行のみ: 読む) リバースモード"), 0, false, true, false,
         false, false},
        {"conference menu without a mode", S("電子会議 (1:発言　改行のみ: 読む) "), 0, false, false, false, false,
         false},
        {"home-party listing", homeParty, 0, false, false, true, false, false},
        {"mail list, 54 bytes", mail54, 0, false, false, false, true, false},
        {"mail list, 53 bytes", mail54.substr(0, 53), 0, false, false, false, false, false},
        {"mail list, 55 bytes", mail54 + " ", 0, false, false, false, false, false},
        {"mail list, 74 bytes", mail74, 0, false, false, false, true, false},
        {"form feed", "\f", 0, false, false, false, true, true},
        {"mail prompt", "action: ", 0, false, false, false, false, true},
        {"mail menu",
         S("受信後 (1:削除  2:保存  3:返信  4:返信＋削除  5:転送  6:転送＋削除  E:終了)") + " ", 0, false, false,
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool formFeed = false;
        EXPECT_EQ(MatchConferenceListLine(c.line), c.list);
        EXPECT_EQ(IsConferenceMessageHead(c.line), c.head);
        // The length is tested before the call, here and for the home party, so short lines such
        // as the form feed do not reach these recognisers. "CCS(N)>" has exactly the seven bytes
        // needed.
        EXPECT_EQ(c.line.size() >= 7 && IsConferencePromptLine(c.line), c.prompt);
        EXPECT_EQ(c.line.size() >= 38 && IsHomePartyListLine(c.line), c.homeParty);
        EXPECT_EQ(MatchMailListLine(c.line, formFeed), c.mailList);
        // The form feed is accepted as a mail list line and reported through the second argument,
        // which must stay false for ordinary list lines. It is also a mail end line.
        EXPECT_EQ(formFeed, c.line == "\f");
        EXPECT_EQ(IsMailEndLine(c.line), c.mailEnd);
    }
}

TEST(LogLines, AConferenceHeadGivesTheEntryAndACommentOnALaterMessageIsRefused)
{
    CItem item;
    ItemCursor cursor;
    cursor.m_pItem = &item;
    // The listing line supplies number, user ID, handle and title, the head line the time and both
    // references. The blanks after the title must not reach the entry.
    const std::string list = ListLine("007", "ABC00001", "ハンドル", "題名です  ");
    // The message commented on, 5, stands at column 23, and the padding puts the count of
    // comments, 2, at column 52. The 10 passed below is the ID column that MatchConferenceListLine
    // gives for this layout.
    std::string head = Pad("( 3)   26/12/20 10:30  5", 52) + "2";
    ASSERT_TRUE(ParseConferenceHead(cursor, list, head, 10));
    EXPECT_EQ(item.m_nNumber, 7);
    EXPECT_STREQ(item.m_szCode, "ABC00001");
    EXPECT_EQ(item.m_szName, S("ハンドル"));
    EXPECT_EQ(item.m_szTitle, S("題名です"));
    EXPECT_NE(item.m_ftTime, 0);
    EXPECT_EQ(item.m_nRef2, 5);  // commented on
    EXPECT_EQ(item.m_nRef, 2);   // comments
    EXPECT_EQ(item.m_nKind, KIND_MESSAGE);
    EXPECT_TRUE(cursor.m_dwMask & IM_REF2);

    // The entry itself is number 7, so a comment on 7 does not point to an earlier message, and
    // the whole head is refused.
    head = "( 3)   26/12/20 10:30  7 ";
    EXPECT_FALSE(ParseConferenceHead(cursor, list, head, 10));
}

TEST(LogLines, MailHeadsGiveSenderTitleAndTheInternetGate)
{
    CItem item;
    ItemCursor cursor;
    cursor.m_pItem = &item;
    const std::string mail54 = Pad(" 1  " + Pad(S("送り主"), 16) + "  ABC00001", 40) + "26/12/20 10:30";
    // Starts as true so that the check below proves the parser cleared it for an ordinary sender.
    bool internet = true;
    EXPECT_FALSE(ParseMailListLine(cursor, mail54, "title without its label", false, internet));
    // The title line must carry its label, which is dropped along with the blanks around the
    // title. The sender's user ID goes into the entry's text.
    ASSERT_TRUE(ParseMailListLine(cursor, mail54, "    " + S("題名：") + S("お知らせ  "), false, internet));
    EXPECT_FALSE(internet);
    EXPECT_EQ(item.m_szTitle, S("お知らせ"));
    EXPECT_EQ(item.m_szName, S("送り主"));
    EXPECT_EQ(item.m_strText, "ABC00001");
    EXPECT_NE(item.m_ftTime, 0);
    EXPECT_EQ(item.m_nKind, KIND_RECEIVED_MAIL);

    // A form feed in place of the list line is accepted with an empty title line. The sender then
    // comes from the From line, which replaces the name and the ID left in the same entry by the
    // mail above.
    ASSERT_TRUE(ParseMailListLine(cursor, "\f", "", true, internet));
    EXPECT_EQ(item.m_dwFlags, IMPORTED_MAIL_MIME);
    EXPECT_TRUE(ParseMailFromLine(cursor, "From: Someone <someone@example.com>"));
    EXPECT_EQ(item.m_strText, "someone@example.com");
    EXPECT_STREQ(item.m_szName, "Someone");
    EXPECT_FALSE(ParseMailFromLine(cursor, "FROM: x"));
}
