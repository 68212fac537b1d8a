#pragma once
// A patio (kind 1): put off until every other place is done, then visited
// through the conference procedure in the order met.

#include "patrol/PlaceProcedure.h"

class CPatioProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
