// The network core's own pieces, shared by its source files (NetCore.cpp, NetConnection.cpp,
// NetListener.cpp, NetMemoryBudget.cpp, NetUdp.cpp, NetTimer.cpp); nothing outside common/net
// includes this header.
#pragma once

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
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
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
#include <cerrno>
#include <csignal>

namespace tamsel::net {

using Strand = asio::strand<asio::io_context::executor_type>;
inline constexpr Clock::time_point kNever = Clock::time_point::max();

// Writes go to peers that may have gone, and sendfile has no MSG_NOSIGNAL: the loop and worker
// threads never take SIGPIPE (a signal raised while blocked stays pending on that thread).
inline void blockSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A server holding thousands of peers needs more descriptors than the usual soft limit.
inline void raiseDescriptorLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

inline int defaultThreads(int wanted) {
    if (wanted > 0) return wanted;
    if (const char* env = std::getenv("TAMSEL_NET_THREADS")) {
        const int n = std::atoi(env);
        if (n > 0) return n;
    }
    const int hw = int(std::thread::hardware_concurrency());
    return std::clamp(hw, 2, 4);
}

inline bool parseIPv4(const std::string& text, in_addr* out) {
    if (text.empty()) {
        out->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, text.c_str(), out) == 1;
}

inline std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// The loop watches sockets edge-triggered and a wait does not look at readiness that came
// before it was queued: bytes or a peer that arrived between a read that found nothing and the
// wait would go unnoticed until the next arrival. After queuing a wait the socket is looked at
// once more; when it is ready already, the caller goes on at once (the wait stays queued and
// may later find nothing, which costs one more look).
inline bool readyNow(int fd, short events) {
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

// The event loop and the worker pool behind a Core.
struct Core::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    std::vector<std::thread> threads;
    std::unique_ptr<asio::thread_pool> pool;
};

struct TcpListener::Impl : std::enable_shared_from_this<TcpListener::Impl> {
    Impl(Core& c, Factory f)
        : core(c.impl()),
          factory(std::move(f)),
          strand(asio::make_strand(core.io)),
          backoff(strand),
          logTimer(strand),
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
    // WhenFull::MakeRoom (under m): the connections still waiting for their request, oldest
    // first (by their number in the order of accepting), and how many were ended to make room
    // and have not gone yet.
    std::map<std::uint64_t, Connection*> unsettled;
    int ending = 0;
    ListenOptions options;         // under m
    std::uint64_t generation = 0;  // under m; a new listen() or stop() makes older accept rounds stale

    // On the strand only.
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    // Set on the strand; read by connections that end, so that only a listener that waits for
    // room hears of them.
    std::atomic<bool> waitingForRoom{false};
    bool acceptWaiting = false;
    std::uint64_t numbered = 0;  // connections numbered in the order of accepting
    RefusalLog refusals;
    std::string refusalReason;

    std::atomic<int> port{0};
    std::atomic<bool> running{false};

    void startWait(std::uint64_t gen);
    void acceptSome(std::uint64_t gen);
    void refuse(const std::string& reason);
    void connectionEnded(Connection* c);
    // A listener that waits for room accepts again (a connection has ended, or one picked to
    // make room turned out to have its request).
    void wakeAccepting();
    // WhenFull::MakeRoom: ends the connection that has waited longest for its request when it
    // may go; forFull: only while the listener is full (else out of descriptors). Ending: one is
    // ending (also one picked before), and its end wakes accepting; Free: there is room already
    // (one ended since the caller looked); Later: the oldest may go at *when; None: every
    // connection has its request.
    enum class Room { Ending, Free, Later, None };
    bool peerWaits() { return readyNow(acceptor->native_handle(), POLLIN); }  // in the backlog
    Room makeRoom(const ListenOptions& o, Clock::time_point* when, bool forFull);
    // WhenFull::MakeRoom: since when the peer of a socket just accepted has been silent.
    static Clock::time_point silentSince(int fd);
    // Accepting starts again at `when` (replacing an earlier retry).
    void retryAt(Clock::time_point when, std::uint64_t gen);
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
    // WhenFull::MakeRoom: the connection's number in its listener's unsettled list (0: not in
    // it), since when its peer had been silent when it was accepted (its connecting, for one
    // that sent nothing while it waited in the backlog), whether its request has come, and
    // (under the listener's lock) whether it was ended to make room.
    std::uint64_t seq = 0;
    Clock::time_point silentSince{};
    std::atomic<bool> received{false};
    bool endedForRoom = false;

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
    ssize_t sendFront();
    void waitWritable(const ConnectionPtr& c);
    void retireFinished(std::vector<SendDone>& completed);
    void retireSent(std::uint64_t n, std::vector<SendDone>& completed);
    void beginClose(const ConnectionPtr& c);
    void beginLinger(const ConnectionPtr& c);
    void finish(const ConnectionPtr& c);
    void refresh(const ConnectionPtr& c);
    void onTimer(const ConnectionPtr& c);
};

}  // namespace tamsel::net
