#include "patrol/MailToIdProcedure.h"

#include "patrol/AutoPatrol.h"

void CMailToIdProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const bool reserved = patrol.HasReservations(cursor);  // the owner's maintenance texts
    if (patrol.IsPriorityDue(cursor) || reserved)
        patrol.PassOverPlace(cursor);
}
