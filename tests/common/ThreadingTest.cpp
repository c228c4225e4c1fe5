// The shared threading pieces: the workers' waiter, the pool for blocking jobs and the way
// results come back to the GUI thread.
#include "common/GuiThread.h"
#include "common/JobPool.h"
#include "common/Waiter.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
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

// Jobs queued at once beside an idle thread each get a thread (up to the pool's), not that one
// thread in turn.
TEST(JobPool, ABurstBesideAnIdleThreadGetsThreadsOfItsOwn) {
    JobPool pool(4);
    pool.run([] {});
    ASSERT_TRUE(pool.waitIdle(kLong));
    ASSERT_EQ(pool.threadCount(), 1);
    std::atomic<int> now{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 4; ++i)
        pool.run([&] {
            ++now;
            while (!release) std::this_thread::yield();
        });
    EXPECT_TRUE(test::waitUntil([&] { return now == 4; }));
    release = true;
    EXPECT_TRUE(pool.waitIdle(kLong));
}

// Work spread over the pool: helpers join the calling thread while threads are free; with
// every thread taken, the calling thread gets through the work alone and returns, and the
// helpers that start later do nothing.
TEST(JobPool, WorkSpreadAlongsideTheCallerNeverWaitsForABusyPool) {
    JobPool pool(3);
    constexpr int kItems = 200;
    struct Run {
        std::atomic<int> next{0}, done{0}, runners{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
    };
    auto work = [](Run& r, bool waitForHelpers) {
        return [&r, waitForHelpers] {
            ++r.runners;
            {
                std::lock_guard lock(r.mutex);
                r.threads.insert(std::this_thread::get_id());
            }
            // The first piece waits until the caller and two helpers are at it.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (waitForHelpers && r.next == 0 && r.runners < 3 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            while (r.next.fetch_add(1) < kItems) ++r.done;
        };
    };

    Run free;
    pool.runAlongside(2, work(free, true));
    EXPECT_EQ(free.done, kItems);
    EXPECT_EQ(free.threads.size(), 3u);

    std::atomic<bool> release{false};
    for (int i = 0; i < pool.maxThreads(); ++i)
        pool.run([&] {
            while (!release) std::this_thread::yield();
        });
    Run busy;
    pool.runAlongside(2, work(busy, false));
    EXPECT_EQ(busy.done, kItems);
    EXPECT_EQ(busy.runners, 1);
    release = true;
    EXPECT_TRUE(pool.waitIdle(kLong));
    EXPECT_EQ(busy.runners, 1);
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
