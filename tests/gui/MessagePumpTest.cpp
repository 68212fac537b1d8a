/*
 * Messages posted or sent from worker threads are handled on the UI thread, and these tests drive
 * that path through a real Qt loop. The fixture's window forwards each message to a handler that a
 * test installs; the test then starts workers and runs the loop, a dialog or a serving wait until
 * the answers are in. SendMessage holds the worker until the handler's result comes back, while
 * PostMessage just queues. Because handlers run on the UI thread, they write plain locals; what a
 * worker writes is atomic. The last two tests build a queue of their own to choose when its pump
 * exists.
 */
#include "GuiTestSupport.h"
#include "framework/Messages.h"
#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kAsk = WM_USER + 1;
constexpr uint32_t kCloseDialog = WM_USER + 2;
constexpr uint32_t kNumber = WM_USER + 3;

// A queue joined to the Qt loop with one receiver whose handler the test sets.
class QueueOnQt : public testing::Test {
protected:
    // Must stay ahead of the pump and the window: both are built from the queue and are destroyed
    // before it.
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CHandlerWnd::Handler m_handler;
    // The handler is looked up at call time, so a test may set it after the window exists. Without
    // one a message answers 0.
    CHandlerWnd m_wnd{m_queue, [this](uint32_t m, WPARAM w, LPARAM l) { return m_handler ? m_handler(m, w, l) : 0; }};
};

TEST_F(QueueOnQt, WorkerSendIsServedWhileTheUiThreadRunsAModalDialog)
{
    QDialog dialog;
    std::thread::id servedOn;
    bool servedInsideTheDialog = false;
    m_handler = [&](uint32_t message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kAsk) {
            servedOn = std::this_thread::get_id();
            servedInsideTheDialog = QApplication::activeModalWidget() == &dialog;
            return static_cast<LRESULT>(wParam * 2);
        }
        if (message == kCloseDialog)
            dialog.done(77);
        return 0;
    };
    std::atomic<LRESULT> answer{0};
    CThread worker;
    // Started once the dialog's own loop runs.
    QTimer::singleShot(0, &dialog, [&] {
        // The close is posted after the send has returned, so a result of 77 also shows that the
        // worker got its answer: 21 * 2 = 42.
        worker.Start([&] {
            answer = m_wnd.SendMessage(kAsk, 21);
            m_wnd.PostMessage(kCloseDialog);
        });
    });
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });  // the test's own bound
    EXPECT_EQ(dialog.exec(), 77);
    worker.Join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(servedOn, std::this_thread::get_id());
    EXPECT_TRUE(servedInsideTheDialog);
}

TEST_F(QueueOnQt, WorkerSendIsServedWhileTheUiThreadWaitsServingSends)
{
    int served = 0;
    m_handler = [&](uint32_t message, WPARAM wParam, LPARAM) -> LRESULT {
        ++served;
        return static_cast<LRESULT>(wParam + 1);
    };
    CEvent done(true, false);
    std::atomic<LRESULT> answer{0};
    CThread worker;
    worker.Start([&] {
        answer = m_wnd.SendMessage(kAsk, 9);
        done.SetEvent();
    });
    // No Qt events run during this wait, so the send has to be served by the wait itself;
    // otherwise worker and UI thread would block each other until the 5000 ms are over.
    EXPECT_TRUE(m_queue.WaitServingSends(done, 5000));
    worker.Join();
    EXPECT_EQ(answer.load(), 10);
    // The wake event the send left behind finds nothing more to do.
    RunEventsFor(30);
    EXPECT_EQ(served, 1);
}

TEST_F(QueueOnQt, PostsArriveInOrderThroughTheQtLoop)
{
    // Two workers and the 50 UI posts make 4050 messages; one pump run per post would exceed the
    // limit of 4000 checked at the end.
    constexpr int kPerWorker = 2000;
    std::vector<int> fromA, fromB, fromUi;
    m_handler = [&](uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // lParam names the sender, giving one list per sender. Order is checked within a sender,
        // not between senders.
        if (message == kNumber)
            (lParam == 0 ? fromA : lParam == 1 ? fromB : fromUi).push_back(static_cast<int>(wParam));
        return 0;
    };
    CThread a, b;
    a.Start([&] {
        for (int i = 0; i < kPerWorker; ++i)
            m_wnd.PostMessage(kNumber, i, 0);
    });
    b.Start([&] {
        for (int i = 0; i < kPerWorker; ++i)
            m_wnd.PostMessage(kNumber, i, 1);
    });
    for (int i = 0; i < 50; ++i)
        m_wnd.PostMessage(kNumber, i, 2);
    a.Join();
    b.Join();
    ASSERT_TRUE(RunEventsUntil([&] { return fromA.size() + fromB.size() + fromUi.size() == 2 * kPerWorker + 50; }));
    std::vector<int> expected(kPerWorker);
    for (int i = 0; i < kPerWorker; ++i)
        expected[i] = i;
    EXPECT_EQ(fromA, expected);
    EXPECT_EQ(fromB, expected);
    // Keeps 0 to 49, the numbers the UI thread posted.
    expected.resize(50);
    EXPECT_EQ(fromUi, expected);
    // One wake event at a time: a burst does not become one Qt event per post.
    EXPECT_LT(m_pump.GetRunCount(), static_cast<size_t>(2 * kPerWorker));
}

TEST_F(QueueOnQt, PostsQueuedBeforeThePumpExistedAreDelivered)
{
    // The fixture's queue already has its pump, so this case needs a separate one.
    CMessageQueue queue;
    int handled = 0;
    CHandlerWnd wnd(queue, [&](uint32_t, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    wnd.PostMessage(kNumber);
    wnd.PostMessage(kNumber);
    CQtMessagePump pump(queue);
    EXPECT_TRUE(RunEventsUntil([&] { return handled == 2; }));
}

TEST_F(QueueOnQt, AWorkerPostingAfterThePumpIsGoneIsHarmless)
{
    CMessageQueue queue;
    CHandlerWnd wnd(queue, [](uint32_t, WPARAM, LPARAM) -> LRESULT { return 0; });
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    CThread worker;
    {
        // The inner scope ends the pump while the worker is still posting; queue and window
        // outlive both.
        auto pump = std::make_unique<CQtMessagePump>(queue);
        worker.Start([&] {
            for (int i = 0; i < 5000000 && !stop; ++i) {
                wnd.PostMessage(kNumber);
                ++posted;
            }
        });
        RunEventsFor(20);
    }
    // However slow the worker is, some of its posts come after the pump is gone.
    const int atGone = posted.load();
    // Waits at most 2500 * 2 ms = 5 s and ends at the first post counted after the pump went.
    for (int i = 0; i < 2500 && posted.load() == atGone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    RunEventsFor(20);
    // Has to precede Join, which would otherwise wait for the worker's 5000000 rounds.
    stop = true;
    worker.Join();
    EXPECT_GT(queue.PendingCount(), 0u);  // nobody runs them any more; nothing crashed
}

}  // namespace
