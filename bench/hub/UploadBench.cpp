// 8 scripted iPads each upload 50 photos of 5 MB at once to the upload server (bare JSON FILE
// messages on the fake LAN adapter, loopback outside the private namespace). Prints the stored
// MB/s and the median time from the last byte sent to the reply, beside the floor measured in
// the same run: the same bytes sent to a plain socket that discards them.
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

using namespace tamsel::hub;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kIpads = 8;
constexpr int kPhotos = 50;
constexpr int kPhotoBytes = 5 * 1024 * 1024;

struct Ipad {
    QByteArray photo;
    QByteArray base64;      // JSON form: "/" escaped as "\\/"
    QByteArray rawBase64;   // multipart form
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
               "Content-Length: " + QByteArray::number(length) + "\r\n\r\n" + parts;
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

// A plain socket that reads and drops everything, one thread per connection.
class DiscardServer {
public:
    DiscardServer(const QString& address) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 64);
        socklen_t l = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) break;
                std::lock_guard<std::mutex> g(m_);
                workers_.emplace_back([c] {
                    std::vector<char> buf(1 << 20);
                    while (::recv(c, buf.data(), buf.size(), 0) > 0) {
                    }
                    ::send(c, "K", 1, MSG_NOSIGNAL);
                    ::close(c);
                });
            }
        });
    }
    ~DiscardServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        acceptor_.join();
        std::lock_guard<std::mutex> g(m_);
        for (auto& w : workers_) w.join();
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> workers_;
};

struct Result {
    double seconds = 0;
    std::vector<double> replyMs;
    int failures = 0;
};

// Runs the 8 iPads against address:port; floor: end each message by closing the write side.
Result run(const std::vector<Ipad>& ipads, const QString& address, int port, bool floor, bool post = false) {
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
                const bool sent_ = post ? c.ok() && sendMessage(c, p.postPrefix(k * 1000 + i), p.rawBase64, Ipad::kPostSuffix)
                                        : c.ok() && sendMessage(c, p.message(k * 1000 + i), p.base64, "\"}");
                if (!sent_) {
                    ++failed;
                    continue;
                }
                if (floor) c.closeWrite();
                const auto sent = Clock::now();
                const QByteArray reply = c.reply(30000);
                const auto got = Clock::now();
                if (floor ? reply != "K"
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

    Result floor;
    {
        DiscardServer discard(address);
        floor = run(ipads, address, discard.port(), true);
    }

    UploadServerConfig cfg;
    cfg.port = 0;
    cfg.downloadDir = tmp.path() + "/downloads/{iPadName}";
    HubSink sink;
    std::atomic<int> stored{0};
    sink.logMessage = [&](const QString& t) {
        if (t.startsWith("Downloaded")) ++stored;
        else std::fprintf(stderr, "%s\n", qPrintable(t));
    };
    Result hub, hubPost;
    {
        UploadServer server(sink);
        server.start(cfg);
        if (!server.waitBound()) {
            std::fprintf(stderr, "upload server did not bind\n");
            return 1;
        }
        hub = run(ipads, address, server.boundPort(), false);
        hubPost = run(ipads, address, server.boundPort(), false, true);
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
    std::printf("floor (discarding socket): %8.1f MB/s, median last byte -> close %6.2f ms\n", totalMb / floor.seconds,
                median(floor.replyMs));
    std::printf("upload server (stored):    %8.1f MB/s, median last byte -> reply %6.2f ms\n", totalMb / hub.seconds,
                median(hub.replyMs));
    std::printf("upload server, POST form:  %8.1f MB/s, median last byte -> reply %6.2f ms\n",
                totalMb / hubPost.seconds, median(hubPost.replyMs));
    std::printf("stored %d of %d, failures %d (floor %d), stored files identical: %s\n", stored.load(),
                2 * kIpads * kPhotos, hub.failures + hubPost.failures, floor.failures, identical ? "yes" : "NO");
    std::printf("throughput ratio %.2f (JSON) and %.2f (POST form) of the floor (goal >= 0.50); median reply %s 50 ms\n",
                floor.seconds / hub.seconds, floor.seconds / hubPost.seconds,
                std::max(median(hub.replyMs), median(hubPost.replyMs)) < 50 ? "under" : "OVER");
    return hub.failures == 0 && hubPost.failures == 0 && identical ? 0 : 1;
}
