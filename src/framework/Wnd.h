#pragma once
// The receiver of queued and sent messages: a stand-in for a window that the
// workers address. Every receiver belongs to one message queue (the queue of the
// UI thread) and is handled only on that queue's thread; it is created and
// destroyed there too, so a handler never runs on a receiver being destroyed.

#include <cstdint>
#include <functional>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

class CMessageQueue;

class CWnd {
public:
    explicit CWnd(CMessageQueue& queue);
    virtual ~CWnd();  // drops its queued messages; senders still waiting for it get 0
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Queued in order behind what is already queued; false when the queue no longer
    // takes messages.
    bool PostMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Waits until the queue's thread has run the handler and returns its result;
    // called on the queue's thread it runs the handler at once. 0 when the queue is
    // shutting down or the receiver is gone.
    LRESULT SendMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

    CMessageQueue* GetQueue() const { return m_pQueue; }

protected:
    friend class CMessageQueue;
    virtual LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) { return 0; }

private:
    CMessageQueue* m_pQueue;  // cleared when the queue is destroyed first
};

// A receiver whose handler is a function: for small relays and for tests.
class CHandlerWnd : public CWnd {
public:
    using Handler = std::function<LRESULT(uint32_t message, WPARAM wParam, LPARAM lParam)>;
    CHandlerWnd(CMessageQueue& queue, Handler handler) : CWnd(queue), m_handler(std::move(handler)) {}

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        return m_handler ? m_handler(message, wParam, lParam) : 0;
    }

private:
    Handler m_handler;
};
