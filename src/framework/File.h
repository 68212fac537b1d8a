#pragma once
// A file opened by path, read and written in bytes: the base of the files that the
// store reads line by line and of the archives' files. Errors of the system reach
// the caller as CFileException; opening reports failure by its result.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CFileException : public std::runtime_error {
public:
    CFileException(const std::string& what, int error) : std::runtime_error(what), m_error(error) {}
    int Error() const { return m_error; }  // the errno value

private:
    int m_error;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create, or empty an existing file
        modeNoTruncate = 0x2000,  // with modeCreate: keep an existing file's bytes
        // Sharing and text/binary modes have no meaning here; they are accepted so
        // that callers can say what they mean.
        shareDenyNone = 0x0040,
        shareDenyWrite = 0x0020,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const std::string& path, unsigned flags);
    virtual void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

    // The number of bytes read, 0 at the end of the file.
    size_t Read(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    // Writes `count` bytes of `source` from `offset` at this file's position; the
    // kernel copies them from file to file where it can. Fewer when the source
    // ends first; the number written.
    uint64_t CopyFrom(const CFile& source, uint64_t offset, uint64_t count);
    uint64_t Seek(int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    uint64_t GetPosition() const;
    uint64_t GetLength() const;

private:
    int m_fd = -1;
    std::string m_path;
};

// The whole file, when it can be opened and holds at most maxBytes; false
// otherwise (a larger file is refused before anything is read).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes);
