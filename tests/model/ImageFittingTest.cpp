/*
 * Tests the image fitting helpers: reading the EXIF orientation from raw bytes, turning pixels
 * upright for each orientation, loading a photo upright from disk, resizing, and centre-cropping
 * or padding. Inputs are built here. coordinateImage paints each pixel with its own coordinates,
 * so that any output pixel can be traced back to its source through at. tiffWithOrientation and
 * jpegWithExif assemble minimal EXIF data byte by byte, so the orientation reader meets chosen tag
 * types, byte orders and truncations.
 */
#include "editor/model/ImageFitting.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QPainter>
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Every pixel tells where it came from: red and green the coordinates, blue their high bits.
QImage coordinateImage(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    // Drawn in RGB32 whatever format is asked for and converted at the end, so the loop writes
    // plain 32-bit pixels.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Pixel (300, 5) gets red 44, green 5 and blue 16; pixels stay distinct for images up to
        // 4096 on each side.
        for (int x = 0; x < w; ++x) line[x] = qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
    }
    return img.convertToFormat(format);
}
// Recomputes the colour coordinateImage gives pixel (x, y), as the expected value of a check.
QRgb at(int x, int y) { return qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256); }

// A TIFF body holding one IFD entry for the orientation tag.
QByteArray tiffWithOrientation(bool little, quint16 type, quint16 value, quint16 tag = 0x0112) {
    // Layout: byte-order mark, the number 42, offset 8 of the first directory, then a count of two
    // 12-byte entries and a zero next-directory offset, 38 bytes in all.
    QByteArray t;
    auto put16 = [&](quint16 v) {
        if (little)
            t.append(char(v & 0xFF)).append(char(v >> 8));
        else
            t.append(char(v >> 8)).append(char(v & 0xFF));
    };
    auto put32 = [&](quint32 v) {
        if (little) {
            put16(quint16(v));
            put16(quint16(v >> 16));
        } else {
            put16(quint16(v >> 16));
            put16(quint16(v));
        }
    };
    t.append(little ? "II" : "MM");
    put16(42);
    put32(8);
    put16(2);  // entries: an unrelated one first
    // An unrelated tag stands before the orientation entry, so a reader has to look past the first
    // entry.
    put16(0x010F);
    put16(2);
    put32(4);
    put32(0);
    put16(tag);
    put16(type);
    put32(1);
    // A type 4 value fills all four value bytes; otherwise the 16-bit value takes the first two
    // and two zero bytes pad the field.
    if (type == 4)
        put32(value);
    else {
        put16(value);
        put16(0);
    }
    // The zero next-directory offset ends the chain.
    put32(0);
    return t;
}

// A JPEG of the image with an EXIF block (when given) right after the start marker.
QByteArray jpegWithExif(const QImage& img, const QByteArray& tiff) {
    // Encodes the image as JPEG in memory at quality 95.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 95);
    QByteArray jpeg = buf.data();
    if (tiff.isEmpty()) return jpeg;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own 2 bytes, the 6-byte Exif header and the TIFF body, so a
    // 38-byte body gives 46.
    const int len = int(tiff.size()) + 8;
    app1.append(char(len >> 8)).append(char(len & 0xFF)).append("Exif\0\0", 6).append(tiff);
    // The segment is placed right after the two-byte start marker, ahead of the segments the
    // encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

}  // namespace

// Only a type 3 tag yields its value, passed on unchecked even when 9; a LONG, another tag, no
// EXIF, truncation, empty input or a PNG give 0, and a bare TIFF is read as well.
TEST(ImageFitting, ExifOrientationIsReadOnlyFromAShortTag) {
    const QImage img(8, 8, QImage::Format_RGB32);
    struct Case {
        const char* name;
        QByteArray data;
        int expected;
    } cases[] = {
        {"little endian", jpegWithExif(img, tiffWithOrientation(true, 3, 6)), 6},
        {"big endian", jpegWithExif(img, tiffWithOrientation(false, 3, 8)), 8},
        {"value out of range is still reported", jpegWithExif(img, tiffWithOrientation(true, 3, 9)), 9},
        {"stored as LONG", jpegWithExif(img, tiffWithOrientation(true, 4, 6)), 0},
        {"other tag only", jpegWithExif(img, tiffWithOrientation(true, 3, 6, 0x0110)), 0},
        {"no EXIF block", jpegWithExif(img, {}), 0},
        {"TIFF file", tiffWithOrientation(false, 3, 5), 5},
        {"truncated in the entry", jpegWithExif(img, tiffWithOrientation(true, 3, 6)).left(2 + 4 + 6 + 8 + 2 + 12 + 4),
         0},
        {"empty", QByteArray(), 0},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), 0},
    };
    // The truncated case keeps 2+4+6+8+2+12+4 = 38 bytes: markers, length, Exif header, TIFF
    // header, count, the first entry and four bytes of the orientation entry, ending before its
    // value.
    for (const Case& c : cases) EXPECT_EQ(ReadExifOrientation(c.data), c.expected) << c.name;
}

// Each case maps an output pixel back to the source pixel it has to hold; orientations 5 to 8 swap
// width and height, 0 and 9 leave the image as it was, and every result is RGB32.
TEST(ImageFitting, OrientationsTurnTheImageUpright) {
    const int W = 3, H = 2;
    const QImage source = coordinateImage(W, H);
    using Map = std::function<QPoint(int, int)>;  // output pixel -> source pixel
    struct Case {
        int orientation;
        QSize size;
        Map from;
    } cases[] = {
        {1, {W, H}, [](int x, int y) { return QPoint(x, y); }},
        {2, {W, H}, [](int x, int y) { return QPoint(W - 1 - x, y); }},
        {3, {W, H}, [](int x, int y) { return QPoint(W - 1 - x, H - 1 - y); }},
        {4, {W, H}, [](int x, int y) { return QPoint(x, H - 1 - y); }},
        {5, {H, W}, [](int x, int y) { return QPoint(y, x); }},
        {6, {H, W}, [](int x, int y) { return QPoint(y, H - 1 - x); }},
        {7, {H, W}, [](int x, int y) { return QPoint(W - 1 - y, H - 1 - x); }},
        {8, {H, W}, [](int x, int y) { return QPoint(W - 1 - y, x); }},
        {0, {W, H}, [](int x, int y) { return QPoint(x, y); }},
        {9, {W, H}, [](int x, int y) { return QPoint(x, y); }},
    };
    // For orientation 6 the 3x2 source becomes 2x3 and output (0, 0) takes source (0, 1), the
    // bottom-left pixel, so the image is turned clockwise.
    for (const Case& c : cases) {
        QImage img = source;
        ApplyExifOrientation(img, c.orientation);
        ASSERT_EQ(img.size(), c.size) << c.orientation;
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const QPoint s = c.from(x, y);
                EXPECT_EQ(img.pixel(x, y), at(s.x(), s.y()))
                    << "orientation " << c.orientation << " at " << x << "," << y;
            }
    }
    // A null image is left null.
    QImage none;
    ApplyExifOrientation(none, 6);
    EXPECT_TRUE(none.isNull());
}

// Goes through real files, so the JPEG decoder and the EXIF reader work together as in use.
TEST(ImageFitting, LoadingAPhotoTakenSidewaysMakesItUpright) {
    // 40 x 30, left half red, right half blue, stored with orientation 6 (turned counter-clockwise).
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QPainter(&photo).fillRect(20, 0, 20, 30, Qt::blue);
    const QString path = test::testHome() + "/sideways.jpg";
    ASSERT_TRUE(test::writeFile(path, jpegWithExif(photo, tiffWithOrientation(true, 3, 6))));

    int orientation = 0;
    const QImage stored = LoadBitmap(path, &orientation);
    EXPECT_EQ(stored.size(), QSize(40, 30));  // decoded as stored
    EXPECT_EQ(orientation, 6);

    const QImage upright = LoadBitmapUpright(path);
    ASSERT_EQ(upright.size(), QSize(30, 40));
    EXPECT_GT(qRed(upright.pixel(15, 5)), 200);    // the left half is now on top
    EXPECT_GT(qBlue(upright.pixel(15, 35)), 200);  // and the right half below

    // A PNG has no orientation and stays as it is; a missing or broken file gives no image.
    const QString png = test::testHome() + "/plain.png";
    ASSERT_TRUE(photo.save(png));
    EXPECT_EQ(LoadBitmapUpright(png).size(), QSize(40, 30));
    // A failed load resets the orientation output to 0 instead of keeping the 6 from before.
    EXPECT_TRUE(LoadBitmap(test::testHome() + "/missing.jpg", &orientation).isNull());
    EXPECT_EQ(orientation, 0);
    // Starts like a JPEG but holds no image data.
    ASSERT_TRUE(test::writeFile(test::testHome() + "/broken.jpg", "\xFF\xD8 not a jpeg"));
    EXPECT_TRUE(LoadBitmapUpright(test::testHome() + "/broken.jpg").isNull());
}

// ResizeBitmap scales to exactly the given size and keeps format and alpha, so the corners of the
// 2x2 image keep their colours at 20x10; the current size or a zero width leaves the image as it
// is, and a null image stays null.
TEST(ImageFitting, ResizeScalesToTheSizeAndLeavesAnEqualSizeAlone) {
    QImage img(2, 2, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(0, 255, 0, 255));
    img.setPixel(0, 1, qRgba(0, 0, 255, 255));
    img.setPixel(1, 1, qRgba(0, 0, 0, 0));
    ResizeBitmap(img, 20, 10);
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    EXPECT_EQ(img.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(19, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(img.pixel(19, 9)), 0);

    // cacheKey changes whenever the image data is detached or rewritten, so an equal key shows no
    // copy was made.
    const qint64 key = img.cacheKey();
    ResizeBitmap(img, 20, 10);
    EXPECT_EQ(img.cacheKey(), key);  // the same image, untouched
    ResizeBitmap(img, 0, 10);
    EXPECT_EQ(img.size(), QSize(20, 10));
    QImage none;
    ResizeBitmap(none, 5, 5);
    EXPECT_TRUE(none.isNull());
}

// The old image lands at half the size difference, truncated toward zero: 2100 into 2048 gives
// -26, 2047 into 2048 gives 0, and 100 into 110 gives 5. Uncovered area is black.
TEST(ImageFitting, CropCentredCutsOrPadsEvenly) {
    struct Case {
        QSize from, to;
        QPoint offset;  // where the old image's top-left lands
    } cases[] = {
        {{2100, 1600}, {2048, 1536}, {-26, -32}}, {{2047, 1536}, {2048, 1536}, {0, 0}},
        {{101, 81}, {100, 80}, {0, 0}},  // the odd pixel goes on the right and bottom
        {{100, 80}, {110, 84}, {5, 2}},           {{100, 80}, {60, 100}, {-20, 10}},
    };
    for (const Case& c : cases) {
        QImage img = coordinateImage(c.from.width(), c.from.height());
        CropBitmapCentered(img, c.to.width(), c.to.height());
        ASSERT_EQ(img.size(), c.to);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        // Checks both corners and a point near the top middle; a point outside the old image has
        // to be black.
        for (const QPoint p :
             {QPoint(0, 0), QPoint(c.to.width() - 1, c.to.height() - 1), QPoint(c.to.width() / 2, 7)}) {
            const QPoint s = p - c.offset;
            const QRgb expected = QRect(QPoint(), c.from).contains(s) ? at(s.x(), s.y()) : qRgb(0, 0, 0);
            EXPECT_EQ(img.pixel(p), expected)
                << c.from.width() << "x" << c.from.height() << " at " << p.x() << "," << p.y();
        }
    }
    // 2047 wide into 2048: the last column stays empty.
    QImage narrow = coordinateImage(2047, 1536);
    CropBitmapCentered(narrow, 2048, 1536);
    EXPECT_EQ(narrow.pixel(2047, 700), qRgb(0, 0, 0));
    EXPECT_EQ(narrow.pixel(2046, 700), at(2046, 700));

    // Padding of an image with alpha is transparent; a palette image becomes RGB32.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(Qt::red);
    CropBitmapCentered(alpha, 8, 8);
    EXPECT_EQ(alpha.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(alpha.pixel(0, 0)), 0);
    EXPECT_EQ(alpha.pixel(3, 3), qRgba(255, 0, 0, 255));
    // The indexed image is only cut, yet the result is still converted to RGB32.
    QImage indexed = coordinateImage(4, 4).convertToFormat(QImage::Format_Indexed8);
    CropBitmapCentered(indexed, 2, 2);
    EXPECT_EQ(indexed.format(), QImage::Format_RGB32);
    EXPECT_EQ(indexed.size(), QSize(2, 2));
}
