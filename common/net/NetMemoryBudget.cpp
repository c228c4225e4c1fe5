#include "common/net/NetCoreInternal.h"

namespace tamsel::net {

// ---- MemoryBudget ------------------------------------------------------------------------------

struct MemoryBudget::Impl : std::enable_shared_from_this<MemoryBudget::Impl> {
    struct Waiter {
        std::weak_ptr<Connection> conn;
        const Connection* raw;
        std::uint64_t bytes;
        std::uint64_t alreadyHeld;
        std::function<void()> granted;
        std::function<void()> evicted;
    };
    mutable std::mutex m;
    std::uint64_t limit = 0;
    std::uint64_t held = 0;
    int holders = 0;            // requests holding room
    bool evictPending = false;  // one was evicted and has not released yet
    std::deque<Waiter> waiters;
    std::vector<Waiter> evicting;  // taken out of the queue, told outside m
    LogSink log;
    RefusalLog waits{[](int n) {
        return std::to_string(n) + (n == 1 ? " large request waited" : " large requests waited") +
               " for memory held by other requests";
    }};

    // Under m.
    bool fits(std::uint64_t bytes, std::uint64_t alreadyHeld) const {
        return held + bytes <= limit || held == alreadyHeld;
    }
    // Under m: the waiters that fit now, in their order, taken off the queue.
    std::vector<Waiter> admitWaiting() {
        std::vector<Waiter> out;
        while (!waiters.empty()) {
            Waiter& front = waiters.front();
            auto c = front.conn.lock();
            if (!c || !c->isOpen()) {
                waiters.pop_front();
                continue;
            }
            if (!fits(front.bytes, front.alreadyHeld)) {
                if (!evictOne()) break;
                continue;
            }
            held += front.bytes;
            if (front.alreadyHeld == 0) ++holders;
            out.push_back(std::move(front));
            waiters.pop_front();
        }
        return out;
    }
    // Under m: when every holder waits to grow, the one holding least leaves the queue to be
    // evicted (told by tellEvicted outside m); false when a holder is still at work, or an
    // evicted one has not released yet.
    bool evictOne() {
        if (evictPending) return false;
        int growing = 0;
        auto least = waiters.end();
        for (auto it = waiters.begin(); it != waiters.end(); ++it) {
            if (it->alreadyHeld == 0) continue;
            ++growing;
            if (least == waiters.end() || it->alreadyHeld < least->alreadyHeld) least = it;
        }
        if (growing == 0 || growing < holders) return false;
        evictPending = true;
        evicting.push_back(std::move(*least));
        waiters.erase(least);
        return true;
    }
    // Outside m.
    void tellEvicted() {
        std::vector<Waiter> out;
        {
            std::lock_guard<std::mutex> g(m);
            out.swap(evicting);
        }
        for (auto& w : out) {
            auto c = w.conn.lock();
            if (!c) continue;
            asio::post(c->impl().strand, [c, fn = std::move(w.evicted)] {
                if (c->impl().handler && c->isOpen() && fn) fn();
            });
        }
    }

    // Outside m. A connection that ended before its turn gives its bytes back.
    void grant(std::vector<Waiter>& ready) {
        for (auto& w : ready) {
            auto c = w.conn.lock();
            // Bytes of a first grant make a holder; a growing one has its own release.
            const bool first = w.alreadyHeld == 0;
            if (!c) {
                giveBack(w.bytes, first);
                continue;
            }
            // Granted first, then reading goes on: the handler knows it holds room before more
            // bytes come.
            asio::post(c->impl().strand,
                       [c, self = shared_from_this(), bytes = w.bytes, first, fn = std::move(w.granted)] {
                           if (c->impl().handler && c->isOpen()) {
                               if (fn) fn();
                               c->resumeReading();
                           } else {
                               self->giveBack(bytes, first);
                           }
                       });
        }
        tellEvicted();
    }
    // One holder gives back what it holds (holder: false for bytes granted to a connection
    // that had ended).
    void giveBack(std::uint64_t bytes, bool holder = true) {
        std::vector<Waiter> ready;
        {
            std::lock_guard<std::mutex> g(m);
            held -= std::min(bytes, held);
            if (holder && holders > 0) --holders;
            evictPending = false;
            ready = admitWaiting();
        }
        grant(ready);
    }
};

MemoryBudget::MemoryBudget(std::uint64_t limitBytes) : d_(std::make_shared<Impl>()) { d_->limit = limitBytes; }
MemoryBudget::~MemoryBudget() = default;

void MemoryBudget::setLimit(std::uint64_t limitBytes) {
    std::vector<Impl::Waiter> ready;
    {
        std::lock_guard<std::mutex> g(d_->m);
        d_->limit = limitBytes;
        ready = d_->admitWaiting();
    }
    d_->grant(ready);
}

std::uint64_t MemoryBudget::limit() const {
    std::lock_guard<std::mutex> g(d_->m);
    return d_->limit;
}
std::uint64_t MemoryBudget::held() const {
    std::lock_guard<std::mutex> g(d_->m);
    return d_->held;
}
int MemoryBudget::waiting() const {
    std::lock_guard<std::mutex> g(d_->m);
    return int(d_->waiters.size());
}

bool MemoryBudget::admit(const ConnectionPtr& conn, std::uint64_t bytes, std::function<void()> granted,
                         std::uint64_t alreadyHeld, std::function<void()> evicted) {
    std::string line;
    LogSink log;
    std::vector<Impl::Waiter> ready;
    {
        std::lock_guard<std::mutex> g(d_->m);
        // A growing request goes before the new ones that wait, after the growing ones.
        auto at = d_->waiters.begin();
        if (alreadyHeld > 0)
            while (at != d_->waiters.end() && at->alreadyHeld > 0) ++at;
        else
            at = d_->waiters.end();
        if (at == d_->waiters.begin() && d_->fits(bytes, alreadyHeld)) {
            d_->held += bytes;
            if (alreadyHeld == 0) ++d_->holders;
            return true;
        }
        conn->pauseReading();
        d_->waiters.insert(at, {conn, conn.get(), bytes, alreadyHeld, std::move(granted), std::move(evicted)});
        line = d_->waits.refused(Clock::now());
        if (line.empty()) line = d_->waits.flush(Clock::now());
        log = d_->log;
        ready = d_->admitWaiting();  // every holder may be waiting now
    }
    if (!line.empty() && log) log(QString::fromStdString(line));
    d_->grant(ready);
    return false;
}

void MemoryBudget::withdraw(const Connection* conn) {
    std::vector<Impl::Waiter> ready;
    {
        std::lock_guard<std::mutex> g(d_->m);
        std::erase_if(d_->waiters, [conn](const Impl::Waiter& w) { return w.raw == conn; });
        ready = d_->admitWaiting();  // those behind it may fit now
    }
    d_->grant(ready);
}

void MemoryBudget::grow(std::uint64_t bytes) {
    std::lock_guard<std::mutex> g(d_->m);
    d_->held += bytes;
}

void MemoryBudget::release(std::uint64_t bytes) { d_->giveBack(bytes); }

void MemoryBudget::setLog(LogSink log) {
    std::lock_guard<std::mutex> g(d_->m);
    d_->log = std::move(log);
}

}  // namespace tamsel::net
