#pragma once
// The block through which the UI thread hands received text to the patrol thread,
// with the patrol status word that ends every wait at once and the timing values
// of the host dialogue. One per document, shared by the UI thread and the patrol
// thread (the dial-up callback also sets the status word).
//
// Signals. Appends and consumptions are counted under the engine lock, and the
// engine's waits are condition waits on that lock for "the count moved on since I
// looked" (or the status word is set, or the patrol ended). Every setter changes
// the count and notifies under the lock, so no wake-up can fall between a
// waiter's check and its sleep, however many wait. The events of the block are
// still set and pulsed for the steps that wait on them directly (the connect
// steps reuse m_hDataEvent), but the engine does not depend on them.

#include "platform/Sync.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <string>

class CItemArray;
class AccessPointRecord;

// The patrol status word: 0 while the patrol runs normally, any other value ends it.
inline constexpr int32_t PATROL_OK = 0;
inline constexpr int32_t PATROL_CANCELLED = -1;
inline constexpr int32_t PATROL_RECV_TIMEOUT = -2;
inline constexpr int32_t PATROL_CONNECT_FAILED = -4;
inline constexpr int32_t PATROL_UNEXPECTED_PROMPT = -5;
inline constexpr int32_t PATROL_LINE_BUSY = -10;
inline constexpr int32_t PATROL_NO_CONNECT = -11;
inline constexpr int32_t PATROL_MODEM_ERROR = -12;
inline constexpr int32_t PATROL_BAD_PASSWORD = -13;
inline constexpr int32_t PATROL_DOUBLE_LOGIN = -14;
inline constexpr int32_t PATROL_LOGIN_FAILED = -15;
inline constexpr int32_t PATROL_SKIPPED = -21;
// Never a status word: the result of a run that ended normally although a part
// of its reserved work failed (and stays reserved for the next patrol).
inline constexpr int32_t PATROL_WORK_FAILED = -22;

// A mail of more lines must be announced to the host with "MEXP".
inline constexpr int32_t LONG_MAIL_LINES = 270;

class HostSessionBlock {
public:
    static constexpr size_t RECV_SIZE = 72808;
    // Text that arrives while the receive buffer is full waits here for the patrol
    // to make room. The patrol consumes in every wait, so this fills only when the
    // patrol is stuck outside its waits for a long time; then the newest text is
    // dropped and counted (GetOverflowBytes) rather than holding up the UI thread.
    static constexpr size_t PENDING_LIMIT = 1024 * 1024;

    HostSessionBlock();
    HostSessionBlock(const HostSessionBlock&) = delete;
    HostSessionBlock& operator=(const HostSessionBlock&) = delete;

    // --- UI side -------------------------------------------------------------
    // Appends received text and wakes the patrol; never waits. Returns the number
    // of bytes dropped because the pending queue was at its bound (the caller
    // notes that in the event log). Once the patrol has ended, text is discarded.
    size_t AppendToEngine(const char* pData, size_t nLen);
    // Patrol start: empties the buffer and the pending queue, clears the
    // counters and resets m_hDataEvent, all under the engine lock.
    void BeginPatrol();

    // --- patrol side ---------------------------------------------------------
    // A patrol object exists again: appends are taken, waits for a consumption
    // wait again.
    void AttachPatrol();
    // The patrol object is gone: pending text is dropped, later appends are
    // discarded, and waiters for a consumption return at once.
    void EndPatrol();

    // --- status word ---------------------------------------------------------
    int32_t GetStatus() const { return m_nStatus.load(); }
    // Stores the status, then wakes every engine wait so that it sees it at once.
    void SetStatus(int32_t nStatus);
    // Sets the status only while it is 0, so that a cancel or a lost line is not
    // overwritten by a time-out noticed at the same moment; returns the status
    // word as it then stands.
    int32_t SetStatusIfOk(int32_t nStatus);
    // Sets the status word back to PATROL_OK only while it still holds
    // nStatus; false when another status (a cancel) has come meanwhile.
    bool ClearStatusIf(int32_t nStatus);
    // The line is gone (UI side). A host ends its session by printing its last
    // text and closing at once, so the close is often noticed while that text
    // still waits for the patrol: setting the status then would end the waits
    // before they scan it (the logout text and its time would be lost). The
    // status is therefore set only once the patrol has consumed or thrown away
    // everything appended before the loss (at once when nothing waits, and at
    // the latest when the patrol ends), and only while the status word is still
    // 0 then: a cancel, a refused login or a time-out that came first is the
    // better reason and stays (a cancel must stay a cancel for the caller).
    void SetStatusAfterText(int32_t nStatus);

    // --- signals -------------------------------------------------------------
    uint64_t GetDataSeq();
    uint64_t GetConsumedSeq();
    // Both waits must be called without the engine lock held.
    // true as soon as text was appended after seq was read, or the status word is
    // not 0; false when the time-out passed first.
    bool WaitForData(uint64_t nSeenSeq, uint32_t nTimeoutMs);
    // The engine's receive wait: as WaitForData with the receive time-out, but
    // also true as soon as the time-out was set anew after nSeenTimeoutSeq was
    // read (a transfer began or ended), so that the wait goes on under the new one.
    bool WaitForReceive(uint64_t nSeenSeq, uint64_t nSeenTimeoutSeq, uint32_t nTimeoutMs);
    // Sets the receive time-out from outside the patrol (a transfer's start and
    // end on the UI thread) and wakes the engine's receive wait.
    void SetRecvTimeout(uint32_t nTimeoutMs);
    // true as soon as the patrol consumed text after seq was read, or the patrol
    // has ended; false when the time-out passed first. For feeders that want
    // back-pressure (the UI thread itself never waits).
    bool WaitForConsumed(uint64_t nSeenSeq, uint32_t nTimeoutMs);

    // --- inspection ----------------------------------------------------------
    size_t GetFreeSpace();
    size_t GetPendingSize();
    uint64_t GetOverflowBytes();
    std::string PeekReceived();

    // Engine access; the caller holds m_csRecv.
    uint64_t DataSeqLocked() const { return m_nDataSeq; }
    uint64_t TimeoutSeqLocked() const { return m_nTimeoutSeq; }
    const char* RecvDataLocked() const { return m_szRecv; }
    size_t RecvCountLocked() const { return static_cast<size_t>(m_nRecv); }
    // Removes the first n bytes, moves pending text in and counts a consumption.
    void ConsumeLocked(size_t nBytes);
    // Drops everything waiting, pending text included.
    void DiscardLocked();

private:
    void RefillLocked();
    void NoteConsumedLocked();
    bool HoldsTextLocked() const;
    void ApplyStatusAfterTextLocked();
    void NotifyStatusLocked();

    char m_szRecv[RECV_SIZE];
    int32_t m_nRecv = 0;

public:
    CCriticalSection m_csRecv;  // the engine lock: taken alone, never across a wait

    char m_szUserID[9] = {};
    char m_szPassword[25] = {};
    char m_szNewPassword[25] = {};
    // A full patrol is under way: set and cleared on the UI thread (a Disconnect
    // among others), read by the patrol thread.
    std::atomic<bool> m_bAutoPatrol{false};

private:
    std::atomic<int32_t> m_nStatus{PATROL_OK};

public:
    // Set by appends, by SetStatus and by the connect steps when they finish.
    CEvent m_hDataEvent{true, true};
    CEvent m_hCancelEvent{true, false};
    CEvent m_hConsumedEvent{true, false};
    CEvent m_hResolvedEvent{true, false};

    // Written by the UI thread (settings, transfer start and end) while the patrol
    // reads them, hence atomic.
    std::atomic<uint32_t> m_dwRecvTimeout{INFINITE_WAIT};
    std::atomic<uint32_t> m_dwTimeout{120000};
    std::atomic<uint32_t> m_dwIdleTime{800};
    std::atomic<uint32_t> m_dwDelayAfterCr{0};
    std::atomic<uint32_t> m_nSendAhead{0};
    std::atomic<bool> m_bOnline{false};
    std::atomic<bool> m_bDialling{false};
    // Set by the modem dialogue while the AT commands are exchanged: the carrier
    // line is not believed meanwhile.
    std::atomic<bool> m_bModemCommandPhase{false};
    CItemArray* m_pPlaceTree = nullptr;
    std::atomic<int32_t> m_nPriority{2};
    AccessPointRecord* m_pAccessPoint = nullptr;  // owned by the document
    // 0 nothing to do, 1 a reserved mail of this patrol is over LONG_MAIL_LINES
    // (set by the checks before the patrol), 2 the host was told "MEXP".
    std::atomic<int32_t> m_nLongMail{0};
    // The member's choice that downloaded file names are made lower case; read by
    // the library procedures, set by the settings.
    std::atomic<bool> m_bLowerCaseFileNames{true};
    // Written by the transfer before the host's next prompt reaches the engine,
    // read by the patrol after that prompt: the engine lock orders the two.
    char m_szXferFile[260] = {};

private:
    // Guarded by m_csRecv.
    std::string m_strPending;
    size_t m_nPendingHead = 0;
    uint64_t m_nDataSeq = 0;
    uint64_t m_nConsumedSeq = 0;
    uint64_t m_nTimeoutSeq = 0;  // counts the receive time-outs set by SetRecvTimeout
    uint64_t m_nOverflowBytes = 0;
    bool m_bEnded = false;
    int32_t m_nStatusAfterText = PATROL_OK;  // a lost line's status waiting for the text before it
    std::condition_variable_any m_cvSignal;
};
