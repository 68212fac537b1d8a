#pragma once
// Times as the store keeps them: file times holding local time, read from the
// host's date texts, made from the clock, shifted, compared in days and formatted
// for display. Nothing here converts between local and universal time: a time read
// from a host text or the local clock is kept as it stands.
//
// The display forms are those of the Japanese locale: short date "yyyy/MM/dd",
// long date "yyyy年M月d日", time "H:mm:ss". Texts are Shift-JIS bytes.

#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Flags of ParseDateTime and ParseDate.
inline constexpr uint32_t PDT_DATE_ONLY = 0x2;  // a time after the date is not read
inline constexpr uint32_t PDT_NO_YEAR = 0x100;  // the text starts with the month

// Styles of FormatFileTime.
enum : int {
    FFT_DATE_TIME = 0,        // short date, blank, time with seconds
    FFT_TIME = 1,             // time (format text: a time picture or "標準")
    FFT_DATE = 2,             // date (format text: a date picture or a standard form's name)
    FFT_DATE_TIME_SHORT = 10, // short date, blank, time without seconds
    FFT_MONTH_DAY = 11,       // "MM/dd"
    FFT_YYMMDD = 12,          // six digits
};

inline constexpr size_t FORMAT_FILETIME_BUFFER = 256;

inline FileTime ZeroFileTime() { return 0; }
inline bool IsFileTimeSet(FileTime t) { return t != 0; }
FileTime GetLocalFileTime();

FileTime AddDays(FileTime t, int32_t days);
FileTime SubtractDays(FileTime t, int32_t days);
FileTime SubtractMinutes(FileTime t, int32_t minutes);
// Whole days from b to a, truncated toward zero; negative when a is earlier.
int32_t DaysBetweenFileTimes(FileTime a, FileTime b);

// The host's numeric date-time form "[y]y/m/dd H:mm[:ss]" or "yyyy/m/dd ..."; 0 when
// the text does not match or names no real time. Two-digit years fall in the
// hundred years that end four years after the current one. The overload with now
// takes the current year and month from that time instead of the clock.
FileTime ParseDateTime(std::string_view text, uint32_t flags);
FileTime ParseDateTime(std::string_view text, uint32_t flags, FileTime now);

// A date as a person types it: "yyyy/m/d", "yy/m/d", "m/d" (this year), with "-"
// or "." in place of "/", or "yyyy年m月d日", optionally followed by a time "H:mm" or
// "H:mm:ss" with AM/PM or 午前/午後. Flag PDT_DATE_ONLY drops the time; with
// PDT_NO_YEAR the year becomes the current one, or the one before when the month
// is later than the current month. 0 when the text is no date.
FileTime ParseDate(std::string_view text, uint32_t flags);
FileTime ParseDate(std::string_view text, uint32_t flags, FileTime now);

// An automation date (days since 30 December 1899, the fraction the time of day),
// rounded to the second; 0 unless status is 0 and the date lies after day 0 and
// within the years 100 to 9999.
FileTime OleDateToFileTime(double date, int32_t status);

// Fills buffer (FORMAT_FILETIME_BUFFER bytes) by style; true when the text is not
// empty. A time of 0, one past the calendar, or a text that would not fit gives
// an empty text.
bool FormatFileTime(char* buffer, int style, FileTime t, const char* format = nullptr);
std::string FormatFileTimeString(int style, FileTime t, const char* format = nullptr);
// The short date, kept from the last call on this thread when the day is the same
// (list drawing asks for one day again and again). False and an empty text for a
// time below one day.
bool FormatFileDate(char* buffer, FileTime t);
