/*
 * Fits photos to screen sizes. LoadBitmap reads a file once and decodes those bytes without
 * auto-orientation, while ReadExifOrientation walks the same bytes for the EXIF orientation.
 * ApplyExifOrientation then rotates and mirrors the image. ResizeBitmap and CropBitmapCentered
 * each paint onto a fresh image from blankLike, whose format paintableFormat keeps drawable and
 * whose resolution comes from the old image.
 */
#include "editor/model/ImageFitting.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <cstring>

namespace tamsel::editor {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kTypeShort = 3;

// Reads the orientation from a TIFF structure (the body of an EXIF block, or a TIFF file).
int orientationFromTiff(const uchar* d, qsizetype size) {
    // The TIFF header is 8 bytes: byte order (2), magic (2) and the first directory offset (4).
    if (size < 8) return 0;
    bool little;
    if (d[0] == 'I' && d[1] == 'I')
        little = true;
    else if (d[0] == 'M' && d[1] == 'M')
        little = false;
    else
        return 0;
    // Both readers follow the byte order in the header; u32 is built from two u16 halves.
    auto u16 = [&](qsizetype at) -> quint32 {
        return little ? quint32(d[at]) | quint32(d[at + 1]) << 8 : quint32(d[at]) << 8 | quint32(d[at + 1]);
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return 0;
    const qsizetype ifd = qsizetype(u32(4));
    // The directory must start past the header and leave room for its 2-byte entry count.
    if (ifd < 8 || ifd > size - 2) return 0;
    const qsizetype count = qsizetype(u16(ifd));
    for (qsizetype i = 0; i < count; ++i) {
        // Each entry is 12 bytes: tag (2), type (2), count (4), value (4). Only the first
        // directory is searched.
        const qsizetype entry = ifd + 2 + 12 * i;
        if (entry > size - 12) return 0;
        if (u16(entry) != kOrientationTag) continue;
        // The first orientation entry decides the result: any other type or a zero count gives 0,
        // and no later entry is searched.
        if (u16(entry + 2) != kTypeShort || u32(entry + 4) < 1) return 0;
        return int(u16(entry + 8));  // one SHORT lies at the start of the value field
    }
    return 0;
}

// A format the painter can draw on that keeps what the old format holds.
QImage::Format paintableFormat(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        // These formats cannot be painter targets. Alpha selects premultiplied ARGB32 so
        // transparency survives.
        return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    default: return image.format();
    }
}

// A width x height image of the holder's format, black or transparent.
QImage blankLike(const QImage& old, int width, int height) {
    QImage out(width, height, paintableFormat(old));
    if (out.isNull()) return out;
    out.fill(Qt::transparent);  // zero pixels: black in formats without alpha
    // Copies the resolution so the new image reports the same physical size metadata.
    out.setDotsPerMeterX(old.dotsPerMeterX());
    out.setDotsPerMeterY(old.dotsPerMeterY());
    return out;
}

}  // namespace

int ReadExifOrientation(const QByteArray& fileData) {
    const auto* d = reinterpret_cast<const uchar*>(fileData.constData());
    const qsizetype size = fileData.size();
    // Raw TIFF data has no JPEG framing; it is read directly.
    if (size >= 4 && ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M')))
        return orientationFromTiff(d, size);
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return 0;
    qsizetype at = 2;
    // The segment walk: each segment is 0xFF, a marker byte, then a big-endian length that counts
    // its own two bytes, so the next marker sits at at + length.
    while (at < size - 1) {
        if (d[at] != 0xFF) return 0;                      // not a marker where one must be: damaged
        while (at < size - 1 && d[at + 1] == 0xFF) ++at;  // fill bytes
        if (at >= size - 1) return 0;
        const uchar marker = d[at + 1];
        at += 2;
        // EXIF comes before the image data, so the search stops at the start of scan or end of
        // image.
        if (marker == 0xD9 || marker == 0xDA) return 0;                      // end of image or start of scan data
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (at > size - 2) return 0;
        const qsizetype length = qsizetype(d[at]) << 8 | d[at + 1];
        if (length < 2 || at + length > size) return 0;
        // length counts 2 length bytes plus the 6-byte "Exif\0\0" header, so the TIFF body starts
        // at at + 8 and is length - 8 bytes long.
        if (marker == 0xE1 && length >= 2 + 6 && memcmp(d + at + 2, "Exif\0\0", 6) == 0)
            return orientationFromTiff(d + at + 8, length - 8);
        at += length;
    }
    return 0;
}

QImage LoadBitmap(const QString& path, int* exifOrientation) {
    // Zeroed first, so an unreadable file or a failed decode reports orientation 0.
    if (exifOrientation) *exifOrientation = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    QByteArray data = file.readAll();
    file.close();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);  // the orientation is applied by the caller, once
    QImage image = reader.read();
    // The orientation is scanned only after a successful decode, from the same bytes that were
    // decoded.
    if (!image.isNull() && exifOrientation) *exifOrientation = ReadExifOrientation(data);
    return image;
}

QImage LoadBitmapUpright(const QString& path) {
    int orientation = 0;
    QImage image = LoadBitmap(path, &orientation);
    ApplyExifOrientation(image, orientation);
    return image;
}

void ApplyExifOrientation(QImage& image, int exifOrientation) {
    if (image.isNull()) return;
    // Cases 5 to 8 swap width and height.
    auto rotated = [&](qreal degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (exifOrientation) {
    case 2: image = image.mirrored(true, false); break;
    case 3: image = rotated(180); break;
    case 4: image = image.mirrored(false, true); break;
    case 5: image = rotated(90).mirrored(true, false); break;
    case 6: image = rotated(90); break;
    case 7: image = rotated(270).mirrored(true, false); break;
    case 8: image = rotated(270); break;
    default: break;
    }
}

// Stretches to exactly width x height and does not keep the aspect ratio.
void ResizeBitmap(QImage& holder, int width, int height) {
    if (holder.isNull() || width <= 0 || height <= 0) return;
    if (holder.width() == width && holder.height() == height) return;
    QImage out = blankLike(holder, width, height);
    if (out.isNull()) return;
    QPainter p(&out);
    // Source mode replaces destination pixels, alpha included, instead of blending over the
    // transparent fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, width, height), holder);
    p.end();
    holder = std::move(out);
}

void CropBitmapCentered(QImage& holder, int width, int height) {
    if (holder.isNull() || width <= 0 || height <= 0) return;
    QImage out = blankLike(holder, width, height);
    if (out.isNull()) return;
    // Worked example: 1000 wide into 800 gives x = -100, keeping columns 100..899. 1001 into 1000
    // gives x = 0, losing the last column on the right. Same size still copies.
    const int x = (width - holder.width()) / 2;
    const int y = (height - holder.height()) / 2;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), holder);
    p.end();
    holder = std::move(out);
}

}  // namespace tamsel::editor
