// Print layout repaints per second on one core (6 photo slots, 10 captions, a QR code,
// background and overlay at 1800 x 1200), beside the floor of the same page with nothing but
// the background and overlay copied; and the GIF layout editor's peak memory while playing a
// slideshow GIF of 10 photos with boomerang and 200 overlays, beside the memory before it and
// what holding every frame would take.
#include "bench/common/PeakMemory.h"
#include "editor/layoutcore/GifLayoutEditor.h"
#include "editor/layoutcore/PrintLayoutEditor.h"

#include <sched.h>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Runs f once untimed, then keeps calling it until at least `seconds` have passed, and returns
// calls per second over the time actually measured. For example, 200 calls in 3.01 s give about
// 66.4.
template <class F>
double perSecond(F&& f, double seconds = 3) {
    using clock = std::chrono::steady_clock;
    // The first call is left out of the count, so first-call costs do not lower the rate.
    f();  // warm up
    int n = 0;
    const auto start = clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        f();
        ++n;
        // Elapsed time is read after each call, so the loop can overrun `seconds` by up to one
        // call. Dividing by the real elapsed time instead of `seconds` keeps the rate exact.
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    }
    return n / elapsed;
}

// Writes the background and overlay images into the same folder that settingsPath points to. It
// then fills the settings and opens the editor, times Draw plus the scale to the preview size, and
// times the same scale over a page holding only the two images.
void benchPrintLayout(const QString& folder) {
    QImage background(1800, 1200, QImage::Format_RGB32);
    background.fill(QColor(240, 220, 200));
    background.save(QDir(folder).filePath("background.jpg"));
    QImage overlay(1800, 1200, QImage::Format_ARGB32);
    // The overlay starts fully transparent, so only the two bands drawn next cover the page.
    overlay.fill(Qt::transparent);
    {
        QPainter p(&overlay);
        // Two bands 80 px tall, rows 0 to 80 and 1120 to 1200, with alpha 200, so the overlay has
        // to be blended rather than copied.
        p.fillRect(0, 0, 1800, 80, QColor(20, 20, 120, 200));
        p.fillRect(0, 1120, 1800, 80, QColor(20, 20, 120, 200));
    }
    overlay.save(QDir(folder).filePath("overlay.png"));

    CPhotoboothSettings s;
    s.settingsPath = QDir(folder).filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    // The same 1800 x 1200 as the background and overlay images written above.
    s.printSize = {1800, 1200};
    for (int i = 0; i < 6; ++i) {
        CPhoto p;
        p.number = i;
        // Slots are spaced 280 px apart from x = 200, so slot 5 spans x 1600 to 1860. The angles
        // run 0, 3, ... 15 degrees.
        p.x = 200 + 280 * i, p.y = 450, p.w = 260, p.h = 350, p.angle = i * 3;
        s.print_layout.append(p);
    }
    for (int i = 0; i < 10; ++i) {
        CCaption c;
        c.text = QStringLiteral("Caption number %1 of the party").arg(i + 1);
        // The captions run from x 100 to 1540, y 750 to 1020 and point size 18 to 36. The angle is
        // 10 only when i % 3 is 0, that is for i = 0, 3, 6 and 9.
        c.x = 100 + 160 * i, c.y = 750 + 30 * i, c.pointSize = 18 + 2 * i, c.angle = i % 3 ? 0 : 10;
        c.alignment = i % 2 ? QStringLiteral("center") : QStringLiteral("left");
        s.print_captions.append(c);
    }
    CQRCode q;
    q.x = 1600, q.y = 1000, q.w = q.h = 250;
    s.print_QR_codes = {q};

    PrintLayoutEditor editor(s);
    editor.Open();
    editor.UpdatePreviewRect(0, 1200, 800);  // the page on a 1200 x 800 preview
    editor.Photos().add(2);
    // The scale target comes from the editor's preview rect, so both measurements scale to the
    // same size.
    const QSize shown = editor.PreviewRect().size();
    QImage screen;
    const double paints = perSecond([&] {
        editor.Draw();
        // The scale is counted in each paint so the result compares with the floor, which does the
        // same scale. Assigning to `screen` keeps the result in use.
        screen = editor.Canvas().scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });

    // The floor: the same page with only the background and overlay, scaled the same way.
    QImage canvas(1800, 1200, QImage::Format_RGB32);
    // Taken from the editor, so the floor draws exactly the images the editor loaded.
    const QImage bg = editor.Background(), ov = editor.Overlay();
    const double floor = perSecond([&] {
        // Each pass starts from a white page, so every pass repaints the whole canvas.
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.drawImage(0, 0, bg);
        p.drawImage(0, 0, ov);
        // The painter is ended before the canvas is read for scaling, so the drawing is finished
        // first.
        p.end();
        screen = canvas.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    std::printf(
        "print layout repaint (1800x1200, 6 slots, 10 captions, QR, background, overlay): %.1f paints/s "
        "(goal >= 60 on one core); floor, background and overlay only: %.1f paints/s\n",
        paints, floor);
}

// Writes 200 overlay PNGs and a background, and sets up a 10-photo boomerang slideshow with 200
// overlays per photo. It then reads resident memory before the editor exists, steps through every
// frame once, and reports the peak beside the size of all frames held at once.
void benchGifMemory(const QString& folder) {
    QImage overlay(820, 620, QImage::Format_ARGB32);
    // Files are numbered 1 to 200. Each band is 40 + k % 50 px tall (40 to 89) and its red channel
    // is k, so the files differ from each other.
    for (int k = 1; k <= 200; ++k) {
        // The same image is reused, so clearing it removes the previous band.
        overlay.fill(Qt::transparent);
        QPainter p(&overlay);
        p.fillRect(0, 0, 820, 40 + k % 50, QColor(k, 100, 200, 160));
        p.end();
        overlay.save(QDir(folder).filePath(QStringLiteral("slideshow_gif_overlay_%1.png").arg(k)));
    }
    QImage bg(820, 620, QImage::Format_RGB32);
    bg.fill(QColor(200, 230, 250));
    bg.save(QDir(folder).filePath("slideshow_gif_background.jpg"));

    CPhotoboothSettings s;
    s.settingsPath = QDir(folder).filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    s.numberOfPhotos = 10;
    s.slideshowBoomerang = true;
    s.slideshowOverlaysPerPhoto = 200;
    s.slideshowLoops = 1;
    // The frame matches the 820 x 620 images. The 800 x 600 photo at (10, 10) leaves a 10 px
    // border on every side, since 10 + 800 = 810 and 10 + 600 = 610.
    s.slideshowFrameSize = {820, 620};
    s.slideshowPhotoRect = {10, 10, 800, 600};
    CGifCaption c;
    c.text = QStringLiteral("Playing");
    s.slideshowCaptions = {c};

    const double before = bench::residentMemoryMb();
    GifLayoutEditor editor(s, GifLayoutMode::Slideshow);
    editor.Open();
    // The frame count is taken from the editor, so boomerang frames are counted however the editor
    // builds them.
    const int frames = editor.Frames().Count();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) editor.Step();  // one pass of playback: every frame drawn
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = bench::peakMemoryMb();
    // Each frame at 4 bytes per pixel is 820 * 620 * 4 = 2,033,600 bytes, about 1.94 MB. For
    // example, 100 frames would take about 193.9 MB.
    const double allFrames = double(frames) * 820 * 620 * 4 / (1024.0 * 1024.0);
    std::printf(
        "GIF layout editor, 10 photos, boomerang, 200 overlays (%d frames, played once in %.1f s): peak "
        "memory %.0f MB (goal < 300 MB); before opening %.0f MB; every frame held would take %.0f MB\n",
        frames, seconds, peak, before, allFrames);
}

}  // namespace

// Pins the process to CPU 0, makes Qt render offscreen, and runs both benchmarks, each in its own
// temporary folder.
int main(int argc, char** argv) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // pid 0 means this process, with a mask of CPU 0 only. It is set before QGuiApplication starts
    // any threads, and threads created later inherit the mask.
    sched_setaffinity(0, sizeof(one), &one);  // one core, as the goal says
    // Set before QGuiApplication is constructed, because the platform plugin is chosen then. This
    // lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Separate folders keep each benchmark's settings.xml and images apart. Both folders are
    // removed when main returns.
    QTemporaryDir print, gif;
    benchPrintLayout(print.path());
    benchGifMemory(gif.path());
    return 0;
}
