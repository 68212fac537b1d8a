/*
 * Converts a FramePlacement to its fixed-length record and back. Writing appends eleven values in
 * order, while reading fetches the show command and the four edges by byte offset, so a change of
 * the layout has to be made in both functions. The reader checks the values in locals first and
 * touches the caller's placement last.
 */
#include "framework/qt/FramePlacement.h"

namespace {

// No screen arrangement reaches this far; a coordinate beyond it is damage.
constexpr int32_t kCoordinateLimit = 32767;

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt32(const uint8_t* in, size_t at)
{
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

bool InRange(int32_t v)
{
    return v >= -kCoordinateLimit && v <= kCoordinateLimit;
}

}  // namespace

bool IsMinimisedShow(int32_t showCmd)
{
    return showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE || showCmd == SW_SHOWMINNOACTIVE;
}

std::vector<uint8_t> MakeFramePlacementBytes(const FramePlacement& placement)
{
    std::vector<uint8_t> out;
    PutInt32(out, static_cast<int32_t>(FRAME_PLACEMENT_RECORD_BYTES));
    PutInt32(out, 0);  // flags
    PutInt32(out, placement.showCmd);
    for (int i = 0; i < 4; ++i)
        PutInt32(out, -1);  // the minimised and maximised positions: the system's choice
    const QRect& r = placement.normal;
    PutInt32(out, r.left());
    PutInt32(out, r.top());
    // QRect counts its right and bottom edges as inside, the record as one past the end: left 10
    // and width 100 are stored as 10 and 110, and the reader turns 110 back into 109.
    PutInt32(out, r.left() + r.width());
    PutInt32(out, r.top() + r.height());
    return out;
}

bool ReadFramePlacementBytes(const uint8_t* bytes, size_t size, FramePlacement& placement)
{
    // The size test has to come before GetInt32, which checks no bounds; after it, offsets up to
    // 40 are within the buffer.
    if (bytes == nullptr || size != FRAME_PLACEMENT_RECORD_BYTES || GetInt32(bytes, 0) != static_cast<int32_t>(size))
        return false;
    const int32_t showCmd = GetInt32(bytes, 8);
    if (showCmd < SW_HIDE_WINDOW || showCmd > SW_MAX_COMMAND)
        return false;
    const int32_t left = GetInt32(bytes, 28), top = GetInt32(bytes, 32);
    const int32_t right = GetInt32(bytes, 36), bottom = GetInt32(bytes, 40);
    if (!InRange(left) || !InRange(top) || !InRange(right) || !InRange(bottom) || right <= left || bottom <= top)
        return false;
    placement.showCmd = showCmd;
    placement.normal = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return true;
}
