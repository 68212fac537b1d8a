/*
 * Runs a function on a std::thread and tracks its end in an atomic flag shared with the worker.
 * The flag is what gives Join its time-out, since std::thread has no timed join. After a
 * successful Join the object can be started again.
 */
#include "platform/Thread.h"

#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

CThread::~CThread()
{
    Join();
}

bool CThread::Start(std::function<void()> body, ThreadPriority priority)
{
    // A thread that has ended but was not joined is still joinable, so it refuses a new start as
    // well.
    if (m_thread.joinable())
        return false;
    m_done = std::make_shared<std::atomic<bool>>(false);
    auto done = m_done;
    m_thread = std::thread([body = std::move(body), done, priority] {
        SetCurrentThreadPriority(priority);
        body();
        done->store(true);
    });
    return true;
}

bool CThread::IsRunning() const
{
    return m_thread.joinable() && !m_done->load();
}

bool CThread::Join(uint32_t timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    if (timeoutMs != 0xFFFFFFFFu) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_done->load()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_thread.join();
    return true;
}

void SetCurrentThreadPriority(ThreadPriority priority)
{
    // Linux threads carry their own nice value; raising it needs no privilege.
    int nice = 0;
    switch (priority) {
    case ThreadPriority::Lowest: nice = 15; break;
    case ThreadPriority::BelowNormal: nice = 5; break;
    case ThreadPriority::Normal: nice = 0; break;
    }
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);  // lowering back may be refused; harmless
}

uint32_t GetTickCount32()
{
    using namespace std::chrono;
    // The cast wraps after about 49.7 days, but unsigned differences survive it: from 0xFFFFFFF0
    // to 0x10 is 0x20, or 32 ms.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
