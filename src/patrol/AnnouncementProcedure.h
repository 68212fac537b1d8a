#pragma once
// Announcements (kind 4, in a forum or found by exploring), run without a
// priority test of the walk: when due or reserved, the reserved deletions and
// posts, then the host's title list kept in the place's list and the texts of
// the entries reserved for reading.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

// The three listing layouts of announcements: the title's column and whether
// a date stands in column 6.
enum class AnnouncementLayout { Dated = 0, DatedWide = 1, Undated = 2 };

class CAnnouncementProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    // True when the list was read: the patrol stands at the area's prompt.
    bool ListAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options);
    // Merges the listing in text, whose header starts at position, into the
    // place's list; also for a listing another step captured. False without
    // the list.
    static bool ParseAnnouncementList(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options,
                                      const std::string& text, size_t position, AnnouncementLayout layout);
    // The layout of the listing in text and where its header starts; false
    // when text holds none.
    static bool FindAnnouncementLayout(const std::string& text, AnnouncementLayout& layout, size_t& position);

    void ReadAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor);
    void DeleteAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor);
    void PostAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor);
};
