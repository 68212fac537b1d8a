// The line of the member's connection: the serial port with its reader thread,
// the send path, received bytes on their way to the engine, online and offline,
// hang-up and break. Everything here runs on the UI thread.

#include "patrol/DocConnection.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/SerialReader.h"
#include "patrol/TelnetLine.h"
#include "platform/FileTime.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t IDS_SELECT_PORT = 1049;      // "ﾎﾟｰﾄを指定してください。"
constexpr uint32_t IDS_PORT_SETTINGS = 1034;    // "通信条件の設定に失敗しました"
constexpr uint32_t IDS_PORT_NOT_OPEN = 28698;   // "通信ﾎﾟｰﾄがｵｰﾌﾟﾝできません"
constexpr uint32_t IDS_WRITE_FAILED = 28703;    // "通信書き込み中に致命的なｴﾗｰ (GetLastError = %1) ..."
constexpr uint32_t IDS_LINE_CONNECTED = 16832;  // "回線が接続しました"
constexpr uint32_t IDS_LINE_CUT = 16833;        // "回線が切断されました"
constexpr uint32_t IDS_HANGING_UP = 16880;      // "回線を切断しています"
constexpr uint32_t IDS_BREAK_SENT = 16846;      // "ﾌﾞﾚｰｸ信号を送信しました"
constexpr uint32_t IDS_CONFIRM_DISCONNECT = 18197;  // "回線を切断します。よろしいですか?"

// The receive path's output: twice the staging buffer, so a block never meets it.
constexpr size_t kConvertedSize = 2 * CommPort::STAGING_SIZE;
// The output-room wait looks again at least this often.
constexpr uint32_t kOutputRoomSliceMs = 50;

// The one place the line layer writes the event log.
void AddLineEvent(CKavDoc& doc, uint32_t id, std::string_view arg = {})
{
    if (arg.empty())
        doc.AddEventLog(id);
    else
        doc.AddEventLogFormat(id, std::string(arg));
}

size_t PassThrough(char* out, size_t cap, const char* in, size_t n)
{
    const size_t len = std::min(cap, n);
    std::memcpy(out, in, len);
    return len;
}

}  // namespace

// ---- State

int32_t CDocConnection::GetLineKind() const
{
    const AccessPointRecord* ap = m_pHostSession->m_pAccessPoint;
    return ap ? ap->Line : -1;
}

ILine& CDocConnection::Line() const
{
    // Choosing changes nothing the caller sees (the telnet line is made on first use).
    auto& self = const_cast<CDocConnection&>(*this);
    switch (GetLineKind()) {
    case LINE_COMPORT: return self.m_serialLine;
    case LINE_TELNET: return self.GetTelnetLine();
    case LINE_TAPI: return self.m_telephonyLine;
    default: return self.m_portLine;
    }
}

bool CDocConnection::IsCarrierIgnored() const
{
    return Line().IsCarrierIgnored();
}

// ---- Opening the port

bool CDocConnection::OpenDirectPort(const AccessPointRecord& ap)
{
    CommPort& port = *m_pCommPort;
    if (port.IsStoppingReader())
        return false;  // asked from inside a stop's join: the line is going
    if (port.m_hComm.IsOpen() || port.m_hSocket != CommPort::INVALID_HANDLE)
        return true;
    if (ap.Port == 0) {
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(IDS_SELECT_PORT, MB_OK | MB_ICONEXCLAMATION);
        else
            AddLineEvent(m_doc, IDS_SELECT_PORT);
        return false;
    }
    // A reader that ended on its own (the device went away) is joined first, and
    // a transfer that outlived its line.
    port.StopReader();
    if (m_pBinaryTransfer)
        m_pBinaryTransfer->StopAndWait();
    if (!OpenComPort(ap))
        return false;
    port.m_bStop = false;
    if (!SetComState(ap))
        return false;
    if (!port.StartReader(SerialReaderThread)) {
        port.m_hComm.Close();
        return false;
    }
    port.m_bAbort = false;
    port.m_hComm.SetDtr(true);  // a pseudo-terminal has no DTR: harmless
    port.ReleaseReader();
    return true;
}

bool CDocConnection::OpenComPort(const AccessPointRecord& ap)
{
    CommPort& port = *m_pCommPort;
    if (port.m_bTransfer || m_doc.m_nTransferMode == CommPort::TRANSFER_MODE_BINARY)
        return true;
    const std::string path = ap.Port >= 1 && ap.Port <= MAX_COM_PORT ? ap.GetSerialDevicePath() : std::string();
    if (path.empty()) {
        AddLineEvent(m_doc, IDS_SELECT_PORT);
        return false;
    }
    if (port.m_hComm.Open(path) != SerialResult::Ok) {
        AddLineEvent(m_doc, IDS_PORT_NOT_OPEN);
        return false;
    }
    SetupComPort();
    return true;
}

void CDocConnection::SetupComPort()
{
    SerialTimeouts timeouts;
    timeouts.readIntervalMs = 1;
    timeouts.writeTotalConstantMs = CSerialPort::kDefaultWriteTimeoutMs;
    m_pCommPort->m_hComm.SetTimeouts(timeouts);
}

bool CDocConnection::SetComState(const AccessPointRecord& ap)
{
    CommPort& port = *m_pCommPort;
    SerialSettings settings;
    settings.baudRate = static_cast<uint32_t>(std::max<int32_t>(ap.BaudRate, 1));
    settings.flow = SerialFlowFromSetting(ap.Flow);
    const SerialResult result = port.m_hComm.Configure(settings);
    if (result == SerialResult::Ok)
        return true;
    AddLineEvent(m_doc, IDS_PORT_SETTINGS);
    if (result == SerialResult::Refused)
        return true;  // the port keeps the settings it had
    port.m_hComm.Close();
    return false;
}

void CDocConnection::StopReaderThread()
{
    CommPort& port = *m_pCommPort;
    if (!port.HasReader() || m_bInStopReader)
        return;
    m_bInStopReader = true;
    port.StopReader();
    m_pHostSession->m_bOnline = false;
    port.m_bAbort = true;
    m_bInStopReader = false;
}

// ---- Receiving

int CDocConnection::OnReceive()
{
    Line().OnReceive();
    return 1;
}

void CDocConnection::DeliverReceived(const std::function<int32_t(char*, size_t)>& fill)
{
    CommPort& port = *m_pCommPort;
    // The bytes are copied out under the lock and converted outside it, so the
    // engine lock is never taken while the port lock is held.
    std::vector<char> received;
    {
        CSingleLock lock(port.m_csPort);
        if (fill) {
            const size_t room = CommPort::STAGING_SIZE - static_cast<size_t>(port.m_nStaged);
            const int32_t got = room ? fill(port.m_abStaging + port.m_nStaged, room) : 0;
            if (got > 0)
                port.m_nStaged += std::min<int32_t>(got, static_cast<int32_t>(room));
        }
        // Bytes staged before the reader closed the port are still the host's.
        received.assign(port.m_abStaging, port.m_abStaging + port.m_nStaged);
        port.m_nStaged = 0;
    }
    if (received.empty())
        return;
    std::vector<char> text(kConvertedSize);
    const size_t len = m_lineHooks.convertReceived
                           ? m_lineHooks.convertReceived(text.data(), text.size(), received.data(), received.size())
                           : PassThrough(text.data(), text.size(), received.data(), received.size());
    if (len == 0)
        return;
    if (m_lineHooks.textSendReceived)
        m_lineHooks.textSendReceived(text.data(), len);
    if (!m_lineHooks.patrolRunning || m_lineHooks.patrolRunning())
        m_pHostSession->AppendToEngine(text.data(), std::min(len, text.size()));
}

int CDocConnection::OnSerialNotify(int32_t code)
{
    CommPort& port = *m_pCommPort;
    switch (code) {
    case SERIAL_DATA:
        return OnReceive();
    case SERIAL_CARRIER_ON:
    case SERIAL_CARRIER_OFF:
    case SERIAL_MODEM_CONNECT:
        Line().OnCarrierNotice(code);
        break;
    case SERIAL_LINE_GONE:
        if (m_pHostSession->m_bOnline)
            OnLineLost();
        else
            GoOffline();  // ends a dial in progress at once
        break;
    default:
        break;
    }
    // Whatever became of the notice, the reader waits for its turn.
    port.m_hRunEvent.SetEvent();
    return 1;
}

// ---- Sending

bool CDocConnection::WriteToPort(const char* data, size_t n)
{
    CSerialPort& comm = m_pCommPort->m_hComm;
    size_t input = 0, output = 0;
    if (comm.QueueCounts(input, output) == SerialResult::Ok && output + n >= m_pCommPort->m_nOutputLimit &&
        !WaitForOutputRoom(n))
        return false;
    size_t written = 0;
    if (comm.Write(data, n, written) == SerialResult::Ok)
        return true;
    char code[24];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(comm.LastSystemError()));
    AddLineEvent(m_doc, IDS_WRITE_FAILED, code);
    return false;
}

bool CDocConnection::SendByte(uint8_t b)
{
    CommPort& port = *m_pCommPort;
    if (m_doc.m_bTapiClosing)
        return false;
    ILine& line = Line();
    if (!line.TakesBytes())
        return false;
    if (m_bSendBuffering) {
        if (port.m_nSend >= static_cast<int32_t>(CommPort::SEND_SIZE)) {
            if (!FlushSendBuffer())
                return false;
            m_bSendBuffering = true;
        }
        port.m_szSend[port.m_nSend++] = static_cast<char>(b);
        return true;
    }
    const char byte = static_cast<char>(b);
    return !line.IsWriteHeld() && line.Write(&byte, 1);
}

bool CDocConnection::FlushSendBuffer()
{
    CommPort& port = *m_pCommPort;
    if (port.m_nSend > 0) {
        ILine& line = Line();
        if (line.IsWriteHeld())
            return false;  // the bytes stay for a later flush
        if (!line.Write(port.m_szSend, static_cast<size_t>(port.m_nSend))) {
            port.m_nSend = 0;
            return false;
        }
    }
    port.m_nSend = 0;
    m_bSendBuffering = false;
    return true;
}

bool CDocConnection::SendBytes(const void* data, size_t n)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bSendBuffering = true;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = SendByte(bytes[i]);
    if (ok)
        ok = FlushSendBuffer();
    if (!ok) {
        // What could not go out is dropped: a later send must not carry it.
        m_pCommPort->m_nSend = 0;
        m_bSendBuffering = false;
    }
    return ok;
}

bool CDocConnection::SendString(const char* text)
{
    if (!text || !*text)
        return true;
    return SendBytes(text, std::strlen(text));
}

bool CDocConnection::WaitForOutputRoom(size_t n, uint32_t timeoutMs)
{
    CommPort& port = *m_pCommPort;
    const size_t limit = port.m_nOutputLimit;  // room: n more stay below it
    const uint32_t start = GetTickCount32();
    for (;;) {
        size_t input = 0, output = 0;
        if (port.m_hComm.QueueCounts(input, output) != SerialResult::Ok)
            return false;
        if (output + n < limit)
            return true;
        const uint32_t spent = GetTickCount32() - start;
        if (port.m_bAbort || m_pHostSession->m_hCancelEvent.IsSet() || spent >= timeoutMs)
            return false;
        const uint32_t slice = std::min(kOutputRoomSliceMs, timeoutMs - spent);
        if (n >= limit) {
            SleepMs(slice);  // no queue is small enough: only the bound ends this
            continue;
        }
        const SerialResult result = port.m_hComm.WaitOutputQueue(limit - n - 1, slice);
        if (result != SerialResult::Ok && result != SerialResult::TimedOut)
            return false;
    }
}

// ---- Online and offline

void CDocConnection::SetOnline(bool carrier)
{
    HostSessionBlock& host = *m_pHostSession;
    // While the AT commands are exchanged the carrier line says nothing.
    if (!host.m_bModemCommandPhase) {
        if (carrier != host.m_bOnline) {
            if (carrier) {
                AddLineEvent(m_doc, IDS_LINE_CONNECTED);
                if (m_lineHooks.openRawLog)
                    m_lineHooks.openRawLog();
                if (m_lineHooks.startConnectTimer)
                    m_lineHooks.startConnectTimer();
            } else {
                OnLineLost();
            }
        }
        host.m_bOnline = carrier;
    }
    m_pCommPort->m_hRunEvent.SetEvent();
}

void CDocConnection::OnLineLost()
{
    GoOffline();
    AddLineEvent(m_doc, IDS_LINE_CUT);
}

void CDocConnection::GoOffline()
{
    if (m_bInGoOffline)
        return;
    m_bInGoOffline = true;
    HostSessionBlock& host = *m_pHostSession;
    host.m_bOnline = false;
    m_pCommPort->m_bAbort = true;
    // A cancel that came first stays what the patrol reports.
    host.SetStatusIfOk(PATROL_CONNECT_FAILED);
    if (m_lineHooks.closeRawLog)
        m_lineHooks.closeRawLog();
    if (m_lineHooks.stopConnectTimer)
        m_lineHooks.stopConnectTimer();
    Line().OnGoOffline();
    m_doc.m_ftLineCut = GetLocalClockFileTime();
    host.m_hDataEvent.SetEvent();
    m_bInGoOffline = false;
}

void CDocConnection::HangUp(bool force)
{
    Line().HangUp(force);
}

void CDocConnection::NoteHangingUp()
{
    if (m_pHostSession->m_bOnline)
        AddLineEvent(m_doc, IDS_HANGING_UP);
}

// The goodbye is out of the port and the far end had a moment to read it
// before the line drops: a modem that sees the hang-up first drops the bytes
// it still holds.
void CDocConnection::SayGoodbye()
{
    constexpr uint32_t kDrainMs = 1000;
    constexpr uint32_t kGraceMs = 300;
    if (!SendString("BYE\r"))
        return;
    const uint32_t start = GetTickCount32();
    size_t input = 0, output = 0;
    while (m_pCommPort->m_hComm.QueueCounts(input, output) == SerialResult::Ok && output > 0 &&
           GetTickCount32() - start < kDrainMs)
        SleepMs(10);
    SleepMs(kGraceMs);
}

bool CDocConnection::Disconnect()
{
    HostSessionBlock& host = *m_pHostSession;
    if (!host.m_bDialling) {
        if (!host.m_bOnline)
            return true;
        CUiServices* ui = GetApp().m_pUiServices;
        if (!ui || !ui->AskYesNo(IDS_CONFIRM_DISCONNECT))
            return false;
        // At the terminal after a login: the host is told goodbye before the
        // line goes, as a patrol's logout does. A running patrol has its own.
        if (!m_doc.m_pPatrolThread)
            SayGoodbye();
    }
    host.SetStatus(PATROL_CANCELLED);
    host.m_bDialling = false;
    host.m_bAutoPatrol = false;
    HangUp(true);
    host.m_bOnline = false;
    m_pCommPort->m_bAbort = true;
    host.m_hCancelEvent.SetEvent();
    return true;
}

// ---- Break and the timer

void CDocConnection::SendBreak()
{
    if (!m_pHostSession->m_bOnline)
        return;
    Line().SendBreak();
    AddLineEvent(m_doc, IDS_BREAK_SENT);
}

void CDocConnection::EndBreak()
{
    m_bBreak = false;
    if (m_pHostSession->m_bOnline && m_pCommPort->m_hComm.IsOpen())
        m_pCommPort->m_hComm.SetBreak(false);
}

bool CDocConnection::CanSendBreak() const
{
    return m_pHostSession->m_bOnline && !m_pHostSession->m_bAutoPatrol && !m_bBreak;
}

void CDocConnection::OnCommTimer()
{
    if (m_lineHooks.caretTick)
        m_lineHooks.caretTick();
    // Re-arming ends the reader's event wait, so it looks for input at least once
    // a second even if the driver missed an event.
    CommPort& port = *m_pCommPort;
    if (port.m_hInWaitEvent.IsSet() && port.m_hComm.IsOpen())
        port.m_hComm.SetEventMask(SERIAL_READER_EVENTS);
}
