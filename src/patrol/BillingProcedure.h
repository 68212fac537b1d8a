#pragma once
// Billing (kind 12): when the place is due, the member's usage charge details
// are fetched and stored as a message of the place.

#include "patrol/PlaceProcedure.h"

class CBillingProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    void FetchBilling(CAutoPatrol& patrol, ItemCursor& cursor);
};
