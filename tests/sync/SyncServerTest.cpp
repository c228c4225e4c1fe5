// The local sync server against real HTTP clients (curl and raw sockets) on loopback.
#include "common/Cipher.h"
#include "editor/sync/EditorInstances.h"
#include "editor/sync/FolderManifest.h"
#include "editor/sync/SyncServer.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::test::reservedPort;
using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

// rcvbuf > 0 sets the receive buffer before connecting, as the window the server may fill is
// settled then: the server can push no more than that and its own send buffer ahead of our reads.
int connectLoopback(int port, int rcvbuf = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray readToEnd(int fd, int timeoutMs = 5000) {
    QByteArray out;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, n);
    }
    return out;
}

// Sends raw request bytes and returns everything the server sends until it closes.
QByteArray rawRequest(int port, const QByteArray& request, bool closeWrite = false) {
    const int fd = connectLoopback(port);
    if (fd < 0) return "<no connection>";
    if (!request.isEmpty()) ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    if (closeWrite) ::shutdown(fd, SHUT_WR);
    QByteArray r = readToEnd(fd);
    ::close(fd);
    return r;
}

struct CurlResult {
    int status = -1;
    QString contentType;
    QByteArray body;
};

CurlResult curlGet(int port, const QString& path, const QStringList& extra = {}) {
    QTemporaryDir dir;
    const QString bodyFile = dir.filePath(QStringLiteral("body"));
    QProcess p;
    QStringList args = {QStringLiteral("-s"), QStringLiteral("--max-time"),
                        QStringLiteral("10"), QStringLiteral("--http1.1"),
                        QStringLiteral("-o"), bodyFile,
                        QStringLiteral("-w"), QStringLiteral("%{http_code}\n%{content_type}")};
    args << extra << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(20000);
    CurlResult r;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (!lines.isEmpty()) r.status = lines[0].toInt();
    if (lines.size() > 1) r.contentType = QString::fromUtf8(lines[1]);
    r.body = tamsel::test::readFile(bodyFile);
    return r;
}

class SyncServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = events.path() + QStringLiteral("/");
        writeFile(root + QStringLiteral("events.xml"), "<events/>");
        writeFile(root + QStringLiteral("a b/c+d.jpg"), "jpeg bytes");
        writeFile(root + QStringLiteral("MyEvent/portrait/settings.xml"), "<tamsel_didav/>");
        writeFile(root + QStringLiteral("x.JPG"), "upper");
        writeFile(root + QStringLiteral("x.jpeg"), "jpeg");
        writeFile(root + QStringLiteral("x.txt"), "text");
        writeFile(root + QStringLiteral("Case/Background.PNG"), "png");
        QDir().mkpath(root + QStringLiteral("folder.xml"));
        writeFile(outside.path() + QStringLiteral("/secret.xml"), "secret");
        QFile::link(outside.path() + QStringLiteral("/secret.xml"), root + QStringLiteral("link.xml"));
        QFile::link(outside.path(), root + QStringLiteral("out"));
        QFile::link(root + QStringLiteral("events.xml"), root + QStringLiteral("inside-link.xml"));
        big.resize(3 * 1024 * 1024 + 17);
        QRandomGenerator gen(7);
        for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(gen.generate());
        writeFile(root + QStringLiteral("MyEvent/portrait/video.mp4"), big);

        server.setLanAddress(QStringLiteral("10.99.0.1"));
        server.setProgramVersion(QStringLiteral("3.7"));
        server.setEventsRoot(root);
        server.setPort(0);
        server.setDebugOutput([this](const QString& t) {
            std::lock_guard<std::mutex> g(debugLock);
            debugLines << t;
        });
        server.setEditorWindowCounter([this] { return windows.load(); });
    }
    void TearDown() override { EXPECT_TRUE(server.shutdown(3000)); }

    int startServer() {
        server.start();
        EXPECT_TRUE(waitUntil([&] { return server.listeningPort() != 0; }, 3000));
        return server.listeningPort();
    }
    QStringList debug() {
        std::lock_guard<std::mutex> g(debugLock);
        return debugLines;
    }

    QTemporaryDir events, outside;
    QString root;
    QByteArray big;
    SyncServer server;
    std::mutex debugLock;
    QStringList debugLines;
    std::atomic<int> windows{1};
};

}  // namespace

TEST_F(SyncServerTest, ServesAFileWithTheExactHeader) {
    const int port = startServer();
    const QByteArray reply = rawRequest(port, "GET /events.xml HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 9\r\n"
                                "Server: Tamsel Didav Event Editor 3.7\r\nConnection: close\r\n\r\n<events/>"));
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 1; }));
}

TEST_F(SyncServerTest, CurlRequestsTable) {
    const int port = startServer();
    struct Case {
        const char* path;
        int status;
        const char* type;
        QByteArray body;
        QStringList extra;
    };
    const std::vector<Case> cases = {
        {"/events.xml", 200, "application/xml", "<events/>", {}},
        {"/a%20b/c+d.jpg", 200, "image/jpeg", "jpeg bytes", {}},
        {"/a%20b%5Cc+d.jpg", 200, "image/jpeg", "jpeg bytes", {}},  // a peer's backslash
        {"/MyEvent/portrait/settings.xml", 200, "application/xml", "<tamsel_didav/>", {}},
        {"/x.JPG", 200, "image/jpeg", "upper", {}},
        {"/case/background.png", 200, "image/png", "png", {}},  // names written without regard to case
        {"/inside-link.xml", 200, "application/xml", "<events/>", {}},
        {"/x.jpeg", 404, "", {}, {}},
        {"/x.txt", 404, "", {}, {}},
        {"/folder.xml", 404, "", {}, {}},
        {"/missing.xml", 404, "", {}, {}},
        {"/", 404, "", {}, {}},
        // Ways out of the events root.
        {"/../", 404, "", {}, {QStringLiteral("--path-as-is")}},
        {"/%2e%2e/etc/passwd.xml", 404, "", {}, {}},
        {"/MyEvent/%2E%2E%2F%2E%2E%2Fevents.xml", 404, "", {}, {}},
        {"/..%5C..%5Cevents.xml", 404, "", {}, {}},
        {"/link.xml", 404, "", {}, {}},
        {"/out/secret.xml", 404, "", {}, {}},
        {"/events.xml%00.jpg", 404, "", {}, {}},
        {"/C:/Windows/win.xml", 404, "", {}, {}},
    };
    // The escapes must not reach the file outside: it exists.
    ASSERT_TRUE(QFile::exists(outside.path() + QStringLiteral("/secret.xml")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CurlResult r = curlGet(port, QString::fromLatin1(c.path), c.extra);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(r.contentType, QString::fromLatin1(c.type));
            EXPECT_EQ(r.body, c.body);
        } else {
            EXPECT_FALSE(r.body.contains("secret"));
        }
    }
    // An absolute path in the request line stays below the root.
    EXPECT_EQ(rawRequest(port, "GET //" + outside.path().toUtf8() + "/secret.xml HTTP/1.1\r\n\r\n"),
              SyncNotFoundReply());
}

TEST_F(SyncServerTest, LargeFileArrivesWhole) {
    const int port = startServer();
    const CurlResult r = curlGet(port, QStringLiteral("/MyEvent/portrait/video.mp4"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, QStringLiteral("video/mp4"));
    EXPECT_EQ(r.body.size(), big.size());
    EXPECT_TRUE(r.body == big);
}

TEST_F(SyncServerTest, Exact404Replies) {
    const int port = startServer();
    const QByteArray notFound("HTTP/1.1 404\r\n\r\n\0", 17);
    ASSERT_EQ(SyncNotFoundReply(), notFound);
    EXPECT_EQ(rawRequest(port, "HEAD /events.xml HTTP/1.1\r\n\r\n"), notFound);
    EXPECT_EQ(rawRequest(port, "POST /events.xml HTTP/1.1\r\n\r\n"), notFound);
    EXPECT_EQ(rawRequest(port, "get /events.xml HTTP/1.1\r\n\r\n"), notFound);
    EXPECT_EQ(rawRequest(port, "GET /../" + outside.path().toUtf8() + "/secret.xml HTTP/1.1\r\n\r\n"), notFound);
    // A first line without a blank after the path keeps its carriage return: not found.
    EXPECT_EQ(rawRequest(port, "GET /events.xml\r\n\r\n"), notFound);
    // A peer that sends nothing gets the reply after about a second.
    EXPECT_EQ(rawRequest(port, "", /*closeWrite=*/false), notFound);
    // A peer that closes at once.
    EXPECT_EQ(rawRequest(port, "", /*closeWrite=*/true), notFound);
    // A request far larger than any GET: the reply is still delivered (no reset).
    EXPECT_EQ(rawRequest(port, "GET /events.xml HTTP/1.1\r\nX-Long: " + QByteArray(64 * 1024, 'a')), notFound);
    // The header may come in pieces.
    {
        const int fd = connectLoopback(port);
        ::send(fd, "GET /events.xml HTTP/1.1\r\n", 26, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::send(fd, "Host: x\r\n\r\n", 11, MSG_NOSIGNAL);
        EXPECT_TRUE(readToEnd(fd).startsWith("HTTP/1.1 200 OK\r\n"));
        ::close(fd);
    }
    // Counted once the network core has seen the last byte go: it may be a moment after the
    // peer has read it.
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 1; }));
}

TEST_F(SyncServerTest, DebugOutputOfFailedRequests) {
    const int port = startServer();
    rawRequest(port, "GET /MyEvent/portrait/device_settings.xml HTTP/1.1\r\n\r\n");
    rawRequest(port, "GET /missing.xml HTTP/1.1\r\n\r\n");
    rawRequest(port, "PUT / HTTP/1.1\r\n\r\n");
    rawRequest(port, "GET /x.txt HTTP/1.1\r\n\r\n");
    rawRequest(port, "GET /folder.xml HTTP/1.1\r\n\r\n");
    const QStringList lines = debug();
    ASSERT_EQ(lines.size(), 4) << lines.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Not found: ") + root + QStringLiteral("missing.xml\n"));
    EXPECT_EQ(lines[1], QStringLiteral("Not found #1\n"));
    EXPECT_EQ(lines[2], QStringLiteral("Not found #4\n"));
    EXPECT_EQ(lines[3], QStringLiteral("Not found #5\n"));
}

TEST_F(SyncServerTest, NoEventsRootServesNothing) {
    server.setEventsRoot(QString());
    const int port = startServer();
    EXPECT_EQ(rawRequest(port, "GET /events.xml HTTP/1.1\r\n\r\n"), SyncNotFoundReply());
    EXPECT_EQ(debug(), QStringList{QStringLiteral("Not found #2\n")});
    // A new events root is taken by the next request.
    server.setEventsRoot(root);
    EXPECT_EQ(curlGet(port, QStringLiteral("/events.xml")).status, 200);
}

TEST_F(SyncServerTest, ManyClientsAtOnce) {
    const int port = startServer();
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    for (int i = 0; i < 12; ++i)
        clients.emplace_back([&, i] {
            const QByteArray r = rawRequest(
                port, i % 2 ? "GET /events.xml HTTP/1.1\r\n\r\n" : "GET /MyEvent/portrait/video.mp4 HTTP/1.1\r\n\r\n");
            if (r.startsWith("HTTP/1.1 200 OK") && (r.endsWith("<events/>") || r.endsWith(big.right(100)))) ++ok;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(ok.load(), 12);
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 12 && server.activeConnections() == 0; }));
}

// A link planted in the events root that leads to a pipe or a device, or a pipe itself, is
// refused without being opened: a writer waiting for a reader of the pipe stays waiting.
TEST_F(SyncServerTest, PipesAndDevicesAreRefusedWithoutBeingOpened) {
    const QByteArray inPipe = (root + QStringLiteral("fifo.xml")).toUtf8();
    const QByteArray outPipe = (outside.path() + QStringLiteral("/fifo.xml")).toUtf8();
    ASSERT_EQ(::mkfifo(inPipe.constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(outPipe.constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QString::fromUtf8(outPipe), root + QStringLiteral("pipe-link.xml")));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(inPipe), root + QStringLiteral("inside-pipe-link.xml")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("zero.mp4")));
    std::atomic<int> writersIn{0};
    std::vector<std::thread> writers;
    for (const QByteArray& fifo : {inPipe, outPipe})
        writers.emplace_back([&, fifo] {
            const int fd = ::open(fifo.constData(), O_WRONLY);  // returns once a reader opens it
            ++writersIn;
            if (fd >= 0) ::close(fd);
        });
    const int port = startServer();
    for (const char* path : {"/fifo.xml", "/pipe-link.xml", "/inside-pipe-link.xml", "/zero.mp4"})
        EXPECT_EQ(rawRequest(port, "GET " + QByteArray(path) + " HTTP/1.1\r\n\r\n"), SyncNotFoundReply()) << path;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(writersIn.load(), 0);
    EXPECT_EQ(debug(), (QStringList{QStringLiteral("Not found #5\n"), QStringLiteral("Not found #3: /pipe-link.xml\n"),
                                    QStringLiteral("Not found #5\n"), QStringLiteral("Not found #3: /zero.mp4\n")}));
    // Let the writers go.
    std::vector<int> readers;
    for (const QByteArray& fifo : {inPipe, outPipe}) readers.push_back(::open(fifo.constData(), O_RDONLY | O_NONBLOCK));
    for (auto& w : writers) w.join();
    for (int fd : readers) ::close(fd);
}

// The file is looked up beneath the events root both with the kernel keeping the lookup there
// and the way taken where the kernel lacks that (the opened file's real path checked): the
// same files are served and refused either way, with the same reasons.
TEST_F(SyncServerTest, LookupBeneathTheRootWithAndWithoutTheKernelsHelp) {
    const QByteArray r = root.toUtf8();
    ASSERT_EQ(::symlink("events.xml", r + "relative-link.xml"), 0);
    ASSERT_EQ(::symlink("../" + QFileInfo(outside.path()).fileName().toUtf8() + "/secret.xml", r + "up-link.xml"), 0);
    ASSERT_EQ(::symlink((outside.path() + QStringLiteral("/missing.xml")).toUtf8(), r + "dangling-out.xml"), 0);
    ASSERT_EQ(::symlink(r + "MyEvent", r + "abs-folder"), 0);
    ASSERT_EQ(::mkfifo(r + "fifo.xml", 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", r + "zero.mp4"), 0);
    struct Case {
        const char* path;
        QByteArray body;  // served with this body, or
        QString reason;   // refused with this debug line
    };
    const std::vector<Case> cases = {
        {"/events.xml", "<events/>", {}},
        {"/inside-link.xml", "<events/>", {}},  // an absolute link that stays inside
        {"/relative-link.xml", "<events/>", {}},
        {"/abs-folder/portrait/settings.xml", "<tamsel_didav/>", {}},
        {"/CASE/background.png", "png", {}},
        {"/out/secret.xml", {}, QStringLiteral("Not found #3: /out/secret.xml")},
        {"/link.xml", {}, QStringLiteral("Not found #3: /link.xml")},
        {"/up-link.xml", {}, QStringLiteral("Not found #3: /up-link.xml")},
        {"/zero.mp4", {}, QStringLiteral("Not found #3: /zero.mp4")},
        {"/fifo.xml", {}, QStringLiteral("Not found #5")},
        {"/folder.xml", {}, QStringLiteral("Not found #5")},
        {"/missing/x.xml", {}, QStringLiteral("Not found: ") + root + QStringLiteral("missing/x.xml")},
    };
    const int port = startServer();
    for (const bool confined : {true, false}) {
        server.setConfinedOpen(confined);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (confined ? " (confined)" : " (checked after)"));
            {
                std::lock_guard<std::mutex> g(debugLock);
                debugLines.clear();
            }
            const QByteArray reply = rawRequest(port, "GET " + QByteArray(c.path) + " HTTP/1.1\r\n\r\n");
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.left(40).toStdString();
                EXPECT_TRUE(reply.endsWith("\r\n\r\n" + c.body));
                EXPECT_TRUE(debug().isEmpty());
            } else {
                EXPECT_EQ(reply, SyncNotFoundReply());
                EXPECT_EQ(debug(), QStringList{c.reason + QLatin1Char('\n')});
            }
        }
    }
    // A link that leads out but names nothing there is refused either way (a 404 all the same).
    EXPECT_EQ(rawRequest(port, "GET /dangling-out.xml HTTP/1.1\r\n\r\n"), SyncNotFoundReply());
}

// The events root is held open between requests; when the folder at its path is moved away,
// replaced by another one, or reached through a link that is pointed elsewhere, the next request
// is served from what the path names now and never from the old folder.
TEST_F(SyncServerTest, RootMovedOrReplacedWhileRunning) {
    QTemporaryDir base;
    const QString a = base.path() + QStringLiteral("/a");
    const QString b = base.path() + QStringLiteral("/b");
    writeFile(a + QStringLiteral("/events.xml"), "<a/>");
    writeFile(a + QStringLiteral("/only-a.xml"), "<a/>");
    writeFile(b + QStringLiteral("/events.xml"), "<b/>");
    const QString link = base.path() + QStringLiteral("/current");
    ASSERT_TRUE(QFile::link(a, link));
    const QString live = base.path() + QStringLiteral("/live");
    ASSERT_TRUE(QDir().rename(a, live));
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(live, link));

    auto body = [&](int port, const char* path) {
        const QByteArray reply = rawRequest(port, "GET " + QByteArray(path) + " HTTP/1.1\r\n\r\n");
        return reply == SyncNotFoundReply() ? QByteArray("404") : reply.mid(reply.indexOf("\r\n\r\n") + 4);
    };
    server.setEventsRoot(live + QStringLiteral("/"));
    const int port = startServer();
    EXPECT_EQ(body(port, "/events.xml"), "<a/>");

    // The folder is moved away and another takes its place.
    ASSERT_TRUE(QDir().rename(live, base.path() + QStringLiteral("/old")));
    EXPECT_EQ(body(port, "/events.xml"), "404");  // nothing at the path now
    ASSERT_TRUE(QDir().rename(b, live));
    EXPECT_EQ(body(port, "/events.xml"), "<b/>");
    EXPECT_EQ(body(port, "/only-a.xml"), "404");

    // The root is a link that is pointed at another folder.
    server.setEventsRoot(link);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(base.path() + QStringLiteral("/old"), link));
    EXPECT_EQ(body(port, "/only-a.xml"), "<a/>");
    const QString next = base.path() + QStringLiteral("/next");
    ASSERT_TRUE(QFile::link(live, next));
    ASSERT_EQ(::rename(next.toUtf8().constData(), link.toUtf8().constData()), 0);  // re-pointed in one step
    EXPECT_EQ(body(port, "/events.xml"), "<b/>");
    EXPECT_EQ(body(port, "/only-a.xml"), "404");
}

// A manifest lists only what the server serves: a booth that syncs the folder gets every listed
// file with the listed digest, and nothing it is refused was listed (links out of the events
// root, pipes, devices).
TEST_F(SyncServerTest, ManifestListsWhatIsServedAndNothingElse) {
    const QString profile = root + QStringLiteral("MyEvent/portrait/");
    writeFile(profile + QStringLiteral("own.jpg"), "own");
    writeFile(outside.path() + QStringLiteral("/secret.jpg"), "secret");
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/secret.jpg"), profile + QStringLiteral("out.jpg")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("a b/c+d.jpg"), profile + QStringLiteral("in.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), profile + QStringLiteral("zero.mp4")));
    ASSERT_EQ(::mkfifo((profile + QStringLiteral("fifo.xml")).toUtf8().constData(), 0600), 0);
    QStringList listed;
    for (const QString& p : ManifestFolderFiles(profile)) listed << p.mid(p.lastIndexOf('/') + 1);
    // (A pipe listed would block the digest: checked before the manifest is written.)
    ASSERT_EQ(listed, (QStringList{"in.jpg", "own.jpg", "settings.xml", "video.mp4"}));
    ASSERT_TRUE(WriteFolderManifest(profile + QStringLiteral("settings.xml")));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((profile + QStringLiteral("manifest.xml")).toUtf8().constData()));
    const int port = startServer();
    int served = 0;
    for (pugi::xml_node f : doc.document_element().child("manifest").children("file")) {
        const QString name = QString::fromUtf8(f.attribute("src").value());
        const CurlResult r = curlGet(port, QStringLiteral("/MyEvent/portrait/") + name);
        EXPECT_EQ(r.status, 200) << name.toStdString();
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(r.body, QCryptographicHash::Md5).toHex()),
                  QString::fromUtf8(f.attribute("md5").value()))
            << name.toStdString();
        ++served;
    }
    EXPECT_EQ(served, 4);
    for (const char* refused : {"out.jpg", "zero.mp4", "fifo.xml"})
        EXPECT_EQ(rawRequest(port, "GET /MyEvent/portrait/" + QByteArray(refused) + " HTTP/1.1\r\n\r\n"),
                  SyncNotFoundReply())
            << refused;
}

// Seventy peers that read a large file a little now and then hold no one up: others are
// served at once, and the slow ones still get their bytes.
TEST_F(SyncServerTest, SlowReadersDoNotHoldUpOthers) {
    // No buffer holds the whole file, so every slow reader is still being served below.
    ASSERT_TRUE(
        tamsel::test::writeHoleFile(root + QStringLiteral("large.mp4"), tamsel::test::kMoreThanSocketBuffersHold));
    const int port = startServer();
    std::vector<int> slow;
    for (int i = 0; i < 70; ++i) {
        const int fd = connectLoopback(port, 8192);
        ASSERT_GE(fd, 0);
        ::send(fd, "GET /large.mp4 HTTP/1.1\r\n\r\n", 28, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    ASSERT_TRUE(waitUntil([&] { return server.activeConnections() == 70; }, 3000));
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&, i] {
            const QByteArray r = rawRequest(
                port, i % 2 ? "GET /events.xml HTTP/1.1\r\n\r\n" : "GET /MyEvent/portrait/video.mp4 HTTP/1.1\r\n\r\n");
            if (r.startsWith("HTTP/1.1 200 OK") && (r.endsWith("<events/>") || r.endsWith(big.right(100)))) ++ok;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(ok.load(), 8);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // Each slow reader takes 8 KB now: it is still being served.
    char buf[8192];
    int reading = 0;
    for (int fd : slow) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) == 1 && ::recv(fd, buf, sizeof buf, 0) > 0) ++reading;
    }
    EXPECT_EQ(reading, 70);
    for (int fd : slow) ::close(fd);
    EXPECT_TRUE(waitUntil([&] { return server.activeConnections() == 0; }));
}

// The minimum rate is judged over the rate window: a peer that trickles its request below the
// rate is dropped, unanswered, once one window has passed.
TEST_F(SyncServerTest, TricklingPeerIsDroppedAfterTheRateWindow) {
    server.setMinBytesPerSecond(100);
    server.setRateWindowSeconds(1);
    const int port = startServer();
    const int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    const auto t0 = std::chrono::steady_clock::now();
    bool dropped = false;
    QByteArray reply;
    // A byte every 100 ms keeps the first-bytes wait from running out, but is ten bytes a second.
    for (int i = 0; i < 40 && !dropped; ++i) {
        ::send(fd, "G", 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1) {
            char buf[64];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) reply.append(buf, n);
            dropped = n <= 0;
        }
    }
    ::close(fd);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
    EXPECT_TRUE(waitUntil([&] { return server.activeConnections() == 0; }));
}

// A request that ends with its header block is closed without lingering once the reply has been
// handed to the system, one with bytes after it with the lingering close: either way the whole
// reply reaches a peer that reads it slowly.
TEST_F(SyncServerTest, ReplyArrivesWholeWhateverThePeerSendsAfterItsRequest) {
    const int port = startServer();
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "bytes after the request" : "request alone");
        const int fd = connectLoopback(port);
        ASSERT_GE(fd, 0);
        const QByteArray request =
            QByteArray("GET /MyEvent/portrait/video.mp4 HTTP/1.1\r\n\r\n") + (extra ? "body" : "");
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        QByteArray reply;
        char buf[65536];
        for (int round = 0;; ++round) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            reply.append(buf, n);
            if (round == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reply waits for us
        }
        ::close(fd);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_TRUE(reply.endsWith(big)) << reply.size();
    }
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 2 && server.activeConnections() == 0; }));
}

TEST_F(SyncServerTest, PeerThatGoesAwayDuringAFile) {
    // Far larger than the socket buffers can hold, so the peer leaves before the end.
    ASSERT_TRUE(
        tamsel::test::writeHoleFile(root + QStringLiteral("huge.mp4"), tamsel::test::kMoreThanSocketBuffersHold));
    const int port = startServer();
    for (int i = 0; i < 3; ++i) {
        const int fd = connectLoopback(port, 4096);
        ::send(fd, "GET /huge.mp4 HTTP/1.1\r\n\r\n", 26, MSG_NOSIGNAL);
        char buf[100];
        ::recv(fd, buf, sizeof buf, 0);
        linger l{1, 0};  // reset at once
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }
    EXPECT_TRUE(waitUntil([&] { return server.activeConnections() == 0; }));
    EXPECT_EQ(server.filesServed(), 0);                                   // not sent completely
    EXPECT_EQ(curlGet(port, QStringLiteral("/events.xml")).status, 200);  // still alive
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 1; }));
}

TEST_F(SyncServerTest, StatusTextAndStop) {
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server: error not running"));
    const int port = startServer();
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server http://10.99.0.1:0"));
    server.setPort(port);  // same port: no rebind needed
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server http://10.99.0.1:%1").arg(port));
    curlGet(port, QStringLiteral("/events.xml"));
    curlGet(port, QStringLiteral("/x.JPG"));
    EXPECT_TRUE(waitUntil([&] { return server.filesServed() == 2; }));
    EXPECT_EQ(server.onTimer(), QStringLiteral("Local sync server http://10.99.0.1:%1, files served: 2").arg(port));

    server.stop();
    EXPECT_TRUE(waitUntil([&] { return server.listeningPort() == 0; }, 2000));
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server: error not running"));
    EXPECT_EQ(rawRequest(port, "GET /events.xml HTTP/1.1\r\n\r\n"), QByteArray("<no connection>"));
    // A stopped server is not restarted by the timer; a start binds the same port again at once.
    EXPECT_EQ(server.onTimer(), QStringLiteral("Local sync server: error not running"));
    EXPECT_FALSE(server.isRunning());
    server.start();
    EXPECT_TRUE(waitUntil([&] { return server.listeningPort() == port; }, 2000));
    EXPECT_EQ(server.filesServed(), 0);  // counted afresh
    EXPECT_EQ(curlGet(port, QStringLiteral("/events.xml")).status, 200);
}

TEST(SyncStatusText, Forms) {
    EXPECT_EQ(FormatSyncStatus(true, QStringLiteral("192.168.1.20"), 80, 0, {}),
              QStringLiteral("Local sync server http://192.168.1.20"));
    EXPECT_EQ(FormatSyncStatus(true, QStringLiteral("192.168.1.20"), 8080, 3, {}),
              QStringLiteral("Local sync server http://192.168.1.20:8080, files served: 3"));
    EXPECT_EQ(FormatSyncStatus(false, QStringLiteral("x"), 8080, 3, QStringLiteral("error, socket 8080 in use")),
              QStringLiteral("Local sync server: error, socket 8080 in use"));
    EXPECT_EQ(FormatSyncStatus(false, QStringLiteral("x"), 8080, 3, {}),
              QStringLiteral("Local sync server: error not running"));
    EXPECT_EQ(SyncServer::nextTimerIntervalMs(true), 250);
    EXPECT_EQ(SyncServer::nextTimerIntervalMs(false), 1000);
}

TEST_F(SyncServerTest, PortChangeWhileListening) {
    const int first = startServer();
    const int second = reservedPort();
    server.setPort(second);
    EXPECT_TRUE(waitUntil([&] { return server.listeningPort() == second; }, 1500));
    EXPECT_EQ(curlGet(second, QStringLiteral("/events.xml")).status, 200);
    EXPECT_EQ(rawRequest(first, "GET /events.xml HTTP/1.1\r\n\r\n"), QByteArray("<no connection>"));
}

TEST_F(SyncServerTest, BindFailuresAndRetry) {
    // Hold a port with a plain socket (one of this test alone: the server takes it once let go).
    const int port = reservedPort();
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(quint16(port));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    server.setPort(port);
    server.setRetryDelayMs(30);
    server.start();
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    EXPECT_EQ(server.errorText(), QStringLiteral("error, socket %1 in use").arg(port));
    EXPECT_EQ(server.statusText(), QStringLiteral("Local sync server: error, socket %1 in use").arg(port));

    // Another editor window with a loaded events file: named as such.
    windows = 2;
    server.start();
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    EXPECT_EQ(server.errorText(), QStringLiteral("error, another copy of the Event Editor is running"));

    // The timer retries only with RunLocalSyncServer set, after the retry time.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    server.onTimer();
    EXPECT_FALSE(server.isRunning());
    ::close(holder);
    server.setRunLocalSyncServer(true);
    server.onTimer();
    EXPECT_TRUE(waitUntil([&] { return server.listeningPort() == port; }, 2000));
    EXPECT_TRUE(server.errorText().isEmpty());

    // A port the system cannot bind at all.
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    server.setRunLocalSyncServer(false);
    server.setPort(70000);
    server.start();
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    EXPECT_EQ(server.errorText(), QStringLiteral("error binding to socket 70000"));
}

TEST_F(SyncServerTest, RebindFailureIsReportedAndRetried) {
    startServer();
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(holder, 1);
    socklen_t len = sizeof a;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len);
    const int taken = ntohs(a.sin_port);
    server.setPort(taken);
    ASSERT_TRUE(waitUntil([&] { return !server.isRunning(); }, 2000));
    EXPECT_EQ(server.errorText(), QStringLiteral("error, socket %1 in use").arg(taken));
    ::close(holder);
}

TEST_F(SyncServerTest, ShutdownWithHangingPeers) {
    const int port = startServer();
    // One peer sends nothing; another asks for a file that no buffer can hold and never reads it.
    ASSERT_TRUE(
        tamsel::test::writeHoleFile(root + QStringLiteral("huge.mp4"), tamsel::test::kMoreThanSocketBuffersHold));
    const int idle = connectLoopback(port);
    const int stalled = connectLoopback(port, 4096);
    ::send(stalled, "GET /huge.mp4 HTTP/1.1\r\n\r\n", 26, MSG_NOSIGNAL);
    ASSERT_TRUE(waitUntil([&] { return server.activeConnections() == 2; }, 2000));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.shutdown(300));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(server.activeConnections(), 0);
    EXPECT_FALSE(server.isRunning());
    ::close(idle);
    ::close(stalled);
}

TEST_F(SyncServerTest, ServerObjectGoesAwayWhileAPeerHangs) {
    // The owner is destroyed while a connection is open; nothing touches freed state.
    auto owned = std::make_unique<SyncServer>();
    owned->setPort(0);
    owned->setEventsRoot(root);
    owned->setDebugOutput([](const QString&) {});
    owned->start();
    ASSERT_TRUE(waitUntil([&] { return owned->listeningPort() != 0; }, 2000));
    const int fd = connectLoopback(owned->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return owned->activeConnections() == 1; }, 2000));
    owned->shutdown(50);
    owned.reset();
    EXPECT_EQ(readToEnd(fd, 3000), QByteArray());  // cut off, no reply
    ::close(fd);
}

TEST(EditorInstances, CountsLiveEditorWindowsWithAnEventsFile) {
    QTemporaryDir dir;
    SetEditorInstancesFolder(dir.path());
    EXPECT_EQ(CountEditorWindows(), 0);
    PublishEditorWindowTitle(QStringLiteral("Tamsel Didav Event Editor"));  // no events file loaded
    EXPECT_EQ(CountEditorWindows(), 0);
    PublishEditorWindowTitle(QStringLiteral("Tamsel Didav Event Editor: /home/u/events.xml"));
    EXPECT_EQ(CountEditorWindows(), 1);
    // Another live process (our parent) with a loaded file, and one that has ended.
    writeFile(dir.filePath(QString::number(::getppid())), "Tamsel Didav Event Editor: /x/events.xml");
    writeFile(dir.filePath(QStringLiteral("999999999")), "Tamsel Didav Event Editor: /y/events.xml");
    writeFile(dir.filePath(QStringLiteral("1")), "tamsel didav event editor: other case");
    EXPECT_EQ(CountEditorWindows(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("999999999"))));
    WithdrawEditorWindowTitle();
    EXPECT_EQ(CountEditorWindows(), 1);
    SetEditorInstancesFolder(QString());
}

TEST(SyncRequestPath, Parsing) {
    struct Case {
        QByteArray request;
        const char* path;  // nullptr: refused
        const char* error;
    };
    const std::vector<Case> cases = {
        {"GET /events.xml HTTP/1.1\r\n\r\n", "/events.xml", ""},
        {"\xEF\xBB\xBFGET /a.xml HTTP/1.1\r\n", "/a.xml", ""},        // byte order mark dropped
        {"GET /a%20b/c+d.jpg HTTP/1.1\r\n", "/a b/c+d.jpg", ""},      // "+" stays "+"
        {"GET /x*y%2A.jpg HTTP/1.1\r\n", "/x+y+.jpg", ""},            // "*" ends up as "+"
        {"GET /caf%C3%A9.jpg HTTP/1.1\r\n", "/caf\xC3\xA9.jpg", ""},  // UTF-8 escapes
        {"GET /%zz.jpg HTTP/1.1\r\n", "/%zz.jpg", ""},                // not an escape
        {"GET /events.xml\r\n", "/events.xml\r", ""},                 // no blank: CR stays
        {"GET  /x.xml HTTP/1.1\n", " /x.xml HTTP/1.1", ""},           // a blank at 0 does not cut
        {"GET /x.xml HTTP/1.1", nullptr, "Not found #1"},             // no line feed
        {"POST /x.xml HTTP/1.1\r\n", nullptr, "Not found #1"},
        {QByteArray("GET /x.xml\0 HTTP/1.1\r\n", 23), nullptr, "Not found #1"},  // the text ends at a 0 byte
        {"GET /x%00.xml HTTP/1.1\r\n", nullptr, "Not found #3: NUL in path"},
        {"GET  HTTP/1.1\r\n", " HTTP/1.1\r", ""},
        {"GET \r\n", "\r", ""},
        {"GET \n", nullptr, "Not found #2"},
        {"GET \xEF\xBB\xBF\n", nullptr, "Not found #2"},  // a path of a byte-order mark only
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<QString> path = ParseSyncRequestPath(c.request, &error);
        if (c.path) {
            ASSERT_TRUE(path.has_value()) << c.request.toStdString();
            EXPECT_EQ(*path, QString::fromUtf8(c.path)) << c.request.toStdString();
        } else {
            EXPECT_FALSE(path.has_value()) << c.request.toStdString();
            EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.request.toStdString();
        }
    }
    EXPECT_EQ(SyncContentType(QStringLiteral("a.MP4")), QStringLiteral("video/mp4"));
    EXPECT_EQ(SyncContentType(QStringLiteral("a.mov")), QStringLiteral("video/quicktime"));
    EXPECT_EQ(SyncContentType(QStringLiteral("a.mp3")), QStringLiteral("audio/mp3"));
    EXPECT_EQ(SyncContentType(QStringLiteral("a.gif")), QStringLiteral("image/gif"));
    EXPECT_EQ(SyncContentType(QStringLiteral("a.jpeg")), QString());
    EXPECT_EQ(SyncContentType(QStringLiteral("noext")), QString());
}

// Where a request's head ends, and the bound on its size, decide whether the file is served.
TEST_F(SyncServerTest, HeadEndsAndTheSizeBoundOnRawRequests) {
    server.setMaxRequestBytes(64);
    const int port = startServer();
    const QByteArray ok(
        "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 9\r\n"
        "Server: Tamsel Didav Event Editor 3.7\r\nConnection: close\r\n\r\n<events/>");
    // A request of exactly n bytes whose head ends at its last byte.
    const auto sized = [](int n) {
        const QByteArray start = "GET /events.xml HTTP/1.1\r\nX: ";
        return start + QByteArray(n - int(start.size()) - 4, 'a') + "\r\n\r\n";
    };
    struct Case {
        const char* name;
        QByteArray request;
        bool closeWrite;
        QByteArray reply;
    };
    const std::vector<Case> cases = {
        {"CR LF CR LF", "GET /events.xml HTTP/1.1\r\nHost: x\r\n\r\n", false, ok},
        {"LF LF", "GET /events.xml HTTP/1.1\nHost: x\n\n", false, ok},
        {"CR LF LF", "GET /events.xml HTTP/1.1\r\n\n", false, ok},
        {"LF CR LF, answered at the pause", "GET /events.xml HTTP/1.1\n\r\n", false, ok},
        {"after a byte-order mark", "\xEF\xBB\xBFGET /events.xml HTTP/1.1\r\n\r\n", false, ok},
        {"the first line only, then the peer's close", "GET /events.xml HTTP/1.1\r\n", true, ok},
        {"no line feed, then the peer's close", "GET /events.xml HTTP/1.1", true, SyncNotFoundReply()},
        {"a head ending at the bound", sized(64), false, ok},
        {"a head ending one byte past the bound", sized(65), false, SyncNotFoundReply()},
        {"an empty head end first", "\n\nGET /events.xml HTTP/1.1\r\n\r\n", false, SyncNotFoundReply()},
    };
    for (const Case& c : cases) EXPECT_EQ(rawRequest(port, c.request, c.closeWrite), c.reply) << c.name;
}
