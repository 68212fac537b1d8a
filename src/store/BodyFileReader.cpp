#include "store/BodyFileReader.h"

#include "store/ItemArray.h"

#include <algorithm>

bool CBodyFileReader::OpenOnce()
{
    if (!m_tried) {
        m_tried = true;
        if (m_list.OpenForRead(m_file, 0) == 0)
            m_size = static_cast<int64_t>(m_file.GetLength());
    }
    return m_size >= 0;
}

bool CBodyFileReader::Extent(int32_t index, int64_t& offset, int64_t& length)
{
    if (index < 0 || index >= m_list.GetCount())
        return false;
    const CItem& it = *m_list.GetItem(index);
    offset = it.m_nOffset;
    length = it.m_nLength;
    if (length <= 0 || offset < 0 || !OpenOnce())
        return false;
    // The patrol may have appended to the file since it was opened.
    if (offset + length > m_size)
        m_size = static_cast<int64_t>(m_file.GetLength());
    if (offset >= m_size)
        return false;
    length = std::min(length, m_size - offset);
    return true;
}

std::string_view CBodyFileReader::Body(int32_t index)
{
    int64_t offset = 0, length = 0;
    return Extent(index, offset, length) ? Window(offset, length) : std::string_view();
}

std::string_view CBodyFileReader::Window(int64_t offset, int64_t want)
{
    // Reading on from the last body takes a large window; a jump elsewhere (an
    // export sorted by title) reads the one body, as a read of its own would.
    const bool onward = offset >= m_lastEnd && offset - m_lastEnd <= NEAR_BYTES;
    m_lastEnd = offset + want;
    if (offset < m_windowStart || offset + want > m_windowStart + static_cast<int64_t>(m_windowLength)) {
        const auto size = static_cast<size_t>(std::min(onward ? std::max(want, WINDOW_BYTES) : want, m_size - offset));
        // Grown, never shrunk: the buffer is filled anew, not cleared, per window.
        if (m_window.size() < size)
            m_window.resize(size);
        size_t got = 0;
        try {
            m_file.Seek(offset, CFile::begin);
            while (got < size) {
                const size_t n = m_file.Read(m_window.data() + got, size - got);
                if (n == 0)
                    break;
                got += n;
            }
        } catch (const CFileException&) {
            // what was read stays, as a single read would keep it
        }
        m_windowLength = got;
        m_windowStart = offset;
    }
    const auto from = static_cast<size_t>(offset - m_windowStart);
    return std::string_view(m_window.data(), m_windowLength).substr(from, static_cast<size_t>(want));
}
