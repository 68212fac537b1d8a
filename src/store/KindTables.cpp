/*
 * Translates place kinds into three separate numberings, and two of those back again. Forward
 * calls read a constant array by kind through Lookup, which answers the caller's "none" value for
 * a kind outside the array; reverse calls search the same array for the index. Kinds that share an
 * index don't survive the round trip, and negative kinds with a result of their own are dealt with
 * before an array is read.
 */
#include "store/KindTables.h"

#include <iterator>

namespace {

// Place kinds 0 to 24.
constexpr int32_t RESERVE_INDEX[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 10, 11, -1, 12, 13, 14, 15, 15, 16, 17, 18, 19, -1};
// Indexes 19 and 20 are absent because the two negative kinds below take them; array and constants
// together must fill 0 to 22.
constexpr int32_t DELETE_INDEX[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 11, 12, 13, 14, -1, 15, -1, 16, 17, 18, 21, 22, 21};
constexpr int32_t DELETE_INDEX_KIND_M4 = 19;   // kind -4
constexpr int32_t DELETE_INDEX_KIND_M15 = 20;  // kind -15
constexpr int32_t DELETE_INDEX_COUNT = 23;
constexpr int32_t RESERVE_INDEX_COUNT = 20;

constexpr int32_t LIST_IMAGE[] = {13, 12, 15, 16, 8, 14, 17, 18, 17, 2, 3, 9, 7, 8, 4, 5, 10, 21, 0, 14, 22, 23, 24, 26, 25};

template <typename Table>
int32_t Lookup(const Table& table, int32_t kind, int32_t none)
{
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(table)))
        return none;
    return table[kind];
}

}  // namespace

int32_t KindToReserveIndex(int32_t kind)
{
    // Kind -4 comes back as -4, so a caller has to test for below zero, not just for -1.
    if (kind < 0)
        return kind;
    return Lookup(RESERVE_INDEX, kind, -1);
}

int32_t ReserveIndexToKind(int32_t index)
{
    if (index < 0 || index >= RESERVE_INDEX_COUNT)
        return -1;
    // The search below would stop at kind 18, the first holder of 15.
    if (index == 15)
        return 19;  // shared with kind 18; the settings belong to kind 19
    for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(RESERVE_INDEX)); ++kind)
        if (RESERVE_INDEX[kind] == index)
            return kind;
    return -1;
}

int32_t KindToDeleteIndex(int32_t kind)
{
    if (kind == -4)
        return DELETE_INDEX_KIND_M4;
    if (kind == -15)
        return DELETE_INDEX_KIND_M15;
    return Lookup(DELETE_INDEX, kind, -1);
}

int32_t DeleteIndexToKind(int32_t index)
{
    if (index < 0 || index >= DELETE_INDEX_COUNT)
        return -1;
    if (index == DELETE_INDEX_KIND_M4)
        return -4;
    if (index == DELETE_INDEX_KIND_M15)
        return -15;
    for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(DELETE_INDEX)); ++kind)
        if (DELETE_INDEX[kind] == index)
            return kind;  // the first kind of a shared index (22 before 24)
    return -1;
}

int32_t KindToListIndex(int32_t kind)
{
    switch (kind) {
    case -4:
        return 11;
    case -24:
        return 6;
    case -30:
        return 55;
    default:
        // Kind 18 has 0 in the array too, so 0 alone doesn't show that a kind is unlisted.
        return Lookup(LIST_IMAGE, kind, 0);
    }
}

int32_t SituationImageIndex(int32_t situation)
{
    switch (situation) {
    case 0:
        return 3;
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
    case 5:
    case 6:
        return 17;
    case 7:
    case 8:
        return 13;
    case 9:
        return 18;
    case 11:
    case 12:
        return 14;
    default:
        return 0;
    }
}
