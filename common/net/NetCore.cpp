#include "common/net/NetCore.h"

#include <asio/dispatch.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tamsel::net {

namespace {

using Strand = asio::strand<asio::io_context::executor_type>;
constexpr Clock::time_point kNever = Clock::time_point::max();

// Writes go to peers that may have gone, and sendfile has no MSG_NOSIGNAL: the loop and worker
// threads never take SIGPIPE (a signal raised while blocked stays pending on that thread).
void blockSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A server holding thousands of peers needs more descriptors than the usual soft limit.
void raiseDescriptorLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

int defaultThreads(int wanted) {
    if (wanted > 0) return wanted;
    if (const char* env = std::getenv("TAMSEL_NET_THREADS")) {
        const int n = std::atoi(env);
        if (n > 0) return n;
    }
    const int hw = int(std::thread::hardware_concurrency());
    return std::clamp(hw, 2, 4);
}

bool parseIPv4(const std::string& text, in_addr* out) {
    if (text.empty()) {
        out->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, text.c_str(), out) == 1;
}

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// The loop watches sockets edge-triggered and a wait does not look at readiness that came
// before it was queued: bytes or a peer that arrived between a read that found nothing and the
// wait would go unnoticed until the next arrival. After queuing a wait the socket is looked at
// once more; when it is ready already, the caller goes on at once (the wait stays queued and
// may later find nothing, which costs one more look).
bool readyNow(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 0) > 0;
}

// An accepted socket as the loop keeps it. accept4 made it non-blocking and no other descriptor
// shares it; telling the event library so spares a call per connection each way: it would set
// non-blocking mode again before the first wait, and take the socket out of the loop before
// closing it in case a duplicate kept it open.
class AcceptedSocket : public asio::ip::tcp::socket {
public:
    using asio::ip::tcp::socket::basic_stream_socket;
    void adopt(int fd) {
        asio::error_code ec;
        assign(asio::ip::tcp::v4(), fd, ec);
        if (ec) return;
        auto& state = impl_.get_implementation().state_;
        state |= asio::detail::socket_ops::internal_non_blocking;
        state &= ~asio::detail::socket_ops::possible_dup;
    }
};

}  // namespace

// ---- Core --------------------------------------------------------------------------------------

struct Core::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    std::vector<std::thread> threads;
    std::unique_ptr<asio::thread_pool> pool;
};

Core::Core(int threads, int workers) : d_(std::make_unique<Impl>()) {
    raiseDescriptorLimit();
    const int n = defaultThreads(threads);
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
    const double need = double(min_) * double(window_.count()) / 1000.0;
    const bool slow = ended && double(bytes_) < need;
    if (ended) {
        start_ = now;
        bytes_ = 0;
    }
    return slow;
}

std::string RefusalLog::refused(Clock::time_point now) {
    ++pending_;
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

void ConnectionHandler::onIdle(Connection& c) { c.close(); }
void ConnectionHandler::onPeerClosed(Connection& c) { c.close(); }
void ConnectionHandler::onTooSlow(Connection& c, bool) { c.abort(); }

// ---- Connection --------------------------------------------------------------------------------

struct TcpListener::Impl : std::enable_shared_from_this<TcpListener::Impl> {
    Impl(Core& c, Factory f) : core(c.impl()), factory(std::move(f)), strand(asio::make_strand(core.io)),
        backoff(strand), logTimer(strand),
        refusals([this](int n) {
            return "Refused " + std::to_string(n) + (n == 1 ? " connection" : " connections") + " on port " +
                   std::to_string(port.load()) + ": " + refusalReason;
        }) {}

    Core::Impl& core;
    Factory factory;
    Strand strand;
    asio::steady_timer backoff;
    asio::steady_timer logTimer;
    bool logTimerArmed = false;

    mutable std::mutex m;
    std::condition_variable cv;
    // Open connections are held here until they end (a paused one has nothing else holding it).
    std::unordered_map<Connection*, ConnectionPtr> conns;
    ListenOptions options;  // under m
    std::uint64_t generation = 0;  // under m; a new listen() or stop() makes older accept rounds stale

    // On the strand only.
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    // Set on the strand; read by connections that end, so that only a listener that waits for
    // room hears of them.
    std::atomic<bool> waitingForRoom{false};
    bool acceptWaiting = false;
    RefusalLog refusals;
    std::string refusalReason;

    std::atomic<int> port{0};
    std::atomic<bool> running{false};

    void startWait(std::uint64_t gen);
    void acceptSome(std::uint64_t gen);
    void refuse(const std::string& reason);
    void connectionEnded(Connection* c);
    bool full() const {
        std::lock_guard<std::mutex> g(m);
        return options.maxConnections > 0 && int(conns.size()) >= options.maxConnections;
    }
    // Runs fn on the strand and waits for it (never from the strand itself).
    void onStrandAndWait(std::function<void()> fn) {
        std::promise<void> done;
        asio::post(strand, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
};

struct Connection::Impl {
    // fd comes from accept4 with SOCK_NONBLOCK; an accepted socket has its listener's port.
    Impl(Core::Impl& c, int fd, const sockaddr_in& peer, int listenerPort, std::shared_ptr<TcpListener::Impl> own,
         const ConnectionLimits& lim)
        : core(c), strand(asio::make_strand(c.io)), sock(strand), timer(strand), owner(std::move(own)), limits(lim) {
        sock.adopt(fd);
        peer4 = peer.sin_family == AF_INET ? ntohl(peer.sin_addr.s_addr) : 0;
        peerPort = ntohs(peer.sin_port);
        localPort = listenerPort;
        readRate.configure(limits.minBytesPerSecond, limits.rateWindow);
        writeRate.configure(limits.minBytesPerSecond, limits.rateWindow);
    }

    enum class State { Open, Closing, Lingering, Closed };
    struct Item {
        std::string bytes;
        int fd = -1;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint64_t done = 0;
        SendDone cb;
        std::uint64_t size() const { return fd >= 0 ? length : bytes.size(); }
    };

    Core::Impl& core;
    Strand strand;
    AcceptedSocket sock;
    asio::steady_timer timer;
    std::shared_ptr<TcpListener::Impl> owner;
    std::weak_ptr<Connection> self;
    std::unique_ptr<ConnectionHandler> handler;

    // Everything below on the strand only (limits also under limitsLock for readers elsewhere).
    mutable std::mutex limitsLock;
    ConnectionLimits limits;
    State state = State::Open;
    bool paused = false;
    bool eof = false;
    bool readWaiting = false;
    bool writeWaiting = false;
    bool flushing = false;
    std::deque<Item> queue;
    Clock::time_point lastRead{};
    Clock::time_point lastWrite{};
    Clock::time_point lingerEnd = kNever;
    RateWatch readRate, writeRate;
    std::uint64_t timerGen = 0;
    Clock::time_point armedFor = kNever;
    std::atomic<bool> open{true};

    std::uint32_t peer4 = 0;
    int peerPort = 0;
    int localPort = 0;

    int fd() { return sock.native_handle(); }
    bool wantRead() const { return state == State::Open && !paused && !eof && handler; }
    // Reads without a place of the handler's go here: one buffer per loop thread, since the
    // bytes are handed on before the next read (thousands of idle peers hold no buffer).
    static std::span<char> spareBuffer() {
        thread_local std::vector<char> buffer(64 * 1024);
        return {buffer.data(), buffer.size()};
    }

    void start(const ConnectionPtr& c);
    void readNow(const ConnectionPtr& c);
    void waitRead(const ConnectionPtr& c);
    void drain(const ConnectionPtr& c);
    void flush(const ConnectionPtr& c, bool kicked = false);
    void beginClose(const ConnectionPtr& c);
    void beginLinger(const ConnectionPtr& c);
    void finish(const ConnectionPtr& c);
    void refresh(const ConnectionPtr& c);
    void onTimer(const ConnectionPtr& c);
};

Connection::Connection(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

Connection::~Connection() {
    for (auto& it : d_->queue)
        if (it.fd >= 0) ::close(it.fd);
}

void Connection::Impl::start(const ConnectionPtr& c) {
    const auto now = Clock::now();
    lastRead = lastWrite = now;
    if (owner && owner->factory) handler = owner->factory(*c);
    if (!handler) {
        finish(c);
        return;
    }
    handler->onOpen(*c);
    readNow(c);
    refresh(c);
}

void Connection::Impl::readNow(const ConnectionPtr& c) {
    if (state == State::Lingering) {
        drain(c);
        return;
    }
    // The wait is queued before the socket is read, so that bytes coming after a read that finds
    // nothing wake it (see waitRead).
    if (wantRead()) waitRead(c);
    for (int rounds = 0; wantRead(); ++rounds) {
        if (rounds == 16) {
            // Others get their turn; this peer goes on after them.
            asio::post(strand, [c] { c->d_->readNow(c); });
            break;
        }
        std::span<char> space = handler->readSpace(*c);
        if (!wantRead()) break;  // the handler paused reading (it waits for room)
        if (space.empty()) space = spareBuffer();
        const ssize_t n = ::recv(fd(), space.data(), space.size(), 0);
        if (n > 0) {
            lastRead = Clock::now();
            readRate.add(std::size_t(n));
            handler->onData(*c, std::string_view(space.data(), std::size_t(n)));
            continue;
        }
        if (n == 0) {
            eof = true;
            refresh(c);
            handler->onPeerClosed(*c);
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;  // the wait is queued
        finish(c);  // reset by the peer, or another failure
        break;
    }
    refresh(c);
}

// Queued before each round of reads (readNow, drain): the loop watches edges, so bytes that
// arrive after the wait is queued wake it, and those that came before are found by the reads
// that follow. A wait that wakes to nothing costs one read that finds nothing.
void Connection::Impl::waitRead(const ConnectionPtr& c) {
    if (readWaiting || state == State::Closed) return;
    readWaiting = true;
    sock.async_wait(asio::ip::tcp::socket::wait_read, [c](const asio::error_code& ec) {
        Impl& d = *c->d_;
        d.readWaiting = false;
        if (ec || d.state == State::Closed) return;
        d.readNow(c);
    });
}

// After our side is shut: what the peer still sends is dropped until it closes too.
void Connection::Impl::drain(const ConnectionPtr& c) {
    std::span<char> buf = spareBuffer();
    waitRead(c);
    for (int rounds = 0; state == State::Lingering; ++rounds) {
        if (rounds == 16) {
            asio::post(strand, [c] { c->d_->readNow(c); });
            return;
        }
        const ssize_t n = ::recv(fd(), buf.data(), buf.size(), 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the wait is queued
        finish(c);
        return;
    }
}

void Connection::Impl::flush(const ConnectionPtr& c, bool kicked) {
    if (flushing || (writeWaiting && !kicked) || state == State::Closed) return;
    flushing = true;
    std::vector<SendDone> completed;
    while (!queue.empty() && state != State::Closed) {
        // Empty items are done at once.
        while (!queue.empty() && queue.front().size() == queue.front().done) {
            if (queue.front().fd >= 0) ::close(queue.front().fd);
            if (queue.front().cb) completed.push_back(std::move(queue.front().cb));
            queue.pop_front();
        }
        if (queue.empty()) break;
        Item& front = queue.front();
        ssize_t n;
        if (front.fd < 0) {
            iovec iov[16];
            int count = 0;
            std::size_t i = 0;
            for (; i < queue.size() && count < 16 && queue[i].fd < 0; ++i) {
                Item& it = queue[i];
                iov[count++] = {it.bytes.data() + it.done, std::size_t(it.bytes.size() - it.done)};
            }
            msghdr msg{};
            msg.msg_iov = iov;
            msg.msg_iovlen = std::size_t(count);
            // A file that follows goes out in the same segments as the bytes before it.
            const bool more = i < queue.size();
            n = ::sendmsg(fd(), &msg, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        } else {
            off_t off = off_t(front.offset + front.done);
            const std::size_t want = std::size_t(std::min<std::uint64_t>(front.length - front.done, 1u << 30));
            n = ::sendfile(fd(), front.fd, &off, want);
            if (n == 0) {  // the file is shorter than promised
                errno = EIO;
                n = -1;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!writeWaiting) {
                    writeWaiting = true;
                    sock.async_wait(asio::ip::tcp::socket::wait_write, [c](const asio::error_code& ec) {
                        Impl& d = *c->d_;
                        d.writeWaiting = false;
                        if (ec || d.state == State::Closed) return;
                        d.flush(c);
                    });
                    if (readyNow(fd(), POLLOUT)) asio::post(strand, [c] { c->d_->flush(c, true); });
                }
                break;
            }
            flushing = false;
            finish(c);
            for (auto& cb : completed) cb(true);
            return;
        }
        lastWrite = Clock::now();
        writeRate.add(std::size_t(n));
        std::uint64_t left = std::uint64_t(n);
        while (left > 0 && !queue.empty()) {
            Item& it = queue.front();
            const std::uint64_t take = std::min(left, it.size() - it.done);
            it.done += take;
            left -= take;
            if (it.done == it.size()) {
                if (it.fd >= 0) ::close(it.fd);
                if (it.cb) completed.push_back(std::move(it.cb));
                queue.pop_front();
            }
        }
        if (!completed.empty()) {
            // Completions may queue more; the loop takes it.
            auto run = std::move(completed);
            completed.clear();
            for (auto& cb : run) cb(true);
        }
    }
    flushing = false;
    for (auto& cb : completed) cb(true);
    if (queue.empty() && state == State::Closing) beginLinger(c);
    refresh(c);
}

void Connection::Impl::beginClose(const ConnectionPtr& c) {
    if (state != State::Open) return;
    state = State::Closing;
    if (queue.empty()) beginLinger(c);
    refresh(c);
}

void Connection::Impl::beginLinger(const ConnectionPtr& c) {
    if (state == State::Closed || state == State::Lingering) return;
    state = State::Lingering;
    ::shutdown(fd(), SHUT_WR);
    Millis linger;
    {
        std::lock_guard<std::mutex> g(limitsLock);
        linger = limits.linger;
    }
    if (linger.count() <= 0 || eof) {
        finish(c);
        return;
    }
    lingerEnd = Clock::now() + linger;
    drain(c);
}

void Connection::Impl::finish(const ConnectionPtr& c) {
    if (state == State::Closed) return;
    state = State::Closed;
    open = false;
    asio::error_code ec;
    sock.close(ec);
    timer.cancel();
    ++timerGen;
    armedFor = kNever;
    std::deque<Item> failed;
    failed.swap(queue);
    for (auto& it : failed) {
        if (it.fd >= 0) ::close(it.fd);
        it.fd = -1;
    }
    for (auto& it : failed)
        if (it.cb) it.cb(false);
    if (handler) handler->onClosed(*c);
    // The handler goes after every callback already queued for it has run.
    asio::post(strand, [c] {
        c->d_->handler.reset();
        if (c->d_->owner) c->d_->owner->connectionEnded(c.get());
    });
}

void Connection::Impl::refresh(const ConnectionPtr& c) {
    if (state == State::Closed) return;
    const auto now = Clock::now();
    readRate.setActive(wantRead(), now);
    writeRate.setActive(!queue.empty(), now);
    Millis idle, sendIdle;
    {
        std::lock_guard<std::mutex> g(limitsLock);
        idle = limits.idle;
        sendIdle = limits.sendIdle;
    }
    Clock::time_point next = kNever;
    if (idle.count() > 0 && wantRead()) next = std::min(next, lastRead + idle);
    if (!queue.empty() && sendIdle.count() > 0) next = std::min(next, lastWrite + sendIdle);
    if (state == State::Lingering) next = std::min(next, lingerEnd);
    next = std::min({next, readRate.windowEnd(), writeRate.windowEnd()});
    if (next == kNever || next >= armedFor) return;  // the armed timer comes first and re-judges
    armedFor = next;
    const std::uint64_t gen = ++timerGen;
    timer.expires_at(next);
    timer.async_wait([c, gen](const asio::error_code& ec) {
        Impl& d = *c->d_;
        if (ec || gen != d.timerGen) return;
        d.armedFor = kNever;
        d.onTimer(c);
    });
}

void Connection::Impl::onTimer(const ConnectionPtr& c) {
    if (state == State::Closed) return;
    const auto now = Clock::now();
    if (state == State::Lingering && now >= lingerEnd) {
        finish(c);
        return;
    }
    Millis idle, sendIdle;
    {
        std::lock_guard<std::mutex> g(limitsLock);
        idle = limits.idle;
        sendIdle = limits.sendIdle;
    }
    if (!queue.empty() && sendIdle.count() > 0 && now >= lastWrite + sendIdle) {
        finish(c);  // the peer takes nothing
        return;
    }
    if (now >= writeRate.windowEnd() && writeRate.tooSlow(now) && handler) {
        handler->onTooSlow(*c, false);
        if (state == State::Closed) return;
    }
    if (now >= readRate.windowEnd() && readRate.tooSlow(now) && handler) {
        handler->onTooSlow(*c, true);
        if (state == State::Closed) return;
    }
    if (idle.count() > 0 && wantRead() && now >= lastRead + idle) {
        lastRead = now;  // the next idle call comes one idle time later
        handler->onIdle(*c);
    }
    refresh(c);
}

void Connection::send(std::string bytes, SendDone done) {
    asio::dispatch(d_->strand, [c = shared(), bytes = std::move(bytes), done = std::move(done)]() mutable {
        Impl& d = *c->d_;
        if (d.state != Impl::State::Open && d.state != Impl::State::Closing) {
            if (done) done(false);
            return;
        }
        if (d.queue.empty()) d.lastWrite = Clock::now();
        Impl::Item it;
        it.bytes = std::move(bytes);
        it.cb = std::move(done);
        d.queue.push_back(std::move(it));
        d.flush(c);
    });
}

void Connection::sendFile(int fd, std::uint64_t offset, std::uint64_t length, SendDone done) {
    asio::dispatch(d_->strand, [c = shared(), fd, offset, length, done = std::move(done)]() mutable {
        Impl& d = *c->d_;
        if (d.state != Impl::State::Open && d.state != Impl::State::Closing) {
            ::close(fd);
            if (done) done(false);
            return;
        }
        if (d.queue.empty()) d.lastWrite = Clock::now();
        Impl::Item it;
        it.fd = fd;
        it.offset = offset;
        it.length = length;
        it.cb = std::move(done);
        d.queue.push_back(std::move(it));
        d.flush(c);
    });
}

void Connection::close() {
    asio::dispatch(d_->strand, [c = shared()] { c->d_->beginClose(c); });
}

void Connection::abort() {
    asio::dispatch(d_->strand, [c = shared()] { c->d_->finish(c); });
}

void Connection::pauseReading() {
    asio::dispatch(d_->strand, [c = shared()] {
        c->d_->paused = true;
        c->d_->refresh(c);
    });
}

void Connection::resumeReading() {
    asio::dispatch(d_->strand, [c = shared()] {
        Impl& d = *c->d_;
        if (!d.paused) return;
        d.paused = false;
        d.lastRead = Clock::now();  // the idle clock stood still while paused
        d.readNow(c);  // bytes may wait already: a queued wait would not see them
        d.refresh(c);
    });
}

void Connection::setLimits(const ConnectionLimits& limits) {
    {
        std::lock_guard<std::mutex> g(d_->limitsLock);
        d_->limits = limits;
    }
    asio::dispatch(d_->strand, [c = shared(), limits] {
        Impl& d = *c->d_;
        d.readRate.configure(limits.minBytesPerSecond, limits.rateWindow);
        d.writeRate.configure(limits.minBytesPerSecond, limits.rateWindow);
        d.refresh(c);
    });
}

ConnectionLimits Connection::limits() const {
    std::lock_guard<std::mutex> g(d_->limitsLock);
    return d_->limits;
}

void Connection::post(std::function<void()> fn) {
    asio::post(d_->strand, [c = shared(), fn = std::move(fn)] {
        if (c->d_->handler) fn();
    });
}

void Connection::offload(std::function<void()> work, std::function<void()> done) {
    asio::post(*d_->core.pool, [c = shared(), work = std::move(work), done = std::move(done)]() mutable {
        work();
        c->post(std::move(done));
    });
}

bool Connection::isOpen() const { return d_->open; }
std::uint32_t Connection::peerIPv4() const { return d_->peer4; }
std::string Connection::peerAddress() const {
    in_addr a{htonl(d_->peer4)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}
int Connection::peerPort() const { return d_->peerPort; }
int Connection::localPort() const { return d_->localPort; }
ConnectionHandler* Connection::handler() const { return d_->handler.get(); }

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
    LogFn log;
    {
        std::lock_guard<std::mutex> g(m);
        log = options.log;
    }
    if (!line.empty()) {
        if (log) log(line);
        return;
    }
    if (logTimerArmed) return;
    logTimerArmed = true;
    logTimer.expires_after(Millis(60000));
    logTimer.async_wait([self = shared_from_this(), log](const asio::error_code& ec) {
        self->logTimerArmed = false;
        if (ec) return;
        const std::string owed = self->refusals.flush(Clock::now());
        if (!owed.empty() && log) log(owed);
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
        if (o.maxConnections > 0 && !o.refuseWhenFull && full()) {
            // The next connection to end starts accepting again (set before looking again, so
            // that one ending meanwhile sees it).
            waitingForRoom = true;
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
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: the peer waits in the backlog; try again shortly
                // instead of spinning on a socket that stays ready.
                refuse("out of file descriptors");
                backoff.expires_after(Millis(100));
                backoff.async_wait([self = shared_from_this(), gen](const asio::error_code& ec) {
                    if (!ec) self->acceptSome(gen);
                });
                return;
            }
            return;  // nothing waits (the wait is queued), or the listener was closed
        }
        if (o.maxConnections > 0 && full()) {
            ::close(fd);
            refuse("too many connections");
            continue;
        }
        auto conn = std::make_shared<Connection>(
            std::make_unique<Connection::Impl>(core, fd, peer, port.load(), shared_from_this(), o.limits));
        conn->impl().self = conn;
        {
            std::lock_guard<std::mutex> g(m);
            conns.emplace(conn.get(), conn);
        }
        asio::post(conn->impl().strand, [conn] { conn->impl().start(conn); });
    }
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
    }
    cv.notify_all();
    if (!waitingForRoom) return;
    asio::post(strand, [self = shared_from_this()] {
        if (!self->waitingForRoom || self->full()) return;
        self->waitingForRoom = false;
        std::uint64_t gen;
        {
            std::lock_guard<std::mutex> g(self->m);
            gen = self->generation;
        }
        self->acceptSome(gen);  // peers may wait in the backlog already
    });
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
    LogFn log;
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
            asio::post(c->impl().strand, [c, self = shared_from_this(), bytes = w.bytes, first, fn = std::move(w.granted)] {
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
    LogFn log;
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
    if (!line.empty() && log) log(line);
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

void MemoryBudget::setLog(LogFn log) {
    std::lock_guard<std::mutex> g(d_->m);
    d_->log = std::move(log);
}

// ---- UdpSocket ---------------------------------------------------------------------------------

namespace {

// One datagram off a non-blocking socket into buf: its length with *d viewing it, or -errno.
long receiveDatagram(int fd, std::span<char> buf, Datagram* d) {
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -long(errno);
        }
        d->data = std::string_view(buf.data(), std::size_t(n));
        d->fromIPv4 = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
        d->fromPort = ntohs(from.sin_port);
        return long(n);
    }
}

}  // namespace

struct UdpSocket::Impl : std::enable_shared_from_this<UdpSocket::Impl> {
    explicit Impl(Core& c) : core(c.impl()), strand(asio::make_strand(core.io)), sock(strand) {}
    Core::Impl& core;
    Strand strand;
    asio::ip::udp::socket sock;
    std::atomic<int> fd{-1};
    std::atomic<int> port{0};
    Receive onReceive;  // on the strand
    std::vector<char> buf = std::vector<char>(65536);
    std::atomic<Step> failed{Step::None};
    bool closed = false;  // on the strand
    bool waiting = false;

    void wait() {
        if (waiting) return;
        waiting = true;
        sock.async_wait(asio::ip::udp::socket::wait_read, [self = shared_from_this()](const asio::error_code& ec) {
            self->waiting = false;
            if (ec || self->closed) return;
            self->receive();
        });
        if (readyNow(sock.native_handle(), POLLIN))
            asio::post(strand, [self = shared_from_this()] {
                if (!self->closed) self->receive();
            });
    }
    void receive() {
        for (int rounds = 0; rounds < 64 && !closed; ++rounds) {
            Datagram d;
            const long n = receiveDatagram(sock.native_handle(), buf, &d);
            if (n == -EAGAIN || n == -EWOULDBLOCK) break;
            if (n < 0) continue;  // an ICMP error of an earlier send: go on receiving
            if (onReceive) onReceive(d);
        }
        if (closed) return;
        wait();
    }
};

UdpSocket::UdpSocket(Core& core) : d_(std::make_shared<Impl>(core)) {}

UdpSocket::~UdpSocket() { close(); }

namespace {

std::atomic<int> injectedLevel{-1}, injectedName{-1}, injectedError{0};

int setOption(int fd, int level, int name, int value) {
    if (injectedError != 0 && injectedLevel == level && injectedName == name) {
        errno = injectedError.exchange(0);
        return -1;
    }
    return ::setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

void InjectSocketOptionFailure(int level, int name, int error) {
    injectedLevel = level;
    injectedName = name;
    injectedError = error;
}

UdpSocket::Step UdpSocket::failedStep() const { return d_->failed; }

std::error_code UdpSocket::open(const UdpOptions& options, Receive onReceive) {
    close();
    d_->failed = Step::Bind;  // a bad address or port is the binding's failure
    in_addr addr{};
    if (!parseIPv4(options.address, &addr)) return std::error_code(EINVAL, std::generic_category());
    if (options.port > 65535) return std::error_code(EINVAL, std::generic_category());
    d_->failed = Step::Create;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return lastError();
    d_->failed = Step::Options;
    const bool optionsSet = (!options.broadcast || setOption(fd, SOL_SOCKET, SO_BROADCAST, 1) == 0) &&
                            (!options.reuseAddress || (setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) == 0 &&
                                                       setOption(fd, SOL_SOCKET, SO_REUSEPORT, 1) == 0));
    if (!optionsSet) {
        const std::error_code e = lastError();
        ::close(fd);
        return e;
    }
    d_->failed = Step::Bind;
    if (options.port >= 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr = addr;
        a.sin_port = htons(std::uint16_t(options.port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            const std::error_code e = lastError();
            ::close(fd);
            return e;
        }
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        d_->port = ntohs(a.sin_port);
    }
    d_->failed = Step::None;
    d_->fd = fd;
    std::promise<void> ready;
    asio::post(d_->strand, [self = d_, fd, receive = std::move(onReceive), &ready]() mutable {
        asio::error_code ec;
        self->sock.assign(asio::ip::udp::v4(), fd, ec);
        self->closed = false;
        self->waiting = false;
        self->onReceive = std::move(receive);
        if (self->onReceive) self->wait();
        ready.set_value();
    });
    ready.get_future().wait();
    return {};
}

long UdpSocket::sendTo(const void* data, std::size_t n, const std::string& address, int port) {
    const int fd = d_->fd;
    if (fd < 0) return -EBADF;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return -EINVAL;
    for (;;) {
        const ssize_t r = ::sendto(fd, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (r >= 0) return long(r);
        if (errno != EINTR) return -long(errno);
    }
}

long UdpSocket::receive(std::span<char> buffer, Datagram* d) {
    const int fd = d_->fd;
    if (fd < 0) return -EBADF;
    Datagram unused;
    return receiveDatagram(fd, buffer, d ? d : &unused);
}

void UdpSocket::close() {
    if (d_->fd < 0) return;
    d_->fd = -1;
    d_->port = 0;
    std::promise<void> done;
    asio::post(d_->strand, [self = d_.get(), &done] {
        self->closed = true;
        asio::error_code ec;
        self->sock.close(ec);
        self->onReceive = nullptr;
        done.set_value();
    });
    done.get_future().wait();
}

bool UdpSocket::isOpen() const { return d_->fd >= 0; }
int UdpSocket::localPort() const { return d_->port; }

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
    d_->idle.wait(g, [this] { return d_->running == 0; });
}

}  // namespace tamsel::net
