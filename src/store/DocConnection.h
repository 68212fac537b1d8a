#pragma once
// The member's connection as the document knows it: the line (serial port or
// telnet socket), the B-Plus transfers on it and the patrol that drives it.
// Their state and their logic belong to the patrol layer, which installs the
// maker of its object here at start-up (CDocConnection::InstallMaker); the
// store only knows this face. Every document made while a maker is installed
// owns one connection object; without one (a program of the store alone) the
// document's line and patrol operations answer as a line that is offline.
//
// UI thread only, as the document's operations that forward here.

#include "framework/Wnd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AccessPointRecord;
class CKavDoc;

class IDocConnection {
public:
    virtual ~IDocConnection() = default;

    // ---- The line (see the block "The line" in KavDoc.h)
    virtual bool OpenDirectPort(const AccessPointRecord& ap) = 0;
    virtual void StopReaderThread() = 0;
    virtual bool SendBytes(const void* data, size_t n) = 0;
    virtual bool SendString(const char* text) = 0;
    virtual bool WaitForOutputRoom(size_t n, uint32_t timeoutMs) = 0;
    virtual void SetOnline(bool carrier) = 0;
    virtual void GoOffline() = 0;
    virtual void HangUp(bool force) = 0;
    virtual bool Disconnect() = 0;
    virtual void SendBreak() = 0;
    virtual void EndBreak() = 0;
    virtual bool CanSendBreak() const = 0;
    virtual void OnCommTimer() = 0;
    virtual int32_t GetLineKind() const = 0;
    virtual bool IsCarrierIgnored() const = 0;
    virtual int OnSerialNotify(int32_t code) = 0;

    // ---- Telnet connection
    virtual bool ResolveTelnetHost(const std::string& host, const std::string& service) = 0;
    virtual void OnHostResolved(WPARAM handle, LPARAM value) = 0;
    virtual void OnServiceResolved(WPARAM handle, LPARAM value) = 0;
    virtual bool ConnectTelnet(const AccessPointRecord* ap) = 0;
    virtual bool Reconnect() = 0;
    virtual LRESULT OnSocketNotice(WPARAM socket, LPARAM notice) = 0;
    virtual void CleanupWinsock() = 0;
    virtual bool IsWinsockStarted() const = 0;
    virtual int TelnetFilter(uint8_t b) = 0;
    virtual bool IsTelnetLine() const = 0;
    virtual uint32_t GetTelnetAddress() const = 0;
    virtual uint16_t GetTelnetPort() const = 0;

    // ---- B-Plus transfers
    virtual void StartBinaryTransfer() = 0;
    virtual intptr_t OnTransferNotify(uintptr_t code, intptr_t value) = 0;

    // ---- Connect and patrol
    virtual void StartPatrolIfIdle() = 0;
    // The patrol the member confirmed: its event-log entry, the automatic-patrol
    // flag and the start, with no save or check again.
    virtual void StartAutoPatrol() = 0;
    virtual void OnLoginOnly() = 0;
    virtual void OnPatrolThreadEnd() = 0;
    virtual void AbortPatrol() = 0;
    virtual void OnSkip() = 0;
    virtual bool CanStartPatrol() const = 0;
    virtual int NextAccessPoint() = 0;
    virtual int DialTapi() = 0;
    virtual int DialRas() = 0;
};

using DocConnectionMaker = std::unique_ptr<IDocConnection> (*)(CKavDoc& doc);
// Process-wide; none (the default) leaves new documents without a connection.
void SetDocConnectionMaker(DocConnectionMaker maker);
// The connection object of a new document; none while no maker is installed.
std::unique_ptr<IDocConnection> MakeDocConnection(CKavDoc& doc);
