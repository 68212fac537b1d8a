/*
 * Runs a message queue and its receiving windows on real threads and checks which thread handles a
 * message, in what order, and what a sender gets back. The test thread creates the queue and so is
 * its UI thread, while CThread workers post or send to it. Posts wait until ProcessPending,
 * RunUntilIdle or RunFor handles them. A worker's send blocks until the UI thread serves it or it
 * is given up, so that has to happen before the worker is joined. CRecorder keeps what it handled,
 * and WaitForPending holds a test back until a worker's message is really queued.
 */
#include "framework/MessageQueue.h"
#include "platform/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kMsgA = 0x500;
constexpr uint32_t kMsgB = 0x501;
constexpr uint32_t kMsgSend = 0x502;

// A receiver that records what it handled, and on which thread.
class CRecorder : public CWnd {
public:
    explicit CRecorder(CMessageQueue& q) : CWnd(q) {}

    struct Seen {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        std::thread::id thread;
    };
    std::vector<Seen> Handled() const
    {
        // The list is copied under the lock, so a caller can walk its copy while messages are
        // still being handled.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    // Takes no lock of its own: Handled() locks m_mutex, which is not recursive, so holding it
    // here as well could deadlock. The values come out in the order of handling.
    std::vector<WPARAM> WParams() const
    {
        std::vector<WPARAM> w;
        for (const Seen& s : Handled())
            w.push_back(s.wParam);
        return w;
    }
    // Optional handler that replaces the default answer. It is read without the lock, so set it
    // before another thread can cause a message to be handled.
    std::function<LRESULT(uint32_t, WPARAM, LPARAM)> onMessage;

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        {
            // The lock ends with this block, before onMessage runs. A handler may send to the same
            // window, which enters WindowProc again on this thread and would block on a mutex
            // still held.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back({message, wParam, lParam, std::this_thread::get_id()});
        }
        if (onMessage)
            return onMessage(message, wParam, lParam);
        // The default answer depends on both parameters, so a test can tell that both arrived: 40
        // and 2 give 42.
        return static_cast<LRESULT>(wParam) + lParam;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// Waits (bounded) until the queue holds the given number of messages.
bool WaitForPending(CMessageQueue& q, size_t n)
{
    // Up to 5000 sleeps of at least 1 ms, so a message that does not arrive fails the test after
    // some seconds instead of hanging it.
    for (int i = 0; i < 5000; ++i) {
        if (q.PendingCount() >= n)
            return true;
        SleepMs(1);
    }
    return false;
}

}  // namespace

TEST(MessageQueuePost, HandledInOrderFromOneAndSeveralThreads)
{
    CMessageQueue q;
    CRecorder wnd(q);
    // The test thread posts 0 to 49 and the worker 50 to 999. The worker starts after the first
    // loop and is joined before the queue runs, so there is just one right order, 0 to 999.
    for (WPARAM i = 0; i < 50; ++i)
        ASSERT_TRUE(wnd.PostMessage(kMsgA, i));
    CThread worker;
    worker.Start([&] {
        for (WPARAM i = 50; i < 1000; ++i)
            wnd.PostMessage(kMsgA, i);
    });
    worker.Join();
    EXPECT_EQ(q.RunUntilIdle(), 1000u);
    std::vector<WPARAM> expected;
    for (WPARAM i = 0; i < 1000; ++i)
        expected.push_back(i);
    EXPECT_EQ(wnd.WParams(), expected);
    // Messages posted by the worker must also be handled on the thread that runs the queue, not on
    // the one that posted them.
    for (const auto& s : wnd.Handled())
        EXPECT_EQ(s.thread, std::this_thread::get_id());
}

TEST(MessageQueuePost, NothingIsHandledUntilTheQueueRuns)
{
    CMessageQueue q;
    CRecorder wnd(q);
    wnd.PostMessage(kMsgA, 1);
    EXPECT_TRUE(wnd.Handled().empty());
    EXPECT_EQ(q.PendingCount(), 1u);
}

TEST(MessageQueuePost, ProcessPendingLeavesMessagesPostedMeanwhileForTheNextRound)
{
    CMessageQueue q;
    CRecorder wnd(q);
    int reposts = 3;
    wnd.onMessage = [&](uint32_t, WPARAM, LPARAM) -> LRESULT {
        // The first call finds 3 and posts again, the next two find 2 and 1 and do the same, and
        // the fourth finds 0 and stops. That makes four messages: one in the first ProcessPending
        // and three in RunUntilIdle.
        if (reposts-- > 0)
            wnd.PostMessage(kMsgA);
        return 0;
    };
    wnd.PostMessage(kMsgA);
    EXPECT_EQ(q.ProcessPending(), 1u);
    EXPECT_EQ(q.PendingCount(), 1u);
    EXPECT_EQ(q.RunUntilIdle(), 3u);
    EXPECT_EQ(q.PendingCount(), 0u);
}

TEST(MessageQueuePost, RunForHandlesMessagesThatArriveDuringThePeriod)
{
    CMessageQueue q;
    CRecorder wnd(q);
    CThread worker;
    worker.Start([&] {
        // The delay is meant to let RunFor begin with an empty queue, so the message comes in
        // while it waits. The period of 300 ms leaves ample room for it.
        SleepMs(20);
        wnd.PostMessage(kMsgA, 7);
    });
    q.RunFor(300);
    worker.Join();
    ASSERT_EQ(wnd.Handled().size(), 1u);
    EXPECT_EQ(wnd.Handled()[0].wParam, 7u);
}

TEST(MessageQueueSend, ReturnsTheHandlersResultComputedOnTheUiThread)
{
    CMessageQueue q;
    CRecorder wnd(q);
    CEvent done(true, false);
    std::atomic<LRESULT> result{0};
    // A plain variable is enough: the worker writes it and the test reads it only after Join.
    std::thread::id workerId;
    CThread worker;
    worker.Start([&] {
        workerId = std::this_thread::get_id();
        result = wnd.SendMessage(kMsgSend, 40, 2);
        done.SetEvent();
    });
    // The worker's send needs this thread to run the handler. Joining first would leave both
    // threads waiting for each other.
    ASSERT_TRUE(q.WaitServingSends(done, 5000));
    worker.Join();
    EXPECT_EQ(result.load(), 42);
    ASSERT_EQ(wnd.Handled().size(), 1u);
    EXPECT_EQ(wnd.Handled()[0].thread, std::this_thread::get_id());
    EXPECT_NE(wnd.Handled()[0].thread, workerId);
}

TEST(MessageQueueSend, WaitingSendsAreServedBeforeQueuedPosts)
{
    CMessageQueue q;
    CRecorder wnd(q);
    wnd.PostMessage(kMsgA, 1);
    wnd.PostMessage(kMsgA, 2);
    CThread worker;
    worker.Start([&] { wnd.SendMessage(kMsgSend, 3); });
    // Both posts and the waiting send count as pending. Without this wait the queue could run
    // before the send arrives, and the order would prove nothing.
    ASSERT_TRUE(WaitForPending(q, 3));
    q.RunUntilIdle();
    worker.Join();
    // The send came last but is handled first; the posts keep their own order behind it.
    EXPECT_EQ(wnd.WParams(), (std::vector<WPARAM>{3, 1, 2}));
}

TEST(MessageQueueSend, ToItselfRunsTheHandlerAtOnceInsideAnotherHandler)
{
    CMessageQueue q;
    CRecorder wnd(q);
    LRESULT inner = 0;
    wnd.onMessage = [&](uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The test on the message stops the recursion: the nested kMsgSend enters this same
        // handler and falls through to the sum, 5 + 6 = 11.
        if (message == kMsgA)
            inner = wnd.SendMessage(kMsgSend, 5, 6);
        return static_cast<LRESULT>(wParam) + lParam;
    };
    wnd.PostMessage(kMsgA, 0);
    EXPECT_EQ(q.ProcessPending(), 1u);  // the nested send did not go through the queue
    EXPECT_EQ(inner, 11);
    // The direct call also works outside a handler, as this is the UI thread, and it leaves
    // nothing in the queue.
    EXPECT_EQ(wnd.SendMessage(kMsgSend, 1, 1), 2);
    EXPECT_EQ(q.PendingCount(), 0u);
}

TEST(MessageQueueSend, ManySendersAllGetTheirOwnResults)
{
    CMessageQueue q;
    CRecorder wnd(q);
    constexpr int kThreads = 4, kEach = 200;
    std::atomic<int> wrong{0}, finished{0};
    std::vector<std::unique_ptr<CThread>> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.push_back(std::make_unique<CThread>());
        workers.back()->Start([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each value belongs to one thread and one round, so an answer given to the wrong
                // sender shows up. For t = 3 and i = 199 the value is 300199 and the right answer
                // 300200.
                const LPARAM l = t * 100000 + i;
                if (wnd.SendMessage(kMsgSend, 1, l) != l + 1)
                    ++wrong;
            }
            // Counted after the thread's last send, so when the count reaches kThreads every
            // answer has been compared.
            ++finished;
        });
    }
    ASSERT_TRUE(q.WaitServingSends([&] { return finished == kThreads; }, 20000));
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(wnd.Handled().size(), static_cast<size_t>(kThreads * kEach));
}

TEST(MessageQueueSend, TimeoutWithdrawsAnUnservedSend)
{
    CMessageQueue q;
    CRecorder wnd(q);
    // 0 means the worker did not get that far, 1 that the send was answered, 2 that it timed out.
    std::atomic<int> outcome{0};
    // Starts at a value that is neither the timeout's 0 nor the handler's 2, so the test sees that
    // SendTimeout wrote to it.
    LRESULT result = 99;
    CThread worker;
    worker.Start([&] { outcome = q.SendTimeout(&wnd, kMsgSend, 1, 1, 30, &result) ? 1 : 2; });
    // This thread sits in Join and does not serve the queue, so the 30 ms must run out.
    worker.Join();
    EXPECT_EQ(outcome.load(), 2);
    EXPECT_EQ(result, 0);
    // The send is gone from the queue too. Were it left there, RunUntilIdle would handle a message
    // whose sender has stopped waiting.
    EXPECT_EQ(q.PendingCount(), 0u);
    EXPECT_EQ(q.RunUntilIdle(), 0u);
}

TEST(MessageQueueWait, ServesSendsButLeavesPostsQueued)
{
    CMessageQueue q;
    CRecorder wnd(q);
    wnd.PostMessage(kMsgA, 100);
    CEvent finished(true, false);
    std::vector<LRESULT> results;
    CThread worker;
    worker.Start([&] {
        for (int i = 0; i < 3; ++i)
            results.push_back(wnd.SendMessage(kMsgSend, i, 10));
        finished.SetEvent();
    });
    // Without serving, this wait would never end: the worker sends before it sets
    // the event.
    ASSERT_TRUE(q.WaitServingSends(finished, 5000));
    worker.Join();
    // The handler adds 10 to each i. The vector needs no lock, since it is read after Join.
    EXPECT_EQ(results, (std::vector<LRESULT>{10, 11, 12}));
    EXPECT_EQ(wnd.WParams(), (std::vector<WPARAM>{0, 1, 2}));
    // Only the post of 100 is left; it is absent from WParams(), so the wait did not handle it.
    EXPECT_EQ(q.PendingCount(), 1u);
}

TEST(MessageQueueWait, GivesTheIndexOfTheSignalledEventOrTimesOut)
{
    CMessageQueue q;
    CEvent a(true, false), b(false, false);
    EXPECT_EQ(q.WaitServingSends({&a, &b}, 20), WAIT_TIMED_OUT);
    b.SetEvent();
    // The result is the position in the list: a is 0 and stays unset, b is 1.
    EXPECT_EQ(q.WaitServingSends({&a, &b}, 1000), 1);
    EXPECT_FALSE(b.IsSet());  // an auto-reset event is consumed by the wait
    EXPECT_FALSE(q.WaitServingSends(a, 10));
}

TEST(MessageQueueWait, ConditionFormEndsWhenAServedSendMakesItTrue)
{
    CMessageQueue q;
    bool flag = false;  // only touched on the UI thread
    CHandlerWnd wnd(q, [&](uint32_t, WPARAM, LPARAM) -> LRESULT {
        flag = true;
        return 1;
    });
    CThread worker;
    // The send both wakes the wait and changes the flag, as the handler runs on the waiting
    // thread.
    worker.Start([&] { wnd.SendMessage(kMsgSend); });
    EXPECT_TRUE(q.WaitServingSends([&] { return flag; }, 5000, 1000));
    worker.Join();
    EXPECT_FALSE(q.WaitServingSends([] { return false; }, 10));
}

TEST(MessageQueueWait, ConditionWaitOffTheUiThreadLeavesTheUiThreadItsSends)
{
    // A condition wait on another thread has no sends to serve; it must not take
    // the UI thread's notice that a send arrived, or the UI thread, waiting for
    // the sender, would never serve it.
    CMessageQueue q;
    CHandlerWnd wnd(q, [](uint32_t, WPARAM, LPARAM) -> LRESULT { return 1; });
    std::atomic<bool> stop{false};
    CThread bystander;
    bystander.Start([&] {
        while (!stop)
            q.WaitServingSends([&] { return stop.load(); }, 10000, 200);
    });
    int missed = 0;
    for (int round = 0; round < 12; ++round) {
        // The worker uses this event by reference, so the join at the end of the round must come
        // before it goes out of scope.
        CEvent answered(true, false);
        CThread sender;
        sender.Start([&] {
            SleepMs(5);  // lets the UI thread begin its wait first
            wnd.SendMessage(kMsgSend);
            answered.SetEvent();
        });
        if (!q.WaitServingSends(answered, 400)) {
            ++missed;
            // After a missed round the sender is still blocked. Serving it here lets the join
            // below return, so the loop can count further misses.
            q.ServeSends();
        }
        sender.Join();
    }
    stop = true;
    bystander.Join();
    EXPECT_EQ(missed, 0);
}

TEST(MessageQueueShutdown, WaitingSenderGetsZeroAndLaterMessagesAreRefused)
{
    CMessageQueue q;
    CRecorder wnd(q);
    wnd.PostMessage(kMsgA, 1);
    // Starts at -1 so that the 0 from a shutdown differs from no answer at all; a handled send
    // would have given 10.
    std::atomic<LRESULT> result{-1};
    CThread worker;
    worker.Start([&] { result = wnd.SendMessage(kMsgSend, 5, 5); });
    // The post and the send must both be in the queue, so that Shutdown has a blocked sender to
    // release.
    ASSERT_TRUE(WaitForPending(q, 2));
    q.Shutdown();
    ASSERT_TRUE(worker.Join(5000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(q.IsShuttingDown());
    EXPECT_FALSE(wnd.PostMessage(kMsgA, 2));
    EXPECT_EQ(wnd.SendMessage(kMsgSend, 1, 1), 0);  // not even on the UI thread
    CThread late;
    late.Start([&] { result = wnd.SendMessage(kMsgSend, 3, 3); });
    ASSERT_TRUE(late.Join(5000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(q.RunUntilIdle(), 0u);
    EXPECT_TRUE(wnd.Handled().empty());
}

TEST(MessageQueueReceiver, GoingAwayDropsItsPostsAndReleasesItsSenders)
{
    CMessageQueue q;
    CRecorder other(q);
    auto wnd = std::make_unique<CRecorder>(q);
    CWnd* stale = wnd.get();
    wnd->PostMessage(kMsgA, 1);
    other.PostMessage(kMsgA, 2);
    std::atomic<LRESULT> result{-1};
    CThread worker;
    // The raw pointer is copied when the lambda is made. Reading wnd inside the thread would race
    // with the reset below.
    worker.Start([&, p = wnd.get()] { result = q.Send(p, kMsgSend, 4, 4); });
    // The window's own post, the other window's post and the send. Only the second survives the
    // reset, hence the count of 1 further down.
    ASSERT_TRUE(WaitForPending(q, 3));
    wnd.reset();
    ASSERT_TRUE(worker.Join(5000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(q.Post(stale, kMsgA, 3, 0));  // refused without touching it
    EXPECT_EQ(q.RunUntilIdle(), 1u);
    EXPECT_EQ(other.WParams(), (std::vector<WPARAM>{2}));
}

TEST(MessageQueueReceiver, OutlivingItsQueueIsHarmless)
{
    auto q = std::make_unique<CMessageQueue>();
    CRecorder wnd(*q);
    // The reverse of the usual order of destruction: the window has to learn that its queue is
    // gone, as its later calls would otherwise use a dead object.
    q.reset();
    EXPECT_EQ(wnd.GetQueue(), nullptr);
    EXPECT_FALSE(wnd.PostMessage(kMsgA));
    EXPECT_EQ(wnd.SendMessage(kMsgSend, 1, 1), 0);
}

TEST(MessageQueueWake, CalledForEveryPostAndCrossThreadSend)
{
    CMessageQueue q;
    CRecorder wnd(q);
    std::atomic<int> wakes{0};
    q.SetWakeCallback([&] { ++wakes; });
    wnd.PostMessage(kMsgA);
    wnd.SendMessage(kMsgSend);  // on the UI thread: nothing is queued
    EXPECT_EQ(wakes.load(), 1);
    CEvent done(true, false);
    CThread worker;
    worker.Start([&] {
        wnd.PostMessage(kMsgA);
        wnd.SendMessage(kMsgSend);
        done.SetEvent();
    });
    ASSERT_TRUE(q.WaitServingSends(done, 5000));
    worker.Join();
    // One wake for the first post, then two for the worker's post and send. The worker's post need
    // not be handled for this, since the callback counts arrivals.
    EXPECT_EQ(wakes.load(), 3);
}

TEST(MessageQueueThread, AttachMovesTheUiThread)
{
    CMessageQueue q;
    // The thread that creates the queue owns it until another one attaches.
    EXPECT_TRUE(q.IsQueueThread());
    CThread t;
    std::atomic<bool> there{false};
    t.Start([&] {
        q.AttachToCurrentThread();
        there = q.IsQueueThread();
    });
    t.Join();
    EXPECT_TRUE(there.load());
    EXPECT_FALSE(q.IsQueueThread());
}
