#pragma once
// A body file on disk, by path.

#include "store/BodyFile.h"

#include <string>

class CDiskBodyFile : public IBodyFile {
public:
    explicit CDiskBodyFile(std::string path) : m_path(std::move(path)) {}
    ~CDiskBodyFile() override { Close(); }
    CDiskBodyFile(const CDiskBodyFile&) = delete;
    CDiskBodyFile& operator=(const CDiskBodyFile&) = delete;

    bool Open() override;
    // Opens for reading and writing, making an empty file when there is none; an
    // existing file keeps its bytes.
    bool OpenOrCreate();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }
    void Close() override;
    bool GetLength(uint64_t& length) override;
    bool ReadAt(uint64_t pos, void* buf, size_t n) override;
    bool WriteAt(uint64_t pos, const void* buf, size_t n) override;
    bool SetLength(uint64_t length) override;

private:
    std::string m_path;
    int m_fd = -1;
};
