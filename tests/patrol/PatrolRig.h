#pragma once
// A patrol's surroundings for tests: the UI thread's queue with a main window
// that records the notices and hands the requests to the document or to a test
// line, the document, the access points, and a serial line to the test host's
// fake modem on its pseudo-terminal.
//
// The test thread is the UI thread: it runs the queue while it waits for the
// patrol (RunUntil).

#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/TestUiServices.h"
#include "framework/Wnd.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/PatrolRequests.h"
#include "platform/SerialPort.h"
#include "platform/Thread.h"
#include "store/KavDoc.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The main window's relay as the patrol thread uses it: each request is a
// WM_KAV_COMM sent to the main window.
class MainWndRelay : public IPatrolRequests {
public:
    int Request(int nCode, intptr_t nArg) override;
    int OpenSendText(CItemArray*, CItem*, const char*) override { return 0; }
};

// The serial line of the test: opens the modem's pseudo-terminal on
// KAV_COMM_OPENPORT, writes the patrol's texts and hands what it reads to the
// host block. A pseudo-terminal has no carrier line: with WatchCarrier the
// modem's "NO CARRIER" after a call stands for the carrier going off.
class PtyLine {
public:
    explicit PtyLine(HostSessionBlock& block) : m_block(block) {}
    ~PtyLine() { Close(); }

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_port.IsOpen(); }
    void Send(const std::string& text);

    std::atomic<bool> m_bWatchCarrier{false};
    std::atomic<bool> m_bCarrierLost{false};

private:
    void Read();

    HostSessionBlock& m_block;
    CSerialPort m_port;
    std::atomic<bool> m_bStop{false};
    std::string m_recent;  // the reader's tail, to find a word split between reads
    CThread m_reader;
};

struct Notice {
    uint32_t message;
    WPARAM wParam;
    std::string text;  // a status text's argument
};

class PatrolRig {
public:
    PatrolRig();
    ~PatrolRig();

    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
    std::unique_ptr<CHandlerWnd> m_mainWnd;
    std::unique_ptr<CKavDoc> m_doc;
    MainWndRelay m_relay;
    std::unique_ptr<PtyLine> m_line;
    // Other requests (KAV_COMM_*) when the test wants to answer them itself.
    std::function<int(int code, intptr_t arg)> m_onRequest;

    HostSessionBlock& Block() { return m_doc->GetHostSession(); }
    // Adds an access point on the modem's line (COM port kind, route 7 by default).
    AccessPointRecord& AddModemAccessPoint(const std::string& device, const std::string& name,
                                           const std::string& number);

    // Runs the queue until the condition holds; false on time-out.
    bool RunUntil(const std::function<bool()>& condition, uint32_t timeoutMs);
    // Runs the queue until the patrol thread has ended and the document has
    // taken its end.
    bool WaitPatrolEnd(uint32_t timeoutMs = 60000);

    // What the main window saw, in order.
    std::vector<Notice> Notices() const;
    int Count(uint32_t message, WPARAM wParam) const;
    // Event-log ids in order.
    std::vector<uint32_t> EventIds() const;
    bool HasEvent(uint32_t id) const;
    int HangUps() const { return Count(WM_KAV_COMM, KAV_COMM_HANGUP); }
    int PatrolEnds() const { return m_nEnds; }

private:
    LRESULT Handle(uint32_t message, WPARAM wParam, LPARAM lParam);
    int HandleRequest(int code, intptr_t arg);

    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    int m_nEnds = 0;
};
