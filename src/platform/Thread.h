#pragma once
// A joinable worker thread with the priority classes the program uses.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

enum class ThreadPriority { Lowest, BelowNormal, Normal };

class CThread {
public:
    CThread() = default;
    ~CThread();  // joins: a thread object is never destroyed while its thread runs
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    bool IsRunning() const;
    // true once the thread has ended (it is then joined); false on time-out.
    bool Join(uint32_t timeoutMs = 0xFFFFFFFFu);

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_done;
};

// Lowers or restores the calling thread's scheduling priority.
void SetCurrentThreadPriority(ThreadPriority priority);
// Milliseconds since an arbitrary start, like the tick count the host timings use.
uint32_t GetTickCount32();
void SleepMs(uint32_t ms);
