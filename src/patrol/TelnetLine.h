#pragma once
// The document's telnet line: the look-ups of the host and the port, the socket,
// the option negotiation and the values between them. The document's connection
// owns one (CDocConnection::GetTelnetLine) and drives it from the UI thread; the workers of the
// look-ups and the socket's poller only post notices to the main window.
//
// Notice parameters, as the main window hands them back to the document:
//   WM_KAV_HOSTRESOLVED, WM_KAV_SERVRESOLVED: wParam the look-up handle, lParam
//     the result packed by PackLookupResult (error in the high 32 bits, the
//     address or the port, network order, in the low 32 bits);
//   WM_KAV_SOCKET: wParam the connection's number (CommPort::m_hSocket while it
//     is the document's), lParam the SocketNotice in the low byte and the errno
//     value above it (PackSocketNotice).

#include "framework/Wnd.h"
#include "patrol/Line.h"
#include "patrol/TelnetProtocol.h"
#include "platform/HostLookup.h"
#include "platform/TcpSocket.h"

#include <cstdint>
#include <functional>
#include <string>

class CDocConnection;

LPARAM PackLookupResult(const LookupResult& result);
LookupResult UnpackLookupResult(LPARAM lParam, bool service);
LPARAM PackSocketNotice(SocketNotice notice, int error);
SocketNotice SocketNoticeOf(LPARAM lParam);
int SocketErrorOf(LPARAM lParam);

// As the connection's line: the socket takes bytes whenever it is asked (a
// send with no connection fails), carries no carrier and no DTR, and its
// commands are filtered out of what it receives.
class CTelnetLine : public ITelnetLine, public ILine {
public:
    // How long one send may wait for room before the line counts as lost: the
    // host has stopped reading, and the UI thread must not wait for ever.
    static constexpr uint32_t SEND_TIMEOUT_MS = 30000;

    explicit CTelnetLine(CDocConnection& connection);
    CTelnetLine(const CTelnetLine&) = delete;
    CTelnetLine& operator=(const CTelnetLine&) = delete;

    bool SendTelnetBytes(const uint8_t* data, size_t size) override;
    void ShowTelnetLog(const std::string& line) override;
    void NoteSubnegotiationCut(uint8_t option, size_t length) override;

    void OnReceive() override;
    void OnCarrierNotice(int32_t) override {}
    bool IsCarrierIgnored() const override { return false; }
    bool TakesBytes() const override { return true; }
    bool IsWriteHeld() const override { return false; }
    bool Write(const char* data, size_t n) override;
    void OnGoOffline() override {}  // the socket goes with the close or the clean-up
    void HangUp(bool force) override;
    void SendBreak() override;
    void OnClosed() override;
    int Filter(uint8_t b) override;
    CTcpSocket* TransferSocket() override { return &m_socket; }
    bool HasModemDialogue() const override { return false; }

    CDocConnection& m_connection;
    CHostLookup m_lookup;
    CTcpSocket m_socket;
    CTelnetProtocol m_protocol{*this};

    // The socket address, zeroed at each resolve; network order.
    uint32_t m_nAddress = 0;
    uint16_t m_nPort = 0;
    LookupHandle m_hHostLookup = LOOKUP_NONE;
    LookupHandle m_hServiceLookup = LOOKUP_NONE;
    // The texts being looked up, for the event log when a look-up fails.
    std::string m_strHost;
    std::string m_strService;
    // The line's network resources are in use (the look-ups and the socket);
    // cleared at each clean-up.
    bool m_bStarted = false;
    // Each connection gets a number of its own, so that a notice of an earlier
    // socket that was still queued is known as stale.
    int m_nLastSocket = 0;
    // Where the negotiation log lines go (the terminal through the receive
    // conversion); none drops them.
    std::function<void(const std::string&)> m_showLocalText;
};
