#include "common/JobPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace tamsel {

JobPool::JobPool(int maxThreads, int idleMs)
    : maxThreads_(maxThreads > 0 ? maxThreads : std::max(4, int(std::thread::hardware_concurrency()))),
      idleMs_(idleMs) {}

JobPool::~JobPool() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    work_.notify_all();
    done_.wait(lock, [this] { return threads_ == 0; });
}

JobPool& JobPool::shared() {
    static JobPool* pool = new JobPool;
    return *pool;
}

void JobPool::run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    // Each idle thread takes one queued job (one woken for an earlier job may not have taken it
    // yet): a thread starts when more jobs wait than idle threads will take.
    if (int(queue_.size()) <= idle_) {
        work_.notify_one();
    } else if (threads_ < maxThreads_) {
        ++threads_;
        try {
            std::thread([this] { threadMain(); }).detach();
        } catch (...) {
            // No thread to be had: a running one takes the job later; with none, it is refused.
            --threads_;
            if (threads_ == 0) {
                queue_.pop_back();
                throw;
            }
        }
    }
}

void JobPool::threadMain() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (closing_) break;
            ++idle_;
            const bool got = work_.wait_for(lock, std::chrono::milliseconds(idleMs_),
                                            [this] { return !queue_.empty() || closing_; });
            --idle_;
            if (!got) break;  // idle too long
            continue;
        }
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job();
        job = nullptr;  // what the job held goes before it counts as done
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) done_.notify_all();
    }
    --threads_;
    // The last look at the pool: the destructor may free it once this is seen.
    done_.notify_all();
}

void JobPool::runAlongside(int helpers, const std::function<void()>& work) {
    // What the helpers share with the caller. A helper that starts once the caller's run has
    // ended touches only this (it may outlive the call) and does nothing.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        const std::function<void()>* work = nullptr;
        int running = 0;
        bool closed = false;
    };
    auto shared = std::make_shared<Shared>();
    shared->work = &work;
    for (int i = 0; i < std::min(helpers, maxThreads_); ++i) {
        try {
            run([shared] {
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->closed) return;
                    ++shared->running;
                }
                (*shared->work)();
                std::lock_guard lock(shared->mutex);
                if (--shared->running == 0) shared->ended.notify_all();
            });
        } catch (const std::system_error&) {
            break;  // no thread to be had: the calling thread does the rest
        }
    }
    // Also when work throws: no helper may still use it once this returns.
    struct Close {
        Shared& s;
        ~Close() {
            std::unique_lock lock(s.mutex);
            s.closed = true;
            s.ended.wait(lock, [this] { return s.running == 0; });
        }
    } close{*shared};
    work();
}

bool JobPool::waitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return queue_.empty() && running_ == 0; });
}

int JobPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

}  // namespace tamsel
