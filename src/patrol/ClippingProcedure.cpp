#include "patrol/ClippingProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"

void CClippingProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    uint32_t flags = 0;
    int32_t priority = 0;
    patrol.GetPatrolPriority(cursor, flags, priority, false);
    if (patrol.PriorityPasses(priority))
        patrol.PassOverPlace(cursor);  // the folder list
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t service = cursor.m_nIndex;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(service);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        patrol.SetCursor(child, i);
        patrol.GetPatrolPriority(child, flags, priority, false);
        const bool passes = patrol.PriorityPasses(priority);
        const bool reserved = patrol.HasReservations(child);
        if (!passes && !reserved)
            continue;
        if (!reserved && child.m_pItem->m_nNew == 0)
            continue;  // nothing new in the folder
        patrol.PassOverPlace(child);  // its titles and articles
    }
    patrol.SetCursor(cursor, service);
}
