/*
 * Checks events, the reentrant lock and joining of threads, mostly by letting a second thread act
 * while the test thread looks on. An event made with true as its first argument stays set after a
 * wait, one made with false is used up by it, and the second argument is the starting state.
 */
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <atomic>
#include <gtest/gtest.h>

TEST(Event, ManualStaysSetAutoIsConsumed)
{
    CEvent manual(true, false), autoEv(false, false);
    EXPECT_FALSE(manual.Wait(0));
    manual.SetEvent();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    autoEv.SetEvent();
    EXPECT_TRUE(autoEv.Wait(0));
    EXPECT_FALSE(autoEv.Wait(0));
}

TEST(Event, PulseWithoutWaiterIsLostAndLeavesEventClear)
{
    CEvent e(true, true);
    // Nobody is waiting, so the pulse wakes no one and also clears the state the event started
    // with.
    e.PulseEvent();
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(10));
}

TEST(Event, PulseReachesAWaiterThatIsRegistered)
{
    CEvent e(true, false);
    // 0 while waiting, 1 when woken, 2 on a timeout. The loop below ends on 2 as well, so a pulse
    // that never arrives fails the check instead of looping forever.
    std::atomic<int> woke{0};
    CThread t;
    t.Start([&] { woke = e.Wait(5000) ? 1 : 2; });
    // The waiter registers itself under the event lock; pulse until it has.
    while (woke == 0) {
        e.PulseEvent();
        SleepMs(1);
    }
    t.Join();
    EXPECT_EQ(woke, 1);
}

TEST(Event, WaitForAnyGivesFirstSignalledIndex)
{
    CEvent a(true, false), b(true, false);
    EXPECT_EQ(CEvent::WaitForAny({&a, &b}, 5), WAIT_TIMED_OUT);
    b.SetEvent();
    EXPECT_EQ(CEvent::WaitForAny({&a, &b}, 5), 1);
    a.SetEvent();
    // b is still set from before, so both are signalled and the lower index wins.
    EXPECT_EQ(CEvent::WaitForAny({&a, &b}, 5), 0);
}

TEST(Event, SetFromAnotherThreadEndsATimedWait)
{
    CEvent e(false, false);
    CThread t;
    t.Start([&] { SleepMs(20); e.SetEvent(); });
    const uint32_t start = GetTickCount32();
    EXPECT_TRUE(e.Wait(10000));
    EXPECT_LT(GetTickCount32() - start, 5000u);
}

TEST(CriticalSection, IsReentrantAndHeldUntilTheLastUnlock)
{
    CCriticalSection cs;
    auto othersCanLock = [&] {
        bool got = false;
        CThread t;
        t.Start([&] {
            // Tried from another thread, because the owner would simply get the lock once more.
            got = cs.TryLock();
            if (got)
                cs.Unlock();
        });
        t.Join();
        return got;
    };
    {
        CSingleLock outer(cs);
        {
            CSingleLock inner(cs);  // the owner locks again without waiting
            EXPECT_FALSE(othersCanLock());
        }
        EXPECT_FALSE(othersCanLock());  // still held by the outer lock
    }
    EXPECT_TRUE(othersCanLock());
}

TEST(Thread, JoinWithTimeoutReportsRunningThread)
{
    CEvent release(true, false);
    CThread t;
    t.Start([&] { release.Wait(); });
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Join(10));
    release.SetEvent();
    EXPECT_TRUE(t.Join());
    EXPECT_FALSE(t.IsRunning());
}
