// The suite's one network core: every server and socket of the three programs runs on it.
// No thread per connection: one event loop (a few threads) serves every socket, timers watch
// idle and slow peers, and blocking work (storing a file, running a command) goes to a small
// worker pool. This header does not include the event library; include it freely.
//
// The pieces:
//   Core            the event loop and the worker pool. Core::shared() is the program's own.
//   TcpListener     accepts connections on a port; a factory makes one handler per connection.
//   Connection      one TCP connection: reading with an idle timer, queued writes with a send
//                   idle time, files sent with sendfile, a minimum rate both ways, a graceful
//                   close.
//   ConnectionHandler  what a server does with a connection (virtual callbacks).
//   UdpSocket       datagrams: receive with a callback, send (also broadcast) at once.
//   Timer           a one-shot timer on the loop (periodic work re-arms it from its callback).
//   MemoryBudget    bytes of requests held at once; a request that needs more room waits for it.
//   RateWatch, RefusalLog  the policies behind the idle and rate checks and the refusal log,
//                   plain classes driven with explicit times (tests use their own clock).
//
// Threads. Every callback of one connection (handler callbacks, send completions, posted and
// offloaded continuations) runs one at a time, on one of the loop threads, never inside a
// public call made from another thread. Public methods of Connection may be called from any
// thread. Handlers must not block: long work goes through Connection::offload.
//
// A tiny one-shot HTTP listener (loopback, one request, one reply):
//
//   struct Redirect : tamsel::net::ConnectionHandler {
//       std::string request;
//       void onData(Connection& c, std::string_view bytes) override {
//           request.append(bytes);
//           if (request.find("\r\n\r\n") == std::string::npos) return;
//           c.pauseReading();
//           c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
//           c.close();                                   // after the reply has gone out
//       }
//   };
//   tamsel::net::TcpListener listener([](Connection&) { return std::make_unique<Redirect>(); });
//   tamsel::net::ListenOptions o; o.address = "127.0.0.1"; o.port = 55568;
//   o.limits.idle = std::chrono::seconds(5);
//   if (std::error_code e = listener.listen(o)) ... e.message() ...
//   ...
//   listener.stop();                                     // ends every connection, then returns
//
// One client at a time with framed messages, sending from other threads:
//
//   o.maxConnections = 1;                  // a second peer is closed at once (and logged)
//   struct Link : ConnectionHandler {      // keeps Connection::shared() to send later
//       void onOpen(Connection& c) override { current = c.shared(); }
//       void onData(Connection& c, std::string_view b) override { frames.feed(b); ... }
//       void onClosed(Connection&) override { current.reset(); }
//   };
//   if (auto c = current.lock()) c->send(std::move(frameBytes));   // any thread
//
// UDP (announcement by broadcast and a receiving socket):
//
//   tamsel::net::UdpOptions rx; rx.port = 5501;
//   tamsel::net::UdpSocket udp;
//   udp.open(rx, [](const Datagram& d) { ... d.data, d.fromIPv4 ... });
//   tamsel::net::UdpOptions tx; tx.broadcast = true;    // unbound: the system picks the port
//   tamsel::net::UdpSocket ping;
//   ping.open(tx);
//   ping.sendTo(bytes, n, "10.0.0.255", 5500);          // bytes sent, or -errno
//
// A receiving socket polled by its owner (a window's timer takes one datagram per tick; the
// others wait in the system's buffer):
//
//   udp.open(rx);                                         // no callback
//   Datagram d; char buf[65536];
//   if (udp.receive(buf, &d) >= 0) ... d.data ...        // or -EAGAIN: nothing waits
#pragma once

#include "platform/LogSink.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace tamsel::net {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// ---- the event loop ----------------------------------------------------------------------------

class Core {
public:
    // threads: loop threads (0: up to 4, fewer on small machines); workers: threads of the
    // pool for blocking work (0: up to 4).
    explicit Core(int threads = 0, int workers = 0);
    // Stops the loop and joins its threads. Every listener, connection and socket made on it
    // must be gone or stopped first.
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The program's core, made on first use. It lives until the program ends.
    static Core& shared();

    void post(std::function<void()> fn);     // on a loop thread
    void offload(std::function<void()> fn);  // on a worker thread
    int threads() const;

    struct Impl;
    Impl& impl() { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

// ---- limits and policies -----------------------------------------------------------------------

struct ConnectionLimits {
    // Read idle: onIdle() once this long has passed without a byte while reading (0: never).
    Millis idle{0};
    // A send may wait this long while nothing moves; then the connection is aborted.
    Millis sendIdle{10000};
    // Minimum rate, both ways: while reading (or while a send is waiting) for a whole window,
    // fewer than minBytesPerSecond * window bytes moved means onTooSlow(). 0: off.
    int minBytesPerSecond = 0;
    Millis rateWindow{60000};
    // After close(): how long what the peer still sends is read and dropped before the socket
    // is closed (so that the reply is not lost to a reset).
    Millis linger{50};
};

// The minimum-rate rule on its own: counts the bytes of one direction and judges each window.
// Time stands still while the direction is not active (not reading, nothing to send).
class RateWatch {
public:
    void configure(int minBytesPerSecond, Millis window) {
        min_ = minBytesPerSecond;
        window_ = window;
    }
    // The direction starts (or stops) expecting bytes at `now`.
    void setActive(bool active, Clock::time_point now);
    void add(std::size_t bytes) { bytes_ += bytes; }
    // When the running window ends (time_point::max() when inactive or off).
    Clock::time_point windowEnd() const;
    // Judges the window when it has ended at `now`; true when the peer was too slow. A new
    // window starts either way.
    bool tooSlow(Clock::time_point now);

private:
    int min_ = 0;
    Millis window_{60000};
    bool active_ = false;
    Clock::time_point start_{};
    std::uint64_t bytes_ = 0;
};

// Refusals counted and logged at most once a minute: the first at once, then one line per
// minute with the count of that minute.
class RefusalLog {
public:
    // text(count) words the line.
    explicit RefusalLog(std::function<std::string(int count)> text, Millis every = Millis(60000))
        : text_(std::move(text)), every_(every) {}
    // One refusal at `now`; returns the line to log now, or "" to stay quiet.
    std::string refused(Clock::time_point now);
    // The lines still owed at `now` (the count of the last minute), or "".
    std::string flush(Clock::time_point now);
    // The lines still owed, whenever the last one was logged (the listener stops).
    std::string drain();
    int pending() const { return pending_; }

private:
    std::function<std::string(int)> text_;
    Millis every_;
    bool logged_ = false;
    Clock::time_point last_{};
    int pending_ = 0;
};

class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

// Bytes of request bodies held in memory at once. A request asks once, when it becomes large;
// it is admitted while less than the limit is held (so one request larger than the whole limit
// still goes through, alone), and then may grow, adding what it holds with grow(). While it
// waits its connection reads nothing and its idle and rate clocks stand still.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t limitBytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    void setLimit(std::uint64_t limitBytes);
    std::uint64_t limit() const;
    std::uint64_t held() const;
    int waiting() const;
    // Admits `bytes` at once (true), or pauses conn's reading, queues it and, once admitted,
    // calls granted() on the connection's turn and then resumes its reading (false). Bytes are
    // admitted when they fit beside what is held (held + bytes <= limit), or when the asker
    // holds everything that is held (alreadyHeld: what it holds now), so that one request
    // larger than the whole budget still goes through alone. The queue is first come, first
    // served, except that askers already holding room (growing requests) go before new ones.
    // A connection that ends while waiting is dropped from the queue.
    // When every holder waits to grow and the first in the queue does not fit, none of them
    // could go on: the one holding least is taken out of the queue and evicted() is called on
    // its turn (it ends its request and releases what it holds), until the first fits or
    // someone is left who does not wait. An asker holding nothing is a holder from its first
    // grant until its release().
    bool admit(const ConnectionPtr& conn, std::uint64_t bytes, std::function<void()> granted,
               std::uint64_t alreadyHeld = 0, std::function<void()> evicted = {});
    // Takes conn out of the queue (its request ended while it waited); granted() is not called.
    void withdraw(const Connection* conn);
    void grow(std::uint64_t bytes);
    // Gives back all that one holder holds.
    void release(std::uint64_t bytes);
    // Called with a line for the log when requests had to wait (at most once a minute).
    void setLog(LogSink log);

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

// ---- connections -------------------------------------------------------------------------------

// What a server does with its connections. One handler per connection, made by the listener's
// factory; the connection owns it and destroys it after onClosed().
class ConnectionHandler {
public:
    virtual ~ConnectionHandler() = default;
    // The connection is open; reading starts after this returns.
    virtual void onOpen(Connection& c) {}
    // Where the next read goes (empty: a 64 KiB buffer of the loop thread, valid during
    // onData only). Bytes read there come back through onData.
    virtual std::span<char> readSpace(Connection& c) { return {}; }
    virtual void onData(Connection& c, std::string_view bytes) = 0;
    // The read idle time passed without a byte. Default: close().
    virtual void onIdle(Connection& c);
    // The peer closed its side (end of stream). Default: close().
    virtual void onPeerClosed(Connection& c);
    // The peer stayed below the minimum rate for a whole window. reading: it was sending
    // (true) or not taking our bytes (false). Default: abort().
    virtual void onTooSlow(Connection& c, bool reading);
    // The connection has ended (after close, abort, a failure or the listener's stop).
    virtual void onClosed(Connection& c) {}
};

using SendDone = std::function<void(bool ok)>;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionPtr shared() { return shared_from_this(); }

    // Queues bytes to send; done(ok) runs once they have all gone out (or failed).
    void send(std::string bytes, SendDone done = {});
    void send(std::string_view bytes, SendDone done = {}) { send(std::string(bytes), std::move(done)); }
    void send(const char* bytes, SendDone done = {}) { send(std::string(bytes), std::move(done)); }
    // Queues `length` bytes of the open file fd from `offset`, sent with sendfile whenever the
    // socket takes more. The connection owns fd from here and closes it.
    void sendFile(int fd, std::uint64_t offset, std::uint64_t length, SendDone done = {});
    // Closes gracefully once everything queued has gone out: our side is shut, what the peer
    // still sends is dropped for the linger time, then the socket closes.
    void close();
    // Closes at once; queued sends fail.
    void abort();

    void pauseReading();
    void resumeReading();
    void setLimits(const ConnectionLimits& limits);
    ConnectionLimits limits() const;

    // The peer's request has come whole: a listener that makes room for new peers
    // (ListenOptions::WhenFull::MakeRoom) no longer ends this connection for one.
    void requestReceived();

    // Runs fn on this connection's turn (one at a time with its callbacks).
    void post(std::function<void()> fn);
    // Runs work on the worker pool, then done on this connection's turn.
    void offload(std::function<void()> work, std::function<void()> done);

    bool isOpen() const;
    std::uint32_t peerIPv4() const;   // host byte order; 0 when not IPv4
    std::string peerAddress() const;  // dotted text
    int peerPort() const;
    int localPort() const;
    ConnectionHandler* handler() const;

    struct Impl;
    explicit Connection(std::unique_ptr<Impl> impl);
    Impl& impl() { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};

// ---- listening ---------------------------------------------------------------------------------

// The most connections the system lets wait to be accepted on one listener: net.core.somaxconn
// of this network namespace, read now (4096 by default; SOMAXCONN when it cannot be read).
int largestBacklog();
// The descriptors this program may open: its soft limit, raised to the hard one first (as the
// core does when it starts).
int descriptorLimit();

struct ListenOptions {
    std::string address;  // IPv4 text; empty: every local address
    int port = 0;         // 0: any free port
    // Connections the system completes before they are accepted (at most largestBacklog(); a
    // larger value is cut to it). A small one makes a burst of peers (forty iPads at once) wait
    // a second or more for the system's retries: a peer that finds the backlog full is not
    // answered, and its system tries again after 1 s, 3 s, 7 s, ...
    int backlog = 1024;
    // Connections held at once; 0: no limit. What a new peer meets beyond it is whenFull's.
    int maxConnections = 0;
    enum class WhenFull {
        // The new peer is closed at once, unanswered (and logged).
        Refuse,
        // It waits in the backlog until a connection ends.
        Wait,
        // For a peer waiting in the backlog, the connection that has waited longest for its
        // request (accepted first among those not marked with Connection::requestReceived())
        // is ended once its peer has been silent makeRoomAfter since it connected, and the
        // peer is accepted when it has gone (one at a time). The time a silent peer waited in
        // the backlog counts: one accepted after waiting there that long may go at once, so
        // a deep backlog of silent peers drains as fast as they are accepted. One whose bytes
        // wait at its acceptance has the whole makeRoomAfter from then. While every
        // connection has its request, or none has been silent that long, new peers wait. So
        // the bound holds, and peers that hold connections without a whole request never
        // keep out one that sends its request within makeRoomAfter, as long as they number
        // no more than maxConnections + backlog: more than that fill the backlog, and the
        // system then drops a new peer's connection attempts, which get in only as room
        // happens to be free when they are retried (measured on loopback with peers that
        // reconnect at once when dropped: 256 + 1024 let a newcomer in among 5,000 of them but
        // not always among 8,000; with 10,000 + 4096 one among 10,000 was taken at its first
        // attempt and answered within 50 ms). When accept finds the program out
        // of descriptors (EMFILE) while a peer waits, a connection is ended the same way (also
        // with no maxConnections), so that its descriptor takes the peer.
        MakeRoom,
    };
    WhenFull whenFull = WhenFull::Refuse;
    Millis makeRoomAfter{500};
    ConnectionLimits limits;  // of each accepted connection (a handler may change them)
    // Receives the once-a-minute line about refused connections.
    LogSink log;
};

class TcpListener {
public:
    using Factory = std::function<std::unique_ptr<ConnectionHandler>(Connection&)>;

    explicit TcpListener(Factory factory, Core& core = Core::shared());
    ~TcpListener();  // stop()
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds and starts accepting (a listener already running is stopped first, its connections
    // left alone). The error's value() is the errno of the failed step (EADDRINUSE, ...).
    std::error_code listen(const ListenOptions& options);
    // Stops accepting. With abortConnections the open connections are aborted too, and the call
    // returns once every one has ended (at most timeout); true when all have. Never call it
    // from a connection's callback with abortConnections set.
    bool stop(bool abortConnections = true, Millis timeout = Millis(5000));
    bool listening() const;
    int port() const;                                // the bound port, 0 when not listening
    int liveConnections() const;                     // connections of this listener not yet ended
    void setLimits(const ConnectionLimits& limits);  // for connections accepted from now on

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

// ---- datagrams ---------------------------------------------------------------------------------

struct Datagram {
    std::string_view data;
    std::uint32_t fromIPv4 = 0;  // host byte order
    int fromPort = 0;
};

struct UdpOptions {
    std::string address;        // IPv4 text to bind; empty: every local address
    int port = -1;              // -1: not bound (sending only; the system picks the port)
    bool broadcast = false;     // may send to broadcast addresses
    bool reuseAddress = false;  // share the port with other sockets
};

class UdpSocket {
public:
    using Receive = std::function<void(const Datagram& d)>;
    // The step of open() that failed.
    enum class Step { None, Create, Options, Bind };

    explicit UdpSocket(Core& core = Core::shared());
    ~UdpSocket();  // close()
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Opens (and binds) the socket; onReceive, when given, gets every datagram on a loop
    // thread, one at a time. Without it the owner takes datagrams with receive(). A failure
    // leaves the socket closed; failedStep() tells which step failed (Options: broadcast
    // could not be allowed, or the address not shared).
    std::error_code open(const UdpOptions& options, Receive onReceive = {});
    Step failedStep() const;
    // Sends one datagram now (never blocks); the bytes sent, or -errno.
    long sendTo(const void* data, std::size_t n, const std::string& address, int port);
    // Takes the next waiting datagram now (never blocks; only on a socket opened without a
    // receive callback): its length, with *d viewing it in buffer (a longer one is cut to
    // the buffer), or -errno (-EAGAIN when none waits).
    long receive(std::span<char> buffer, Datagram* d);
    // Stops receiving; returns once no receive callback runs any more (never call it from one).
    void close();
    bool isOpen() const;
    int localPort() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

// Tests: the next setsockopt(level, name) made by UdpSocket::open fails with `error` (0: none).
void InjectSocketOptionFailure(int level, int name, int error);

// ---- timers ------------------------------------------------------------------------------------

// A one-shot timer on the loop: fn runs once, on a loop thread, when the delay has passed.
// start() again (also from fn) replaces what was pending. A callback that re-arms the timer
// checks its owner's stop flag first, so that cancel() is not undone by a re-arm under way.
class Timer {
public:
    explicit Timer(Core& core = Core::shared());
    ~Timer();  // cancel()
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(Millis after, std::function<void()> fn);
    // Nothing pending runs any more; returns once no callback of this timer runs (never call it
    // from one).
    void cancel();

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace tamsel::net
