/*
 * Wraps a non-blocking IPv4 UDP socket. open creates, configures and binds a descriptor, then
 * gives it to an asio socket on a strand. When a receive callback is given, the strand waits for
 * readability and drains datagrams into one 64 KiB buffer. sendTo and receive use the descriptor
 * directly from any thread, keyed off the atomic fd, which is -1 while closed. open and close each
 * block until the strand has taken or dropped the socket.
 */
#include "common/net/NetCoreInternal.h"

namespace tamsel::net {

// ---- UdpSocket ---------------------------------------------------------------------------------

namespace {

// One datagram off a non-blocking socket into buf: its length with *d viewing it, or -errno.
long receiveDatagram(int fd, std::span<char> buf, Datagram* d) {
    // Only EINTR is retried; any other failure, EAGAIN included, goes back as a negative errno for
    // the caller to tell apart.
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -long(errno);
        }
        d->data = std::string_view(buf.data(), std::size_t(n));
        // A sender that is not IPv4 is reported as address 0.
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
    // 65536 bytes hold the largest possible UDP datagram, so recvfrom never truncates one.
    std::vector<char> buf = std::vector<char>(65536);
    std::atomic<Step> failed{Step::None};
    bool closed = false;  // on the strand
    bool waiting = false;

    // The waiting flag keeps at most one async_wait outstanding. When readyNow reports data
    // already queued, a receive is also posted rather than relying on the wait alone; receive
    // re-arms through wait() again afterwards.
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
        // One pass takes at most 64 datagrams, then wait() re-arms, so a flood cannot hold the
        // strand for ever. closed is checked each round because onReceive may close the socket.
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

// An injected error of 0 means none. exchange(0) clears it, so the chosen option fails exactly
// once.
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
    // failed names the step reached, so each early return leaves the step that failed, and only
    // full success resets it to None.
    d_->failed = Step::Bind;  // a bad address or port is the binding's failure
    in_addr addr{};
    if (!parseIPv4(options.address, &addr)) return std::error_code(EINVAL, std::generic_category());
    if (options.port > 65535) return std::error_code(EINVAL, std::generic_category());
    d_->failed = Step::Create;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return lastError();
    d_->failed = Step::Options;
    // reuseAddress sets both SO_REUSEADDR and SO_REUSEPORT. The && chain stops at the first
    // failing option, whose errno lastError then reads.
    const bool optionsSet = (!options.broadcast || setOption(fd, SOL_SOCKET, SO_BROADCAST, 1) == 0) &&
                            (!options.reuseAddress || (setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) == 0 &&
                                                       setOption(fd, SOL_SOCKET, SO_REUSEPORT, 1) == 0));
    if (!optionsSet) {
        const std::error_code e = lastError();
        ::close(fd);
        return e;
    }
    d_->failed = Step::Bind;
    // A negative port skips binding: the kernel picks a port at the first send, and localPort
    // stays 0.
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
    // ready can be captured by reference because open waits on it below. closed and waiting are
    // reset since the Impl may have been closed before.
    asio::post(d_->strand, [self = d_, fd, receive = std::move(onReceive), &ready]() mutable {
        asio::error_code ec;
        self->sock.assign(asio::ip::udp::v4(), fd, ec);
        self->closed = false;
        self->waiting = false;
        self->onReceive = std::move(receive);
        if (self->onReceive) self->wait();
        ready.set_value();
    });
    // Blocks until the strand has run the lambda, so open must not be called from this socket's
    // strand.
    ready.get_future().wait();
    return {};
}

long UdpSocket::sendTo(const void* data, std::size_t n, const std::string& address, int port) {
    const int fd = d_->fd;
    if (fd < 0) return -EBADF;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The cast keeps the low 16 bits: port 65537 sends to port 1.
    a.sin_port = htons(std::uint16_t(port));
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return -EINVAL;
    for (;;) {
        const ssize_t r = ::sendto(fd, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (r >= 0) return long(r);
        if (errno != EINTR) return -long(errno);
    }
}

// Reads the descriptor directly, outside the strand; while a receive callback is active, both take
// datagrams from the same queue.
long UdpSocket::receive(std::span<char> buffer, Datagram* d) {
    const int fd = d_->fd;
    if (fd < 0) return -EBADF;
    Datagram unused;
    return receiveDatagram(fd, buffer, d ? d : &unused);
}

void UdpSocket::close() {
    // fd goes to -1 before the strand work, so sendTo and receive return -EBADF at once. A second
    // close returns here without waiting.
    if (d_->fd < 0) return;
    d_->fd = -1;
    d_->port = 0;
    std::promise<void> done;
    // A raw pointer is enough since close waits for done. Clearing onReceive drops the callback
    // and whatever it captured.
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

}  // namespace tamsel::net
