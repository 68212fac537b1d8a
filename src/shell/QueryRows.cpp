/*
 * Finds the results of a search again in the document as it is now, and turns them into rows,
 * texts, an order and marks. A result is a pair of unique ids, place and entry: the place is
 * looked up in the tree, its list loaded, and the entry looked up there. LoadContentsByIndex hands
 * out a list that stays held until ReleaseContents, so each load here is paired with a release, by
 * the caller where FindQueryTarget succeeds. Rows copy what they show and stay usable after their
 * list is given back.
 */
#include "shell/QueryRows.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "platform/Cp932.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

// Limits in Shift-JIS bytes, not characters: 63 bytes hold at most 31 two-byte characters.
constexpr size_t kTitleBytes = 63;
constexpr size_t kHandleBytes = 39;
constexpr size_t kPlaceBytes = 63;

std::string Cut(const char* text, size_t limit)
{
    const std::string_view s(text);
    return std::string(s.substr(0, Cp932CutLength(s, limit)));
}

// What the subject tree shows of the entry.
int OverlayOf(CItemArray& list, int32_t index)
{
    // A mark hides the other states. Unmarked, an entry new by patrol gives 4 when unread and 2
    // when read; other entries give 1 and 0.
    if (list.IsMarked(index))
        return 3;
    const bool unread = list.HasUnread(index);
    if (list.IsNewByPatrol(index))
        return unread ? 4 : 2;
    return unread ? 1 : 0;
}

const std::pair<int32_t, int32_t>* ResultAt(const CKavDoc& doc, int32_t result)
{
    // The pointer goes into the document's result array and holds only until that array changes.
    return result >= 0 && static_cast<size_t>(result) < doc.m_arrSearchResults.size()
               ? &doc.m_arrSearchResults[static_cast<size_t>(result)]
               : nullptr;
}

// The row of a result whose place list is at hand (none: the place is gone or
// has no list).
QueryRow RowOf(CKavDoc& doc, int32_t result, int32_t place, CItemArray* list)
{
    QueryRow row;
    row.result = result;
    // The row starts out as that of a vanished entry, with dashes and found false, and is returned
    // like this when the list, the result or the entry is missing.
    row.title = row.handle = row.place = "-";
    const auto* pair = ResultAt(doc, result);
    const int32_t entry = list && pair ? list->FindByUniqueID(static_cast<uint32_t>(pair->second)) : -1;
    if (entry < 0)
        return row;
    const CItem& item = *list->GetItem(entry);
    row.found = true;
    row.title = Cut(item.m_szTitle, kTitleBytes);
    row.handle = Cut(item.m_szName, kHandleBytes);
    row.number = item.m_nNumber;
    row.time = item.m_ftTime;
    // Entry 0 is the list header and counts as a folder even without children.
    row.folder = entry == 0 || list->GetFirstChild(entry) >= 0;
    row.overlay = OverlayOf(*list, entry);
    row.place = Cut(doc.GetItemName(place), kPlaceBytes);
    return row;
}

void AnnounceMark(CKavDoc& doc, CItemArray& list, int32_t entry)
{
    // The hint lives on the stack, so it can be used only while UpdateAllViews runs.
    CUpdateHint hint(list.GetOwner(), entry, 0);
    doc.UpdateAllViews(nullptr, HINT_ITEM_STATE, &hint);
}

}  // namespace

bool FindQueryTarget(CKavDoc& doc, int32_t result, QueryTarget& target)
{
    // On failure list is null and entry -1, but place may still be set when only the entry is
    // gone, so go by the return value.
    target = {};
    const auto* pair = ResultAt(doc, result);
    if (pair == nullptr)
        return false;
    target.place = doc.GetPlaceTree()->FindByUniqueID(static_cast<uint32_t>(pair->first));
    target.list = target.place >= 0 ? doc.LoadContentsByIndex(target.place, false) : nullptr;
    target.entry = target.list ? target.list->FindByUniqueID(static_cast<uint32_t>(pair->second)) : -1;
    if (target.entry >= 0)
        return true;
    // The place exists but the entry does not: the hold is given back here, since a caller that
    // gets false does not release.
    if (target.list)
        doc.ReleaseContents(target.list);
    target.list = nullptr;
    return false;
}

std::vector<QueryRow> MakeQueryRows(CKavDoc& doc, bool invert)
{
    std::vector<QueryRow> rows;
    rows.reserve(doc.m_arrSearchResults.size());
    // Results of one place come in runs: its list is taken once per run.
    int32_t placeUid = 0;
    int32_t place = -1;
    CItemArray* list = nullptr;
    for (int32_t r = 0; r < static_cast<int32_t>(doc.m_arrSearchResults.size()); ++r) {
        const auto& pair = doc.m_arrSearchResults[static_cast<size_t>(r)];
        // The test for r == 0 matters because placeUid starts at 0, which could equal the first
        // result's id. Places 5, 5, 9, 5 look up their list three times, the last because a new
        // run begins.
        if (r == 0 || pair.first != placeUid) {
            if (list)
                doc.ReleaseContents(list);
            placeUid = pair.first;
            place = doc.GetPlaceTree()->FindByUniqueID(static_cast<uint32_t>(placeUid));
            list = place >= 0 ? doc.LoadContentsByIndex(place, false) : nullptr;
        }
        if (invert && list) {
            const int32_t entry = list->FindByUniqueID(static_cast<uint32_t>(pair.second));
            // Leaves out the list header (0) and a missing entry (-1). Toggling comes before
            // RowOf, so the row's overlay already shows the new mark.
            if (entry > 0) {
                list->ToggleMark(entry);
                AnnounceMark(doc, *list, entry);
            }
        }
        rows.push_back(RowOf(doc, r, place, list));
    }
    // The loop releases a list only when the next run begins, so the last one is still held.
    if (list)
        doc.ReleaseContents(list);
    return rows;
}

QueryRow MakeQueryRow(CKavDoc& doc, int32_t result)
{
    QueryTarget target;
    // Gives the row of dashes, but with its result index kept, so that the row can still be traced
    // to its result.
    if (!FindQueryTarget(doc, result, target))
        return RowOf(doc, result, -1, nullptr);
    QueryRow row = RowOf(doc, result, target.place, target.list);
    doc.ReleaseContents(target.list);
    return row;
}

std::vector<int32_t> SortQueryRows(const std::vector<QueryRow>& rows, int column)
{
    // Indexes are sorted and the rows stay in place. Numbers {7, 2, 7} give {1, 0, 2}: the two
    // sevens keep the order of their results.
    std::vector<int32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [column](const QueryRow& a, const QueryRow& b) {
        switch (column) {
        case QUERY_COLUMN_TITLE: return std::strcmp(a.title.c_str(), b.title.c_str());
        case QUERY_COLUMN_HANDLE: return std::strcmp(a.handle.c_str(), b.handle.c_str());
        case QUERY_COLUMN_PLACE: return std::strcmp(a.place.c_str(), b.place.c_str());
        case QUERY_COLUMN_TIME: return a.time < b.time ? -1 : a.time > b.time ? 1 : 0;
        case QUERY_COLUMN_NUMBER: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        // Registration order has no key of its own: all rows tie, and the comparison of result
        // indexes below decides.
        default: return 0;
        }
    };
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int c = key(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]);
        return c != 0 ? c < 0 : rows[static_cast<size_t>(a)].result < rows[static_cast<size_t>(b)].result;
    });
    return order;
}

std::string QueryRowText(const QueryRow& row, int column)
{
    switch (column) {
    case QUERY_COLUMN_TITLE: return row.title;
    case QUERY_COLUMN_HANDLE: return row.handle;
    case QUERY_COLUMN_TIME: return FormatFileTimeString(FFT_DATE, row.time);
    // Rows of vanished entries keep number 0 and show a dash.
    case QUERY_COLUMN_NUMBER: return row.number >= 1 ? std::to_string(row.number) : "-";
    case QUERY_COLUMN_PLACE: return row.place;
    default: return {};
    }
}

std::string QueryRowLine(const QueryRow& row)
{
    std::string line;
    for (int c = 0; c < QUERY_COLUMN_COUNT; ++c) {
        if (c > 0)
            line += '\t';
        line += QueryRowText(row, c);
    }
    // At most 3999 bytes, which leaves one of the block's 4000 for the end byte.
    return line.substr(0, Cp932CutLength(line, QUERY_COPY_BLOCK_BYTES - 1));
}

bool IsQueryResultMarkable(CKavDoc& doc, int32_t result, bool* marked)
{
    QueryTarget target;
    if (!FindQueryTarget(doc, result, target))
        return false;
    const bool markable = target.entry > 0;
    // Written only when the entry was found, so a caller that reads it regardless has to
    // initialise it.
    if (marked)
        *marked = markable && target.list->IsMarked(target.entry);
    doc.ReleaseContents(target.list);
    return markable;
}

bool ToggleQueryMark(CKavDoc& doc, int32_t result)
{
    QueryTarget target;
    if (!FindQueryTarget(doc, result, target))
        return false;
    const bool markable = target.entry > 0;
    // The header at entry 0 is found but not toggled, and the result is false just as for a
    // vanished entry. The list must stay held until the views have been told.
    if (markable) {
        target.list->ToggleMark(target.entry);
        AnnounceMark(doc, *target.list, target.entry);
    }
    doc.ReleaseContents(target.list);
    return markable;
}
