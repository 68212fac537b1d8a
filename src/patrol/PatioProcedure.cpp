/*
 * Queues a patio's tree index instead of visiting it now.
 */
#include "patrol/PatioProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"

void CPatioProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.m_listDeferred.push_back(cursor.m_nIndex);
}
