/*
 * Decides from its arguments alone; changes are only reported to the caller.
 */
#include "patrol/PatrolPriority.h"

PatrolPriorityDecision DecidePatrolPriority(int32_t nReserve, bool bPassOver, const ReserveDefinitionInfo* pDef,
                                            bool bPeek)
{
    PatrolPriorityDecision d;
    // Neither 0 nor -1 names a definition, so the priority stays 999 and no change is requested.
    if (nReserve == 0 || nReserve == -1)
        return d;
    if (bPassOver) {
        // Passed over this once; the next patrol takes it again.
        d.bClearPassOver = !bPeek;
        return d;
    }
    if (!pDef)
        return d;
    d.nFlags = pDef->nOptionFlags;
    d.nPriority = pDef->nPriority;
    d.bForgetReserve = !bPeek && (pDef->nOptionFlags & RSV_ONCE) != 0;
    return d;
}
