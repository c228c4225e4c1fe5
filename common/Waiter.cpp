#include "common/Waiter.h"

#include <chrono>

namespace tamsel {

bool Waiter::waitFor(int ms) {
    if (pause_) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return false;
            woken_ = false;
        }
        pause_(ms);
        return !stopped();
    }
    std::unique_lock lock(mutex_);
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

bool Waiter::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace tamsel
