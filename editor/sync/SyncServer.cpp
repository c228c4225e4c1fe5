#include "editor/sync/SyncServer.h"

#include "common/net/HttpReply.h"
#include "common/net/HttpRequest.h"
#include "common/net/NetCore.h"
#include "editor/sync/EditorInstances.h"
#include "editor/sync/FolderManifest.h"
#include "platform/Descriptors.h"
#include "platform/Locked.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

namespace tamsel::editor {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t tickMs() {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Longest wait of one send of a file while nothing moves.
constexpr std::chrono::milliseconds kFileSendIdle{10000};
// Waits for the first line of a request; once it has come, the request ends at the first pause.
constexpr std::chrono::milliseconds kFirstBytesWait{1000};
constexpr std::chrono::milliseconds kAfterLineWait{1};

}  // namespace

struct SyncRoot;

// Everything the listener's connections share. Held by reference count, so a connection that
// outlives the server's owner still works on valid state.
struct SyncServerState {
    mutable std::mutex lock;
    std::condition_variable changed;  // files served

    // The sync state of the main window.
    bool keepRunning = true;
    int syncPort = SyncServer::kDefaultPort;
    QString errorText;
    std::uint64_t retryTime = 0;
    bool runLocalSyncServer = false;
    bool running = false;
    int filesServed = 0;
    QString eventsRoot;
    std::shared_ptr<const SyncRoot> heldRoot;  // the events root held open (see heldRoot())
    QString lanAddress;
    QString programVersion = QStringLiteral("1.0");

    // Our own bookkeeping.
    int boundPort = 0;
    int retryDelayMs = 5000;
    int maxRequestBytes = 16384;
    int minBytesPerSecond = 256;
    int rateWindowSeconds = 60;
    bool confinedOpen = true;
    tamsel::LogSink debugOutput;
    std::function<int()> windowCounter;

    void debug(const QString& text) const {
        tamsel::LogSink sink;
        {
            std::lock_guard<std::mutex> g(lock);
            sink = debugOutput;
        }
        if (sink)
            sink(text);
        else
            qDebug().noquote() << text;
    }
};

namespace {

QString bindErrorText(SyncServerState& st, int err, int port) {
    if (err == EADDRINUSE) {
        std::function<int()> counter;
        {
            std::lock_guard<std::mutex> g(st.lock);
            counter = st.windowCounter;
        }
        const int windows = counter ? counter() : CountEditorWindows();
        if (windows > 1) return QStringLiteral("error, another copy of the Event Editor is running");
        return QStringLiteral("error, socket %1 in use").arg(port);
    }
    return QStringLiteral("error binding to socket %1").arg(port);
}

// ---- one connection -------------------------------------------------------------------------

struct NotFound {
    QString text;
};

// A request's head ends at CR LF CR LF or LF LF; a line feed ends its first line.
// maxHeadBytes 0: no bound.
tamsel::net::HttpHeadRules headRules(std::size_t maxHeadBytes) {
    tamsel::net::HttpHeadRules rules;
    rules.framing = tamsel::net::HttpHeadRules::Framing::CrLfOrLf;
    rules.maxHeadBytes = maxHeadBytes;
    return rules;
}

// The request ends with its header block: a GET sends nothing more, so nothing unread can turn
// the close into a reset and the reply needs no lingering close.
bool endsWithHeader(const QByteArray& buf) { return buf.endsWith("\r\n\r\n") || buf.endsWith("\n\n"); }

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The entry below root whose parts equal those of rel without regard to case, as a path
// relative to root.
std::optional<QString> findInsideNoCase(const QString& root, const QString& rel) {
    QString dir = root;
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return std::nullopt;
    QStringList found;
    for (const QString& part : parts) {
        const QString name = tamsel::findNoCase(dir, part);
        if (name.isEmpty()) return std::nullopt;
        dir += QLatin1Char('/') + name;
        found << name;
    }
    return found.join(QLatin1Char('/'));
}

}  // namespace

// The events root held open, so that a request is looked up beneath it without working out
// the root's real path each time. Made again when the root setting changes or the folder at
// the root's path is another one (moved, replaced, a link re-pointed).
struct SyncRoot {
    QString root;  // as set
    int fd = -1;   // O_PATH | O_DIRECTORY
    dev_t dev = 0;
    ino_t ino = 0;
    std::string real;  // its real path, for the check where openat2 is missing
    ~SyncRoot() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// The held root for `root`, checked against what its path names now; null when the path names
// no folder.
std::shared_ptr<const SyncRoot> heldRoot(SyncServerState& st, const QString& root) {
    std::shared_ptr<const SyncRoot> held;
    {
        std::lock_guard<std::mutex> g(st.lock);
        held = st.heldRoot;
    }
    const QByteArray local = QFile::encodeName(root);
    struct stat sb {};
    if (::stat(local.constData(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return nullptr;
    if (held && held->root == root && held->dev == sb.st_dev && held->ino == sb.st_ino) return held;

    auto made = std::make_shared<SyncRoot>();
    made->root = root;
    made->fd = ::open(local.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (made->fd < 0 || ::fstat(made->fd, &sb) != 0) return nullptr;
    made->dev = sb.st_dev;
    made->ino = sb.st_ino;
    made->real = tamsel::descriptorRealPath(made->fd);
    if (made->real.empty()) return nullptr;
    std::lock_guard<std::mutex> g(st.lock);
    if (st.eventsRoot == root) st.heldRoot = made;
    return made;
}

enum class Named { Checked, Unchecked, Missing };

// A descriptor that only names the file (O_PATH) below the held root: it opens no device or
// pipe and reads nothing, so the file can be checked before anything is opened for reading.
// With openat2 the kernel keeps the lookup beneath the root (Checked). A link on the way that
// is absolute, and a kernel without openat2, take the plain way (Unchecked): the caller then
// checks the file's real path against the root's.
Named openNamed(const SyncRoot& root, bool confined, const QByteArray& rel, int* fd) {
    if (confined) {
        *fd =
            tamsel::openBeneath(root.fd, rel.constData(), O_PATH | O_CLOEXEC, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        if (*fd >= 0) return Named::Checked;
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case ENAMETOOLONG: return Named::Missing;
        default: break;  // ENOSYS, EXDEV (an absolute link, or one leading out), EAGAIN, ELOOP, EPERM, ...
        }
    }
    *fd = ::openat(root.fd, rel.constData(), O_PATH | O_CLOEXEC);
    return *fd < 0 ? Named::Missing : Named::Unchecked;
}

// The file of a request, checked and opened for reading: it lies beneath the events root and
// it is a regular file; only then is it opened (through the checked descriptor, so a name
// swapped meanwhile changes nothing). Throws the 404 reasons.
int openRequestedFile(SyncServerState& st, const QString& root, bool confined, const QString& path, off_t* size,
                      QString* type) {
    if (path.isEmpty() || root.isEmpty()) throw NotFound{QStringLiteral("Not found #2")};
    // The file below the root; either separator; nothing that leaves the root.
    QString rel = path;
    rel.replace('\\', '/');
    while (rel.startsWith('/')) rel.remove(0, 1);
    const std::optional<QString> joined = tamsel::joinInside(root, rel);
    if (!joined) throw NotFound{QStringLiteral("Not found #3: ") + path};
    const QString filePath = *joined;

    const std::shared_ptr<const SyncRoot> held = heldRoot(st, root);
    if (!held) throw NotFound{QStringLiteral("Not found: ") + filePath};
    // joinInside dropped "." parts and empty ones; what follows the root is the lookup.
    QString base = root;
    while (base.size() > 1 && (base.endsWith('/') || base.endsWith('\\'))) base.chop(1);
    QString below = filePath.mid(base.size());
    while (below.startsWith('/')) below.remove(0, 1);
    if (below.isEmpty()) below = QStringLiteral(".");
    int named = -1;
    Named how = openNamed(*held, confined, QFile::encodeName(below), &named);
    if (how == Named::Missing) {
        // Names in settings were written on a system that ignores case: try that too.
        if (const std::optional<QString> other = findInsideNoCase(root, below))
            how = openNamed(*held, confined, QFile::encodeName(*other), &named);
        if (how == Named::Missing) throw NotFound{QStringLiteral("Not found: ") + filePath};
    }
    FdCloser closeNamed{named};
    *type = SyncContentType(filePath.mid(filePath.lastIndexOf('/') + 1));
    if (type->isEmpty()) throw NotFound{QStringLiteral("Not found #4")};
    if (how == Named::Unchecked && !tamsel::descriptorBelow(named, held->real))
        throw NotFound{QStringLiteral("Not found #3: ") + path};
    struct stat sb {};
    if (::fstat(named, &sb) != 0 || !S_ISREG(sb.st_mode)) throw NotFound{QStringLiteral("Not found #5")};
    const int file = ::open(tamsel::descriptorLink(named).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) throw NotFound{QStringLiteral("Not found #5")};
    *size = sb.st_size;
    return file;
}

// One request: read until the header block ends (or the first pause after a line, or the size
// bound), answer with the file or the 404 reply, close.
class SyncRequest : public tamsel::net::ConnectionHandler {
public:
    explicit SyncRequest(std::shared_ptr<SyncServerState> st) : st_(std::move(st)) {
        std::lock_guard<std::mutex> g(st_->lock);
        maxBytes_ = st_->maxRequestBytes;
        // The request is kept up to maxBytes: a head that has not ended when they are all here
        // is too large.
        head_ = tamsel::net::HttpRequestHead(headRules(std::size_t(maxBytes_) - 1));
    }

    void onData(tamsel::net::Connection& c, std::string_view bytes) override {
        const bool hadLine = head_.requestLineSeen();
        const qsizetype room = maxBytes_ - request_.size();
        request_.append(bytes.data(),
                        qsizetype(std::min<std::size_t>(bytes.size(), std::size_t(std::max<qsizetype>(room, 0)))));
        const auto state = head_.scan(std::string_view(request_.constData(), std::size_t(request_.size())));
        if (state == tamsel::net::HttpRequestHead::State::Complete) return serve(c, false);
        if (state == tamsel::net::HttpRequestHead::State::Failed) return serve(c, true);
        if (!hadLine && head_.requestLineSeen()) {
            tamsel::net::ConnectionLimits l = c.limits();
            l.idle = kAfterLineWait;
            c.setLimits(l);
        }
    }
    void onIdle(tamsel::net::Connection& c) override { serve(c, false); }
    void onPeerClosed(tamsel::net::Connection& c) override { serve(c, false); }

private:
    void serve(tamsel::net::Connection& c, bool tooLarge) {
        if (served_) return;
        served_ = true;
        c.pauseReading();
        QString root, version;
        bool confined;
        {
            std::lock_guard<std::mutex> g(st_->lock);
            root = st_->eventsRoot;
            version = st_->programVersion;
            confined = st_->confinedOpen;
        }
        try {
            if (tooLarge) throw NotFound{QStringLiteral("Not found #1: request too large")};
            QString error;
            const std::optional<QString> path = ParseSyncRequestPath(request_, &error);
            if (!path) throw NotFound{error};
            off_t size = 0;
            QString type;
            const int file = openRequestedFile(*st_, root, confined, *path, &size, &type);
            const std::string server = "Tamsel Didav Event Editor " + version.toStdString();
            c.send(tamsel::net::BuildHttpReply(200, "OK",
                                               {{"Content-Type", type.toStdString()},
                                                {"Content-Length", std::to_string(qint64(size))},
                                                {"Server", server},
                                                {"Connection", "close"}}));
            c.sendFile(file, 0, std::uint64_t(size), [st = st_](bool complete) {
                if (!complete) return;  // the peer went away or stalled: not served
                std::lock_guard<std::mutex> g(st->lock);
                ++st->filesServed;
            });
            if (endsWithHeader(request_)) {
                tamsel::net::ConnectionLimits l = c.limits();
                l.linger = std::chrono::milliseconds(0);
                c.setLimits(l);
            }
            c.close();
            return;
        } catch (const NotFound& e) {
            if (!(e.text.startsWith(QLatin1String("Not found: ")) &&
                  e.text.contains(QLatin1String("device_settings.xml"))))
                st_->debug(e.text + QLatin1Char('\n'));
        } catch (const std::exception& e) {
            st_->debug(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        }
        const QByteArray reply = SyncNotFoundReply();
        c.send(std::string(reply.constData(), std::size_t(reply.size())));
        c.close();
    }

    std::shared_ptr<SyncServerState> st_;
    QByteArray request_;
    int maxBytes_ = 16384;
    tamsel::net::HttpRequestHead head_;
    bool served_ = false;
};

tamsel::net::ConnectionLimits connectionLimits(const SyncServerState& st) {
    tamsel::net::ConnectionLimits l;
    l.idle = kFirstBytesWait;
    l.sendIdle = kFileSendIdle;
    l.minBytesPerSecond = st.minBytesPerSecond;
    l.rateWindow = std::chrono::seconds(st.rateWindowSeconds);
    return l;
}

}  // namespace

struct SyncServer::Listener {
    explicit Listener(std::shared_ptr<SyncServerState> st)
        : tcp([st](tamsel::net::Connection&) { return std::make_unique<SyncRequest>(st); }) {}
    tamsel::net::TcpListener tcp;
};

// ---- SyncServer --------------------------------------------------------------------------------

SyncServer::SyncServer() : state_(std::make_shared<SyncServerState>()), listener_(std::make_unique<Listener>(state_)) {}

SyncServer::~SyncServer() { shutdown(); }

int SyncServer::port() const { return lockedCopy(state_->lock, state_->syncPort); }
void SyncServer::setPort(int port) {
    bool rebind;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->syncPort = port;
        rebind = state_->running && state_->keepRunning && state_->boundPort != 0 && port != state_->boundPort;
    }
    // The port was changed in the settings: move to it without a restart.
    if (rebind) bind(port);
}
bool SyncServer::runLocalSyncServer() const { return lockedCopy(state_->lock, state_->runLocalSyncServer); }
void SyncServer::setRunLocalSyncServer(bool run) { lockedAssign(state_->lock, state_->runLocalSyncServer, run); }
void SyncServer::setLanAddress(const QString& address) { lockedAssign(state_->lock, state_->lanAddress, address); }
QString SyncServer::lanAddress() const { return lockedCopy(state_->lock, state_->lanAddress); }
void SyncServer::setProgramVersion(const QString& version) {
    lockedAssign(state_->lock, state_->programVersion, version);
}
void SyncServer::setEventsRoot(const QString& root) {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->eventsRoot = root;
        state_->heldRoot.reset();
    }
    SetManifestEventsRoot(root);  // manifests list only what is served from it
}
QString SyncServer::eventsRoot() const { return lockedCopy(state_->lock, state_->eventsRoot); }
bool SyncServer::isRunning() const { return lockedCopy(state_->lock, state_->running); }
QString SyncServer::errorText() const { return lockedCopy(state_->lock, state_->errorText); }
int SyncServer::filesServed() const { return lockedCopy(state_->lock, state_->filesServed); }
int SyncServer::listeningPort() const { return lockedCopy(state_->lock, state_->boundPort); }
int SyncServer::activeConnections() const { return listener_->tcp.liveConnections(); }
void SyncServer::setRetryDelayMs(int ms) { lockedAssign(state_->lock, state_->retryDelayMs, ms); }
void SyncServer::setMaxRequestBytes(int n) { lockedAssign(state_->lock, state_->maxRequestBytes, std::max(64, n)); }
void SyncServer::setMinBytesPerSecond(int n) {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->minBytesPerSecond = std::max(0, n);
    listener_->tcp.setLimits(connectionLimits(*state_));
}
void SyncServer::setRateWindowSeconds(int seconds) {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->rateWindowSeconds = std::max(1, seconds);
    listener_->tcp.setLimits(connectionLimits(*state_));
}
int SyncServer::minBytesPerSecond() const { return lockedCopy(state_->lock, state_->minBytesPerSecond); }
int SyncServer::rateWindowSeconds() const { return lockedCopy(state_->lock, state_->rateWindowSeconds); }
void SyncServer::setConfinedOpen(bool confined) { lockedAssign(state_->lock, state_->confinedOpen, confined); }
void SyncServer::setDebugOutput(tamsel::LogSink sink) {
    lockedAssign(state_->lock, state_->debugOutput, std::move(sink));
}
void SyncServer::setEditorWindowCounter(std::function<int()> counter) {
    lockedAssign(state_->lock, state_->windowCounter, std::move(counter));
}

bool SyncServer::bind(int port) {
    tamsel::net::ListenOptions o;
    o.port = port;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        o.limits = connectionLimits(*state_);
    }
    const std::error_code e =
        (port < 0 || port > 65535) ? std::error_code(EINVAL, std::generic_category()) : listener_->tcp.listen(o);
    if (e) {
        listener_->tcp.stop(false);
        const QString error = bindErrorText(*state_, e.value(), port);
        std::lock_guard<std::mutex> g(state_->lock);
        state_->errorText = error;
        state_->running = false;
        state_->boundPort = 0;
        state_->retryTime = tickMs() + std::uint64_t(state_->retryDelayMs);
        return false;
    }
    std::lock_guard<std::mutex> g(state_->lock);
    state_->boundPort = listener_->tcp.port();
    return true;
}

void SyncServer::start() {
    int port;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->running || !state_->keepRunning) return;
        state_->running = true;
        state_->filesServed = 0;
        state_->errorText.clear();
        state_->retryTime = tickMs() + std::uint64_t(state_->retryDelayMs);
        port = state_->syncPort;
    }
    bind(port);
}

void SyncServer::stop() {
    lockedAssign(state_->lock, state_->running, false);
    // Connections in hand finish.
    listener_->tcp.stop(false);
    lockedAssign(state_->lock, state_->boundPort, 0);
}

bool SyncServer::shutdown(int timeoutMs) {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->keepRunning = false;
        state_->running = false;
    }
    listener_->tcp.stop(false);
    lockedAssign(state_->lock, state_->boundPort, 0);
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (listener_->tcp.liveConnections() > 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Peers that still hold a connection are cut off.
    return listener_->tcp.stop(true, std::chrono::milliseconds(500));
}

QString SyncServer::statusText() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return FormatSyncStatus(state_->running, state_->lanAddress, state_->syncPort, state_->filesServed,
                            state_->errorText);
}

QString SyncServer::onTimer() {
    const QString text = statusText();
    bool restart = false;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        restart = !state_->running && !state_->errorText.isEmpty() && state_->runLocalSyncServer &&
                  tickMs() > state_->retryTime;
    }
    if (restart) start();
    return text;
}

// ---- request parsing ---------------------------------------------------------------------------

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<QString> ParseSyncRequestPath(const QByteArray& requestBytes, QString* error) {
    QByteArray request = requestBytes;
    if (request.startsWith("\xEF\xBB\xBF")) request.remove(0, 3);
    const qsizetype nul = request.indexOf('\0');
    if (nul >= 0) request.truncate(nul);  // the text ends at the first 0 byte
    // The first line, up to its line feed (a CR before it stays).
    tamsel::net::HttpRequestHead head(headRules(0));  // the caller has bounded the request
    head.scan(std::string_view(request.constData(), std::size_t(request.size())));
    const std::string& line = head.requestLine();
    if (!head.requestLineSeen() || line.compare(0, 4, "GET ") != 0) {
        if (error) *error = QStringLiteral("Not found #1");
        return std::nullopt;
    }
    QByteArray path = QByteArray(line.data(), qsizetype(line.size())).mid(4);
    const qsizetype blank = path.indexOf(' ');
    if (blank > 0) path.truncate(blank);

    // "+" is kept as "+" (not a blank); escapes are decoded as UTF-8; "*" ends up as "+".
    QByteArray decoded;
    decoded.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            decoded += char(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    decoded.replace('*', '+');
    if (decoded.contains('\0')) {
        if (error) *error = QStringLiteral("Not found #3: NUL in path");
        return std::nullopt;
    }
    // (The text may also come out empty: a path of nothing but a byte-order mark.)
    const QString text = QString::fromUtf8(decoded);
    if (text.isEmpty()) {
        if (error) *error = QStringLiteral("Not found #2");
        return std::nullopt;
    }
    return text;
}

QString SyncContentType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0) return {};
    const QString ext = fileName.mid(dot).toLower();
    if (ext == QLatin1String(".xml")) return QStringLiteral("application/xml");
    if (ext == QLatin1String(".jpg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String(".png")) return QStringLiteral("image/png");
    if (ext == QLatin1String(".gif")) return QStringLiteral("image/gif");
    if (ext == QLatin1String(".mp3")) return QStringLiteral("audio/mp3");
    if (ext == QLatin1String(".mp4")) return QStringLiteral("video/mp4");
    if (ext == QLatin1String(".mov")) return QStringLiteral("video/quicktime");
    return {};
}

QByteArray SyncNotFoundReply() {
    // No reason, no header; one 0 byte after the empty line.
    const std::string reply = tamsel::net::BuildHttpReply(404, {}, {}, std::string_view("\0", 1));
    return QByteArray(reply.data(), qsizetype(reply.size()));
}

QString FormatSyncStatus(bool running, const QString& lanAddress, int port, int filesServed, const QString& errorText) {
    if (running) {
        QString t = QStringLiteral("Local sync server http://") + lanAddress;
        if (port != 80) t += QStringLiteral(":%1").arg(port);
        if (filesServed > 0) t += QStringLiteral(", files served: %1").arg(filesServed);
        return t;
    }
    if (!errorText.isEmpty()) return QStringLiteral("Local sync server: ") + errorText;
    return QStringLiteral("Local sync server: error not running");
}

}  // namespace tamsel::editor
