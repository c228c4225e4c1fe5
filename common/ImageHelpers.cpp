/*
 * Helpers for photos held as QImage: choosing a writer format for a MIME type, cropping, tiling an
 * image twice and shrinking it to fit a box. New images come from blank, so they are RGB32 and
 * start black, and the in-place forms replace the caller's image only once the new one exists.
 */
#include "common/ImageHelpers.h"

#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

namespace tamsel {

namespace {

QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // A size QImage cannot allocate gives a null image, which is left unfilled and which every
    // caller checks before drawing.
    if (!img.isNull()) img.fill(Qt::black);
    return img;
}

}  // namespace

int FindEncoderClsid(const QString& mimeType, QByteArray* format) {
    const QList<QByteArray> mimes = QImageWriter::supportedMimeTypes();
    // The returned index is this position in supportedMimeTypes, while the format name comes from
    // the loop below; a supported type that no format's extension maps to still gives -1 and
    // leaves *format untouched.
    const int index = int(mimes.indexOf(mimeType.toLatin1()));
    if (index < 0) return -1;
    // The writer's format name whose MIME type this is.
    const QMimeDatabase db;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) {
        const QMimeType m =
            db.mimeTypeForFile(QStringLiteral("x.") + QString::fromLatin1(f), QMimeDatabase::MatchExtension);
        if (m.name() == mimeType || m.aliases().contains(mimeType)) {
            if (format) *format = f;
            return index;
        }
    }
    return -1;
}

int FindEncoderClsid(QByteArray* format) { return FindEncoderClsid(QStringLiteral("image/jpeg"), format); }

QImage CropBitmap(const QImage& source, const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return QImage();
    QImage out = blank(rect.width(), rect.height());
    if (out.isNull() || source.isNull()) return out;
    // Only the overlap is copied, shifted by rect's origin: rect (-10,-10,100,100) over a 50x50
    // source draws it at (10,10), and everything else stays black.
    const QRect inside = rect.intersected(source.rect());
    if (!inside.isEmpty()) {
        QPainter p(&out);
        p.drawImage(inside.topLeft() - rect.topLeft(), source, inside);
    }
    return out;
}

void CropBitmapToRect(QImage& image, const QRect& rect) {
    if (image.isNull()) return;
    QImage out = CropBitmap(image, rect);
    // An empty rect or a failed allocation gives a null crop, and then the image is kept
    // unchanged.
    if (!out.isNull()) image = std::move(out);
}

void MakeDoubleStrip(QImage& image) {
    if (image.isNull()) return;
    const int w = image.width(), h = image.height();
    // A square image is placed to the right, so 30x30 becomes 60x30, while 40x30 becomes 40x60.
    const bool below = h < w;
    QImage out = blank(below ? w : 2 * w, below ? 2 * h : h);
    if (out.isNull()) return;
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), image);
    p.drawImage(below ? QPoint(0, h) : QPoint(w, 0), image);
    p.end();
    image = std::move(out);
}

void ScaleBitmapToFit(QImage& image, int maxWidth, int maxHeight) {
    if (image.isNull()) return;
    const qint64 w = image.width(), h = image.height();
    qint64 tw = std::min<qint64>(w, maxWidth);
    // Width is capped first and height follows; if that is still too tall, the height is capped
    // and the width follows, as in 400x300 into 200x100, which gives 200x150 and then 133x100. The
    // qint64 products cannot overflow.
    qint64 th = tw * h / w;
    if (th > maxHeight) {
        th = maxHeight;
        tw = qint64(maxHeight) * w / h;
    }
    if (tw == w && th == h) return;
    // A zero or negative maximum leaves the image as it is.
    if (tw < 1 || th < 1) return;  // no box to fit into
    QImage out = blank(int(tw), int(th));
    if (out.isNull()) return;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, int(tw), int(th)), image);
    p.end();
    image = std::move(out);
}

}  // namespace tamsel
