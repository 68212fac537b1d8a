#include "platform/FileTime.h"

#include <ctime>

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t EPOCH_1601_TO_1970 = 11'644'473'600;
constexpr int MIN_YEAR = 1601;
constexpr int MAX_YEAR = 30827;

// The calendar fields of a broken-down time, to the second.
CalendarTime FieldsOf(const std::tm& tm)
{
    CalendarTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.dayOfWeek = tm.tm_wday;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    return c;
}

}  // namespace

bool CalendarTimeToFileTime(const CalendarTime& c, FileTime& out)
{
    if (c.year < MIN_YEAR || c.year > MAX_YEAR || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > 31 || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 ||
        c.second > 59 || c.milliseconds < 0 || c.milliseconds > 999)
        return false;
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // The fields are local time already; timegm adds them up without any zone. It
    // also carries a day past the month's end into the next month, which the check
    // below turns into a refusal.
    const time_t secs = timegm(&tm);
    if (tm.tm_mday != c.day || tm.tm_mon != c.month - 1)
        return false;
    out = static_cast<FileTime>(static_cast<int64_t>(secs) + EPOCH_1601_TO_1970) * FILETIME_UNITS_PER_SECOND +
          static_cast<FileTime>(c.milliseconds) * (FILETIME_UNITS_PER_SECOND / 1000);
    return true;
}

bool FileTimeToCalendarTime(FileTime t, CalendarTime& out)
{
    if (t >= (1ull << 63))
        return false;
    const time_t secs = static_cast<time_t>(static_cast<int64_t>(t / FILETIME_UNITS_PER_SECOND) - EPOCH_1601_TO_1970);
    std::tm tm{};
    if (!gmtime_r(&secs, &tm))
        return false;
    out = FieldsOf(tm);
    out.milliseconds = static_cast<int>(t % FILETIME_UNITS_PER_SECOND / (FILETIME_UNITS_PER_SECOND / 1000));
    return true;
}

FileTime GetLocalClockFileTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    if (!localtime_r(&now.tv_sec, &local))
        return 0;
    CalendarTime c = FieldsOf(local);
    // A leap second shows as :60; the file time has no room for it.
    if (c.second > 59)
        c.second = 59;
    c.milliseconds = static_cast<int>(now.tv_nsec / 1'000'000);
    FileTime t = 0;
    return CalendarTimeToFileTime(c, t) ? t : 0;
}
