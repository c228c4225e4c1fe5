// The link over TCP on the fake LAN adapter against the simulated camera: a scripted iPad, the
// announcements captured and decoded, one iPad at a time, hostile peers, a port in use, and
// stopping.
#include "cam/link/Announcement.h"
#include "cam/link/LinkService.h"
#include "common/net/NetCore.h"
#include "tests/camlink/LinkTestSupport.h"
#include "tests/camlink/ScriptedIpad.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

// The link's ports come from its settings, which the announcements repeat: each test program
// reserves its own pair, so links of tests running side by side never meet.
struct LinkPorts {
    int tcp = tamsel::test::reservedPort();
    int udp = tamsel::test::reservedPort();
};
const LinkPorts& ports() {
    static const LinkPorts p;
    return p;
}

qint64 realMs() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed() + 1;
}

// A handshake time that no wait of a test reaches.
constexpr int kLongerThanAnyWaitMs = 10 * ScriptedIpad::kAnswerWaitMs;

// Waits for what the link does; the bound only ends a test whose outcome never comes.
template <typename Pred>
bool eventually(Pred pred, int timeoutMs = ScriptedIpad::kAnswerWaitMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class LinkServiceTest : public ::testing::Test {
protected:
    LinkServiceTest() {
        link.ctx.nowMs = realMs;
        link.ctx.nowSecs = [] { return QDateTime::currentSecsSinceEpoch(); };
        link.ctx.config.tcpPort = ports().tcp;
        link.ctx.config.udpPort = ports().udp;
        // The handshake and read times stay the link's own (seconds): a loaded machine may hold
        // a scripted iPad up between its writes for longer than a short one. The cases about
        // them shorten them.
    }
    void start(QList<QHostAddress> broadcasts = {QHostAddress("10.99.0.255")}) {
        service = std::make_unique<LinkService>(link.ctx, broadcasts);
        service->start();
        ASSERT_TRUE(eventually([&] { return service->boundPort() == ports().tcp; }));
    }
    void authorise(ScriptedIpad& ipad, const QString& id = "IPAD-1") {
        ASSERT_TRUE(ipad.connect(ports().tcp));
        const auto r = ipad.reply(connectMessage(link.ctx.config, "seed", id));
        ASSERT_TRUE(r);
        ASSERT_EQ(*r, Json({{"msg", "authorised"}}));
    }

    SimulatedLink link;
    std::unique_ptr<LinkService> service;
};

TEST_F(LinkServiceTest, ScriptedIpadTakesLiveViewAndAPhoto) {
    link.connectCamera();
    start();
    EXPECT_EQ(link.display.state().linkStatus, kLinkWaitingText);
    EXPECT_TRUE(link.shared.threadAlive());
    ScriptedIpad ipad;
    authorise(ipad);
    EXPECT_TRUE(link.shared.hasClient());

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ipad.send(Json{{"cmd", "GETEVF"}}));
        const auto m = ipad.read();
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->json.contains("EvfFrame"));
        EXPECT_EQ(QImage::fromData(m->payload, "JPEG").size(), QSize(1024, 680));
    }
    // Each frame waits for the 20 ms pause and the next frame's download.
    EXPECT_GE(t.elapsed(), 4 * 20);

    EXPECT_EQ(ipad.reply(Json{{"cmd", "TAKEPHOTO"}, {"evf", 0}}), Json({{"cmd", "TAKEPHOTO"}, {"evf", 0}}));
    EXPECT_FALSE(link.sim->IsLiveViewOn());
    ASSERT_TRUE(ipad.send(Json{{"cmd", "GETPHOTO"}}));
    const auto photo = ipad.read();
    ASSERT_TRUE(photo);
    EXPECT_FALSE(QImage::fromData(photo->payload, "JPEG").isNull());

    // A screenshot and a status on the same link.
    const QByteArray jpeg = jpegOf(200, 300);
    ASSERT_TRUE(ipad.sendBytes(frame(Json{{"SCREEN", jpeg.size()}}) + jpeg));
    ASSERT_TRUE(ipad.send(Json{{"cmd", "STATUS"}, {"battery", 42}}));
    EXPECT_TRUE(eventually([&] { return link.display.state().batteryText == "Battery: 42%"; }));
    ASSERT_EQ(link.screenshots.size(), 1u);
    EXPECT_EQ(link.screenshots[0].size(), QSize(200, 300));

    // The window's command reaches the iPad.
    link.shared.QueueCommand("SCREEN", false);
    const auto cmd = ipad.read();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->json, Json({{"cmd", "SCREEN"}}));

    ipad.close();
    EXPECT_TRUE(eventually([&] { return link.display.state().linkStatus == kLinkDisconnectedText; }));
    EXPECT_FALSE(link.shared.hasClient());
}

TEST_F(LinkServiceTest, AnnouncementsOnTheLan) {
    tamsel::net::UdpSocket receiver;
    std::mutex m;
    std::vector<std::string> datagrams;
    tamsel::net::UdpOptions o;
    o.port = ports().udp;
    o.reuseAddress = true;
    ASSERT_FALSE(receiver.open(o, [&](const tamsel::net::Datagram& d) {
        std::lock_guard lock(m);
        datagrams.emplace_back(d.data);
    }));
    auto count = [&] {
        std::lock_guard lock(m);
        return datagrams.size();
    };
    auto last = [&] {
        std::lock_guard lock(m);
        return Json::parse(datagrams.back());
    };
    setProgramVersionText("1.0");
    // The link's clock stands still: no announcement falls due by time after the first, so
    // each later one was made for a change.
    link.ctx.nowMs = [] { return qint64(1000000); };
    start();
    ASSERT_TRUE(eventually([&] { return count() >= 1; }));
    Json j = last();
    EXPECT_EQ(j["msg"], "CAMS");
    EXPECT_EQ(j["version"], "Tamsel (Win) 1.0");
    EXPECT_EQ(j["port"], ports().tcp);
    const qint64 t = j["t"].get<qint64>();
    EXPECT_LE(std::llabs(t - QDateTime::currentSecsSinceEpoch()), 5);
    EXPECT_EQ(
        QString::fromStdString(j["hash"]),
        HashSha1Hex((link.ctx.config.announceWord + QString::number(t) + link.ctx.config.announceSuffix).toUtf8()));
    EXPECT_FALSE(j.contains("camera"));
    EXPECT_FALSE(j.contains("connected_to"));

    // A camera and an iPad: announced at once, not when the next one falls due.
    ScriptedIpad ipad;
    authorise(ipad, "IPAD-42");
    ASSERT_TRUE(eventually([&] { return link.shared.deviceId() == "IPAD-42"; }));
    const std::size_t before = count();
    link.connectCamera();
    ASSERT_TRUE(eventually([&] { return count() > before; }));
    j = last();
    EXPECT_EQ(j["connected_to"], "IPAD-42");
    EXPECT_EQ(j["camera"]["model"], "Simulated Camera");
    EXPECT_EQ(j["camera"]["sn"], "0000012345");
    // Nothing more for a while.
    const std::size_t after = count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(count(), after);
}

TEST_F(LinkServiceTest, OneIpadAtATime) {
    link.connectCamera();
    start();
    ScriptedIpad first, second;
    authorise(first, "FIRST");
    ASSERT_TRUE(second.connect(ports().tcp));
    ASSERT_TRUE(second.send(connectMessage(link.ctx.config, "x", "SECOND")));
    EXPECT_TRUE(second.quietFor(300));  // waits in the backlog
    EXPECT_EQ(first.reply(Json{{"cmd", "SET"}}), Json({{"msg", "SET"}}));
    first.close();
    const auto r = second.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json, Json({{"msg", "authorised"}}));
    EXPECT_TRUE(eventually([&] { return link.shared.deviceId() == "SECOND"; }));
}

// Peers that have not shaken hands are served side by side: silent ones, however many a host
// opens or reopens, never keep the iPad waiting, and each host's pending peers are bounded.
TEST_F(LinkServiceTest, SilentPeersNeverKeepTheIpadOut) {
    // Long enough that one silent peer holding the only place would outlast every wait below.
    link.ctx.config.handshakeTimeoutMs = kLongerThanAnyWaitMs;
    start();
    std::vector<std::unique_ptr<ScriptedIpad>> silent;
    // Within the listen backlog, so that connecting never waits, whichever way peers are taken.
    // Peers accepted together may start in any order (the network core starts each on a thread
    // of its own), so the first ten are taken one at a time: each has started (its session
    // shows "Socket connected") before the next connects. None of them is let go yet (eight
    // from the busiest host), so nothing else changes that text meanwhile.
    for (int i = 0; i < 20; ++i) {
        if (i < 10) link.display.setLinkStatus(QString());
        silent.push_back(std::make_unique<ScriptedIpad>());
        ASSERT_TRUE(silent.back()->connect(ports().tcp, "127.0.0.1", i % 5 ? "127.0.0.2" : "127.0.0.3"));
        if (i < 10) {
            ASSERT_TRUE(eventually([&] { return link.display.state().linkStatus == "Socket connected"; })) << i;
        }
    }
    ScriptedIpad ipad;
    ASSERT_TRUE(ipad.connect(ports().tcp, "127.0.0.1", "127.0.0.4"));
    EXPECT_EQ(ipad.reply(connectMessage(link.ctx.config, "seed", "BOOTH")), Json({{"msg", "authorised"}}));
    EXPECT_TRUE(eventually([&] { return link.shared.deviceId() == "BOOTH"; }));
    // The busiest host's oldest pending peers were let go to bound them.
    EXPECT_TRUE(silent[1]->closedByPeer());
    EXPECT_FALSE(silent[19]->closedByPeer(50));
}

// The place goes to the first peer that completes the handshake, not the first to connect; a
// peer that completes it while the place is taken waits until the place is free.
TEST_F(LinkServiceTest, FirstToShakeHandsTakesThePlace) {
    link.ctx.config.handshakeTimeoutMs = kLongerThanAnyWaitMs;
    start();
    ScriptedIpad slow, fast;
    const QByteArray slowConnect = frame(connectMessage(link.ctx.config, "seed", "SLOW"));
    ASSERT_TRUE(slow.connect(ports().tcp));
    ASSERT_TRUE(slow.sendBytes(slowConnect.left(12)));
    ASSERT_TRUE(fast.connect(ports().tcp));
    EXPECT_EQ(fast.reply(connectMessage(link.ctx.config, "seed", "FAST")), Json({{"msg", "authorised"}}));
    EXPECT_TRUE(eventually([&] { return link.shared.deviceId() == "FAST"; }));
    ASSERT_TRUE(slow.sendBytes(slowConnect.mid(12)));
    EXPECT_TRUE(slow.quietFor(300));
    EXPECT_EQ(link.shared.deviceId(), "FAST");
    EXPECT_EQ(link.display.state().linkStatus, "Device name: Booth iPad\nDevice id: FAST\nSoftware version: 7.2");
    fast.close();
    const auto r = slow.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json, Json({{"msg", "authorised"}}));
    EXPECT_TRUE(eventually([&] { return link.shared.deviceId() == "SLOW"; }));
}

// Requests of a peer end with it, and stopping the link (the window's Close) does not wait for
// the requests still unread: 1,500 live-view frames asked for in one write would take half a
// minute to serve, each followed by the 20 ms pause and the next frame's download.
TEST_F(LinkServiceTest, RequestsEndWithThePeerAndWithTheLink) {
    link.connectCamera();
    QByteArray burst;
    for (int i = 0; i < 1500; ++i) burst += frame(Json{{"cmd", "GETEVF"}});
    for (const bool peerLeaves : {true, false}) {
        SCOPED_TRACE(peerLeaves ? "the peer leaves" : "the link stops");
        start();
        ScriptedIpad ipad;
        ipad.sendBuffer = int(4 * burst.size());  // the burst goes out whole while frames come back
        authorise(ipad);
        const int before = link.sim->evfDownloads();
        ASSERT_TRUE(ipad.sendBytes(burst));
        ASSERT_TRUE(ipad.read());  // the burst is being served
        if (peerLeaves) {
            ipad.close();
            ASSERT_TRUE(eventually([&] { return !link.shared.hasClient(); }, 120000));
        } else {
            service->stop();
            EXPECT_FALSE(link.shared.threadAlive());
            EXPECT_TRUE(ipad.closedByPeer());
        }
        service.reset();
        // Served to the end, the burst makes two downloads a request.
        EXPECT_LT(link.sim->evfDownloads() - before, 200);
    }
}

TEST_F(LinkServiceTest, HalfFrameOfOnePeerNeverContinuesWithTheNext) {
    start();
    ScriptedIpad first, second;
    authorise(first);
    ASSERT_TRUE(first.sendBytes("{\"cmd\":\"GETPH"));
    first.close();
    ASSERT_TRUE(second.connect(ports().tcp));
    // Were the half frame kept, this would read as one GETPHOTO frame of an authorised peer.
    ASSERT_TRUE(second.sendBytes(QByteArray("OTO\"}") + '\0'));
    ASSERT_TRUE(second.send(Json{{"cmd", "GETPHOTO"}}));
    const auto r = second.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json, Json({{"error", "not authorised"}}));
}

TEST_F(LinkServiceTest, HostilePeers) {
    link.ctx.config.readTimeoutMs = 600;
    start();
    // An oversized frame ends the link.
    {
        ScriptedIpad ipad;
        authorise(ipad);
        ipad.sendBytes("{\"a\":\"" + QByteArray(100 * 1024, 'a'));
        EXPECT_TRUE(ipad.closedByPeer());
    }
    // A screenshot larger than the bound ends the link.
    {
        ScriptedIpad ipad;
        authorise(ipad);
        ipad.send(Json{{"SCREEN", 64LL * 1024 * 1024}});
        EXPECT_TRUE(ipad.closedByPeer());
    }
    // SCREEN before the handshake: its bytes are read and dropped, nothing is shown.
    {
        ScriptedIpad ipad;
        ASSERT_TRUE(ipad.connect(ports().tcp));
        const QByteArray jpeg = jpegOf(300, 400);
        ASSERT_GT(jpeg.size(), 1024);  // smaller announces no payload
        ipad.sendBytes(frame(Json{{"SCREEN", jpeg.size()}}) + jpeg);
        EXPECT_EQ(ipad.reply(connectMessage(link.ctx.config)), Json({{"msg", "authorised"}}));
        EXPECT_TRUE(link.screenshots.empty());
    }
    // A payload that stops half way is given up after the read time.
    {
        ScriptedIpad ipad;
        authorise(ipad);
        ipad.sendBytes(frame(Json{{"SCREEN", 5000}}) + QByteArray(100, 'x'));
        EXPECT_TRUE(ipad.closedByPeer());
        EXPECT_TRUE(eventually([&] {
            return link.trace.lines().contains("ProcessMessage: Error reading JPEG data for {\"SCREEN\":5000}");
        }));
        EXPECT_TRUE(link.trace.lines().contains("Link closed: read timed out"));
    }
    // Bytes without a 0 and a frame with a 0 inside its text are not taken for frames.
    {
        ScriptedIpad ipad;
        authorise(ipad);
        ipad.sendBytes(QByteArray("{\"cmd\":\"GE") + '\0' + "TPHOTO\"}" + '\0');
        EXPECT_TRUE(ipad.quietFor(200));
        EXPECT_EQ(ipad.reply(Json{{"cmd", "SET"}}), Json({{"error", "camera not connected"}}));
    }
    // A peer that never shakes hands is dropped, silent or trickling, so the next one is served
    // (a link of its own with a short handshake time).
    service.reset();
    link.ctx.config.handshakeTimeoutMs = 600;
    start();
    {
        ScriptedIpad silent;
        ASSERT_TRUE(silent.connect(ports().tcp));
        EXPECT_TRUE(silent.closedByPeer());
        ScriptedIpad trickler;
        ASSERT_TRUE(trickler.connect(ports().tcp));
        QElapsedTimer t;
        t.start();
        bool closed = false;
        while (!closed && t.elapsed() < ScriptedIpad::kAnswerWaitMs) {
            trickler.sendBytes("x");
            closed = trickler.closedByPeer(200);
        }
        EXPECT_TRUE(closed);
    }
}

TEST_F(LinkServiceTest, PortInUseIsReportedAndRetried) {
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // earlier tests' ports may linger
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ports().tcp);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    link.ctx.config.listenRetryMs = 100;
    const QString inUse = QString("Unable to listen on TCP port %1").arg(ports().tcp);
    service = std::make_unique<LinkService>(link.ctx, QList<QHostAddress>{});
    service->start();
    EXPECT_TRUE(eventually([&] { return link.display.state().linkStatus.startsWith(inUse); }));
    ::close(blocker);
    EXPECT_TRUE(eventually([&] { return service->boundPort() == ports().tcp; }));
    // Logged once, on one line, however often it was tried.
    const QStringList logged = link.log.lines().filter(inUse);
    ASSERT_EQ(logged.size(), 1) << link.log.all().toStdString();
    EXPECT_TRUE(logged[0].startsWith(inUse + ": "));
    EXPECT_TRUE(logged[0].endsWith(" Trying again every second..."));
    EXPECT_TRUE(eventually([&] { return link.display.state().linkStatus == kLinkWaitingText; }));
}

TEST_F(LinkServiceTest, StopEndsThePeerAndLiveView) {
    link.connectCamera();
    start();
    ScriptedIpad ipad;
    authorise(ipad);
    ASSERT_TRUE(ipad.send(Json{{"cmd", "GETEVF"}}));
    ASSERT_TRUE(ipad.read());
    EXPECT_TRUE(link.sim->IsLiveViewOn());
    service->requestStop();
    EXPECT_TRUE(eventually([&] { return !link.shared.threadAlive(); }));
    EXPECT_TRUE(ipad.closedByPeer());
    EXPECT_FALSE(link.sim->IsLiveViewOn());
    service.reset();
}

}  // namespace
