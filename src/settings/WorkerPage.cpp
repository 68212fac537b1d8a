/*
 * Runs one piece of work on a worker thread and brings its messages back to the page. StartWork
 * gives the worker the receiver; progress messages move the bar, and the done message joins the
 * thread before OnWorkDone gets the result.
 */
#include "settings/WorkerPage.h"

#include <QProgressBar>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "platform/Thread.h"

CWorkerPage::CWorkerPage(uint32_t templateId, const char* caption, CMessageQueue& queue, CEvent* cancel)
    : CMyPropertyPage(templateId, caption),
      m_ctlProgress(new QProgressBar(this)),
      m_pCancel(cancel ? cancel : &m_ownCancel),
      m_pReceiver(std::make_unique<CHandlerWnd>(
          queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) { return OnWorkerMessage(message, wParam, lParam); }))
{
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
}

// The members go in reverse order: the worker first, while its receiver and the page's own event
// still stand.
CWorkerPage::~CWorkerPage() = default;

void CWorkerPage::StartWork(CWorkerThread::Body body, WPARAM failed)
{
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
    m_bWorking = true;
    // The failure is posted, not handled here, so OnWorkDone comes after StartWork has returned,
    // as with a real worker.
    if (!m_worker.Start(m_pReceiver.get(), m_pCancel, std::move(body)))
        m_pReceiver->PostMessage(WM_KAV_WORKDONE, failed, PackL<WM_KAV_WORKDONE>(Code{0}));
}

bool CWorkerPage::OnQueryCancel()
{
    if (!IsWorking())
        return true;
    // The worker runs below normal: this thread steps back until it has stopped.
    m_worker.Cancel();
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
    return false;
}

LRESULT CWorkerPage::OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KAV_WORKPROGRESS) {
        m_ctlProgress->setValue(static_cast<int>(ReadL<WM_KAV_WORKPROGRESS>(lParam).value));
    } else if (message == WM_KAV_WORKDONE) {
        m_worker.Join();
        m_bWorking = false;
        GetApp().RestoreThreadPriority();
        // Comes last, with the page idle again, so OnWorkDone may start the next work.
        OnWorkDone(wParam, lParam);
    }
    return 0;
}
