#include "editor/sync/SyncServer.h"

#include "editor/sync/EditorInstances.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t tickMs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Files up to this size go out with their header in one write; larger ones by sendfile.
constexpr off_t kSmallFile = 256 * 1024;
// Longest wait of one send of a file while nothing moves.
constexpr int kFileSendIdleSeconds = 10;

}  // namespace

// Everything the listener and the connections share. Held by reference count, so a
// connection that outlives the server's owner still works on valid state.
struct SyncServerState {
    mutable std::mutex lock;
    std::condition_variable changed;  // running flag, active connections

    // The sync state of the main window.
    bool keepRunning = true;
    int syncPort = SyncServer::kDefaultPort;
    QString errorText;
    std::uint64_t retryTime = 0;
    bool runLocalSyncServer = false;
    bool running = false;
    int filesServed = 0;
    QString eventsRoot;
    QString lanAddress;
    QString programVersion = QStringLiteral("1.0");

    // Our own bookkeeping.
    int boundPort = 0;
    int activeConnections = 0;
    std::set<int> connectionSockets;
    int retryDelayMs = 5000;
    int maxConnections = 64;
    int maxRequestBytes = 16384;
    std::function<void(const QString&)> debugOutput;
    std::function<int()> windowCounter;
    int wakeFd = -1;  // eventfd: wakes the listener for stop and port changes

    SyncServerState() { wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
    ~SyncServerState() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    void wake() const {
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t r = ::write(wakeFd, &one, sizeof one);
        }
    }
    void drainWake() const {
        std::uint64_t v;
        while (wakeFd >= 0 && ::read(wakeFd, &v, sizeof v) > 0) {
        }
    }
    void debug(const QString& text) const {
        std::function<void(const QString&)> sink;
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

// Writes go to peers that may have gone: no SIGPIPE for this thread (sendfile has no
// MSG_NOSIGNAL). A signal raised while blocked stays pending on this thread and dies with it.
void blockSigpipeInThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Creates a listening IPv4 socket on all local addresses; -1 with errno on failure.
int bindAndListen(int port, int* boundPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // TIME_WAIT only; Linux never shares a listening port
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 25) != 0) {
        const int e = (port < 0 || port > 65535) ? EINVAL : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) *boundPort = ntohs(addr.sin_port);
    return fd;
}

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

bool headerComplete(const QByteArray& buf) { return buf.contains("\r\n\r\n") || buf.contains("\n\n"); }

// Reads the request: up to about one second for the first bytes; it ends at the blank line
// that closes the header block, or when a line has come and nothing more arrives within 1 ms,
// or at the size bound.
QByteArray readRequest(int fd, int maxBytes, bool* tooLarge) {
    QByteArray buf;
    *tooLarge = false;
    const std::uint64_t deadline = tickMs() + 1000;
    char chunk[4096];
    for (;;) {
        if (headerComplete(buf)) break;
        if (buf.size() >= maxBytes) {
            *tooLarge = true;
            break;
        }
        int waitMs;
        if (buf.contains('\n')) {
            waitMs = 1;
        } else {
            const std::uint64_t now = tickMs();
            if (now >= deadline) break;
            waitMs = int(std::min<std::uint64_t>(deadline - now, 10));
            if (buf.isEmpty() && waitMs <= 0) break;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, waitMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (buf.contains('\n')) break;
            continue;
        }
        const ssize_t n = ::recv(fd, chunk, std::min<qsizetype>(sizeof chunk, maxBytes - buf.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // peer closed or failed
        buf.append(chunk, n);
    }
    return buf;
}

bool sendAll(int fd, const char* data, size_t size, int flags) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool sendHeaderAndBody(int fd, const QByteArray& header, const QByteArray& body) {
    size_t sentTotal = 0;
    const size_t total = size_t(header.size()) + size_t(body.size());
    while (sentTotal < total) {
        iovec iov[2];
        int cnt = 0;
        if (sentTotal < size_t(header.size())) {
            iov[cnt++] = {const_cast<char*>(header.constData()) + sentTotal, size_t(header.size()) - sentTotal};
            if (!body.isEmpty()) iov[cnt++] = {const_cast<char*>(body.constData()), size_t(body.size())};
        } else {
            const size_t off = sentTotal - size_t(header.size());
            iov[cnt++] = {const_cast<char*>(body.constData()) + off, size_t(body.size()) - off};
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(cnt);
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sentTotal += size_t(n);
    }
    return true;
}

// The canonical form of the events root, "" when it does not exist.
std::string realRoot(const QString& root) {
    const QString canon = QFileInfo(root).canonicalFilePath();
    return canon.toStdString();
}

bool fdInsideRoot(int fd, const std::string& root) {
    if (root.empty()) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(link, target.data(), PATH_MAX);
    if (n <= 0) return false;
    const std::string real(target.data(), size_t(n));
    if (root == "/") return true;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// The entry below root whose parts equal those of rel without regard to case.
std::optional<QString> findInsideNoCase(const QString& root, const QString& rel) {
    QString dir = root;
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return std::nullopt;
    for (const QString& part : parts) {
        const QString found = tamsel::findNoCase(dir, part);
        if (found.isEmpty()) return std::nullopt;
        dir += QLatin1Char('/') + found;
    }
    return dir;
}

// Serves one request; true when a file was sent completely.
bool serveRequest(SyncServerState& st, int fd) {
    int maxBytes;
    QString root;
    QString version;
    {
        std::lock_guard<std::mutex> g(st.lock);
        maxBytes = st.maxRequestBytes;
        root = st.eventsRoot;
        version = st.programVersion;
    }
    bool tooLarge = false;
    const QByteArray request = readRequest(fd, maxBytes, &tooLarge);
    int file = -1;
    try {
        if (tooLarge) throw NotFound{QStringLiteral("Not found #1: request too large")};
        QString error;
        const std::optional<QString> path = ParseSyncRequestPath(request, &error);
        if (!path) throw NotFound{error};
        if (path->isEmpty() || root.isEmpty()) throw NotFound{QStringLiteral("Not found #2")};

        // The file below the root; either separator; nothing that leaves the root.
        QString rel = *path;
        rel.replace('\\', '/');
        while (rel.startsWith('/')) rel.remove(0, 1);
        const std::optional<QString> joined = tamsel::joinInside(root, rel);
        if (!joined) throw NotFound{QStringLiteral("Not found #3: ") + *path};
        const QString filePath = *joined;

        QByteArray local = filePath.toUtf8();
        struct stat sb{};
        if (::stat(local.constData(), &sb) != 0) {
            // Names in settings were written on a system that ignores case: try that too.
            const std::optional<QString> other = findInsideNoCase(root, rel);
            if (!other || ::stat(other->toUtf8().constData(), &sb) != 0)
                throw NotFound{QStringLiteral("Not found: ") + filePath};
            local = other->toUtf8();
        }
        const QString type = SyncContentType(filePath.mid(filePath.lastIndexOf('/') + 1));
        if (type.isEmpty()) throw NotFound{QStringLiteral("Not found #4")};
        // O_NONBLOCK: a FIFO must not hold the thread; only regular files are served.
        file = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file < 0 || ::fstat(file, &sb) != 0 || !S_ISREG(sb.st_mode)) throw NotFound{QStringLiteral("Not found #5")};
        if (!fdInsideRoot(file, realRoot(root))) throw NotFound{QStringLiteral("Not found #3: ") + *path};

        // A send may wait this long while nothing moves. A stall ends the transfer (the peer sees
        // a short body and asks again); it is long enough for a busy iPad on Wi-Fi.
        const timeval sendIdle{kFileSendIdleSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendIdle, sizeof sendIdle);
        const off_t size = sb.st_size;
        QByteArray header;
        header.reserve(200);
        header += "HTTP/1.1 200 OK\r\nContent-Type: ";
        header += type.toLatin1();
        header += "\r\nContent-Length: ";
        header += QByteArray::number(qint64(size));
        header += "\r\nServer: Tamsel Didav Event Editor ";
        header += version.toUtf8();
        header += "\r\nConnection: close\r\n\r\n";

        bool complete = false;
        if (size <= kSmallFile) {
            QByteArray body(qsizetype(size), Qt::Uninitialized);
            qsizetype got = 0;
            while (got < body.size()) {
                const ssize_t n = ::pread(file, body.data() + got, size_t(body.size() - got), got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += n;
            }
            complete = got == body.size() && sendHeaderAndBody(fd, header, body);
        } else if (sendAll(fd, header.constData(), size_t(header.size()), MSG_MORE)) {
            off_t offset = 0;
            complete = true;
            while (offset < size) {
                const ssize_t n = ::sendfile(fd, file, &offset, size_t(size - offset));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {  // peer gone, stalled for the send idle time, or the file shrank
                    complete = false;
                    break;
                }
            }
        }
        ::close(file);
        return complete;
    } catch (const NotFound& e) {
        if (file >= 0) ::close(file);
        if (!(e.text.startsWith(QLatin1String("Not found: ")) && e.text.contains(QLatin1String("device_settings.xml"))))
            st.debug(e.text + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        if (file >= 0) ::close(file);
        st.debug(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
    }
    const QByteArray reply = SyncNotFoundReply();
    const timeval sendIdle{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendIdle, sizeof sendIdle);
    sendAll(fd, reply.constData(), size_t(reply.size()), 0);
    return false;
}

// Closes a connection without a reset: our side is shut for writing and what the peer still
// sends is read and dropped for at most 50 ms, so the reply is never lost to an RST.
void closeConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    const std::uint64_t until = tickMs() + 50;
    char sink[4096];
    for (;;) {
        const std::uint64_t now = tickMs();
        if (now >= until) break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(until - now));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0) break;
    }
    ::close(fd);
}

void connectionThread(std::shared_ptr<SyncServerState> st, int fd) {
    blockSigpipeInThisThread();
    const bool served = serveRequest(*st, fd);
    {
        std::lock_guard<std::mutex> g(st->lock);
        if (served) ++st->filesServed;
        st->connectionSockets.erase(fd);  // from here shutdown() no longer touches fd
    }
    closeConnection(fd);
    {
        std::lock_guard<std::mutex> g(st->lock);
        --st->activeConnections;
    }
    st->changed.notify_all();
}

// ---- the listener -----------------------------------------------------------------------------

void failListener(SyncServerState& st, const QString& error) {
    std::lock_guard<std::mutex> g(st.lock);
    st.errorText = error;
    st.running = false;
    st.boundPort = 0;
    st.retryTime = tickMs() + std::uint64_t(st.retryDelayMs);
}

void runListener(std::shared_ptr<SyncServerState> st) {
    blockSigpipeInThisThread();
    int p;
    {
        // start() set the running flag; a stop asked for meanwhile wins.
        std::lock_guard<std::mutex> g(st->lock);
        if (!st->running || !st->keepRunning) {
            st->running = false;
            return;
        }
        st->filesServed = 0;
        st->errorText.clear();
        st->retryTime = tickMs() + std::uint64_t(st->retryDelayMs);
        p = st->syncPort;
    }
    int bound = 0;
    int listenFd = bindAndListen(p, &bound);
    if (listenFd < 0) {
        const int err = errno;
        failListener(*st, bindErrorText(*st, err, p));
        st->changed.notify_all();
        return;
    }
    {
        std::lock_guard<std::mutex> g(st->lock);
        st->boundPort = bound;
    }

    for (;;) {
        int port;
        bool atLimit;
        {
            std::lock_guard<std::mutex> g(st->lock);
            if (!st->keepRunning || !st->running) break;
            port = st->syncPort;
            atLimit = st->activeConnections >= st->maxConnections;
        }
        if (port != p && port == bound) {
            p = port;  // already listening there (the port had been 0: any free port)
        } else if (port != p) {
            // The port was changed in the settings: move to it without a restart.
            ::close(listenFd);
            listenFd = bindAndListen(port, &bound);
            if (listenFd < 0) {
                const int err = errno;
                failListener(*st, bindErrorText(*st, err, port));
                st->changed.notify_all();
                return;
            }
            p = port;
            std::lock_guard<std::mutex> g(st->lock);
            st->boundPort = bound;
            continue;
        }
        if (atLimit) {
            // Every connection thread is busy: new peers wait in the backlog.
            std::unique_lock<std::mutex> g(st->lock);
            st->changed.wait_for(g, std::chrono::milliseconds(50));
            continue;
        }
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {st->wakeFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, 500);
        if (r <= 0) continue;
        if (fds[1].revents) st->drainWake();
        if (!(fds[0].revents & POLLIN)) continue;
        const int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: back off instead of spinning on a ready socket.
                std::unique_lock<std::mutex> g(st->lock);
                st->changed.wait_for(g, std::chrono::milliseconds(50));
            }
            continue;
        }
        const int one = 1;
        ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> g(st->lock);
            ++st->activeConnections;
            st->connectionSockets.insert(conn);
        }
        try {
            std::thread(connectionThread, st, conn).detach();
        } catch (const std::system_error&) {
            {
                std::lock_guard<std::mutex> g(st->lock);
                --st->activeConnections;
                st->connectionSockets.erase(conn);
            }
            ::close(conn);
        }
    }
    ::close(listenFd);
    {
        std::lock_guard<std::mutex> g(st->lock);
        st->running = false;
        st->boundPort = 0;
    }
    st->changed.notify_all();
}

}  // namespace

// ---- SyncServer --------------------------------------------------------------------------------

SyncServer::SyncServer() : state_(std::make_shared<SyncServerState>()) {}

SyncServer::~SyncServer() { shutdown(); }

#define SYNC_LOCKED(expr)                            \
    do {                                             \
        std::lock_guard<std::mutex> g(state_->lock); \
        expr;                                        \
    } while (0)

int SyncServer::port() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->syncPort;
}
void SyncServer::setPort(int port) {
    SYNC_LOCKED(state_->syncPort = port);
    state_->wake();
}
bool SyncServer::runLocalSyncServer() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->runLocalSyncServer;
}
void SyncServer::setRunLocalSyncServer(bool run) { SYNC_LOCKED(state_->runLocalSyncServer = run); }
void SyncServer::setLanAddress(const QString& address) { SYNC_LOCKED(state_->lanAddress = address); }
QString SyncServer::lanAddress() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->lanAddress;
}
void SyncServer::setProgramVersion(const QString& version) { SYNC_LOCKED(state_->programVersion = version); }
void SyncServer::setEventsRoot(const QString& root) { SYNC_LOCKED(state_->eventsRoot = root); }
QString SyncServer::eventsRoot() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->eventsRoot;
}
bool SyncServer::isRunning() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->running;
}
QString SyncServer::errorText() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->errorText;
}
int SyncServer::filesServed() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->filesServed;
}
int SyncServer::listeningPort() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->boundPort;
}
int SyncServer::activeConnections() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->activeConnections;
}
void SyncServer::setRetryDelayMs(int ms) { SYNC_LOCKED(state_->retryDelayMs = ms); }
void SyncServer::setMaxConnections(int n) { SYNC_LOCKED(state_->maxConnections = std::max(1, n)); }
void SyncServer::setMaxRequestBytes(int n) { SYNC_LOCKED(state_->maxRequestBytes = std::max(64, n)); }
void SyncServer::setDebugOutput(std::function<void(const QString&)> sink) {
    SYNC_LOCKED(state_->debugOutput = std::move(sink));
}
void SyncServer::setEditorWindowCounter(std::function<int()> counter) {
    SYNC_LOCKED(state_->windowCounter = std::move(counter));
}

void SyncServer::joinListener() {
    if (!listener_.joinable()) return;
    state_->wake();
    listener_.join();
}

void SyncServer::start() {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->running || !state_->keepRunning) return;
    }
    joinListener();  // a stopped listener that is still leaving
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->running = true;  // at once, so that two starts never make two listeners
        state_->errorText.clear();
    }
    state_->drainWake();
    listener_ = std::thread(runListener, state_);
}

void SyncServer::stop() {
    SYNC_LOCKED(state_->running = false);
    state_->wake();
}

bool SyncServer::shutdown(int timeoutMs) {
    SYNC_LOCKED(state_->keepRunning = false);
    state_->wake();
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> g(state_->lock);
    // The listener notices within one poll; it was woken, so at once in practice.
    state_->changed.wait_until(g, until, [&] { return !state_->running; });
    const bool listenerDone = !state_->running;
    state_->changed.wait_until(g, until, [&] { return state_->activeConnections == 0; });
    if (state_->activeConnections > 0) {
        // Peers that still hold a connection are cut off; their threads end at once.
        for (int fd : state_->connectionSockets) ::shutdown(fd, SHUT_RDWR);
        state_->changed.wait_for(g, std::chrono::milliseconds(500), [&] { return state_->activeConnections == 0; });
    }
    const bool allDone = listenerDone && state_->activeConnections == 0;
    g.unlock();
    if (listener_.joinable()) {
        if (listenerDone)
            listener_.join();
        else
            listener_.detach();  // it holds its own reference to the state
    }
    return allDone;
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
    if (!request.contains('\n') || !request.startsWith("GET ")) {
        if (error) *error = QStringLiteral("Not found #1");
        return std::nullopt;
    }
    QByteArray path = request.left(request.indexOf('\n')).mid(4);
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
    if (decoded.isEmpty()) {
        if (error) *error = QStringLiteral("Not found #2");
        return std::nullopt;
    }
    return QString::fromUtf8(decoded);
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

QByteArray SyncNotFoundReply() { return QByteArray("HTTP/1.1 404\r\n\r\n", 16) + QByteArray(1, '\0'); }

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
