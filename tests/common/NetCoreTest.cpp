// The network core against plain blocking sockets on loopback: replies and graceful close,
// thousands of idle peers held while others are served, idle and minimum-rate timers (also as
// plain policies on a clock the test advances), files by sendfile, slow readers, the
// connection limit with its once-a-minute log, room made for new peers (also past a full
// backlog, and when out of descriptors), the memory budget, UDP, stop and offload.
#include "common/net/NetCore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tamsel::net;
using namespace std::chrono_literals;

namespace {

bool waitFor(const std::function<bool()>& pred, Millis timeout = 5000ms) {
    const auto until = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > until) return pred();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A blocking client socket.
class Client {
public:
    explicit Client(int port, int rcvbuf = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Client() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const QByteArray& b) { return ::send(fd_, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size(); }
    void closeWrite() { ::shutdown(fd_, SHUT_WR); }
    // Everything until the server closes (or the timeout).
    QByteArray readAll(Millis timeout = 5000ms) {
        QByteArray out;
        const auto until = Clock::now() + timeout;
        char buf[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<Millis>(until - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) break;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
    // True when the server has closed (end of stream or reset) within the timeout.
    bool closedWithin(Millis timeout) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) <= 0) return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A handler made of functions; unset ones do the default.
struct Scripted : ConnectionHandler {
    std::function<void(Connection&)> open;
    std::function<void(Connection&, std::string_view)> data;
    std::function<void(Connection&)> idle;
    std::function<void(Connection&, bool)> slow;
    std::function<void(Connection&)> closed;
    void onOpen(Connection& c) override {
        if (open) open(c);
    }
    void onData(Connection& c, std::string_view b) override {
        if (data) data(c, b);
    }
    void onIdle(Connection& c) override {
        if (idle)
            idle(c);
        else
            ConnectionHandler::onIdle(c);
    }
    void onTooSlow(Connection& c, bool reading) override {
        if (slow)
            slow(c, reading);
        else
            ConnectionHandler::onTooSlow(c, reading);
    }
    void onClosed(Connection& c) override {
        if (closed) closed(c);
    }
};

// A test of a time limit of the core runs in real time, where a loaded machine may hold any
// thread up for a while. Such a test measures what happened, judges only a run in which its
// scenario held, and runs the scenario again otherwise, this many times at most.
constexpr int kScenarioRuns = 10;

// A read as a handler saw it: when, and a count of bytes (that read's, or all so far).
struct Read {
    Clock::time_point at;
    long total;
};

// How long the machine held this test up while it lived: a thread of its own sleeps a few
// milliseconds at a time and adds up how much later than asked it woke.
class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              while (!stop_) {
                  const auto asleep = Clock::now();
                  std::this_thread::sleep_for(5ms);
                  late_ += (Clock::now() - asleep - 5ms).count();
              }
          }) {}
    ~StallWatch() {
        stop_ = true;
        thread_.join();
    }
    Millis heldUp() const { return std::chrono::duration_cast<Millis>(Clock::duration(late_.load())); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<Clock::rep> late_{0};
    std::thread thread_;
};

// Whether every window of a minimum-rate watch that began at `opened` or later and ended by
// `until` held at least `need` bytes, by the reads (each with its own count) its connection's
// handler saw. A window begins and is judged on the connection's turn, as its reads are, so a
// read counts in a window exactly when its handler saw it inside; windows last `window` or
// longer, so it is enough that every stretch of `window` saw `need` bytes. The stretch with
// fewest bytes begins at `opened` or just after a read.
bool everyWindowHeld(const std::vector<Read>& reads, Clock::time_point opened, Clock::time_point until, Millis window,
                     long need) {
    std::vector<Clock::time_point> starts{opened};
    for (const Read& r : reads) starts.push_back(r.at);
    for (const auto from : starts) {
        if (from + window > until) break;
        long n = 0;
        for (const Read& r : reads)
            if (r.at > from && r.at < from + window) n += r.total;
        if (n < need) return false;
    }
    return true;
}

// Answers each connection's first line ("...\n") with "echo: " + the line, then closes.
std::unique_ptr<ConnectionHandler> lineEcho(Connection&) {
    auto h = std::make_unique<Scripted>();
    auto line = std::make_shared<std::string>();
    h->data = [line](Connection& c, std::string_view b) {
        line->append(b);
        const auto nl = line->find('\n');
        if (nl == std::string::npos) return;
        c.pauseReading();
        c.send("echo: " + line->substr(0, nl + 1));
        c.close();
    };
    return h;
}

}  // namespace

TEST(NetCore, RepliesAndClosesGracefully) {
    TcpListener listener(lineEcho);
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    ASSERT_GT(listener.port(), 0);
    // The reply arrives whole even when the peer sent more than was read (no reset).
    Client c(listener.port());
    ASSERT_TRUE(c.ok());
    c.send("hello\n" + QByteArray(200000, 'x'));
    EXPECT_EQ(c.readAll(), "echo: hello\n");
    EXPECT_TRUE(waitFor([&] { return listener.liveConnections() == 0; }));

    // A port in use is reported with its errno.
    TcpListener second(lineEcho);
    o.port = listener.port();
    const std::error_code e = second.listen(o);
    EXPECT_EQ(e.value(), EADDRINUSE);
    EXPECT_FALSE(second.listening());
    o.address = "not an address";
    EXPECT_EQ(second.listen(o).value(), EINVAL);
}

TEST(NetCore, ThousandsOfIdlePeersDoNotHoldUpOthers) {
    TcpListener listener(lineEcho);
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(std::make_unique<Client>(listener.port()));
        ASSERT_TRUE(idle.back()->ok()) << i;
    }
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 2000; }));
    // Trickling peers too: a byte each, no line end.
    for (int i = 0; i < 2000; i += 10) idle[size_t(i)]->send("x");
    std::vector<std::thread> busy;
    std::atomic<int> answered{0};
    for (int t = 0; t < 8; ++t)
        busy.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                Client c(listener.port());
                const QByteArray line = QByteArray::number(t * 100 + k) + "\n";
                c.send(line);
                if (c.readAll(3000ms) == "echo: " + line) ++answered;
            }
        });
    for (auto& t : busy) t.join();
    EXPECT_EQ(answered.load(), 160);
    idle.clear();
    EXPECT_TRUE(waitFor([&] { return listener.liveConnections() == 0; }));
}

// A sender that keeps its pace is never idle, however long it sends; silence makes it idle once,
// no earlier than one idle time after its last byte and not long after. Whether the sender kept
// its pace is up to the machine (a loaded one wakes the sending thread late, or reads late), so
// each run measures the longest silence the server can have seen, and only a run in which it
// stayed below the idle time is judged; the scenario runs again otherwise.
TEST(NetCore, IdleTimerCountsSilenceNotTotalTime) {
    constexpr Millis kIdle = 300ms;
    Millis longestSilence{0};
    bool judged = false;
    for (int attempt = 0; attempt < kScenarioRuns && !judged; ++attempt) {
        std::mutex m;
        std::vector<Read> reads;
        long bytes = 0;
        std::atomic<int> idleCalls{0};
        Clock::time_point idleAt{};
        TcpListener listener([&](Connection&) {
            auto h = std::make_unique<Scripted>();
            h->data = [&](Connection&, std::string_view b) {
                const auto now = Clock::now();
                std::lock_guard g(m);
                bytes += long(b.size());
                reads.push_back({now, bytes});
            };
            h->idle = [&](Connection& c) {
                {
                    std::lock_guard g(m);
                    idleAt = Clock::now();
                }
                ++idleCalls;
                c.send("quiet\n");
                c.close();
            };
            return h;
        });
        ListenOptions o;
        o.address = "127.0.0.1";
        o.limits.idle = kIdle;
        ASSERT_FALSE(listener.listen(o));
        // sent[0]: before connecting; sent[k]: before the k-th byte went.
        std::vector<Clock::time_point> sent{Clock::now()};
        Client c(listener.port());
        ASSERT_TRUE(c.ok());
        // Steady arrival for three idle times: a byte every 50 ms.
        for (int i = 0; i < 18; ++i) {
            sent.push_back(Clock::now());
            c.send("a");  // fails only once the server has closed: a run judged below
            std::this_thread::sleep_for(50ms);
        }
        const int idleWhileSteady = idleCalls.load();
        // The longest the server went without reading, at most, until the end of the steady
        // part or its idle call: a read came no later than its handler saw it, and no earlier
        // than its last byte was sent (reads and the idle call take turns).
        longestSilence = Millis(0);
        {
            std::lock_guard g(m);
            const auto end = idleWhileSteady ? idleAt : Clock::now();
            Clock::time_point quietSince = sent[0];
            for (const Read& r : reads) {
                if (r.at > end) break;
                longestSilence = std::max(longestSilence, std::chrono::duration_cast<Millis>(r.at - quietSince));
                quietSince = sent[std::size_t(r.total)];
            }
            longestSilence = std::max(longestSilence, std::chrono::duration_cast<Millis>(end - quietSince));
        }
        if (longestSilence >= kIdle) continue;  // the sender did not keep its pace
        ASSERT_EQ(idleWhileSteady, 0) << "longest silence " << longestSilence.count() << " ms";
        EXPECT_TRUE(waitFor(
            [&] {
                std::lock_guard g(m);
                return bytes == 18;
            },
            30000ms));

        // Then silence: idle once, no earlier than one idle time after the last byte.
        StallWatch watch;
        EXPECT_EQ(c.readAll(30000ms), "quiet\n");
        EXPECT_EQ(idleCalls.load(), 1);
        std::lock_guard g(m);
        const auto idleAfter = idleAt - sent.back();
        EXPECT_GE(idleAfter, kIdle);
        // And not long after: within 2 s, besides the time the machine held the test up.
        EXPECT_LT(idleAfter, 2000ms + watch.heldUp());
        judged = true;
    }
    EXPECT_TRUE(judged) << "no run in " << kScenarioRuns << " kept its pace; the last was silent for "
                        << longestSilence.count() << " ms";
}

TEST(NetCore, RateWatchJudgesWholeWindowsOfActiveTime) {
    // A clock the test moves.
    const Clock::time_point t0{};
    struct Step {
        const char* what;
        bool active;
        long bytes;  // added before the window is judged
        Millis at;   // judged at t0 + at
        bool slow;
    };
    RateWatch w;
    w.configure(100, 10000ms);  // 1000 bytes per 10 s window
    w.setActive(true, t0);
    EXPECT_EQ(w.windowEnd(), t0 + 10000ms);
    const Step steps[] = {
        {"a byte every few seconds", true, 4, 10000ms, true},
        {"exactly the minimum", true, 1000, 20000ms, false},
        {"a burst once per window is enough", true, 5000, 30000ms, false},
        {"silence", true, 0, 40000ms, true},
    };
    for (const Step& s : steps) {
        w.add(std::size_t(s.bytes));
        EXPECT_EQ(w.tooSlow(t0 + s.at), s.slow) << s.what;
        EXPECT_EQ(w.windowEnd(), t0 + s.at + 10000ms) << s.what;
    }
    // Not judged before its window ends.
    EXPECT_FALSE(w.tooSlow(t0 + 45000ms));
    // Time stands still while inactive (waiting for memory, sending nothing): a new window
    // starts when it is active again.
    w.setActive(false, t0 + 46000ms);
    EXPECT_EQ(w.windowEnd(), Clock::time_point::max());
    w.setActive(true, t0 + 90000ms);
    EXPECT_EQ(w.windowEnd(), t0 + 100000ms);
    // Off.
    RateWatch off;
    off.setActive(true, t0);
    EXPECT_EQ(off.windowEnd(), Clock::time_point::max());
    EXPECT_FALSE(off.tooSlow(t0 + 1000000ms));
}

// Against a minimum of 1000 bytes a second judged over 300 ms windows, a peer sending a byte every
// 50 ms is dropped and one sending 100 bytes every 50 ms is not. The steady peer keeps its pace
// only while the machine lets it send and the server read in time, so each run checks from the
// server's reads that every window the steady peer was judged in held enough bytes, and only
// such a run is judged on the steady peer; the scenario runs again otherwise.
TEST(NetCore, TricklingSenderIsDroppedButASteadyOneIsNot) {
    constexpr Millis kWindow = 300ms;
    constexpr int kMinRate = 1000;
    constexpr long kNeed = long(kMinRate) * kWindow.count() / 1000;  // bytes in each window
    struct Peer {
        Clock::time_point opened{};
        char kind = 0;  // its first byte: 's' steady, 't' trickling
        std::vector<Read> reads;
        long bytes = 0;
        int slowReading = 0;
        Clock::time_point slowAt = Clock::time_point::max();  // its first too-slow call
    };
    bool judged = false;
    for (int attempt = 0; attempt < kScenarioRuns && !judged; ++attempt) {
        std::mutex m;
        std::vector<std::shared_ptr<Peer>> peers;
        auto peerOf = [&](char kind) {
            std::lock_guard g(m);
            for (const auto& p : peers)
                if (p->kind == kind) return std::optional<Peer>(*p);
            return std::optional<Peer>();
        };
        TcpListener listener([&](Connection&) {
            auto peer = std::make_shared<Peer>();
            {
                std::lock_guard g(m);
                peer->opened = Clock::now();
                peers.push_back(peer);
            }
            auto h = std::make_unique<Scripted>();
            h->data = [&, peer](Connection&, std::string_view b) {
                const auto now = Clock::now();
                std::lock_guard g(m);
                if (!peer->kind) peer->kind = b[0];
                peer->bytes += long(b.size());
                peer->reads.push_back({now, long(b.size())});
            };
            h->slow = [&, peer](Connection& c, bool reading) {
                {
                    std::lock_guard g(m);
                    if (reading) ++peer->slowReading;
                    peer->slowAt = std::min(peer->slowAt, Clock::now());
                }
                c.abort();
            };
            return h;
        });
        ListenOptions o;
        o.address = "127.0.0.1";
        o.limits.idle = 5000ms;
        o.limits.minBytesPerSecond = kMinRate;
        o.limits.rateWindow = kWindow;
        ASSERT_FALSE(listener.listen(o));
        Client steady(listener.port()), trickle(listener.port());
        const QByteArray chunk(100, 's');
        // Both send until the trickling peer is dropped and gone; the bound is only a safety net.
        bool trickleClosed = false;
        const auto until = Clock::now() + 30000ms;
        while (!(trickleClosed && listener.liveConnections() <= 1) && Clock::now() < until) {
            steady.send(chunk);
            if (!trickleClosed) trickle.send("t");
            trickleClosed = trickleClosed || trickle.closedWithin(25ms);
            std::this_thread::sleep_for(25ms);
        }
        // The trickling peer is too slow whatever the machine does.
        EXPECT_TRUE(trickleClosed);
        const auto t = peerOf('t');
        ASSERT_TRUE(t);
        EXPECT_GE(t->slowReading, 1);

        const bool steadyClosed = steady.closedWithin(0ms);
        const int live = listener.liveConnections();
        const auto checked = Clock::now();
        const auto s = peerOf('s');
        ASSERT_TRUE(s);
        // The windows judged until now, or until the steady peer was found too slow (it reads
        // nothing after that).
        if (!everyWindowHeld(s->reads, s->opened, std::min(checked, s->slowAt), kWindow, kNeed)) continue;
        EXPECT_EQ(s->slowReading, 0);
        EXPECT_FALSE(steadyClosed);
        EXPECT_EQ(live, 1);
        judged = true;
    }
    EXPECT_TRUE(judged) << "the steady peer never kept its pace in " << kScenarioRuns << " runs";
}

TEST(NetCore, FilesGoOutWithTheirHeaderAndSlowReadersAreDropped) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/f.bin").toStdString();
    QByteArray content(8 * 1024 * 1024 + 13, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = char((i * 7919) >> 3);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    // The slow readers below ask for a file that no buffer can hold, so it is still being sent
    // when they are judged, however large the system lets the buffers grow.
    const std::string endless = (dir.path() + "/endless.bin").toStdString();
    ASSERT_TRUE(tamsel::test::writeHoleFile(QString::fromStdString(endless), tamsel::test::kMoreThanSocketBuffersHold));
    std::atomic<int> done{0}, failed{0};
    TcpListener listener([&](Connection&) {
        auto h = std::make_unique<Scripted>();
        h->data = [&](Connection& c, std::string_view b) {
            c.pauseReading();
            c.send("HEADER\r\n\r\n");
            const bool slowReader = b.starts_with("slow");
            const std::uint64_t size = slowReader ? tamsel::test::kMoreThanSocketBuffersHold : content.size();
            c.sendFile(::open((slowReader ? endless : path).c_str(), O_RDONLY | O_CLOEXEC), 5, size - 5,
                       [&](bool ok) { ++(ok ? done : failed); });
            c.close();
        };
        return h;
    });
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    {
        Client c(listener.port());
        c.send("go");
        EXPECT_EQ(c.readAll(20000ms), "HEADER\r\n\r\n" + content.mid(5));
    }
    EXPECT_TRUE(waitFor([&] { return done == 1; }));
    // A peer that takes nothing: dropped after the send idle time, its send fails.
    // (The waits below only end early; their bounds are far beyond the times they check, as
    // a loaded machine may stretch them.)
    o.limits.sendIdle = 400ms;
    listener.setLimits(o.limits);
    Client stalled(listener.port(), 4096);
    stalled.send("slow");
    EXPECT_TRUE(waitFor([&] { return failed == 1; }, 30000ms));
    EXPECT_TRUE(waitFor([&] { return listener.liveConnections() == 0; }, 30000ms));

    // A peer that reads, but below the minimum rate: dropped at the end of a window, though it
    // keeps taking bytes (so the send idle time never ends it).
    o.limits.sendIdle = 60000ms;
    o.limits.minBytesPerSecond = 1000000;
    o.limits.rateWindow = 300ms;
    listener.setLimits(o.limits);
    Client slow(listener.port(), 4096);
    slow.send("slow");
    char buf[1024];
    const auto until = Clock::now() + 30000ms;
    while (failed < 2 && Clock::now() < until) {
        ::recv(slow.fd(), buf, sizeof buf, MSG_DONTWAIT);
        std::this_thread::sleep_for(25ms);
    }
    EXPECT_EQ(failed.load(), 2);
    EXPECT_EQ(done.load(), 1);
}

namespace {

// The completions of sends, in the order they ran ("what", or "what failed").
class Completions {
public:
    SendDone record(std::string what) {
        return [this, what](bool ok) {
            std::lock_guard<std::mutex> g(lock_);
            done_.push_back(what + (ok ? "" : " failed"));
        };
    }
    // Those that ran once n have (or the bound has passed).
    std::vector<std::string> awaited(std::size_t n) {
        waitFor([&] {
            std::lock_guard<std::mutex> g(lock_);
            return done_.size() >= n;
        });
        std::lock_guard<std::mutex> g(lock_);
        return done_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> done_;
};

}  // namespace

// Sends queued while the connection is sending (here: from a completion) go out in order, bytes
// and files mixed, in batches of many pieces, empty ones among them; each completes once, in
// order, and a completion may queue more.
TEST(NetCore, QueuedSendsGoOutAndCompleteInOrder) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/part.bin").toStdString();
    const QByteArray fileBytes = "0123456789file-part-abcdefghij";
    ASSERT_TRUE(tamsel::test::writeFile(QString::fromStdString(path), fileBytes));
    Completions completions;
    const auto record = [&](std::string what) { return completions.record(std::move(what)); };
    std::vector<std::string> pieces;
    for (int i = 0; i < 40; ++i) pieces.push_back(i % 7 == 3 ? std::string() : "p" + std::to_string(i) + ";");
    QByteArray expected = "start;";
    for (const auto& p : pieces) expected += QByteArray::fromStdString(p);
    expected += fileBytes.mid(10, 9) + "after-file;queued-by-p20;";
    TcpListener listener([&](Connection&) {
        auto h = std::make_unique<Scripted>();
        h->data = [&](Connection& c, std::string_view) {
            c.pauseReading();
            auto conn = c.shared();
            c.send("start;", [&, conn](bool ok) {
                record("start")(ok);
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    if (i != 20) {
                        conn->send(pieces[i], record(std::to_string(i)));
                        continue;
                    }
                    // Its completion queues one more send behind everything queued now.
                    conn->send(pieces[i], [&, conn](bool ok) {
                        record("20")(ok);
                        conn->send("queued-by-p20;", record("queued"));
                    });
                }
                conn->sendFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC), 10, 9, record("file"));
                conn->send("after-file;", record("after"));
                conn->close();
            });
        };
        return h;
    });
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    Client client(listener.port());
    client.send("go");
    EXPECT_EQ(client.readAll(20000ms), expected);
    std::vector<std::string> want{"start"};
    for (std::size_t i = 0; i < pieces.size(); ++i) want.push_back(std::to_string(i));
    want.insert(want.end(), {"file", "after", "queued"});
    EXPECT_EQ(completions.awaited(want.size()), want);
}

// A file shorter than its send promised ends the connection: what came before it has gone out
// and completes, the file's send and those behind it fail.
TEST(NetCore, FileShorterThanPromisedFailsItsSendAndThoseAfter) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/short.bin").toStdString();
    ASSERT_TRUE(tamsel::test::writeFile(QString::fromStdString(path), "short"));
    Completions completions;
    const auto record = [&](std::string what) { return completions.record(std::move(what)); };
    TcpListener listener([&](Connection&) {
        auto h = std::make_unique<Scripted>();
        h->data = [&](Connection& c, std::string_view) {
            c.pauseReading();
            c.send("before;", record("before"));
            c.sendFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC), 0, 1000, record("file"));
            c.send("after;", record("after"));
            c.close();
        };
        return h;
    });
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    Client client(listener.port());
    client.send("go");
    EXPECT_EQ(client.readAll(20000ms), "before;short");
    const std::vector<std::string> want{"before", "file failed", "after failed"};
    EXPECT_EQ(completions.awaited(want.size()), want);
    EXPECT_TRUE(waitFor([&] { return listener.liveConnections() == 0; }));
}

TEST(NetCore, ConnectionLimitRefusesAndLogsOncePerMinute) {
    std::mutex m;
    std::vector<std::string> logs;
    TcpListener listener(lineEcho);
    ListenOptions o;
    o.address = "127.0.0.1";
    o.maxConnections = 1;
    o.log = [&](const QString& t) {
        std::lock_guard<std::mutex> g(m);
        logs.push_back(t.toStdString());
    };
    ASSERT_FALSE(listener.listen(o));
    Client first(listener.port());
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 1; }));
    Client second(listener.port()), third(listener.port());
    EXPECT_TRUE(second.closedWithin(2000ms));
    EXPECT_TRUE(third.closedWithin(2000ms));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(logs, std::vector<std::string>{"Refused 1 connection on port " + std::to_string(listener.port()) +
                                                 ": too many connections"});
    }
    first.send("one\n");
    EXPECT_EQ(first.readAll(), "echo: one\n");
    // The refusal still owed is logged when the listener stops, never after it.
    listener.stop();
    {
        std::lock_guard<std::mutex> g(m);
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_EQ(logs[1], logs[0]);
    }

    // Waiting in the backlog instead: served once the first has gone.
    o.whenFull = ListenOptions::WhenFull::Wait;
    o.port = 0;
    ASSERT_FALSE(listener.listen(o));
    auto a = std::make_unique<Client>(listener.port());
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 1; }));
    Client b(listener.port());
    b.send("two\n");
    EXPECT_FALSE(b.closedWithin(200ms));
    a.reset();
    EXPECT_EQ(b.readAll(), "echo: two\n");
}

TEST(NetCore, MakeRoomEndsTheConnectionThatWaitedLongestForItsRequest) {
    // A request is a line: "hold NAME" is kept unanswered until the test answers it, any other
    // line is echoed at once.
    std::mutex m;
    std::map<std::string, ConnectionPtr> held;
    auto factory = [&](Connection&) {
        auto h = std::make_unique<Scripted>();
        auto line = std::make_shared<std::string>();
        h->data = [&, line](Connection& c, std::string_view b) {
            line->append(b);
            const auto nl = line->find('\n');
            if (nl == std::string::npos) return;
            c.requestReceived();
            c.pauseReading();
            if (line->starts_with("hold ")) {
                std::lock_guard<std::mutex> g(m);
                held[line->substr(5, nl - 5)] = c.shared();
                return;
            }
            c.send("echo: " + line->substr(0, nl + 1));
            c.close();
        };
        return h;
    };
    auto isHeld = [&](const std::string& name) {
        return waitFor([&] {
            std::lock_guard<std::mutex> g(m);
            return held.count(name) == 1;
        });
    };
    // Neither answered nor closed for a while: it waits in the backlog.
    auto waits = [](Client& c) {
        pollfd p{c.fd(), POLLIN, 0};
        return ::poll(&p, 1, 200) == 0;
    };
    TcpListener listener(factory);
    ListenOptions o;
    o.address = "127.0.0.1";
    o.maxConnections = 3;
    o.whenFull = ListenOptions::WhenFull::MakeRoom;
    o.makeRoomAfter = 0ms;
    ASSERT_FALSE(listener.listen(o));
    const int port = listener.port();

    // Full: one has its request, two wait for theirs. A new peer takes the place of the older
    // of those two.
    Client a(port);
    a.send("hold a\n");
    ASSERT_TRUE(isHeld("a"));
    Client b(port);
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 2; }));
    Client c(port);
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 3; }));
    EXPECT_TRUE(waits(b));  // none is ended while no new peer needs the room
    Client d(port);
    d.send("d\n");
    EXPECT_EQ(d.readAll(), "echo: d\n");
    EXPECT_TRUE(b.closedWithin(5000ms));
    EXPECT_FALSE(c.closedWithin(0ms));
    EXPECT_FALSE(a.closedWithin(0ms));

    // Full of connections that all have their requests: a new peer waits until one has gone.
    c.send("hold c\n");
    ASSERT_TRUE(isHeld("c"));
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 2; }));  // d has gone
    Client e(port);
    e.send("hold e\n");
    ASSERT_TRUE(isHeld("e"));
    Client f(port);
    f.send("f\n");
    EXPECT_TRUE(waits(f));
    {
        std::lock_guard<std::mutex> g(m);
        held["a"]->send("echo: hold a\n");
        held["a"]->close();
    }
    EXPECT_EQ(a.readAll(), "echo: hold a\n");
    EXPECT_EQ(f.readAll(), "echo: f\n");
    EXPECT_FALSE(c.closedWithin(0ms));
    EXPECT_FALSE(e.closedWithin(0ms));

    // A connection younger than makeRoomAfter stays; the new peer waits.
    TcpListener young(factory);
    o.maxConnections = 1;
    o.makeRoomAfter = 60000ms;
    ASSERT_FALSE(young.listen(o));
    auto x = std::make_unique<Client>(young.port());
    ASSERT_TRUE(waitFor([&] { return young.liveConnections() == 1; }));
    Client y(young.port());
    y.send("y\n");
    EXPECT_TRUE(waits(y));
    EXPECT_FALSE(x->closedWithin(0ms));
    x.reset();
    EXPECT_EQ(y.readAll(), "echo: y\n");
    std::lock_guard<std::mutex> g(m);
    held.clear();
}

TEST(NetCore, MakeRoomLetsANewcomerPastAFullBacklogOfSilentPeers) {
    // As many silent peers as the listener holds and the system keeps waiting at most (as many
    // as the descriptors allow): the system completes every one's connection, and a newcomer
    // that sends its line at once gets in at its first attempt and is answered, although each
    // peer before it in the backlog is accepted only to make room (those that waited there
    // makeRoomAfter may go at once).
    constexpr int kHeld = 8;
    const int backlog = largestBacklog();
    const int peers = std::max(kHeld, std::min(kHeld + backlog - 1, descriptorLimit() - 256));
    RecordProperty("silent_peers", peers);
    TcpListener listener(lineEcho);
    ListenOptions o;
    o.address = "127.0.0.1";
    o.backlog = backlog;
    o.maxConnections = kHeld;
    o.whenFull = ListenOptions::WhenFull::MakeRoom;
    o.makeRoomAfter = 300ms;
    ASSERT_FALSE(listener.listen(o));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(listener.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto connectTo = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    std::vector<pollfd> silent;
    for (int i = 0; i < peers; ++i) {
        const int fd = connectTo();
        ASSERT_GE(fd, 0) << i;
        silent.push_back({fd, POLLOUT, 0});
    }
    // Every connection was made at its first attempt: the system had room for each (one it
    // had none for is tried again after a second, and more slowly after that).
    auto retransmitted = [](int fd) {
        tcp_info info{};
        socklen_t len = sizeof info;
        return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 ? long(info.tcpi_total_retrans) : -1;
    };
    int connected = 0;
    waitFor([&] {
        ::poll(silent.data(), silent.size(), 0);
        connected = int(std::count_if(silent.begin(), silent.end(), [](const pollfd& p) { return p.revents != 0; }));
        return connected == peers;
    });
    EXPECT_EQ(connected, peers);
    EXPECT_EQ(std::count_if(silent.begin(), silent.end(), [&](const pollfd& s) { return retransmitted(s.fd) != 0; }),
              0);

    const int newcomer = connectTo();
    ASSERT_GE(newcomer, 0);
    pollfd p{newcomer, POLLOUT, 0};
    QByteArray reply;
    if (::poll(&p, 1, 20000) == 1 && ::send(newcomer, "go\n", 3, MSG_NOSIGNAL) == 3) {
        p.events = POLLIN;
        char buf[64];
        while (::poll(&p, 1, 20000) == 1) {
            const ssize_t n = ::recv(newcomer, buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, int(n));
        }
    }
    EXPECT_EQ(reply, "echo: go\n");
    EXPECT_EQ(retransmitted(newcomer), 0);  // its first attempt was taken
    ::close(newcomer);
    for (const pollfd& s : silent) ::close(s.fd);
}

TEST(NetCore, MakeRoomHandsAWaitingConnectionsDescriptorToAPeerWhenOutOfThem) {
    TcpListener listener(lineEcho);
    ListenOptions o;
    o.address = "127.0.0.1";
    o.whenFull = ListenOptions::WhenFull::MakeRoom;  // no maxConnections: only the descriptors bound it
    o.makeRoomAfter = 0ms;
    ASSERT_FALSE(listener.listen(o));
    Client first(listener.port());
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 1; }));
    Client second(listener.port());
    ASSERT_TRUE(waitFor([&] { return listener.liveConnections() == 2; }));

    // From here the program has no descriptor to spare: its limit is the lowest free one.
    const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    const int lowest = ::fcntl(peer, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    none.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(listener.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::send(peer, "go\n", 3, MSG_NOSIGNAL) == 3) {
        char buf[64];
        pollfd p{peer, POLLIN, 0};
        while (::poll(&p, 1, 5000) == 1) {
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, int(n));
        }
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    ::close(peer);
    EXPECT_EQ(reply, "echo: go\n");
    EXPECT_TRUE(first.closedWithin(5000ms));
    EXPECT_FALSE(second.closedWithin(0ms));
}

TEST(NetCore, RefusalLogCountsEachMinute) {
    RefusalLog log([](int n) { return std::to_string(n); }, 60000ms);
    const Clock::time_point t0{};
    EXPECT_EQ(log.refused(t0), "1");
    EXPECT_EQ(log.refused(t0 + 1s), "");
    EXPECT_EQ(log.refused(t0 + 30s), "");
    EXPECT_EQ(log.flush(t0 + 59s), "");
    EXPECT_EQ(log.flush(t0 + 60s), "2");
    EXPECT_EQ(log.flush(t0 + 200s), "");  // nothing owed
    EXPECT_EQ(log.refused(t0 + 200s), "1");
}

TEST(NetCore, MemoryBudgetHoldsNewLargeRequestsUntilThereIsRoom) {
    MemoryBudget budget(800);  // one large request fills it
    std::vector<std::string> logs;
    budget.setLog([&](const QString& t) { logs.push_back(t.toStdString()); });
    std::mutex m;
    std::vector<std::string> events;
    auto note = [&](const std::string& e) {
        std::lock_guard<std::mutex> g(m);
        events.push_back(e);
    };
    TcpListener listener([&](Connection&) {
        auto h = std::make_unique<Scripted>();
        auto held = std::make_shared<bool>(false);
        auto got = std::make_shared<std::string>();
        h->data = [&, held, got](Connection& c, std::string_view b) {
            got->append(b);
            if (!*held) {
                // A large request: asks the budget first.
                auto self = c.shared();
                const char who = (*got)[0];
                auto admitted = [&, held, who] {
                    *held = true;
                    note(std::string("admitted ") + who);
                };
                if (!budget.admit(self, 800, admitted)) {
                    note(std::string("waits ") + who);
                    return;
                }
                admitted();
            }
            if (got->find('\n') != std::string::npos) {
                note(std::string("done ") + (*got)[0]);
                c.send("ok");
                c.close();
            }
        };
        h->closed = [&, held](Connection&) {
            if (*held) budget.release(800);
        };
        return h;
    });
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    Client a(listener.port());
    a.send("a");
    ASSERT_TRUE(waitFor([&] { return budget.held() == 800; }));
    Client b(listener.port());
    b.send("b");
    ASSERT_TRUE(waitFor([&] { return budget.waiting() == 1; }));
    b.send("bbb\n");  // not read while it waits
    EXPECT_FALSE(b.closedWithin(100ms));
    a.send("\n");
    EXPECT_EQ(a.readAll(), "ok");
    EXPECT_EQ(b.readAll(), "ok");
    EXPECT_TRUE(waitFor([&] { return budget.held() == 0; }));
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(events, (std::vector<std::string>{"admitted a", "waits b", "done a", "admitted b", "done b"}));
    EXPECT_EQ(logs, std::vector<std::string>{"1 large request waited for memory held by other requests"});
}

TEST(NetCore, StopEndsEveryConnectionAndSendsFromOtherThreads) {
    std::mutex m;
    std::map<int, ConnectionPtr> byPeerPort;  // connections may open in any order
    std::atomic<int> closed{0};
    TcpListener listener([&](Connection&) {
        auto h = std::make_unique<Scripted>();
        h->open = [&](Connection& c) {
            std::lock_guard<std::mutex> g(m);
            byPeerPort[c.peerPort()] = c.shared();
        };
        h->closed = [&](Connection&) { ++closed; };
        return h;
    });
    ListenOptions o;
    o.address = "127.0.0.1";
    ASSERT_FALSE(listener.listen(o));
    Client a(listener.port()), b(listener.port());
    // (Every wait here only ends early; the bounds leave room for a loaded machine.)
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::mutex> g(m);
            return byPeerPort.size() == 2;
        },
        30000ms));
    std::vector<ConnectionPtr> open;
    for (const Client* c : {&a, &b}) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        ASSERT_EQ(::getsockname(c->fd(), reinterpret_cast<sockaddr*>(&local), &len), 0);
        std::lock_guard<std::mutex> g(m);
        ASSERT_TRUE(byPeerPort.count(ntohs(local.sin_port)));
        open.push_back(byPeerPort[ntohs(local.sin_port)]);
    }
    byPeerPort.clear();
    // From this thread, and from a worker, back onto the connection's turn.
    open[0]->send("from the test\n");
    std::atomic<bool> onWorker{false};
    open[1]->offload([&] { onWorker = true; }, [c = open[1]] { c->send("after work\n"); });
    char buf[64];
    pollfd p{a.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    EXPECT_EQ(QByteArray(buf, int(::recv(a.fd(), buf, sizeof buf, 0))), "from the test\n");
    p.fd = b.fd();
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    EXPECT_EQ(QByteArray(buf, int(::recv(b.fd(), buf, sizeof buf, 0))), "after work\n");
    EXPECT_TRUE(onWorker);

    EXPECT_TRUE(listener.stop(true, 30000ms));
    EXPECT_EQ(closed.load(), 2);
    EXPECT_EQ(listener.liveConnections(), 0);
    EXPECT_FALSE(open[0]->isOpen());
    bool sendOk = true;
    std::atomic<bool> called{false};
    open[0]->send("late", [&](bool ok) {
        sendOk = ok;
        called = true;
    });
    EXPECT_TRUE(waitFor([&] { return called.load(); }, 30000ms));
    EXPECT_FALSE(sendOk);
    EXPECT_TRUE(a.closedWithin(30000ms));
    open.clear();
}

TEST(NetCore, UdpReceivesAndBroadcasts) {
    std::mutex m;
    std::vector<std::pair<std::string, std::uint32_t>> got;
    UdpSocket rx;
    UdpOptions bound;
    bound.port = 0;
    ASSERT_FALSE(rx.open(bound, [&](const Datagram& d) {
        std::lock_guard<std::mutex> g(m);
        got.push_back({std::string(d.data), d.fromIPv4});
    }));
    ASSERT_GT(rx.localPort(), 0);
    UdpSocket tx;
    UdpOptions broadcast;
    broadcast.broadcast = true;
    ASSERT_FALSE(tx.open(broadcast));
    EXPECT_EQ(tx.sendTo("one", 3, "127.0.0.1", rx.localPort()), 3);
    // The private namespace's LAN broadcast address loops back here; outside it, loopback only.
    const bool lan = std::getenv("TAMSEL_IN_NETNS") != nullptr;
    if (lan) {
        EXPECT_EQ(tx.sendTo("two", 3, "10.99.0.255", rx.localPort()), 3);
    }
    EXPECT_EQ(tx.sendTo("x", 1, "not an address", rx.localPort()), -EINVAL);
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> g(m);
        return got.size() == (lan ? 2u : 1u);
    }));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(got[0].first, "one");
        EXPECT_EQ(got[0].second, 0x7F000001u);
    }
    // A port in use, unless shared.
    UdpSocket taken;
    bound.port = rx.localPort();
    EXPECT_EQ(taken.open(bound).value(), EADDRINUSE);
    rx.close();
    EXPECT_FALSE(rx.isOpen());
    EXPECT_EQ(tx.sendTo("late", 4, "127.0.0.1", 9), 4);  // nobody listens: still sent
}

TEST(NetCore, TimerFiresOnceReplacesAndCancels) {
    Timer timer;
    std::atomic<int> fired{0}, which{0};
    const auto start = Clock::now();
    timer.start(50ms, [&] {
        which = 1;
        ++fired;
    });
    timer.start(80ms, [&] {  // replaces the first
        which = 2;
        ++fired;
    });
    ASSERT_TRUE(waitFor([&] { return fired == 1; }));
    EXPECT_GE(Clock::now() - start, 80ms);
    EXPECT_EQ(which, 2);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fired, 1);

    // Re-armed from its own callback (which checks its owner's stop first), and stopped by cancel.
    std::atomic<int> ticks{0};
    std::atomic<bool> stopping{false};
    std::function<void()> tick = [&] {
        if (stopping) return;
        ++ticks;
        timer.start(5ms, tick);
    };
    timer.start(5ms, tick);
    ASSERT_TRUE(waitFor([&] { return ticks >= 3; }));
    stopping = true;
    timer.cancel();
    const int after = ticks;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks, after);

    // cancel() waits for a callback that is running.
    std::atomic<bool> inside{false}, finished{false};
    timer.start(1ms, [&] {
        inside = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));
    timer.cancel();
    EXPECT_TRUE(finished);
}
