#include "patrol/UnknownPlaceProcedure.h"

#include "patrol/AutoPatrol.h"

void CUnknownPlaceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.IsPriorityDue(cursor))
        patrol.PassOverPlace(cursor);
}
