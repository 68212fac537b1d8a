#pragma once
// Maps from place kinds to the indexes of the per-kind tables (reservation
// settings, auto-delete settings, place images) and back.

#include <cstdint>

// Index 0 to 19 of the per-kind reservation settings; -1 for a kind without
// one. Kinds 18 and 19 share index 15. Negative kinds are returned unchanged.
int32_t KindToReserveIndex(int32_t kind);
// The kind of a reservation-settings index (15 gives 19); -1 outside 0 to 19.
int32_t ReserveIndexToKind(int32_t index);
// Index 0 to 22 of the per-kind auto-delete settings, -1 for none. Kinds 22
// and 24 share index 21.
int32_t KindToDeleteIndex(int32_t kind);
// The kind of an auto-delete index (21 gives 22); -1 outside 0 to 22.
int32_t DeleteIndexToKind(int32_t index);
// Image of the place in the place tree's image list; 0 for unlisted kinds.
int32_t KindToListIndex(int32_t kind);
// Image of a composing situation (0 to 13) in the default-template list.
int32_t SituationImageIndex(int32_t situation);
