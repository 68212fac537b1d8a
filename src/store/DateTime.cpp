/*
 * Turns host texts and typed dates into local file times, and file times into Shift-JIS display
 * texts. Reading walks a TextCursor over the text, collects calendar fields and ends in MakeTime,
 * with 0 as the failure value throughout; typed dates then also pass through an automation date.
 * Formatting runs the other way: a picture is split into tokens, the seconds are dropped if
 * unwanted, Render fills in the fields, and FormatFileTime copies the result into the caller's
 * fixed buffer. The state kept between calls is a few constants built on first use and a
 * per-thread memory of the last day formatted.
 */
#include "store/DateTime.h"

#include "platform/Codepage.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// ---- The locale's forms ----------------------------------------------------------

// Shift-JIS: 年 94 4E, 月 8C 8E, 日 93 FA; 標準 95 57 8F 80.
const char kShortDatePicture[] = "yyyy/MM/dd";
// The string is split into pieces because a hex escape swallows every hex digit after it: written
// together, "\x8E" and the picture letter d would become one escape.
const char kLongDatePicture[] = "yyyy" "\x94\x4E" "M" "\x8C\x8E" "d" "\x93\xFA";
const char kTimePicture[] = "H:mm:ss";
const char kMonthDayPicture[] = "MM/dd";
const char kStandardTimeName[] = "\x95\x57\x8F\x80";                                            // 標準
// This name and the next are compared byte for byte with the caller's format in FormatByStyle, so
// they must stay in Shift-JIS.
const char kStandardShortName[] = "\x95\x57\x8F\x80\x82\xCC\x92\x5A\x82\xA2\x8C\x60\x8E\xAE";  // 標準の短い形式
const char kStandardLongName[] = "\x95\x57\x8F\x80\x82\xCC\x92\xB7\x82\xA2\x8C\x60\x8E\xAE";   // 標準の長い形式

// Both day arrays are indexed by CalendarTime::dayOfWeek and start with Sunday, so that field has
// to count from Sunday as 0.
struct LocaleNames {
    std::string dayShort[7];
    std::string dayLong[7];
    std::string monthSuffix;
    std::string era;
    std::string am, pm;
};

const LocaleNames& Names()
{
    // Converted from UTF-8 on the first call and then shared; initialization of a function's
    // static is thread-safe, so no lock is needed.
    static const LocaleNames names = [] {
        LocaleNames n;
        const char* days[7] = {"日", "月", "火", "水", "木", "金", "土"};
        for (int i = 0; i < 7; ++i) {
            n.dayShort[i] = Utf8ToCp932(days[i]);
            n.dayLong[i] = n.dayShort[i] + Utf8ToCp932("曜日");
        }
        n.monthSuffix = Utf8ToCp932("月");
        n.era = Utf8ToCp932("西暦");
        n.am = Utf8ToCp932("午前");
        n.pm = Utf8ToCp932("午後");
        return n;
    }();
    return names;
}

// ---- Pictures ---------------------------------------------------------------------

// A picture is runs of picture letters and literal text; quotes make letters literal
// and '' is one quote.
struct PictureToken {
    char letter = 0;  // 0 for literal text
    int count = 0;
    std::string text;
};

// Case matters: M is the month in a date picture and m the minute in a time picture. A letter of
// the other kind is plain text, so a d in a time picture is printed as it stands.
bool IsPictureLetter(char c, bool date)
{
    return date ? (c == 'd' || c == 'M' || c == 'y' || c == 'g')
                : (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't');
}

// Splits a picture without ever failing: "H:mm" gives H with count 1, the text ":" and m with
// count 2.
std::vector<PictureToken> Tokenize(std::string_view pic, bool date)
{
    std::vector<PictureToken> tokens;
    // Extends the last token if it is literal text and starts a new one otherwise, so neighbouring
    // literals always form a single token. DropSeconds relies on this when it removes the
    // separator.
    auto literal = [&tokens]() -> std::string& {
        if (tokens.empty() || tokens.back().letter)
            tokens.emplace_back();
        return tokens.back().text;
    };
    size_t i = 0;
    while (i < pic.size()) {
        const char c = pic[i];
        // The second byte of a Shift-JIS character can have the value of an ASCII letter such as d
        // or M, so the pair is copied whole before the letter test can see it.
        if (IsSjisLeadByte(c) && i + 1 < pic.size()) {
            literal().append(pic.substr(i, 2));
            i += 2;
        } else if (c == '\'') {
            ++i;
            // Two quotes outside a quoted run give one quote and open no run.
            if (i < pic.size() && pic[i] == '\'') {
                literal() += '\'';
                ++i;
                continue;
            }
            // Inside quotes a doubled quote stands for one and a single quote ends the run:
            // 'o''clock' gives o'clock. A run that is never closed reaches to the end of the
            // picture.
            while (i < pic.size()) {
                if (pic[i] == '\'') {
                    if (i + 1 < pic.size() && pic[i + 1] == '\'') {
                        literal() += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                const size_t n = IsSjisLeadByte(pic[i]) && i + 1 < pic.size() ? 2 : 1;
                literal().append(pic.substr(i, n));
                i += n;
            }
        } else if (IsPictureLetter(c, date)) {
            PictureToken t;
            t.letter = c;
            while (i < pic.size() && pic[i] == c) {
                ++t.count;
                ++i;
            }
            tokens.push_back(std::move(t));
        } else {
            literal() += c;
            ++i;
        }
    }
    return tokens;
}

// The time without seconds: the seconds go with the separator before them.
void DropSeconds(std::vector<PictureToken>& tokens)
{
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter != 's') {
            ++i;
            continue;
        }
        // For H:mm:ss the seconds are token 4 and the separator token 3; both go and H:mm is left.
        // The literal token before the seconds goes whole, however long it is. With no literal
        // before them, only the seconds are removed.
        const size_t from = (i > 0 && !tokens[i - 1].letter) ? i - 1 : i;
        tokens.erase(tokens.begin() + from, tokens.begin() + i + 1);
        // The scan resumes at the place of the removal, since the following tokens have moved down
        // to it.
        i = from;
    }
}

// The width is a minimum and cuts nothing: 5 with width 2 gives "05", 12 with width 1 gives "12".
std::string Number(int v, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

// Takes two bytes when the first is a lead byte, so a mark such as 午前 shortens to 午 and not to
// half a character.
std::string FirstCharacter(const std::string& s)
{
    return s.substr(0, !s.empty() && IsSjisLeadByte(s[0]) ? 2 : 1);
}

// Trusts the fields it gets: dayOfWeek indexes an array of seven without a check, so c must come
// from a successful conversion.
std::string Render(const std::vector<PictureToken>& tokens, const CalendarTime& c)
{
    const LocaleNames& names = Names();
    std::string out;
    for (const PictureToken& t : tokens) {
        const int n = t.count;
        switch (t.letter) {
        case 0: out += t.text; break;
        case 'd':
            // One or two letters give the day of the month, three the short weekday (月), four or
            // more the long one (月曜日).
            if (n <= 2)
                out += Number(c.day, n);
            else
                out += (n == 3 ? names.dayShort : names.dayLong)[c.dayOfWeek];
            break;
        case 'M':
            // March becomes "3" for M and MMM, "03" for MM and "3月" for four letters or more.
            out += Number(c.month, n == 2 ? 2 : 1);
            if (n >= 4)
                out += names.monthSuffix;
            break;
        case 'y':
            // The year 2005 becomes "5" for y, "05" for yy and "2005" for three letters or more.
            out += n <= 2 ? Number(c.year % 100, n) : Number(c.year, 4);
            break;
        case 'g': out += names.era; break;
        // Twelve-hour clock: hours 0 and 12 both show as 12, and 13 shows as 1.
        case 'h': out += Number(c.hour % 12 == 0 ? 12 : c.hour % 12, n >= 2 ? 2 : 1); break;
        case 'H': out += Number(c.hour, n >= 2 ? 2 : 1); break;
        case 'm': out += Number(c.minute, n >= 2 ? 2 : 1); break;
        case 's': out += Number(c.second, n >= 2 ? 2 : 1); break;
        case 't': {
            const std::string& mark = c.hour < 12 ? names.am : names.pm;
            out += n == 1 ? FirstCharacter(mark) : mark;
            break;
        }
        }
    }
    return out;
}

std::string FormatDate(const CalendarTime& c, std::string_view picture)
{
    return Render(Tokenize(picture, true), c);
}

std::string FormatTime(const CalendarTime& c, std::string_view picture, bool seconds)
{
    std::vector<PictureToken> tokens = Tokenize(picture, false);
    if (!seconds)
        DropSeconds(tokens);
    return Render(tokens, c);
}

bool Given(const char* format) { return format && *format; }

// Only FFT_TIME and FFT_DATE look at the format; the other styles have fixed forms. An unknown
// style gives an empty text, which FormatFileTime reports as a failure.
std::string FormatByStyle(int style, const CalendarTime& c, const char* format)
{
    switch (style) {
    case FFT_DATE_TIME: {
        std::string date = FormatDate(c, kShortDatePicture);
        const std::string time = FormatTime(c, kTimePicture, true);
        return time.empty() ? date : date + ' ' + time;
    }
    case FFT_TIME:
        // No user overrides exist here, so the standard form is the default form.
        if (!Given(format) || std::strcmp(format, kStandardTimeName) == 0)
            return FormatTime(c, kTimePicture, true);
        // A format that is not the standard name is taken as a picture itself.
        return FormatTime(c, format, true);
    case FFT_DATE:
        if (!Given(format) || std::strcmp(format, kStandardShortName) == 0)
            return FormatDate(c, kShortDatePicture);
        if (std::strcmp(format, kStandardLongName) == 0)
            return FormatDate(c, kLongDatePicture);
        return FormatDate(c, format);
    case FFT_DATE_TIME_SHORT:
        return FormatDate(c, kShortDatePicture) + ' ' + FormatTime(c, kTimePicture, false);
    case FFT_MONTH_DAY:
        return FormatDate(c, kMonthDayPicture);
    case FFT_YYMMDD: {
        char buf[16];
        // 5 March 2024 becomes "240305".
        std::snprintf(buf, sizeof buf, "%02u%02u%02u", unsigned(c.year % 100), unsigned(c.month), unsigned(c.day));
        return buf;
    }
    default:
        return {};
    }
}

// ---- Reading texts ----------------------------------------------------------------

class TextCursor {
public:
    // The text ends at its first NUL, if it has one. The cursor only views the bytes, so the
    // caller's text must outlive it.
    explicit TextCursor(std::string_view s) : m_s(s.substr(0, s.find('\0'))) {}
    bool End() const { return m_i >= m_s.size(); }
    // Past the end this gives NUL, which is no digit, blank or separator, so the readers need no
    // end test of their own.
    char Peek(size_t k = 0) const { return m_i + k < m_s.size() ? m_s[m_i + k] : '\0'; }
    // Moves without a bounds check, so call it only for characters Peek has already shown:
    // Take(word) uses substr, which throws once the position lies beyond the end.
    void Skip(size_t n = 1) { m_i += n; }
    void SkipBlanks()
    {
        while (Peek() == ' ' || Peek() == '\t')
            ++m_i;
    }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_i;
        return true;
    }
    // Compares bytes, so the word must be in the text's encoding. On a mismatch nothing is
    // consumed and another word can be tried.
    bool Take(std::string_view word)
    {
        if (m_s.substr(m_i, word.size()) != word)
            return false;
        m_i += word.size();
        return true;
    }
    // Up to maxDigits decimal digits; the number of digits read, 0 when none.
    int Digits(int maxDigits, int& value)
    {
        // Digits beyond the limit stay unread: "123" with a limit of 2 gives 12, and the caller's
        // test for a separator then fails on the 3.
        int n = 0;
        value = 0;
        while (n < maxDigits && IsDigit(Peek())) {
            value = value * 10 + (Peek() - '0');
            ++m_i;
            ++n;
        }
        return n;
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

private:
    std::string_view m_s;
    size_t m_i = 0;
};

// A blank or a digit, the blank counting as 0: the host pads its columns with blanks.
bool BlankOrDigit(char c, int& value)
{
    if (c == ' ') {
        value = 0;
        return true;
    }
    if (!TextCursor::IsDigit(c))
        return false;
    value = c - '0';
    return true;
}

// Two characters: a blank or digit, then a digit.
bool PaddedPair(TextCursor& cur, int& value)
{
    int tens, units;
    // " 5" gives 5 and "15" gives 15, while "5 " fails. Both characters are tested before the
    // cursor moves, so a failure consumes nothing.
    if (!BlankOrDigit(cur.Peek(), tens) || !TextCursor::IsDigit(cur.Peek(1)))
        return false;
    units = cur.Peek(1) - '0';
    cur.Skip(2);
    value = tens * 10 + units;
    return true;
}

bool CurrentFields(FileTime now, CalendarTime& c)
{
    return now != 0 && FileTimeToCalendarTime(now, c);
}

// The year of a date given without one: this year, unless the month is still to
// come, when the date can only be of last year.
int YearForMonth(const CalendarTime& now, int month)
{
    // With now in March 2024, month 12 means 2023 and month 3 means 2024. Only months are
    // compared, so a later day of the current month stays in this year.
    return month > now.month ? now.year - 1 : now.year;
}

FileTime MakeTime(int year, int month, int day, int hour, int minute, int second)
{
    CalendarTime c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    FileTime t = 0;
    // Fields that the conversion refuses come back as 0, the value the parsers hand on as "no
    // time".
    return CalendarTimeToFileTime(c, t) ? t : 0;
}

// The file time of day 0 of the automation calendar, 30 December 1899.
FileTime OleEpoch()
{
    static const FileTime epoch = MakeTime(1899, 12, 30, 0, 0, 0);
    return epoch;
}

// Time of day of a typed date: "H:mm[:ss]" with an optional AM/PM mark after it or
// a 午前/午後 mark before or after it.
bool ReadTypedTime(TextCursor& cur, int& hour, int& minute, int& second)
{
    const LocaleNames& names = Names();
    int mark = 0;  // 1 morning, 2 afternoon
    auto takeMark = [&]() {
        if (cur.Take(names.am) || cur.Take("AM") || cur.Take("am"))
            mark = 1;
        else if (cur.Take(names.pm) || cur.Take("PM") || cur.Take("pm"))
            mark = 2;
    };
    takeMark();
    cur.SkipBlanks();
    second = 0;
    // The hour may have one or two digits but the minutes need two, so "9:05" is read and "9:5"
    // refused. A second colon likewise demands two digits after it.
    if (!cur.Digits(2, hour) || !cur.Take(':') || cur.Digits(2, minute) != 2)
        return false;
    if (cur.Take(':') && cur.Digits(2, second) != 2)
        return false;
    cur.SkipBlanks();
    // A mark behind the time is read only if none stood before it. In "AM 9:00 PM" the PM stays
    // unread, and ParseDate refuses the text for what is left over.
    if (!mark)
        takeMark();
    if (mark) {
        if (hour < 1 || hour > 12)
            return false;
        // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13. Without a mark the hour goes on to MakeTime unchecked.
        hour = hour % 12 + (mark == 2 ? 12 : 0);
    }
    return true;
}

// A typed two-digit year: 00-29 are this century's, 30-99 the last one's, as the
// automation date parser has always read them.
int WidenTypedYear(int value, int digits)
{
    if (digits > 2)
        return value;
    // 29 becomes 2029 and 30 becomes 1930. The digits typed decide, not the value, so "0029" stays
    // the year 29.
    return value < 30 ? 2000 + value : 1900 + value;
}

}  // namespace

// ---- Clock and arithmetic ------------------------------------------------------------

FileTime GetLocalFileTime()
{
    return GetLocalClockFileTime();
}

FileTime AddDays(FileTime t, int32_t days)
{
    // A negative count moves the other way, so adding -1 day equals subtracting 1. A time of 0 is
    // shifted like any other; callers for whom 0 means unset must test for it first.
    return t + static_cast<FileTime>(static_cast<int64_t>(days)) * FILETIME_UNITS_PER_DAY;
}

FileTime SubtractDays(FileTime t, int32_t days)
{
    return t - static_cast<FileTime>(static_cast<int64_t>(days)) * FILETIME_UNITS_PER_DAY;
}

FileTime SubtractMinutes(FileTime t, int32_t minutes)
{
    return t - static_cast<FileTime>(static_cast<int64_t>(minutes)) * FILETIME_UNITS_PER_MINUTE;
}

int32_t DaysBetweenFileTimes(FileTime a, FileTime b)
{
    // Counts elapsed spans of 24 hours and not calendar days: from 23:00 to 01:00 the next morning
    // is 0 days, and 47 hours are 1. Fractions of a second are dropped first.
    const int64_t seconds = static_cast<int64_t>(a - b) / static_cast<int64_t>(FILETIME_UNITS_PER_SECOND);
    return static_cast<int32_t>(seconds / 86'400);
}

// ---- Parsing ---------------------------------------------------------------------------

FileTime ParseDateTime(std::string_view text, uint32_t flags)
{
    return ParseDateTime(text, flags, GetLocalFileTime());
}

FileTime ParseDateTime(std::string_view text, uint32_t flags, FileTime now)
{
    CalendarTime today;
    if (!CurrentFields(now, today))
        return 0;
    TextCursor cur(text);
    cur.SkipBlanks();

    int year = 0;
    if (!(flags & PDT_NO_YEAR)) {
        int value;
        // Reading up to five digits lets the length be judged below: one, two or four are
        // accepted, while none, three or five give 0.
        const int digits = cur.Digits(5, value);
        if (!cur.Take('/'))
            return 0;
        if (digits == 1 || digits == 2) {
            const int y5 = today.year + 5;
            // In 2024 y5 is 2029, so 28 gives 2028 and 29 gives 1929. Near a century's end the
            // rule still holds: in 2097 y5 is 2102, so 01 gives 2101 and 50 gives 2050.
            year = (value < y5 % 100 ? y5 / 100 : y5 / 100 - 1) * 100 + value;
        } else if (digits == 4) {
            year = value;
        } else {
            return 0;
        }
    }

    int month, units;
    if (!BlankOrDigit(cur.Peek(), month))
        return 0;
    cur.Skip();
    // A slash right after the first character ends a one-column month, as in "3/". Otherwise that
    // character was the tens, a blank counting as 0, so " 3/" gives 3 and "12/" gives 12.
    if (!cur.Take('/')) {
        if (!TextCursor::IsDigit(cur.Peek()))
            return 0;
        units = cur.Peek() - '0';
        cur.Skip();
        month = month * 10 + units;
        if (!cur.Take('/'))
            return 0;
    }
    int day;
    // The day always takes two columns: "3/05" and "3/ 5" are read, but "3/5" is refused here,
    // although ParseDate accepts it.
    if (!PaddedPair(cur, day))
        return 0;

    int hour = 0, minute = 0, second = 0;
    cur.SkipBlanks();
    if (!cur.End() && !(flags & PDT_DATE_ONLY)) {
        // What follows a complete time (a title, a mark) is not the time's concern.
        if (!cur.Digits(2, hour) || !cur.Take(':') || !PaddedPair(cur, minute))
            return 0;
        // Seconds may be missing, but a colon after the minutes must be followed by two digits.
        if (cur.Take(':') && cur.Digits(2, second) != 2)
            return 0;
    }

    // Can only be settled here, since the choice of year depends on the month just read.
    if (flags & PDT_NO_YEAR)
        year = YearForMonth(today, month);
    return MakeTime(year, month, day, hour, minute, second);
}

FileTime ParseDate(std::string_view text, uint32_t flags)
{
    return ParseDate(text, flags, GetLocalFileTime());
}

// Accepts a text only if all of it is understood, unlike the two-column host form above, where
// text after the time is ignored.
FileTime ParseDate(std::string_view text, uint32_t flags, FileTime now)
{
    CalendarTime today;
    if (!CurrentFields(now, today))
        return 0;
    // Converted to Shift-JIS once, because the cursor compares these marks with the text byte by
    // byte.
    static const std::string kYear = Utf8ToCp932("年");
    static const std::string kMonth = Utf8ToCp932("月");
    static const std::string kDay = Utf8ToCp932("日");

    TextCursor cur(text);
    cur.SkipBlanks();
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    // This number may turn out to be a year or a month; the mark or separator after it and the
    // count of numbers decide, so its digit count is kept.
    if (!(digits[0] = cur.Digits(4, numbers[0])))
        return 0;
    count = 1;
    if (cur.Take(kYear)) {
        // yyyy年m月d日, or m月d日 below.
        if (!(digits[1] = cur.Digits(2, numbers[1])) || !cur.Take(kMonth) ||
            !(digits[2] = cur.Digits(2, numbers[2])))
            return 0;
        // The closing 日 may be left out, so the result is not tested.
        cur.Take(kDay);
        count = 3;
    } else if (cur.Take(kMonth)) {
        if (!(digits[1] = cur.Digits(2, numbers[1])))
            return 0;
        cur.Take(kDay);
        count = 2;
    } else {
        const char sep = cur.Peek();
        if (sep != '/' && sep != '-' && sep != '.')
            return 0;
        cur.Skip();
        if (!(digits[1] = cur.Digits(2, numbers[1])))
            return 0;
        count = 2;
        // The second separator must repeat the first. "2024/3-5" therefore stops after two numbers
        // and is refused below, as 2024 cannot be a month.
        if (cur.Take(sep)) {
            if (!(digits[2] = cur.Digits(2, numbers[2])))
                return 0;
            count = 3;
        }
    }

    int year, month, day;
    if (count == 3) {
        // A year has one, two or four digits; one or two are widened to a full year.
        if (digits[0] == 3)
            return 0;
        year = WidenTypedYear(numbers[0], digits[0]);
        month = numbers[1];
        day = numbers[2];
    } else {
        if (digits[0] > 2)
            return 0;
        year = today.year;
        month = numbers[0];
        day = numbers[1];
    }

    int hour = 0, minute = 0, second = 0;
    cur.SkipBlanks();
    // A time is checked even under PDT_DATE_ONLY and only then discarded, so "2024/3/5 abc" gives
    // 0 with or without the flag.
    if (!cur.End() && !ReadTypedTime(cur, hour, minute, second))
        return 0;
    cur.SkipBlanks();
    if (!cur.End())
        return 0;
    if (flags & PDT_DATE_ONLY)
        hour = minute = second = 0;
    // Replaces a typed year as well: "2020/12/1" read with this flag in March 2024 gives 1
    // December 2023.
    if (flags & PDT_NO_YEAR)
        year = YearForMonth(today, month);

    // Through the automation date, as every typed date goes.
    const FileTime t = MakeTime(year, month, day, hour, minute, second);
    if (!t)
        return 0;
    // Signed, because a date before day 0 gives a negative difference. OleDateToFileTime then
    // refuses it, so typed dates up to midnight of 30 December 1899 end as 0.
    const int64_t units = static_cast<int64_t>(t) - static_cast<int64_t>(OleEpoch());
    // Whole days plus the fraction of a day: noon on 1 January 1900 is 2.5.
    const double ole = static_cast<double>(units / static_cast<int64_t>(FILETIME_UNITS_PER_DAY)) +
                       static_cast<double>(units % static_cast<int64_t>(FILETIME_UNITS_PER_DAY)) /
                           static_cast<double>(FILETIME_UNITS_PER_DAY);
    return OleDateToFileTime(ole, 0);
}

FileTime OleDateToFileTime(double date, int32_t status)
{
    constexpr double kMinDate = -657'434.0;  // 1 January 100
    constexpr double kMaxDate = 2'958'465.0;  // 31 December 9999
    // Written as a negated comparison so that a NaN is refused too; every comparison with NaN is
    // false.
    if (status != 0 || !(date > 0.0) || date < kMinDate || date > kMaxDate)
        return 0;
    // Half a second is added before truncating, which rounds to the nearest second and takes up
    // the small error of a binary fraction. 2.5 gives day 2 and second 43200; a time half a second
    // or less before midnight carries into the next day.
    const double rounded = date + 0.5 / 86'400.0;
    const auto days = static_cast<int64_t>(rounded);
    auto seconds = static_cast<int64_t>((rounded - static_cast<double>(days)) * 86'400.0);
    // Keeps the seconds within the day should the product round up to 86400.
    if (seconds > 86'399)
        seconds = 86'399;
    return OleEpoch() + static_cast<FileTime>(days) * FILETIME_UNITS_PER_DAY +
           static_cast<FileTime>(seconds) * FILETIME_UNITS_PER_SECOND;
}

// ---- Formatting ------------------------------------------------------------------------

bool FormatFileTime(char* buffer, int style, FileTime t, const char* format)
{
    // Emptied first, so each failing return below leaves the caller a valid empty text.
    buffer[0] = '\0';
    CalendarTime c;
    if (t == 0 || !FileTimeToCalendarTime(t, c))
        return false;
    const std::string text = FormatByStyle(style, c, format);
    // A text that does not fit is refused whole rather than cut inside a character.
    if (text.empty() || text.size() >= FORMAT_FILETIME_BUFFER)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string FormatFileTimeString(int style, FileTime t, const char* format)
{
    char buffer[FORMAT_FILETIME_BUFFER];
    // The result can be ignored, because a failure leaves the buffer empty.
    FormatFileTime(buffer, style, t, format);
    return buffer;
}

bool FormatFileDate(char* buffer, FileTime t)
{
    // Kept per thread: list drawing runs on the UI thread, and no other thread can
    // then see a half-written text.
    thread_local FileTime lastDay = 0;
    thread_local char lastText[FORMAT_FILETIME_BUFFER] = "";
    const FileTime day = t / FILETIME_UNITS_PER_DAY;
    // Day 0 is also the starting value of lastDay, so turning it away here keeps the still empty
    // memory from counting as a match.
    if (day == 0) {
        buffer[0] = '\0';
        return false;
    }
    if (day == lastDay) {
        std::memcpy(buffer, lastText, std::strlen(lastText) + 1);
        return buffer[0] != '\0';
    }
    // The null format selects the fixed short picture, so the text depends on the day alone and
    // can be reused for all its times. The memory changes only after a success.
    if (!FormatFileTime(buffer, FFT_DATE, t, nullptr))
        return false;
    lastDay = day;
    std::memcpy(lastText, buffer, std::strlen(buffer) + 1);
    return true;
}
