#pragma once
// The UI thread's message queue, without any windowing system.
//
// Posted messages are handled in the order they were posted. A send from another
// thread waits until the UI thread has run the handler and gets its result; sends
// are served before posted messages, in the order they arrived, so a worker's
// request is never stuck behind a backlog of notices. A send on the UI thread
// itself runs the handler at once.
//
// The UI thread must never block without serving sends, or a worker that sends
// while the UI thread waits for it would hang both: every wait of the UI thread on
// a worker, the line or a hang-up goes through WaitServingSends.
//
// A windowing shell joins this queue to its own event loop through the wake
// callback (called whenever something is queued, from the queuing thread) and
// ProcessPending (called on the UI thread in answer). Tests drive it with
// RunUntilIdle and RunFor.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "framework/Wnd.h"
#include "platform/Sync.h"

class CMessageQueue {
public:
    CMessageQueue();   // the constructing thread becomes the queue's thread
    ~CMessageQueue();  // shuts down; receivers still alive are detached
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // For a shell that builds the queue before its UI thread runs.
    void AttachToCurrentThread();
    bool IsQueueThread() const;

    // Called, from the thread that queued, after every post or cross-thread send.
    // It must only schedule ProcessPending on the UI thread, never run it.
    void SetWakeCallback(std::function<void()> wake);

    bool Post(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT Send(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam);
    // As Send, but gives up when the UI thread has not begun the handler within the
    // time-out (false; the message is withdrawn). A handler once begun is waited for,
    // because the sender's parameters must stay valid while it runs.
    bool SendTimeout(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs,
                     LRESULT* result);

    // UI thread only. Serves the waiting sends and the posted messages that were
    // queued when it began (later ones wait for the next call, so the shell's own
    // events are not starved); returns how many were handled.
    size_t ProcessPending();
    // UI thread only: handles messages until none is left.
    size_t RunUntilIdle();
    // UI thread only: handles messages as they come for the given time.
    size_t RunFor(uint32_t ms);
    // UI thread only: serves the waiting sends and nothing else.
    size_t ServeSends();

    // UI thread only: waits for the event (or any of the events: its index, or
    // WAIT_TIMED_OUT), serving sends meanwhile. Posted messages stay queued.
    bool WaitServingSends(CEvent& event, uint32_t timeoutMs);
    int WaitServingSends(std::initializer_list<CEvent*> events, uint32_t timeoutMs);
    // Waits until the condition holds; it is tested after each served send and at
    // least every pollMs.
    bool WaitServingSends(const std::function<bool()>& condition, uint32_t timeoutMs, uint32_t pollMs = 5);

    // Stops taking messages: waiting senders get 0, posted messages are dropped,
    // later posts fail and later sends return 0 at once.
    void Shutdown();
    bool IsShuttingDown() const;
    size_t PendingCount() const;

private:
    friend class CWnd;
    struct PostedMessage {
        CWnd* wnd;
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct PendingSend {
        CWnd* wnd;
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result = 0;
        bool done = false;
    };

    void Register(CWnd* wnd);
    void Unregister(CWnd* wnd);
    PendingSend* Enqueue(PendingSend& send);  // null when refused
    bool ServeOneSend();
    bool HandleOnePosted();
    void Wake();
    void CompleteLocked(PendingSend* send, LRESULT result);
    static LRESULT Deliver(CWnd* wnd, uint32_t message, WPARAM wParam, LPARAM lParam);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;  // a send completed, or something was queued
    std::thread::id m_owner;
    bool m_shutdown = false;
    std::deque<PostedMessage> m_posted;
    std::deque<PendingSend*> m_sends;
    std::unordered_set<CWnd*> m_windows;
    std::function<void()> m_wake;
    CEvent m_sendArrived{false, false};  // lets a UI-side wait notice a send
};
