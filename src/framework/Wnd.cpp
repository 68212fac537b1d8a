/*
 * Ties each receiver to one queue from construction to destruction and forwards messages there;
 * with the queue pointer cleared, posting gives false and sending 0.
 */
#include "framework/Wnd.h"

#include "framework/MessageQueue.h"

CWnd::CWnd(CMessageQueue& queue) : m_pQueue(&queue)
{
    queue.Register(this);
}

CWnd::~CWnd()
{
    if (m_pQueue)
        m_pQueue->Unregister(this);
}

bool CWnd::PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return m_pQueue && m_pQueue->Post(this, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return m_pQueue ? m_pQueue->Send(this, message, wParam, lParam) : 0;
}
