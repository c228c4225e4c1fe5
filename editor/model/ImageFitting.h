// Bringing a photo or a screen image into the shape of a device screen: turn it upright by its
// EXIF orientation, scale it to a size, cut or pad it to a size around its centre.
//
// A QImage does not keep the EXIF orientation of the file it came from, so the orientation is
// read from the file's bytes beside the decoding (LoadBitmap) and handed to
// ApplyExifOrientation. Typical use when fitting a photo to a W x H screen:
//
//     int orientation = 0;
//     QImage image = tamsel::editor::LoadBitmap(path, &orientation);   // null when unreadable
//     tamsel::editor::ApplyExifOrientation(image, orientation);
//     tamsel::editor::ResizeBitmap(image, coverW, coverH);
//     tamsel::editor::CropBitmapCentered(image, W, H);
//
// New images keep the pixel format of the old one (palette and 1-bit images, which nothing can
// paint on, become RGB32, or ARGB32 premultiplied when they have alpha).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tamsel::editor {

// The EXIF orientation (tag 274) of a JPEG file's bytes: its first value when it is stored as
// a SHORT, 0 when the data has no EXIF block, no such tag, another type, or is damaged.
int ReadExifOrientation(const QByteArray& fileData);

// Decodes an image file as it is stored (no orientation applied). *exifOrientation (when
// given) gets ReadExifOrientation of the file. A null image when the file cannot be read or
// decoded.
QImage LoadBitmap(const QString& path, int* exifOrientation = nullptr);

// LoadBitmap followed by ApplyExifOrientation.
QImage LoadBitmapUpright(const QString& path);

// Rotates and flips the image in place by an EXIF orientation value:
//   1 none, 2 mirror left-right, 3 rotate 180, 4 mirror top-bottom, 5 transpose (rotate 90
//   clockwise then mirror left-right), 6 rotate 90 clockwise, 7 transverse (rotate 270
//   clockwise then mirror left-right), 8 rotate 270 clockwise; any other value: none.
// Nothing for a null image.
void ApplyExifOrientation(QImage& image, int exifOrientation);

// Replaces the image by a copy scaled to width x height (smooth filtering). Nothing when the
// image is null, already has exactly that size, or the size is not positive.
void ResizeBitmap(QImage& holder, int width, int height);

// Replaces the image by a width x height image holding the old one at its own size with its
// top-left corner at ((width - old width) / 2, (height - old height) / 2), both truncated
// toward zero: a larger image loses the same on both sides (one pixel more on the right or
// bottom), a smaller one gets an even border, black (or transparent where the format has
// alpha). Nothing when the image is null or the size is not positive.
void CropBitmapCentered(QImage& holder, int width, int height);

}  // namespace tamsel::editor
