/*
 * Checks the image helpers on small solid-colour images: looking up an encoder by MIME type,
 * doubling an image into a two-copy strip, shrinking an image to fit a box, and cropping. Each
 * test builds its input with solid() and marks one pixel where position matters. It then checks
 * the size, the format and the colours of chosen pixels in the result. A null image is passed in
 * wherever a helper should leave it null.
 */
#include "common/ImageHelpers.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>

using namespace tamsel;

namespace {
// Format_RGB32 stores every pixel opaque, so pixelColor() on the result compares equal to plain
// named colours such as QColor(Qt::red).
QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}
}  // namespace

TEST(Images, FindEncoderForJpegAndPng) {
    QByteArray format;
    // Called with only the out-parameter, the lookup is expected to pick JPEG and write the Qt
    // format name "jpeg"; any result of 0 or more means found.
    EXPECT_GE(FindEncoderClsid(&format), 0);
    EXPECT_EQ(format, QByteArray("jpeg"));
    EXPECT_GE(FindEncoderClsid("image/png", &format), 0);
    EXPECT_EQ(format, QByteArray("png"));
    // The format found really writes that kind of file.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // format still holds "png" from the lookup above, so this saves through Qt's writer under that
    // name.
    ASSERT_TRUE(solid(4, 4, Qt::red).save(&buf, format.constData()));
    EXPECT_TRUE(buf.data().startsWith("\x89PNG"));
    // The MIME type must match exactly: the upper-case spelling and an unknown type both give -1.
    EXPECT_EQ(FindEncoderClsid("IMAGE/JPEG", &format), -1);
    EXPECT_EQ(FindEncoderClsid("image/x-none", &format), -1);
}

TEST(Images, DoubleStripStacksByOrientation) {
    struct Case {
        int w, h, ew, eh;
        QPoint second;
    } cases[] = {
        {1800, 1200, 1800, 2400, {0, 1200}}, {1200, 1800, 2400, 1800, {1200, 0}}, {1000, 1000, 2000, 1000, {1000, 0}}};
    for (const Case& c : cases) {
        QImage img = solid(c.w, c.h, Qt::blue);
        // The red marker at the origin has to reappear at the second copy's origin, which shows
        // that the second half is a copy of the image.
        img.setPixelColor(0, 0, Qt::red);
        MakeDoubleStrip(img);
        EXPECT_EQ(img.size(), QSize(c.ew, c.eh));
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        EXPECT_EQ(img.pixelColor(c.second), QColor(Qt::red));
        EXPECT_EQ(img.pixelColor(c.second + QPoint(1, 1)), QColor(Qt::blue));
        EXPECT_EQ(img.pixelColor(c.ew - 1, c.eh - 1), QColor(Qt::blue));
    }
    QImage none;
    MakeDoubleStrip(none);
    EXPECT_TRUE(none.isNull());
}

TEST(Images, ScaleToFitKeepsProportionsAndNeverEnlarges) {
    struct Case {
        // The box limits whichever side is tighter: 4000x3000 into 1024 gives factor 0.256, so
        // 1024x768; 1000x999 into 1000x500 is bound by height, 500/999, so 500x500. Smaller images
        // and a 0x0 box keep their size.
        int w, h, mw, mh, ew, eh;
    } cases[] = {
        {4000, 3000, 1024, 1024, 1024, 768},
        {3000, 4000, 1024, 1024, 768, 1024},
        {800, 600, 1024, 1024, 800, 600},
        {1000, 999, 1000, 500, 500, 500},
        {10, 10, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        QImage img = solid(c.w, c.h, Qt::green);
        // cacheKey() changes whenever the image data is replaced or detached, so an equal key
        // shows the image was not touched.
        const qint64 key = img.cacheKey();
        ScaleBitmapToFit(img, c.mw, c.mh);
        EXPECT_EQ(img.size(), QSize(c.ew, c.eh)) << c.w << "x" << c.h;
        if (c.ew == c.w && c.eh == c.h) {
            EXPECT_EQ(img.cacheKey(), key);  // left alone
        } else {
            EXPECT_EQ(img.pixelColor(c.ew / 2, c.eh / 2), QColor(Qt::green));
        }
    }
}

TEST(Images, CropLeavesOutsideBlack) {
    QImage img = solid(100, 50, Qt::white);
    img.setPixelColor(60, 10, Qt::red);
    QImage copy = CropBitmap(img, QRect(60, 10, 20, 20));
    EXPECT_EQ(copy.size(), QSize(20, 20));
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::red));
    // The rect covers x 90..109 and y 40..59 of a 100x50 image, so only its top-left 10x10 comes
    // from the image: (5,5) maps to (95,45) and stays white, while (15,5) maps to x 105 and is
    // black.
    CropBitmapToRect(img, QRect(90, 40, 20, 20));  // reaches past the right and bottom edges
    EXPECT_EQ(img.size(), QSize(20, 20));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(15, 5), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(5, 15), QColor(Qt::black));
    QImage left = solid(10, 10, Qt::white);
    // The first five columns lie left of the image and turn black; column 7 maps to source column
    // 2, which is white.
    CropBitmapToRect(left, QRect(-5, 0, 10, 10));
    EXPECT_EQ(left.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(left.pixelColor(7, 0), QColor(Qt::white));
    QImage none;
    CropBitmapToRect(none, QRect(0, 0, 5, 5));
    EXPECT_TRUE(none.isNull());
}
