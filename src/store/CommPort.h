#pragma once
// The document's line block: the state of the serial line or socket that the UI
// thread, the serial reader thread and the transfer thread share, with the
// staging buffer the reader fills and the buffer of bytes waiting to be sent.
// Everything here is guarded by m_csPort, which is taken alone (never together
// with the engine lock of the host block or a list lock).
//
// Only what the document creates and owns is here yet; the line layer adds its
// handles, flags and counters when it is built.

#include "platform/Sync.h"

#include <cstddef>
#include <cstdint>

struct CommPort {
    static constexpr size_t STAGING_SIZE = 12800;
    static constexpr size_t SEND_SIZE = 2000;
    static constexpr int INVALID_HANDLE = -1;

    CommPort() = default;
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    CCriticalSection m_csPort;

    CEvent m_hRecvEvent{true, false};       // data waiting in the staging buffer
    CEvent m_hReaderWaiting{true, false};   // the reader thread waits for a line event
    CEvent m_hReaderMayRun{true, true};     // lets the reader thread run
    CEvent m_hWriteDone{true, false};       // an overlapped write has completed
    CEvent m_hReadDone{true, false};        // an overlapped read has completed

    int m_hComm = INVALID_HANDLE;  // serial line descriptor
    int m_hSocket = INVALID_HANDLE;

    // Filled by the reader up to STAGING_SIZE; it stops reading at the bound until
    // the UI thread has taken the bytes.
    char m_szStaging[STAGING_SIZE] = {};
    int32_t m_nStaged = 0;

    // Bytes queued for the line; a send that does not fit waits for room.
    char m_szSend[SEND_SIZE] = {};
    int32_t m_nSend = 0;
};
