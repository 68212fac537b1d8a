/*
 * Plays the user interface's part of a session for the patrol tests. A worker thread takes queued
 * steps in order and passes text, pauses, events and status values to the shared block, while
 * requests are answered from prepared replies, an echo or upload lines. The queues and the busy
 * and stop flags are guarded by one mutex and announced through one condition variable. The block
 * must outlive this object, whose destructor joins the thread.
 */
#include "FakeUiSide.h"

#include <algorithm>
#include <chrono>

FakeUiSide::FakeUiSide(HostSessionBlock& block) : m_block(block)
{
    m_thread.Start([this] { Run(); });
}

FakeUiSide::~FakeUiSide()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    m_thread.Join();
}

void FakeUiSide::Push(Step step)
{
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    m_cv.notify_all();
}

void FakeUiSide::Append(std::string text) { Push({Step::APPEND, std::move(text), 0}); }
void FakeUiSide::Sleep(uint32_t ms) { Push({Step::SLEEP, {}, ms}); }
void FakeUiSide::Drain() { Push({Step::DRAIN, {}, 0}); }
void FakeUiSide::SetStatus(int32_t status) { Push({Step::STATUS, {}, static_cast<uint32_t>(status)}); }

void FakeUiSide::PokeDataEvent() { Push({Step::POKE, {}, 0}); }

// Returns false if the steps are not done within 20 seconds. The busy flag counts too, since a
// running step has already left the queue.
bool FakeUiSide::Finish()
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_steps.empty() && !m_bBusy; });
}

void FakeUiSide::QueueReply(std::string reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

void FakeUiSide::Run()
{
    for (;;) {
        Step step;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_bStop || !m_steps.empty(); });
            // Stop is tested before the queue, so steps still waiting at destruction are dropped.
            if (m_bStop)
                return;
            step = std::move(m_steps.front());
            m_steps.pop_front();
            // Set under the same lock as the removal; otherwise Finish could see an empty queue
            // while the step still runs.
            m_bBusy = true;
        }
        switch (step.kind) {
        case Step::APPEND:
            m_block.AppendToEngine(step.text.data(), step.text.size());
            break;
        case Step::SLEEP:
            SleepMs(step.value);
            break;
        case Step::DRAIN: {
            const uint32_t start = GetTickCount32();
            // Read before looking at the text, so that reading done in between is not missed by
            // the wait.
            uint64_t seq = m_block.GetConsumedSeq();
            while (!m_block.PeekReceived().empty() && GetTickCount32() - start < 20000) {
                m_block.WaitForConsumed(seq, 1000);
                seq = m_block.GetConsumedSeq();
            }
            break;
        }
        case Step::POKE:
            m_block.m_hDataEvent.SetEvent();
            break;
        case Step::STATUS:
            m_block.SetStatus(static_cast<int32_t>(step.value));
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            m_bBusy = false;
        }
        m_cv.notify_all();
    }
}

// Echoed lines minus line ends still unread: with three echoed and one waiting, the result is 2.
int FakeUiSide::CompletedEchoWaits()
{
    const std::string waiting = m_block.PeekReceived();
    return m_nEchoed - static_cast<int>(std::count(waiting.begin(), waiting.end(), '\n'));
}

int FakeUiSide::Request(int nCode, intptr_t nArg)
{
    if (nCode == KAV_COMM_SENDTEXT) {
        const std::string text = reinterpret_cast<const char*>(nArg);
        std::string answer;
        bool answered = false;
        {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(text);
            // A prepared reply goes before the echo, and each is used once.
            if (!m_replies.empty()) {
                answer = std::move(m_replies.front());
                m_replies.pop_front();
                answered = true;
            } else if (m_bEcho) {
                answer = text;
                answered = true;
            }
        }
        if (answered)
            Append(std::move(answer));
        return 0;
    }
    if (nCode == KAV_COMM_SENDNEXTLINE) {
        // Recorded before the next line is echoed, so it shows how far the earlier echoes were
        // read.
        m_waitsAtRequest.push_back(CompletedEchoWaits());
        if (m_nNextLine >= m_uploadLines.size())
            return 0;
        const std::string line = m_uploadLines[m_nNextLine++];
        if (m_bEchoUpload) {
            const std::string echo = line + "\r\n";
            m_block.AppendToEngine(echo.data(), echo.size());
            ++m_nEchoed;
        }
        return static_cast<int>(line.size());
    }
    return 0;
}

int FakeUiSide::OpenSendText(CItemArray*, CItem*, const char*)
{
    return m_nOpenResult;
}
