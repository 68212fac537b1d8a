#pragma once
// A member's document on a telnet line, with the UI thread played by the test's
// own thread: the main window's relay on a message queue, the receive conversion
// with its telnet filter, and the negotiation log collected. The test pumps the
// queue (RunUntil) while the document, the look-ups, the socket and any patrol
// thread do their work.

#include "LoopbackAccessPoint.h"

#include "framework/MessageQueue.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/MainFrameRequests.h"
#include "patrol/ReceiveConversion.h"
#include "store/KavDoc.h"
#include "store/TermRing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TelnetDocHarness {
public:
    // Generous against sanitizers and a loaded machine.
    static constexpr uint32_t kWaitMs = 20000;

    TelnetDocHarness();
    ~TelnetDocHarness();
    TelnetDocHarness(const TelnetDocHarness&) = delete;
    TelnetDocHarness& operator=(const TelnetDocHarness&) = delete;

    // The access point the block holds (a telnet one, route 5).
    void UseAccessPoint(const std::string& host, const std::string& service);
    // Serves the queue until the condition holds; false after the time.
    bool RunUntil(const std::function<bool()>& condition, uint32_t ms = kWaitMs);
    // Resolves and connects to 127.0.0.1:port; true once online.
    bool Connect(uint16_t port);

    // Event-log entries by id, and the argument of the first one with the id.
    bool HasEvent(uint32_t id) const;
    std::string EventArg(uint32_t id) const;
    std::vector<uint32_t> EventIds() const;
    // What the engine would see, taken out of the block.
    std::string TakeEngineText();

    CMessageQueue queue;
    CMainFrameRelay relay{queue};
    CMainFrameRequests requests;
    CKavDoc doc;
    AccessPointRecord ap;
    // The member's folder: what the patrol stores (opening messages, mail) goes
    // there, as it goes into an opened member's folder.
    std::string folder;
    std::vector<std::string> logLines;
};
