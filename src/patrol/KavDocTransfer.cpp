// The connection's side of a B-Plus transfer: handing the line to the transfer
// thread and back, and the transfer's notices on the UI thread.

#include "patrol/BinaryTransfer.h"
#include "patrol/SerialReader.h"
#include "patrol/XferPort.h"
#include "store/EventLog.h"
#include "patrol/DocConnection.h"

#include <cstdio>

namespace {

constexpr uint32_t IDS_TRANSFER_STARTED = 16855;  // "ﾊﾞｲﾅﾘ転送が開始しました"
constexpr uint32_t IDS_TRANSFER_ENDED = 16856;    // "ﾊﾞｲﾅﾘ転送が終了しました"
constexpr uint32_t IDS_TRANSFER_TEXT = 16863;     // "B Plus: %1"
constexpr uint32_t IDS_TRANSFER_SIZE = 16864;     // "ﾌｧｲﾙの大きさ: %1 ﾊﾞｲﾄ"
// After a transfer the patrol's wait for the host's prompt gets this much more
// than its usual limit: the host may still be filing what it received.
constexpr uint32_t kAfterTransferExtraMs = 180000;

std::string Unsigned(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

}  // namespace

CBinaryTransfer& CDocConnection::GetBinaryTransfer()
{
    if (!m_pBinaryTransfer)
        m_pBinaryTransfer = std::make_unique<CBinaryTransfer>(m_doc);
    return *m_pBinaryTransfer;
}

void CDocConnection::StartBinaryTransfer()
{
    CommPort& port = *m_pCommPort;
    CBinaryTransfer& transfer = GetBinaryTransfer();
    if (port.m_bTransfer || transfer.IsRunning())
        return;  // the ENQ came inside a running transfer's hand-back
    {
        CSingleLock lock(port.m_csPort);
        port.m_nStaged = 0;
    }
    // The line is online now, whatever ended an earlier transfer.
    port.m_bAbort = false;
    port.m_bTelnet = Line().TransferSocket() != nullptr;
    port.m_bTransfer = true;
    m_doc.m_nTransferMode = CommPort::TRANSFER_MODE_BINARY;
    m_doc.AddEventLog(IDS_TRANSFER_STARTED);
    m_pHostSession->SetRecvTimeout(INFINITE_WAIT);
    if (!transfer.Start()) {
        port.m_bTransfer = false;
        EndBinaryTransfer();
    }
}

void CDocConnection::EndBinaryTransfer()
{
    CommPort& port = *m_pCommPort;
    m_doc.AddEventLog(IDS_TRANSFER_ENDED);
    m_doc.m_nTransferMode = 0;
    m_pHostSession->m_hDataEvent.SetEvent();
    if (!m_lineHooks.patrolRunning || m_lineHooks.patrolRunning())
        m_pHostSession->SetRecvTimeout(m_pHostSession->m_dwTimeout + kAfterTransferExtraMs);
    if (port.m_hComm.IsOpen())
        port.m_hComm.SetEventMask(SERIAL_READER_EVENTS);
}

intptr_t CDocConnection::OnTransferNotify(uintptr_t code, intptr_t value)
{
    CommPort& port = *m_pCommPort;
    switch (code) {
    case XFER_PROGRESS:
        m_doc.AddEventLogFormat(IDS_TRANSFER_BYTES,
                          Unsigned(port.m_nXferDone + port.m_nXferResumed) + "/" + Unsigned(port.m_nXferTotal));
        break;
    case XFER_STATUSTEXT:
        if (value)
            m_doc.AddEventLogFormat(IDS_TRANSFER_TEXT, reinterpret_cast<const char*>(value));
        break;
    case XFER_END:
        EndBinaryTransfer();
        break;
    case XFER_FILESIZE:
        m_doc.AddEventLogFormat(IDS_TRANSFER_SIZE, Unsigned(port.m_nXferTotal));
        break;
    case XFER_RETURNBYTE: {
        const char byte = static_cast<char>(value);
        GetBinaryTransfer().HandBack(&byte, 1);
        break;
    }
    case XFER_RETURNLENGTH:
        GetBinaryTransfer().SetReturnLength(static_cast<size_t>(value));
        break;
    case XFER_RETURNTEXT:
        if (value)
            GetBinaryTransfer().HandBack(reinterpret_cast<const char*>(value), GetBinaryTransfer().ReturnLength());
        GetBinaryTransfer().SetReturnLength(0);
        break;
    default:
        break;
    }
    return 1;
}
