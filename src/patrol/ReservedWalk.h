#pragma once
// The walk over a list's reserved entries that the mail procedures share: from
// the list's first reserved index while the status word is 0, an entry passed
// over once only loses that flag, and every other entry goes to the caller's
// step, which ends the walk by answering false.

#include "store/HostSessionBlock.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

template <class Step>
void ForEachReservedEntry(CItemArray& list, const HostSessionBlock& block, Step step)
{
    const int32_t first = list.m_nFirstReserved;
    for (int32_t i = first < 1 ? (first == -1 ? list.GetCount() : 1) : first;
         i < list.GetCount() && block.GetStatus() == PATROL_OK; ++i) {
        CItem& entry = *list.GetItem(i);
        if ((entry.m_dwFlags & ITEM_SKIP_ONCE) != 0) {
            list.SetItemFlags(i, 0, ITEM_SKIP_ONCE);
            list.m_bModified = 1;
            continue;
        }
        if (!step(i, entry))
            break;
    }
}
