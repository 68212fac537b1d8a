#pragma once
// Reservation actions of list entries (an entry's m_nReserve; -1 is none) that
// the patrol carries out on its next visit.

#include <cstdint>

inline constexpr int32_t ENTRY_RSV_READ = 2;      // read it (a MIME mail is downloaded)
inline constexpr int32_t ENTRY_RSV_DOWNLOAD = 4;  // download the file it stands for
inline constexpr int32_t ENTRY_RSV_DELETE = 7;    // delete it on the host
