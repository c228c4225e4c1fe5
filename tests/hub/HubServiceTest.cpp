// The hub's Close on its service: the bounded wait for the workers, on a clock of the test's own.
#include "hub/service/HubService.h"

#include <gtest/gtest.h>

using namespace tamsel::hub;

namespace {

TEST(HubServiceClose, AWorkerThatDoesNotStopHoldsTheCloseForTwoSecondsAtMost) {
    // The clock is moved by the wait's own pauses: no real waiting. A loaded machine wakes the
    // caller late; that stretches neither the wait past 2 s nor the looks past 100.
    struct Case {
        const char* name;
        bool withService;
        bool listenerGoesOn;  // a worker the state counts as running that never ends
        int wakesAfterMs;     // per pause of 20 ms
        int looks;
        qint64 waitedMs;
        bool stoppedInTime;
    };
    const Case cases[] = {
        {"woken on time", false, true, 20, 100, 2000, true},
        {"woken late", false, true, 60, 34, 2040, true},
        {"a service and a worker that goes on", true, true, 20, 100, 2000, true},
        {"nothing runs", false, false, 20, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_shared<CHubState>();
        state->setRunWorkers(true);
        if (c.listenerGoesOn) state->setRunning(CHubState::Worker::Listener, true);
        std::shared_ptr<HubService> service;
        if (c.withService) {
            service = std::make_shared<HubService>(state, nullptr, nullptr);
            EXPECT_FALSE(service->stopped());
        }
        qint64 now = 0;
        int looks = 0;
        HubService::WaitClock clock;
        clock.nowMs = [&] { return now; };
        clock.sleepMs = [&](int ms) {
            EXPECT_EQ(ms, 20);
            ++looks;
            now += c.wakesAfterMs;
            // The service's stop runs on the pool: it has ended by a later look.
            if (service) service->waitStopped(5000);
        };
        const HubService::CloseWait wait = HubService::stopForClose(service, *state, clock);
        EXPECT_FALSE(state->runWorkers());
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(wait.waitedMs, c.waitedMs);
        EXPECT_EQ(wait.stoppedInTime, c.stoppedInTime);
        if (service) {
            EXPECT_TRUE(service->stopped());
        }
    }
}

TEST(HubServiceClose, TheWaitEndsAsSoonAsTheServiceHasStopped) {
    // The default pause waits on the service: a stop that ends at once ends the wait at once.
    auto state = std::make_shared<CHubState>();
    auto service = std::make_shared<HubService>(state, nullptr, nullptr);
    const HubService::CloseWait wait = HubService::stopForClose(service, *state);
    EXPECT_TRUE(wait.stoppedInTime);
    EXPECT_TRUE(service->stopped());
}

}  // namespace
