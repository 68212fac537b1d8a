/*
 * Visits one library folder of the place tree: folder-level texts and the library list come first,
 * then the libraries among its children in sibling order. One CLibraryProcedure serves them
 * through a reused child cursor. The walk ends as soon as the session status is no longer
 * PATROL_OK, and the caller's cursor is then set back to the folder.
 */
#include "patrol/LibraryFolderProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/LibraryProcedure.h"
#include "patrol/OwnerSteps.h"
#include "patrol/PlaceLists.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

void CLibraryFolderProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    if (patrol.m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem || !tree)
        return;
    const int32_t folder = cursor.m_nIndex;
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(folder) : -1;
    const bool owner = forum >= 0 && (tree->GetFlags(forum) & FORUM_MAINTAINED) != 0;
    if (patrol.HasReservations(cursor))
        SendMaintenanceTexts(patrol, cursor);
    if (patrol.IsPriorityDue(cursor))
        CPlaceLists(patrol).RefreshLibraryList(cursor);
    CLibraryProcedure library(patrol);
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(folder);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        if (tree->GetKind(i) != KIND_LIBRARY)
            continue;
        patrol.SetCursor(child, i);
        if (patrol.m_pDoc)
            patrol.m_pDoc->ResolvePatrolCursor(child);
        uint32_t flags = 0;
        int32_t priority = 0;
        patrol.GetPatrolPriority(child, flags, priority, false);
        // A library that is due is listed first, so newly found files are stored before its
        // reservations are worked. One that is not due but holds reservations skips the listing.
        if (patrol.PriorityPasses(priority)) {
            library.ListLibrary(child, flags, owner);
            library.DoLibraryReservations(child);
        } else if (patrol.HasReservations(child)) {
            library.DoLibraryReservations(child);
        }
    }
    patrol.SetCursor(cursor, folder);
    if (patrol.m_pDoc)
        patrol.m_pDoc->ResolvePatrolCursor(cursor);
}
