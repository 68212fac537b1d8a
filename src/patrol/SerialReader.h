#pragma once
// The serial reader thread: it waits for line events, stages the received
// bytes in the line block and tells the main window (WM_KAV_SERIALNOTIFY) that
// bytes or a carrier change wait. It never converts or hands on bytes itself;
// the UI thread does that and then lets it run again (m_hRunEvent).

#include "platform/SerialPort.h"

#include <cstdint>

struct CommPort;

// lParam codes of WM_KAV_SERIALNOTIFY (wParam 0).
inline constexpr int32_t SERIAL_DATA = 101;         // bytes wait in the staging buffer
inline constexpr int32_t SERIAL_CARRIER_ON = 102;   // the carrier-detect line is on
inline constexpr int32_t SERIAL_CARRIER_OFF = 103;  // the carrier-detect line is off
// The modem answered "CONNECT" (posted by the modem dialogue). On a line whose
// carrier cannot tell the connection (see CKavDoc::IsCarrierIgnored) this marks
// the line online; on other lines the carrier notice does.
inline constexpr int32_t SERIAL_MODEM_CONNECT = 104;
// The device went away or the far end of the line closed; the reader has ended.
inline constexpr int32_t SERIAL_LINE_GONE = 105;

// The line events the reader is armed for.
inline constexpr uint32_t SERIAL_READER_EVENTS = SERIAL_EV_RXCHAR | SERIAL_EV_TXEMPTY | SERIAL_EV_RLSD;

// The thread body: 0, or 1 when the port could not be armed. At its end the
// port's queues are purged and the port is closed.
int SerialReaderThread(CommPort& port);
// Moves the bytes that wait in the driver into the staging buffer, as far as it
// has room (during a transfer no more than are waiting); the staged count.
int32_t ReadSerialInput(CommPort& port);
