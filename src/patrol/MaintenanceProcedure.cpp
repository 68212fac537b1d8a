/*
 * Works through one maintenance node on the host: the password step first, then the node's
 * children in tree order. Lists and texts share one menu object, so both see the same state of the
 * owner menu. A priority that does not pass skips a list entirely, but for a message only the
 * fetch.
 */
#include "patrol/MaintenanceProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ForumMaintenance.h"
#include "patrol/OwnerMenu.h"
#include "patrol/OwnerTexts.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

void CMaintenanceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t node = cursor.m_nIndex;
    // A node outside any forum has nothing to maintain.
    if (!patrol.m_pDoc || patrol.m_pDoc->FindForumOf(node) < 0)
        return;
    // One owner-menu state for every step of the node.
    COwnerMenu menu(patrol);
    CForumMaintenance lists(patrol, menu);
    COwnerTexts texts(patrol, menu);
    lists.ChangeMaintenancePassword(cursor);
    uint32_t flags = 0;
    int32_t priority = 0;
    ItemCursor child;
    int32_t steps = 0;
    // A patrol status other than PATROL_OK ends the walk before the next child; the cursor is
    // still restored below.
    for (int32_t i = tree->GetFirstChild(node);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        patrol.SetCursor(child, i);
        patrol.m_pDoc->ResolvePatrolCursor(child);
        const int32_t kind = tree->GetKind(i);
        if (kind == KIND_OWNER_LIST) {
            patrol.GetPatrolPriority(child, flags, priority, false);
            if (patrol.PriorityPasses(priority))
                lists.DoMaintenanceItem(child);
        } else if (kind == KIND_OWNER_MESSAGE) {
            texts.SendMaintenanceTexts(child);  // whatever the priority
            patrol.GetPatrolPriority(child, flags, priority, false);
            if (patrol.PriorityPasses(priority))
                texts.FetchMaintenanceText(child);
        }
    }
    // The caller goes on from the node, so its cursor is set and resolved again.
    patrol.SetCursor(cursor, node);
    patrol.m_pDoc->ResolvePatrolCursor(cursor);
}
