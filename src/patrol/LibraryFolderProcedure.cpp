#include "patrol/LibraryFolderProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

void CLibraryFolderProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    // The owner's maintenance texts and the library list (later procedures).
    const bool reserved = patrol.HasReservations(cursor);
    if (patrol.IsPriorityDue(cursor) || reserved)
        patrol.PassOverPlace(cursor);
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t folder = cursor.m_nIndex;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(folder);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        if (tree->GetKind(i) != KIND_LIBRARY)
            continue;
        patrol.SetCursor(child, i);
        if (patrol.IsPriorityDue(child) || patrol.HasReservations(child))
            patrol.PassOverPlace(child);  // the file list and the library reservations
    }
    patrol.SetCursor(cursor, folder);
}
