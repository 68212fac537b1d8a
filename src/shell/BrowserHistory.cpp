/*
 * Walks two deques as one line of positions: a step back moves the head to the forward list, then
 * the caller's callback tries the older entries and the ones it refuses are dropped.
 */
#include "shell/BrowserHistory.h"

void BrowserHistory::Push(const HistoryEntry& entry)
{
    if (m_back.empty() || !(m_back.front() == entry)) {
        if (m_back.size() > kLimit)
            m_back.pop_back();
        m_back.push_front(entry);
    }
    m_forward.clear();
}

void BrowserHistory::GoBack(const Goto& go)
{
    if (m_back.empty())
        return;
    m_forward.push_front(m_back.front());
    m_back.pop_front();
    while (!m_back.empty()) {
        if (go(m_back.front()))
            return;
        m_back.pop_front();
    }
}

void BrowserHistory::GoForward(const Goto& go)
{
    while (!m_forward.empty()) {
        // Taken as a copy, since pop_front destroys the element before the callback sees it.
        const HistoryEntry next = m_forward.front();
        m_forward.pop_front();
        if (go(next)) {
            m_back.push_front(next);
            return;
        }
    }
}
