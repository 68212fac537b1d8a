/*
 * Turns the date text of a mail header, such as "Wed, 5 Mar 1997 10:20:30 -0500", into a file time
 * on the clock of UTC+9. One reader moves through the text from left to right, so the steps depend
 * on their order and each leaves the position where the next begins. A missing or malformed part
 * up to the seconds gives 0, while a missing or unknown zone leaves the time as written.
 */
#include "mailtext/MailDate.h"

#include "store/DateTime.h"

#include <cctype>

namespace {

// Matched with exact case; the index plus one is the month number.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Hours are counted east of universal time, so western zones are negative.
struct Zone {
    std::string_view name;
    int hours;
};
// RFC 822 zone names, compared in this order by their own length.
constexpr Zone kZones[] = {{"UT", 0},  {"GMT", 0}, {"EST", -5}, {"EDT", -4}, {"CST", -6},
                           {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};

constexpr int kServiceZoneMinutes = 9 * 60;

// A position in text it does not own. Tests past the end give false or a zero byte and Skip stops
// at the end, so callers need no length checks.
class DateReader {
public:
    explicit DateReader(std::string_view text) : m_text(text) {}

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    void SkipCommasAndBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ',' || m_text[m_pos] == ' '))
            ++m_pos;
    }
    bool IsDigit(size_t at = 0) const
    {
        // The cast matters for bytes above 0x7F: isdigit is undefined for negative values.
        return m_pos + at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos + at]));
    }
    bool IsLetter() const
    {
        return m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos]));
    }
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    void Skip(size_t n) { m_pos = std::min(m_text.size(), m_pos + n); }
    std::string_view Rest() const { return m_text.substr(m_pos); }
    // Exactly count digits; -1 when one is missing.
    int Digits(size_t count)
    {
        // Digits read before a missing one stay consumed, so callers look ahead with IsDigit or
        // give up after -1.
        int value = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!IsDigit())
                return -1;
            value = value * 10 + (m_text[m_pos++] - '0');
        }
        return value;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Does not move the reader; the caller skips the three letters.
int ReadMonth(DateReader& r)
{
    const std::string_view rest = r.Rest();
    for (int m = 0; m < 12; ++m)
        if (rest.substr(0, 3) == kMonths[m])
            return m + 1;
    return 0;
}

int ReadYear(DateReader& r, int currentYear)
{
    if (!r.IsDigit() || !r.IsDigit(1))
        return -1;
    // A third digit calls for a fourth: "1997" is taken as it stands, "199" is refused.
    if (r.IsDigit(2)) {
        return r.IsDigit(3) ? r.Digits(4) : -1;
    }
    const int yy = r.Digits(2);
    // Two digits name a year of the hundred before twenty years from now.
    const int c = currentYear + 20;
    // With 1997 as the current year, c is 2017: "05" becomes 2005, while "97" is not below 17 and
    // becomes 1997.
    const int year = c / 100 * 100 + yy;
    return yy < c % 100 ? year : year - 100;
}

// The zone's offset from universal time in minutes; false when there is none
// to apply.
bool ReadZone(DateReader& r, int& minutes)
{
    const char sign = r.Peek();
    if (sign == '+' || sign == '-') {
        r.Skip(1);
        const int hh = r.Digits(2);
        const int mm = hh < 0 ? -1 : r.Digits(2);
        if (mm < 0)
            return false;
        minutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
        return true;
    }
    const std::string_view rest = r.Rest();
    for (const Zone& z : kZones) {
        // Only the start has to match, so "UTC" is found as "UT" with offset 0.
        if (rest.substr(0, z.name.size()) == z.name) {
            minutes = z.hours * 60;
            return true;
        }
    }
    return false;
}

}  // namespace

FileTime ParseMailDate(std::string_view text, int currentYear)
{
    DateReader r(text);
    r.SkipBlanks();
    if (r.IsLetter())
        r.Skip(3);
    r.SkipCommasAndBlanks();
    CalendarTime t;
    // The second byte decides the width: "5 Mar" reads one digit, "05 Mar" two.
    t.day = r.IsDigit(1) ? r.Digits(2) : r.Digits(1);
    if (t.day < 0)
        return 0;
    r.SkipBlanks();
    t.month = ReadMonth(r);
    if (t.month == 0)
        return 0;
    r.Skip(3);
    r.SkipBlanks();
    t.year = ReadYear(r, currentYear);
    if (t.year < 0)
        return 0;
    r.SkipBlanks();
    // Hours need both digits: "9:05" gives 0.
    t.hour = r.Digits(2);
    if (t.hour < 0 || r.Peek() != ':')
        return 0;
    r.Skip(1);
    t.minute = r.Digits(2);
    if (t.minute < 0)
        return 0;
    const bool seconds = r.Peek() == ':';
    r.Skip(1);
    if (seconds) {
        t.second = r.Digits(2);
        if (t.second < 0)
            return 0;
    }
    FileTime written = 0;
    // So far only digits were tested, not ranges, so a failed conversion must end the parse here.
    if (!CalendarTimeToFileTime(t, written))
        return 0;
    r.SkipBlanks();
    int offset = 0;
    if (!ReadZone(r, offset))
        return written;
    // For "-0500" the offset is -300, so 840 minutes are added and 10:20 becomes 00:20 the next
    // day. The factors are widened first so that the product is formed in 64 bits.
    const int64_t shift = static_cast<int64_t>(kServiceZoneMinutes - offset) * static_cast<int64_t>(FILETIME_UNITS_PER_MINUTE);
    // The shift is negative only for zones east of UTC+9, such as -60 minutes for "+1000"; a time
    // too early to take it gives 0.
    if (shift < 0 && written < static_cast<FileTime>(-shift))
        return 0;
    return static_cast<FileTime>(static_cast<int64_t>(written) + shift);
}

// The clock serves only to place two-digit years, yet if it cannot be converted even a date with a
// full year gives 0.
FileTime ParseMailDate(std::string_view text)
{
    CalendarTime now;
    if (!FileTimeToCalendarTime(GetLocalFileTime(), now))
        return 0;
    return ParseMailDate(text, now.year);
}
