#include "patrol/MaintenanceProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

namespace {

// The forum above a place, or -1.
int32_t FindForumOf(const CItemArray& tree, int32_t index)
{
    if (tree.GetItem(index) == nullptr)
        return -1;
    int32_t steps = 0;
    for (int32_t i = tree.GetParent(index); i > 0 && tree.WalkGoesOn(i, steps); i = tree.GetParent(i)) {
        if (tree.GetKind(i) == KIND_FORUM)
            return i;
    }
    return -1;
}

}  // namespace

void CMaintenanceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t node = cursor.m_nIndex;
    if (FindForumOf(*tree, node) < 0)
        return;
    patrol.PassOverPlace(cursor);  // the maintenance password step runs for every node
    uint32_t flags = 0;
    int32_t priority = 0;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(node);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        patrol.SetCursor(child, i);
        const int32_t kind = tree->GetKind(i);
        if (kind == KIND_OWNER_LIST) {
            patrol.GetPatrolPriority(child, flags, priority, false);
            if (patrol.PriorityPasses(priority))
                patrol.PassOverPlace(child);
        } else if (kind == KIND_OWNER_MESSAGE) {
            patrol.GetPatrolPriority(child, flags, priority, false);
            patrol.PassOverPlace(child);  // its texts are sent whatever the priority
        }
    }
    patrol.SetCursor(cursor, node);
}
