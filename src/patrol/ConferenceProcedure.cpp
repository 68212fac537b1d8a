#include "patrol/ConferenceProcedure.h"

#include "patrol/AutoPatrol.h"

void CConferenceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.PassOverPlace(cursor);  // TODO: the forum and patio procedure
}
