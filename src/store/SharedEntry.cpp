#include "store/SharedEntry.h"

#include "framework/UiThreadCall.h"
#include "store/ItemArray.h"

void ChangeSharedEntry(CItemArray& list, int32_t index, const std::function<void(CItem&)>& change)
{
    const auto apply = [&] {
        CSingleLock lock(list.GetArrayLock());
        if (CItem* entry = list.GetItem(index)) {
            change(*entry);
            list.m_bModified = 1;
        }
    };
    // A closing main window runs nothing more: no view reads the list then.
    if (!RunOnUiThread(apply))
        apply();
}
