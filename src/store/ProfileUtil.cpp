/*
 * Converts a window placement to and from eleven 32-bit words in the application profile. Both
 * directions go through an array in the stored field order and pack each word byte by byte, so the
 * stored form depends neither on the struct's layout nor on the machine's byte order. Writing
 * stores the maximized position, but reading does not take it back.
 */
#include "store/ProfileUtil.h"

#include "platform/Profile.h"

#include <vector>

namespace {

// Lowest byte first: 44 is stored as 2C 00 00 00.
void Put(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ReadProfilePlacement(std::string_view section, std::string_view entry, WindowPlacement& placement)
{
    std::vector<uint8_t> bytes;
    // Checked before anything is assigned: the eleven reads below need exactly these 11 * 4 bytes.
    if (!CProfile::Instance().GetProfileBinary(section, entry, bytes) || bytes.size() != WINDOW_PLACEMENT_BYTES)
        return false;
    const uint8_t* p = bytes.data();
    uint32_t f[11];
    for (int i = 0; i < 11; ++i)
        f[i] = Get(p + 4 * i);
    placement.length = f[0];
    placement.flags = f[1];
    placement.showCmd = f[2];
    placement.minX = static_cast<int32_t>(f[3]);
    placement.minY = static_cast<int32_t>(f[4]);
    // Words 5 and 6, the stored maximized position, are passed over.
    placement.left = static_cast<int32_t>(f[7]);
    placement.top = static_cast<int32_t>(f[8]);
    placement.right = static_cast<int32_t>(f[9]);
    placement.bottom = static_cast<int32_t>(f[10]);
    // The maximized position is the system's to choose on the screen in use now.
    placement.maxX = -1;
    placement.maxY = -1;
    // The fields are already overwritten here, so a caller that wants its old values after false
    // must keep its own copy.
    return placement.length == WINDOW_PLACEMENT_BYTES;
}

bool WriteProfilePlacement(std::string_view section, std::string_view entry, const WindowPlacement& placement)
{
    const uint32_t f[11] = {placement.length,
                            placement.flags,
                            placement.showCmd,
                            static_cast<uint32_t>(placement.minX),
                            static_cast<uint32_t>(placement.minY),
                            static_cast<uint32_t>(placement.maxX),
                            static_cast<uint32_t>(placement.maxY),
                            static_cast<uint32_t>(placement.left),
                            static_cast<uint32_t>(placement.top),
                            static_cast<uint32_t>(placement.right),
                            static_cast<uint32_t>(placement.bottom)};
    uint8_t bytes[WINDOW_PLACEMENT_BYTES];
    for (int i = 0; i < 11; ++i)
        Put(bytes + 4 * i, f[i]);
    return CProfile::Instance().WriteProfileBinary(section, entry, bytes, sizeof bytes);
}
