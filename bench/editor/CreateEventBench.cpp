// Create event: a complete event from the suite's own theme ("Photos or boomerang GIFs",
// iPad Pro 12.9" portrait, the wizard's first-run answers), wall time and peak memory.
// Goal: under 2 s on 8 cores. Anchor: the same event with its images encoded on one thread.
#include "bench/common/Median.h"
#include "bench/common/PeakMemory.h"
#include "editor/create/EventCreator.h"
#include "editor/themes/ThemeArt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Wall time and peak memory of one creation. The median picks by ms, and the mb printed comes from
// that same run.
struct Figure {
    double ms;
    double mb;
};

// threads is passed to setThreads: 0 for the measured run, 1 for the anchor. n only makes the
// event name unique, so no run lands in another run's folder. The time covers both constructing
// the creator and Create().
Figure createOnce(const QString& themes, const QString& root, int threads, int n) {
    WizardAnswers a;
    a.folder.eventsRoot = root;
    a.folder.eventName = QStringLiteral("Bench %1 %2").arg(threads).arg(n);
    a.folder.device = QStringLiteral("iPad Pro 12.9\"/iPad Air 13\"");
    a.folder.portrait = true;
    a.ui.themesFolder = themes;
    a.ui.theme = QString::fromLatin1(kBasicThemeName);
    a.ui.mode = ModePhotosOrGifs;
    // Reset before the timer starts, so memory from earlier runs stays out of this run's peak.
    bench::resetPeakMemory();
    QElapsedTimer t;
    t.start();
    CEventCreator c(a);
    c.setThreads(threads);
    c.Create();
    const double ms = t.nsecsElapsed() / 1e6;
    return {ms, bench::peakMemoryMb()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString themes = dir.filePath(QStringLiteral("themes"));
    QString error;
    if (!WriteBasicTheme(themes + QLatin1Char('/') + QLatin1String(kBasicThemeName), &error)) {
        std::fprintf(stderr, "bench_editor_create: %s\n", qPrintable(error));
        return 1;
    }
    const QString root = dir.filePath(QStringLiteral("events")) + QLatin1Char('/');
    QDir().mkpath(root);
    // argv[1] sets the number of runs, at least 1; text that is not a number gives 0 and so
    // becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int cores = QThread::idealThreadCount();
    try {
        // n = -1 names this event "Bench 0 -1", which no measured run uses.
        createOnce(themes, root, 0, -1);  // warm the caches
        std::vector<Figure> parallel, serial;
        // The two modes alternate, so a slow spell of the machine falls on both.
        for (int i = 0; i < runs; ++i) {
            parallel.push_back(createOnce(themes, root, 0, i));
            serial.push_back(createOnce(themes, root, 1, i));
        }
        // With 5 runs each, this is the third fastest of each mode.
        const Figure p = bench::median(parallel, &Figure::ms), s = bench::median(serial, &Figure::ms);
        std::printf(
            "create event (photos or GIFs, iPad Pro 12.9\" portrait, %d cores): %.0f ms, peak %.0f MB"
            "  | anchor, images on one thread: %.0f ms, peak %.0f MB  | goal: under 2000 ms on 8 cores\n",
            cores, p.ms, p.mb, s.ms, s.mb);
    } catch (const QString& text) {
        // Errors are thrown as QString text; the benchmark prints it and exits with status 1.
        std::fprintf(stderr, "bench_editor_create: %s\n", qPrintable(text));
        return 1;
    }
    return 0;
}
