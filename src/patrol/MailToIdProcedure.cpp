#include "patrol/MailToIdProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/OwnerSteps.h"

void CMailToIdProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const bool reserved = patrol.HasReservations(cursor);
    if (reserved)
        SendMaintenanceTexts(patrol, cursor);  // the keeper's guide of the mail-to-SYSOP menu
    if (patrol.IsPriorityDue(cursor) || patrol.HasReservations(cursor))
        patrol.PassOverPlace(cursor);
}
