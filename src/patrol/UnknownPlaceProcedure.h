#pragma once
// An unknown place (kind 20): explored when due.

#include "patrol/PlaceProcedure.h"

class CUnknownPlaceProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
