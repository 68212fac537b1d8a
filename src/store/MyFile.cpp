#include "store/MyFile.h"

#include <new>

const CRuntimeClass CMyFile::classCMyFile = {"CMyFile", 0xFFFF, nullptr};

CMyFile::CMyFile() : m_pBuf(new uint8_t[READ_BUFFER_SIZE]) {}

CMyFile::~CMyFile() = default;

void CMyFile::Close()
{
    // Emptied first, so that even a failing close leaves nothing of this file.
    m_nBufLen = 0;
    m_nBufPos = 0;
    CFile::Close();
}

bool CMyFile::FillBuffer()
{
    m_nBufPos = 0;
    m_nBufLen = 0;
    m_nBufLen = static_cast<int32_t>(Read(m_pBuf.get(), READ_BUFFER_SIZE));
    return m_nBufLen != 0;
}

bool CMyFile::GrowLineBuffer(std::vector<char>& line)
{
    if (line.size() + LINE_BUFFER_STEP > MAX_LINE_BUFFER)
        return false;
    try {
        line.resize(line.size() + LINE_BUFFER_STEP);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t CMyFile::ReadLine(std::vector<char>& line)
{
    int32_t tabs = 0;
    return ReadLineEx(line, tabs);
}

int32_t CMyFile::ReadLineEx(std::vector<char>& line, int32_t& tabFlag)
{
    if (line.empty() && !GrowLineBuffer(line))
        return LINE_NO_MEMORY;
    size_t stored = 0;
    bool begun = false;  // a byte after the last LF was seen: there is a line to hand out
    for (;;) {
        if (m_nBufPos == m_nBufLen && !FillBuffer()) {
            line[stored] = '\0';
            return begun ? static_cast<int32_t>(stored) : LINE_END_OF_DATA;
        }
        begun = true;
        while (m_nBufPos < m_nBufLen) {
            const uint8_t b = m_pBuf[m_nBufPos++];
            if (b == '\n') {
                line[stored] = '\0';
                return static_cast<int32_t>(stored);
            }
            if (b == '\r')
                continue;
            if (b == '\t')
                tabFlag = 1;
            line[stored++] = b == '\0' ? ' ' : static_cast<char>(b);
            // Grown as soon as it is full, so that the NUL always has room.
            if (stored == line.size() && !GrowLineBuffer(line))
                return LINE_NO_MEMORY;
        }
    }
}
