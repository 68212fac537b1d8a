#pragma once
// The rows of the query result window, without any window: each result of the
// document found again by its unique ids (or shown as gone), their order by a
// column, their texts and the copied line. The window asks for them by row.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileTime.h"

class CItemArray;
class CKavDoc;

enum QueryColumn : int {
    QUERY_COLUMN_ORDER = -1,  // registration order
    QUERY_COLUMN_TITLE = 0,
    QUERY_COLUMN_HANDLE = 1,
    QUERY_COLUMN_TIME = 2,
    QUERY_COLUMN_NUMBER = 3,
    QUERY_COLUMN_PLACE = 4,
};
inline constexpr int QUERY_COLUMN_COUNT = 5;
// The copied line's block, its end byte included.
inline constexpr size_t QUERY_COPY_BLOCK_BYTES = 4000;

struct QueryRow {
    int32_t result = -1;  // the index in the document's results
    FileTime time = 0;
    int32_t number = 0;
    bool found = false;   // the entry still exists
    bool folder = false;  // the list header or an entry with comments
    int overlay = 0;      // as the subject tree marks the entry
    std::string title, handle, place;  // Shift-JIS, at most 63, 39 and 63 bytes
};

// One row per result, in result order. With invert, each entry found other than
// a list header has its mark toggled (and its views hear of it).
std::vector<QueryRow> MakeQueryRows(CKavDoc& doc, bool invert = false);
// The row of one result again (after a jump or a mark).
QueryRow MakeQueryRow(CKavDoc& doc, int32_t result);
// The rows' indexes in the order of the column, ascending (texts as bytes,
// dates by time, numbers by value; ties and registration order by result).
std::vector<int32_t> SortQueryRows(const std::vector<QueryRow>& rows, int column);
// A column's text as the list shows it.
std::string QueryRowText(const QueryRow& row, int column);
// The row as the copy gives it: the five texts separated by tabs, cut to fit
// the copy block.
std::string QueryRowLine(const QueryRow& row);

// Where a result lies now: its place's tree index and its list (a use held,
// for CKavDoc::ReleaseContents) and its index there; false when either is gone
// (the list is then given back already).
struct QueryTarget {
    int32_t place = -1;
    CItemArray* list = nullptr;
    int32_t entry = -1;
};
bool FindQueryTarget(CKavDoc& doc, int32_t result, QueryTarget& target);

// The mark of a result's entry (never a list header); false when it is gone.
bool ToggleQueryMark(CKavDoc& doc, int32_t result);
bool IsQueryResultMarkable(CKavDoc& doc, int32_t result, bool* marked = nullptr);
