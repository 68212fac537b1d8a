#pragma once
// Announcements (kind 4), run without a priority test.

#include "patrol/PlaceProcedure.h"

class CAnnouncementProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
