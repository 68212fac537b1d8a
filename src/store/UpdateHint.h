#pragma once
// The store's update hints. The object that travels with them is the framework's
// CUpdateHint (the list's owner place, an index and a flag; 1 when made by the
// store): one class for every sender, so that views and the event log agree on it.

#include "framework/UpdateHint.h"

#include <cstdint>

inline constexpr int32_t HINT_ITEM_STATE = 25;  // an entry's mark or read state changed
inline constexpr int32_t HINT_NEW_MARKED = 29;  // the new flags of a list changed
inline constexpr int32_t HINT_PLACE_UNREAD = 41;  // a place's has-unread state changed
