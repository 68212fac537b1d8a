/*
 * Checks small text helpers, nearly all of them by walking a local table of inputs and expected
 * results. The inputs are streamed into many of the expectations, so a failure names the row it
 * came from. Double-byte cases are there because a trail byte can equal an ASCII letter or
 * separator. The forum code check needs a test UI scope, because a refusal is reported through the
 * user interface.
 */
#include "store/TextChecks.h"

#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "store/ShellServices.h"

#include <gtest/gtest.h>
#include <vector>

// The accepted form is three capital letters and five digits. The refused ones have small letters,
// a digit too early, a wrong length or a letter at the end.
TEST(IdChecks, UserIdsAndPasswords)
{
    for (const char* id : {"ABC12345", "ZZZ00000"})
        EXPECT_TRUE(IsUserID(id)) << id;
    for (const char* id : {"abc12345", "AB123456", "ABC1234", "ABC123456", "ABC1234X", ""})
        EXPECT_FALSE(IsUserID(id)) << id;

    // The table sets the length limits: 6 and 24 bytes pass, 5 and 25 fail, and with the short
    // flag 8 pass and 9 fail. A blank is accepted inside but not at either end. Literals are split
    // after a hex escape because following digits would be read as part of it.
    const struct {
        const char* pw;
        bool shortForm, ok;
    } cases[] = {
        {"abc123", false, true},    {"abcdefg", false, false},  // no digit
        {" abc123", false, false},  {"abc123 ", false, false},  {"ab c12", false, true},
        {"abc12", false, false},    {"a23456789012345678901234", false, true},
        {"a234567890123456789012345", false, false},
        {"abcd1234", true, true},   {"abcd12345", true, false},  // nine with the short flag
        {"abc\x01" "12", false, false},  {"abc\x88\x9F" "1", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidPassword(c.pw, c.shortForm), c.ok) << c.pw;
}

TEST(IdChecks, ForumCodesComplainWithMessage1150)
{
    // The scope must outlive the calls, since it records the message a refused code raises. Valid
    // codes, the empty one included, must ask nothing.
    CTestUiScope ui;
    EXPECT_TRUE(IsValidForumCode("FGAL-1#!"));
    EXPECT_TRUE(IsValidForumCode(""));
    EXPECT_EQ(ui.Ui().AskedCount(), 0u);
    EXPECT_FALSE(IsValidForumCode("fgal"));
    const auto asked = ui.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.textId, 1150u);
    EXPECT_EQ(asked[0].request.style, MB_ICONEXCLAMATION);
}

// Capitals, digits and a few marks count, while small letters do not. The kinds run from 5 to 10
// with both ends included.
TEST(IdChecks, UrlCharsAndLinkKinds)
{
    for (char c : std::string("09AZ-_.~%"))
        EXPECT_TRUE(IsUrlChar(c)) << c;
    for (char c : std::string("az/:?#& "))
        EXPECT_FALSE(IsUrlChar(c)) << c;
    EXPECT_FALSE(IsKind5to10(4));
    EXPECT_TRUE(IsKind5to10(5));
    EXPECT_TRUE(IsKind5to10(10));
    EXPECT_FALSE(IsKind5to10(11));
}

// Zero means no reference. After "RE:" and up to five digits only the end or a line break may
// follow, whereas the "#" form also allows a blank: "#45 more" gives 45 but "RE:12 x" gives 0.
TEST(References, Tokens)
{
    const struct {
        const char* text;
        int32_t number;
    } cases[] = {
        {"RE:123", 123}, {"RE:123\r\n", 123}, {"#45 more", 45}, {"RE:12 x", 0},
        {"RE:123456", 0}, {"#123456", 0},     {"RE:", 0},       {"#", 0},
        {"Re:12", 0},    {"x#12", 0},         {"#12x", 0},      {"RE:00007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReferenceToken(c.text), c.number) << c.text;
}

TEST(References, ParseTitleLines)
{
    const struct {
        const char* seps;
        const char* text;
        int32_t number;
        const char* head;
        const char* rest;
    } cases[] = {
        {"/", "RE:12 HANDLE / Title text", 12, "HANDLE", "Title text"},
        {"/", "Re:#7 nick/subject", 7, "nick", "subject"},
        {"/", "re:99:Title", 99, "", "Title"},
        {"/", "No reference here", 0, "", "No reference here"},
        {"/", "/starts with sep", 0, "", "/starts with sep"},
        {"/:", "a:b/c", 0, "a", "b/c"},                    // the earliest separator wins
        {"/", "RE:12x / y", 0, "RE:12x", "y"},             // digits must end at blank, "/" or ":"
        {"/", "RE:1234567890123 / y", 0, "RE:1234567890123", "y"},  // too long for a number
        {"/", "\x83R" "E:5 a / b", 0, "\x83R" "E:5 a", "b"},  // "RE:" starting in a trail byte
        {"\x81\x5E", "name\x81\x5Etitle", 0, "name", "title"},  // a double-byte separator
        {"/", "RE:3", 0, "", "RE:3"},                      // five bytes or fewer: no reference
    };
    for (const auto& c : cases) {
        // The outputs start with values no case expects, so one that the function leaves unset
        // fails the comparison.
        std::string head = "old", rest = "old";
        int32_t number = -1;
        ParseReferenceNumbers(c.seps, rest, c.text, head, number);
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// Two neighbours already form a range, as in "1-2". In the last case the smallest number follows
// the largest and must not be joined to it; it is written as a subtraction because 2147483648 does
// not fit an int.
TEST(NumberRanges, Table)
{
    const struct {
        std::vector<int32_t> numbers;
        const char* text;
        int32_t consumed;
    } cases[] = {
        {{1, 2, 3, 5, 7, 8}, "1-3,5,7-8", 6},
        {{4}, "4", 1},
        {{}, "", 0},
        {{1, 3, 5}, "1,3,5", 3},
        {{1, 2}, "1-2", 2},
        {{10, 11, 20}, "10-11,20", 3},
        {{2147483646, 2147483647}, "2147483646-2147483647", 2},  // no overflow at the top
        {{2147483647, -2147483647 - 1}, "2147483647,-2147483648", 2},
    };
    for (const auto& c : cases) {
        int32_t consumed = -1;
        EXPECT_EQ(FormatNumberRanges(c.numbers.data(), static_cast<int32_t>(c.numbers.size()), &consumed), c.text);
        EXPECT_EQ(consumed, c.consumed);
    }
    // A long list stops once the text passes 60 characters and says how far it got.
    std::vector<int32_t> many;
    // Steps of two keep neighbours from forming ranges. Ten numbers with nine commas make 59
    // characters, so an eleventh is added and the text stops at 65. The consumed count of 11 tells
    // a caller where to continue.
    for (int32_t i = 0; i < 40; ++i)
        many.push_back(10000 + 2 * i);
    int32_t consumed = 0;
    const std::string text = FormatNumberRanges(many.data(), static_cast<int32_t>(many.size()), &consumed);
    EXPECT_GT(text.size(), 60u);
    EXPECT_LE(text.size(), 66u);
    EXPECT_EQ(consumed, 11);  // 11 numbers of 5 digits and 10 commas: 65 characters
    EXPECT_EQ(text.substr(text.size() - 5), std::to_string(many[consumed - 1]));
}

// Area and home codes are compared without their leading zero, so "03" and "3" are the same area
// and only prefix and number are dialled. With home "06" the area is added as "0 3", and an empty
// area adds nothing.
TEST(Dialling, MakeDialNumber)
{
    const struct {
        const char *number, *area, *prefix, *home, *expect;
    } cases[] = {
        {"1234-5678", "03", "0", "3", "0 1234-5678"},
        {"1234-5678", "03", "0", "06", "0 0 3 1234-5678"},
        {"1234-5678", "", "", "06", "1234-5678"},
        {"1234-5678", "3", "", "03", "1234-5678"},
        {"1234", "045", "9", "", "9 0 45 1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeDialNumber(c.number, c.area, c.prefix, c.home), c.expect) << c.area << "/" << c.home;
}

// Kinds outside 5 to 10 give an empty text. The expected texts are written in UTF-8 and converted,
// because the function returns code page 932 bytes.
TEST(LinkMenu, TextsPerKind)
{
    const struct {
        int32_t kind;
        const char* utf8;
    } cases[] = {
        {5, "x を表示"}, {6, "x を表示"}, {7, "x へﾒｰﾙ予約"}, {8, "x へﾒｰﾙ予約"},
        {9, "x へｼﾞｬﾝﾌﾟ"}, {10, "x をﾀﾞｳﾝﾛｰﾄﾞ予約"}, {4, ""}, {11, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeLinkMenuText(c.kind, "x"), Utf8ToCp932(c.utf8)) << c.kind;
}
