#pragma once
// Long work behind a page or dialog: a worker thread below normal priority that
// sends its progress (WM_KAV_WORKPROGRESS) to the receiver that started it, tests
// a cancel event between steps, and posts WM_KAV_WORKDONE with its result at the
// end. The receiver sees nothing else of the worker.

#include <atomic>
#include <cstdint>
#include <functional>

#include "framework/Wnd.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

class CMessageQueue;

// What the job's body sees of its worker.
class CWorkerContext {
public:
    // The receiver is reached through its queue, which refuses a receiver that has
    // gone away, so a dialog closed early is never touched by its worker.
    CWorkerContext(CMessageQueue* queue, CWnd* notify, CEvent* cancel)
        : m_pQueue(queue), m_pNotify(notify), m_pCancel(cancel)
    {
    }

    // The cancel event tested without waiting.
    bool IsCancelled() const { return m_pCancel && m_pCancel->Wait(0); }
    // Sends the percentage (clamped to 0..100) for the bar (0 main, 1 second) when
    // it differs from the last one sent for that bar.
    void ReportProgress(int percent, int bar = 0);
    // Progress as step of total; nothing when the total is not positive.
    void ReportStep(int64_t step, int64_t total, int bar = 0);
    // The second value that WM_KAV_WORKDONE carries in lParam.
    void SetSecondResult(LPARAM value) { m_second = value; }
    LPARAM GetSecondResult() const { return m_second; }

    // Posts WM_KAV_WORKDONE with the result and the second result.
    void PostDone(WPARAM result);

private:
    CMessageQueue* m_pQueue;
    CWnd* m_pNotify;
    CEvent* m_pCancel;
    int m_lastPercent[2] = {-1, -1};
    LPARAM m_second = 0;
};

class CWorkerThread {
public:
    using Body = std::function<WPARAM(CWorkerContext& context)>;

    CWorkerThread() = default;
    // A job still running is cancelled and waited for (serving sends when this is
    // the receiver's UI thread), so it never outlives what it reports to.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the job. The cancel event (manual-reset; jobs may share one) is reset
    // here, before the thread exists, so a cancel given right after the start is
    // never lost. False when a job is still running or the thread cannot start.
    bool Start(CWnd* notify, CEvent* cancel, Body body);

    // UI side: sets the cancel event; the worker polls it.
    void Cancel();

    bool IsRunning() const { return m_thread.IsRunning(); }
    // Joins the ended thread; on the receiver's UI thread the wait serves sends.
    bool Join(uint32_t timeoutMs = INFINITE_WAIT);

private:
    CThread m_thread;
    CMessageQueue* m_pQueue = nullptr;  // the receiver's queue, kept apart from the receiver
    CEvent* m_pCancel = nullptr;
};
