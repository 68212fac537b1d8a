#pragma once
// The body file of a place's list as the array needs it to cut a removed entry's
// body out. Opening, naming and showing a failure to open belong to the body-file
// layer; the array only asks for these steps, under its body-file lock.

#include <cstddef>
#include <cstdint>

class IBodyFile {
public:
    virtual ~IBodyFile() = default;
    // Opens for reading and writing in binary mode; on failure the implementation
    // tells the member and answers false.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool GetLength(uint64_t& length) = 0;
    // Exactly n bytes or false.
    virtual bool ReadAt(uint64_t pos, void* buf, size_t n) = 0;
    virtual bool WriteAt(uint64_t pos, const void* buf, size_t n) = 0;
    virtual bool SetLength(uint64_t length) = 0;
};
