#pragma once
// A maintenance node (kind 24) below a forum: its password step, then the
// owner lists that are due and every owner message.

#include "patrol/PlaceProcedure.h"

class CMaintenanceProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
