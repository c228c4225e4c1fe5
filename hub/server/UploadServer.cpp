#include "hub/server/UploadServer.h"

#include "common/JobPool.h"
#include "common/net/NetCore.h"
#include "hub/server/RequestReader.h"
#include "hub/server/UploadStore.h"
#include "platform/AtomicWrite.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <unordered_map>

namespace tamsel::hub {

namespace {

using namespace std::chrono_literals;

// The room a request starts with; it doubles whenever it is full.
constexpr std::size_t kFirstRoom = 4 * 1024;
// What one read takes: decoded while it is in the cache.
constexpr std::size_t kRead = 256 * 1024;

class UploadSession;

}  // namespace

struct UploadServer::Impl : std::enable_shared_from_this<UploadServer::Impl> {
    explicit Impl(HubSink s) : sink(std::move(s)), budget(UploadServerConfig().memoryBudgetBytes) {}

    HubSink sink;
    mutable std::mutex m;
    UploadServerConfig cfg;
    bool running = false;
    bool stopping = false;
    int bound = 0;
    std::unique_ptr<net::TcpListener> listener;
    net::MemoryBudget budget;
    // Sessions still reading, so that stop() can end them; stores under way, so that stop()
    // waits for them.
    std::unordered_map<UploadSession*, std::weak_ptr<net::Connection>> sessions;
    int storing = 0;
    std::condition_variable idle;
    // Removes what uploads of an earlier run left under temporary names, beside the serving: a
    // job on the blocking-job pool. stop() ends the sweep under way and waits for it; a sweep not
    // begun by then does nothing.
    std::shared_ptr<std::atomic<bool>> sweepWanted;
    int sweeping = 0;  // sweeps running; idle is notified when one ends

    void log(const QString& t) {
        if (sink.logMessage) sink.logMessage(t);
    }
    bool isStopping() {
        std::lock_guard<std::mutex> g(m);
        return stopping;
    }
    void bind(const UploadServerConfig& c);
};

namespace {

net::ConnectionLimits limitsOf(const UploadServerConfig& c) {
    net::ConnectionLimits l;
    l.idle = std::chrono::milliseconds(std::max(1, c.idleReadMs));
    l.sendIdle = 2000ms;  // the reply
    l.minBytesPerSecond = std::max(0, c.minBytesPerSecond);
    l.rateWindow = std::chrono::milliseconds(std::max<qint64>(1, qint64(c.rateWindowSeconds) * 1000));
    return l;
}

// One connection: reads one request as it arrives (straight into the reader's buffer), stores
// the file on the worker pool, answers and closes.
class UploadSession : public net::ConnectionHandler {
public:
    UploadSession(std::shared_ptr<UploadServer::Impl> server, UploadServerConfig cfg)
        : server_(std::move(server)),
          cfg_(std::move(cfg)),
          reader_(std::make_shared<RequestReader>(cfg_.maxMessageBytes)) {}

    ~UploadSession() override {
        if (waiting_) server_->budget.withdraw(conn_);
        reader_.reset();
        if (held_ > 0) server_->budget.release(held_);
        std::lock_guard<std::mutex> g(server_->m);
        server_->sessions.erase(this);
        server_->idle.notify_all();
    }

    bool reading() const { return !done_; }

    void onOpen(net::Connection& c) override {
        conn_ = &c;
        {
            std::lock_guard<std::mutex> g(server_->m);
            server_->sessions.emplace(this, c.shared());
        }
        reader_->setRoom(0);
        askRoom(c, kFirstRoom);
    }

    // Every byte is read straight into the reader's buffer, within the room the request holds.
    std::span<char> readSpace(net::Connection& c) override {
        if (done_) return {};
        if (reader_->roomLeft() == 0 && !askRoom(c, reader_->nextRoom())) return {};  // reading paused
        std::size_t got = 0;
        char* p = reader_->writeSpace(kRead, &got);
        space_ = {p, got};
        return space_;
    }

    void onData(net::Connection& c, std::string_view bytes) override {
        if (done_) return;
        if (bytes.data() == space_.data())
            reader_->commit(bytes.size());
        else
            reader_->feed(bytes);  // not reached: every read goes to readSpace
        space_ = {};
        if (idleReads_ > 0) {
            idleReads_ = 0;
            c.setLimits(limitsOf(cfg_));
        }
        // A bare JSON object that has closed is judged at the next quiet read (or when the peer
        // closes), so that its answer does not depend on how its bytes were split.
        if (reader_->state() != RequestReader::State::NeedMore && !reader_->awaitingQuiet()) return finish(c);
    }

    // One read that brought nothing for idleReadMs. The request is judged at the first; more
    // idle reads in a row change nothing until bytes come, so the rest are waited for at once.
    void onIdle(net::Connection& c) override {
        if (done_) return;
        if (idleReads_ == 0) {
            idleReads_ = 1;
            reader_->onIdle(false);
            if (reader_->state() != RequestReader::State::NeedMore) return finish(c);
            // While other requests wait for memory, one that has gone quiet gives its room up
            // at once instead of holding it through the whole silence allowed.
            if (server_->budget.waiting() > 0) return finish(c);
            if (cfg_.maxIdleReads >= 1) {
                net::ConnectionLimits l = limitsOf(cfg_);
                l.idle = std::chrono::milliseconds(std::max(1, cfg_.idleReadMs)) * cfg_.maxIdleReads;
                c.setLimits(l);
                return;
            }
        }
        idleReads_ = cfg_.maxIdleReads + 1;
        finish(c);
    }

    void onPeerClosed(net::Connection& c) override {
        if (done_) return;
        reader_->onIdle(true);  // nothing more can come: judge what is there
        finish(c);
    }

    void onTooSlow(net::Connection& c, bool readingSide) override {
        if (done_ && !readingSide) return c.abort();
        if (done_) return;
        finish(c);  // answered as incomplete
    }

private:
    // Asks the memory budget for what a room of `room` bytes may hold (RequestReader::
    // memoryFor) beyond what the request holds. True when granted at once; otherwise reading
    // is paused until it is granted, for at most the silence allowed, after which the request
    // is answered as it stands.
    bool askRoom(net::Connection& c, std::size_t room) {
        const std::size_t want = RequestReader::memoryFor(room);
        const std::size_t more = want > held_ ? want - held_ : 0;
        auto granted = [this, room, more] {
            waiting_ = false;
            if (waitTimer_) waitTimer_->cancelSoon();
            held_ += more;
            if (reader_) reader_->setRoom(room);
        };
        // Evicted: every request holding room waits to grow, and this one holds least.
        auto evicted = [this] {
            if (!waiting_ || done_) return;
            waiting_ = false;
            finish(*conn_);
        };
        if (server_->budget.admit(c.shared(), more, granted, held_, evicted)) {
            held_ += more;
            reader_->setRoom(room);
            return true;
        }
        waiting_ = true;
        startWaitLimit(c);
        return false;
    }

    void startWaitLimit(net::Connection& c) {
        const auto allowed = std::chrono::milliseconds(std::max(1, cfg_.idleReadMs)) * std::max(1, cfg_.maxIdleReads);
        if (!waitTimer_) waitTimer_ = std::make_shared<WaitTimer>();
        std::weak_ptr<net::Connection> weak = c.shared();
        waitTimer_->start(allowed, [weak] {
            auto conn = weak.lock();
            if (!conn) return;
            conn->post([conn] {
                auto* s = static_cast<UploadSession*>(conn->handler());
                if (s) s->waitedTooLong(*conn);
            });
        });
    }

    void waitedTooLong(net::Connection& c) {
        if (!waiting_ || done_) return;
        server_->budget.withdraw(&c);
        waiting_ = false;
        finish(c);
    }

    void finish(net::Connection& c) {
        done_ = true;
        c.pauseReading();
        QString error;
        bool http = reader_->isHttp();
        try {
            switch (reader_->state()) {
            case RequestReader::State::NeedMore: error = reader_->incompleteError(); break;
            case RequestReader::State::Failed: error = reader_->error(); break;
            case RequestReader::State::Complete:
                if (reader_->kind() == RequestReader::Kind::File) {
                    store(c);
                    return;
                }
                if (reader_->kind() == RequestReader::Kind::Status && reader_->isHttp()) {
                    const auto status = parseStatusJson(reader_->statusText());
                    if (!status)
                        error = QString::fromLatin1(msgtext::kStatusInvalid);
                    else if (server_->sink.statusReceived)
                        server_->sink.statusReceived(c.peerIPv4(), *status);
                } else if (reader_->kind() == RequestReader::Kind::Status) {
                    error = QString::fromLatin1(msgtext::kStatusInvalid);
                } else {
                    error = QString::fromLatin1(msgtext::kUnknown) + reader_->kindText();
                }
                break;
            }
        } catch (...) {
            error = QString::fromLatin1(msgtext::kUnexpected);
        }
        reply(c, error, http);
    }

    // Storing writes and syncs the file and may run the operator's command: on the worker pool.
    void store(net::Connection& c) {
        {
            std::lock_guard<std::mutex> g(server_->m);
            ++server_->storing;
        }
        auto result = std::make_shared<QString>();
        c.offload(
            [server = server_, reader = reader_, cfg = cfg_, result]() mutable {
                try {
                    *result = storeUploadedFile(reader->file(), cfg, server->sink);
                } catch (...) {
                    *result = QString::fromLatin1(msgtext::kUnexpected);
                }
                reader.reset();  // the request's buffers are the session's alone again
                std::lock_guard<std::mutex> g(server->m);
                --server->storing;
                server->idle.notify_all();
            },
            [this, c = c.shared(), result] { reply(*c, *result, reader_->isHttp()); });
    }

    void reply(net::Connection& c, const QString& error, bool http) {
        if (!error.isEmpty()) server_->log(error);
        QByteArray reply;
        if (http) {
            reply = buildHttpReply(error, error.isEmpty() ? 200 : 400);
        } else {
            reply = (error.isEmpty() ? QStringLiteral("OK") : error).toUtf8();
            reply.append('\0');
        }
        // The request's memory goes back (freed, then given up in the budget) before the reply
        // leaves.
        reader_.reset();
        if (held_ > 0) server_->budget.release(held_);
        held_ = 0;
        c.send(std::string(reply.constData(), std::size_t(reply.size())));
        c.close();
    }

    // The wait limit's timer; its callback only posts to the connection's turn.
    struct WaitTimer {
        net::Timer timer;
        std::atomic<int> generation{0};
        void start(std::chrono::milliseconds after, std::function<void()> fn) {
            const int gen = ++generation;
            timer.start(after, [this, gen, fn = std::move(fn)] {
                if (generation == gen) fn();
            });
        }
        void cancelSoon() { ++generation; }
    };

    std::shared_ptr<UploadServer::Impl> server_;
    UploadServerConfig cfg_;
    net::Connection* conn_ = nullptr;
    std::shared_ptr<WaitTimer> waitTimer_;
    std::shared_ptr<RequestReader> reader_;
    std::span<char> space_;
    int idleReads_ = 0;
    bool done_ = false;
    bool waiting_ = false;
    std::size_t held_ = 0;
};

}  // namespace

void UploadServer::Impl::bind(const UploadServerConfig& c) {
    net::ListenOptions o;
    o.address = c.bindAddress.toStdString();
    o.port = c.port;
    o.limits = limitsOf(c);
    std::weak_ptr<Impl> weak = weak_from_this();
    o.log = [weak](const QString& line) {
        if (auto self = weak.lock()) self->log(line);
    };
    const std::error_code e = listener->listen(o);
    if (!e) {
        std::lock_guard<std::mutex> g(m);
        bound = listener->port();
        return;
    }
    listener->stop(false);
    {
        std::lock_guard<std::mutex> g(m);
        bound = 0;
    }
    const int err = e.value();
    if (err == EADDRINUSE)
        log(QStringLiteral("Error setting up sync socket on port %1: WSAEADDRINUSE - address in use").arg(c.port));
    else if (err != 0)
        log(QStringLiteral("Error setting up sync socket on port %1: SocketError: ").arg(c.port) +
            QString::fromLocal8Bit(std::strerror(err)));
    else
        log(QStringLiteral("Error connecting to sync port"));
}

UploadServer::UploadServer(HubSink sink) : d(std::make_shared<Impl>(std::move(sink))) {}

UploadServer::~UploadServer() { stop(); }

void UploadServer::start(const UploadServerConfig& cfg) {
    {
        std::lock_guard<std::mutex> g(d->m);
        if (d->running) return;
        d->cfg = cfg;
        d->running = true;
        d->stopping = false;
    }
    d->budget.setLimit(std::uint64_t(std::max<qint64>(1, cfg.memoryBudgetBytes)));
    std::weak_ptr<Impl> weak = d;
    d->budget.setLog([weak](const QString& line) {
        if (auto self = weak.lock()) self->log(line);
    });
    d->listener =
        std::make_unique<net::TcpListener>([weak](net::Connection&) -> std::unique_ptr<net::ConnectionHandler> {
            auto self = weak.lock();
            if (!self) return nullptr;
            UploadServerConfig c;
            {
                std::lock_guard<std::mutex> g(self->m);
                if (self->stopping) return nullptr;
                c = self->cfg;
            }
            return std::make_unique<UploadSession>(self, c);
        });
    d->bind(cfg);
    const QString root = downloadsRoot(cfg.downloadDir);
    if (!root.isEmpty()) {
        auto wanted = std::make_shared<std::atomic<bool>>(true);
        {
            std::lock_guard<std::mutex> g(d->m);
            d->sweepWanted = wanted;
        }
        runBlockingJob([weak, root, wanted] {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard<std::mutex> g(self->m);
                if (!*wanted) return;
                ++self->sweeping;
            }
            const int n =
                removeStaleAtomicWriteTemps(QFile::encodeName(root).toStdString(), [&] { return wanted->load(); });
            if (n > 0)
                self->log(QStringLiteral("Removed %1 unfinished files left under temporary names in ").arg(n) + root);
            std::lock_guard<std::mutex> g(self->m);
            --self->sweeping;
            self->idle.notify_all();
        });
    }
}

void UploadServer::setConfig(const UploadServerConfig& cfg) {
    bool rebind;
    {
        std::lock_guard<std::mutex> g(d->m);
        rebind = d->running && !d->stopping && (cfg.port != d->cfg.port || cfg.bindAddress != d->cfg.bindAddress);
        d->cfg = cfg;
    }
    d->budget.setLimit(std::uint64_t(std::max<qint64>(1, cfg.memoryBudgetBytes)));
    if (d->listener) d->listener->setLimits(limitsOf(cfg));
    if (rebind) d->bind(cfg);
}

UploadServerConfig UploadServer::config() const {
    std::lock_guard<std::mutex> g(d->m);
    return d->cfg;
}

void UploadServer::stop() {
    {
        std::lock_guard<std::mutex> g(d->m);
        if (!d->running) return;
        d->stopping = true;
    }
    {
        std::unique_lock<std::mutex> g(d->m);
        if (d->sweepWanted) *d->sweepWanted = false;
        d->idle.wait(g, [&] { return d->sweeping == 0; });
    }
    d->listener->stop(false);
    // Connections still reading end now; those storing a file finish it and answer.
    std::vector<std::shared_ptr<net::Connection>> reading;
    {
        std::lock_guard<std::mutex> g(d->m);
        for (auto& [session, weak] : d->sessions)
            if (auto c = weak.lock()) reading.push_back(std::move(c));
    }
    for (auto& c : reading)
        c->post([c] {
            auto* s = static_cast<UploadSession*>(c->handler());
            if (s && s->reading()) c->abort();
        });
    reading.clear();
    {
        std::unique_lock<std::mutex> g(d->m);
        d->idle.wait_for(g, 10s, [&] { return d->storing == 0; });
    }
    {
        // Their answers go out.
        std::unique_lock<std::mutex> g(d->m);
        d->idle.wait_for(g, 2s, [&] { return d->sessions.empty(); });
    }
    d->listener->stop(true, 5000ms);
    {
        std::unique_lock<std::mutex> g(d->m);
        d->idle.wait_for(g, 5s, [&] { return d->storing == 0 && d->sessions.empty(); });
        d->running = false;
        d->bound = 0;
    }
    d->listener.reset();
}

bool UploadServer::listening() const {
    std::lock_guard<std::mutex> g(d->m);
    return d->running;
}

int UploadServer::boundPort() const {
    std::lock_guard<std::mutex> g(d->m);
    return d->bound;
}

int UploadServer::liveConnections() const {
    std::lock_guard<std::mutex> g(d->m);
    return d->listener ? d->listener->liveConnections() : 0;
}

bool UploadServer::waitBound(int) const { return boundPort() != 0; }

}  // namespace tamsel::hub
