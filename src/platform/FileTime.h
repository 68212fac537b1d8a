#pragma once
// Times are 64-bit counts of 100 ns since 1 January 1601 holding local time, in
// the layout of the stored files (low 32 bits first); 0 means no time.

#include <cstdint>

using FileTime = uint64_t;

inline constexpr FileTime FILETIME_UNITS_PER_SECOND = 10'000'000ull;
inline constexpr FileTime FILETIME_UNITS_PER_MINUTE = 60 * FILETIME_UNITS_PER_SECOND;
inline constexpr FileTime FILETIME_UNITS_PER_DAY = 86'400 * FILETIME_UNITS_PER_SECOND;

inline uint32_t FileTimeLow(FileTime t) { return static_cast<uint32_t>(t); }
inline uint32_t FileTimeHigh(FileTime t) { return static_cast<uint32_t>(t >> 32); }
inline FileTime MakeFileTime(uint32_t low, uint32_t high) { return (static_cast<FileTime>(high) << 32) | low; }
