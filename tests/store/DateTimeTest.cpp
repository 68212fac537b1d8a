/*
 * Checks file-time arithmetic, calendar conversion, date parsing and display text, partly against
 * fixed values and partly against answers from a Python script. Tests of the second sort build a
 * list of query strings, send it in one call and compare the answers by position, so cases and
 * queries must stay in the same order. They run once in Asia/Tokyo and once in America/New_York,
 * and the fixture changes TZ for the whole process and puts it back afterwards. Two further tests
 * pass their own time as now, which fixes the results for two-digit and missing years.
 */
#include "store/DateTime.h"

#include "PythonReference.h"
#include "common/FileTimeAt.h"
#include "platform/Codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

const char kScript[] = "datetime_reference.py";

// Returns exactly one answer per query. A wrong count is recorded as a failure but does not stop
// the caller, because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<std::string> Ask(const std::vector<std::string>& queries)
{
    std::vector<std::string> answers = AskPythonReference(kScript, queries);
    EXPECT_EQ(answers.size(), queries.size()) << "python3 reference did not answer";
    // Callers index the answers without a check of their own, so missing ones are filled with
    // empty strings. An empty string read by strtoull gives 0.
    answers.resize(queries.size());
    return answers;
}

// ---- Arithmetic, independent of the zone ---------------------------------------------

TEST(DateTime, DayAndMinuteArithmetic)
{
    const FileTime t = At(2001, 5, 3, 9, 5);
    // May has 31 days, so 30 days after May 3 is June 2.
    EXPECT_EQ(AddDays(t, 30), At(2001, 6, 2, 9, 5));
    EXPECT_EQ(AddDays(t, -3), At(2001, 4, 30, 9, 5));
    // 365 days make a whole year here because February 29, 2000 lies before the span.
    EXPECT_EQ(SubtractDays(t, 365), At(2000, 5, 3, 9, 5));
    // 1446 minutes are one day and six minutes, so 9:05 becomes 8:59 on the day before. A negative
    // count, as in the next check, moves forward.
    EXPECT_EQ(SubtractMinutes(t, 24 * 60 + 6), At(2001, 5, 2, 8, 59));
    EXPECT_EQ(SubtractMinutes(t, -55), At(2001, 5, 3, 10, 0));
    EXPECT_FALSE(IsFileTimeSet(ZeroFileTime()));
    // Either half alone makes the time count as set, so a test of just one half would fail here.
    EXPECT_TRUE(IsFileTimeSet(MakeFileTime(0, 1)));
    EXPECT_TRUE(IsFileTimeSet(MakeFileTime(1, 0)));
}

TEST(DateTime, DaysBetweenTruncatesTowardZero)
{
    const FileTime base = At(2001, 5, 3, 12);
    // 47 hours are one full day and a rest, which gives 1 in one direction and -1 in the other;
    // rounding down would give -2. The last row is 425 years of 365 days plus 103 leap days:
    // 155125 + 103 = 155228.
    struct { FileTime a, b; int32_t days; } cases[] = {
        {base + 47 * 3600 * FILETIME_UNITS_PER_SECOND, base, 1},
        {base, base + 47 * 3600 * FILETIME_UNITS_PER_SECOND, -1},
        {base + FILETIME_UNITS_PER_DAY - 1, base, 0},
        {base, base + FILETIME_UNITS_PER_DAY - 1, 0},
        {At(2001, 3, 1), At(2001, 2, 1), 28},
        {At(2000, 3, 1), At(2000, 2, 1), 29},
        {At(2026, 1, 1), At(1601, 1, 1), 155228},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysBetweenFileTimes(c.a, c.b), c.days);
}

TEST(DateTime, CalendarFieldsRefuseWhatIsNoTime)
{
    // Each row breaks one limit and is valid otherwise: the day for its month, the month, the
    // clock fields, or the range of years. 1900 is no leap year, as it divides by 100 but not by
    // 400.
    struct { int y, mo, d, h, mi, s, ms; } bad[] = {
        {2001, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2001, 4, 31, 0, 0, 0, 0},
        {2001, 13, 1, 0, 0, 0, 0}, {2001, 0, 1, 0, 0, 0, 0},  {2001, 1, 0, 0, 0, 0, 0},
        {2001, 1, 1, 24, 0, 0, 0}, {2001, 1, 1, 0, 60, 0, 0}, {2001, 1, 1, 0, 0, 60, 0},
        {2001, 1, 1, 0, 0, 0, 1000}, {1600, 12, 31, 23, 59, 59, 999}, {30828, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& b : bad) {
        CalendarTime c;
        c.year = b.y, c.month = b.mo, c.day = b.d, c.hour = b.h, c.minute = b.mi, c.second = b.s;
        c.milliseconds = b.ms;
        FileTime t = 12345;
        EXPECT_FALSE(CalendarTimeToFileTime(c, t)) << b.y << "-" << b.mo << "-" << b.d << " " << b.h << ":" << b.mi;
    }
    CalendarTime c;
    // The largest accepted file time has all bits set but the top one. It reads as year 30828,
    // although the table above shows that the opposite conversion refuses that year, so the two
    // directions do not have the same upper limit.
    EXPECT_TRUE(FileTimeToCalendarTime((1ull << 63) - 1, c));
    EXPECT_EQ(c.year, 30828);
    // With the top bit set the value is refused, whatever the other bits are meant to say; zero is
    // a valid time here and reads as the first day of 1601.
    EXPECT_FALSE(FileTimeToCalendarTime(1ull << 63, c));
    EXPECT_TRUE(FileTimeToCalendarTime(0, c));
    EXPECT_EQ(c.year, 1601);
    EXPECT_EQ(c.dayOfWeek, 1);  // a Monday
}

// ---- Against Python, in a zone without and one with summer time ------------------------

class DateTimeInZone : public ::testing::TestWithParam<const char*> {
protected:
    // Saves the old TZ before replacing it. The value is copied into a string because the pointer
    // from getenv may no longer hold it after setenv.
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz, m_hadTz = true;
        setenv("TZ", GetParam(), 1);
        // The C library keeps its own zone data, and tzset makes it read the changed variable.
        tzset();
    }
    void TearDown() override
    {
        // An absent TZ has to be removed again, since setting it to an empty string is not the
        // same as having none.
        if (m_hadTz)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string m_saved;
    // Tells an absent TZ from one that was set but empty; m_saved is empty in both cases.
    bool m_hadTz = false;
};

TEST_P(DateTimeInZone, LocalClockMatchesPython)
{
    const std::vector<std::string> answer = Ask({"now"});
    const FileTime ours = GetLocalFileTime();
    const FileTime python = std::strtoull(answer[0].c_str(), nullptr, 10);
    // FileTime is unsigned, so a clock that is behind Python's wraps round. The cast turns that
    // back into a small negative number: 5 units behind gives -5. The ten seconds of tolerance
    // cover the time that passes between the two readings.
    const int64_t diff = static_cast<int64_t>(ours - python);
    EXPECT_LT(std::llabs(diff), static_cast<long long>(10 * FILETIME_UNITS_PER_SECOND)) << answer[0];
}

TEST_P(DateTimeInZone, CalendarFieldsMatchPython)
{
    // Picked edges: the first two units of the range, dates before 1970, a leap day, and clock
    // times that New York skips or repeats when summer time starts and ends.
    std::vector<FileTime> times = {0, 1, At(1899, 12, 30), At(1970, 1, 1), At(2000, 2, 29, 23, 59, 59),
                                   At(2026, 3, 8, 2, 30), At(2026, 11, 1, 1, 30), At(9999, 12, 31, 23, 59, 59)};
    // Samples run from the year 1640 up to 9999. Each step is about 1143 days and 2 hours 50
    // minutes, so the samples move through the months, weekdays and times of day.
    for (FileTime t = 12'345'678'901'234'567ull; t < At(9999, 1, 1); t += 987'654'321'098'765ull)
        times.push_back(t);
    std::vector<std::string> queries;
    for (FileTime t : times)
        queries.push_back("split " + std::to_string(t));
    const std::vector<std::string> answers = Ask(queries);
    for (size_t i = 0; i < times.size(); ++i) {
        CalendarTime c;
        ASSERT_TRUE(FileTimeToCalendarTime(times[i], c));
        char ours[64];
        // The fields must be in the order and spacing of the script's answer, as the two are
        // compared as text. Milliseconds are not among them, so only the way back below covers
        // them.
        std::snprintf(ours, sizeof ours, "%d %d %d %d %d %d %d", c.year, c.month, c.day, c.hour, c.minute, c.second,
                      c.dayOfWeek);
        EXPECT_EQ(ours, answers[i]) << times[i];
        FileTime back = 0;
        ASSERT_TRUE(CalendarTimeToFileTime(c, back));
        // A calendar time holds nothing finer than a millisecond, which is 10,000 units. For
        // 12345678901234567 the part below a second, 1234567, is taken off, and with 123
        // milliseconds 1230000 is put back, so the last 4567 units are lost.
        EXPECT_EQ(back, times[i] - times[i] % FILETIME_UNITS_PER_SECOND + c.milliseconds * 10'000ull);
    }
}

// A text, its flags and the fields that Python is asked for ("none" for no time).
struct ParseCase {
    const char* text;
    uint32_t flags;
    // Year, month, day, hour, minute and second, sent to Python as they stand. "w" goes before a
    // year that the text gives with one or two digits, and "cur" replaces a year that the text
    // does not have.
    const char* fields;
};

// Rows differ in small points that decide the result. A blank may replace the leading zero, as in
// "2001/05/ 3", but "2001/5/3" is refused. The time "9:5" is refused too, unless PDT_DATE_ONLY is
// given, and then the time is dropped.
const ParseCase kParseDateTimeCases[] = {
    {"2001/ 5/ 3 9:05", 0, "2001 5 3 9 5 0"},
    {"2001/05/03 09:05:07", 0, "2001 5 3 9 5 7"},
    {"  2001/05/03", 0, "2001 5 3 0 0 0"},
    {"01/05/03", 0, "w01 5 3 0 0 0"},
    {"1/5/03", 0, "w1 5 3 0 0 0"},
    {"99/12/31 23:59", 0, "w99 12 31 23 59 0"},
    {"30/01/01", 0, "w30 1 1 0 0 0"},
    {"31/01/01", 0, "w31 1 1 0 0 0"},
    {"40/01/01", 0, "w40 1 1 0 0 0"},
    {"2001/05/ 3", 0, "2001 5 3 0 0 0"},
    {"2001/05/03 09:05 RE: title", 0, "2001 5 3 9 5 0"},
    {"2000/02/29 12:00", 0, "2000 2 29 12 0 0"},
    // Summer-time gap and overlap of New York: stored as read, never shifted.
    {"2026/03/08 02:30", 0, "2026 3 8 2 30 0"},
    {"2026/11/01 01:30", 0, "2026 11 1 1 30 0"},
    {"2001/05/03 9:5", PDT_DATE_ONLY, "2001 5 3 0 0 0"},
    {"12/31 23:59", PDT_NO_YEAR, "cur 12 31 23 59 0"},
    {"01/01 00:00", PDT_NO_YEAR, "cur 1 1 0 0 0"},
    {" 1/ 5", PDT_NO_YEAR | PDT_DATE_ONLY, "cur 1 5 0 0 0"},
    {"05/03 12:34", PDT_NO_YEAR | PDT_DATE_ONLY, "cur 5 3 0 0 0"},
    // Fields out of range: Python's calendar refuses them too.
    {"2001/02/30", 0, "2001 2 30 0 0 0"},
    {"1900/02/29", 0, "1900 2 29 0 0 0"},
    {"2001/13/01", 0, "2001 13 1 0 0 0"},
    {"2001/ 0/01", 0, "2001 0 1 0 0 0"},
    {"2001/05/00", 0, "2001 5 0 0 0 0"},
    {"2001/05/03 24:00", 0, "2001 5 3 24 0 0"},
    {"2001/05/03 23:60", 0, "2001 5 3 23 60 0"},
    {"2001/05/03 23:59:60", 0, "2001 5 3 23 59 60"},
    {"1600/12/31", 0, "1600 12 31 0 0 0"},
    // Texts of the wrong shape.
    {"2001/5/3", 0, "none"},
    {"2001/05/03 9:5", 0, "none"},
    {"2001/05/03 09:05:3", 0, "none"},
    {"2001/05/03 09:05:", 0, "none"},
    {"2001/05/03 :05", 0, "none"},
    {"2001/05/03x", 0, "none"},
    {"2001/5 /03", 0, "none"},
    {"200/05/03", 0, "none"},
    {"02001/05/03", 0, "none"},
    {"2001-05-03", 0, "none"},
    {"05/03", 0, "none"},
    {"", 0, "none"},
    {"   ", PDT_NO_YEAR, "none"},
    {"2001/05/0", 0, "none"},
    {"2001/05/", 0, "none"},
};

TEST_P(DateTimeInZone, ParseDateTimeMatchesPython)
{
    std::vector<std::string> queries;
    // Cases with no expected time still send a valid dummy query. Without it the answers after
    // them would move up and be compared with the wrong case.
    for (const ParseCase& c : kParseDateTimeCases)
        queries.push_back(std::string(c.fields) == "none" ? "fields 1 1 1 0 0 0" : std::string("fields ") + c.fields);
    const std::vector<std::string> answers = Ask(queries);
    for (size_t i = 0; i < std::size(kParseDateTimeCases); ++i) {
        const ParseCase& c = kParseDateTimeCases[i];
        const FileTime expected =
            std::string(c.fields) == "none" ? 0 : std::strtoull(answers[i].c_str(), nullptr, 10);
        EXPECT_EQ(ParseDateTime(c.text, c.flags), expected) << "'" << c.text << "' flags " << c.flags;
    }
}

TEST_P(DateTimeInZone, OleDatesMatchPython)
{
    // Whole numbers are days and the fraction is the time of day, so 36526.5 is noon on January 1,
    // 2000. 36526.999999 lies about 0.09 seconds before midnight and 36526.0000057 about 0.49
    // seconds after it, where rounding shows. Zero and the negative dates cover the lower end.
    const double dates[] = {1.0, 2.0, 36526.5, 36526.999999, 36526.0000057, 0.25,
                            45000.123456789, 2958465.0, 2958465.5, 0.0, -1.0, -700000.0};
    std::vector<std::string> queries;
    for (double d : dates) {
        char q[64];
        // Seventeen significant digits are enough to restore a double exactly, so Python works on
        // the same value.
        std::snprintf(q, sizeof q, "ole %.17g", d);
        queries.push_back(q);
    }
    const std::vector<std::string> answers = Ask(queries);
    for (size_t i = 0; i < std::size(dates); ++i)
        EXPECT_EQ(OleDateToFileTime(dates[i], 0), std::strtoull(answers[i].c_str(), nullptr, 10)) << dates[i];
    EXPECT_EQ(OleDateToFileTime(36526.5, 1), 0u);  // a date with an invalid status
}

INSTANTIATE_TEST_SUITE_P(Zones, DateTimeInZone, ::testing::Values("Asia/Tokyo", "America/New_York"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // gtest allows only letters, digits and underscores in a test name,
                             // so Asia/Tokyo becomes Asia_Tokyo.
                             for (char& ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

// ---- The current year and month as given --------------------------------------------

TEST(DateTime, YearWindowAndYearlessDatesFollowTheGivenNow)
{
    // Seen from 1999, year 03 is 2003 but 04 is 1904, so that window ends four years ahead. For a
    // date without a year the month decides: in January 2026 "12/31" belongs to 2025, while
    // "01/31" stays in 2026 although that day is still to come.
    struct { FileTime now; const char* text; uint32_t flags; FileTime expected; } cases[] = {
        {At(1999, 6, 1), "0/01/01", 0, At(2000, 1, 1)},
        {At(1999, 6, 1), "03/01/01", 0, At(2003, 1, 1)},
        {At(1999, 6, 1), "04/01/01", 0, At(1904, 1, 1)},
        {At(1999, 6, 1), "99/01/01", 0, At(1999, 1, 1)},
        {At(2026, 1, 10), "01/05/03", 0, At(2001, 5, 3)},
        {At(2026, 1, 10), "1/5/03", 0, At(2001, 5, 3)},
        {At(2026, 1, 10), "12/31 23:59", PDT_NO_YEAR, At(2025, 12, 31, 23, 59)},
        {At(2026, 12, 1), "12/31 23:59", PDT_NO_YEAR, At(2026, 12, 31, 23, 59)},
        {At(2026, 1, 10), "01/31", PDT_NO_YEAR, At(2026, 1, 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDateTime(c.text, c.flags, c.now), c.expected) << c.text;
}

TEST(DateTime, ParseDateReadsTypedDates)
{
    const FileTime now = At(2026, 6, 15, 10);
    // The parser takes code page 932 text and this source holds UTF-8, so the Japanese parts are
    // converted before the cases are put together.
    const std::string nen = Utf8ToCp932("年"), gatsu = Utf8ToCp932("月"), nichi = Utf8ToCp932("日");
    const std::string gogo = Utf8ToCp932("午後"), gozen = Utf8ToCp932("午前");
    // Without flags "12/3" stays in the year of now, even though December is ahead of June.
    // PDT_NO_YEAR moves it back to 2025 and also overrides a year that was typed, as the 1999 row
    // shows. The morning and afternoon words may stand before or after the time, and with them the
    // hour runs from 1 to 12, so 13:00 PM and 0:00 AM are refused.
    struct { std::string text; uint32_t flags; FileTime expected; } cases[] = {
        {"2001/5/3", 0, At(2001, 5, 3)},
        {"2001/05/03", 0, At(2001, 5, 3)},
        {" 2001-05-03 9:05 ", 0, At(2001, 5, 3, 9, 5)},
        {"2001.5.3 9:05:07 PM", 0, At(2001, 5, 3, 21, 5, 7)},
        {"2001/5/3 12:00 am", 0, At(2001, 5, 3)},
        {"2001/5/3 " + gogo + "3:04", 0, At(2001, 5, 3, 15, 4)},
        {"2001/5/3 11:04" + gozen, 0, At(2001, 5, 3, 11, 4)},
        {"2001" + nen + "5" + gatsu + "3" + nichi, 0, At(2001, 5, 3)},
        {"5" + gatsu + "3" + nichi, 0, At(2026, 5, 3)},
        {"01/5/3", 0, At(2001, 5, 3)},
        {"29/5/3", 0, At(2029, 5, 3)},
        {"30/5/3", 0, At(1930, 5, 3)},
        {"5/3", 0, At(2026, 5, 3)},
        {"12/3", 0, At(2026, 12, 3)},
        {"12/3", PDT_NO_YEAR, At(2025, 12, 3)},
        {"1999/12/3 8:00", PDT_NO_YEAR, At(2025, 12, 3, 8)},
        {"2001/05/03 09:05", PDT_DATE_ONLY, At(2001, 5, 3)},
        {"1899/12/31", 0, At(1899, 12, 31)},
        // No date, or not only a date.
        {"1899/12/30", 0, 0},
        {"1700/1/1", 0, 0},
        {"9:05", 0, 0},
        {"2001/02/30", 0, 0},
        {"2001/5", 0, 0},
        {"2001/5-3", 0, 0},
        {"200/5/3", 0, 0},
        {"2001/05/03 13:00 PM", 0, 0},
        {"2001/05/03 0:00 AM", 0, 0},
        {"2001/05/03 junk", 0, 0},
        {"2001/05/03 9:5", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDate(c.text, c.flags, now), c.expected) << c.text;
}

// ---- Display forms -------------------------------------------------------------------

TEST(DateTime, FormatStyles)
{
    const FileTime t = At(2001, 5, 3, 9, 5, 7);  // a Thursday
    const FileTime pm = At(2001, 5, 3, 21, 5, 7);
    const std::string longName = Utf8ToCp932("標準の長い形式");
    const std::string shortName = Utf8ToCp932("標準の短い形式");
    const std::string standard = Utf8ToCp932("標準");
    const std::string timePicture = Utf8ToCp932("hh'時'mm tt");
    const std::string tooLong(300, 'x');
    // An empty expected text also means that the call must return false. The Japanese names for
    // standard forms select a built-in form and are not read as pictures. In a picture, quotes
    // protect letters and a doubled quote inside them gives one quote, so 'yy''d' prints yy'd.
    struct { int style; FileTime t; const char* format; std::string expected; } cases[] = {
        {FFT_DATE_TIME, t, nullptr, "2001/05/03 9:05:07"},
        {FFT_TIME, t, nullptr, "9:05:07"},
        {FFT_TIME, t, standard.c_str(), "9:05:07"},
        {FFT_TIME, pm, "HH:mm", "21:05"},
        {FFT_TIME, pm, timePicture.c_str(), Utf8ToCp932("09時05 午後")},
        {FFT_TIME, t, "h:m:s t", Utf8ToCp932("9:5:7 午")},
        {FFT_DATE, t, nullptr, "2001/05/03"},
        {FFT_DATE, t, "", "2001/05/03"},
        {FFT_DATE, t, shortName.c_str(), "2001/05/03"},
        {FFT_DATE, t, longName.c_str(), Utf8ToCp932("2001年5月3日")},
        {FFT_DATE, t, "yy.M.d ddd", Utf8ToCp932("01.5.3 木")},
        {FFT_DATE, t, "dddd MMMM y 'yy''d' gg", Utf8ToCp932("木曜日 5月 1 yy'd 西暦")},
        {FFT_DATE_TIME_SHORT, t, nullptr, "2001/05/03 9:05"},
        {FFT_MONTH_DAY, t, nullptr, "05/03"},
        {FFT_YYMMDD, t, nullptr, "010503"},
        {FFT_YYMMDD, At(2010, 12, 31), nullptr, "101231"},
        {99, t, nullptr, ""},
        {FFT_DATE, t, tooLong.c_str(), ""},  // would not fit the buffer
        {FFT_DATE, 1ull << 63, nullptr, ""},
    };
    for (const auto& c : cases) {
        char buffer[FORMAT_FILETIME_BUFFER];
        EXPECT_EQ(FormatFileTime(buffer, c.style, c.t, c.format), !c.expected.empty()) << c.style;
        // The buffer is compared after a failed call too, so a failure has to leave an empty,
        // terminated string.
        EXPECT_EQ(std::string(buffer), c.expected) << c.style << " " << (c.format ? c.format : "");
    }
    for (int style : {0, 1, 2, 10, 11, 12})
        EXPECT_EQ(FormatFileTimeString(style, 0), "") << style;
}

TEST(DateTime, FormatFileDateRepeatsAndChangesWithTheDay)
{
    char buffer[FORMAT_FILETIME_BUFFER];
    EXPECT_TRUE(FormatFileDate(buffer, At(2001, 5, 3, 9)));
    EXPECT_STREQ(buffer, "2001/05/03");
    // Same day as the call before, at a later hour, and then the next day: a text kept from an
    // earlier call may serve the second call but not the third.
    EXPECT_TRUE(FormatFileDate(buffer, At(2001, 5, 3, 23, 59)));
    EXPECT_STREQ(buffer, "2001/05/03");
    EXPECT_TRUE(FormatFileDate(buffer, At(2001, 5, 4)));
    EXPECT_STREQ(buffer, "2001/05/04");
    // Times within the first day of 1601 are refused, although they are not zero. Exactly one day
    // is the lowest value that gives a date.
    EXPECT_FALSE(FormatFileDate(buffer, FILETIME_UNITS_PER_DAY - 1));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(FormatFileDate(buffer, FILETIME_UNITS_PER_DAY));
    EXPECT_STREQ(buffer, "1601/01/02");
    EXPECT_FALSE(FormatFileDate(buffer, 1ull << 63));
}

}  // namespace
