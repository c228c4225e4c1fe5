// The shared threading pieces: the workers' waiter, the pool for blocking jobs and the way
// results come back to the GUI thread.
#include "common/GuiThread.h"
#include "common/JobPool.h"
#include "common/Waiter.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tamsel;

namespace {
constexpr int kLong = 10 * 60 * 1000;  // a wait that only a wake or a stop ends in a test
}

TEST(Waiter, AWakeOrAStopEndsALongWaitAndAStopEndsEveryLaterOne) {
    Waiter waiter;
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        while (waiter.waitFor(kLong)) ++rounds;
    });
    waiter.wake();  // the first wait, or the next when none runs yet
    ASSERT_TRUE(test::waitUntil([&] { return rounds >= 1; }));
    waiter.wake();
    ASSERT_TRUE(test::waitUntil([&] { return rounds >= 2; }));
    waiter.stop();
    worker.join();
    EXPECT_TRUE(waiter.stopped());
    EXPECT_FALSE(waiter.waitFor(kLong));
    waiter.restart();
    EXPECT_TRUE(waiter.waitFor(0));
}

TEST(Waiter, AWakeIsUsedByOneWaitOnly) {
    Waiter waiter;
    waiter.wake();
    EXPECT_TRUE(waiter.waitFor(kLong));  // returns at once
    EXPECT_TRUE(waiter.waitFor(1));      // a plain, short wait
}

TEST(Waiter, ATestPauseReplacesTheWaitAndStillSeesTheStop) {
    std::vector<int> pauses;
    Waiter* self = nullptr;
    Waiter waiter([&](int ms) {
        pauses.push_back(ms);
        if (pauses.size() == 2) self->stop();
    });
    self = &waiter;
    EXPECT_TRUE(waiter.waitFor(500));
    EXPECT_FALSE(waiter.waitFor(kLong));
    EXPECT_FALSE(waiter.waitFor(500));  // stopped: no pause any more
    EXPECT_EQ(pauses, (std::vector<int>{500, kLong}));
}

TEST(JobPool, RunsEveryJobWithAtMostItsThreadsAtOnce) {
    std::atomic<int> now{0}, most{0}, done{0};
    std::atomic<bool> release{false};
    {
        JobPool pool(3);
        for (int i = 0; i < 10; ++i)
            pool.run([&] {
                const int n = ++now;
                for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
                }
                while (!release) std::this_thread::yield();
                --now;
                ++done;
            });
        ASSERT_TRUE(test::waitUntil([&] { return now == 3; }));
        EXPECT_EQ(pool.threadCount(), 3);
        release = true;
        EXPECT_TRUE(pool.waitIdle(kLong));
        EXPECT_EQ(done, 10);
    }
    EXPECT_EQ(most, 3);
}

TEST(JobPool, ClosingWaitsForQueuedJobsAndIdleThreadsEnd) {
    std::atomic<int> done{0};
    {
        JobPool pool(1);
        for (int i = 0; i < 5; ++i) pool.run([&] { ++done; });
    }
    EXPECT_EQ(done, 5);

    JobPool quick(2, 1);  // threads end after 1 ms without work
    quick.run([] {});
    EXPECT_TRUE(quick.waitIdle(kLong));
    EXPECT_TRUE(test::waitUntil([&] { return quick.threadCount() == 0; }));
    quick.run([&] { ++done; });  // a new thread starts for new work
    EXPECT_TRUE(quick.waitIdle(kLong));
    EXPECT_EQ(done, 6);
}

TEST(JobPool, TheProgramsPoolHasRoomForAWaitBesideOtherWork) {
    EXPECT_GE(JobPool::shared().maxThreads(), 4);
    std::atomic<bool> release{false}, other{false};
    runBlockingJob([&] {
        while (!release) std::this_thread::yield();
    });
    runBlockingJob([&] { other = true; });
    EXPECT_TRUE(test::waitUntil([&] { return other.load(); }));
    release = true;
    EXPECT_TRUE(JobPool::shared().waitIdle(kLong));
}

TEST(PostToGui, TheResultRunsOnTheGuiThreadUnlessItsContextIsGone) {
    auto alive = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    QPointer<QObject> aliveRef(alive.get()), goneRef(gone.get());
    QThread* ranOn = nullptr;
    bool goneRan = false;
    // Waited for without running the event loop, which would deliver both results at once.
    runBlockingJobToWait([&, aliveRef, goneRef] {
        postToGui(aliveRef, [&] { ranOn = QThread::currentThread(); });
        postToGui(goneRef, [&] { goneRan = true; });
    }).get();
    gone.reset();  // a dialog closed before its job's result arrived
    ASSERT_TRUE(test::waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    QCoreApplication::processEvents();
    EXPECT_FALSE(goneRan);
}

TEST(JobPool, AnOwnerCanWaitForItsJobAndSeesWhatItThrew) {
    std::atomic<bool> ran{false};
    std::future<void> done = runBlockingJobToWait([&] { ran = true; });
    done.get();
    EXPECT_TRUE(ran);
    std::future<void> failed = runBlockingJobToWait([] { throw std::runtime_error("no"); });
    EXPECT_THROW(failed.get(), std::runtime_error);
}
