#pragma once
// Weekly notices (kind 13): the host's list of this week's notices kept in the
// place's list, new ones reserved for reading when the place is due, and the
// reserved ones read into the place's body file; at login when the banner
// announces new notices, else when an unread notice is due or the place holds
// reservations.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

// A weekly-notice place with unread notices (set when a list was read at login).
inline constexpr uint32_t WEEKLY_UNREAD = 0x10000000;

class CWeeklyNoticesProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    // The banner announced new notices and the host shows their list: true when
    // this step also set the terminal options and read the notices.
    bool WeeklyNoticesAtLogin(CAutoPatrol& patrol, ItemCursor& cursor);
    // Reads the list the host shows; with reserve, new and not yet read notices
    // are reserved. True when the list was read to its end.
    bool ListWeeklyNotices(CAutoPatrol& patrol, ItemCursor& cursor, bool reserve);
    void ReadWeeklyNotices(CAutoPatrol& patrol, ItemCursor& cursor);

    // A list line as the host sent it: the number in columns 1 and 2, the title
    // from column 5. False for a line that ends the list.
    static bool ParseNoticeLine(const std::string& line, int32_t& number, std::string& title);

private:
    void StoreListed(CAutoPatrol& patrol, class CItemArray& list, int32_t number, const std::string& title,
                     bool reserve);
};
