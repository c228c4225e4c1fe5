/*
 * Implements the stoppable wait and the worker thread around it: one mutex guards the stopped and
 * woken flags, which wake and stop set and notify, waitFor consumes and restart clears.
 */
#include "common/Waiter.h"

#include "platform/Locked.h"

#include <chrono>

namespace tamsel {

bool Waiter::waitFor(int ms) {
    if (pause_) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return false;
            woken_ = false;
        }
        // The pause runs without the lock, so a stop made meanwhile is seen by the check after it.
        pause_(ms);
        return !stopped();
    }
    std::unique_lock lock(mutex_);
    // With ms of zero or less nothing is waited for, but a pending wake is still consumed.
    if (ms > 0) cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped_ || woken_; });
    woken_ = false;
    return !stopped_;
}

void Waiter::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

void Waiter::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    cv_.notify_all();
}

void Waiter::restart() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
    woken_ = false;
}

bool Waiter::stopped() const { return lockedCopy(mutex_, stopped_); }

void WorkerThread::bindToWaiter(std::shared_ptr<Waiter>& waiter, std::function<bool()>& run) {
    if (!run) run = [] { return true; };
    if (!waiter) waiter = std::make_shared<Waiter>();
    // The run test holds the waiter by shared pointer, so the waiter lives as long as the test
    // does.
    run = [run = std::move(run), waiter] { return !waiter->stopped() && run(); };
}

void WorkerThread::start(std::function<void()> body) {
    if (!thread_.joinable()) thread_ = std::thread(std::move(body));
}

void WorkerThread::join(Waiter& waiter) {
    waiter.stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace tamsel
