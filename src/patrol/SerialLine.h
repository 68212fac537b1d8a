#pragma once
// The lines of the connection over the serial port of the line block: the
// port with no access point that names a kind (CPortLine), the access point's
// serial port with its modem (CSerialLine) and the telephony interface's line
// (CTelephonyLine), whose calls are its own. UI thread only.

#include "patrol/Line.h"

class CDocConnection;

class CPortLine : public ILine {
public:
    explicit CPortLine(CDocConnection& connection) : m_connection(connection) {}
    CPortLine(const CPortLine&) = delete;
    CPortLine& operator=(const CPortLine&) = delete;

    void OnReceive() override;
    void OnCarrierNotice(int32_t) override {}  // not watched without a modem access point
    bool IsCarrierIgnored() const override { return false; }
    bool TakesBytes() const override;
    bool IsWriteHeld() const override;
    bool Write(const char* data, size_t n) override;
    void OnGoOffline() override;
    // Drops DTR; the line ends at once when forced or when no carrier will tell.
    void HangUp(bool force) override;
    void SendBreak() override;
    void OnClosed() override {}
    int Filter(uint8_t b) override;
    CTcpSocket* TransferSocket() override { return nullptr; }
    bool HasModemDialogue() const override { return false; }

protected:
    CDocConnection& m_connection;
};

// LINE_COMPORT: online follows the carrier, or the modem's "CONNECT" where the
// carrier cannot tell; a hang-up while offline abandons a dial.
class CSerialLine : public CPortLine {
public:
    using CPortLine::CPortLine;

    void OnCarrierNotice(int32_t code) override;
    bool IsCarrierIgnored() const override;
    void HangUp(bool force) override;
    bool HasModemDialogue() const override { return true; }
};

// LINE_TAPI: the telephony interface hangs up (its hook); the port is the
// line block's as for the others.
class CTelephonyLine : public CPortLine {
public:
    using CPortLine::CPortLine;

    void HangUp(bool force) override;
};
