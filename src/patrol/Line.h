#pragma once
// A line of the member's connection as the connection drives it: the serial
// port (named by the access point, or under the telephony interface, or with
// no access point that names a kind) or the telnet socket. The connection
// takes the one its current access point names (CDocConnection::Line) and
// never asks which kind it holds.
//
// UI thread only.

#include <cstddef>
#include <cstdint>

class CTcpSocket;

class ILine {
public:
    virtual ~ILine() = default;

    // The line's received-data notice: what it received goes to the engine.
    virtual void OnReceive() = 0;
    // A notice of the serial reader about the carrier: SERIAL_CARRIER_ON,
    // SERIAL_CARRIER_OFF or SERIAL_MODEM_CONNECT.
    virtual void OnCarrierNotice(int32_t code) = 0;
    // True when online follows the modem's answer instead of the carrier line
    // (CKavDoc::IsCarrierIgnored).
    virtual bool IsCarrierIgnored() const = 0;

    // Whether the line takes bytes to send at all (buffered or at once).
    virtual bool TakesBytes() const = 0;
    // Whether writing must wait for now (a break, a port that is not open): the
    // bytes buffered stay for a later flush.
    virtual bool IsWriteHeld() const = 0;
    // The bytes as they go out; false when not all of them did.
    virtual bool Write(const char* data, size_t n) = 0;

    // Going offline: what the line itself ends.
    virtual void OnGoOffline() = 0;
    virtual void HangUp(bool force) = 0;
    virtual void SendBreak() = 0;
    // The host closed the line: what the line itself releases.
    virtual void OnClosed() = 0;

    // The receive filter for one byte: TELNET_DATA, TELNET_COMMAND (drop it) or
    // TELNET_DATA_FF (TelnetProtocol.h).
    virtual int Filter(uint8_t b) = 0;
    // The socket a B-Plus transfer uses in place of the serial port; none for a
    // line over the serial port.
    virtual CTcpSocket* TransferSocket() = 0;
    // Whether a modem dialogue waits on the data event (a cancel or a skip
    // during the dial wakes it).
    virtual bool HasModemDialogue() const = 0;
};
