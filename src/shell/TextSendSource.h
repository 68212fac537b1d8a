#pragma once
// What a text send types into the line, part by part: the source's lines (from
// a file, or from a text in memory such as the clipboard's), each wrapped as
// one paragraph at the member's wrap width, every part but a line's last ending
// in CR, tabs expanded to blanks. A file is read as text: LF or CR LF ends a
// line, and the line is sent with CR.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CTextSendSource {
public:
    CTextSendSource() = default;
    ~CTextSendSource();
    CTextSendSource(const CTextSendSource&) = delete;
    CTextSendSource& operator=(const CTextSendSource&) = delete;

    // False when the file cannot be opened.
    bool OpenFile(const std::string& path);
    // The text up to its first zero byte; a line may end in CR LF, CR or LF.
    void SetText(std::string text);
    void Close();

    uint32_t GetTotal() const { return m_nTotal; }
    bool IsOpen() const { return m_pFile != nullptr || m_bFromMemory; }
    // The next part to send and the bytes of the source before it; false when
    // the source is exhausted, or a read failed (ReadFailed then says so).
    bool TakeNextPart(std::string& part, uint32_t& sentBefore);
    // No part left of the current line and nothing left to read.
    bool IsExhausted() const;
    bool ReadFailed() const { return m_bReadFailed; }
    // How far the source has been read: the memory offset or the file position.
    uint32_t GetReadPosition() const;

    static constexpr size_t kFilePieceBytes = 1998;

private:
    bool ReadSourceLine(std::string& line);
    void WrapCurrentLine();

    std::FILE* m_pFile = nullptr;
    bool m_bFromMemory = false;
    std::string m_strText;
    size_t m_nReadPointer = 0;
    bool m_bTextLeft = false;
    uint32_t m_nTotal = 0;
    uint32_t m_nPosition = 0;  // bytes consumed before the current line
    uint32_t m_nConsumed = 0;  // bytes consumed including the current line
    std::string m_strLine;
    std::vector<uint32_t> m_breaks;
    int m_nNextPart = -1;
    bool m_bReadFailed = false;
};
