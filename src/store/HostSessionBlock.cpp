/*
 * Received text goes from the feeding side to the patrol through a fixed buffer backed by a
 * pending queue, and consuming from the buffer draws the queue in behind it. The queue holds text
 * only while the buffer is full, which keeps the bytes in order of arrival. Appends, consumptions
 * and new time-outs each move a count, and a waiter passes in the count it last saw, so it returns
 * at once if that has moved on. A non-zero status word also ends the data waits, and a lost line's
 * status can be held back until the text before it is used up.
 */
#include "store/HostSessionBlock.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Lets the standard condition wait on the engine lock. The waiter holds the lock
// exactly once (the engine never waits with it held), so unlocking it inside the
// wait frees it for the setters.
struct EngineLockable {
    CCriticalSection& cs;
    void lock() { cs.Lock(); }
    void unlock() { cs.Unlock(); }
};

// The predicate is evaluated under the engine lock, and every setter changes its
// inputs and notifies under that lock: a change cannot fall between the check and
// the sleep, so no wake-up is lost, whoever else waits.
template <typename Ready>
bool WaitUntil(CCriticalSection& cs, std::condition_variable_any& cv, uint32_t nTimeoutMs, Ready ready)
{
    // Declared before the unique_lock, which keeps a pointer to it and unlocks through it on
    // return.
    EngineLockable lockable{cs};
    std::unique_lock lock(lockable);
    if (nTimeoutMs == INFINITE_WAIT) {
        cv.wait(lock, ready);
        return true;
    }
    // Gives the predicate's value at the deadline, so a change that arrives just then still counts
    // as true.
    return cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), ready);
}

}  // namespace

HostSessionBlock::HostSessionBlock()
{
    std::memset(m_szRecv, 0, sizeof m_szRecv);
}

size_t HostSessionBlock::AppendToEngine(const char* pData, size_t nLen)
{
    if (nLen == 0)
        return 0;
    CSingleLock lock(m_csRecv);
    if (m_bEnded)
        return 0;
    size_t taken = 0;
    // Older text may still wait in the queue: nothing may overtake it.
    if (m_strPending.size() == m_nPendingHead) {
        // With 72000 bytes held and 1000 arriving, 808 go into the buffer, 192 into the queue and
        // none are dropped.
        taken = std::min(nLen, RECV_SIZE - RecvCountLocked());
        std::memcpy(m_szRecv + m_nRecv, pData, taken);
        m_nRecv += static_cast<int32_t>(taken);
    }
    // The limit applies to the unread part only; bytes before m_nPendingHead have already moved to
    // the buffer.
    const size_t queued = std::min(nLen - taken, PENDING_LIMIT - (m_strPending.size() - m_nPendingHead));
    m_strPending.append(pData + taken, queued);
    const size_t dropped = nLen - taken - queued;
    m_nOverflowBytes += dropped;
    ++m_nDataSeq;
    m_cvSignal.notify_all();
    m_hDataEvent.SetEvent();
    return dropped;
}

void HostSessionBlock::BeginPatrol()
{
    // The sequence counts and the status word keep their values here; of the counts, only the
    // overflow count starts again.
    CSingleLock lock(m_csRecv);
    m_nRecv = 0;
    std::memset(m_szRecv, 0, sizeof m_szRecv);
    m_strPending.clear();
    m_nPendingHead = 0;
    m_nOverflowBytes = 0;
    m_bEnded = false;
    m_nStatusAfterText = PATROL_OK;
    m_hDataEvent.ResetEvent();
    m_hConsumedEvent.ResetEvent();
}

void HostSessionBlock::AttachPatrol()
{
    CSingleLock lock(m_csRecv);
    m_bEnded = false;
    m_hConsumedEvent.ResetEvent();
}

void HostSessionBlock::EndPatrol()
{
    CSingleLock lock(m_csRecv);
    // Must come before ApplyStatusAfterTextLocked, which then no longer waits for text still lying
    // in the receive buffer.
    m_bEnded = true;
    m_strPending.clear();
    m_nPendingHead = 0;
    ApplyStatusAfterTextLocked();
    // Left set: nobody is left to consume.
    m_cvSignal.notify_all();
    m_hConsumedEvent.SetEvent();
}

void HostSessionBlock::SetStatus(int32_t nStatus)
{
    // Store first, signal second: a waiter that wakes must find the new value.
    m_nStatus.store(nStatus);
    // A waiter that read the old value under this lock is asleep by the time the lock is granted,
    // so the notify reaches it.
    CSingleLock lock(m_csRecv);
    NotifyStatusLocked();
}

int32_t HostSessionBlock::SetStatusIfOk(int32_t nStatus)
{
    int32_t expected = PATROL_OK;
    // A failed exchange loads the standing value into expected: with a cancel (-1) in place, a
    // time-out (-2) changes nothing and -1 is returned.
    if (!m_nStatus.compare_exchange_strong(expected, nStatus))
        return expected;
    CSingleLock lock(m_csRecv);
    NotifyStatusLocked();
    return nStatus;
}

bool HostSessionBlock::ClearStatusIf(int32_t nStatus)
{
    // No notify is needed, since no wait ends because the status became PATROL_OK.
    return m_nStatus.compare_exchange_strong(nStatus, PATROL_OK);
}

void HostSessionBlock::SetStatusAfterText(int32_t nStatus)
{
    CSingleLock lock(m_csRecv);
    // A later call replaces a status still waiting, and PATROL_OK withdraws it.
    m_nStatusAfterText = nStatus;
    ApplyStatusAfterTextLocked();
}

void HostSessionBlock::NotifyStatusLocked()
{
    m_cvSignal.notify_all();
    m_hDataEvent.SetEvent();
}

bool HostSessionBlock::HoldsTextLocked() const
{
    return m_nRecv > 0 || m_strPending.size() != m_nPendingHead;
}

void HostSessionBlock::ApplyStatusAfterTextLocked()
{
    if (m_nStatusAfterText == PATROL_OK || (HoldsTextLocked() && !m_bEnded))
        return;
    int32_t expected = PATROL_OK;
    // Does nothing if another status came first; the waiting one is cleared either way, so it is
    // applied at most once.
    m_nStatus.compare_exchange_strong(expected, m_nStatusAfterText);
    m_nStatusAfterText = PATROL_OK;
    NotifyStatusLocked();
}

uint64_t HostSessionBlock::GetDataSeq()
{
    CSingleLock lock(m_csRecv);
    return m_nDataSeq;
}

uint64_t HostSessionBlock::GetConsumedSeq()
{
    CSingleLock lock(m_csRecv);
    return m_nConsumedSeq;
}

bool HostSessionBlock::WaitForData(uint64_t nSeenSeq, uint32_t nTimeoutMs)
{
    // Read the count before looking at the text: if 7 was seen and an append makes it 8 before
    // this call, the wait returns at once.
    return WaitUntil(m_csRecv, m_cvSignal, nTimeoutMs,
                     [&] { return m_nDataSeq != nSeenSeq || m_nStatus.load() != PATROL_OK; });
}

bool HostSessionBlock::WaitForReceive(uint64_t nSeenSeq, uint64_t nSeenTimeoutSeq, uint32_t nTimeoutMs)
{
    return WaitUntil(m_csRecv, m_cvSignal, nTimeoutMs, [&] {
        return m_nDataSeq != nSeenSeq || m_nTimeoutSeq != nSeenTimeoutSeq || m_nStatus.load() != PATROL_OK;
    });
}

void HostSessionBlock::SetRecvTimeout(uint32_t nTimeoutMs)
{
    CSingleLock lock(m_csRecv);
    m_dwRecvTimeout = nTimeoutMs;
    ++m_nTimeoutSeq;
    m_cvSignal.notify_all();
}

bool HostSessionBlock::WaitForConsumed(uint64_t nSeenSeq, uint32_t nTimeoutMs)
{
    // The status word is not looked at, so a cancel alone does not end this wait; a consumption or
    // EndPatrol does.
    return WaitUntil(m_csRecv, m_cvSignal, nTimeoutMs,
                     [&] { return m_nConsumedSeq != nSeenSeq || m_bEnded; });
}

size_t HostSessionBlock::GetFreeSpace()
{
    CSingleLock lock(m_csRecv);
    return RECV_SIZE - RecvCountLocked();
}

size_t HostSessionBlock::GetPendingSize()
{
    CSingleLock lock(m_csRecv);
    return m_strPending.size() - m_nPendingHead;
}

uint64_t HostSessionBlock::GetOverflowBytes()
{
    CSingleLock lock(m_csRecv);
    return m_nOverflowBytes;
}

std::string HostSessionBlock::PeekReceived()
{
    CSingleLock lock(m_csRecv);
    // A copy of buffer and queue in order of arrival; nothing is consumed or counted.
    return std::string(m_szRecv, RecvCountLocked()) + m_strPending.substr(m_nPendingHead);
}

void HostSessionBlock::ConsumeLocked(size_t nBytes)
{
    nBytes = std::min(nBytes, RecvCountLocked());
    if (nBytes == 0)
        return;
    std::memmove(m_szRecv, m_szRecv + nBytes, RecvCountLocked() - nBytes);
    m_nRecv -= static_cast<int32_t>(nBytes);
    // Refilling comes before the status check, so a held-back status sees text that was still
    // queued.
    RefillLocked();
    NoteConsumedLocked();
    ApplyStatusAfterTextLocked();
}

void HostSessionBlock::DiscardLocked()
{
    const bool had = HoldsTextLocked();
    m_nRecv = 0;
    m_strPending.clear();
    m_nPendingHead = 0;
    // Counted only if text was really thrown away, so waiters for a consumption are not woken for
    // nothing.
    if (had)
        NoteConsumedLocked();
    ApplyStatusAfterTextLocked();
}

void HostSessionBlock::RefillLocked()
{
    const size_t waiting = m_strPending.size() - m_nPendingHead;
    const size_t moved = std::min(waiting, RECV_SIZE - RecvCountLocked());
    if (moved == 0)
        return;
    std::memcpy(m_szRecv + m_nRecv, m_strPending.data() + m_nPendingHead, moved);
    m_nRecv += static_cast<int32_t>(moved);
    m_nPendingHead += moved;
    if (m_nPendingHead == m_strPending.size()) {
        m_strPending.clear();
        m_nPendingHead = 0;
    } else if (m_nPendingHead > m_strPending.size() / 2) {
        m_strPending.erase(0, m_nPendingHead);
        m_nPendingHead = 0;
    }
}

void HostSessionBlock::NoteConsumedLocked()
{
    ++m_nConsumedSeq;
    m_cvSignal.notify_all();
    // For anyone waiting on the event itself; the engine's own waiters use the count.
    m_hConsumedEvent.PulseEvent();
}
