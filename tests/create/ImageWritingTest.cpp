// The image writers of event creation: the fast PNG writer, the background saver and the
// animated GIF writer of the suite's theme, each read back by Qt's own readers.
#include "editor/create/GifWriter.h"
#include "editor/create/ImageSaver.h"

#include "tests/support/BusyJobPool.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Decodes in whatever format Qt detects from the bytes, then converts to ARGB32 so pixels compare
// as straight, non-premultiplied values; bytes that fail to load give a null image.
QImage decode(const QByteArray& bytes) {
    QImage img;
    img.loadFromData(bytes);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// One premultiplied source is converted to three formats, and each is encoded and decoded. For
// example, blue at alpha 128 is stored premultiplied as blue near 128 but must come back as blue
// 255, give or take 1.
TEST(ImageWriting, PngKeepsStraightAlphaFromEveryFormat) {
    QImage premultiplied(3, 2, QImage::Format_ARGB32_Premultiplied);
    // Zero is fully transparent black, so the untouched pixel (0, 0) must decode to exactly 0.
    premultiplied.fill(0);
    premultiplied.setPixel(1, 0, qPremultiply(qRgba(255, 0, 0, 255)));
    premultiplied.setPixel(2, 0, qPremultiply(qRgba(0, 0, 255, 128)));
    premultiplied.setPixel(0, 1, qPremultiply(qRgba(200, 100, 50, 30)));
    for (QImage::Format f : {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGBA8888}) {
        const QImage back = decode(EncodePng(premultiplied.convertToFormat(f)));
        ASSERT_EQ(back.size(), QSize(3, 2)) << f;
        EXPECT_EQ(back.pixel(0, 0), 0u) << f;
        EXPECT_EQ(back.pixel(1, 0), qRgba(255, 0, 0, 255)) << f;
        const QRgb half = back.pixel(2, 0);
        EXPECT_EQ(qAlpha(half), 128) << f;
        EXPECT_NEAR(qBlue(half), 255, 1) << f;
        // A zero sum shows that neither red nor green crept into the half-transparent blue pixel.
        EXPECT_EQ(qRed(half) + qGreen(half), 0) << f;
        EXPECT_EQ(qAlpha(back.pixel(0, 1)), 30) << f;
        EXPECT_NEAR(qRed(back.pixel(0, 1)), 200, 9) << f;  // 30 levels of alpha keep colour coarsely
    }
    // Opaque images stay opaque.
    QImage rgb(4, 4, QImage::Format_RGB32);
    rgb.fill(qRgb(10, 20, 30));
    EXPECT_EQ(decode(EncodePng(rgb)).pixel(3, 3), qRgb(10, 20, 30));
    // An empty image encodes to no bytes at all.
    EXPECT_TRUE(EncodePng(QImage()).isEmpty());
}

TEST(ImageWriting, SaverWritesEveryCopyAndNamesTheFirstFailure) {
    // With the job pool free, and with every thread of it taken (the calling thread then writes
    // the images itself).
    for (const bool poolBusy : {false, true}) {
        // The busy pool is held in an optional so that it exists only in the busy pass and is
        // released when each pass of the loop ends.
        std::optional<test::BusyJobPool> busy;
        if (poolBusy) busy.emplace();
        QTemporaryDir dir;
        QImage screen(64, 48, QImage::Format_ARGB32_Premultiplied);
        screen.fill(qPremultiply(qRgba(0, 255, 0, 200)));
        QImage background(64, 48, QImage::Format_RGB32);
        background.fill(qRgb(40, 80, 160));
        ImageSaver saver(2);
        saver.SavePng(screen, {dir.filePath("a.png"), dir.filePath("b.png")});
        // The caller may draw at once: the queued screen keeps what it had.
        screen.fill(0);
        // The saver does not create the missing folder, so this write fails, and its path is what
        // Finish must report as the first failure.
        saver.SavePng(screen, {dir.filePath("missing/c.png")});
        saver.SaveJpeg(background, dir.filePath("bg.jpg"), 90);
        // More than may wait at once.
        for (int i = 0; i < 6; ++i) saver.SavePng(background, {dir.filePath(QStringLiteral("more%1.png").arg(i))});
        EXPECT_EQ(saver.Finish(), dir.filePath("missing/c.png")) << poolBusy;
        // Nine writes succeed: a and b (2), bg.jpg (1) and more0 to more5 (6). The failed c.png is
        // not counted.
        EXPECT_EQ(saver.written(), 9) << poolBusy;
        EXPECT_EQ(test::readFile(dir.filePath("a.png")), test::readFile(dir.filePath("b.png"))) << poolBusy;
        // a.png was queued before screen.fill(0), and the premultiplied green at alpha 200 must
        // read back as straight qRgba(0, 255, 0, 200).
        EXPECT_EQ(QImage(dir.filePath("a.png")).pixel(5, 5), qRgba(0, 255, 0, 200)) << poolBusy;
        EXPECT_EQ(QImage(dir.filePath("more5.png")).pixel(5, 5), qRgb(40, 80, 160)) << poolBusy;
        QImageReader jpeg(dir.filePath("bg.jpg"));
        EXPECT_EQ(jpeg.format(), "jpeg") << poolBusy;
        const QRgb p = jpeg.read().pixel(10, 10);
        // JPEG is lossy, so the blue channel only needs to land within 6 of its value.
        EXPECT_NEAR(qBlue(p), 160, 6) << poolBusy;
    }
}

TEST(ImageWriting, AnimatedGifFramesReadBack) {
    // Enough different pixels to fill the code table and start it again.
    const QVector<QRgb> palette = {qRgb(255, 0, 0), qRgb(0, 255, 0),  qRgb(0, 0, 255),  qRgb(255, 255, 255),
                                   qRgb(0, 0, 0),   qRgb(90, 90, 90), qRgb(200, 150, 0)};
    // A fixed seed makes the random frames the same on every run.
    QRandomGenerator random(11);
    QList<QImage> frames;
    for (int f = 0; f < 3; ++f) {
        QImage frame(120, 90, QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, (x + y + f) % 17 == 0 ? 0u : palette[int(random.bounded(palette.size()))]);
        frames << frame;
    }
    // GIF delays are counted in hundredths of a second, so 25 here is read back as 250 ms.
    QByteArray gif = EncodeAnimatedGif(frames, palette, 25);
    QBuffer buffer(&gif);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead());
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.size(), QSize(120, 90));
    for (int f = 0; f < 3; ++f) {
        const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(read.isNull()) << f << " " << reader.errorString().toStdString();
        EXPECT_EQ(reader.nextImageDelay(), 250);
        int wrong = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const QRgb want = frames[f].pixel(x, y);
                const QRgb got = read.pixel(x, y);
                // A transparent source pixel only has to decode as transparent, since its colour
                // is not kept; every other pixel must match exactly.
                if (qAlpha(want) == 0 ? qAlpha(got) != 0 : got != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

}  // namespace
