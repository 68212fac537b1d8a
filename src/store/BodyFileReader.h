#pragma once
// The bodies of one list read one after the other through one open body file:
// a search or an export over a place mostly reads its entries in the order the
// file holds them, so one read of a large window serves many entries, where
// reading each body by itself opened, read and closed the file per entry.

#include "store/MyFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class CItemArray;

class CBodyFileReader {
public:
    explicit CBodyFileReader(CItemArray& list) : m_list(list) {}

    // The entry's body as CItemArray::ReadBody gives it; the view holds until the
    // next call.
    std::string_view Body(int32_t index);
    // Where that body lies in the body file, bounded by what the file holds;
    // false where Body gives nothing.
    bool Extent(int32_t index, int64_t& offset, int64_t& length);
    // The open body file, for copying extents from it (after Extent said yes).
    const CMyFile& File() const { return m_file; }

private:
    bool OpenOnce();
    // The bytes the file has at [offset, offset + want), read into the window.
    std::string_view Window(int64_t offset, int64_t want);

    static constexpr int64_t WINDOW_BYTES = 1 << 20;
    static constexpr int64_t NEAR_BYTES = 4096;

    CItemArray& m_list;
    CMyFile m_file;
    bool m_tried = false;
    int64_t m_size = -1;
    std::string m_window;
    size_t m_windowLength = 0;
    int64_t m_windowStart = 0;
    int64_t m_lastEnd = 0;
};
