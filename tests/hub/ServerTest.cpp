// The upload server against scripted iPads on the fake LAN adapter (loopback outside the
// private namespace): every message kind, replies byte for byte, stored files, errors, path
// escapes, the operator's command, shutdown; PING captured off the wire and UDP STATUS.
#include "common/Cipher.h"
#include "common/Helpers.h"
#include "common/NetAdapters.h"
#include "common/net/NetCore.h"
#include "hub/server/BufferPool.h"
#include "hub/server/DeviceList.h"
#include "hub/server/HubProtocol.h"
#include "hub/server/StatusReceiver.h"
#include "hub/server/UploadServer.h"
#include "hub/server/UploadStore.h"
#include "hub/sharing/RequestClaim.h"
#include "platform/Paths.h"
#include "tests/hub/ServerIpad.h"
#include "tests/support/BusyJobPool.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <mutex>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

using namespace tamsel;
using namespace tamsel::hub;
namespace ipad = tamsel::hub::ipad;
using tamsel::test::readFile;
using tamsel::test::waitUntil;

namespace {

// Gives the same n bytes for the same seed, so each test's photo can be rebuilt and compared with
// the stored file. Different seeds keep the concurrent uploads below from sharing content. Only
// the low byte of each 32-bit draw is kept.
QByteArray randomBytes(int n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (char& c : b) c = char(g.generate() & 0xFF);
    return b;
}

// Each test gets a fresh server on a system-chosen port, writing under its own temporary folder.
// The sink callbacks copy logs, print-queue entries, status reports and operator commands into
// members guarded by m, because the server calls them from its own threads.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/downloads";
        // Port 0 lets the system pick a free port; start() reads the real one back through
        // boundPort() once waitBound() succeeds.
        cfg.port = 0;
        // The {iPadName} token puts each sender's files under a folder named after it, which is
        // why the tests look for files under root + "/Booth 1/...".
        cfg.downloadDir = root + "/{iPadName}";
        cfg.idleReadMs = 20;  // 51 idle reads: about a second
        HubSink sink;
        // Every callback locks m because the server runs them on its threads while the test thread
        // reads the same lists, through logLines() or under its own lock.
        sink.logMessage = [this](const QString& t) {
            std::lock_guard<std::mutex> g(m);
            logs << t;
        };
        sink.queuePrintFile = [this](const QString& p) {
            std::lock_guard<std::mutex> g(m);
            printQueue << p;
        };
        sink.statusReceived = [this](std::uint32_t a, const StatusMessage& s) {
            std::lock_guard<std::mutex> g(m);
            statuses.push_back({a, s});
        };
        // Records the command text and the stored file path, then returns 0, so the
        // operator-command test can check what would run without running anything.
        sink.runCommand = [this](const QString& c, const QString& file) {
            std::lock_guard<std::mutex> g(m);
            commands << c;
            commandFiles << file;
            return 0;
        };
        server = std::make_unique<UploadServer>(sink);
        start();
    }
    // The server's threads call into the members below: stop it before they go.
    void TearDown() override { server.reset(); }
    // The ASSERT here returns only from this helper on a failed bind, so port keeps its earlier
    // value and the test's later sends then fail to connect.
    void start() {
        server->start(cfg);
        ASSERT_TRUE(server->waitBound());
        port = server->boundPort();
    }
    // Hands the edited cfg to the running server; tests change cfg fields first and then call
    // this, since the server does not read the fixture's cfg by itself.
    void reconfigure() { server->setConfig(cfg); }
    // Each call opens a new connection, so one request is one connection. With closeWrite the
    // request side is half-closed, so the server sees the end of input at once instead of waiting
    // out its idle reads.
    QByteArray send(const QByteArray& request, bool closeWrite = false) {
        return ipad::exchange(address, port, request, closeWrite);
    }
    // Returns a copy taken under the lock, so callers can search it while the server keeps
    // appending.
    QStringList logLines() {
        std::lock_guard<std::mutex> g(m);
        return logs;
    }
    // Bare-protocol replies end in one NUL byte: bare("OK") is the three bytes 'O', 'K', 0. Tests
    // use chopped(1) on such a reply to get the matching log line.
    static QByteArray bare(const char* text) { return QByteArray(text) + QByteArray(1, '\0'); }

    QTemporaryDir tmp;
    QString root;
    UploadServerConfig cfg;
    std::unique_ptr<UploadServer> server;
    QString address = ipad::hubAddress();
    int port = 0;
    std::mutex m;
    QStringList logs, printQueue, commands, commandFiles;
    std::vector<std::pair<std::uint32_t, StatusMessage>> statuses;
};

}  // namespace

// A path sent with "\" separators is stored as folders, so "Session 7\IMG_0001.JPG" ends up at
// Booth 1/Session 7/IMG_0001.JPG. The log line names both the path as sent and the stored file.
TEST_F(ServerFixture, BareFileIsStoredAndAnsweredOk) {
    const QByteArray photo = randomBytes(300000, 1);
    ipad::FileFields f;
    f.path = QStringLiteral("Session 7\\IMG_0001.JPG");  // "\" separators, upper-case extension
    EXPECT_EQ(send(ipad::bareFile(photo, f)), bare("OK"));
    const QString file = root + "/Booth 1/Session 7/IMG_0001.JPG";
    EXPECT_EQ(readFile(file), photo);
    EXPECT_TRUE(logLines().contains("Downloaded " + f.path + " from Booth 1 -> " + file))
        << logLines().join("\n").toStdString();
    // No temporary file stays behind.
    EXPECT_EQ(QDir(root + "/Booth 1/Session 7").entryList(QDir::Files), QStringList{"IMG_0001.JPG"});
}

// The multipart form goes to /upload.php and is answered 200 with an empty body. withoutDate masks
// the Date value, which changes on every run.
TEST_F(ServerFixture, UploadPostIsStoredAndAnswered200) {
    const QByteArray photo = randomBytes(100000, 2);
    // The designated initializer sets only path; name keeps its default "Booth 1", which picks the
    // folder checked below.
    const QByteArray reply = send(ipad::uploadPost(photo, {.path = QStringLiteral("a/b.gif")}));
    EXPECT_EQ(ipad::withoutDate(reply), "HTTP/1.1 200 OK\r\nDate: *\r\nContent-length: 0\r\n\r\n");
    EXPECT_EQ(readFile(root + "/Booth 1/a/b.gif"), photo);
}

// Three reports are sent. The first is a keyed-less STATUS with no password set. After a password
// is set come a report with no key, sent with the default multipart content type and a JSON body,
// and a keyed report from "iPad 4". All three must be answered 200.
TEST_F(ServerFixture, StatusPostReachesTheDeviceList) {
    const QByteArray reply = send(ipad::post("/status.php",
                                             R"({"msg":"STATUS","name":"iPad 3","id":"Z","batteryLevel":77})"
                                             "\r\n",
                                             "application/json"));
    EXPECT_EQ(ipad::withoutDate(reply), "HTTP/1.1 200 OK\r\nDate: *\r\nContent-length: 0\r\n\r\n");
    // With a password a wrong key is still answered 200; the row shows the error.
    cfg.password = EncryptString(QStringLiteral("pw"));
    reconfigure();
    // The key is made from the password and the t value 5 that the message carries, so the device
    // list can check it against cfg.password.
    const QByteArray keyed =
        QByteArray(R"({"msg":"STATUS","name":"iPad 4","t":5,"key":")") + makeStatusKey("pw", 5).toLatin1() + "\"}";
    // No key while a password is set: the reply is still 200, and the error appears only in the
    // device row built below.
    EXPECT_TRUE(
        send(ipad::post("/status.php", R"({"name":"iPad 3","status":"Ready"})")).startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(send(ipad::post("/status.php", keyed)).startsWith("HTTP/1.1 200 OK\r\n"));
    std::lock_guard<std::mutex> g(m);
    // The sink received all three, the one without a key included: the server forwards every
    // report and leaves the password check to ProcessStatusMessage.
    ASSERT_EQ(statuses.size(), 3u);
    // The sender address reaches the sink as a host-order IPv4 number, the same as
    // QHostAddress::toIPv4Address() gives for the test's own address.
    EXPECT_EQ(statuses[0].first, QHostAddress(address).toIPv4Address());
    EXPECT_EQ(statuses[0].second.name, "iPad 3");
    EXPECT_EQ(statuses[0].second.batteryLevel, 77);
    // The rows the device list shows: one per sender address, the last report wins.
    DeviceList devices;
    // All three reports come from this test's single address. The list therefore keeps one row
    // whose fields follow each later report, passed with increasing last arguments 100, 101 and
    // 102.
    ProcessStatusMessage(devices, statuses[0].first, statuses[0].second, QString(), 100);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(FormatIPv4(devices.clients()[0].address), address);
    ProcessStatusMessage(devices, statuses[1].first, statuses[1].second, cfg.password, 101);
    // The second report had no key, so with the password given here the row shows the error in
    // place of a status.
    EXPECT_EQ(devices.clients()[0].status, "ERROR: Incorrect password");
    ProcessStatusMessage(devices, statuses[2].first, statuses[2].second, cfg.password, 102);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.clients()[0].name, "iPad 4");
    // The keyed third report clears the error and renames the row, still without adding a second
    // row.
    EXPECT_EQ(devices.clients()[0].status, "");
}

// Requires 1000 bytes a second over a 1-second window, while the peer sends 10 bytes every 40 ms.
// The server must cut it off well before all 60 chunks, which are only the first 600 bytes of the
// request.
TEST_F(ServerFixture, TricklingPeerIsCutOff) {
    cfg.minBytesPerSecond = 1000;
    cfg.rateWindowSeconds = 1;
    reconfigure();
    const QByteArray req = ipad::bareFile(randomBytes(3000, 9), {});
    ipad::Conn c(address, port);
    ASSERT_TRUE(c.ok());
    int sent = 0;
    QByteArray reply;
    for (; sent < 60 && reply.isEmpty(); ++sent) {  // 250 bytes a second
        c.send(req.mid(sent * 10, 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // A poll with a zero timeout checks for a reply without blocking. The first readable byte
        // ends the loop after collecting for up to 2 s.
        pollfd p{c.fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) reply = c.reply(2000);
    }
    EXPECT_TRUE(reply.startsWith("Incomplete message received, ")) << reply.toStdString();
    // Fewer than 60 chunks shows the cut came from the rate check and not from the sender running
    // out of chunks.
    EXPECT_LT(sent, 60);
}

// A request ends only after its idle reads: one that keeps arriving, however long it takes,
// is read to its end; silence ends one at once.
TEST_F(ServerFixture, SteadyArrivalNeverTimesOutSilenceDoes) {
    cfg.maxIdleReads = 10;  // about 0.2 s of silence
    reconfigure();
    const QByteArray photo = randomBytes(3000, 40);
    const QByteArray req = ipad::bareFile(photo, {.path = "slow.jpg"});
    // Both connections are open together. quiet sends 500 bytes and then stays silent. steady
    // sends 80 bytes every 50 ms, and each 50 ms gap is below the ten 20 ms idle reads (200 ms)
    // that end a request.
    ipad::Conn steady(address, port), quiet(address, port);
    quiet.send(req.left(500));
    const auto t0 = std::chrono::steady_clock::now();
    // The loop runs about req.size() / 80 rounds of at least 50 ms. The check below confirms the
    // transfer lasted over 2 s in all.
    for (int i = 0; i < req.size(); i += 80) {  // for over 2 s, ten times the silence allowed
        steady.send(req.mid(i, 80));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(steady.reply(), bare("OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/slow.jpg"), photo);
    // quiet was answered as soon as its silence ran out, while steady was still sending. reply()
    // returns the answer the socket already holds, with its 500-byte count.
    EXPECT_EQ(quiet.reply(), bare("Incomplete message received, 500 bytes"));
}

// A bare object has no framing: bytes that follow it before the peer goes quiet make it
// incomplete whichever read brings them; a peer that closes its side right after it is answered.
TEST_F(ServerFixture, BytesAfterABareObjectMakeItIncompleteHoweverSplit) {
    // Two idle reads of 300 ms let about 600 ms of silence end a request. The 50 ms pause below is
    // far shorter, so a late newline still belongs to the same request.
    cfg.idleReadMs = 300;
    cfg.maxIdleReads = 2;
    reconfigure();
    const QByteArray photo = randomBytes(4000, 41);
    const QByteArray req = ipad::bareFile(photo, {.path = "late.jpg"});
    // The count is the object plus the one newline: an object of n bytes is reported as n + 1
    // bytes.
    const QByteArray incomplete =
        bare(("Incomplete message received, " + QByteArray::number(req.size() + 1) + " bytes").constData());
    // The newline arrives in the same write as the object.
    EXPECT_EQ(send(req + "\n"), incomplete);
    // Here the newline arrives in a second write 50 ms after the object, and the reply must be the
    // same.
    ipad::Conn later(address, port);
    ASSERT_TRUE(later.send(req));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(later.send("\n"));
    EXPECT_EQ(later.reply(), incomplete);
    // Neither incomplete attempt may leave the file behind.
    EXPECT_FALSE(QFileInfo::exists(root + "/Booth 1/late.jpg"));
    // Half-closing right after the object tells the server nothing follows, so it is answered OK
    // and stored.
    EXPECT_EQ(send(req, true), bare("OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/late.jpg"), photo);
}

// Peers that hold connections and trickle bytes cost no thread: every iPad uploading meanwhile
// is answered at once, and each held connection is answered once its peer goes quiet.
TEST_F(ServerFixture, TricklingPeersHoldNoOneUp) {
    // Each of the 1000 connections sends "{", which opens a bare object that never completes.
    constexpr int kHeld = 1000;
    std::vector<std::unique_ptr<ipad::Conn>> held;
    for (int i = 0; i < kHeld; ++i) {
        held.push_back(std::make_unique<ipad::Conn>(address, port));
        ASSERT_TRUE(held.back()->ok()) << i;
        held.back()->send("{");
    }
    // Atomic, so the trickler thread sees the flag change made on the test thread.
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
        // A byte on every held connection every 300 ms (the silence allowed is about 1 s).
        while (trickling) {
            for (auto& h : held) h->send(" ");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::vector<std::thread> ipads;
    std::atomic<int> ok{0};
    // Eight iPads send 20 photos each, 160 in all, each on its own connection. A photo counts only
    // if the reply is OK and the stored bytes match. The seeds 100 + k * 20 + i are all distinct
    // because i stays below 20.
    for (int k = 0; k < 8; ++k)
        ipads.emplace_back([&, k] {
            for (int i = 0; i < 20; ++i) {
                const QByteArray photo = randomBytes(20000, quint32(100 + k * 20 + i));
                const QString path = QString("s/p%1.jpg").arg(i);
                const QString name = QString("iPad %1").arg(k);
                if (send(ipad::bareFile(photo, {.name = name, .path = path})) == bare("OK") &&
                    readFile(root + "/" + name + "/" + path) == photo)
                    ++ok;
            }
        });
    for (auto& t : ipads) t.join();
    // Once trickling stops, every held connection falls silent. The loop below reads them one by
    // one with up to 5 s each, and the 10 s bound shows they were all answered around the same
    // time rather than in turn.
    trickling = false;
    trickler.join();
    EXPECT_EQ(ok.load(), 160);
    const auto quiet = std::chrono::steady_clock::now();
    int answered = 0;
    for (auto& h : held)
        if (h->reply(5000).startsWith("Incomplete message received, ")) ++answered;
    EXPECT_EQ(answered, kHeld);
    EXPECT_LT(std::chrono::steady_clock::now() - quiet, std::chrono::seconds(10));
}

// Odd-numbered iPads use the multipart POST and even-numbered ones the bare FILE. Each writes to
// its own "Booth i" folder, so no two threads write the same file.
TEST_F(ServerFixture, FortyIpadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 40; ++i)
        threads.emplace_back([&, i] {
            const QByteArray photo = randomBytes(100000, quint32(200 + i));
            const QString name = QString("Booth %1").arg(i);
            const QByteArray reply = i % 2 ? send(ipad::uploadPost(photo, {.name = name, .path = "p.jpg"}))
                                           : send(ipad::bareFile(photo, {.name = name, .path = "p.jpg"}));
            if ((reply == bare("OK") || reply.startsWith("HTTP/1.1 200 OK")) &&
                readFile(root + "/" + name + "/p.jpg") == photo)
                ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 40);
}

// Large uploads beyond the memory budget wait for room instead of failing.
TEST_F(ServerFixture, LargeUploadsWaitForTheMemoryBudget) {
    // A one-byte budget is smaller than any upload, so while the first one holds its memory the
    // others have to wait.
    cfg.memoryBudgetBytes = 1;
    cfg.idleReadMs = 1000;  // the first upload pauses below until the others wait
    reconfigure();
    std::atomic<int> ok{0};
    auto stored = [&](const QByteArray& photo, const QString& path) {
        return readFile(root + "/Booth 1/" + path) == photo;
    };
    std::vector<QByteArray> photos;
    // Four photos of 2 * 1024 * 1024 = 2097152 bytes each, all large enough to need the budget.
    for (int i = 0; i < 4; ++i) photos.push_back(randomBytes(2 * 1024 * 1024, quint32(300 + i)));
    // The first upload stops halfway (large already), so the budget is taken while the others come.
    const QByteArray firstRequest = ipad::bareFile(photos[0], {.path = "big0.jpg"});
    ipad::Conn held(address, port);
    // Only half the first request is sent; the rest follows once a log line shows another upload
    // waiting.
    ASSERT_TRUE(held.send(firstRequest.left(firstRequest.size() / 2)));
    std::vector<std::thread> threads;
    for (int i = 1; i < 4; ++i)
        threads.emplace_back([&, i] {
            const QString path = QString("big%1.jpg").arg(i);
            if (send(ipad::bareFile(photos[std::size_t(i)], {.path = path})) == bare("OK") &&
                stored(photos[std::size_t(i)], path))
                ++ok;
        });
    // Waits up to 30 s for a "waited for memory" log line. Sending the second half only after that
    // line makes the first upload finish and free the budget for the waiting ones.
    EXPECT_TRUE(waitUntil([&] { return logLines().filter("waited for memory").size() >= 1; }, 30000))
        << logLines().join("\n").toStdString();
    ASSERT_TRUE(held.send(firstRequest.mid(firstRequest.size() / 2)));
    if (held.reply() == bare("OK") && stored(photos[0], "big0.jpg")) ++ok;
    for (auto& t : threads) t.join();
    // All four are stored: beyond the budget an upload is delayed, but not refused.
    EXPECT_EQ(ok.load(), 4);
}

// Every request's bytes count in the memory budget, however small it is: two dozen peers that
// each send part of a FILE well below a megabyte never hold more buffers between them than the
// budget. Each is answered as incomplete, and an iPad uploading meanwhile (trying again after
// a refusal, as booths do) gets its photo stored.
TEST_F(ServerFixture, SmallRequestsStayWithinTheMemoryBudget) {
    // A 1 MiB budget. The 24 peers send 150000 bytes each, 3.6 MB between them, more than three
    // times what may be buffered at once.
    cfg.memoryBudgetBytes = 1024 * 1024;
    cfg.idleReadMs = 100;  // 50 idle reads: a request waits up to 5 s for room
    reconfigure();
    // The peak is reset and the current use noted, so the final check counts only buffers taken
    // during this test.
    bufferpool::resetPeak();
    const std::size_t before = bufferpool::inUse();
    constexpr int kPeers = 24;  // 3.6 MB sent between them
    const QByteArray unfinished = ipad::bareFile(randomBytes(200000, 60), {.path = "held.jpg"}).left(150000);
    std::vector<std::unique_ptr<ipad::Conn>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<ipad::Conn>(address, port));
        ASSERT_TRUE(peers.back()->ok()) << i;
    }
    std::vector<std::thread> senders;
    // Each peer sends on its own thread because send blocks while the server leaves that
    // connection unread. p is a reference into peers, which is not resized after this loop.
    for (auto& p : peers) senders.emplace_back([&p, &unfinished] { p->send(unfinished); });  // waits while unread
    const QByteArray photo = randomBytes(100000, 61);
    const QByteArray upload = ipad::bareFile(photo, {.path = "ipad.jpg"});
    QByteArray reply;
    // Up to 50 attempts. A refused or unread attempt comes back as incomplete or empty, and the
    // loop tries again as a booth would until it gets OK.
    for (int attempt = 0; attempt < 50 && reply != bare("OK"); ++attempt) {
        reply = send(upload);
        EXPECT_TRUE(reply == bare("OK") || reply.startsWith("Incomplete message received, ") ||
                    reply.startsWith("Empty message received"))
            << reply.toStdString();
    }
    EXPECT_EQ(reply, bare("OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/ipad.jpg"), photo);
    // The sender threads end once the server has read or answered each connection, so joining here
    // comes before reading the replies.
    for (auto& t : senders) t.join();
    for (auto& p : peers) {
        // Answered as incomplete, or as empty when it never got room within the silence allowed.
        const QByteArray r = p->reply();
        EXPECT_TRUE(r.startsWith("Incomplete message received, ") || r == bare("Empty message received"))
            << r.toStdString();
    }
    // The peak growth over the starting use may not exceed the budget, whatever order the peers
    // were served in.
    EXPECT_LE(bufferpool::peakInUse() - before, std::size_t(cfg.memoryBudgetBytes));
}

// At start the server removes, across the downloads folder, what uploads of a killed hub left
// under temporary names, but never one a writer still holds.
TEST_F(ServerFixture, StartRemovesStaleTemporaryFilesOnly) {
    server.reset();  // the files below are left by a hub that has gone
    // Names shaped like the server's own temporary files: a leading dot, the file name, a
    // six-character part and the .tamsel-tmp suffix.
    const QString stale = root + "/Booth 1/s1/.photo.jpg.Ab3xY9.tamsel-tmp";
    const QString deeper = root + "/Booth 2/a/b/.clip.mp4.x0x0x0.tamsel-tmp";
    const QString held = root + "/Booth 2/s2/.photo.jpg.k2L9mN.tamsel-tmp";
    const QString plain = root + "/Booth 1/s1/photo.jpg";
    for (const QString& p : {stale, deeper, held, plain}) ASSERT_TRUE(tamsel::test::writeFile(p, "x"));
    // An exclusive, non-blocking flock on held marks it as open by a writer; the sweep must leave
    // such a file alone.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // This sink sets only logMessage; the other callbacks stay empty.
    server = std::make_unique<UploadServer>(HubSink{.logMessage = [this](const QString& t) {
        std::lock_guard<std::mutex> g(m);
        logs << t;
    }});
    start();
    // The sweep runs after start() returns, so the test waits up to 10 s for its log line before
    // checking files.
    EXPECT_TRUE(waitUntil([&] { return !logLines().filter("temporary names").isEmpty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(deeper));
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(plain));
    // Two were removed, stale and deeper. held was locked and plain has no temporary name.
    EXPECT_EQ(logLines().filter("temporary names"),
              QStringList{"Removed 2 unfinished files left under temporary names in " + root + "/"});
    ::close(fd);
}

// The sweep waits its turn on the job pool: a server stopped before its sweep has begun does not
// wait for it, and the sweep then neither runs nor logs.
TEST_F(ServerFixture, AStopBeforeTheSweepHasBegunEndsIt) {
    server.reset();
    const QString stale = root + "/Booth 1/s1/.photo.jpg.Ab3xY9.tamsel-tmp";
    ASSERT_TRUE(tamsel::test::writeFile(stale, "x"));
    {
        // While busy lives, the shared job pool has no free worker, so the sweep that start()
        // queues cannot begin before stop() runs.
        tamsel::test::BusyJobPool busy;
        server = std::make_unique<UploadServer>(HubSink{.logMessage = [this](const QString& t) {
            std::lock_guard<std::mutex> g(m);
            logs << t;
        }});
        start();
        server->stop();
    }
    // Once busy is gone the pool is free again. waitIdle gives a queued sweep the chance to run,
    // and the checks below show it neither removed the file nor logged.
    ASSERT_TRUE(JobPool::shared().waitIdle(30000));
    EXPECT_TRUE(QFileInfo::exists(stale));
    EXPECT_TRUE(logLines().filter("temporary names").isEmpty());
}

TEST_F(ServerFixture, ErrorsAreAnsweredAndLogged) {
    const QByteArray photo = randomBytes(5000, 3);
    const QByteArray good = ipad::bareFile(photo, {});
    QByteArray badBase64 = good;
    // Putting "A*B" at the start of the data makes the Base64 invalid; the server answers it with
    // the same checksum error as a wrong MD5.
    badBase64.replace("\"data\":\"", "\"data\":\"A*B");
    struct Case {
        const char* what;
        QByteArray request;
        bool closeWrite;
        QByteArray reply;
    };
    const Case cases[] = {
        {"wrong MD5", ipad::bareFile(photo, {.md5 = QString(32, 'a')}), false,
         bare("Checksum error downloading session1/photo1.jpg from Booth 1")},
        {"MD5 in upper case", ipad::bareFile(photo, {.md5 = Md5HexOfBuffer(photo).toUpper()}), false,
         bare("Checksum error downloading session1/photo1.jpg from Booth 1")},
        {"bad Base64", badBase64, false, bare("Checksum error downloading session1/photo1.jpg from Booth 1")},
        {"forbidden type", ipad::bareFile(photo, {.path = QStringLiteral("x/run.sh")}), false,
         bare("ERROR: only XML, JPEG, GIF, MP4 and TXT files allowed, path: x/run.sh")},
        {"unknown kind", ipad::bareFile(photo, {.msg = QStringLiteral("FOO")}), false,
         bare("Unknown message received: FOO")},
        {"STATUS as bare JSON", ipad::bareFile(photo, {.msg = QStringLiteral("STATUS")}), false,
         bare("STATUS message invalid")},
        {"empty", QByteArray(), true, bare("Empty message received")},
        {"truncated, then closed", good.left(1000), true, bare("Incomplete message received, 1000 bytes")},
        {"truncated, then silent", good.left(999), false, bare("Incomplete message received, 999 bytes")},
    };
    // Each reply must match byte for byte, and the same text without its final NUL must appear in
    // the log.
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.request, c.closeWrite), c.reply) << c.what;
        EXPECT_TRUE(logLines().contains(QString::fromUtf8(c.reply.chopped(1)))) << c.what;
    }
    // None of the failing cases may store the default path.
    EXPECT_FALSE(QFileInfo::exists(root + "/Booth 1/session1/photo1.jpg"));
    // HTTP errors: 400 with the text and its exact length.
    EXPECT_EQ(ipad::withoutDate(send("POST /status.php HTTP/1.1\r\nHost hub\r\n\r\n")),
              "HTTP/1.1 400 Bad request\r\nDate: *\r\nContent-type: text/plain\r\nContent-length: 33\r\n\r\n"
              "Invalid HTTP header: type missing");
    // Content-length counts the text's bytes: "STATUS message invalid" is 22.
    EXPECT_EQ(ipad::withoutDate(send(ipad::post("/status.php", "not json"))),
              "HTTP/1.1 400 Bad request\r\nDate: *\r\nContent-type: text/plain\r\nContent-length: 22\r\n\r\n"
              "STATUS message invalid");
    // A query string after /upload.php gets a 400 whose text reports the whole request as
    // incomplete. The expected length is built from that text, so it follows the request size.
    const QByteArray query = ipad::post("/upload.php?x=1", "{}");
    const QByteArray incomplete = "Incomplete message received, " + QByteArray::number(query.size()) + " bytes";
    EXPECT_EQ(ipad::withoutDate(send(query)),
              "HTTP/1.1 400 Bad request\r\nDate: *\r\nContent-type: text/plain\r\nContent-length: " +
                  QByteArray::number(incomplete.size()) + "\r\n\r\n" + incomplete);
}

// A regular file sits where a folder must go, so creating the folder fails and the reply names the
// full folder path.
TEST_F(ServerFixture, FolderAndFileThatCannotBeMade) {
    const QByteArray photo = randomBytes(100, 8);
    ASSERT_TRUE(tamsel::test::writeFile(root + "/Booth 1/blocked", "a file where a folder should be"));
    EXPECT_EQ(send(ipad::bareFile(photo, {.path = "blocked/x.jpg"})),
              bare(("Error creating folder: " + root + "/Booth 1/blocked").toUtf8().constData()));
    // A folder sits where the file must go, so saving fails. The earlier blocking file stays
    // untouched.
    ASSERT_TRUE(QDir().mkpath(root + "/Booth 1/taken.jpg"));
    EXPECT_EQ(send(ipad::bareFile(photo, {.path = "taken.jpg"})),
              bare(("Error saving taken.jpg from Booth 1 to " + root + "/Booth 1/taken.jpg").toUtf8().constData()));
    EXPECT_EQ(readFile(root + "/Booth 1/blocked"), "a file where a folder should be");
    // A read-only file of the same name stays as it is (the superuser's writes included).
    const QString kept = root + "/Booth 1/kept.jpg";
    ASSERT_TRUE(tamsel::test::writeFile(kept, "the operator's own copy"));
    // Read-only for everyone. The server has to refuse the save rather than replace the file, and
    // the content stays the operator's.
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(send(ipad::bareFile(photo, {.path = "kept.jpg"})),
              bare(("Error saving kept.jpg from Booth 1 to " + kept).toUtf8().constData()));
    EXPECT_EQ(readFile(kept), "the operator's own copy");
}

TEST_F(ServerFixture, PasswordKeys) {
    cfg.password = EncryptString(QStringLiteral("s3cret"));
    reconfigure();
    const QByteArray photo = randomBytes(2000, 4);
    const QString md5 = Md5HexOfBuffer(photo);
    // With a password set, a FILE without a key is refused like one with a wrong key, and nothing
    // is stored.
    EXPECT_EQ(send(ipad::bareFile(photo, {})), bare("Incorrect password downloading session1/photo1.jpg from Booth 1"));
    EXPECT_EQ(send(ipad::bareFile(photo, {.key = makeFileKey("wrong", md5), .withKey = true})),
              bare("Incorrect password downloading session1/photo1.jpg from Booth 1"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Booth 1/session1/photo1.jpg"));
    // A key in lower case is accepted, while an upper-case MD5 was refused in the error cases
    // above.
    EXPECT_EQ(send(ipad::bareFile(photo, {.key = makeFileKey("s3cret", md5).toLower(), .withKey = true})), bare("OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/session1/photo1.jpg"), photo);
    // A multipart upload carries its key as a part.
    EXPECT_EQ(ipad::withoutDate(
                  send(ipad::uploadPost(photo, {.path = "k.jpg", .key = makeFileKey("s3cret", md5), .withKey = true}))),
              "HTTP/1.1 200 OK\r\nDate: *\r\nContent-length: 0\r\n\r\n");
}

TEST_F(ServerFixture, OversizedMessagesAreRefused) {
    // A 50000-byte photo grows further as Base64, so the bare message is well past 10000 bytes and
    // is refused with the limit in the reply.
    cfg.maxMessageBytes = 10000;
    reconfigure();
    const QByteArray big = ipad::bareFile(randomBytes(50000, 5), {});
    EXPECT_EQ(send(big), bare("Message too large, more than 10000 bytes"));
    const QByteArray bigPost = ipad::uploadPost(randomBytes(50000, 5), {});
    // Only the first 200 bytes of the POST are sent, and only its status line is compared.
    EXPECT_EQ(ipad::withoutDate(send(bigPost.left(200))).left(24), "HTTP/1.1 400 Bad request");
}

// Each case is a FILE whose name, id or path tries to leave the iPad's folder. A ".." that climbs
// out is refused. An absolute or drive path is stored under the iPad's folder. Names are reduced:
// "/" and a lone ".." become "_", braces become parentheses, and characters Windows refuses become
// "_".
TEST_F(ServerFixture, PeerTextNeverLeavesTheIpadsFolder) {
    const QByteArray photo = randomBytes(1000, 6);
    QDir().mkpath(tmp.path() + "/outside");
    struct Case {
        const char* what;
        ipad::FileFields f;
        QByteArray reply;
        QString storedAt;  // relative to root; empty when nothing may be stored
    };
    const Case cases[] = {
        {"dot-dot path",
         {.path = "../../outside/evil.jpg"},
         bare("ERROR: path leads outside the download folder: ../../outside/evil.jpg"),
         {}},
        {"dot-dot with backslashes",
         {.path = "a\\..\\..\\..\\outside\\evil.jpg"},
         bare("ERROR: path leads outside the download folder: a\\..\\..\\..\\outside\\evil.jpg"),
         {}},
        {"absolute path", {.path = "/tmp/x/abs.jpg"}, bare("OK"), "Booth 1/tmp/x/abs.jpg"},
        {"drive path", {.path = "C:\\dir\\drive.jpg"}, bare("OK"), "Booth 1/dir/drive.jpg"},
        {"name with dot-dots", {.name = "../../outside", .path = "n.jpg"}, bare("OK"), ".._.._outside/n.jpg"},
        {"name of two dots", {.name = "..", .path = "dots.jpg"}, bare("OK"), "_/dots.jpg"},
        {"name ending a folder after clean-up", {.name = " ..", .path = "sp.jpg"}, bare("OK"), "_/sp.jpg"},
        // A blank name would make the whole downloads folder this iPad's, and other iPads' files its own.
        {"blank name", {.name = "  ", .path = "Booth 2/blank.jpg"}, bare("OK"), "_/Booth 2/blank.jpg"},
        {"name with tokens",
         {.name = "{documents}{left,2,abc}", .path = "tok.jpg"},
         bare("OK"),
         "(documents)(left,2,abc)/tok.jpg"},
        {"characters Windows refuses", {.path = "a*b/c?d<e>f|g\"h:i.jpg"}, bare("OK"), "Booth 1/a_b/c_d_e_f_g_h_i.jpg"},
    };
    // storedAt relative to root is checked only for accepted cases; for refused ones the check
    // below shows nothing reached the outside folder.
    for (const Case& c : cases) {
        EXPECT_EQ(send(ipad::bareFile(photo, c.f)), c.reply) << c.what;
        if (!c.storedAt.isEmpty()) {
            EXPECT_EQ(readFile(root + "/" + c.storedAt), photo) << c.what;
        }
    }
    EXPECT_TRUE(QDir(tmp.path() + "/outside").isEmpty());
    // The blank name became "_", so "Booth 2/blank.jpg" landed under "_" and not in another iPad's
    // folder.
    EXPECT_FALSE(QFileInfo::exists(root + "/Booth 2/blank.jpg"));

    // The id in the folder template is made harmless too.
    cfg.downloadDir = root + "/{iPadName}/{ipadId}";
    reconfigure();
    // The id is reduced like the name, "../../../outside" becoming ".._.._.._outside", one folder
    // under Booth 1.
    EXPECT_EQ(send(ipad::bareFile(photo, {.id = "../../../outside", .path = "id.jpg"})), bare("OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/.._.._.._outside/id.jpg"), photo);

    // A link planted in the iPad's folder is not followed.
    QDir().mkpath(root + "/Linked");
    // sub points to the outside folder and file.jpg to a file in it. Both are planted in the
    // folder the name "Linked" selects.
    ASSERT_TRUE(QFile::link(tmp.path() + "/outside", root + "/Linked/sub"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/outside/target.jpg", root + "/Linked/file.jpg"));
    cfg.downloadDir = root + "/{iPadName}";
    reconfigure();
    // Writing through either link is refused as leaving the folder, so the outside folder stays
    // empty.
    EXPECT_EQ(send(ipad::bareFile(photo, {.name = "Linked", .path = "sub/x.jpg"})),
              bare("ERROR: path leads outside the download folder: sub/x.jpg"));
    EXPECT_EQ(send(ipad::bareFile(photo, {.name = "Linked", .path = "file.jpg"})),
              bare("ERROR: path leads outside the download folder: file.jpg"));
    EXPECT_TRUE(QDir(tmp.path() + "/outside").isEmpty());
}

// The hub keeps files of its own in the downloads folders: the lock in each request's folder
// that keeps two hubs from sending one request, and the temporary names of its writes. A path
// with a part of those names (in any case: shares often ignore it) is refused in either form
// and writes nothing; every other name, those starting with a dot too, is stored as before.
TEST_F(ServerFixture, PathsNamingTheHubsOwnFilesAreRefused) {
    const QByteArray photo = randomBytes(500, 9);
    // A path is refused when any of its parts equals ".tamselhub-claim.lock" in any case, or has
    // the full temporary-name shape. A leading "./", "/" or drive part does not hide such a part.
    const QString refused[] = {
        ".tamselhub-claim.lock/p.jpg",       "S1/.tamselhub-claim.lock/q.jpg",    "S1\\.TamselHub-Claim.LOCK\\q.jpg",
        "C:\\.TAMSELHUB-CLAIM.LOCK\\p.jpg",  "/.tamselhub-claim.lock/p.jpg",      "./.tamselhub-claim.lock/S2/p.jpg",
        "S1/.p.jpg.Ab3xY9.tamsel-tmp/q.jpg", "S1/.P.JPG.AB3XY9.TAMSEL-TMP/q.jpg",
    };
    for (const QString& path : refused) {
        const QString text = "ERROR: path uses a name the hub keeps for its own files: " + path + " from Booth 1";
        EXPECT_EQ(send(ipad::bareFile(photo, {.path = path})), bare(text.toUtf8().constData())) << path.toStdString();
        EXPECT_EQ(ipad::withoutDate(send(ipad::uploadPost(photo, {.path = path}))),
                  "HTTP/1.1 400 Bad request\r\nDate: *\r\nContent-type: text/plain\r\nContent-length: " +
                      QByteArray::number(text.toUtf8().size()) + "\r\n\r\n" + text.toUtf8())
            << path.toStdString();
        // Each refused path is logged twice, once for the bare form and once for the POST.
        EXPECT_EQ(logLines().filter(text).size(), 2) << path.toStdString();
    }
    // root itself does not exist, so no folder was made either, not even the iPad's own.
    EXPECT_FALSE(QFileInfo::exists(root)) << "nothing is written for a refused path";

    struct Accepted {
        QString path;
        QString storedAt;  // relative to the iPad's folder
    };
    // These come close to the hub's names without matching: no leading dot, an extra ".d", a
    // ".tamsel-tmp" suffix without the dot-name-part shape, or a five-character part. "./S1" is
    // stored as "S1".
    const Accepted accepted[] = {
        {".hidden/p.jpg", ".hidden/p.jpg"},
        {"S1/.jpg", "S1/.jpg"},
        {"./S1/p.jpg", "S1/p.jpg"},
        {"tamselhub-claim.lock/p.jpg", "tamselhub-claim.lock/p.jpg"},
        {".tamselhub-claim.lock.d/p.jpg", ".tamselhub-claim.lock.d/p.jpg"},
        {"S1/x.tamsel-tmp/p.jpg", "S1/x.tamsel-tmp/p.jpg"},
        {"S1/.p.jpg.Ab3xY.tamsel-tmp/q.jpg", "S1/.p.jpg.Ab3xY.tamsel-tmp/q.jpg"},
    };
    for (const Accepted& a : accepted) {
        const QString file = root + "/Booth 1/" + a.storedAt;
        EXPECT_EQ(send(ipad::bareFile(photo, {.path = a.path})), bare("OK")) << a.path.toStdString();
        EXPECT_EQ(readFile(file), photo) << a.path.toStdString();
        // Removing the file between the two forms makes the second read prove that the POST stored
        // it again.
        ASSERT_TRUE(QFile::remove(file));
        EXPECT_EQ(ipad::withoutDate(send(ipad::uploadPost(photo, {.path = a.path}))),
                  "HTTP/1.1 200 OK\r\nDate: *\r\nContent-length: 0\r\n\r\n")
            << a.path.toStdString();
        EXPECT_EQ(readFile(file), photo) << a.path.toStdString();
    }

    // So the lock in a request's folder keeps holding: a second hub (another computer's, with
    // locks of its own elsewhere) finds the request claimed.
    const QByteArray request = "<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>";
    EXPECT_EQ(send(ipad::bareFile(request, {.path = "S1/r.xml"})), bare("OK"));
    // Both writes into the request's lock folder are refused by the rule above, so their replies
    // are not checked.
    send(ipad::bareFile(photo, {.path = "S1/.tamselhub-claim.lock/q.jpg"}));
    send(ipad::uploadPost(photo, {.path = "S1/.tamselhub-claim.lock/q.jpg"}));
    const RequestClaim first(root + "/Booth 1/S1/r.xml", tmp.path() + "/claims-1");
    const RequestClaim second(root + "/Booth 1/S1/r.xml", tmp.path() + "/claims-2");
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.folderError(), "");
    // The lock held by first sits in the request's folder, so second, with its own claims folder,
    // finds the request Busy.
    EXPECT_EQ(second.state(), RequestClaim::State::Busy);
}

TEST_F(ServerFixture, SessionSummariesGoToThePrintQueue) {
    // With printing on, stored summaries go to the sink's print queue.
    cfg.print = true;
    reconfigure();
    const QByteArray summary = "<tamsel_systems_photobooth><photo_information/></tamsel_systems_photobooth>";
    // The same summary sent twice is handed over twice. email.xml has a different top element and
    // goes to no queue.
    EXPECT_EQ(send(ipad::bareFile(summary, {.path = "s/summary.xml"})), bare("OK"));
    EXPECT_EQ(send(ipad::bareFile(summary, {.path = "s/summary.xml"})), bare("OK"));
    EXPECT_EQ(send(ipad::bareFile("<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>",
                                  {.path = "s/email.xml"})),
              bare("OK"));
    const QString bad = root + "/Booth 1/s/bad.xml";
    EXPECT_EQ(send(ipad::bareFile("<not xml", {.path = "s/bad.xml"})),
              bare(("Unable to read XML file: " + bad).toUtf8().constData()));
    // The malformed XML is stored, yet the reply reports the read failure and nothing is queued
    // for it.
    EXPECT_EQ(readFile(bad), "<not xml");  // stored all the same
    std::lock_guard<std::mutex> g(m);
    // Each stored summary is handed over; the queue itself drops duplicates.
    EXPECT_EQ(printQueue, (QStringList{root + "/Booth 1/s/summary.xml", root + "/Booth 1/s/summary.xml"}));
}

TEST_F(ServerFixture, OperatorCommandGetsReducedPeerValuesAndTheStoredPath) {
    // The name and id go into the command reduced: quotes, ";", "~", "$", brackets and braces each
    // become "_", so "`id`" becomes "_id_". The folder name keeps them, with braces turned into
    // parentheses.
    cfg.runCommandOnDownloadedFiles = true;
    cfg.cmdline = QStringLiteral("/usr/bin/handle --who {ipadName} --id {ipadId}");
    reconfigure();
    const QByteArray photo = randomBytes(100, 7);
    EXPECT_EQ(
        send(ipad::bareFile(
            photo, {.name = "x'; rm -rf ~; echo '$(id){documents}", .id = "`id`", .path = "S1/it's {x} $(x).jpg"})),
        bare("OK"));
    std::lock_guard<std::mutex> g(m);
    ASSERT_EQ(commands.size(), 1);
    const QString file = root + "/x'; rm -rf ~; echo '$(id)(documents)/S1/it's {x} $(x).jpg";
    EXPECT_EQ(readFile(file), photo);
    // The stored path is not placed in the command text; the command gets "$1" and the path is
    // passed apart, as commandFiles shows.
    EXPECT_EQ(commands[0], "/usr/bin/handle --who x__ rm -rf __ echo ___id__documents_ --id _id_ \"$1\"");
    EXPECT_EQ(commandFiles, QStringList{file});
    // The log line shows the command with the quoted file path in place of "$1".
    EXPECT_TRUE(logs.contains(
        "Running command: /usr/bin/handle --who x__ rm -rf __ echo ___id__documents_ --id _id_ \"" + file + "\""));
}

TEST_F(ServerFixture, SeveralIpadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<QByteArray> replies(6);
    std::vector<QByteArray> photos;
    // Sizes differ by i and seeds differ, so each photo is distinct.
    for (int i = 0; i < 6; ++i) photos.push_back(randomBytes(200000 + i, 10 + i));
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            // Odd i uses the multipart POST, even i the bare FILE, each under its own "Pi" folder.
            replies[i] = send(i % 2 ? ipad::uploadPost(photos[i], {.name = QString("P%1").arg(i), .path = "p.jpg"})
                                    : ipad::bareFile(photos[i], {.name = QString("P%1").arg(i), .path = "p.jpg"}));
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(replies[i] == bare("OK") || replies[i].startsWith("HTTP/1.1 200 OK")) << i;
        EXPECT_EQ(readFile(root + QString("/P%1/p.jpg").arg(i)), photos[i]) << i;
    }
}

// The multipart request goes out in 4000-byte pieces 5 ms apart. These gaps are far below the
// silence allowed, so the pieces are read as one request.
TEST_F(ServerFixture, SlowSenderInPieces) {
    const QByteArray photo = randomBytes(20000, 20);
    const QByteArray req = ipad::uploadPost(photo, {});
    ipad::Conn c(address, port);
    ASSERT_TRUE(c.ok());
    for (int i = 0; i < req.size(); i += 4000) {
        c.send(req.mid(i, 4000));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(c.reply().startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(readFile(root + "/Booth 1/session1/photo1.jpg"), photo);
}

TEST_F(ServerFixture, StopEndsConnectionsStillReading) {
    ipad::Conn a(address, port), b(address, port);
    ASSERT_TRUE(a.ok() && b.ok());
    a.send(ipad::bareFile(randomBytes(1000, 30), {}).left(500));
    // a has sent half a request and b nothing; waiting until both count as live makes stop() end
    // connections that are still being read.
    ASSERT_TRUE(waitUntil([&] { return server->liveConnections() == 2; }, 3000));
    server->stop();
    // Right after stop() returns, no connection is live and nothing listens.
    EXPECT_EQ(server->liveConnections(), 0);
    EXPECT_FALSE(server->listening());
    server.reset();  // the sink's owner may go now
}

TEST_F(ServerFixture, NewPortRebinds) {
    const int old = port;
    cfg.port = 0;
    // Port 0 again, now bound to loopback, so the new port must differ from the old one; address
    // and port below follow it.
    cfg.bindAddress = "127.0.0.1";
    reconfigure();
    ASSERT_TRUE(waitUntil([&] { return server->boundPort() != 0 && server->boundPort() != old; }, 3000));
    port = server->boundPort();
    address = "127.0.0.1";
    EXPECT_EQ(send(ipad::bareFile("abc", {.path = "r.txt"})), bare("OK"));
    // A port in use is logged once.
    QUdpSocket dummy;
    // A loopback TCP listener takes a free port. Setting cfg.port to it makes the server's bind
    // fail, and the log uses the error name shown in expected.
    int busyFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busyFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::listen(busyFd, 1);
    socklen_t sl = sizeof sa;
    ::getsockname(busyFd, reinterpret_cast<sockaddr*>(&sa), &sl);
    cfg.port = ntohs(sa.sin_port);
    reconfigure();
    const QString expected =
        QString("Error setting up sync socket on port %1: WSAEADDRINUSE - address in use").arg(cfg.port);
    EXPECT_TRUE(waitUntil([&] { return logLines().contains(expected); }, 3000));
    ::close(busyFd);
}

// ---- UDP ---------------------------------------------------------------------------------------

TEST(ServerUdp, PingIsBroadcastAsUtf16) {
    const bool lan = ipad::hubAddress() == "10.99.0.1";
    QUdpSocket rx;
    ASSERT_TRUE(rx.bind(QHostAddress::AnyIPv4, 0));
    PingInfo p;
    p.serverName = QStringLiteral("Hub \u00c5 test %1").arg(QRandomGenerator::global()->generate());
    p.serverTime = 1234567;
    p.replyPort = 5601;
    p.syncPort = 5602;
    p.printCounter = 9;
    p.eventName = QStringLiteral("Party");
    PingSender sender;
    // Only the private namespace's broadcast address, never a real network.
    const QList<QHostAddress> to = {QHostAddress(lan ? "10.99.0.255" : "127.0.0.1")};
    // send returns how many destinations it reached, here the one address.
    ASSERT_EQ(sender.send(buildPingDatagram(p), to, rx.localPort(), {}), 1);
    QByteArray got;
    ASSERT_TRUE(waitUntil(
        [&] {
            while (rx.hasPendingDatagrams()) {
                const QByteArray d = rx.receiveDatagram().data();
                // decodePingDatagram turns the received bytes back into text, and only a datagram
                // naming this test's server is kept.
                if (decodePingDatagram(d).contains(p.serverName)) got = d;
            }
            return !got.isEmpty();
        },
        3000));
    const auto j = nlohmann::ordered_json::parse(decodePingDatagram(got).toStdString());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // ordered_json keeps the keys in the order they came, so the exact order of the message's
    // fields is checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"msg", "serverName", "version", "serverTime", "printingAvailable",
                                              "emailingAvailable", "textingAvailable", "replyPort", "syncPort",
                                              "printCounter", "eventName", "eventString1", "eventString2",
                                              "eventString3", "eventString4", "eventString5"}));
    EXPECT_EQ(j["serverName"], p.serverName.toStdString());
    EXPECT_EQ(j["version"], 103);
    EXPECT_EQ(j["replyPort"], 5601);
    EXPECT_EQ(j["emailingAvailable"], false);
}

TEST(ServerUdp, PingDestinations) {
    const QHostAddress a("10.1.2.255"), b("10.99.0.255");
    // With no addresses the ping goes to the limited broadcast address; otherwise the given list
    // is used as it is.
    EXPECT_EQ(pingDestinations({}), QList<QHostAddress>{QHostAddress(QHostAddress::Broadcast)});
    EXPECT_EQ(pingDestinations({a}), QList<QHostAddress>{a});
    EXPECT_EQ(pingDestinations({a, b}), (QList<QHostAddress>{a, b}));
    if (ipad::hubAddress() == "10.99.0.1") {
        EXPECT_TRUE(tamsel::localBroadcastAddresses().contains(b));
    }
}

TEST(ServerUdp, StatusDatagramsInBothEncodings) {
    const int rxPort = tamsel::test::reservedPort();
    StatusReceiver receiver;
    QStringList logs;
    auto log = [&](const QString& t) { logs << t; };
    // The first poll opens the socket on rxPort and returns no message.
    EXPECT_FALSE(receiver.poll(rxPort, log));
    ASSERT_EQ(receiver.boundPort(), rxPort);
    const QString address = ipad::hubAddress();
    QUdpSocket tx;
    const QString json = QStringLiteral(R"({"msg":"STATUS","name":"Bj\u00f6rn","batteryLevel":12})");
    // A "msg" of "status" in lower case is not a STATUS and is dropped without a log line.
    tx.writeDatagram("{\"msg\":\"status\"}", QHostAddress(address), quint16(rxPort));  // ignored
    tx.writeDatagram(json.toUtf8(), QHostAddress(address), quint16(rxPort));
    // The same JSON as raw UTF-16 code units; it must decode to the same name and level as the
    // UTF-8 datagram.
    tx.writeDatagram(QByteArray(reinterpret_cast<const char*>(json.utf16()), json.size() * 2), QHostAddress(address),
                     quint16(rxPort));
    std::vector<StatusReceiver::Received> got;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (auto r = receiver.poll(rxPort, log)) got.push_back(*r);
            // Exactly two reports count, the UTF-8 one and the UTF-16 one.
            return got.size() == 2;
        },
        3000));
    for (const auto& r : got) {
        EXPECT_EQ(r.message.name, QStringLiteral("Bj\u00f6rn"));
        EXPECT_EQ(r.message.batteryLevel, 12);
        EXPECT_EQ(r.address, QHostAddress(address).toIPv4Address());
    }
    EXPECT_TRUE(logs.isEmpty());
    // A port taken by someone else is reported once per change.
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    // Polling twice on a port someone else holds logs one line, not one per poll.
    receiver.poll(taken.localPort(), log);
    receiver.poll(taken.localPort(), log);
    EXPECT_EQ(logs, QStringList{QString("Error setting up status socket on port %1: WSAEADDRINUSE - address in use")
                                    .arg(taken.localPort())});
}

TEST(ServerUdp, SocketFailuresAreLoggedWithTheSystemErrorNumber) {
    QStringList logs;
    auto log = [&](const QString& t) { logs << t; };
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    const int takenPort = taken.localPort();
    struct Case {
        int port;
        QString logged;
    };
    const Case cases[] = {
        {takenPort,
         QString("Error setting up status socket on port %1: WSAEADDRINUSE - address in use").arg(takenPort)},
        {70000, "Error setting up status socket on port 70000: 22"},  // EINVAL
    };
    for (const Case& c : cases) {
        logs.clear();
        StatusReceiver receiver;
        // A new receiver per case, so each case's single log line comes from its own open and
        // poll.
        receiver.open(c.port, log);  // at start-up: reported at once
        EXPECT_EQ(receiver.boundPort(), 0);
        EXPECT_FALSE(receiver.poll(c.port, log));  // retried each tick, reported once per port
        EXPECT_EQ(logs, QStringList{c.logged});
    }

    // A send that fails logs the errno and the remaining addresses go out on a new socket.
    QUdpSocket rx;
    ASSERT_TRUE(rx.bind(QHostAddress::LocalHost, 0));
    logs.clear();
    PingSender sender(log);
    EXPECT_TRUE(logs.isEmpty());
    const QByteArray datagram = "ping";
    // "::1" is IPv6 and fails on the IPv4 socket with EINVAL. The loopback address after it still
    // gets the datagram, so the count is 1.
    EXPECT_EQ(sender.send(datagram, {QHostAddress("::1"), QHostAddress::LocalHost}, rx.localPort(), log), 1);
    EXPECT_EQ(logs, QStringList{"Error: broadcast sendTo() returned=22"});  // EINVAL: no IPv4 address
    ASSERT_TRUE(waitUntil([&] { return rx.hasPendingDatagrams(); }, 3000));
    EXPECT_EQ(rx.receiveDatagram().data(), datagram);

    // A socket on which broadcasts cannot be allowed is reported with the error number and not
    // used (it could reach no broadcast address).
    logs.clear();
    // Makes the next SO_BROADCAST setsockopt fail with EPERM, so the sender built next reports it.
    tamsel::net::InjectSocketOptionFailure(SOL_SOCKET, SO_BROADCAST, EPERM);
    PingSender refused(log);
    EXPECT_EQ(logs, QStringList{QString("Error setting broadcast socket options: %1").arg(EPERM)});
    // That sender sends nothing and logs nothing further, so logs still holds one line.
    EXPECT_EQ(refused.send(datagram, {QHostAddress::LocalHost}, rx.localPort(), log), 0);
    EXPECT_EQ(logs.size(), 1);
    // The failure was the next call's only: a new sender works.
    logs.clear();
    PingSender again(log);
    EXPECT_EQ(again.send(datagram, {QHostAddress::LocalHost}, rx.localPort(), log), 1);
    EXPECT_TRUE(logs.isEmpty());
}
