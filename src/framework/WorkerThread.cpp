#include "framework/WorkerThread.h"

#include <algorithm>
#include <memory>

#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"

void CWorkerContext::ReportProgress(int percent, int bar)
{
    percent = std::clamp(percent, 0, 100);
    const int slot = bar == 0 ? 0 : 1;
    if (percent == m_lastPercent[slot])
        return;
    m_lastPercent[slot] = percent;
    if (m_pQueue)
        m_pQueue->Send(m_pNotify, WM_KAV_WORKPROGRESS, PackW<WM_KAV_WORKPROGRESS>(Code{slot}),
                       PackL<WM_KAV_WORKPROGRESS>(Code{percent}));
}

void CWorkerContext::PostDone(WPARAM result)
{
    if (m_pQueue)
        m_pQueue->Post(m_pNotify, WM_KAV_WORKDONE, PackW<WM_KAV_WORKDONE>(Code{static_cast<intptr_t>(result)}),
                       PackL<WM_KAV_WORKDONE>(Code{m_second}));
}

void CWorkerContext::ReportStep(int64_t step, int64_t total, int bar)
{
    if (total <= 0)
        return;
    step = std::clamp<int64_t>(step, 0, total);
    ReportProgress(static_cast<int>(step * 100 / total), bar);
}

CWorkerThread::~CWorkerThread()
{
    if (m_thread.IsRunning() && m_pCancel)
        m_pCancel->SetEvent();
    Join();
}

bool CWorkerThread::Start(CWnd* notify, CEvent* cancel, Body body)
{
    if (m_thread.IsRunning())
        return false;
    m_thread.Join();  // a previous job that has ended
    m_pQueue = notify ? notify->GetQueue() : nullptr;
    m_pCancel = cancel;
    if (cancel)
        cancel->ResetEvent();
    CMessageQueue* queue = m_pQueue;
    return m_thread.Start(
        [queue, notify, cancel, body = std::move(body)] {
            CWorkerContext context(queue, notify, cancel);
            const WPARAM result = body ? body(context) : 0;
            context.PostDone(result);
        },
        ThreadPriority::BelowNormal);
}

void CWorkerThread::Cancel()
{
    // The UI thread's priority is left alone: Linux lets a thread lower its own
    // priority but not raise it back without privilege, so a lowered UI thread
    // would stay slow for the rest of the run. The worker already runs below
    // normal, which is what lets it reach its next cancel test soon.
    if (m_pCancel)
        m_pCancel->SetEvent();
}

bool CWorkerThread::Join(uint32_t timeoutMs)
{
    CMessageQueue* queue = m_pQueue;
    if (queue && queue->IsQueueThread() && m_thread.IsRunning()) {
        // The worker may be sending its progress to this very thread.
        if (!queue->WaitServingSends([this] { return !m_thread.IsRunning(); }, timeoutMs))
            return false;
    }
    return m_thread.Join(queue && queue->IsQueueThread() ? 0xFFFFFFFFu : timeoutMs);
}
