/*
 * Carries window messages from any thread to the queue's thread through two lists under one mutex.
 * A sender on another thread lists a PendingSend that lives on its own stack and sleeps on
 * m_changed until it is marked done. The queue's thread takes an entry out under the lock but runs
 * the handler with the lock released, so a handler may post, send or wait in turn. Only registered
 * windows are accepted, and unregistering one drops its posts and releases its senders with 0.
 */
#include "framework/MessageQueue.h"

#include <algorithm>
#include <chrono>

#include "framework/MessageTable.h"
#include "platform/Thread.h"

namespace {


using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline; INFINITE_WAIT stays infinite.
uint32_t Remaining(Clock::time_point deadline, bool infinite)
{
    if (infinite)
        return INFINITE_WAIT;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // Capped one below INFINITE_WAIT, so that a long finite wait is not taken for an endless one.
    return static_cast<uint32_t>(std::min<long long>(left, INFINITE_WAIT - 1));
}

Clock::time_point DeadlineAfter(uint32_t ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

// A sent change for the UI thread runs here, whatever window it was sent to;
// every other message goes to its window.
LRESULT CMessageQueue::Deliver(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_KAV_UICALL)
        return wnd->WindowProc(message, wParam, lParam);
    const std::function<void()>* change = ReadL<WM_KAV_UICALL>(lParam).value;
    if (!change)
        return 0;
    (*change)();
    // 1 tells the sender that the change ran; a refused or dropped send leaves 0.
    return 1;
}

CMessageQueue::CMessageQueue() : m_owner(std::this_thread::get_id()) {}

CMessageQueue::~CMessageQueue()
{
    // Comes before the lock below because Shutdown takes the same non-recursive mutex.
    Shutdown();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CWnd* wnd : m_windows)
        wnd->m_pQueue = nullptr;
    m_windows.clear();
}

void CMessageQueue::AttachToCurrentThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = std::this_thread::get_id();
}

bool CMessageQueue::IsQueueThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owner == std::this_thread::get_id();
}

void CMessageQueue::SetWakeCallback(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

void CMessageQueue::Wake()
{
    // The callback is copied and called outside the lock, so it may use the queue without
    // deadlocking.
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_wake;
    }
    if (wake)
        wake();
}

void CMessageQueue::Register(CWnd* wnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.insert(wnd);
}

void CMessageQueue::Unregister(CWnd* wnd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_windows.erase(wnd);
    // HandleOnePosted calls the window without looking it up again, so no message for it may stay
    // behind.
    std::erase_if(m_posted, [wnd](const PostedMessage& m) { return m.wnd == wnd; });
    for (auto it = m_sends.begin(); it != m_sends.end();) {
        if ((*it)->wnd == wnd) {
            CompleteLocked(*it, 0);
            it = m_sends.erase(it);
        } else {
            ++it;
        }
    }
}

// The caller holds m_mutex. Once it is released the sender may return and its PendingSend is gone,
// so nothing may touch the entry afterwards. All waiters are notified because they share one
// condition variable, and each checks its own flag.
void CMessageQueue::CompleteLocked(PendingSend* send, LRESULT result)
{
    send->result = result;
    send->done = true;
    m_changed.notify_all();
}

bool CMessageQueue::Post(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The window is looked up by pointer value alone, so a pointer to a window already
        // unregistered is refused without being followed.
        if (m_shutdown || !m_windows.contains(wnd))
            return false;
        m_posted.push_back({wnd, message, wParam, lParam});
        m_changed.notify_all();
    }
    Wake();
    return true;
}

CMessageQueue::PendingSend* CMessageQueue::Enqueue(PendingSend& send)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutdown || !m_windows.contains(send.wnd))
            return nullptr;
        m_sends.push_back(&send);
        m_changed.notify_all();
    }
    // Signalled after the entry is listed, so a UI thread woken by it finds the send.
    m_sendArrived.SetEvent();
    Wake();
    return &send;
}

LRESULT CMessageQueue::Send(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    SendTimeout(wnd, message, wParam, lParam, INFINITE_WAIT, &result);
    return result;
}

bool CMessageQueue::SendTimeout(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs,
                                LRESULT* result)
{
    if (result)
        *result = 0;
    // Queueing here would make the thread wait for itself. The handler runs directly, ahead of
    // whatever is queued, and the time-out plays no part.
    if (IsQueueThread()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_shutdown || !m_windows.contains(wnd))
                return false;
        }
        const LRESULT r = Deliver(wnd, message, wParam, lParam);
        if (result)
            *result = r;
        return true;
    }

    // Lives on this stack, so the function must not return while the entry is listed or its
    // handler runs.
    PendingSend send{wnd, message, wParam, lParam};
    if (!Enqueue(send))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool infinite = timeoutMs == INFINITE_WAIT;
    const auto deadline = DeadlineAfter(infinite ? 0 : timeoutMs);
    while (!send.done) {
        if (infinite) {
            m_changed.wait(lock);
            continue;
        }
        // Being still listed is the sign that the handler has not begun. With a time-out of 50 ms,
        // a handler begun after 40 ms that takes 200 ms makes this return true after about 240 ms.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !send.done) {
            const auto it = std::find(m_sends.begin(), m_sends.end(), &send);
            if (it != m_sends.end()) {
                m_sends.erase(it);  // not begun: withdraw it
                return false;
            }
            // Begun: the handler may be using the parameters, so wait for its end.
            m_changed.wait(lock, [&] { return send.done; });
        }
    }
    if (result)
        *result = send.result;
    return true;
}

bool CMessageQueue::ServeOneSend()
{
    PendingSend* send = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sends.empty())
            return false;
        send = m_sends.front();
        // Taken out before the handler runs, so a sender whose time runs out no longer finds it
        // and waits for the result.
        m_sends.pop_front();
    }
    // The receiver is alive: only this thread destroys receivers, and a receiver
    // that went away took its sends out of the queue.
    const LRESULT r = Deliver(send->wnd, send->message, send->wParam, send->lParam);
    std::lock_guard<std::mutex> lock(m_mutex);
    CompleteLocked(send, r);
    return true;
}

bool CMessageQueue::HandleOnePosted()
{
    PostedMessage m;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_posted.empty())
            return false;
        m = m_posted.front();
        m_posted.pop_front();
    }
    m.wnd->WindowProc(m.message, m.wParam, m.lParam);
    return true;
}

size_t CMessageQueue::ServeSends()
{
    size_t n = 0;
    while (ServeOneSend())
        ++n;
    return n;
}

size_t CMessageQueue::ProcessPending()
{
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before any handler runs: with three posts queued, a fourth posted by one of them
        // waits for the next call. A nested call may empty the list sooner, which HandleOnePosted
        // reports.
        budget = m_posted.size();
    }
    size_t n = ServeSends();
    while (budget-- > 0 && HandleOnePosted()) {
        ++n;
        // Served after each post, so a waiting worker is held up by one posted handler at most,
        // not by the whole backlog.
        n += ServeSends();
    }
    return n;
}

size_t CMessageQueue::RunUntilIdle()
{
    size_t total = 0;
    // Ends only after a pass that handled nothing, so a handler that posts again each time keeps
    // it running.
    for (size_t n; (n = ProcessPending()) != 0;)
        total += n;
    return total;
}

size_t CMessageQueue::RunFor(uint32_t ms)
{
    const auto deadline = DeadlineAfter(ms);
    size_t total = 0;
    for (;;) {
        total += ProcessPending();
        std::unique_lock<std::mutex> lock(m_mutex);
        // The test also runs before sleeping, so a message queued since ProcessPending is not
        // missed. At the deadline it decides once more: anything still queued gets another pass.
        const bool more = m_changed.wait_until(lock, deadline, [&] {
            return !m_posted.empty() || !m_sends.empty();
        });
        if (!more)
            return total;
    }
}

bool CMessageQueue::WaitServingSends(CEvent& event, uint32_t timeoutMs)
{
    return WaitServingSends({&event}, timeoutMs) == 0;
}

int CMessageQueue::WaitServingSends(std::initializer_list<CEvent*> events, uint32_t timeoutMs)
{
    if (!IsQueueThread())
        return CEvent::WaitForAny(events, timeoutMs);  // nothing of ours to serve here
    std::vector<CEvent*> all(events);
    // The queue's own event goes last, so the caller's indexes hold: with two events, 0 and 1 are
    // theirs and 2 means that a send arrived.
    const int sendIndex = static_cast<int>(all.size());
    all.push_back(&m_sendArrived);
    const bool infinite = timeoutMs == INFINITE_WAIT;
    const auto deadline = DeadlineAfter(infinite ? 0 : timeoutMs);
    for (;;) {
        // Served before each wait, so sends listed earlier do not depend on a fresh signal.
        ServeSends();
        const int i = CEvent::WaitForAny(all, Remaining(deadline, infinite));
        if (i == WAIT_TIMED_OUT)
            return WAIT_TIMED_OUT;
        if (i != sendIndex)
            return i;
    }
}

bool CMessageQueue::WaitServingSends(const std::function<bool()>& condition, uint32_t timeoutMs, uint32_t pollMs)
{
    const bool infinite = timeoutMs == INFINITE_WAIT;
    const auto deadline = DeadlineAfter(infinite ? 0 : timeoutMs);
    // A poll interval of 0 would make the loop spin.
    pollMs = std::max<uint32_t>(pollMs, 1);
    const bool serve = IsQueueThread();
    for (;;) {
        if (serve)
            ServeSends();
        // Tested before the time left, so even a time-out of 0 checks the condition once.
        if (condition())
            return true;
        const uint32_t left = Remaining(deadline, infinite);
        if (left == 0)
            return false;
        // The arrival notice is the UI thread's alone: a wait elsewhere that took
        // it would leave a send unserved while the UI thread waits on.
        if (serve)
            m_sendArrived.Wait(std::min(left, pollMs));
        else
            SleepMs(std::min(left, pollMs));
    }
}

void CMessageQueue::Shutdown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the same lock that empties the lists, so nothing can be queued in between. A send
    // whose handler is already running is no longer listed and still gets its real result.
    m_shutdown = true;
    m_posted.clear();
    for (PendingSend* send : m_sends)
        CompleteLocked(send, 0);
    m_sends.clear();
    m_changed.notify_all();
}

bool CMessageQueue::IsShuttingDown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shutdown;
}

size_t CMessageQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A message whose handler is running has left its list and is not counted.
    return m_posted.size() + m_sends.size();
}
