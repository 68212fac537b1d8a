#include "patrol/BoardProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

#include <cstring>

void CBoardProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (cursor.m_pItem->m_nKind != KIND_BOARD) {
        patrol.PassOverPlace(cursor);  // TODO: the board procedure
        return;
    }
    // Only boards found by exploring carry a "~U" code; the others belong to the
    // procedure of their forum.
    if (std::strncmp(cursor.m_pItem->m_szCode, "~U", 2) != 0)
        return;
    const bool due = patrol.IsPriorityDue(cursor);
    if (patrol.HasReservations(cursor) || due)
        patrol.PassOverPlace(cursor);
}
