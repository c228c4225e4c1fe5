#include "cam/link/LinkService.h"

#include "cam/camera/CameraHost.h"
#include "cam/link/Announcement.h"
#include "cam/link/CamShared.h"
#include "cam/log/CamLog.h"  // the program's version text, for the announcement
#include "common/Helpers.h"
#include "common/JobPool.h"
#include "common/NetAdapters.h"
#include "common/Waiter.h"
#include "common/net/NetCore.h"
#include "platform/Paths.h"

#include <QHostInfo>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tamsel::cam {

namespace net = tamsel::net;

namespace {

// How often the announcement is considered (it goes out every few seconds, or at once when
// the camera changes).
constexpr net::Millis kAnnounceCheck{250};

}  // namespace

// Every piece of session work (which may call the camera and so block) runs on the core's
// workers, one job at a time and in order: the link is served as by one thread, and a new peer's
// start never overtakes the end of the last one.
class SerialWork {
public:
    explicit SerialWork(net::Core& core) : core_(core) {}

    void push(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (running_) return;
        running_ = true;
        core_.offload([this] { drain(); });
    }
    // Returns once every job pushed so far has run.
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !running_ && jobs_.empty(); });
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    running_ = false;
                    idle_.notify_all();
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    net::Core& core_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};

// One connected peer: its session, and the bytes read but not yet handled.
struct Peer {
    Peer(LinkContext& ctx, const net::ConnectionPtr& c)
        : conn(c), address(c->peerIPv4()), session(ctx, [w = std::weak_ptr<net::Connection>(c)](QByteArray bytes) {
              if (auto conn = w.lock()) conn->send(std::string(bytes.constData(), std::size_t(bytes.size())));
          }) {}
    std::weak_ptr<net::Connection> conn;
    std::uint32_t address = 0;
    LinkSession session;
    // Start of the handshake allowance.
    qint64 openedMs = 0;
    // Session work only: closed() has run; the peer waits, unread and untimed, for the place.
    bool ended = false;
    bool held = false;
    std::mutex pendingMutex;
    QByteArray pending;
};

struct LinkService::Impl : std::enable_shared_from_this<LinkService::Impl> {
    Impl(LinkContext& c, QList<QHostAddress> b)
        : ctx(c),
          broadcasts(std::move(b)),
          core(net::Core::shared()),
          work(core),
          retry(core),
          announceTimer(core),
          udp(core) {}

    LinkContext& ctx;
    QList<QHostAddress> broadcasts;
    net::Core& core;
    SerialWork work;
    std::unique_ptr<net::TcpListener> listener;
    net::Timer retry;
    net::Timer announceTimer;
    net::UdpSocket udp;
    AnnounceSchedule schedule;
    std::optional<QString> computerName;

    std::mutex stopMutex;  // one stop at a time
    std::mutex mutex;      // the fields below
    // The peer that holds the place, and the peers still shaking hands (oldest first).
    std::shared_ptr<Peer> current;
    std::deque<std::shared_ptr<Peer>> pendingPeers;
    bool stopping = false;
    bool stopped = false;
    bool listenFailureShown = false;
    // The live-view pause between frames; a stop ends it at once.
    Waiter pauseWait;

    void start();
    void tryListen();
    void announceTick();
    void stop();
    bool stopRequested();

    // The place: a new peer joins the pending ones (returning those let go to bound them); the
    // first through the handshake claims the place.
    std::vector<std::shared_ptr<Peer>> admit(const std::shared_ptr<Peer>& peer);
    LinkPlace placeFor(const std::shared_ptr<Peer>& peer);
    bool placeFree();
    void released(const std::shared_ptr<Peer>& peer);

    // Session work, on the serial worker.
    void process(const std::shared_ptr<Peer>& peer);
    void sendQueued(const std::shared_ptr<Peer>& peer);
    void updateLimits(const std::shared_ptr<Peer>& peer, const net::ConnectionPtr& conn);
    void end(const std::shared_ptr<Peer>& peer, const QString& why);
};

namespace {

class LinkHandler : public net::ConnectionHandler {
public:
    explicit LinkHandler(std::shared_ptr<LinkService::Impl> link) : link_(std::move(link)) {}

    void onOpen(net::Connection& c) override {
        peer_ = std::make_shared<Peer>(link_->ctx, c.shared());
        peer_->openedMs = link_->ctx.nowMs();
        peer_->session.setPlace(link_->placeFor(peer_));
        for (const auto& gone : link_->admit(peer_))
            if (auto conn = gone->conn.lock()) conn->abort();
        c.pauseReading();
        auto link = link_;
        auto peer = peer_;
        link_->work.push([link, peer] {
            peer->session.opened();
            link->process(peer);
        });
    }

    void onData(net::Connection& c, std::string_view bytes) override {
        {
            std::lock_guard lock(peer_->pendingMutex);
            peer_->pending.append(bytes.data(), qsizetype(bytes.size()));
        }
        c.pauseReading();
        auto link = link_;
        auto peer = peer_;
        link_->work.push([link, peer] { link->process(peer); });
    }

    void onIdle(net::Connection& c) override {
        // Silence: before the handshake or in the middle of a frame or payload it ends the link.
        auto link = link_;
        auto peer = peer_;
        link_->work.push([link, peer] {
            if (peer->ended || peer->held) return;
            if (!peer->session.authorised())
                link->end(peer, QStringLiteral("no handshake in time"));
            else if (!peer->session.idle())
                link->end(peer, QStringLiteral("read timed out"));
        });
    }

    void onClosed(net::Connection&) override {
        auto link = link_;
        auto peer = peer_;
        link_->work.push([link, peer] {
            if (!peer->ended) {
                peer->ended = true;
                peer->session.closed();
            }
            link->released(peer);
        });
    }

private:
    std::shared_ptr<LinkService::Impl> link_;
    std::shared_ptr<Peer> peer_;
};

}  // namespace

void LinkService::Impl::end(const std::shared_ptr<Peer>& peer, const QString& why) {
    ctx.logs.traceDebug(QStringLiteral("Link closed: ") + why);
    if (auto conn = peer->conn.lock()) conn->abort();
}

std::vector<std::shared_ptr<Peer>> LinkService::Impl::admit(const std::shared_ptr<Peer>& peer) {
    std::vector<std::shared_ptr<Peer>> letGo;
    std::lock_guard lock(mutex);
    auto countOf = [&](std::uint32_t address) {
        return std::count_if(pendingPeers.begin(), pendingPeers.end(),
                             [&](const auto& p) { return p->address == address; });
    };
    auto letGoOldestOf = [&](std::uint32_t address) {
        const auto it = std::find_if(pendingPeers.begin(), pendingPeers.end(),
                                     [&](const auto& p) { return p->address == address; });
        if (it == pendingPeers.end()) return;
        letGo.push_back(*it);
        pendingPeers.erase(it);
    };
    // A host that opens connection after connection only ever pushes out its own.
    if (countOf(peer->address) >= std::max(1, ctx.config.maxPendingPerAddress)) {
        letGoOldestOf(peer->address);
    } else if (qsizetype(pendingPeers.size()) >= std::max(1, ctx.config.maxPendingPeers)) {
        std::uint32_t busiest = pendingPeers.front()->address;
        qsizetype most = 0;
        for (const auto& p : pendingPeers) {
            const qsizetype n = countOf(p->address);
            if (n > most) {
                most = n;
                busiest = p->address;
            }
        }
        letGoOldestOf(busiest);
    }
    pendingPeers.push_back(peer);
    return letGo;
}

LinkPlace LinkService::Impl::placeFor(const std::shared_ptr<Peer>& peer) {
    LinkPlace place;
    std::weak_ptr<Impl> w = shared_from_this();
    place.isFree = [w] {
        auto link = w.lock();
        return link && link->placeFree();
    };
    place.claim = [w, p = std::weak_ptr<Peer>(peer)] {
        auto link = w.lock();
        auto peer = p.lock();
        if (!link || !peer) return false;
        std::lock_guard lock(link->mutex);
        if (link->current || link->stopping) return false;
        link->current = peer;
        std::erase(link->pendingPeers, peer);
        return true;
    };
    return place;
}

bool LinkService::Impl::placeFree() {
    std::lock_guard lock(mutex);
    return !current;
}

bool LinkService::Impl::stopRequested() {
    std::lock_guard lock(mutex);
    return stopping;
}

void LinkService::Impl::released(const std::shared_ptr<Peer>& peer) {
    std::vector<std::shared_ptr<Peer>> waiting;
    {
        std::lock_guard lock(mutex);
        std::erase(pendingPeers, peer);
        if (current != peer) return;
        current.reset();
        waiting.assign(pendingPeers.begin(), pendingPeers.end());
    }
    // The place is free: the peers that waited for it go on, each with a whole allowance.
    for (const auto& p : waiting) {
        if (!p->held) continue;
        auto self = shared_from_this();
        work.push([self, p] { self->process(p); });
    }
}

void LinkService::Impl::updateLimits(const std::shared_ptr<Peer>& peer, const net::ConnectionPtr& conn) {
    net::ConnectionLimits limits = conn->limits();
    const LinkSession& s = peer->session;
    if (peer->held) {
        limits.idle = net::Millis(0);  // its allowance starts once the place is free
    } else if (!s.authorised()) {
        const qint64 left = ctx.config.handshakeTimeoutMs - (ctx.nowMs() - peer->openedMs);
        limits.idle = net::Millis(std::max<qint64>(1, left));
    } else if (!s.idle()) {
        limits.idle = net::Millis(ctx.config.readTimeoutMs);
    } else {
        limits.idle = net::Millis(0);  // an iPad may stay quiet between commands
    }
    conn->setLimits(limits);
}

void LinkService::Impl::process(const std::shared_ptr<Peer>& peer) {
    if (peer->ended) return;
    auto conn = peer->conn.lock();
    if (!conn || !conn->isOpen()) return;
    LinkSession& s = peer->session;
    if (!s.linked() && !placeFree()) {
        // Another iPad is served: this peer waits, its bytes unread, until the place is free.
        peer->held = true;
        updateLimits(peer, conn);
        return;
    }
    if (peer->held) {
        peer->held = false;
        peer->openedMs = ctx.nowMs();
    }
    for (;;) {
        QByteArray bytes;
        {
            std::lock_guard lock(peer->pendingMutex);
            bytes.swap(peer->pending);
        }
        if (bytes.isEmpty()) break;
        std::size_t at = 0;
        while (at < std::size_t(bytes.size()) && !s.closeRequested()) {
            // Requests of a peer that has gone, or of a link that is ending, are dropped.
            if (!conn->isOpen() || stopRequested()) return;
            at += s.feed(bytes.constData() + at, std::size_t(bytes.size()) - at);
            if (s.prefetchDue()) {
                // The live-view pause, then the next frame; the iPad's next request waits for it.
                const qint64 wait = s.prefetchAtMs() - ctx.nowMs();
                if (wait > 0) pauseWait.waitFor(int(wait));
                s.runPrefetch();
            }
        }
    }
    if (s.closeRequested()) {
        end(peer, s.closeReason());
        return;
    }
    if (!s.authorised() && ctx.nowMs() - peer->openedMs > ctx.config.handshakeTimeoutMs) {
        end(peer, QStringLiteral("no handshake in time"));
        return;
    }
    s.SendQueuedCommand();
    updateLimits(peer, conn);
    conn->resumeReading();
}

void LinkService::Impl::sendQueued(const std::shared_ptr<Peer>& peer) {
    if (peer->ended) return;
    {
        // Bytes waiting to be handled come first; the command follows them.
        std::lock_guard lock(peer->pendingMutex);
        if (!peer->pending.isEmpty()) return;
    }
    peer->session.SendQueuedCommand();
}

void LinkService::Impl::start() {
    ctx.shared->setThreadAlive(true);
    ctx.display->setLinkStatus(QStringLiteral("Initialising..."));
    const QString name = QHostInfo::localHostName();
    if (!name.isEmpty() && name.size() <= 1023) computerName = name;
    auto self = shared_from_this();
    ctx.shared->setCommandQueuedHook([w = std::weak_ptr<Impl>(self)] {
        auto link = w.lock();
        if (!link) return;
        std::shared_ptr<Peer> peer;
        {
            std::lock_guard lock(link->mutex);
            peer = link->current;
        }
        if (peer) link->work.push([link, peer] { link->sendQueued(peer); });
    });
    listener = std::make_unique<net::TcpListener>(
        [w = std::weak_ptr<Impl>(self)](net::Connection&) -> std::unique_ptr<net::ConnectionHandler> {
            auto link = w.lock();
            if (!link) return nullptr;
            return std::make_unique<LinkHandler>(link);
        },
        core);
    tryListen();
}

void LinkService::Impl::tryListen() {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
    }
    net::ListenOptions o;
    o.address = ctx.config.listenAddress.toStdString();
    o.port = ctx.config.tcpPort;
    o.backlog = 25;
    // One iPad at a time and the peers shaking hands beside it (those let go to bound them may
    // still be ending); beyond that the next waits in the backlog.
    o.maxConnections = 1 + 2 * std::max(1, ctx.config.maxPendingPeers);
    o.whenFull = net::ListenOptions::WhenFull::Wait;
    o.limits.idle = net::Millis(ctx.config.handshakeTimeoutMs);
    if (const std::error_code e = listener->listen(o)) {
        bool first = false;
        {
            std::lock_guard lock(mutex);
            first = !listenFailureShown;
            listenFailureShown = true;
        }
        const QString text = QStringLiteral("Unable to listen on TCP port %1: %2\nTrying again every second...")
                                 .arg(ctx.config.tcpPort)
                                 .arg(QString::fromStdString(e.message()));
        ctx.display->setLinkStatus(text);
        if (first) ctx.logs.writeLog(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        auto self = shared_from_this();
        retry.start(net::Millis(ctx.config.listenRetryMs), [self] { self->tryListen(); });
        return;
    }
    // The broadcast socket; without it the link still serves, it only cannot be found.
    net::UdpOptions udpOptions;
    udpOptions.broadcast = true;
    const std::error_code u = udp.open(udpOptions);
    if (u) {
        const QString text = QStringLiteral("Unable to initialise broadcast socket, errno=%1").arg(u.value());
        ctx.display->setLinkStatus(text);
        ctx.logs.writeLog(text);
    } else {
        ctx.display->setLinkStatus(kLinkWaitingText);
        announceTick();
    }
}

void LinkService::Impl::announceTick() {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
    }
    const CameraSnapshot cam = ctx.camera->snapshot();
    if (schedule.due(ctx.nowMs(), cam.model)) {
        AnnouncementInput in;
        in.versionText = programVersionText();
        in.buildDate = GetBuildDate();
        in.computerName = computerName;
        in.port = ctx.config.tcpPort;
        in.nowSecs = ctx.nowSecs();
        in.word = ctx.config.announceWord;
        in.suffix = ctx.config.announceSuffix;
        if (ctx.shared->authorised()) in.connectedTo = ctx.shared->deviceId();
        if (cam.connected) in.camera = AnnouncementInput::Camera{cam.model, cam.serial, cam.artist};
        const QByteArray datagram = BuildAnnouncement(in);
        for (const QHostAddress& target : broadcastTargets(broadcasts))
            udp.sendTo(datagram.constData(), std::size_t(datagram.size()), target.toString().toStdString(),
                       ctx.config.udpPort);
    }
    auto self = shared_from_this();
    announceTimer.start(kAnnounceCheck, [self] { self->announceTick(); });
}

void LinkService::Impl::stop() {
    std::lock_guard stopLock(stopMutex);
    {
        std::lock_guard lock(mutex);
        if (stopped) return;
        stopping = true;
    }
    pauseWait.stop();
    ctx.shared->setCommandQueuedHook({});
    retry.cancel();
    announceTimer.cancel();
    if (listener) listener->stop(true, net::Millis(5000));
    // The closed peer's last work (live view off) runs before the link counts as ended.
    work.waitIdle();
    udp.close();
    listener.reset();
    {
        std::lock_guard lock(mutex);
        stopped = true;
        current.reset();
        pendingPeers.clear();
    }
    ctx.shared->setThreadAlive(false);
}

LinkService::LinkService(LinkContext& context, QList<QHostAddress> broadcastList)
    : d_(std::make_shared<Impl>(context, std::move(broadcastList))) {}

LinkService::~LinkService() { stop(); }

void LinkService::start() { d_->start(); }

void LinkService::requestStop() {
    {
        std::lock_guard lock(d_->mutex);
        if (d_->stopping) return;
        d_->stopping = true;
    }
    d_->pauseWait.stop();
    // Stopping waits for the peer's end; it runs as a blocking job beside the window, which
    // checks the flag. The job co-owns what it stops.
    runBlockingJob([d = d_] { d->stop(); });
}

void LinkService::stop() {
    {
        std::lock_guard lock(d_->mutex);
        d_->stopping = true;
    }
    d_->stop();
}

int LinkService::boundPort() const { return d_->listener ? d_->listener->port() : 0; }

}  // namespace tamsel::cam
