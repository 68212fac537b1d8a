#pragma once
// A wizard page that runs long work on a worker thread with its progress bar.
// Cancel asks the worker to stop and lowers this thread's priority; the page
// holds until the worker has ended, then hands its result on.

#include <memory>

#include "framework/WorkerThread.h"
#include "settings/MyPropertyPage.h"

class CMessageQueue;
class QProgressBar;

class CWorkerPage : public CMyPropertyPage {
    Q_OBJECT
public:
    // The worker reports through the UI thread's queue; cancel is the work's own
    // event (none: the page keeps one).
    CWorkerPage(uint32_t templateId, const char* caption, CMessageQueue& queue, CEvent* cancel);
    // A worker still running is stopped and waited for before the page goes.
    ~CWorkerPage() override;
    bool OnQueryCancel() override;

    bool IsWorking() const { return m_worker.IsRunning() || m_bWorking; }

    QProgressBar* m_ctlProgress;  // 0 to 100, placed by the page

protected:
    // Starts the work with the bar at 0; when no thread can start, the work ends
    // at once with the result given.
    void StartWork(CWorkerThread::Body body, WPARAM failed);
    // The worker has ended (joined, this thread's priority restored).
    virtual void OnWorkDone(WPARAM result, LPARAM second) = 0;

private:
    LRESULT OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam);

    CEvent m_ownCancel{true, false};
    CEvent* m_pCancel;
    std::unique_ptr<CWnd> m_pReceiver;
    CWorkerThread m_worker;
    bool m_bWorking = false;  // from the start until the worker's end was taken
};
