#pragma once
// A file time from its calendar fields, for tests that need a known time.

#include "platform/FileTime.h"

#include <gtest/gtest.h>

inline FileTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    CalendarTime c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    FileTime t = 0;
    EXPECT_TRUE(CalendarTimeToFileTime(c, t)) << y << "-" << mo << "-" << d;
    return t;
}
