/*
 * Lets a test see which calls reached a document's connection, in what order and with which
 * values. Every override goes through Note, which adds one line of text to a list the test owns
 * and returns true; an override with a result builds its answer from that true. The numeric
 * answers all differ, so a test that gets one back can tell which call it came from.
 */
#pragma once
// A document's connection that writes down every call as its name and values,
// and answers "yes": what the document, or the main window in front of it,
// handed the line and the patrol.

#include "store/DocConnection.h"

#include <string>
#include <vector>

// A declaration is enough, because the record is only passed by reference or pointer and never
// looked into.
class AccessPointRecord;

// Writes down every call as its name and values, and answers "yes".
class RecordingConnection : public IDocConnection {
public:
    // Only a reference is kept: the test's list must outlive this object, and can be read or
    // cleared between calls.
    explicit RecordingConnection(std::vector<std::string>& calls) : m_calls(calls) {}

    // The access point itself is not written down, so a test sees that the port was opened but not
    // with which record.
    bool OpenDirectPort(const AccessPointRecord&) override { return Note("OpenDirectPort"); }
    void StopReaderThread() override { Note("StopReaderThread"); }
    bool SendBytes(const void* data, size_t n) override
    {
        // Takes exactly n bytes as they are, control bytes and NULs included: the three bytes "AT"
        // and CR are noted as "SendBytes AT" followed by the CR.
        return Note("SendBytes " + std::string(static_cast<const char*>(data), n));
    }
    // Reads up to the NUL, so text must not be null.
    bool SendString(const char* text) override { return Note("SendString " + std::string(text)); }
    // Numbers follow the name in the order of the parameters: room for 512 bytes within 1000 ms is
    // noted as "WaitForOutputRoom 512 1000".
    bool WaitForOutputRoom(size_t n, uint32_t ms) override { return Note("WaitForOutputRoom", n, ms); }
    // A bool is written as a number, giving "SetOnline 1" or "SetOnline 0".
    void SetOnline(bool carrier) override { Note("SetOnline", carrier); }
    void GoOffline() override { Note("GoOffline"); }
    void HangUp(bool force) override { Note("HangUp", force); }
    bool Disconnect() override { return Note("Disconnect"); }
    void SendBreak() override { Note("SendBreak"); }
    void EndBreak() override { Note("EndBreak"); }
    bool CanSendBreak() const override { return Note("CanSendBreak"); }
    void OnCommTimer() override { Note("OnCommTimer"); }
    // Note returns true, so the answer is 7; the condition is there to record the call within the
    // same expression. The other numeric answers work alike.
    int32_t GetLineKind() const override { return Note("GetLineKind") ? 7 : 0; }
    bool IsCarrierIgnored() const override { return Note("IsCarrierIgnored"); }
    int OnSerialNotify(int32_t code) override { return Note("OnSerialNotify", code) ? 5 : 0; }
    bool ResolveTelnetHost(const std::string& host, const std::string& service) override
    {
        return Note("ResolveTelnetHost " + host + " " + service);
    }
    void OnHostResolved(WPARAM h, LPARAM v) override { Note("OnHostResolved", h, v); }
    void OnServiceResolved(WPARAM h, LPARAM v) override { Note("OnServiceResolved", h, v); }
    bool ConnectTelnet(const AccessPointRecord*) override { return Note("ConnectTelnet"); }
    bool Reconnect() override { return Note("Reconnect"); }
    LRESULT OnSocketNotice(WPARAM s, LPARAM n) override { return Note("OnSocketNotice", s, n) ? 9 : 0; }
    void CleanupWinsock() override { Note("CleanupWinsock"); }
    bool IsWinsockStarted() const override { return Note("IsWinsockStarted"); }
    // The byte is written as a decimal number, not as a character: 0xFF becomes "TelnetFilter
    // 255".
    int TelnetFilter(uint8_t b) override { return Note("TelnetFilter", b) ? 2 : 0; }
    bool IsTelnetLine() const override { return Note("IsTelnetLine"); }
    uint32_t GetTelnetAddress() const override { return Note("GetTelnetAddress") ? 0x0100007F : 0; }
    uint16_t GetTelnetPort() const override { return Note("GetTelnetPort") ? 23 : 0; }
    void StartBinaryTransfer() override { Note("StartBinaryTransfer"); }
    intptr_t OnTransferNotify(uintptr_t c, intptr_t v) override { return Note("OnTransferNotify", c, v) ? 3 : 0; }
    void StartAutoPatrol() override { Note("StartAutoPatrol"); }
    void StartPatrolIfIdle() override { Note("StartPatrolIfIdle"); }
    void OnLoginOnly() override { Note("OnLoginOnly"); }
    void OnPatrolThreadEnd() override { Note("OnPatrolThreadEnd"); }
    void AbortPatrol() override { Note("AbortPatrol"); }
    void OnSkip() override { Note("OnSkip"); }
    bool CanStartPatrol() const override { return Note("CanStartPatrol"); }
    int NextAccessPoint() override { return Note("NextAccessPoint") ? 4 : 0; }
    int DialTapi() override { return Note("DialTapi") ? 6 : 0; }
    int DialRas() override { return Note("DialRas") ? 8 : 0; }

private:
    // Const, because const overrides record too. It can still add to the list, since constness of
    // the object does not reach through the reference m_calls.
    template <typename... Values>
    bool Note(const std::string& name, Values... values) const
    {
        // Adds a blank and the decimal value for each argument, left to right. With no arguments
        // nothing is added and the bare name is noted.
        std::string call = name;
        ((call += " " + std::to_string(values)), ...);
        m_calls.push_back(call);
        return true;
    }

    std::vector<std::string>& m_calls;
};
