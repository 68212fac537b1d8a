#include "patrol/SerialLine.h"

#include "patrol/AccessPointRecord.h"
#include "patrol/DocConnection.h"
#include "patrol/SerialReader.h"
#include "patrol/TelnetProtocol.h"

// ---- The port without an access point's kind

void CPortLine::OnReceive()
{
    CommPort& port = *m_connection.m_pCommPort;
    if (!port.m_bTransfer)
        m_connection.DeliverReceived({});
    port.m_hRunEvent.SetEvent();
}

bool CPortLine::TakesBytes() const
{
    return m_connection.m_pCommPort->m_hComm.IsOpen();
}

bool CPortLine::IsWriteHeld() const
{
    return m_connection.m_doc.m_bTapiClosing || !m_connection.m_pCommPort->m_hComm.IsOpen() ||
           m_connection.m_bBreak;
}

bool CPortLine::Write(const char* data, size_t n)
{
    return m_connection.WriteToPort(data, n);
}

void CPortLine::OnGoOffline()
{
    m_connection.StopReaderThread();
}

void CPortLine::HangUp(bool force)
{
    m_connection.NoteHangingUp();
    m_connection.m_pCommPort->m_hComm.SetDtr(false);
    // With a carrier that reports, the modem drops it and its notice ends the line.
    if (!force && !IsCarrierIgnored())
        return;
    m_connection.OnLineLost();
}

void CPortLine::SendBreak()
{
    m_connection.m_pCommPort->m_hComm.SetBreak(true);
    m_connection.m_bBreak = true;
    if (m_connection.m_lineHooks.startBreakTimer)
        m_connection.m_lineHooks.startBreakTimer();
}

int CPortLine::Filter(uint8_t)
{
    return TELNET_DATA;  // only a telnet line carries commands
}

// ---- The access point's serial port and modem

void CSerialLine::OnCarrierNotice(int32_t code)
{
    // The carrier of a line that cannot report it is not believed; online
    // follows the modem's answer instead.
    if (code == SERIAL_MODEM_CONNECT) {
        if (IsCarrierIgnored())
            m_connection.SetOnline(true);
    } else if (!IsCarrierIgnored()) {
        m_connection.SetOnline(code == SERIAL_CARRIER_ON);
    }
}

bool CSerialLine::IsCarrierIgnored() const
{
    const AccessPointRecord* ap = m_connection.m_pHostSession->m_pAccessPoint;
    return ap && (ap->CdAlwaysOn != 0 || m_connection.m_pCommPort->m_hComm.Carrier() == CarrierState::Unknown);
}

void CSerialLine::HangUp(bool force)
{
    HostSessionBlock& host = *m_connection.m_pHostSession;
    if (!host.m_bOnline) {
        if (host.m_bDialling && m_connection.m_pCommPort->m_hComm.IsOpen()) {
            const char cr = '\r';  // the modem abandons the dial
            m_connection.WriteToPort(&cr, 1);
        }
        m_connection.StopReaderThread();
        return;
    }
    CPortLine::HangUp(force);
}

// ---- The telephony interface's line

void CTelephonyLine::HangUp(bool)
{
    m_connection.NoteHangingUp();
    m_connection.GoOffline();
    if (m_connection.m_lineHooks.tapiHangUp)
        m_connection.m_lineHooks.tapiHangUp();
}
