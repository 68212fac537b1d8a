#include "store/CommPort.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"

namespace {

// One round of the stop: the reader's waits are at most a second long, so two
// seconds see it end unless it is inside a call to the main window.
constexpr uint32_t kStopRoundMs = 2000;
// After this many rounds the port is closed under the reader.
constexpr int kRoundsBeforeClose = 3;

}  // namespace

CMessageQueue* QueueOfThisThread()
{
    CWnd* main = GetApp().GetMainWnd();
    CMessageQueue* queue = main ? main->GetQueue() : nullptr;
    return queue && queue->IsQueueThread() ? queue : nullptr;
}

CommPort::~CommPort()
{
    StopReader();
    m_hComm.Close();
}

bool CommPort::StartReader(std::function<int(CommPort&)> body)
{
    if (m_pReader || m_bStopping)
        return false;
    m_hStartGate.ResetEvent();
    m_nReaderResult = 0;
    auto thread = std::make_unique<CThread>();
    const bool started = thread->Start(
        [this, body = std::move(body)] {
            m_hStartGate.Wait(INFINITE_WAIT);  // set by ReleaseReader or by a stop
            m_nReaderResult = m_bStop ? 0 : body(*this);
        },
        ThreadPriority::Lowest);
    if (!started)
        return false;
    m_pReader = std::move(thread);
    return true;
}

bool CommPort::JoinReader(uint32_t timeoutMs)
{
    if (CMessageQueue* queue = QueueOfThisThread()) {
        if (!queue->WaitServingSends([this] { return !m_pReader->IsRunning(); }, timeoutMs))
            return false;
        return m_pReader->Join(INFINITE_WAIT);  // the body has returned: only the thread's exit is left
    }
    return m_pReader->Join(timeoutMs);
}

void CommPort::StopReader()
{
    if (!m_pReader || m_bStopping)
        return;
    m_bStopping = true;
    m_bStop = true;
    for (int round = 1;; ++round) {
        m_hStartGate.SetEvent();
        m_hComm.SetEventMask(0);  // ends a comm-event wait in progress
        m_hRunEvent.SetEvent();
        if (JoinReader(kStopRoundMs))
            break;
        if (round >= kRoundsBeforeClose)
            m_hComm.Close();
    }
    m_pReader.reset();
    m_bStopping = false;
}
