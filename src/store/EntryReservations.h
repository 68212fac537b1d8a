#pragma once
// Reservation actions of list entries (an entry's m_nReserve; -1 is none) that
// the patrol carries out on its next visit.

#include <cstdint>

inline constexpr int32_t ENTRY_RSV_READ = 2;      // read it (a MIME mail is downloaded)
inline constexpr int32_t ENTRY_RSV_DOWNLOAD = 4;  // download the file it stands for
inline constexpr int32_t ENTRY_RSV_POST = 6;      // post or upload it
inline constexpr int32_t ENTRY_RSV_DELETE = 7;    // delete it on the host
inline constexpr int32_t ENTRY_RSV_HOLD = 8;      // hold it back (close a file)
inline constexpr int32_t ENTRY_RSV_PUBLISH = 9;   // publish it (open a file)
inline constexpr int32_t ENTRY_RSV_RETITLE = 11;  // give it a new title
