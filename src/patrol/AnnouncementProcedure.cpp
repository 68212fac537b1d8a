#include "patrol/AnnouncementProcedure.h"

#include "patrol/AutoPatrol.h"

void CAnnouncementProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.PassOverPlace(cursor);  // TODO: the announcements procedure
}
