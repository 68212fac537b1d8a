#pragma once
// The member's connection: the document's line (the serial port with its
// reader thread, or the telnet socket), the B-Plus transfers on it and the
// start and end of the patrol that drives it. The document owns one and
// forwards its line and patrol operations to it (store/DocConnection.h);
// InstallMaker makes every new document get one. Its operations are defined
// by topic: KavDocLine.cpp (the line), KavDocTelnet.cpp (telnet),
// KavDocTransfer.cpp (B-Plus), KavDocPatrol.cpp (connect and patrol).
//
// UI thread only; the reader thread shares only the line block (CommPort),
// the patrol thread only the host block.

#include "patrol/SerialLine.h"
#include "store/DocConnection.h"
#include "store/KavDoc.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBinaryTransfer;
class CReceivePath;
class CTelnetLine;

class CDocConnection : public IDocConnection {
public:
    explicit CDocConnection(CKavDoc& doc);
    ~CDocConnection() override;
    CDocConnection(const CDocConnection&) = delete;
    CDocConnection& operator=(const CDocConnection&) = delete;

    // Makes every document made from now on get a connection.
    static void InstallMaker();

    CKavDoc& GetDocument() const { return m_doc; }

    // ---- The line (KavDocLine.cpp); see KavDoc.h for what each does.
    // The line the current access point names (the port line when none does).
    ILine& Line() const;
    bool OpenDirectPort(const AccessPointRecord& ap) override;
    bool OpenComPort(const AccessPointRecord& ap);
    void SetupComPort();
    // false only when the port refused the new settings and the old ones too (it
    // is then closed).
    bool SetComState(const AccessPointRecord& ap);
    void StopReaderThread() override;
    // Takes the staged (or socket) bytes, converts them and hands them to the
    // engine; returns 1 (a message result).
    int OnReceive();
    bool SendByte(uint8_t b);
    bool SendBytes(const void* data, size_t n) override;
    bool SendString(const char* text) override;
    bool FlushSendBuffer();
    // "BYE" to a host the member is logged in to at the terminal, before the
    // line is dropped.
    void SayGoodbye();
    bool WaitForOutputRoom(size_t n, uint32_t timeoutMs = CKavDoc::OUTPUT_ROOM_TIMEOUT_MS) override;
    void SetOnline(bool carrier) override;
    void GoOffline() override;
    void HangUp(bool force) override;
    bool Disconnect() override;
    void SendBreak() override;
    void EndBreak() override;
    bool CanSendBreak() const override;
    void OnCommTimer() override;
    int32_t GetLineKind() const override;
    bool IsCarrierIgnored() const override;
    int OnSerialNotify(int32_t code) override;

    // ---- Telnet connection (KavDocTelnet.cpp)
    bool ResolveTelnetHost(const std::string& host, const std::string& service) override;
    void OnHostResolved(WPARAM handle, LPARAM value) override;
    void OnServiceResolved(WPARAM handle, LPARAM value) override;
    bool ConnectTelnet(const AccessPointRecord* ap) override;
    bool Reconnect() override;
    // The number of the new connection, or CommPort::INVALID_HANDLE.
    int CreateTelnetSocket();
    LRESULT OnSocketNotice(WPARAM socket, LPARAM notice) override;
    // The connect's outcome: error 0 is a connection, anything else a failure.
    void OnSocketConnected(int socket, int error);
    // The host closed the line (also called when a serial carrier is lost).
    void OnSocketClosed();
    void CleanupWinsock() override;
    bool StartWinsock();
    bool IsWinsockStarted() const override;
    // Data bytes to the host, every 0xFF doubled; false (and the line is lost)
    // when they could not all be sent.
    bool SendToSocket(const void* bytes, size_t n);
    // Bytes as they stand (telnet commands).
    bool SendSocketBytes(const void* bytes, size_t n);
    bool SendTelnetCommand(uint8_t command, uint8_t option);
    bool SendTelnetBreak();
    int TelnetFilter(uint8_t b) override;
    // The socket's part of receiving: reads what is waiting, at most size bytes;
    // the bytes read, 0 for none. Re-arms the socket's read notice.
    int32_t ReceiveFromSocket(char* buffer, size_t size);
    // During a transfer: reads the socket into the free room of the staging
    // buffer under the port lock, through the telnet filter (0xFF for IAC IAC,
    // commands answered and dropped), and sets m_hRecvEvent for the transfer
    // thread. The bytes staged.
    int32_t ReceiveSocketForTransfer();
    // Hands back the bytes a transfer's receive took after the transfer had
    // handed back what it held (see ReceiveSocketForTransfer).
    void HandBackLateTransferBytes();
    bool IsTelnetLine() const override;
    uint32_t GetTelnetAddress() const override;
    uint16_t GetTelnetPort() const override;
    // The negotiation log on the terminal. TODO: the member's setting
    // "show telnet options" feeds this once the settings reach the document.
    void SetTelnetLogging(bool on);
    CTelnetLine& GetTelnetLine();

    // ---- B-Plus transfers (KavDocTransfer.cpp)
    void StartBinaryTransfer() override;
    void EndBinaryTransfer();
    intptr_t OnTransferNotify(uintptr_t code, intptr_t value) override;
    CBinaryTransfer& GetBinaryTransfer();

    // ---- Connect and patrol (KavDocPatrol.cpp)
    void StartPatrolIfIdle() override;
    void StartAutoPatrol() override;
    void OnLoginOnly() override;
    // Picks the first enabled access point and starts the patrol thread; false
    // when there is none or the thread would not start.
    bool StartPatrol();
    void OnPatrolThreadEnd() override;
    void AbortPatrol() override;
    void OnSkip() override;
    bool CanStartPatrol() const override;
    // The first enabled access point at the patrol start.
    bool FirstAccessPoint();
    int NextAccessPoint() override;
    int DialTapi() override;
    int DialRas() override;

    // A failed send dropped what was buffered.
    bool IsSendBuffering() const { return m_bSendBuffering; }

private:
    // The lines do their part of the operations with the connection's state.
    friend class CPortLine;
    friend class CSerialLine;
    friend class CTelephonyLine;
    friend class CTelnetLine;

    // ---- The line
    void OnLineLost();
    bool WriteToPort(const char* data, size_t n);
    // The staged bytes (after fill has added what it reads, when given) through
    // the receive conversion to the engine.
    void DeliverReceived(const std::function<int32_t(char* buffer, size_t size)>& fill);
    // The event-log entry of a hang-up of a line that is online.
    void NoteHangingUp();

    // ---- Telnet
    // A look-up failed: its entry 28701 with the name, the clean-up and the
    // patrol's status.
    void TelnetLookupFailed(const std::string& name);
    // A send found the connection gone.
    void TelnetSendFailed(int error);
    // The telnet line is no longer online: the patrol's waits end.
    void TelnetGoOffline();
    // At the host's close: the patrol reads the text that came before it first
    // (serving sends), at most LAST_TEXT_WAIT_MS, and no longer than
    // LAST_TEXT_IDLE_MS once it stops taking text.
    void LetPatrolReadLastText();
    static constexpr uint32_t LAST_TEXT_WAIT_MS = 3000;
    static constexpr uint32_t LAST_TEXT_IDLE_MS = 300;
    void CloseTelnetSocket();

    // ---- Patrol
    void SetPatrolAccessPoint(const AccessPointRecord* ap);
    // TEMPORARY seams for steps built elsewhere; each names what fills it.
    bool IsDialupHangUpRunning() const;  // dial-up networking
    void MinimizeTerminals();            // terminal windows
    void ShowTerminal();
    void DoConnectionSheet();            // the connection settings sheet

    CKavDoc& m_doc;
    // The document's blocks and hooks, which outlive this object.
    CommPort* const m_pCommPort;
    HostSessionBlock* const m_pHostSession;
    CKavDoc::LineHooks& m_lineHooks;

    bool m_bSendBuffering = false;
    bool m_bBreak = false;              // a break is in progress
    bool m_bSocketSendWaiting = false;  // a socket send waits for room
    std::string m_lateTransferBytes;    // UI thread only
    bool m_bInGoOffline = false;
    bool m_bInStopReader = false;

    CPortLine m_portLine{*this};
    CSerialLine m_serialLine{*this};
    CTelephonyLine m_telephonyLine{*this};

    // The connect step's place in the access-point list and its redial passes.
    int32_t m_nAccessPoint = 0;
    int32_t m_nRedialCount = 0;
    // The host block's access-point copy (its m_pAccessPoint points at it).
    std::unique_ptr<AccessPointRecord> m_pPatrolAccessPoint;

    std::unique_ptr<CTelnetLine> m_pTelnetLine;  // made on first use

public:
    // The receive conversion and the raw log (ReceivePath.h), made by
    // InstallReceivePath; none leaves received bytes unconverted.
    std::unique_ptr<CReceivePath> m_pReceivePath;

private:
    // Made on first use; last, so it goes (joining a running transfer) before
    // the line and the receive path it works on.
    std::unique_ptr<CBinaryTransfer> m_pBinaryTransfer;
};

// The document's connection; one is made and installed when it has none.
CDocConnection& GetDocConnection(CKavDoc& doc);
