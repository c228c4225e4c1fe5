// TamselCam's 1005 ms window tick while a camera is connected: the tick starts the camera job,
// which takes the camera's events and downloads each new shot (at most 8 a tick) on the
// blocking-job pool. Measured with the simulated camera, whose download copies the shot's bytes
// out of memory: the median tick on the window's thread with one shot and with eight, beside the
// anchor measured in the same run, the same tick with no shot; and how long until the job's end
// reached the window (the shots kept for the iPad). A real camera adds each shot's transfer over
// USB to the job, not to the tick (ARCHITECTURE.md).
#include "bench/common/Median.h"
#include "cam/app/TamselCamDlg.h"
#include "cam/camera/GphotoCamera.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/log/CamLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace tamsel::cam;

namespace {

constexpr int kRounds = 9;

struct Figures {
    // On the window's thread, and until the camera job's end reached the window.
    double noShotMs = 0, oneShotMs = 0, eightShotsMs = 0;
    double noShotJobMs = 0, oneShotJobMs = 0, eightShotsJobMs = 0;
    qsizetype shotBytes = 0;
    bool allInOrder = false;  // each tick's last shot reached the window
};

struct TickTimes {
    double tickMs = 0;  // the tick itself, on the window's thread
    double jobMs = 0;   // from the tick until its camera job's end reached the window
};

// One tick and its camera job, which posts its end to the window.
TickTimes timedTick(CTamselCamDlg& window) {
    QElapsedTimer t;
    t.start();
    window.OnTimer();
    TickTimes times;
    times.tickMs = double(t.nsecsElapsed()) / 1e6;
    while (window.cameraJobRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    times.jobMs = double(t.nsecsElapsed()) / 1e6;
    return times;
}

Figures measure(QSize photoSize) {
    SimulatedCameraScript script;
    script.photoSize = photoSize;
    CSimulatedCamera* sim = nullptr;
    CamWindowOptions o;
    o.makeCamera = [&](const CamSettings&) {
        auto c = std::make_unique<CSimulatedCamera>(script);
        sim = c.get();
        return c;
    };
    o.startLink = false;
    o.relayPath = QStringLiteral("-");
    o.timerIntervalMs = 1000000;  // the benchmark ticks
    CTamselCamDlg window(o);
    timedTick(window);  // connects the camera
    Figures f;
    if (!window.camera()->isConnected()) return f;
    f.allInOrder = true;
    int taken = 0;
    auto tick = [&](int shots) {
        if (shots) sim->shootOnCamera(shots);  // drawn and encoded before the tick
        taken += shots;
        const TickTimes times = timedTick(window);
        if (shots) {
            const std::unique_ptr<CDownloadedImage> kept = window.shared().takeKeptPhoto();
            if (!kept || kept->fileName != QString::asprintf("IMG_%04d.JPG", taken)) f.allInOrder = false;
            if (kept) f.shotBytes = kept->data.size();
        }
        return times;
    };
    std::vector<double> none, one, eight, noneJob, oneJob, eightJob;
    for (int i = 0; i < kRounds; ++i) {
        TickTimes t = tick(0);
        none.push_back(t.tickMs);
        noneJob.push_back(t.jobMs);
        t = tick(1);
        one.push_back(t.tickMs);
        oneJob.push_back(t.jobMs);
        t = tick(8);
        eight.push_back(t.tickMs);
        eightJob.push_back(t.jobMs);
    }
    using tamsel::bench::median;
    f.noShotMs = median(none);
    f.oneShotMs = median(one);
    f.eightShotsMs = median(eight);
    f.noShotJobMs = median(noneJob);
    f.oneShotJobMs = median(oneJob);
    f.eightShotsJobMs = median(eightJob);
    return f;
}

// A tick while no camera is attached: its camera job has libgphoto2 look for one (the port
// list, the drivers' detection), which finds none. The first tick loads the drivers and is left
// out. Nothing when a camera is attached.
std::optional<TickTimes> detectingTick() {
    CamWindowOptions o;
    o.makeCamera = [](const CamSettings&) { return std::make_unique<CGphotoCamera>(GphotoOptions{}); };
    o.startLink = false;
    o.relayPath = QStringLiteral("-");
    o.timerIntervalMs = 1000000;
    CTamselCamDlg window(o);
    timedTick(window);
    std::vector<double> ticks, jobs;
    for (int i = 0; i < kRounds; ++i) {
        const TickTimes t = timedTick(window);
        ticks.push_back(t.tickMs);
        jobs.push_back(t.jobMs);
    }
    if (window.camera()->isConnected()) return std::nullopt;
    return TickTimes{tamsel::bench::median(ticks), tamsel::bench::median(jobs)};
}

}  // namespace

int main(int argc, char** argv) {
    // Settings and logs of a home of the benchmark's own.
    QTemporaryDir home;
    setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config").constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetDebugSink([](const QString&) {});  // the program's log lines, one a shot, are not figures
    int status = 0;
    for (const QSize size : {QSize(1600, 1064), QSize(6000, 4000)}) {
        const Figures f = measure(size);
        if (f.shotBytes == 0 || !f.allInOrder) status = 1;
        std::printf("window tick, connected simulated camera, shots of %dx%d (%.1f MB JPEG), median of %d\n",
                    size.width(), size.height(), double(f.shotBytes) / 1e6, kRounds);
        std::printf(
            "  window's thread: anchor, no shot: %7.2f ms | one shot: %7.2f ms | eight shots: %7.2f ms  | "
            "goal: under 100 ms\n",
            f.noShotMs, f.oneShotMs, f.eightShotsMs);
        std::printf("  until the camera job's end reached the window: %7.2f ms | %7.2f ms | %7.2f ms\n", f.noShotJobMs,
                    f.oneShotJobMs, f.eightShotsJobMs);
    }
    if (const std::optional<TickTimes> detecting = detectingTick())
        std::printf(
            "window tick, libgphoto2 looking for a camera, none attached, median of %d: window's thread "
            "%7.2f ms | until the camera job's end reached the window %7.2f ms\n",
            kRounds, detecting->tickMs, detecting->jobMs);
    else
        std::printf("window tick, libgphoto2 looking for a camera: a camera is attached, not measured\n");
    return status;
}
