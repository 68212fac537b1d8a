#pragma once
// A board: of a forum (kind 5), run without a priority test; outside a forum
// (kind 19) only when exploring found it (a "~U" code) and it is due or
// reserved.

#include "patrol/PlaceProcedure.h"

class CBoardProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
