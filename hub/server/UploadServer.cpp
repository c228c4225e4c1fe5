#include "hub/server/UploadServer.h"

#include "hub/server/RequestReader.h"
#include "hub/server/UploadStore.h"

#include <QHostAddress>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tamsel::hub {

namespace {

// Sends everything, waiting at most timeoutMs in all; false when the peer does not take it.
bool sendAll(int fd, const char* p, std::size_t n, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= std::size_t(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, int(std::min<long long>(left.count(), 100)));
    }
    return true;
}

}  // namespace

struct UploadServer::Impl : std::enable_shared_from_this<UploadServer::Impl> {
    explicit Impl(HubSink s) : sink(std::move(s)) {}

    struct Conn {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    HubSink sink;
    mutable std::mutex m;
    mutable std::condition_variable cv;
    UploadServerConfig cfg;
    quint64 cfgGeneration = 0;     // raised by setConfig
    quint64 bindGeneration = 0;    // the generation of the last bind attempt
    bool bindTried = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<int> boundPort{0};
    std::atomic<int> live{0};
    std::thread listener;
    int wake[2] = {-1, -1};
    std::list<std::unique_ptr<Conn>> conns;  // touched by the listener and by stop() after it ended

    void log(const QString& t) {
        if (sink.logMessage) sink.logMessage(t);
    }

    void listen();
    void serve(int fd, quint32 peer, UploadServerConfig c);
    void reap(bool all);
};

UploadServer::UploadServer(HubSink sink) : d(std::make_shared<Impl>(std::move(sink))) {}

UploadServer::~UploadServer() {
    stop();
}

void UploadServer::start(const UploadServerConfig& cfg) {
    std::lock_guard<std::mutex> g(d->m);
    if (d->listener.joinable()) return;
    d->cfg = cfg;
    ++d->cfgGeneration;
    d->stopping = false;
    if (::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0) d->wake[0] = d->wake[1] = -1;
    d->running = true;
    d->listener = std::thread([impl = d.get()] { impl->listen(); });
}

void UploadServer::setConfig(const UploadServerConfig& cfg) {
    {
        std::lock_guard<std::mutex> g(d->m);
        const bool rebind = cfg.port != d->cfg.port || cfg.bindAddress != d->cfg.bindAddress;
        d->cfg = cfg;
        if (rebind) {
            ++d->cfgGeneration;
            d->bindTried = false;
        }
    }
    if (d->wake[1] >= 0) (void)!::write(d->wake[1], "c", 1);
}

UploadServerConfig UploadServer::config() const {
    std::lock_guard<std::mutex> g(d->m);
    return d->cfg;
}

void UploadServer::stop() {
    if (!d->listener.joinable()) return;
    d->stopping = true;
    if (d->wake[1] >= 0) (void)!::write(d->wake[1], "s", 1);
    d->listener.join();
    d->reap(true);
    for (int& fd : d->wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    d->running = false;
}

bool UploadServer::listening() const {
    return d->running;
}

int UploadServer::boundPort() const {
    return d->boundPort;
}

int UploadServer::liveConnections() const {
    return d->live;
}

bool UploadServer::waitBound(int timeoutMs) const {
    std::unique_lock<std::mutex> g(d->m);
    d->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return d->bindTried; });
    return d->boundPort != 0;
}

void UploadServer::Impl::reap(bool all) {
    for (auto it = conns.begin(); it != conns.end();) {
        if (all || (*it)->done) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = conns.erase(it);
        } else {
            ++it;
        }
    }
}

void UploadServer::Impl::listen() {
    int lfd = -1;
    quint64 attempted = 0;
    bool attemptedOnce = false;
    while (!stopping) {
        UploadServerConfig c;
        quint64 gen;
        {
            std::lock_guard<std::mutex> g(m);
            c = cfg;
            gen = cfgGeneration;
        }
        if (!attemptedOnce || gen != attempted) {
            attemptedOnce = true;
            attempted = gen;
            if (lfd >= 0) ::close(lfd);
            lfd = -1;
            boundPort = 0;
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            int err = fd < 0 ? errno : 0;
            if (fd >= 0) {
                const int one = 1;
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(quint16(c.port));
                a.sin_addr.s_addr = htonl(INADDR_ANY);
                if (!c.bindAddress.isEmpty()) {
                    const QHostAddress h(c.bindAddress);
                    a.sin_addr.s_addr = htonl(h.toIPv4Address());
                }
                if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 25) != 0) {
                    err = errno;
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd < 0) {
                if (err == EADDRINUSE)
                    log(QStringLiteral("Error setting up sync socket on port %1: WSAEADDRINUSE - address in use")
                            .arg(c.port));
                else if (err != 0)
                    log(QStringLiteral("Error setting up sync socket on port %1: SocketError: ").arg(c.port) +
                        QString::fromLocal8Bit(std::strerror(err)));
                else
                    log(QStringLiteral("Error connecting to sync port"));
            } else {
                sockaddr_in b{};
                socklen_t bl = sizeof b;
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&b), &bl);
                boundPort = ntohs(b.sin_port);
                lfd = fd;
            }
            {
                std::lock_guard<std::mutex> g(m);
                bindTried = true;
            }
            cv.notify_all();
        }

        pollfd p[2] = {{wake[0], POLLIN, 0}, {lfd, POLLIN, 0}};
        ::poll(p, lfd >= 0 ? 2 : 1, 500);
        if (p[0].revents & POLLIN) {
            char buf[64];
            while (::read(wake[0], buf, sizeof buf) > 0) {
            }
        }
        if (stopping) break;
        if (lfd >= 0 && (p[1].revents & POLLIN)) {
            for (;;) {
                sockaddr_in peer{};
                socklen_t pl = sizeof peer;
                const int cfd = ::accept4(lfd, reinterpret_cast<sockaddr*>(&peer), &pl, SOCK_CLOEXEC);
                if (cfd < 0) break;
                UploadServerConfig cc;
                {
                    std::lock_guard<std::mutex> g(m);
                    cc = cfg;
                }
                if (live >= cc.maxConnections) {
                    // A flood of connections must not take every thread and all memory.
                    ::close(cfd);
                    continue;
                }
                const int one = 1;
                ::setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto conn = std::make_unique<Conn>();
                Conn* raw = conn.get();
                ++live;
                try {
                    conn->thread = std::thread([this, raw, cfd, addr = ntohl(peer.sin_addr.s_addr), cc] {
                        serve(cfd, addr, cc);
                        --live;
                        raw->done = true;
                    });
                    conns.push_back(std::move(conn));
                } catch (...) {
                    --live;
                    ::close(cfd);
                }
            }
        }
        reap(false);
    }
    if (lfd >= 0) ::close(lfd);
    boundPort = 0;
}

void UploadServer::Impl::serve(int fd, quint32 peer, UploadServerConfig c) {
    QString error;
    bool http = false;
    try {
        RequestReader r(c.maxMessageBytes);
        int idle = 0;
        bool eof = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.maxRequestSeconds);
        constexpr std::size_t kRead = 256 * 1024;  // what one read takes: decoded while in the cache
        while (r.state() == RequestReader::State::NeedMore) {
            if (stopping) break;
            pollfd pfd{fd, POLLIN, 0};
            const int pr = eof ? 0 : ::poll(&pfd, 1, c.idleReadMs);
            bool gotData = false;
            if (pr > 0) {
                std::size_t room = 0;
                char* w = r.writeSpace(kRead, &room);
                const ssize_t n = ::recv(fd, w, room, MSG_DONTWAIT);
                if (n > 0) {
                    gotData = true;
                    idle = 0;
                    r.commit(std::size_t(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    eof = true;  // nothing more can come: judge what is there
                }
            }
            if (gotData) {
                // A peer that trickles bytes must not hold a connection for ever.
                if (r.state() == RequestReader::State::NeedMore && std::chrono::steady_clock::now() > deadline) break;
                continue;
            }
            if (pr == 0 || eof) {
                ++idle;
                if (idle > c.maxIdleReads) break;
                r.onIdle(eof);
                if (eof && r.state() == RequestReader::State::NeedMore) break;
            }
        }
        http = r.isHttp();
        if (stopping && r.state() == RequestReader::State::NeedMore) {
            ::close(fd);
            return;
        }
        switch (r.state()) {
        case RequestReader::State::NeedMore:
            error = r.incompleteError();
            break;
        case RequestReader::State::Failed:
            error = r.error();
            break;
        case RequestReader::State::Complete:
            if (r.kind() == RequestReader::Kind::File) {
                error = storeUploadedFile(r.file(), c, sink);
            } else if (r.kind() == RequestReader::Kind::Status && r.isHttp()) {
                const auto status = parseStatusJson(r.statusText());
                if (!status) {
                    error = QString::fromLatin1(msgtext::kStatusInvalid);
                } else if (sink.statusReceived) {
                    sink.statusReceived(peer, *status);
                }
            } else if (r.kind() == RequestReader::Kind::Status) {
                error = QString::fromLatin1(msgtext::kStatusInvalid);
            } else {
                error = QString::fromLatin1(msgtext::kUnknown) + r.kindText();
            }
            break;
        }
    } catch (...) {
        error = QString::fromLatin1(msgtext::kUnexpected);
    }

    if (!error.isEmpty()) log(error);
    QByteArray reply;
    if (http) {
        reply = buildHttpReply(error, error.isEmpty() ? 200 : 400);
    } else {
        reply = (error.isEmpty() ? QStringLiteral("OK") : error).toUtf8();
        reply.append('\0');
    }
    sendAll(fd, reply.constData(), std::size_t(reply.size()), 2000);
    // Close gracefully: our side first, then a short wait for the peer so that unread bytes of
    // an oversized request do not reset the connection before the reply is read.
    ::shutdown(fd, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    char sink_[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, int(left)) <= 0) break;
        if (::recv(fd, sink_, sizeof sink_, MSG_DONTWAIT) <= 0) break;
    }
    ::close(fd);
}

}  // namespace tamsel::hub
