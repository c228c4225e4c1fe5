// Takes every thread of the programs' job pool (common/JobPool.h) with jobs that wait until
// release() or the end of the scope, as jobs blocked in slow peers would: what is queued on the
// pool meanwhile waits its turn.
#pragma once

#include "common/JobPool.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tamsel::test {

class BusyJobPool {
public:
    BusyJobPool() {
        JobPool& pool = JobPool::shared();
        for (int i = 0; i < pool.maxThreads(); ++i)
            pool.run([s = state_] {
                std::unique_lock lock(s->mutex);
                ++s->holding;
                s->changed.notify_all();
                s->changed.wait(lock, [&] { return s->released; });
            });
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->holding == pool.maxThreads(); });
    }
    ~BusyJobPool() { release(); }
    BusyJobPool(const BusyJobPool&) = delete;
    BusyJobPool& operator=(const BusyJobPool&) = delete;

    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int holding = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tamsel::test
