// Image helpers around photos (QImage stands for the bitmaps).
//
// Public API (free functions in namespace tamsel; nothing throws, a null QImage is "no bitmap"):
//   int    FindEncoderClsid(const QString& mimeType, QByteArray* format)
//            index of the image writer for that MIME type (exact, case-sensitive, e.g. "image/png")
//            in QImageWriter::supportedMimeTypes(); *format gets the format name to pass to
//            QImage::save / QImageWriter ("jpeg", "png"); -1 when there is none
//   int    FindEncoderClsid(QByteArray* format)                 the hub's form: "image/jpeg"
//   QImage CropBitmap(const QImage& source, const QRect& rect)  new RGB32 image of rect's size; parts
//            outside the source stay black; null for an empty rect
//   void   CropBitmapToRect(QImage& image, const QRect& rect)   replaces image by its crop
//   void   MakeDoubleStrip(QImage& image)    twice: below when wider than tall, else to the right
//   void   ScaleBitmapToFit(QImage& image, int maxWidth, int maxHeight)   shrink, keep proportions,
//            never enlarge, integer sizes rounding down
// New images are QImage::Format_RGB32, black before drawing. The in-place operations do nothing
// for a null image.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace tamsel {

int FindEncoderClsid(const QString& mimeType, QByteArray* format);
int FindEncoderClsid(QByteArray* format);
QImage CropBitmap(const QImage& source, const QRect& rect);
void CropBitmapToRect(QImage& image, const QRect& rect);
void MakeDoubleStrip(QImage& image);
void ScaleBitmapToFit(QImage& image, int maxWidth, int maxHeight);

}  // namespace tamsel
