#pragma once
// Whether and how urgently the patrol carries out a place's reservation, decided
// from what the place and its reservation definition hold. The caller reads the
// place and the definition through the store and applies the changes it is told
// to make (GetPatrolPriority, which takes a cursor, is that caller).

#include "store/Reserve.h"  // RSV_ONCE: a definition used once, forgotten once taken

#include <cstdint>

// A place with no usable definition never passes a test against the threshold.
inline constexpr int32_t PATROL_PRIORITY_NONE = 999;

struct ReserveDefinitionInfo {
    uint32_t nOptionFlags = 0;
    int32_t nPriority = 0;  // 0 for A to 4 for E
};

struct PatrolPriorityDecision {
    uint32_t nFlags = 0;
    int32_t nPriority = PATROL_PRIORITY_NONE;
    bool bClearPassOver = false;  // clear the place's flag 0x40
    bool bForgetReserve = false;  // set the place's m_nReserve to -1 and post its change
};

// nReserve: the place's m_nReserve; bPassOver: its flag 0x40; pDef: the definition
// found by that id in the array of the place's kind, or null. With bPeek nothing
// is to be changed.
PatrolPriorityDecision DecidePatrolPriority(int32_t nReserve, bool bPassOver, const ReserveDefinitionInfo* pDef,
                                            bool bPeek);
