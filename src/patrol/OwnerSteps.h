#pragma once
// The steps only a forum's keeper takes on the patrol: the maintenance texts
// reserved at a conference folder, a library folder or a mail-to-keeper place.
// Not built yet: each says so in the event log when it would run.

class CAutoPatrol;
struct ItemCursor;

void SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor);
