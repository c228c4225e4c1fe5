// What a long-lived worker waits on between rounds instead of sleeping in steps: waitFor(ms)
// returns early when the worker is woken (work arrived) or stopped (the program closes).
//
//   Waiter waiter;                        // shared by the worker and whoever stops it
//   while (waiter.waitFor(5000)) { ... }  // worker thread: a round about every 5 s
//   waiter.wake();                        // any thread: the next round starts now
//   waiter.stop();                        // any thread: every wait, now and later, ends
//
// Tests replace the wait itself (a clock of their own, moved by each wait) through the
// constructor: a Waiter made with a pause calls it instead of waiting, then answers as usual.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tamsel {

class Waiter {
public:
    using Pause = std::function<void(int ms)>;
    Waiter() = default;
    explicit Waiter(Pause pause) : pause_(std::move(pause)) {}
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Waits at most ms milliseconds, less when woken or stopped. False once stopped.
    bool waitFor(int ms);
    // Ends the wait running now; with none running, the next one returns at once.
    void wake();
    // Ends every wait, now and later, until restart().
    void stop();
    void restart();
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopped_ = false;
    bool woken_ = false;
    Pause pause_;
};

// The thread of a long-lived worker that waits on a Waiter. Its owner joins it in its own
// destructor, before the members the thread uses are gone.
class WorkerThread {
public:
    // Fills in what a worker's hooks leave out (a waiter of its own, a run test that passes)
    // and makes the run test fail once the waiter is stopped, as a false run test does.
    static void bindToWaiter(std::shared_ptr<Waiter>& waiter, std::function<bool()>& run);
    // Runs body on a thread of its own unless one runs already.
    void start(std::function<void()> body);
    // Stops waiter (every wait ends, now and later) and waits for the thread to end.
    void join(Waiter& waiter);

private:
    std::thread thread_;
};

}  // namespace tamsel
