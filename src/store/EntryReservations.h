#pragma once
// Reservation actions of list entries (an entry's m_nReserve; -1 is none) that
// the patrol carries out on its next visit.

#include <cstdint>

inline constexpr int32_t ENTRY_RSV_NONE = 1;      // shown as "(なし)": the entry waits, nothing is done
inline constexpr int32_t ENTRY_RSV_READ = 2;      // read it (a MIME mail is downloaded)
inline constexpr int32_t ENTRY_RSV_READTHREAD = 3;  // read it with its comments
inline constexpr int32_t ENTRY_RSV_DOWNLOAD = 4;  // download the file it stands for
inline constexpr int32_t ENTRY_RSV_MAIL = 5;      // send it as a mail
inline constexpr int32_t ENTRY_RSV_POST = 6;      // post it to its room
inline constexpr int32_t ENTRY_RSV_DELETE = 7;    // delete it on the host
inline constexpr int32_t ENTRY_RSV_HOLD = 8;      // put it on hold (the owner of the place)
inline constexpr int32_t ENTRY_RSV_PUBLISH = 9;   // make it public again (the owner of the place)
inline constexpr int32_t ENTRY_RSV_RELINK = 10;   // change its comment target (the owner only)
inline constexpr int32_t ENTRY_RSV_RETITLE = 11;  // change its title (the owner only)
