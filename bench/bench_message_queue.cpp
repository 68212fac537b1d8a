// Throughput of the UI thread's queue: posted notices handled per second, and the
// round trip of a send from a worker (what every patrol request costs).

#include <atomic>
#include <chrono>
#include <cstdio>

#include "framework/MessageQueue.h"
#include "platform/Thread.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main()
{
    CMessageQueue q;
    // A plain long is enough because the handler runs on this thread in both phases, for the
    // worker's sends too.
    long handled = 0;
    CHandlerWnd wnd(q, [&](uint32_t, WPARAM w, LPARAM) -> LRESULT {
        ++handled;
        return static_cast<LRESULT>(w);
    });

    constexpr int kPosts = 1000000;
    auto start = std::chrono::steady_clock::now();
    // The whole million is queued before the first is handled, so the time covers posting as well
    // as handling.
    for (int i = 0; i < kPosts; ++i)
        wnd.PostMessage(0x500, static_cast<WPARAM>(i));
    q.RunUntilIdle();
    std::printf("posted, same thread: %d messages in %.3f s (%.0f/s)\n", kPosts, Seconds(start),
                kPosts / Seconds(start));

    constexpr int kSends = 100000;
    std::atomic<bool> finished{false};
    CThread worker;
    start = std::chrono::steady_clock::now();
    worker.Start([&] {
        for (int i = 0; i < kSends; ++i)
            wnd.SendMessage(0x501, static_cast<WPARAM>(i));
        finished = true;
    });
    // This thread has to serve the sends before it joins: the worker blocks in each SendMessage
    // until its reply, so joining first would deadlock.
    q.WaitServingSends([&] { return finished.load(); }, 600000);
    worker.Join();
    const double s = Seconds(start);
    // For example, 0.5 s over 100,000 sends prints 5.0 us each.
    std::printf("sent from a worker: %d round trips in %.3f s (%.1f us each)\n", kSends, s, s * 1e6 / kSends);
    // With every message handled this prints 1100000, the posts plus the sends.
    std::printf("handled in all: %ld\n", handled);
    return 0;
}
