#pragma once
// The date of an Internet mail header ("Tue, 5 Mar 2024 09:15:00 +0000").

#include "platform/FileTime.h"

#include <string_view>

// The time the date names, moved to +0900, the zone of the service whose own
// dates the store holds as they are written; 0 when the text does not read as
// a date. A zone the text does not give, or names unknown, leaves the time as
// written.
FileTime ParseMailDate(std::string_view text);
// The same, with the year that two-digit years are placed by.
FileTime ParseMailDate(std::string_view text, int currentYear);
