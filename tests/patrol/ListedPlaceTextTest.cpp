// The line readers of the listed places without a host: folder lines of the
// clipping service, title lines of a board, and the search of a deletion list
// for the one line that is an entry.

#include "patrol/BoardProcedure.h"
#include "patrol/ClippingProcedure.h"
#include "patrol/ListedPlaceSteps.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/Item.h"
#include "store/TextUtil.h"
#include "testhost/SjisLine.h"

#include <gtest/gtest.h>

namespace {

std::string S(const char* utf8) { return Utf8ToCp932(utf8); }

// The expected number, name and count are compared only where folder is true.
struct FolderLineCase {
    const char* line;  // UTF-8, from the byte after the leading blank or asterisk
    bool folder;
    int32_t number;
    const char* name;
    int32_t count;
};

// Only the last group in brackets is the count: row 4 keeps its inner brackets in the name and
// yields 2. Without a group the count is -1, distinct from a listed (0). Number 0 and a number
// without a name are refused.
const FolderLineCase kFolderLines[] = {
    {"2  経済 (5)", true, 2, "経済", 5},
    {"3  天気", true, 3, "天気", -1},
    {"1  国際 (0)", true, 1, "国際", 0},
    {"12 長い一覧 (7)", true, 12, "長い一覧", 7},
    {"4  名前 (かっこ) 付き (2)", true, 4, "名前 (かっこ) 付き", 2},
    {"0  番号なし", false, 0, "", -1},
    {"", false, 0, "", -1},
    {"5   ", false, 5, "", -1},
};

}  // namespace

TEST(ClippingText, FolderLines)
{
    for (const FolderLineCase& c : kFolderLines) {
        SCOPED_TRACE(c.line);
        // No row expects -9, so an output the parser leaves unset shows as a mismatch; -1 would
        // hide that, being a real count result.
        int32_t number = -9;
        int32_t count = -9;
        std::string name;
        EXPECT_EQ(CClippingProcedure::ParseFolderLine(S(c.line), number, name, count), c.folder);
        if (!c.folder)
            continue;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(name, S(c.name));
        EXPECT_EQ(count, c.count);
    }
}

TEST(BoardText, TitleLinesInBothForms)
{
    // Columns of the short form. The long form has a time after the date, which moves the
    // references from 28 to 33 and the title from 30 to 35.
    const auto shortLine = [](const char* number, const char* id, const char* date, const char* title) {
        return CSjisLine().RightTo(3, number).At(6, id).At(16, date).RightTo(28, "12").At(30, title).Str();
    };
    // The refused rows each break one thing: a lower-case ID, the date 13/40, the number 0, or a
    // line that stops after the date.
    struct Case {
        std::string line;
        bool longForm;
        bool title;
        int32_t number;
        int32_t refs;
        const char* text;
    } cases[] = {
        {shortLine("7", "KAV00021", "12/20", "売ります"), false, true, 7, 12, "売ります"},
        {CSjisLine().RightTo(3, "17").At(6, "KAV00021").At(16, "12/20 10:30").RightTo(33, "3").At(35, "長い形").Str(),
         true, true, 17, 3, "長い形"},
        {shortLine("7", "kav00021", "12/20", "小文字のID"), false, false, 0, 0, ""},
        {shortLine("7", "KAV00021", "13/40", "ありえない日付"), false, false, 0, 0, ""},
        {shortLine("0", "KAV00021", "12/20", "番号なし"), false, false, 0, 0, ""},
        {CSjisLine().RightTo(3, "7").At(6, "KAV00021").At(16, "12/20").Str(), false, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CItem entry;
        ASSERT_EQ(CBoardProcedure::ParseBoardLine(c.line, c.longForm, entry), c.title);
        if (!c.title)
            continue;
        EXPECT_EQ(entry.m_nNumber, c.number);
        EXPECT_STREQ(entry.m_szCode, "KAV00021");
        EXPECT_EQ(entry.m_nRef, c.refs);
        EXPECT_EQ(entry.m_szTitle, S(c.text));
        // Both forms must give the day alone, so the long row's 10:30 does not reach the entry.
        // The lines carry no year, so the expected time comes from the same parser.
        EXPECT_EQ(entry.m_ftTime, ParseDateTime("12/20", PDT_NO_YEAR | PDT_DATE_ONLY));
    }
}

TEST(ListedPlaceText, TheDeletionListNamesOneLineOrNone)
{
    // Form A of a board's deletion list: the date at 6, the title at 20.
    const DeletionColumns columns = {6, 5, PDT_NO_YEAR | PDT_DATE_ONLY, 20};
    const auto line = [](const char* number, const char* date, const char* title) {
        return CSjisLine().RightTo(4, number).At(6, date).At(20, title).Str();
    };
    const std::string list = line("3", "12/20", "消すもの") + "\r\n" + line("4", "12/20", "同じ") + "\r\n" +
                             line("5", "12/20", "同じ") + "\r\n" + line("12", "12/21", "消すもの") + "\r\n" +
                             CSjisLine().RightTo(4, "6").At(6, "12/20").Str();
    CItem entry;
    entry.m_ftTime = ParseDateTime("12/20", PDT_NO_YEAR | PDT_DATE_ONLY);
    SafeStrCopyN(entry.m_szTitle, S("消すもの").c_str(), sizeof entry.m_szTitle);
    EXPECT_EQ(CListedPlaceSteps::FindListedNumber(list, entry, columns), 3);
    SafeStrCopyN(entry.m_szTitle, S("同じ").c_str(), sizeof entry.m_szTitle);
    EXPECT_EQ(CListedPlaceSteps::FindListedNumber(list, entry, columns), -1) << "two lines match";
    SafeStrCopyN(entry.m_szTitle, S("ない").c_str(), sizeof entry.m_szTitle);
    // 0 means no line matches, as against -1 for several.
    EXPECT_EQ(CListedPlaceSteps::FindListedNumber(list, entry, columns), 0);

    // An announcement listed with its time is found by its day in the
    // date-only deletion list.
    const DeletionColumns announcements = {6, 8, PDT_DATE_ONLY, 22};
    CItem timed;
    timed.m_ftTime = ParseDateTime("12/20 10:30", PDT_NO_YEAR);
    SafeStrCopyN(timed.m_szTitle, S("お知らせ").c_str(), sizeof timed.m_szTitle);
    // The parser chose the year for 12/20, so the list line takes its two digits from the parsed
    // time; a fixed year could differ from it.
    const std::string year = FormatFileTimeString(FFT_YYMMDD, timed.m_ftTime).substr(0, 2);
    const std::string dated = CSjisLine().RightTo(4, "1").At(6, year + "/12/20").At(22, "お知らせ").Str();
    EXPECT_EQ(CListedPlaceSteps::FindListedNumber(dated, timed, announcements), 1);
}
