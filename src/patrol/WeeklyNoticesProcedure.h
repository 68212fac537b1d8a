#pragma once
// Weekly notices (kind 13): when an unread notice is due or the place holds
// reservations.

#include "patrol/PlaceProcedure.h"

class CWeeklyNoticesProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
