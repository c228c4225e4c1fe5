// TamselCam's 1005 ms window tick while a camera is connected: the tick takes the camera's events
// and downloads each new shot (at most 8 a tick) on the window's thread. Measured with the
// simulated camera, whose download copies the shot's bytes out of memory: the median tick with
// one shot and with eight, beside the anchor measured in the same run, the same tick with no shot.
// A real camera adds each shot's transfer over USB to these figures (ARCHITECTURE.md).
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
#include <vector>

using namespace tamsel::cam;

namespace {

constexpr int kRounds = 9;

struct Figures {
    double noShotMs = 0, oneShotMs = 0, eightShotsMs = 0;
    qsizetype shotBytes = 0;
    bool allInOrder = false;  // each tick's last shot reached the window
};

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
    window.OnTimer();  // connects the camera
    Figures f;
    if (!window.camera()->isConnected()) return f;
    f.allInOrder = true;
    int taken = 0;
    auto tick = [&](int shots) {
        if (shots) sim->shootOnCamera(shots);  // drawn and encoded before the tick
        taken += shots;
        QElapsedTimer t;
        t.start();
        window.OnTimer();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (shots) {
            const std::unique_ptr<CDownloadedImage> kept = window.shared().takeKeptPhoto();
            if (!kept || kept->fileName != QString::asprintf("IMG_%04d.JPG", taken)) f.allInOrder = false;
            if (kept) f.shotBytes = kept->data.size();
        }
        return ms;
    };
    std::vector<double> none, one, eight;
    for (int i = 0; i < kRounds; ++i) {
        none.push_back(tick(0));
        one.push_back(tick(1));
        eight.push_back(tick(8));
    }
    f.noShotMs = tamsel::bench::median(none);
    f.oneShotMs = tamsel::bench::median(one);
    f.eightShotsMs = tamsel::bench::median(eight);
    return f;
}

// A tick while no camera is attached: libgphoto2 looks for one (the port list, the drivers'
// detection) and finds none. The first tick loads the drivers and is left out.
double detectingTickMs() {
    CamWindowOptions o;
    o.makeCamera = [](const CamSettings&) { return std::make_unique<CGphotoCamera>(GphotoOptions{}); };
    o.startLink = false;
    o.relayPath = QStringLiteral("-");
    o.timerIntervalMs = 1000000;
    CTamselCamDlg window(o);
    window.OnTimer();
    std::vector<double> ticks;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        window.OnTimer();
        ticks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return window.camera()->isConnected() ? -1 : tamsel::bench::median(ticks);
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
        std::printf("  anchor, no shot: %7.2f ms | one shot: %7.2f ms | eight shots: %7.2f ms  | goal: under 100 ms\n",
                    f.noShotMs, f.oneShotMs, f.eightShotsMs);
    }
    const double detecting = detectingTickMs();
    if (detecting < 0)
        std::printf("window tick, libgphoto2 looking for a camera: a camera is attached, not measured\n");
    else
        std::printf("window tick, libgphoto2 looking for a camera, none attached: %7.2f ms, median of %d\n", detecting,
                    kRounds);
    return status;
}
