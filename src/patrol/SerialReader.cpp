#include "patrol/SerialReader.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "store/CommPort.h"

#include <algorithm>

namespace {

// Every wait of the reader is at most this long, so a stop is seen within it
// even if nobody wakes the reader.
constexpr uint32_t kWaitSliceMs = 1000;
// While a transfer owns the staged bytes the reader only tops them up.
constexpr uint32_t kTransferPollMs = 50;
// A notice the main window did not take (none exists yet) is tried again after this.
constexpr uint32_t kNoticeRetryMs = 100;

LPARAM CarrierNotice(const CommPort& port)
{
    return port.m_hComm.Carrier() == CarrierState::On ? SERIAL_CARRIER_ON : SERIAL_CARRIER_OFF;
}

// Waits until the UI thread lets the reader run again or a stop is asked.
bool WaitForTurn(CommPort& port)
{
    while (!port.m_bStop) {
        if (port.m_hRunEvent.Wait(kWaitSliceMs))
            return !port.m_bStop;
    }
    return false;
}

// Hands the turn to the UI thread with a posted notice; false when no main
// window took it (the turn stays with the reader).
bool PostNotice(CommPort& port, LPARAM code)
{
    port.m_hRunEvent.ResetEvent();
    if (PostToMain<WM_KAV_SERIALNOTIFY>({}, Code{code}))
        return true;
    port.m_hRunEvent.SetEvent();
    SleepMs(kNoticeRetryMs);
    return false;
}

bool IsLineGone(SerialResult result)
{
    return result == SerialResult::Hangup || result == SerialResult::Closed;
}

}  // namespace

int32_t ReadSerialInput(CommPort& port)
{
    CSingleLock lock(port.m_csPort);
    size_t waiting = 0, queued = 0;
    if (port.m_hComm.QueueCounts(waiting, queued) == SerialResult::Ok && waiting > 0) {
        const size_t room = CommPort::STAGING_SIZE - static_cast<size_t>(port.m_nStaged);
        const size_t wanted = std::min(room, waiting);
        size_t got = 0;
        if (wanted > 0 && port.m_hComm.Read(port.m_abStaging + port.m_nStaged, wanted, got) == SerialResult::Ok &&
            got > 0) {
            port.m_nStaged += static_cast<int32_t>(got);
            port.m_hRecvEvent.SetEvent();
        }
    }
    return port.m_nStaged;
}

int SerialReaderThread(CommPort& port)
{
    // The first notice is sent: the line's state is known before any byte.
    SendToMain<WM_KAV_SERIALNOTIFY>({}, Code{CarrierNotice(port)});
    if (port.m_hComm.SetEventMask(SERIAL_READER_EVENTS) != SerialResult::Ok)
        return 1;

    bool gone = false;
    port.m_hRunEvent.SetEvent();
    while (!port.m_bStop && !gone) {
        if (!WaitForTurn(port))
            break;
        port.m_hRecvEvent.ResetEvent();
        const int32_t staged = ReadSerialInput(port);
        uint32_t events = 0;
        SerialResult result = SerialResult::TimedOut;
        if (staged > 0 && !port.m_bTransfer) {
            PostNotice(port, SERIAL_DATA);
            continue;
        }
        if (staged > 0) {
            // The transfer thread takes the bytes on m_hRecvEvent; look again soon.
            result = port.m_hComm.WaitCommEvent(events, kTransferPollMs);
        } else {
            port.m_hInWaitEvent.SetEvent();
            result = port.m_hComm.WaitCommEvent(events, kWaitSliceMs);
            port.m_hInWaitEvent.ResetEvent();
        }
        if (port.m_bStop)
            break;
        if (IsLineGone(result)) {
            gone = true;
            break;
        }
        if (result == SerialResult::Ok && (events & SERIAL_EV_RLSD))
            PostNotice(port, CarrierNotice(port));
    }

    port.m_hComm.Purge(SERIAL_PURGE_INPUT | SERIAL_PURGE_OUTPUT);
    port.m_hComm.Close();
    if (gone && !port.m_bStop)
        PostToMain<WM_KAV_SERIALNOTIFY>({}, Code{SERIAL_LINE_GONE});
    return 0;
}
