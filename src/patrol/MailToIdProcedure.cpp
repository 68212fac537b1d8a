/*
 * Runs one mail-to-ID place: owner texts go out whenever reservations exist, and the mail only
 * when the priority is due.
 */
#include "patrol/MailToIdProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/MailSendPlace.h"
#include "patrol/OwnerSteps.h"

void CMailToIdProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.HasReservations(cursor))
        SendMaintenanceTexts(patrol, cursor);  // the keeper's guide of the mail-to-SYSOP menu
    if (patrol.IsPriorityDue(cursor))
        CMailSendPlace(patrol).DoMailSendPlace(cursor);
}
