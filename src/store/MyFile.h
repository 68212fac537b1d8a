#pragma once
// A file read line by line through a large buffer of its own, so that body and mail
// files cost few system calls however short their lines are. Lines end at LF; every
// CR is dropped and every NUL becomes a blank, so a line is always one C string.

#include "framework/Archive.h"
#include "framework/File.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMyFile : public CFile {
public:
    static const CRuntimeClass classCMyFile;  // "CMyFile"; not stored, never created by name

    static constexpr int32_t READ_BUFFER_SIZE = 100'000;
    static constexpr int32_t LINE_BUFFER_STEP = 50'000;
    // A "line" longer than this is no text; reading stops there as if memory ran out.
    static constexpr size_t MAX_LINE_BUFFER = 64u << 20;

    static constexpr int32_t LINE_END_OF_DATA = -1;
    static constexpr int32_t LINE_NO_MEMORY = -2;

    CMyFile();
    ~CMyFile() override;
    const CRuntimeClass* GetRuntimeClass() const { return &classCMyFile; }

    // The next line into the caller's buffer (made on first use, grown in steps of
    // LINE_BUFFER_STEP), NUL-terminated, without its LF. Returns its length, -1 at the
    // end of the data, -2 when the buffer could not grow. A last line without LF is
    // a line like the others; -1 comes on the call after it. tabFlag is set to 1
    // when the line holds a TAB and is never cleared here.
    int32_t ReadLineEx(std::vector<char>& line, int32_t& tabFlag);
    int32_t ReadLine(std::vector<char>& line);
    // Forgets what the read buffer holds, so that the next file starts clean.
    void Close() override;

    bool FillBuffer();
    static bool GrowLineBuffer(std::vector<char>& line);

private:
    int32_t m_nBufLen = 0;
    int32_t m_nBufPos = 0;
    std::unique_ptr<uint8_t[]> m_pBuf;
};
