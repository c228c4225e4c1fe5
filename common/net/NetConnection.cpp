#include "common/net/NetCoreInternal.h"

namespace tamsel::net {

// ---- Connection --------------------------------------------------------------------------------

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
        finish(c);                                           // reset by the peer, or another failure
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

// Sends what is queued until the socket is full, the queue is empty or the connection fails,
// one system call a round; the completions of what has gone out run after each round.
void Connection::Impl::flush(const ConnectionPtr& c, bool kicked) {
    if (flushing || (writeWaiting && !kicked) || state == State::Closed) return;
    flushing = true;
    std::vector<SendDone> completed;
    while (state != State::Closed) {
        retireFinished(completed);  // empty items are done at once
        if (queue.empty()) break;
        const ssize_t n = sendFront();
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitWritable(c);
                break;
            }
            flushing = false;
            finish(c);
            for (auto& cb : completed) cb(true);
            return;
        }
        lastWrite = Clock::now();
        writeRate.add(std::size_t(n));
        retireSent(std::uint64_t(n), completed);
        // Completions may queue more; the loop takes it.
        auto run = std::move(completed);
        completed.clear();
        for (auto& cb : run) cb(true);
    }
    flushing = false;
    for (auto& cb : completed) cb(true);
    if (queue.empty() && state == State::Closing) beginLinger(c);
    refresh(c);
}

// One send from the front of the queue: the bytes of up to 16 items in a row, or a part of the
// file in front. The system call's result (-1 with errno on failure).
ssize_t Connection::Impl::sendFront() {
    const Item& front = queue.front();
    if (front.fd >= 0) {
        off_t off = off_t(front.offset + front.done);
        const std::size_t want = std::size_t(std::min<std::uint64_t>(front.length - front.done, 1u << 30));
        const ssize_t n = ::sendfile(fd(), front.fd, &off, want);
        if (n != 0) return n;
        errno = EIO;  // the file is shorter than promised
        return -1;
    }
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
    return ::sendmsg(fd(), &msg, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
}

// The socket is full: flush again once it takes more (at once if it already does).
void Connection::Impl::waitWritable(const ConnectionPtr& c) {
    if (writeWaiting) return;
    writeWaiting = true;
    sock.async_wait(asio::ip::tcp::socket::wait_write, [c](const asio::error_code& ec) {
        Impl& d = *c->d_;
        d.writeWaiting = false;
        if (ec || d.state == State::Closed) return;
        d.flush(c);
    });
    if (readyNow(fd(), POLLOUT)) asio::post(strand, [c] { c->d_->flush(c, true); });
}

// Takes the items in front that have gone out whole off the queue (closing their files) and
// collects their completions.
void Connection::Impl::retireFinished(std::vector<SendDone>& completed) {
    while (!queue.empty() && queue.front().size() == queue.front().done) {
        Item& it = queue.front();
        if (it.fd >= 0) ::close(it.fd);
        if (it.cb) completed.push_back(std::move(it.cb));
        queue.pop_front();
    }
}

// Counts n bytes sent against the items in front, retiring each that has gone out whole.
void Connection::Impl::retireSent(std::uint64_t n, std::vector<SendDone>& completed) {
    while (n > 0 && !queue.empty()) {
        Item& it = queue.front();
        const std::uint64_t take = std::min(n, it.size() - it.done);
        it.done += take;
        n -= take;
        if (it.done == it.size()) retireFinished(completed);
    }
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
        d.readNow(c);               // bytes may wait already: a queued wait would not see them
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

void Connection::requestReceived() {
    d_->received = true;
    if (!d_->seq || !d_->owner) return;
    std::lock_guard<std::mutex> g(d_->owner->m);
    d_->owner->unsettled.erase(d_->seq);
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

}  // namespace tamsel::net
