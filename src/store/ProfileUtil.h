#pragma once
// Window placements kept in the application profile as 44-byte binary values,
// in the layout the stored profiles already hold (eleven 32-bit fields, little-
// endian).

#include <cstdint>
#include <string_view>

struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr uint32_t WINDOW_PLACEMENT_BYTES = 44;

// Reads the binary value; when it has exactly 44 bytes they are copied out and
// the result is whether the placement's own length field is 44. In either case
// the maximized position becomes -1, -1. false when the value is missing or of
// another size (placement then untouched).
bool ReadProfilePlacement(std::string_view section, std::string_view entry, WindowPlacement& placement);
bool WriteProfilePlacement(std::string_view section, std::string_view entry, const WindowPlacement& placement);
