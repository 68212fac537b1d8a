#pragma once
// A conference folder (kind 2), and each patio put off by the place walk:
// the forum and patio procedure, run without a priority test.

#include "patrol/PlaceProcedure.h"

class CConferenceProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
