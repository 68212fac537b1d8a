#pragma once
// The member's query over the stored messages: the kinds it can be limited
// to, the date ranges of its modes and the text match of one entry. The
// document runs the search itself (KavDocQuery.cpp); the query sheet and the
// result window are the shell's.

#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CItem;

inline constexpr int32_t QUERY_KIND_COUNT = 16;
// The search stops at the first place that begins with this many results.
inline constexpr size_t QUERY_RESULT_LIMIT = 1000;
inline constexpr size_t QUERY_RECENT_MAX = 64;
inline constexpr size_t QUERY_TEXT_MAX_CHARS = 60;
inline constexpr int32_t QUERY_SPAN_MIN = 1;
inline constexpr int32_t QUERY_SPAN_MAX = 999;

// The three switches of the query, as the document keeps them in
// m_bSearchOptions.
inline constexpr size_t QUERY_OPTION_SUBFOLDERS = 0;
inline constexpr size_t QUERY_OPTION_SUBJECTS_ONLY = 1;
inline constexpr size_t QUERY_OPTION_MATCH_CASE = 2;

enum QueryDateMode : int32_t {
    QUERY_DATE_ALL = 0,
    QUERY_DATE_RANGE = 1,
    QUERY_DATE_MONTHS = 2,
    QUERY_DATE_DAYS = 3,
};

// What CKavDoc::RunQuery ends with.
enum QueryOutcome : int {
    QUERY_STOPPED = 0,   // by the member
    QUERY_FINISHED = 1,
    QUERY_AT_LIMIT = 2,  // QUERY_RESULT_LIMIT reached
    QUERY_NONE_FOUND = -1,
};

// The kind list's text (Shift-JIS) of an index; an index outside it is the first.
std::string QueryKindText(int32_t kind);
// The place kind that a place filter keeps (kinds 6 to 14), or -1 for the
// kinds that filter entries or nothing.
int32_t QueryPlaceKind(int32_t kind);
// Whether the entry passes the kind's entry filter (every entry passes a place
// filter or kind 0).
bool QueryEntryKindPasses(const CItem& entry, int32_t kind);

// The stored kind as the sheet and the search use it: -1 (never chosen) and
// anything outside the list are the first kind.
inline int32_t NormalisedQueryKind(int32_t kind)
{
    return kind >= 0 && kind < QUERY_KIND_COUNT ? kind : 0;
}

// The times an entry's time must lie within: from is the lowest allowed (0:
// none) and to the highest (0: none).
struct QueryDateRange {
    FileTime from = 0;
    FileTime to = 0;
};
// The range of a date mode at the time now. Mode 1 takes the stored days, the
// whole "to" day included; modes 2 and 3 reach back from now.
QueryDateRange MakeQueryDateRange(int32_t mode, FileTime from, FileTime to, int32_t months, int32_t days,
                                  FileTime now);
// The time moved back by whole months, the day kept; a day that the month
// does not have becomes its last day. 0 when the result lies before the calendar.
FileTime SubtractMonths(FileTime t, int32_t months);

// Whether the text holds the query, starting on a character boundary; without
// match case the single-byte letters of both are compared in upper case
// (double-byte characters, full-width letters too, as they are).
bool QueryTextContains(std::string_view text, std::string_view query, bool matchCase);
