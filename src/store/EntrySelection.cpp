/*
 * Tests the entries one by one under the array lock and returns the indexes that the mode picks,
 * in ascending order.
 */
#include "store/ItemArray.h"

#include "store/ItemKinds.h"
#include "store/TrashOperation.h"

namespace {

constexpr int64_t FILETIME_PER_DAY = 864000000000LL;  // 100-ns units

}  // namespace

std::vector<int32_t> CItemArray::SelectEntries(int32_t mode, bool thread, int32_t index, int32_t days,
                                               FileTime now) const
{
    CSingleLock lock(m_arrayLock);
    // With days 7 the threshold is now minus 7 * 864000000000; an entry stamped exactly then is
    // not yet older.
    const FileTime threshold = now - static_cast<FileTime>(days) * FILETIME_PER_DAY;
    auto chosen = [&](int32_t i) {
        const CItem& it = *Item(static_cast<size_t>(i));
        switch (mode) {
        case SELECT_ALL:
            return true;
        case SELECT_MARKED:
            return (it.m_dwFlags & ITEM_MARKED) != 0 || (thread && IsInMarkedThread(i));
        case SELECT_ONE:
            return i == index || (thread && IsDescendantOf(i, index));
        case SELECT_OLDER:
            return it.m_ftTime < threshold;
        case SELECT_OLDER_UNMARKED:
            // With thread set, an unmarked entry is also spared when IsInMarkedThread holds for
            // it.
            return it.m_ftTime < threshold && (it.m_dwFlags & ITEM_MARKED) == 0 && !(thread && IsInMarkedThread(i));
        default:
            return false;
        }
    };
    std::vector<int32_t> selection;
    // Starts at 1, so index 0 is never selected, even by SELECT_ALL.
    for (int32_t i = 1; IsIndex(i); ++i)
        if (chosen(i))
            selection.push_back(i);
    return selection;
}
