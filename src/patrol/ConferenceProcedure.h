#pragma once
// A conference folder (kind 2), and each patio put off by the place walk:
// the forum and patio procedure, run without a priority test. It decides from
// the reservation definitions of the place and its rooms which rooms are
// listed, read or only posted to, and ends with one unread reading of every
// room marked for it.

#include <cstdint>

#include "patrol/PlaceProcedure.h"

// Options of a room's reservation definition: which reading the room gets.
inline constexpr uint32_t RSV_ROOM_MRE = 0x10;
inline constexpr uint32_t RSV_ROOM_RT = 0x20;
inline constexpr uint32_t RSV_ROOM_RM = 0x40;

// On a forum: the member keeps it.
inline constexpr uint32_t FORUM_MAINTAINED = 0x80000;

class CConferenceProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
    void DoConferencePlace(CAutoPatrol& patrol, ItemCursor& cursor);

private:
    // A patio's user list, when it is due (the own patio's setup steps are
    // CPatioSetup's).
    void FetchPatioUserList(CAutoPatrol& patrol, ItemCursor& cursor, int32_t listIndex);
    // The rooms of the place in order: posts, the reading they are due for and
    // their entry reservations; marks collects the rooms for the unread reading.
    bool DoRooms(CAutoPatrol& patrol, ItemCursor& cursor, bool owner, int32_t* marks);
};
