#pragma once
// The clipping service (kind 16): its folder list when due, then each folder
// that is due with something new, or reserved.

#include "patrol/PlaceProcedure.h"

class CClippingProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
