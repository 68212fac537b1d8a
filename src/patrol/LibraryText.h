#pragma once
// The host's library texts read by byte column: one line of a library's file
// list, and the labelled lines of a file's description. Plain functions of the
// text, so that every layout the host prints can be checked without a line.

#include <cstdint>
#include <string>

#include "platform/FileTime.h"

class CItem;

// The entry kinds of library files.
inline constexpr int32_t KIND_LIBRARY_JPEG = -7;
inline constexpr int32_t KIND_LIBRARY_NAPLPS = -8;
inline constexpr int32_t KIND_LIBRARY_TEXT = -9;
inline constexpr int32_t KIND_LIBRARY_BINARY = -10;

// One line of a file list; false for a line that names no file (no number).
struct ListedFile {
    int32_t number = 0;
    bool registered = false;  // '*' in byte 4; the others wait for the keeper
    std::string id;
    FileTime time = 0;        // 0 for "  /  /  "
    int32_t size = 0;
    int32_t refs = 0;
    int32_t kind = 0;         // the entry kind of the type letter
    std::string title;
};
bool ParseLibraryFileLine(const std::string& line, ListedFile& out);
// The entry kind of a file type: text, JPEG, NAPLPS or binary.
int32_t LibraryFileKind(char typeLetter);

// The labelled lines of a description ("データ名：" and the five after it), each
// read at its own line and only when its label is there, into the entry.
void ReadFileDescription(const std::string& text, CItem& entry);
