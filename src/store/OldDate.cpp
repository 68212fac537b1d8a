/*
 * Converts a fractional day count into a FileTime by splitting it into whole days and whole
 * seconds.
 */
#include "store/OldDate.h"

#include <cmath>

namespace {
constexpr double MAX_OLD_DATE = 2958465.0;  // 31 December 9999
constexpr int64_t DAYS_1601_TO_1899_12_30 = 109205;
constexpr double SECONDS_PER_DAY = 86400.0;
}  // namespace

FileTime OldDateToFileTime(double date, int32_t status)
{
    // The negated comparison also refuses a NaN.
    if (status != 0 || !(date > 0.0) || date > MAX_OLD_DATE)
        return 0;
    // Rounding before the split lets a carry reach the day: 1.999999 becomes day 2, second 0.
    const double rounded = date + 0.5 / SECONDS_PER_DAY;
    const double wholeDays = std::floor(rounded);
    int64_t seconds = static_cast<int64_t>((rounded - wholeDays) * SECONDS_PER_DAY);
    if (seconds >= 86400)
        seconds = 86399;
    const int64_t days = static_cast<int64_t>(wholeDays) + DAYS_1601_TO_1899_12_30;
    return static_cast<FileTime>(days) * FILETIME_UNITS_PER_DAY +
           static_cast<FileTime>(seconds) * FILETIME_UNITS_PER_SECOND;
}
