// The pool for blocking one-off jobs of the programs (a test email, a report run, a folder
// copy, a manifest, a sweep of stale files): jobs run on pool threads, at most maxThreads at a
// time, the rest wait their turn in order. Threads start when more jobs wait than idle threads
// will take, and end after a while without work. Results go back to the GUI with postToGui
// (common/GuiThread.h), never by touching a window from the job.
//
// It is not the network core's worker pool (common/net): those few threads carry the uploads'
// disk work, and a job here may block for minutes (a mail server's time-out, a browser sign-in).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace tamsel {

class JobPool {
public:
    // maxThreads 0: the machine's cores, at least 4.
    explicit JobPool(int maxThreads = 0, int idleMs = 30000);
    // Waits for every queued and running job.
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // The programs' pool. It is never torn down: a job still blocked in a peer when the
    // program ends does not hold up the exit.
    static JobPool& shared();

    // Throws std::system_error when the job cannot run (no thread can be started, none runs).
    void run(std::function<void()> job);
    // Runs work on the calling thread and, alongside it, on up to `helpers` threads of the pool,
    // and returns once every run of it has ended. work takes its pieces from a supply they share
    // (an atomic index into a list) until none is left. The calling thread alone gets through
    // all of it when the pool has no thread free, so a job on the pool may spread its work this
    // way without waiting for threads the pool cannot give; runs that reach a thread only after
    // the calling thread's own run has ended do nothing.
    void runAlongside(int helpers, const std::function<void()>& work);
    // Waits until no job is queued or running; false when timeoutMs passed first.
    bool waitIdle(int timeoutMs);
    int maxThreads() const { return maxThreads_; }
    int threadCount() const;

private:
    void threadMain();
    const int maxThreads_;
    const int idleMs_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    int threads_ = 0;
    int idle_ = 0;
    int running_ = 0;
    bool closing_ = false;
};

// Runs job on the programs' pool.
inline void runBlockingJob(std::function<void()> job) { JobPool::shared().run(std::move(job)); }

// The same, for an owner that must wait for its job before what the job uses goes (a dialog
// whose destructor cancels and waits): the future is ready once the job has ended, and carries
// what the job threw.
inline std::future<void> runBlockingJobToWait(std::function<void()> job) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
    std::future<void> done = task->get_future();
    JobPool::shared().run([task] { (*task)(); });
    return done;
}

}  // namespace tamsel
