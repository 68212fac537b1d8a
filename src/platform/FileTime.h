#pragma once
// Times are 64-bit counts of 100 ns since 1 January 1601 holding local time, in
// the layout of the stored files (low 32 bits first); 0 means no time.

#include <cstdint>

using FileTime = uint64_t;

inline constexpr FileTime FILETIME_UNITS_PER_SECOND = 10'000'000ull;
inline constexpr FileTime FILETIME_UNITS_PER_MINUTE = 60 * FILETIME_UNITS_PER_SECOND;
inline constexpr FileTime FILETIME_UNITS_PER_DAY = 86'400 * FILETIME_UNITS_PER_SECOND;

inline uint32_t FileTimeLow(FileTime t) { return static_cast<uint32_t>(t); }
inline uint32_t FileTimeHigh(FileTime t) { return static_cast<uint32_t>(t >> 32); }
inline FileTime MakeFileTime(uint32_t low, uint32_t high) { return (static_cast<FileTime>(high) << 32) | low; }

// The calendar fields of a file time, as the clock and the date texts use them.
// The fields are those of the local time the file time holds; no time zone is
// applied in either direction.
struct CalendarTime {
    int year = 0;       // 1601 to 30827
    int month = 0;      // 1 to 12
    int dayOfWeek = 0;  // 0 Sunday to 6 Saturday; ignored when making a file time
    int day = 0;        // 1 to the length of the month
    int hour = 0;       // 0 to 23
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// Fails for a field out of range (month 13, 30 February, hour 24, second 60 ...).
bool CalendarTimeToFileTime(const CalendarTime& fields, FileTime& out);
// Fails for times from 2^63 units on, which no calendar field can hold.
bool FileTimeToCalendarTime(FileTime t, CalendarTime& out);
// The local wall clock now, through the C library's zone data (TZ); the offset
// from universal time in force at this moment, summer time included, is applied.
FileTime GetLocalClockFileTime();
