/*
 * Runs a callback once after a delay, on a strand of the core's io context. A generation counter
 * under m ties each armed wait to the start that made it: start and cancel both raise it, and a
 * wait that fires for an older generation returns without calling. cancel then blocks until no
 * callback is inside fn.
 */
#include "common/net/NetCoreInternal.h"

namespace tamsel::net {

// ---- Timer -------------------------------------------------------------------------------------

struct Timer::Impl {
    explicit Impl(Core& c) : strand(asio::make_strand(c.impl().io)), timer(strand) {}
    Strand strand;
    asio::steady_timer timer;
    std::mutex m;
    std::condition_variable idle;
    std::uint64_t generation = 0;  // under m; a start or cancel makes earlier callbacks void
    int running = 0;               // under m
};

Timer::Timer(Core& core) : d_(std::make_shared<Impl>(core)) {}

Timer::~Timer() { cancel(); }

void Timer::start(Millis after, std::function<void()> fn) {
    std::uint64_t gen;
    {
        std::lock_guard<std::mutex> g(d_->m);
        gen = ++d_->generation;
    }
    asio::dispatch(d_->strand, [self = d_, after, gen, fn = std::move(fn)]() mutable {
        self->timer.expires_after(after);
        self->timer.async_wait([self, gen, fn = std::move(fn)](const asio::error_code& ec) {
            {
                std::lock_guard<std::mutex> g(self->m);
                // A restart can come after the old wait already completed and queued its handler
                // with no error, so only the generation check drops that stale call.
                if (ec || gen != self->generation) return;
                ++self->running;
            }
            fn();
            std::lock_guard<std::mutex> g(self->m);
            --self->running;
            self->idle.notify_all();
        });
    });
}

void Timer::cancel() {
    {
        std::lock_guard<std::mutex> g(d_->m);
        ++d_->generation;
    }
    asio::post(d_->strand, [self = d_] { self->timer.cancel(); });
    std::unique_lock<std::mutex> g(d_->m);
    // Waits only for callbacks that passed the generation check before it was raised; later ones
    // see the new generation and return.
    d_->idle.wait(g, [this] { return d_->running == 0; });
}

}  // namespace tamsel::net
