// The connection's telnet line (see the block "Telnet connection" in KavDoc.h
// and TelnetLine.h).

#include "patrol/DocConnection.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/TelnetLine.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Event-log entries of the telnet line.
constexpr uint32_t IDS_CONNECTING_TO = 1124;      // "接続中 (%1)"
constexpr uint32_t IDS_LINE_CONNECTED = 16832;    // "回線が接続しました"
constexpr uint32_t IDS_LINE_DISCONNECTED = 16833; // "回線が切断されました"
constexpr uint32_t IDS_NO_SOCKET = 28700;         // "ｿｹｯﾄを作成できませんでした"
constexpr uint32_t IDS_NO_HOST_INFO = 28701;      // "%1 からﾎｽﾄ情報を取得できませんでした"
constexpr uint32_t IDS_WRITE_FAILED = 28703;      // "通信書き込み中に致命的なｴﾗｰ (GetLastError = %1) ..."
constexpr uint32_t IDS_CONNECT_FAILED = 30215;    // "接続できませんでした"

void LogEvent(CKavDoc& doc, uint32_t id, const std::string& arg = {})
{
    if (arg.empty())
        doc.AddEventLog(id);
    else
        doc.AddEventLogFormat(id, arg);
}

// Errors of the connect call that mean no socket could be made at all.
bool IsNoSocketError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM || error == EAFNOSUPPORT;
}

}  // namespace

// ---- Notice parameters

LPARAM PackLookupResult(const LookupResult& result)
{
    const uint32_t value = result.address != 0 ? result.address : result.port;
    return static_cast<LPARAM>((static_cast<uint64_t>(static_cast<uint32_t>(result.error)) << 32) | value);
}

LookupResult UnpackLookupResult(LPARAM lParam, bool service)
{
    LookupResult result;
    const auto bits = static_cast<uint64_t>(lParam);
    result.error = static_cast<int>(static_cast<uint32_t>(bits >> 32));
    const auto value = static_cast<uint32_t>(bits);
    if (service)
        result.port = static_cast<uint16_t>(value);
    else
        result.address = value;
    return result;
}

LPARAM PackSocketNotice(SocketNotice notice, int error)
{
    return static_cast<LPARAM>(static_cast<int>(notice)) | (static_cast<LPARAM>(error) << 8);
}

SocketNotice SocketNoticeOf(LPARAM lParam)
{
    return static_cast<SocketNotice>(lParam & 0xFF);
}

int SocketErrorOf(LPARAM lParam)
{
    return static_cast<int>(lParam >> 8);
}

// ---- The line under the protocol

CTelnetLine::CTelnetLine(CDocConnection& connection) : m_connection(connection) {}

bool CTelnetLine::SendTelnetBytes(const uint8_t* data, size_t size)
{
    return m_connection.SendSocketBytes(data, size);
}

void CTelnetLine::ShowTelnetLog(const std::string& line)
{
    if (m_showLocalText)
        m_showLocalText(line);
}

void CTelnetLine::NoteSubnegotiationCut(uint8_t option, size_t length)
{
    // Nothing for the member to do: the overlong request went unanswered, and the
    // data after it is intact. Seen only on the negotiation log.
    if (m_protocol.IsLogging())
        ShowTelnetLog("[Recv SB " + TelnetOptionName(option) + " cut at " + std::to_string(length) + "]\r\n");
}

// ---- The telnet line as the connection's line

void CTelnetLine::OnReceive()
{
    CommPort& port = *m_connection.m_pCommPort;
    m_connection.HandBackLateTransferBytes();
    const bool connected = port.m_hSocket != CommPort::INVALID_HANDLE;
    const bool sendWaiting = m_connection.m_bSocketSendWaiting;
    // During a transfer the socket's bytes go to the transfer thread, unconverted.
    if (connected && port.m_bTransfer && !sendWaiting) {
        m_connection.ReceiveSocketForTransfer();
        return;
    }
    if (!connected || port.m_bTransfer || sendWaiting)
        return;
    m_connection.DeliverReceived(
        [this](char* buffer, size_t size) { return m_connection.ReceiveFromSocket(buffer, size); });
    port.m_hRunEvent.SetEvent();
}

bool CTelnetLine::Write(const char* data, size_t n)
{
    // Data bytes are escaped on their way out; commands never pass here.
    return m_connection.SendToSocket(data, n);
}

void CTelnetLine::HangUp(bool)
{
    m_connection.NoteHangingUp();
    m_connection.GoOffline();
    m_connection.CleanupWinsock();
    // TODO: the dial-up hang-up starts here once dial-up networking is built.
}

void CTelnetLine::SendBreak()
{
    // A telnet command: it must not pass the data path, which doubles 0xFF.
    m_protocol.SendBreak();
}

void CTelnetLine::OnClosed()
{
    m_connection.CloseTelnetSocket();
    if (m_connection.IsWinsockStarted())
        m_connection.CleanupWinsock();
    // TODO: the dial-up hang-up starts here once dial-up networking is built.
}

int CTelnetLine::Filter(uint8_t b)
{
    return m_protocol.TelnetFilter(b);
}

// ---- The connection's side

CTelnetLine& CDocConnection::GetTelnetLine()
{
    if (!m_pTelnetLine)
        m_pTelnetLine = std::make_unique<CTelnetLine>(*this);
    return *m_pTelnetLine;
}

void CDocConnection::SetTelnetLogging(bool on)
{
    GetTelnetLine().m_protocol.SetLogging(on);
}

bool CDocConnection::IsTelnetLine() const
{
    const AccessPointRecord* ap = m_pHostSession->m_pAccessPoint;
    return ap != nullptr && ap->Line == LINE_TELNET;
}

uint32_t CDocConnection::GetTelnetAddress() const
{
    return m_pTelnetLine ? m_pTelnetLine->m_nAddress : 0;
}

uint16_t CDocConnection::GetTelnetPort() const
{
    return m_pTelnetLine ? m_pTelnetLine->m_nPort : 0;
}

bool CDocConnection::StartWinsock()
{
    GetTelnetLine().m_bStarted = true;
    return true;
}

bool CDocConnection::IsWinsockStarted() const
{
    return m_pTelnetLine && m_pTelnetLine->m_bStarted;
}

bool CDocConnection::ResolveTelnetHost(const std::string& host, const std::string& service)
{
    CTelnetLine& line = GetTelnetLine();
    if (line.m_bStarted)
        CleanupWinsock();
    if (!StartWinsock())
        return false;
    line.m_hHostLookup = LOOKUP_NONE;
    line.m_hServiceLookup = LOOKUP_NONE;
    line.m_nAddress = 0;
    line.m_nPort = 0;
    line.m_strHost = host;
    line.m_strService = service;

    if (!CHostLookup::ParseIPv4(host, &line.m_nAddress)) {
        line.m_nAddress = 0;
        line.m_hHostLookup = line.m_lookup.LookupHost(host, [](LookupHandle h, const LookupResult& r) {
            PostToMain<WM_KAV_HOSTRESOLVED>(Code{static_cast<intptr_t>(h)}, Code{PackLookupResult(r)});
        });
        if (line.m_hHostLookup == LOOKUP_NONE) {
            CleanupWinsock();
            return false;
        }
    }
    if (CHostLookup::ParsePort(service, &line.m_nPort)) {
        if (line.m_nAddress != 0)
            m_pHostSession->m_hResolvedEvent.SetEvent();
        return true;
    }
    line.m_nPort = 0;
    line.m_hServiceLookup = line.m_lookup.LookupService(service, [](LookupHandle h, const LookupResult& r) {
        PostToMain<WM_KAV_SERVRESOLVED>(Code{static_cast<intptr_t>(h)}, Code{PackLookupResult(r)});
    });
    if (line.m_hServiceLookup == LOOKUP_NONE) {
        CleanupWinsock();
        return false;
    }
    return true;
}

void CDocConnection::OnHostResolved(WPARAM handle, LPARAM value)
{
    CTelnetLine& line = GetTelnetLine();
    if (handle == LOOKUP_NONE || handle != line.m_hHostLookup)
        return;
    line.m_hHostLookup = LOOKUP_NONE;
    const LookupResult result = UnpackLookupResult(value, false);
    if (!result.Succeeded() || result.address == 0) {
        TelnetLookupFailed(line.m_strHost);
        return;
    }
    line.m_nAddress = result.address;
    if (line.m_hServiceLookup == LOOKUP_NONE)
        m_pHostSession->m_hResolvedEvent.SetEvent();
}

void CDocConnection::OnServiceResolved(WPARAM handle, LPARAM value)
{
    CTelnetLine& line = GetTelnetLine();
    if (handle == LOOKUP_NONE || handle != line.m_hServiceLookup)
        return;
    line.m_hServiceLookup = LOOKUP_NONE;
    const LookupResult result = UnpackLookupResult(value, true);
    if (!result.Succeeded() || result.port == 0) {
        TelnetLookupFailed(line.m_strService);
        return;
    }
    line.m_nPort = result.port;
    if (line.m_hHostLookup == LOOKUP_NONE)
        m_pHostSession->m_hResolvedEvent.SetEvent();
}

void CDocConnection::TelnetLookupFailed(const std::string& name)
{
    LogEvent(m_doc, IDS_NO_HOST_INFO, name);
    CleanupWinsock();
    // TODO: the dial-up hang-up starts here once dial-up networking is built.
    m_pHostSession->SetStatus(PATROL_CONNECT_FAILED);
}

bool CDocConnection::ConnectTelnet(const AccessPointRecord* ap)
{
    // A transfer that outlived its line must not send on the new connection.
    if (m_pBinaryTransfer)
        m_pBinaryTransfer->StopAndWait();
    const int socket = CreateTelnetSocket();
    m_pCommPort->m_hSocket = socket;
    if (socket != CommPort::INVALID_HANDLE)
        return true;
    LogEvent(m_doc, IDS_CONNECT_FAILED);
    if (IsWinsockStarted())
        CleanupWinsock();
    return false;
}

int CDocConnection::CreateTelnetSocket()
{
    CTelnetLine& line = GetTelnetLine();
    line.m_protocol.Reset();
    // The member may have changed the option since the last connection.
    line.m_protocol.SetLogging(m_doc.m_bShowTelnetOptions);
    const int number = ++line.m_nLastSocket;
    LogEvent(m_doc, IDS_CONNECTING_TO, CHostLookup::FormatIPv4(line.m_nAddress));
    int error = 0;
    const bool started = line.m_socket.Connect(
        line.m_nAddress, line.m_nPort,
        [number](SocketNotice notice, int err) {
            PostToMain<WM_KAV_SOCKET>(Code{number}, Code{PackSocketNotice(notice, err)});
        },
        &error);
    if (started)
        return number;
    if (IsNoSocketError(error))
        LogEvent(m_doc, IDS_NO_SOCKET);
    line.m_socket.Close();
    if (line.m_bStarted)
        CleanupWinsock();
    return CommPort::INVALID_HANDLE;
}

bool CDocConnection::Reconnect()
{
    CloseTelnetSocket();
    return ConnectTelnet(m_pHostSession->m_pAccessPoint);
}

void CDocConnection::CloseTelnetSocket()
{
    if (m_pTelnetLine)
        m_pTelnetLine->m_socket.Close();
    m_pCommPort->m_hSocket = CommPort::INVALID_HANDLE;
    m_lateTransferBytes.clear();
}

LRESULT CDocConnection::OnSocketNotice(WPARAM socket, LPARAM notice)
{
    // A notice of a socket closed since it was queued belongs to nobody.
    if (m_pCommPort->m_hSocket == CommPort::INVALID_HANDLE ||
        socket != static_cast<WPARAM>(m_pCommPort->m_hSocket))
        return 0;
    const int error = SocketErrorOf(notice);
    switch (SocketNoticeOf(notice)) {
    case SocketNotice::Connected: OnSocketConnected(static_cast<int>(socket), 0); break;
    case SocketNotice::ConnectFailed: OnSocketConnected(static_cast<int>(socket), error != 0 ? error : ECONNREFUSED); break;
    case SocketNotice::Read: OnReceive(); break;
    case SocketNotice::Closed: OnSocketClosed(); break;
    }
    return 0;
}

void CDocConnection::OnSocketConnected(int socket, int error)
{
    CTelnetLine& line = GetTelnetLine();
    HostSessionBlock& block = *m_pHostSession;
    // A refused or unreachable host is a failed connect, not a connection: the
    // patrol must see the failure instead of waiting for a login prompt.
    if (error != 0) {
        LogEvent(m_doc, IDS_CONNECT_FAILED);
        CleanupWinsock();
        block.SetStatus(PATROL_CONNECT_FAILED);
        block.m_hDataEvent.SetEvent();
        return;
    }
    block.m_bOnline = true;
    if (m_lineHooks.startConnectTimer)
        m_lineHooks.startConnectTimer();
    line.m_protocol.ResetCollector();
    // The negotiation is sent outside the engine lock: a failed send goes offline,
    // which takes the line's own locks, and the engine lock is taken alone.
    if (line.m_protocol.StartNegotiation()) {
        LogEvent(m_doc, IDS_LINE_CONNECTED);
        if (m_lineHooks.openRawLog)
            m_lineHooks.openRawLog();
    } else
        LogEvent(m_doc, IDS_CONNECT_FAILED);
    block.m_hDataEvent.SetEvent();
}

void CDocConnection::OnSocketClosed()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!block.m_bOnline)
        return;
    LetPatrolReadLastText();
    TelnetGoOffline();
    Line().OnClosed();
    LogEvent(m_doc, IDS_LINE_DISCONNECTED);
}

void CDocConnection::LetPatrolReadLastText()
{
    // The host closes right behind its last text (the logout's thanks). Going
    // offline sets the status word, and a wait that sees the status word does not
    // look at the text any more: the patrol would take a normal logout for a
    // lost line. So the patrol is given the moment it needs to read what came
    // before the close: until the buffer is empty, or the patrol has stopped
    // taking from it (it waits for something else), within a bound.
    HostSessionBlock& block = *m_pHostSession;
    CWnd* wnd = GetApp().GetMainWnd();
    CMessageQueue* queue = wnd ? wnd->GetQueue() : nullptr;
    if (!m_doc.HasPatrolThread() || !queue || !queue->IsQueueThread())
        return;
    const uint32_t start = GetTickCount32();
    uint64_t consumed = block.GetConsumedSeq();
    uint32_t lastProgress = start;
    queue->WaitServingSends(
        [&] {
            if (block.PeekReceived().empty())
                return true;
            const uint32_t now = GetTickCount32();
            const uint64_t seq = block.GetConsumedSeq();
            if (seq != consumed) {
                consumed = seq;
                lastProgress = now;
            }
            return now - lastProgress >= LAST_TEXT_IDLE_MS;
        },
        LAST_TEXT_WAIT_MS, 10);
}

void CDocConnection::TelnetGoOffline()
{
    GoOffline();
}

void CDocConnection::CleanupWinsock()
{
    if (m_pTelnetLine) {
        CTelnetLine& line = *m_pTelnetLine;
        line.m_lookup.Cancel(line.m_hHostLookup);
        line.m_lookup.Cancel(line.m_hServiceLookup);
        line.m_hHostLookup = LOOKUP_NONE;
        line.m_hServiceLookup = LOOKUP_NONE;
        line.m_bStarted = false;
    }
    CloseTelnetSocket();
    m_pHostSession->m_hResolvedEvent.SetEvent();
}

bool CDocConnection::SendSocketBytes(const void* bytes, size_t n)
{
    if (!m_pTelnetLine || m_pCommPort->m_hSocket == CommPort::INVALID_HANDLE || !m_pTelnetLine->m_socket.IsOpen())
        return false;
    CTelnetLine& line = *m_pTelnetLine;
    size_t sent = 0;
    int error = 0;
    // The send waits for room in bounded slices without running the message
    // loop, so no read notice can be handled in the middle of it; the flag only
    // keeps the receive path away should that ever change.
    m_bSocketSendWaiting = true;
    const SocketSendResult result = line.m_socket.Send(bytes, n, CTelnetLine::SEND_TIMEOUT_MS, &sent, &error);
    m_bSocketSendWaiting = false;
    if (result == SocketSendResult::Sent)
        return true;
    TelnetSendFailed(result == SocketSendResult::TimedOut ? ETIMEDOUT : error);
    return false;
}

bool CDocConnection::SendToSocket(const void* bytes, size_t n)
{
    const std::string wire = CTelnetProtocol::Escaped(std::string(static_cast<const char*>(bytes), n));
    return SendSocketBytes(wire.data(), wire.size());
}

void CDocConnection::TelnetSendFailed(int error)
{
    LogEvent(m_doc, IDS_WRITE_FAILED, std::to_string(static_cast<unsigned long>(error)));
    TelnetGoOffline();
    CloseTelnetSocket();
    if (IsWinsockStarted())
        CleanupWinsock();
    m_pHostSession->m_bOnline = false;
    m_pCommPort->m_bAbort = true;
}

bool CDocConnection::SendTelnetCommand(uint8_t command, uint8_t option)
{
    return GetTelnetLine().m_protocol.SendTelnetCommand(command, option);
}

bool CDocConnection::SendTelnetBreak()
{
    return GetTelnetLine().m_protocol.SendBreak();
}

int CDocConnection::TelnetFilter(uint8_t b)
{
    return Line().Filter(b);
}

int32_t CDocConnection::ReceiveFromSocket(char* buffer, size_t size)
{
    if (!m_pTelnetLine || m_pCommPort->m_hSocket == CommPort::INVALID_HANDLE || size == 0)
        return 0;
    // Receive errors end the line through the close notice; here they read as none.
    const int n = m_pTelnetLine->m_socket.Receive(buffer, size);
    return n > 0 ? n : 0;
}

int32_t CDocConnection::ReceiveSocketForTransfer()
{
    CommPort& port = *m_pCommPort;
    // The filter may answer the host, and a failed answer goes offline, which
    // takes the engine lock: the bytes are received and filtered outside the port
    // lock and only staged under it. Only this thread stages telnet bytes, so the
    // room can only grow meanwhile.
    size_t room = 0;
    {
        CSingleLock lock(port.m_csPort);
        room = CommPort::STAGING_SIZE - static_cast<size_t>(port.m_nStaged);
    }
    std::vector<char> scratch(room);
    const int32_t n = ReceiveFromSocket(scratch.data(), room);
    int32_t staged = 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(scratch[i]);
        switch (TelnetFilter(b)) {
        case TELNET_DATA: scratch[staged++] = static_cast<char>(b); break;
        case TELNET_DATA_FF: scratch[staged++] = '\xFF'; break;
        default: break;
        }
    }
    if (staged == 0)
        return 0;
    {
        CSingleLock lock(port.m_csPort);
        if (port.m_bTransfer) {
            const size_t fits =
                std::min(static_cast<size_t>(staged), CommPort::STAGING_SIZE - static_cast<size_t>(port.m_nStaged));
            std::memcpy(port.m_abStaging + port.m_nStaged, scratch.data(), fits);
            port.m_nStaged += static_cast<int32_t>(fits);
            port.m_hRecvEvent.SetEvent();
            return static_cast<int32_t>(fits);
        }
    }
    // The transfer ended and handed back what it held while these bytes were on
    // their way: they are the host's next text (the prompt after a failed
    // upload), and nothing else would read them. They follow the transfer's own
    // hand-back, which this thread has still to serve (a send, served before
    // the notice posted here).
    m_lateTransferBytes.append(scratch.data(), static_cast<size_t>(staged));
    PostToMain<WM_KAV_SOCKET>(Code{static_cast<intptr_t>(port.m_hSocket)},
                              Code{PackSocketNotice(SocketNotice::Read, 0)});
    return 0;
}

void CDocConnection::HandBackLateTransferBytes()
{
    if (m_lateTransferBytes.empty() || m_pCommPort->m_bTransfer)
        return;
    const std::string late = std::move(m_lateTransferBytes);
    m_lateTransferBytes.clear();
    GetBinaryTransfer().HandBack(late.data(), late.size());
}
