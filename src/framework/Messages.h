#pragma once
// The private window messages of the program, one table for all of them, with the
// numbers that the senders and the handlers agree on. Whether a message is sent
// (the sender waits, its pointers stay valid) or posted is noted beside it.

#include <cstdint>

inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_USER = 0x0400;

// Connection and patrol, to the main frame.
inline constexpr uint32_t WM_KAV_XFERNOTIFY = WM_USER + 2;      // transfer thread, sent
inline constexpr uint32_t WM_KAV_SERIALNOTIFY = WM_USER + 4;    // serial reader, first sent, then posted
inline constexpr uint32_t WM_KAV_COMM = WM_USER + 5;            // patrol requests, sent (hang-up posted)
inline constexpr uint32_t WM_KAV_TAPICONNECTED = WM_USER + 6;   // posted
inline constexpr uint32_t WM_KAV_TAPIDROPPED = WM_USER + 7;     // sent
inline constexpr uint32_t WM_KAV_TAPIDEVICES = WM_USER + 8;     // posted
inline constexpr uint32_t WM_KAV_LISTADDED = WM_USER + 9;       // posted
inline constexpr uint32_t WM_KAV_LISTUPDATED = WM_USER + 15;    // sent
inline constexpr uint32_t WM_KAV_SOCKET = WM_USER + 17;
inline constexpr uint32_t WM_KAV_STATUSTEXT = WM_USER + 19;     // any thread, sent
inline constexpr uint32_t WM_KAV_SELECTITEM = WM_USER + 21;
inline constexpr uint32_t WM_KAV_STAYONLINE = WM_USER + 22;     // posted
inline constexpr uint32_t WM_KAV_RESOLVEADDR = WM_USER + 23;    // sent
inline constexpr uint32_t WM_KAV_PLACEUNREAD = WM_USER + 25;
inline constexpr uint32_t WM_KAV_PATROLCOUNT = WM_USER + 26;    // sent
inline constexpr uint32_t WM_KAV_LISTRELOAD = WM_USER + 28;
inline constexpr uint32_t WM_KAV_MAILSORT = WM_USER + 29;       // sent
inline constexpr uint32_t WM_KAV_PATROLSTEP = WM_USER + 32;     // posted
inline constexpr uint32_t WM_KAV_PATROLPROGRESS = WM_USER + 53; // posted
inline constexpr uint32_t WM_KAV_PLACEADDED = WM_USER + 33;     // posted
inline constexpr uint32_t WM_KAV_TAPIREINIT = WM_USER + 37;     // posted
inline constexpr uint32_t WM_KAV_ITEMCHANGED = WM_USER + 38;    // posted
inline constexpr uint32_t WM_KAV_HOSTRESOLVED = WM_USER + 39;
inline constexpr uint32_t WM_KAV_SERVRESOLVED = WM_USER + 40;
inline constexpr uint32_t WM_KAV_BUILDMIME = WM_USER + 42;      // sent
inline constexpr uint32_t WM_KAV_RASHANGUPDONE = WM_USER + 43;  // posted
inline constexpr uint32_t WM_KAV_PLACECHANGED = WM_USER + 44;   // mostly posted
inline constexpr uint32_t WM_KAV_RECORDUPDATE = WM_USER + 48;   // sent
inline constexpr uint32_t WM_KAV_RECORDADD = WM_USER + 49;      // sent
inline constexpr uint32_t WM_KAV_RECORDFIND2 = WM_USER + 50;    // sent
inline constexpr uint32_t WM_KAV_RECORDFIND1 = WM_USER + 51;    // sent
inline constexpr uint32_t WM_KAV_RECORDPASSWORD = WM_USER + 52; // sent

// The shell's own.
inline constexpr uint32_t WM_KAV_ITEMRENAMED = WM_USER + 10;
inline constexpr uint32_t WM_KAV_ITEMSTATE = WM_USER + 11;
inline constexpr uint32_t WM_KAV_ITEMEDITED = WM_USER + 12;
inline constexpr uint32_t WM_KAV_ITEMRESERVED = WM_USER + 13;
inline constexpr uint32_t WM_KAV_LISTITEMEDITED = WM_USER + 14;
inline constexpr uint32_t WM_KAV_PLACELOADED = WM_USER + 16;    // sent
inline constexpr uint32_t WM_KAV_CLOSEVIEW = WM_USER + 18;
inline constexpr uint32_t WM_KAV_SELECTPLACE = WM_USER + 35;
inline constexpr uint32_t WM_KAV_KEEPSHEET = WM_USER + 36;      // sent

// Workers to the page or dialog that started them.
inline constexpr uint32_t WM_KAV_WORKDONE = WM_USER + 31;      // posted: wParam result, lParam second result
inline constexpr uint32_t WM_KAV_WORKPROGRESS = WM_USER + 41;  // sent: wParam bar (0 main, 1 second), lParam percent

// A question or message box asked from a worker, carried to the UI thread (sent;
// lParam the request). Only the UI services' own receiver handles it.
inline constexpr uint32_t WM_KAV_UISERVICE = WM_USER + 0x200;
// A change of the UI thread's state asked by another thread (sent; lParam the
// change). The queue runs it, whatever window it was sent to (UiThreadCall.h).
inline constexpr uint32_t WM_KAV_UICALL = WM_USER + 0x201;

// The end of the patrol thread, posted as WM_COMMAND.
inline constexpr uint32_t ID_PATROL_END = 115;
