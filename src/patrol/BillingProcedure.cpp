#include "patrol/BillingProcedure.h"

#include "patrol/AutoPatrol.h"

void CBillingProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.IsPriorityDue(cursor))
        patrol.PassOverPlace(cursor);
}
