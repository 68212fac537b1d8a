/*
 * Implements manual- and auto-reset events on one process-wide mutex and condition variable. A
 * setter changes the event's fields under the lock, then wakes all waiters; each rechecks its own
 * events through TryConsume and sleeps again if none is signalled. WaitForAny does the waiting for
 * Wait too, and registers itself in m_waiters before its first check, so that a pulse can be
 * matched to the threads that were there for it.
 */
#include "platform/Sync.h"

#include <chrono>
#include <condition_variable>

namespace {

// One lock and one condition for all events keeps waits on several events simple
// and free of lost wake-ups; the program has a handful of threads, so the shared
// wake-up costs nothing that matters.
std::mutex& EventMutex()
{
    static std::mutex m;
    return m;
}

std::condition_variable& EventCondition()
{
    static std::condition_variable cv;
    return cv;
}

}  // namespace

CEvent::CEvent(bool manualReset, bool initialState) : m_manual(manualReset), m_state(initialState) {}

void CEvent::SetEvent()
{
    {
        std::lock_guard lock(EventMutex());
        m_state = true;
    }
    EventCondition().notify_all();
}

void CEvent::ResetEvent()
{
    std::lock_guard lock(EventMutex());
    m_state = false;
}

void CEvent::PulseEvent()
{
    {
        std::lock_guard lock(EventMutex());
        m_state = false;
        if (m_waiters == 0)
            return;
        // Waiters compare the count with the value they noted on entry: one that noted 4 sees 5
        // and returns, while one arriving after the pulse notes 5 and sleeps on.
        if (m_manual)
            ++m_pulseCount;
        else
            m_pendingPulses = 1;
    }
    EventCondition().notify_all();
}

bool CEvent::IsSet() const
{
    std::lock_guard lock(EventMutex());
    return m_state;
}

bool CEvent::TryConsume(uint64_t pulseSeenAtStart)
{
    // A manual-reset event stays set for further waiters; an auto-reset one is cleared here, under
    // the lock, so one SetEvent releases one thread.
    if (m_state) {
        if (!m_manual)
            m_state = false;
        return true;
    }
    if (m_manual && m_pulseCount != pulseSeenAtStart)
        return true;
    if (!m_manual && m_pendingPulses > 0) {
        --m_pendingPulses;
        return true;
    }
    return false;
}

bool CEvent::Wait(uint32_t timeoutMs)
{
    return WaitForAny({this}, timeoutMs) == 0;
}

int CEvent::WaitForAny(std::initializer_list<CEvent*> events, uint32_t timeoutMs)
{
    return WaitForAny(std::vector<CEvent*>(events), timeoutMs);
}

int CEvent::WaitForAny(const std::vector<CEvent*>& events, uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(EventMutex());
    std::vector<uint64_t> seen(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        seen[i] = events[i]->m_pulseCount;
        ++events[i]->m_waiters;
    }
    int result = WAIT_TIMED_OUT;
    for (;;) {
        // The lowest index wins and only that signal is consumed: with events 0 and 2 both set, 0
        // is returned and 2 keeps its signal.
        for (size_t i = 0; i < events.size() && result == WAIT_TIMED_OUT; ++i) {
            if (events[i]->TryConsume(seen[i]))
                result = static_cast<int>(i);
        }
        if (result != WAIT_TIMED_OUT)
            break;
        if (timeoutMs == INFINITE_WAIT) {
            EventCondition().wait(lock);
        } else if (EventCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have come with the time-out.
            for (size_t i = 0; i < events.size() && result == WAIT_TIMED_OUT; ++i) {
                if (events[i]->TryConsume(seen[i]))
                    result = static_cast<int>(i);
            }
            break;
        }
    }
    for (CEvent* e : events) {
        --e->m_waiters;
        if (e->m_waiters == 0)
            e->m_pendingPulses = 0;  // a pulse releases only threads that were waiting
    }
    return result;
}
