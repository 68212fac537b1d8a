#pragma once
// The host's refused-ID menu, shared by a forum's member management and the
// own patio's setup: the IDs reserved offline for addition, then for removal,
// and the host's fresh list, which replaces the record's.

class CAutoPatrol;
struct ItemCursor;

// After the menu was opened: 1 done, 0 when the host refused the menu (the
// place is closed and loses its reservation). A null key works on the own
// patio's block, whose listing has wider columns.
int SyncRefusedIds(CAutoPatrol& engine, ItemCursor& place, const char* key);

// The owner list the host refuses: reported, no longer reserved, closed.
void CloseRefusedPlace(CAutoPatrol& engine, ItemCursor& place);
