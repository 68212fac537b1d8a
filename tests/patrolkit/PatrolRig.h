#pragma once
// A patrol's surroundings for tests: the UI thread's queue with the main
// window's relay (which records every message it is given before it hands it
// on), the document as the current one, and the access points. The line is the
// document's own: a COM-port access point opens a pseudo-terminal by its path.
//
// The test thread is the UI thread: it runs the queue while it waits for the
// patrol (RunUntil).

#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/TestUiServices.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/PatrolRequests.h"
#include "store/KavDoc.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct Notice {
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

class CRecordingRelay : public CMainFrameRelay {
public:
    explicit CRecordingRelay(CMessageQueue& queue) : CMainFrameRelay(queue) {}

    std::vector<Notice> Notices() const;
    int Count(uint32_t message, WPARAM wParam) const;
    int CountSerial(LPARAM code) const;

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
};

class PatrolRig {
public:
    // A scratch data root (with its own profile folder) for members opened from
    // disk, as the program opens them; the folder's path, empty on failure.
    static std::string MakeDataRoot(const char* name);
    // Opens (making it when new) the member's document under the data root as
    // the current document; false when it would not open.
    bool OpenMember(const std::string& root, const std::string& id);
    // Closes the member's document; the rig keeps an empty one to its end.
    void CloseMember();

    PatrolRig();
    ~PatrolRig();

    CTestUiScope m_scope;
    CRecordingRelay m_relay{m_scope.Queue()};
    std::unique_ptr<CKavDoc> m_doc;

    CMessageQueue& Queue() { return m_scope.Queue(); }
    CTestUiServices& Ui() { return m_scope.Ui(); }
    HostSessionBlock& Block() { return m_doc->GetHostSession(); }
    // Adds an access point on a serial device (COM port kind, route 7 by default).
    AccessPointRecord& AddModemAccessPoint(const std::string& device, const std::string& name,
                                           const std::string& number);

    // Runs the queue until the condition holds; false on time-out.
    bool RunUntil(const std::function<bool()>& condition, uint32_t timeoutMs);
    // Runs the queue until the patrol thread has ended and the document has
    // taken its end.
    bool WaitPatrolEnd(uint32_t timeoutMs = 60000);

    int Count(uint32_t message, WPARAM wParam) const { return m_relay.Count(message, wParam); }
    int HangUps() const { return Count(WM_KAV_COMM, KAV_COMM_HANGUP); }
    int PatrolEnds() const { return Count(WM_COMMAND, ID_PATROL_END); }
    // Event-log ids in order.
    std::vector<uint32_t> EventIds() const;
    bool HasEvent(uint32_t id) const;
};
