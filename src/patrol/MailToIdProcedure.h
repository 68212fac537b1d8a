#pragma once
// Mail to a specific ID (kind 21): the owner's maintenance texts when
// reserved, the mail when due.

#include "patrol/PlaceProcedure.h"

class CMailToIdProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
