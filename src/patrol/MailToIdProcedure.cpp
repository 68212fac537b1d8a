#include "patrol/MailToIdProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/MailSendPlace.h"

void CMailToIdProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.HasReservations(cursor))
        patrol.PassOverPlace(cursor);  // the owner's maintenance texts
    if (patrol.IsPriorityDue(cursor))
        CMailSendPlace(patrol).DoMailSendPlace(cursor);
}
