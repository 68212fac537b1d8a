#pragma once
// Billing (kind 12): the statement when the place is due.

#include "patrol/PlaceProcedure.h"

class CBillingProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
