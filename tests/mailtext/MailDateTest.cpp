/*
 * Checks ParseMailDate twice: against Python's email.utils for whole header dates, and against a
 * fixed table for short years, odd zones and failures. Format turns each result into text, so a
 * failed parse is compared as the word "none" like any other answer. The first test asks Python
 * about all its dates in one script and matches the printed lines to the dates by their order.
 */
#include "mailtext/MailDate.h"

#include "common/RunPython.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

std::string Format(FileTime t)
{
    CalendarTime c;
    if (t == 0 || !FileTimeToCalendarTime(t, c))
        return "none";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buf;
}

}  // namespace

// Dates with a zone are moved to +0900, the zone of the service's own dates;
// Python's email.utils reads the same fields and offsets.
TEST(MailDate, ReadsHeaderDatesAsPythonDoes)
{
    const std::vector<std::string> dates = {
        "Tue, 5 Mar 2024 09:15:00 +0900", "Tue, 05 Mar 2024 09:15:00 +0000", "5 Mar 2024 23:59:59 -0500",
        "Sun, 31 Dec 2023 20:00:00 GMT",  "Mon, 1 Jan 2024 01:02 PST",       "Wed, 29 Feb 2024 12:00:00 +0530",
        "Fri, 1 Mar 2024 00:30:00 EDT",
    };
    // For "5 Mar 2024 23:59:59 -0500" t[9] is -18000, so taking it off gives 04:59:59 on the 6th
    // in UTC, and nine hours more give 2024-03-06 13:59:59.
    std::string script = "import email.utils, datetime\n";
    for (const std::string& d : dates)
        script += "t = email.utils.parsedate_tz(\"" + d +
                  "\")\n"
                  "w = datetime.datetime(*t[:6]) - datetime.timedelta(seconds=t[9]) + datetime.timedelta(hours=9)\n"
                  "print(w.strftime(\"%Y-%m-%d %H:%M:%S\"))\n";
    const auto out = RunPython(script);
    ASSERT_TRUE(out) << "python3 is needed";
    std::istringstream lines(*out);
    for (const std::string& d : dates) {
        // A line missing from the output leaves this empty, which Format never returns, so the
        // comparison fails.
        std::string want;
        std::getline(lines, want);
        EXPECT_EQ(Format(ParseMailDate(d, 2024)), want) << d;
    }
}

TEST(MailDate, TwoDigitYearsZonesAndFailures)
{
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"5 Mar 24 09:15:00 +0900", "2024-03-05 09:15:00"},
        {"5 Mar 44 09:15:00 +0900", "1944-03-05 09:15:00"},  // twenty years ahead or more: the century before
        {"5 Mar 43 09:15:00 +0900", "2043-03-05 09:15:00"},
        {"5 Mar 2024 09:15:00 XYZ", "2024-03-05 09:15:00"},  // unknown zone: as written
        {"5 Mar 2024 09:15:00 +09", "2024-03-05 09:15:00"},  // a cut-off offset: as written
        {"5 Mar 2024 09:15", "2024-03-05 09:15:00"},
        {"Mar 5 2024 09:15:00", "none"},
        {"5 March 2024", "none"},
        {"5 Mar 202 09:15", "none"},
        {"5 Mar 2024 9:15", "none"},
        {"", "none"},
    };
    // Two-digit years are measured from 2024: 43 is 19 years ahead and stays 2043, 44 is 20 ahead
    // and becomes 1944.
    for (const Case& c : cases)
        EXPECT_EQ(Format(ParseMailDate(c.text, 2024)), c.want) << c.text;
}
