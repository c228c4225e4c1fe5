#include "common/net/NetCoreInternal.h"

#include <sys/ioctl.h>
#include <climits>
#include <cstdio>

namespace tamsel::net {

// ---- TcpListener -------------------------------------------------------------------------------

void TcpListener::Impl::startWait(std::uint64_t gen) {
    {
        std::lock_guard<std::mutex> g(m);
        if (gen != generation) return;
    }
    if (!acceptor || acceptWaiting) return;
    acceptWaiting = true;
    acceptor->async_wait(asio::ip::tcp::acceptor::wait_read,
                         [self = shared_from_this(), gen](const asio::error_code& ec) {
                             self->acceptWaiting = false;
                             if (ec) return;
                             self->acceptSome(gen);
                         });
}

void TcpListener::Impl::refuse(const std::string& reason) {
    refusalReason = reason;
    const std::string line = refusals.refused(Clock::now());
    LogSink log;
    {
        std::lock_guard<std::mutex> g(m);
        log = options.log;
    }
    if (!line.empty()) {
        if (log) log(QString::fromStdString(line));
        return;
    }
    if (logTimerArmed) return;
    logTimerArmed = true;
    logTimer.expires_after(Millis(60000));
    logTimer.async_wait([self = shared_from_this(), log](const asio::error_code& ec) {
        self->logTimerArmed = false;
        if (ec) return;
        const std::string owed = self->refusals.flush(Clock::now());
        if (!owed.empty() && log) log(QString::fromStdString(owed));
    });
}

void TcpListener::Impl::acceptSome(std::uint64_t gen) {
    ListenOptions o;
    {
        std::lock_guard<std::mutex> g(m);
        if (gen != generation || !acceptor) return;
        o = options;
    }
    for (int i = 0;; ++i) {
        if (i == 64) {
            // Others get their turn; accepting goes on after them.
            asio::post(strand, [self = shared_from_this(), gen] { self->acceptSome(gen); });
            return;
        }
        if (o.maxConnections > 0 && o.whenFull != ListenOptions::WhenFull::Refuse && full()) {
            // The next connection to end starts accepting again (set before making room and
            // looking again, so that one ending meanwhile sees it).
            waitingForRoom = true;
            if (o.whenFull == ListenOptions::WhenFull::MakeRoom) {
                // Room is made only for a peer that waits; one that comes later brings us back.
                startWait(gen);
                Clock::time_point when;
                if (peerWaits() && makeRoom(o, &when, true) == Room::Later) retryAt(when, gen);
            }
            if (full()) return;
            waitingForRoom = false;
        }
        // Queued before accept4 finds nothing, as a connection's read wait is.
        startWait(gen);
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(acceptor->native_handle(), reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED) continue;
            if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
                // Out of descriptors or memory: the peer waits in the backlog; try again shortly
                // instead of spinning on a socket that stays ready.
                refuse("out of file descriptors");
                Clock::time_point when = Clock::now() + Millis(100);
                if (o.whenFull == ListenOptions::WhenFull::MakeRoom && err == EMFILE && peerWaits()) {
                    // The program is out of descriptors (accept4 says so also when no peer
                    // waits): one of ours that only waits goes to the waiting peer instead.
                    waitingForRoom = true;  // its end tries again (set first, as above)
                    Clock::time_point oldest;
                    const Room room = makeRoom(o, &oldest, false);
                    if (room == Room::Ending) return;
                    if (room == Room::Later) when = std::min(when, oldest);
                }
                retryAt(when, gen);
                return;
            }
            return;  // nothing waits (the wait is queued), or the listener was closed
        }
        if (o.maxConnections > 0 && full()) {
            ::close(fd);
            refuse("too many connections");
            continue;
        }
        const Clock::time_point silent =
            o.whenFull == ListenOptions::WhenFull::MakeRoom ? silentSince(fd) : Clock::now();
        auto conn = std::make_shared<Connection>(
            std::make_unique<Connection::Impl>(core, fd, peer, port.load(), shared_from_this(), o.limits));
        conn->impl().self = conn;
        {
            std::lock_guard<std::mutex> g(m);
            conns.emplace(conn.get(), conn);
            if (o.whenFull == ListenOptions::WhenFull::MakeRoom) {
                conn->impl().seq = ++numbered;
                conn->impl().silentSince = silent;
                unsettled.emplace(conn->impl().seq, conn.get());
            }
        }
        asio::post(conn->impl().strand, [conn] { conn->impl().start(conn); });
    }
}

Clock::time_point TcpListener::Impl::silentSince(int fd) {
    const Clock::time_point now = Clock::now();
    // Bytes already wait (the handler reads them next): the whole time from now.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0) return now;
    // Otherwise the system's times since the peer's last segment: its handshake's last ACK for
    // a peer that has sent nothing since, also while it waited in the backlog.
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return now;
    return now - Millis(std::min(info.tcpi_last_ack_recv, info.tcpi_last_data_recv));
}

void TcpListener::Impl::connectionEnded(Connection* c) {
    ConnectionPtr last;
    {
        std::lock_guard<std::mutex> g(m);
        auto it = conns.find(c);
        if (it != conns.end()) {
            last = std::move(it->second);
            conns.erase(it);
        }
        if (c->impl().seq) unsettled.erase(c->impl().seq);
        if (c->impl().endedForRoom) {
            c->impl().endedForRoom = false;
            --ending;
        }
    }
    cv.notify_all();
    wakeAccepting();
}

void TcpListener::Impl::wakeAccepting() {
    if (!waitingForRoom) return;
    asio::post(strand, [self = shared_from_this()] {
        if (!self->waitingForRoom) return;
        self->waitingForRoom = false;
        std::uint64_t gen;
        {
            std::lock_guard<std::mutex> g(self->m);
            gen = self->generation;
        }
        self->acceptSome(gen);  // peers may wait in the backlog already; a full one waits again
    });
}

TcpListener::Impl::Room TcpListener::Impl::makeRoom(const ListenOptions& o, Clock::time_point* when, bool forFull) {
    ConnectionPtr oldest;
    {
        std::lock_guard<std::mutex> g(m);
        if (ending > 0) return Room::Ending;  // one at a time: its end is the room
        // One may have ended since the caller looked: that is the room, and no other goes.
        if (forFull && int(conns.size()) < o.maxConnections) return Room::Free;
        if (unsettled.empty()) return Room::None;
        Connection* c = unsettled.begin()->second;
        const Clock::time_point mayGo = c->impl().silentSince + o.makeRoomAfter;
        if (mayGo > Clock::now()) {
            *when = mayGo;
            return Room::Later;
        }
        unsettled.erase(unsettled.begin());
        c->impl().endedForRoom = true;
        ++ending;
        oldest = conns.at(c);
    }
    asio::dispatch(oldest->impl().strand, [oldest, self = shared_from_this()] {
        Connection::Impl& d = oldest->impl();
        if (!d.received) {
            d.finish(oldest);
            return;
        }
        // Its request came meanwhile: it stays, and accepting looks again.
        {
            std::lock_guard<std::mutex> g(self->m);
            if (!d.endedForRoom) return;  // it has ended all the same
            d.endedForRoom = false;
            --self->ending;
        }
        self->wakeAccepting();
    });
    return Room::Ending;
}

void TcpListener::Impl::retryAt(Clock::time_point when, std::uint64_t gen) {
    backoff.expires_at(when);
    backoff.async_wait([self = shared_from_this(), gen](const asio::error_code& ec) {
        if (!ec) self->acceptSome(gen);
    });
}

int largestBacklog() {
    int n = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (std::fscanf(f, "%d", &n) != 1) n = 0;
        std::fclose(f);
    }
    return n > 0 ? n : SOMAXCONN;
}

int descriptorLimit() {
    raiseDescriptorLimit();
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    return r.rlim_cur == RLIM_INFINITY || r.rlim_cur > rlim_t(INT_MAX) ? INT_MAX : int(r.rlim_cur);
}

TcpListener::TcpListener(Factory factory, Core& core) : d_(std::make_shared<Impl>(core, std::move(factory))) {}

TcpListener::~TcpListener() { stop(true); }

std::error_code TcpListener::listen(const ListenOptions& options) {
    stop(false);
    in_addr addr{};
    if (!parseIPv4(options.address, &addr)) return std::error_code(EINVAL, std::generic_category());
    if (options.port < 0 || options.port > 65535) return std::error_code(EINVAL, std::generic_category());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return lastError();
    const int one = 1;
    // Only lets a port in TIME_WAIT be bound again; Linux never shares a listening port by it.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Replies go out at once; accepted sockets inherit this, so it costs no call per connection.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = addr;
    a.sin_port = htons(std::uint16_t(options.port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, std::max(1, options.backlog)) != 0) {
        const std::error_code e = lastError();
        ::close(fd);
        return e;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    std::uint64_t gen;
    {
        std::lock_guard<std::mutex> g(d_->m);
        d_->options = options;
        gen = ++d_->generation;
    }
    d_->port = ntohs(a.sin_port);
    d_->running = true;
    asio::post(d_->strand, [self = d_, fd, gen] {
        self->acceptor = std::make_unique<asio::ip::tcp::acceptor>(self->strand);
        asio::error_code ec;
        self->acceptor->assign(asio::ip::tcp::v4(), fd, ec);
        self->waitingForRoom = false;
        self->acceptWaiting = false;
        self->acceptSome(gen);  // peers may already wait
    });
    return {};
}

bool TcpListener::stop(bool abortConnections, Millis timeout) {
    {
        std::lock_guard<std::mutex> g(d_->m);
        ++d_->generation;
    }
    if (d_->running.exchange(false)) {
        d_->onStrandAndWait([self = d_.get()] {
            if (self->acceptor) {
                asio::error_code ec;
                self->acceptor->close(ec);
                self->acceptor.reset();
            }
            self->backoff.cancel();
            self->waitingForRoom = false;
            // The refusals still owed are logged now: the log may not outlive the listener.
            self->logTimer.cancel();
            const std::string owed = self->refusals.drain();
            LogSink log;
            {
                std::lock_guard<std::mutex> g(self->m);
                log = self->options.log;
            }
            if (!owed.empty() && log) log(QString::fromStdString(owed));
        });
        d_->port = 0;
    }
    if (!abortConnections) return true;
    std::vector<ConnectionPtr> live;
    {
        std::lock_guard<std::mutex> g(d_->m);
        for (auto& [raw, c] : d_->conns) live.push_back(c);
    }
    for (auto& c : live) c->abort();
    live.clear();
    std::unique_lock<std::mutex> g(d_->m);
    return d_->cv.wait_for(g, timeout, [&] { return d_->conns.empty(); });
}

bool TcpListener::listening() const { return d_->running; }
int TcpListener::port() const { return d_->port; }
int TcpListener::liveConnections() const {
    std::lock_guard<std::mutex> g(d_->m);
    return int(d_->conns.size());
}
void TcpListener::setLimits(const ConnectionLimits& limits) {
    std::lock_guard<std::mutex> g(d_->m);
    d_->options.limits = limits;
}

}  // namespace tamsel::net
