#pragma once
// UI services for tests: answers with canned replies, in the order given, and
// records every box that was asked. Without a canned reply a box is answered with
// its default button, as if the member had pressed Enter.

#include <deque>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/MessageQueue.h"
#include "framework/AppState.h"
#include "framework/UiServices.h"

class CTestUiServices : public CUiServices {
public:
    struct Asked {
        MessageBoxRequest request;
        std::thread::id shownOn;  // the thread that showed it (the UI thread)
    };

    explicit CTestUiServices(CMessageQueue& uiQueue) : CUiServices(uiQueue) {}

    void QueueReply(int reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.push_back(reply);
    }
    void QueueReplies(std::initializer_list<int> replies)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.insert(m_replies.end(), replies.begin(), replies.end());
    }

    std::vector<Asked> GetAsked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }
    size_t AskedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked.size();
    }
    bool WasAsked(uint32_t textId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Asked& a : m_asked)
            if (a.request.textId == textId)
                return true;
        return false;
    }
    // The ids asked, in order (0 for a caller's own text).
    std::vector<uint32_t> AskedIds() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<uint32_t> ids;
        for (const Asked& a : m_asked)
            ids.push_back(a.request.textId);
        return ids;
    }
    size_t BeepCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_beeps;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.clear();
        m_replies.clear();
        m_beeps = 0;
    }

    void Beep() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_beeps;
    }

protected:
    int DoMessageBox(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back({request, std::this_thread::get_id()});
        if (m_replies.empty())
            return MessageBoxDefaultButton(request.style);
        const int reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_replies;
    std::vector<Asked> m_asked;
    size_t m_beeps = 0;
};

// For a test body: a UI queue on the calling thread with test UI services that
// the application object hands out while the scope lives.
class CTestUiScope {
public:
    CTestUiScope() : m_ui(m_queue)
    {
        m_previous = GetApp().m_pUiServices;
        GetApp().m_pUiServices = &m_ui;
    }
    ~CTestUiScope() { GetApp().m_pUiServices = m_previous; }
    CTestUiScope(const CTestUiScope&) = delete;
    CTestUiScope& operator=(const CTestUiScope&) = delete;

    CTestUiServices& Ui() { return m_ui; }
    CMessageQueue& Queue() { return m_queue; }

private:
    CMessageQueue m_queue;
    CTestUiServices m_ui;
    CUiServices* m_previous = nullptr;
};
