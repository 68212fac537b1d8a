#pragma once
// What one delete, move-to-trash or restore does to the entries of a list: the
// operation bits, the way the entries are chosen and the request that carries
// both to the run.

#include <cstdint>

inline constexpr int32_t APPLY_EXPORT = 1;
inline constexpr int32_t APPLY_TRASH = 2;
inline constexpr int32_t APPLY_DELETE = 4;
inline constexpr int32_t APPLY_RESTORE = 8;

inline constexpr int32_t SELECT_ALL = 0;
inline constexpr int32_t SELECT_MARKED = 1;
inline constexpr int32_t SELECT_ONE = 2;
inline constexpr int32_t SELECT_OLDER = 3;
inline constexpr int32_t SELECT_OLDER_UNMARKED = 4;

struct EntryOperation {
    int32_t m_nMode = SELECT_ONE;
    // SELECT_MARKED, SELECT_ONE: the comment subtrees go too; SELECT_OLDER_UNMARKED:
    // the entries below a marked entry are spared too.
    bool m_bThread = false;
    int32_t m_nOps = APPLY_TRASH;
    int32_t m_nIndex = 0;  // SELECT_ONE: the entry; 0 the whole list
    int32_t m_nDays = -1;  // SELECT_OLDER*: entries older than this many days
};
