#pragma once
// The update hints that the main window makes of the notices of the patrol, the
// store's workers and the shell's views. A notice names a place by its unique
// id; by the time it is handled the place may have left the tree, and then the
// notice gives no hint. UI thread only.

#include "framework/MessageTable.h"

#include <cstdint>

class CKavDoc;

// The place as a hint object {its record, its tree index}.
void BroadcastPlaceHint(CKavDoc& doc, int32_t hint, UniqueId place);
// The place as a hint object {its record, -1}.
void BroadcastPlaceRecordHint(CKavDoc& doc, int32_t hint, UniqueId place);
// An entry of the owner's list as a hint object {the owner's record, the index,
// the flag}.
void BroadcastEntryHint(CKavDoc& doc, int32_t hint, Index entry, UniqueId owner, int32_t flag = 0);
