#pragma once
// A window's placement in its stored form: the 44 bytes of a window placement
// record (length, flags, show command, minimised and maximised positions and
// the normal rectangle as left, top, right, bottom; 32-bit little-endian
// values). The main window keeps its own in the profile, the child windows
// theirs in the member's document.
//
// What comes back from a file is outside input: a record that is not exactly
// one placement, has an unknown show command or a rectangle no screen can show
// is refused, so that a damaged record never sizes a window.

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t FRAME_PLACEMENT_RECORD_BYTES = 44;

// Show commands as the record keeps them.
inline constexpr int32_t SW_HIDE_WINDOW = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr int32_t SW_RESTORE = 9;
inline constexpr int32_t SW_MAX_COMMAND = 11;

struct FramePlacement {
    int32_t showCmd = SW_SHOWNORMAL;
    QRect normal;  // in the coordinates of the window's parent area
};

bool IsMinimisedShow(int32_t showCmd);

std::vector<uint8_t> MakeFramePlacementBytes(const FramePlacement& placement);
// false (and placement unchanged) for a damaged record.
bool ReadFramePlacementBytes(const uint8_t* bytes, size_t size, FramePlacement& placement);
inline bool ReadFramePlacementBytes(const std::vector<uint8_t>& bytes, FramePlacement& placement)
{
    return ReadFramePlacementBytes(bytes.data(), bytes.size(), placement);
}
