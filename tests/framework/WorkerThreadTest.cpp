/*
 * Runs jobs on CWorkerThread and checks what the page that started them is told, and how
 * cancelling, closing the page and destroying the worker behave in the middle of a job. A job
 * reports through its CWorkerContext; the reports reach CProgressPage as window messages on the
 * test thread, which owns the queue. That thread must therefore keep serving the queue while a job
 * reports, and RunUntilDone does so until the end notice has arrived.
 */
#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/WorkerThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The page that started a worker: keeps the progress and the end it was told.
class CProgressPage : public CWnd {
public:
    explicit CProgressPage(CMessageQueue& q) : CWnd(q) {}
    // Pairs of bar number and percentage, in order of arrival. No lock is needed, as WindowProc
    // fills it on the queue's thread and the tests read it there.
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    bool done = false;
    WPARAM result = 0;
    LPARAM second = 0;
    CEvent doneEvent{true, false};

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KAV_WORKPROGRESS)
            progress.emplace_back(wParam, lParam);
        if (message == WM_KAV_WORKDONE) {
            done = true;
            result = wParam;
            second = lParam;
            doneEvent.SetEvent();
        }
        return 0;
    }
};

// Runs the queue until the page has its end (bounded).
bool RunUntilDone(CMessageQueue& q, CProgressPage& page)
{
    // The wait alone serves sends but leaves posts queued, so the condition runs ProcessPending
    // itself before it looks at the page.
    return q.WaitServingSends([&] {
        q.ProcessPending();
        return page.done;
    }, 10000, 1);
}

int CurrentNice()
{
    // On Linux each thread has its own nice value, read by its thread id. It must be called on the
    // thread to be measured, here from inside the job.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

}  // namespace

TEST(WorkerThread, ReportsChangedPercentagesThenItsResultsByMessage)
{
    CMessageQueue q;
    CProgressPage page(q);
    CEvent cancel(true, false);
    // Outside the range of nice values, so a job that did not run fails the check at the end.
    std::atomic<int> nice{-100};
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(&page, &cancel, [&](CWorkerContext& ctx) -> WPARAM {
        nice = CurrentNice();
        // The 1001 steps give 101 percentages: steps 0 to 9 are all 0 %, step 10 is the first at 1
        // %, and step 1000 is 100 %. Only a change is reported.
        for (int step = 0; step <= 1000; ++step)
            ctx.ReportStep(step, 1000);  // 101 distinct percentages
        ctx.ReportProgress(150, 1);      // clamped, second bar
        ctx.ReportProgress(100, 1);      // unchanged: not sent again
        ctx.SetSecondResult(9);
        return 1;
    }));
    ASSERT_TRUE(RunUntilDone(q, page));
    EXPECT_TRUE(worker.Join(5000));
    // 101 reports for bar 0 and one for bar 1, whose 150 was cut to 100.
    ASSERT_EQ(page.progress.size(), 102u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(page.progress[i], (std::pair<WPARAM, LPARAM>{0, i}));
    EXPECT_EQ(page.progress.back(), (std::pair<WPARAM, LPARAM>{1, 100}));
    EXPECT_EQ(page.result, 1u);
    EXPECT_EQ(page.second, 9);
    EXPECT_GE(nice.load(), 5);  // below normal
}

TEST(WorkerThread, CancelStopsTheJobAtItsNextTest)
{
    CMessageQueue q;
    CProgressPage page(q);
    CEvent cancel(true, true);  // left set by an earlier job: the start clears it
    std::atomic<int> steps{0};
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(&page, &cancel, [&](CWorkerContext& ctx) -> WPARAM {
        for (int i = 0; i < 100000; ++i) {
            if (ctx.IsCancelled())
                return 0;  // stopped
            ++steps;
            ctx.ReportProgress(i % 100);
            SleepMs(1);
        }
        return 1;
    }));
    // Cancelling only after the first report makes sure that the job has begun, so the count of
    // steps is above 0.
    ASSERT_TRUE(q.WaitServingSends([&] { return !page.progress.empty(); }, 5000));
    worker.Cancel();
    ASSERT_TRUE(RunUntilDone(q, page));
    EXPECT_EQ(page.result, 0u);
    EXPECT_GT(steps.load(), 0);
    EXPECT_LT(steps.load(), 100000);
    // Cancel() works by setting the event that the caller passed in.
    EXPECT_TRUE(cancel.IsSet());
}

TEST(WorkerThread, PageClosedWhileTheJobRunsIsNeverTouched)
{
    CMessageQueue q;
    auto page = std::make_unique<CProgressPage>(q);
    CEvent cancel(true, false), closed(true, false);
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(page.get(), &cancel, [&](CWorkerContext& ctx) -> WPARAM {
        // Holds the job until the page is destroyed, so its report and its end notice both go to a
        // page that no longer exists.
        closed.Wait(5000);
        ctx.ReportProgress(50);  // to a page that is gone: dropped
        return 1;
    }));
    page.reset();
    closed.SetEvent();
    EXPECT_TRUE(worker.Join(5000));
    EXPECT_EQ(q.RunUntilIdle(), 0u);  // the end notice was refused too
}

TEST(WorkerThread, DestroyingItWhileTheJobSendsProgressDoesNotHang)
{
    CMessageQueue q;
    CProgressPage page(q);
    CEvent cancel(true, false);
    {
        CWorkerThread worker;
        ASSERT_TRUE(worker.Start(&page, &cancel, [&](CWorkerContext& ctx) -> WPARAM {
            // The percentage differs from the one before in each round, so none is left out as
            // unchanged and the job is still sending when the worker is destroyed.
            for (int i = 0; !ctx.IsCancelled(); ++i)
                ctx.ReportProgress(i % 101);
            return 0;
        }));
        // Leaves the block only while reports are flowing, which is the case under test.
        ASSERT_TRUE(q.WaitServingSends([&] { return page.progress.size() >= 3; }, 5000));
    }  // cancels and joins, serving the progress sends meanwhile
    EXPECT_TRUE(cancel.IsSet());
}

TEST(WorkerThread, SecondStartWhileRunningIsRefused)
{
    CMessageQueue q;
    CProgressPage page(q);
    CEvent cancel(true, false), release(true, false);
    CWorkerThread worker;
    // The job waits for the release event, so it is certain to be still running at the second
    // start.
    ASSERT_TRUE(worker.Start(&page, &cancel, [&](CWorkerContext&) -> WPARAM {
        release.Wait(5000);
        return 2;
    }));
    EXPECT_FALSE(worker.Start(&page, &cancel, [](CWorkerContext&) -> WPARAM { return 3; }));
    release.SetEvent();
    ASSERT_TRUE(RunUntilDone(q, page));
    // The first job's result, not the second's 3: the refused start did not disturb the running
    // job.
    EXPECT_EQ(page.result, 2u);
    EXPECT_TRUE(worker.Join(5000));
}
