// Live view to one scripted iPad from the simulated camera (1024x680 JPEG frames): frames per
// second and the median time from GETEVF to the last byte of the frame, beside the floor
// measured in the same run: a plain socket that answers each GETEVF with the same JPEG bytes and
// then waits the same 20 ms pause before it reads the next request.
#include "bench/common/Median.h"
#include "cam/camera/CameraHost.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/link/CamShared.h"
#include "cam/link/LinkService.h"
#include "tests/camlink/ScriptedIpad.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tamsel::cam;
using namespace tamsel::cam::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 250;
constexpr int kWarmUp = 40;
constexpr int kLinkPort = 25012;
constexpr int kFloorPort = 25013;

struct Run {
    double fps = 0;
    double medianMs = 0;
    double bytesPerFrame = 0;
    int failures = 0;
};

Run drive(int port, int frames, const ScriptedIpad::Json* handshake) {
    Run r;
    ScriptedIpad ipad;
    if (!ipad.connect(port)) {
        r.failures = frames;
        return r;
    }
    if (handshake && !ipad.reply(*handshake)) {
        r.failures = frames;
        return r;
    }
    for (int i = 0; i < kWarmUp; ++i) {
        ipad.send(ScriptedIpad::Json{{"cmd", "GETEVF"}});
        ipad.read();
    }
    std::vector<double> latency;
    qint64 bytes = 0;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        const auto asked = Clock::now();
        ipad.send(ScriptedIpad::Json{{"cmd", "GETEVF"}});
        const auto m = ipad.read();
        if (!m || m->payload.isEmpty()) {
            ++r.failures;
            continue;
        }
        latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        bytes += m->payload.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.fps = frames / seconds;
    r.medianMs = tamsel::bench::median(latency);
    r.bytesPerFrame = latency.empty() ? 0 : double(bytes) / double(latency.size());
    return r;
}

// The floor: blocking accept, read a request up to its 0 byte, write the header and the JPEG,
// wait the pause, and so on.
void floorServer(int listenFd, QByteArray jpeg, std::atomic<bool>* done) {
    const int fd = ::accept(listenFd, nullptr, nullptr);
    if (fd < 0) return;
    QByteArray reply = "{\"EvfFrame\":" + QByteArray::number(jpeg.size()) + "}";
    reply.append('\0');
    reply += jpeg;
    char c;
    while (!*done) {
        bool gotRequest = false;
        while (::recv(fd, &c, 1, 0) == 1)
            if (c == '\0') {
                gotRequest = true;
                break;
            }
        if (!gotRequest) break;
        qsizetype at = 0;
        while (at < reply.size()) {
            const ssize_t n = ::send(fd, reply.constData() + at, size_t(reply.size() - at), MSG_NOSIGNAL);
            if (n <= 0) break;
            at += n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // the simulated camera draws its frames with fonts

    // The camera, connected, with its frames made once per cycle.
    CamShared shared;
    LinkDisplay display;
    auto simOwned = std::make_unique<CSimulatedCamera>();
    CSimulatedCamera* sim = simOwned.get();
    CameraHost camera(std::move(simOwned));
    camera.with([](CCamera& c) { c.Connect(); });
    QByteArray jpeg;
    camera.with([&](CCamera& c) {
        c.SetLiveView(true);
        c.DownloadEvfFrame(jpeg);
    });

    // Floor.
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kFloorPort);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd, 1);
    std::atomic<bool> done{false};
    std::thread floorThread(floorServer, lfd, jpeg, &done);
    const Run floor = drive(kFloorPort, kFrames, nullptr);
    done = true;
    floorThread.join();
    ::close(lfd);

    // TamselCam's link.
    LinkContext ctx;
    ctx.shared = &shared;
    ctx.display = &display;
    ctx.camera = &camera;  // no log sinks: the link's lines are dropped
    ctx.config.tcpPort = kLinkPort;
    ctx.config.udpPort = 25602;
    QElapsedTimer clock;
    clock.start();
    ctx.nowMs = [&] { return clock.elapsed() + 1; };
    ctx.nowSecs = [] { return qint64(std::time(nullptr)); };
    LinkService link(ctx, {});
    link.start();
    for (int i = 0; i < 200 && link.boundPort() != kLinkPort; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ScriptedIpad::Json hello = {{"cmd", "Connect"}, {"seed", "bench"}, {"id", "BENCH"}, {"name", "Bench iPad"}};
    hello["hash"] = HandshakeHash(ctx.config, "bench", "BENCH").toStdString();
    const Run cam = drive(kLinkPort, kFrames, &hello);
    link.stop();

    std::printf("live view, %d frames of %.0f KB (1024x680 JPEG) over %s\n", kFrames, floor.bytesPerFrame / 1024,
                qPrintable(lanAddress()));
    std::printf("floor (plain socket, same bytes, 20 ms pause): %6.1f fps, median GETEVF -> last byte %6.2f ms\n",
                floor.fps, floor.medianMs);
    std::printf("TamselCam link (simulated camera):            %6.1f fps, median GETEVF -> last byte %6.2f ms\n",
                cam.fps, cam.medianMs);
    std::printf("frames per second %.2f of the floor (goal >= 0.90); failures %d (floor %d); camera downloads %d\n",
                floor.fps > 0 ? cam.fps / floor.fps : 0.0, cam.failures, floor.failures, sim->evfDownloads());
    return cam.failures == 0 && floor.failures == 0 ? 0 : 1;
}
