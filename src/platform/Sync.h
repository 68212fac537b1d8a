#pragma once
// Locks and events with the behaviour the store and the patrol are written
// against: re-entrant critical sections, manual- and auto-reset events that can
// be set, reset and pulsed, and timed waits on one or several events.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

inline constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;
inline constexpr int WAIT_TIMED_OUT = -1;

// Re-entrant: the owning thread may lock it again, as the store's nested calls do.
class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CSingleLock() { m_cs.Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

private:
    CCriticalSection& m_cs;
};

class CEvent {
public:
    explicit CEvent(bool manualReset = true, bool initialState = false);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Releases the threads waiting now (all of them for a manual-reset event, one
    // for an auto-reset event) and leaves the event clear. A waiter that is
    // registered when the pulse comes never misses it, even if it is woken late.
    void PulseEvent();
    bool IsSet() const;

    // true when signalled within the time-out (INFINITE_WAIT waits without limit).
    bool Wait(uint32_t timeoutMs = INFINITE_WAIT);

    // Index of the first signalled event, or WAIT_TIMED_OUT.
    static int WaitForAny(std::initializer_list<CEvent*> events, uint32_t timeoutMs);
    static int WaitForAny(const std::vector<CEvent*>& events, uint32_t timeoutMs);

private:
    // Checks and, for an auto-reset event, consumes the signal; called under the
    // process-wide event lock.
    bool TryConsume(uint64_t pulseSeenAtStart);

    bool m_manual;
    bool m_state;
    uint64_t m_pulseCount = 0;  // manual-reset pulses seen by waiters registered before them
    int m_waiters = 0;
    int m_pendingPulses = 0;  // auto-reset pulses owed to a waiter registered at the time
};
