// 8 scripted iPads each upload 50 photos of 5 MB at once to the upload server (bare JSON FILE
// messages on the fake LAN adapter, loopback outside the private namespace). Prints the stored
// MB/s and the median time from the last byte sent to the reply, beside the anchor measured in
// the same run: a sink that stores each message durably (temporary file, fsync, rename, then
// "OK"), the least a server that never loses an answered upload must do; and again while 1,000
// other connections are held open (each trickling a byte now and then). Then the resident size
// while 1,200 peers hold unfinished FILEs of a megabyte against a small memory budget, beside the
// size before that load, and how an iPad's upload fares meanwhile.
#include "common/Cipher.h"
#include "hub/server/UploadServer.h"
#include "tests/hub/ServerIpad.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>

using namespace tamsel;
using namespace tamsel::hub;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kIpads = 8;
constexpr int kPhotos = 50;
constexpr int kPhotoBytes = 5 * 1024 * 1024;

struct Ipad {
    QByteArray photo;
    QByteArray base64;     // JSON form: "/" escaped as "\\/"
    QByteArray rawBase64;  // multipart form
    QString md5;
    QByteArray message(int i) const {  // prefix + data + suffix, built once per photo
        const QByteArray prefix = "{\"msg\":\"FILE\",\"name\":\"Bench iPad\",\"id\":\"B\",\"path\":\"session/photo" +
                                  QByteArray::number(i) + ".jpg\",\"md5\":\"" + md5.toLatin1() + "\",\"data\":\"";
        return prefix;
    }
    // POST /upload.php: request line, headers and the parts before the data value.
    QByteArray postPrefix(int i) const {
        QByteArray parts;
        auto part = [&](const QByteArray& name, const QByteArray& value) {
            parts += "--XyZzY\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        };
        part("name", "Bench iPad");
        part("id", "B");
        part("path", "session/photo" + QByteArray::number(i) + ".jpg");
        part("md5", md5.toLatin1());
        parts += "--XyZzY\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n";
        const qsizetype length = parts.size() + rawBase64.size() + qsizetype(strlen(kPostSuffix));
        return "POST /upload.php HTTP/1.1\r\nHost: hub\r\nContent-Type: multipart/form-data; boundary=XyZzY\r\n"
               "Content-Length: " +
               QByteArray::number(length) + "\r\n\r\n" + parts;
    }
    static constexpr const char* kPostSuffix = "\r\n--XyZzY--\r\n";
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Sends prefix, data and suffix as one stream; returns false when the connection fails.
bool sendMessage(ipad::Conn& c, const QByteArray& prefix, const QByteArray& data, const char* suffix) {
    return c.send(prefix) && c.send(data) && c.send(suffix, strlen(suffix));
}

// The photo of a bench message, decoded and checked against its MD5 as a plain server would
// do it once the message is in: the data's "\/" escapes dropped, Base64 decoded, MD5 compared.
// Empty when the message is not one of the bench's or the digest differs.
QByteArray checkedPhoto(const std::vector<char>& msg) {
    const std::string_view text(msg.data(), msg.size());
    const std::size_t m = text.find("\"md5\":\"");
    const std::size_t d = text.find("\"data\":\"");
    if (m == std::string_view::npos || d == std::string_view::npos || text.size() < d + 10) return {};
    const std::string_view md5 = text.substr(m + 7, 32);
    const std::string_view data = text.substr(d + 8, text.size() - (d + 8) - 2);
    std::string base64;
    base64.reserve(data.size());
    for (char c : data)
        if (c != '\\') base64.push_back(c);
    QByteArray photo(qsizetype(base64.size() / 4 * 3), Qt::Uninitialized);
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(photo.data()),
                                  reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
    if (n < 0) return {};
    photo.truncate(n - int(std::count(base64.end() - std::min<std::size_t>(2, base64.size()), base64.end(), '=')));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(photo.constData(), std::size_t(photo.size()), digest, &len, EVP_md5(), nullptr);
    if (QByteArray(reinterpret_cast<const char*>(digest), int(len)).toHex() !=
        QByteArray(md5.data(), qsizetype(md5.size())))
        return {};
    return photo;
}

// The anchors: one thread per connection reads the message until it ends ("}), writes it
// to a temporary file, syncs it, renames it into place and answers "OK". The checking one
// first decodes the photo and compares its MD5, as the protocol asks of the hub, and stores
// the photo.
class DurableSink {
public:
    DurableSink(const QString& address, const QString& dir, bool check = false) : dir_(dir), check_(check) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1024);
        socklen_t l = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] {
            for (int n = 0;; ++n) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) break;
                std::lock_guard<std::mutex> g(m_);
                workers_.emplace_back([this, c, n] {
                    std::vector<char> msg;
                    msg.reserve(8 << 20);
                    std::vector<char> buf(1 << 20);
                    for (;;) {
                        const ssize_t r = ::recv(c, buf.data(), buf.size(), 0);
                        if (r <= 0) break;
                        msg.insert(msg.end(), buf.data(), buf.data() + r);
                        if (msg.size() >= 2 && msg[msg.size() - 2] == '"' && msg.back() == '}') break;
                    }
                    const QByteArray tmp = QFile::encodeName(dir_ + QString("/msg%1.tmp").arg(n));
                    const QByteArray dst = QFile::encodeName(dir_ + QString("/msg%1.json").arg(n));
                    QByteArray photo;
                    if (check_) {
                        photo = checkedPhoto(msg);
                        if (photo.isEmpty()) {
                            ::close(c);
                            return;
                        }
                        msg.assign(photo.constData(), photo.constData() + photo.size());
                    }
                    const int f = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    const bool ok = f >= 0 && ::write(f, msg.data(), msg.size()) == ssize_t(msg.size()) &&
                                    ::fsync(f) == 0 && ::close(f) == 0 &&
                                    ::rename(tmp.constData(), dst.constData()) == 0;
                    if (ok) ::send(c, "OK", 3, MSG_NOSIGNAL);
                    ::close(c);
                });
            }
        });
    }
    ~DurableSink() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        acceptor_.join();
        std::lock_guard<std::mutex> g(m_);
        for (auto& w : workers_) w.join();
    }
    int port() const { return port_; }

private:
    QString dir_;
    bool check_ = false;
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> workers_;
};

// 1,000 connections held open on the server, each sending a byte every 2 s.
class HeldConnections {
public:
    HeldConnections(const QString& address, int port, int count) {
        for (int i = 0; i < count; ++i) {
            conns_.push_back(std::make_unique<ipad::Conn>(address, port));
            conns_.back()->send("{", 1);
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (auto& c : conns_) c->send(" ", 1);
            }
        });
    }
    ~HeldConnections() {
        stop_ = true;
        thread_.join();
    }
    int open() const {
        int n = 0;
        for (auto& c : conns_) {
            pollfd p{c->fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) ++n;  // nothing from the server yet: still held
        }
        return n;
    }

private:
    std::vector<std::unique_ptr<ipad::Conn>> conns_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Resident memory of this process (server and peers), MB.
double residentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Peers that each send 1,000,000 bytes of a FILE that never ends, then 4 bytes every 2 s, from one
// thread (non-blocking sends: a peer the server does not read yet waits its turn).
class UnfinishedFiles {
public:
    UnfinishedFiles(const QString& address, int port, int count) {
        const QByteArray photo(800000, 'p');
        part_ = ipad::bareFile(photo, {.name = "Unfinished", .path = "u/u.jpg"}).left(1000000);
        for (int i = 0; i < count; ++i) {
            conns_.push_back(std::make_unique<ipad::Conn>(address, port));
            ::fcntl(conns_.back()->fd(), F_SETFL, ::fcntl(conns_.back()->fd(), F_GETFL) | O_NONBLOCK);
        }
        sent_.assign(std::size_t(count), 0);
        thread_ = std::thread([this] {
            auto last = Clock::now();
            while (!stop_) {
                bool pending = false;
                for (std::size_t i = 0; i < conns_.size(); ++i) {
                    if (sent_[i] < part_.size()) {
                        const ssize_t n = ::send(conns_[i]->fd(), part_.constData() + sent_[i],
                                                 std::size_t(part_.size()) - sent_[i], MSG_NOSIGNAL | MSG_DONTWAIT);
                        if (n > 0)
                            sent_[i] += std::size_t(n);
                        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                            sent_[i] = std::size_t(part_.size()) + 1;
                        pending = pending || sent_[i] < std::size_t(part_.size());
                    }
                }
                if (Clock::now() - last >= std::chrono::seconds(2)) {
                    last = Clock::now();
                    for (std::size_t i = 0; i < conns_.size(); ++i)
                        if (sent_[i] == std::size_t(part_.size()))
                            ::send(conns_[i]->fd(), "    ", 4, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(pending ? 5 : 100));
            }
        });
    }
    ~UnfinishedFiles() {
        stop_ = true;
        thread_.join();
    }
    // Peers whose megabyte has gone out whole.
    int sentWhole() const {
        int n = 0;
        for (std::size_t s : sent_) n += s >= std::size_t(part_.size()) ? 1 : 0;
        return n;
    }

private:
    QByteArray part_;
    std::vector<std::unique_ptr<ipad::Conn>> conns_;
    std::vector<std::size_t> sent_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Result {
    double seconds = 0;
    std::vector<double> replyMs;
    int failures = 0;
};

// Runs the 8 iPads against address:port (floor: the durable sink, which answers "OK" and 0).
Result run(const std::vector<Ipad>& ipads, const QString& address, int port, bool post = false, bool floor = false) {
    Result r;
    std::mutex m;
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int k = 0; k < kIpads; ++k) {
        threads.emplace_back([&, k] {
            std::vector<double> mine;
            int failed = 0;
            for (int i = 0; i < kPhotos; ++i) {
                ipad::Conn c(address, port);
                const Ipad& p = ipads[size_t(k)];
                const bool sent_ =
                    post ? c.ok() && sendMessage(c, p.postPrefix(k * 1000 + i), p.rawBase64, Ipad::kPostSuffix)
                         : c.ok() && sendMessage(c, p.message(k * 1000 + i), p.base64, "\"}");
                if (!sent_) {
                    ++failed;
                    continue;
                }
                const auto sent = Clock::now();
                const QByteArray reply = c.reply(30000);
                const auto got = Clock::now();
                if (floor  ? reply != QByteArray("OK", 3)
                    : post ? !reply.startsWith("HTTP/1.1 200 OK\r\n")
                           : reply != QByteArray("OK", 3))
                    ++failed;
                mine.push_back(std::chrono::duration<double, std::milli>(got - sent).count());
            }
            std::lock_guard<std::mutex> g(m);
            r.replyMs.insert(r.replyMs.end(), mine.begin(), mine.end());
            r.failures += failed;
        });
    }
    for (auto& t : threads) t.join();
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The stored files go to memory (/dev/shm) unless TAMSEL_BENCH_DIR names another folder:
    // the figures are the server's, not the disk's.
    QString where = qEnvironmentVariable("TAMSEL_BENCH_DIR");
    if (where.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) where = QStringLiteral("/dev/shm");
    if (where.isEmpty()) where = QDir::tempPath();
    QTemporaryDir tmp(where + QStringLiteral("/bench_hub_upload-XXXXXX"));
    if (!tmp.isValid()) return 1;
    const QString address = ipad::hubAddress();

    std::vector<Ipad> ipads(kIpads);
    QRandomGenerator g(42);
    for (Ipad& p : ipads) {
        p.photo = QByteArray(kPhotoBytes, Qt::Uninitialized);
        g.fillRange(reinterpret_cast<quint32*>(p.photo.data()), kPhotoBytes / 4);
        p.rawBase64 = Base64Encode(p.photo).toLatin1();
        p.base64 = p.rawBase64;
        p.base64.replace("/", "\\/");  // as the booth app's JSON writer sends it
        p.md5 = Md5HexOfBuffer(p.photo);
    }
    const double totalMb = double(kIpads) * kPhotos * kPhotoBytes / (1024.0 * 1024.0);

    Result floor, checking;
    {
        QDir().mkpath(tmp.path() + "/sink");
        DurableSink sink(address, tmp.path() + "/sink");
        floor = run(ipads, address, sink.port(), false, true);
    }
    {
        QDir().mkpath(tmp.path() + "/checking");
        DurableSink sink(address, tmp.path() + "/checking", true);
        checking = run(ipads, address, sink.port(), false, true);
    }

    UploadServerConfig cfg;
    cfg.port = 0;
    cfg.downloadDir = tmp.path() + "/downloads/{iPadName}";
    HubSink sink;
    std::atomic<int> stored{0};
    sink.logMessage = [&](const QString& t) {
        if (t.startsWith("Downloaded"))
            ++stored;
        else
            std::fprintf(stderr, "%s\n", qPrintable(t));
    };
    Result hub, hubPost, hubHeld;
    int stillHeld = 0;
    {
        UploadServer server(sink);
        server.start(cfg);
        if (!server.waitBound()) {
            std::fprintf(stderr, "upload server did not bind\n");
            return 1;
        }
        hub = run(ipads, address, server.boundPort());
        hubPost = run(ipads, address, server.boundPort(), true);
        {
            HeldConnections held(address, server.boundPort(), 1000);
            hubHeld = run(ipads, address, server.boundPort());
            stillHeld = held.open();
        }
        server.stop();
    }
    // Memory: 1,200 peers each hold an unfinished FILE of 1,000,000 bytes (then trickle 4 bytes
    // every 2 s) against a small budget while an iPad uploads a photo; the resident size is
    // measured beside the same process's size just before the load.
    constexpr int kUnfinished = 1200;
    constexpr qint64 kBudget = 64LL * 1024 * 1024;
    double rssBefore = 0, rssPeak = 0, ipadSeconds = -1;
    int ipadTries = 0, whole = 0;
    {
        UploadServerConfig small = cfg;
        small.memoryBudgetBytes = kBudget;
        UploadServer server(sink);
        server.start(small);
        if (!server.waitBound()) return 1;
        rssBefore = rssPeak = residentMb();
        std::atomic<bool> measuring{true};
        std::thread meter([&] {
            while (measuring) {
                rssPeak = std::max(rssPeak, residentMb());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        {
            UnfinishedFiles load(address, server.boundPort(), kUnfinished);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const Ipad& p = ipads[0];
            const auto t0 = Clock::now();
            for (ipadTries = 1; ipadTries <= 100; ++ipadTries) {
                ipad::Conn c(address, server.boundPort());
                if (c.ok() && sendMessage(c, p.message(999999), p.base64, "\"}") &&
                    c.reply(30000) == QByteArray("OK", 3)) {
                    ipadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(10));  // the peers trickle on
            whole = load.sentWhole();
        }
        measuring = false;
        meter.join();
        server.stop();
    }

    // Spot check: the stored photos are byte-identical.
    bool identical = true;
    for (int k = 0; k < kIpads; ++k) {
        QFile f(tmp.path() + QString("/downloads/Bench iPad/session/photo%1.jpg").arg(k * 1000 + kPhotos - 1));
        identical = identical && f.open(QIODevice::ReadOnly) && f.readAll() == ipads[size_t(k)].photo;
    }
    tmp.remove();

    std::printf("iPads %d x photos %d x %d MB over %s, stored in %s\n", kIpads, kPhotos, kPhotoBytes >> 20,
                qPrintable(address), qPrintable(where));
    std::printf("anchor (durable sink):     %8.1f MB/s, median last byte -> reply %6.2f ms\n", totalMb / floor.seconds,
                median(floor.replyMs));
    std::printf("anchor (sink checking MD5): %7.1f MB/s, median last byte -> reply %6.2f ms\n",
                totalMb / checking.seconds, median(checking.replyMs));
    std::printf("upload server (stored):    %8.1f MB/s, median last byte -> reply %6.2f ms\n", totalMb / hub.seconds,
                median(hub.replyMs));
    std::printf("upload server, POST form:  %8.1f MB/s, median last byte -> reply %6.2f ms\n",
                totalMb / hubPost.seconds, median(hubPost.replyMs));
    std::printf("upload server, 1,000 held: %8.1f MB/s, median last byte -> reply %6.2f ms (%d of 1000 still held)\n",
                totalMb / hubHeld.seconds, median(hubHeld.replyMs), stillHeld);
    std::printf("stored %d of %d, failures %d (anchors %d, %d), stored files identical: %s\n", stored.load(),
                3 * kIpads * kPhotos, hub.failures + hubPost.failures + hubHeld.failures, floor.failures,
                checking.failures, identical ? "yes" : "NO");
    const double m = median(floor.replyMs);
    std::printf(
        "throughput ratio to the durable sink %.2f (JSON), %.2f (POST form), %.2f (1,000 held) (goal >= 0.80)\n",
        floor.seconds / hub.seconds, floor.seconds / hubPost.seconds, floor.seconds / hubHeld.seconds);
    std::printf("median reply ratio to the durable sink %.2f, %.2f, %.2f (goal <= 1.5)\n", median(hub.replyMs) / m,
                median(hubPost.replyMs) / m, median(hubHeld.replyMs) / m);
    const double mc = median(checking.replyMs);
    std::printf("beside the sink checking MD5: throughput %.2f, %.2f, %.2f; median reply %.2f, %.2f, %.2f\n",
                checking.seconds / hub.seconds, checking.seconds / hubPost.seconds, checking.seconds / hubHeld.seconds,
                median(hub.replyMs) / mc, median(hubPost.replyMs) / mc, median(hubHeld.replyMs) / mc);
    std::printf("anchor (resident before the load): %7.1f MB\n", rssBefore);
    std::printf(
        "%d peers holding unfinished 1,000,000-byte FILEs (%d sent whole), budget %lld MB: resident peak "
        "%7.1f MB, %+.1f MB beside the anchor (goal: below the budget plus a fixed margin)\n",
        kUnfinished, whole, kBudget >> 20, rssPeak, rssPeak - rssBefore);
    if (ipadSeconds >= 0)
        std::printf("an iPad's 5 MB photo under that load: stored and answered OK after %.2f s (%d tries)\n",
                    ipadSeconds, ipadTries);
    else
        std::printf("an iPad's 5 MB photo under that load: NOT answered OK in %d tries\n", ipadTries - 1);
    return hub.failures == 0 && hubPost.failures == 0 && hubHeld.failures == 0 && identical && ipadSeconds >= 0 ? 0 : 1;
}
