/*
 * Builds the event loop and worker pool behind every connection, and holds the rate and refusal
 * policies, driven by times the caller passes, plus the handlers' default reactions. The
 * constructor raises the descriptor limit, starts the pool and the loop threads, and has each loop
 * thread block SIGPIPE before it runs the loop.
 */
#include "common/net/NetCoreInternal.h"

#include <utility>

namespace tamsel::net {

// ---- Core --------------------------------------------------------------------------------------

Core::Core(int threads, int workers) : d_(std::make_unique<Impl>()) {
    raiseDescriptorLimit();
    const int n = defaultThreads(threads);
    // Zero workers: the hardware thread count held to 2..4, so 8 cores give 4 and 1 core gives 2.
    const int w = workers > 0 ? workers : std::clamp(int(std::thread::hardware_concurrency()), 2, 4);
    d_->pool = std::make_unique<asio::thread_pool>(std::size_t(w));
    for (int i = 0; i < w; ++i) asio::post(*d_->pool, [] { blockSigpipe(); });
    for (int i = 0; i < n; ++i)
        d_->threads.emplace_back([io = &d_->io] {
            blockSigpipe();
            io->run();
        });
}

Core::~Core() {
    // The guard goes before stop so the loop threads can leave run(); the pool is joined only
    // after the loop threads.
    d_->guard.reset();
    d_->io.stop();
    for (auto& t : d_->threads) t.join();
    d_->pool->join();
}

Core& Core::shared() {
    // Never destroyed: servers of objects with static lifetime may still hold sockets at exit.
    static Core* core = new Core();
    return *core;
}

void Core::post(std::function<void()> fn) { asio::post(d_->io, std::move(fn)); }
void Core::offload(std::function<void()> fn) { asio::post(*d_->pool, std::move(fn)); }
int Core::threads() const { return int(d_->threads.size()); }

// ---- policies ----------------------------------------------------------------------------------

void RateWatch::setActive(bool active, Clock::time_point now) {
    // A new window starts only when the direction turns active; staying active keeps the running
    // window and its count.
    if (active && !active_) {
        start_ = now;
        bytes_ = 0;
    }
    active_ = active;
}

Clock::time_point RateWatch::windowEnd() const {
    if (!active_ || min_ <= 0 || window_.count() <= 0) return kNever;
    return start_ + window_;
}

bool RateWatch::tooSlow(Clock::time_point now) {
    const bool ended = now >= windowEnd();
    // Example: 100 bytes/s over a 60000 ms window needs 6000 bytes.
    const double need = double(min_) * double(window_.count()) / 1000.0;
    const bool slow = ended && double(bytes_) < need;
    // Once ended, the window restarts whether or not the peer was slow.
    if (ended) {
        start_ = now;
        bytes_ = 0;
    }
    return slow;
}

std::string RefusalLog::refused(Clock::time_point now) {
    ++pending_;
    // Within `every_` of the last line the refusal only adds to the pending count.
    if (logged_ && now - last_ < every_) return {};
    logged_ = true;
    last_ = now;
    const int n = pending_;
    pending_ = 0;
    return text_(n);
}

std::string RefusalLog::flush(Clock::time_point now) {
    if (pending_ == 0 || (logged_ && now - last_ < every_)) return {};
    logged_ = true;
    last_ = now;
    const int n = pending_;
    pending_ = 0;
    return text_(n);
}

std::string RefusalLog::drain() {
    if (pending_ == 0) return {};
    // Unlike flush, ignores the time since the last line.
    const int n = std::exchange(pending_, 0);
    return text_(n);
}

void ConnectionHandler::onIdle(Connection& c) { c.close(); }
void ConnectionHandler::onPeerClosed(Connection& c) { c.close(); }
void ConnectionHandler::onTooSlow(Connection& c, bool) { c.abort(); }

}  // namespace tamsel::net
