// Print pages: 500 pages of 4x6 in at 300 dpi (1200x1800 pixels, a 1050x1650 printable area)
// composed from 5 MB JPEG photos (4000x3000, turned, fitted, centred, with bleed), one after
// another as the print thread does. Prints pages per second and the peak memory, beside the
// anchor measured in the same run: ImageMagick's convert doing the same turn, resize and
// extend onto white paper (once as it is commonly called, once with the JPEG size hint that
// lets its decoder scale too). Each side runs in a child process of its own, so that its peak
// memory is its own (a child's peak counts the parent's at the start, so the parent stays small:
// even the photos are made by a child).
#include "bench/common/PeakMemory.h"
#include "hub/print/PageComposer.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using namespace tamsel::hub;

namespace {

constexpr int kPages = 500;
constexpr int kPhotos = 4;
const PageMetrics kPage{1050, 1650, 1200, 1800};

// A photo-like picture: smooth shading with fine grain, so that its JPEG is about 5 MB.
QString makePhoto(const QString& folder, int n) {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(n + 1);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int grain = int(rng.bounded(48)) - 24;
            const int r = std::clamp((x * 255) / 4000 + grain + n * 20, 0, 255);
            const int g = std::clamp((y * 255) / 3000 + grain, 0, 255);
            const int b = std::clamp(((x + y) * 255) / 7000 - grain, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    const QString path = folder + QStringLiteral("/photo%1.jpg").arg(n);
    return img.save(path, "JPEG", 92) ? path : QString();
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs argv to its end; its wall time and peak resident memory.
Run runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    return {t.nsecsElapsed() / 1e9, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Child: composes count pages from the photos, in turn.
int composePages(int count, const QStringList& photos) {
    for (int i = 0; i < count; ++i) {
        const QImage page = ComposePrintPage(photos[i % photos.size()], kPage, {false, true, true});
        if (page.size() != QSize(kPage.paperWidth, kPage.paperHeight)) return 1;
    }
    return 0;
}

// One page by convert: the photo turned to the portrait page, fitted into the printable area
// and extended with white to the paper.
Run convertPages(int count, const QStringList& photos, bool sizeHint) {
    double seconds = 0;
    long peak = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> args{"/usr/bin/convert"};
        if (sizeHint) args.insert(args.end(), {"-define", "jpeg:size=1650x1050"});
        args.insert(args.end(), {photos[i % photos.size()].toStdString(), "-rotate", "90", "-resize", "1050x1650",
                                 "-background", "white", "-gravity", "center", "-extent", "1200x1800", "null:"});
        const Run r = runChild(args);
        if (!r.ok) return {};
        seconds += r.seconds;
        peak = std::max(peak, r.peakKb);
    }
    return {seconds, peak, true};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--compose")) return composePages(args[2].toInt(), args.mid(3));
    if (args.size() > 2 && args[1] == QLatin1String("--photo")) return makePhoto(args[2], args[3].toInt()).isEmpty();

    QTemporaryDir dir;
    QStringList photos;
    for (int n = 0; n < kPhotos; ++n) {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        if (!runChild({self, "--photo", dir.path().toStdString(), std::to_string(n)}).ok) return 1;
        photos << dir.path() + QStringLiteral("/photo%1.jpg").arg(n);
    }
    const double selfPeakMb = tamsel::bench::peakMemoryMb();
    std::printf("photos: %d JPEGs of 4000x3000, %.1f MB on average; page 1200x1800 (printable 1050x1650)\n", kPhotos,
                QFileInfo(photos[0]).size() / 1e6);

    std::vector<std::string> child{QCoreApplication::applicationFilePath().toStdString(), "--compose",
                                   std::to_string(kPages)};
    for (const QString& p : photos) child.push_back(p.toStdString());
    const Run ours = runChild(child);
    // convert is slow: a tenth of the pages give its rate (TAMSEL_BENCH_CONVERT_PAGES for more).
    const int convertCount = qEnvironmentVariableIsSet("TAMSEL_BENCH_CONVERT_PAGES")
                                 ? qEnvironmentVariableIntValue("TAMSEL_BENCH_CONVERT_PAGES")
                                 : kPages / 10;
    const Run plain = convertPages(convertCount, photos, false);
    const Run hinted = convertPages(convertCount, photos, true);
    if (!ours.ok || !plain.ok || !hinted.ok) {
        std::printf("a run failed (ours %d, convert %d, convert with size hint %d)\n", ours.ok, plain.ok, hinted.ok);
        return 1;
    }
    const double ourRate = kPages / ours.seconds;
    const double plainRate = convertCount / plain.seconds;
    const double hintedRate = convertCount / hinted.seconds;
    std::printf("hub composer:              %7.1f pages/s  peak %6.1f MB  (%d pages)\n", ourRate, ours.peakKb / 1024.0,
                kPages);
    std::printf("anchor convert:            %7.1f pages/s  peak %6.1f MB  (%d pages)\n", plainRate,
                plain.peakKb / 1024.0, convertCount);
    std::printf("anchor convert, size hint: %7.1f pages/s  peak %6.1f MB  (%d pages)\n", hintedRate,
                hinted.peakKb / 1024.0, convertCount);
    std::printf("(the measuring process itself peaks at %.1f MB)\n", selfPeakMb);
    std::printf("hub / convert: %.1fx (goal: at least 2x); hub / convert with size hint: %.1fx\n", ourRate / plainRate,
                ourRate / hintedRate);
    return 0;
}
