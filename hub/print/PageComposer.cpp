#include "hub/print/PageComposer.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace tamsel::hub {

namespace {

int clampInt(qint64 v) { return int(std::clamp<qint64>(v, 1, 1 << 30)); }

// The image as opaque 32-bit pixels; transparent parts lie on white paper.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// One copy, not yet turned, at the size it is printed at (the copy's size, transposed when it
// is turned).
QImage unturnedCopy(QImage image, const PagePlan& plan) {
    const QSize unturned = plan.rotate ? plan.copy.transposed() : plan.copy;
    image = opaque(image);
    if (image.size() != unturned) image = image.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Where the part of the copy that starts at `origin` goes when the whole copy (wholeHeight
// high before it is turned) goes to `at`.
QPoint partAt(QPoint at, QPoint origin, QSize part, int wholeHeight, bool turned) {
    if (!turned) return at + origin;
    // Turned clockwise, the copy's pixel (x, y) lands on (at.x + wholeHeight - 1 - y, at.y + x).
    return QPoint(at.x() + wholeHeight - origin.y() - part.height(), at.y() + origin.x());
}

// Draws copy onto the page at `at`, turned clockwise when asked; what falls off the page is cut.
void drawCopy(QImage& page, const QImage& copy, QPoint at, bool turned) {
    const int w = turned ? copy.height() : copy.width();
    const int h = turned ? copy.width() : copy.height();
    const QRect area = QRect(at, QSize(w, h)) & page.rect();
    if (area.isEmpty()) return;
    if (!turned) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(page.scanLine(y) + area.left() * 4, copy.constScanLine(y - at.y()) + (area.left() - at.x()) * 4,
                        std::size_t(area.width()) * 4);
        return;
    }
    // Turned clockwise, the copy's pixel (x, y) lands on (at.x + ch - 1 - y, at.y + x). Worked in
    // tiles so that reads and writes both stay in the cache.
    constexpr int kTile = 64;
    const int ch = copy.height();
    const qsizetype srcStride = copy.bytesPerLine() / 4;
    const QRgb* src = reinterpret_cast<const QRgb*>(copy.constBits());
    for (int ty = area.top(); ty <= area.bottom(); ty += kTile) {
        const int yEnd = std::min(ty + kTile, area.bottom() + 1);
        for (int tx = area.left(); tx <= area.right(); tx += kTile) {
            const int xEnd = std::min(tx + kTile, area.right() + 1);
            for (int y = ty; y < yEnd; ++y) {
                QRgb* out = reinterpret_cast<QRgb*>(page.scanLine(y));
                const int sx = y - at.y();
                for (int x = tx; x < xEnd; ++x) out[x] = src[qsizetype(ch - 1 - (x - at.x())) * srcStride + sx];
            }
        }
    }
}

void bleed(QImage& page, const QRect& target) {
    const int w = page.width();
    const int h = page.height();
    const int offX = target.x();
    const int offY = target.y();
    const int tw = target.width();
    const int th = target.height();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(page.scanLine(y)); };
    if (offX >= 1 && offX < w)
        for (int y = 0; y < h; ++y) std::fill(row(y), row(y) + offX, row(y)[offX]);
    if (offX + tw < w) {
        const int src = std::clamp(offX + tw - 2, 0, w - 1);
        const int from = std::clamp(offX + tw - 1, 0, w);
        for (int y = 0; y < h; ++y) std::fill(row(y) + from, row(y) + w, row(y)[src]);
    }
    const std::size_t bytes = std::size_t(w) * sizeof(QRgb);
    if (offY >= 1 && offY < h)
        for (int y = 0; y < offY; ++y) std::memcpy(row(y), row(offY), bytes);
    if (offY + th < h) {
        const int src = std::clamp(offY + th - 2, 0, h - 1);
        for (int y = std::clamp(offY + th - 1, 0, h); y < h; ++y)
            if (y != src) std::memcpy(row(y), row(src), bytes);
    }
}

// Where each copy's top-left corner goes on the paper (one, or two for a double strip).
QList<QPoint> copyPlaces(const PagePlan& plan, const ComposeOptions& o) {
    QList<QPoint> places{plan.offset};
    if (o.doubleStrip)
        places << plan.offset + (plan.stackVertically ? QPoint(0, plan.target.height() - plan.copy.height())
                                                      : QPoint(plan.target.width() - plan.copy.width(), 0));
    return places;
}

// The part of the unturned copy that lands on the paper (of either copy of a double strip).
QRect partOnPaper(const PagePlan& plan, const PageMetrics& m, const ComposeOptions& o) {
    const QSize unturned = plan.rotate ? plan.copy.transposed() : plan.copy;
    const QRect paper(0, 0, std::max(m.paperWidth, 1), std::max(m.paperHeight, 1));
    QRect part;
    for (const QPoint at : copyPlaces(plan, o)) {
        const QRect onPaper = QRect(at, plan.copy) & paper;
        if (onPaper.isEmpty()) continue;
        QRect inCopy;
        if (!plan.rotate) {
            inCopy = onPaper.translated(-at);
        } else {
            // Page (px, py) shows the copy's pixel (py - at.y, wholeHeight - 1 - (px - at.x)).
            const int h = unturned.height();
            inCopy = QRect(QPoint(onPaper.top() - at.y(), h - 1 - (onPaper.right() - at.x())),
                           QPoint(onPaper.bottom() - at.y(), h - 1 - (onPaper.left() - at.x())));
        }
        part |= inCopy;
    }
    return part & QRect(QPoint(0, 0), unturned);
}

// The page from the copy, unturned and at its printed size, or from the part of it that starts
// at origin.
QImage composeFromCopy(const QImage& copy, const PagePlan& plan, const PageMetrics& m, const ComposeOptions& o,
                       QPoint origin = QPoint(0, 0)) {
    QImage page(std::max(m.paperWidth, 1), std::max(m.paperHeight, 1), QImage::Format_RGB32);
    if (page.isNull() || copy.isNull()) return QImage();
    page.fill(Qt::white);
    const int wholeHeight = (plan.rotate ? plan.copy.transposed() : plan.copy).height();
    for (const QPoint at : copyPlaces(plan, o))
        drawCopy(page, copy, partAt(at, origin, copy.size(), wholeHeight, plan.rotate), plan.rotate);
    if (o.autoBleed) bleed(page, QRect(plan.offset, plan.target));
    return page;
}

}  // namespace

PagePlan planPrintPage(QSize imageSize, const PageMetrics& m, const ComposeOptions& o) {
    PagePlan plan;
    const int iw = std::max(imageSize.width(), 1);
    const int ih = std::max(imageSize.height(), 1);
    const int pw = m.printableWidth;
    const int ph = m.printableHeight;
    plan.rotate = (iw > ih && ph > pw) || (ih > iw && pw > ph);
    const int rw = plan.rotate ? ih : iw;
    const int rh = plan.rotate ? iw : ih;
    plan.composed = QSize(rw, rh);
    if (o.doubleStrip) {
        plan.stackVertically = rw > rh;
        plan.composed = plan.stackVertically ? QSize(rw, 2 * rh) : QSize(2 * rw, rh);
    }
    const qint64 cw = plan.composed.width();
    const qint64 ch = plan.composed.height();
    qint64 tw = cw;
    qint64 th = ch;
    if (o.resizeToFit && pw >= 1 && ph >= 1) {
        tw = pw;
        th = ch * pw / cw;
        if (th > ph) {
            th = ph;
            tw = cw * ph / ch;
        }
    }
    plan.target = QSize(clampInt(tw), clampInt(th));
    plan.offset = QPoint((m.paperWidth - plan.target.width()) / 2, (m.paperHeight - plan.target.height()) / 2);
    plan.copy = plan.target;
    if (o.doubleStrip)
        plan.copy = plan.stackVertically ? QSize(plan.target.width(), (plan.target.height() + 1) / 2)
                                         : QSize((plan.target.width() + 1) / 2, plan.target.height());
    return plan;
}

QImage ComposePrintPage(const QImage& image, const PageMetrics& metrics, const ComposeOptions& options) {
    if (image.isNull()) return QImage();
    const PagePlan plan = planPrintPage(image.size(), metrics, options);
    return composeFromCopy(unturnedCopy(image, plan), plan, metrics, options);
}

QImage ComposePrintPage(const QString& imagePath, const PageMetrics& metrics, const ComposeOptions& options,
                        QString* error) {
    QImageReader reader(imagePath);
    reader.setAutoTransform(false);  // the booth lays the print image out as it is to be printed
    QSize size = reader.size();
    QImage image;
    if (!size.isValid()) {  // a format that tells its size only once decoded
        image = reader.read();
        size = image.size();
    }
    if (size.width() < 1 || size.height() < 1) {
        if (error) *error = reader.errorString();
        return QImage();
    }
    const PagePlan plan = planPrintPage(size, metrics, options);
    if (!image.isNull()) return composeFromCopy(unturnedCopy(image, plan), plan, metrics, options);

    const QSize unturned = plan.rotate ? plan.copy.transposed() : plan.copy;
    const bool jpeg = reader.format() == "jpeg";
    if (unturned == size) {
        // One image pixel a printer pixel: only the part that lands on the paper is decoded (a
        // JPEG decoder decodes just that part), so a photo far larger than the paper costs no
        // more memory than the page.
        const QRect part = partOnPaper(plan, metrics, options);
        if (part.isEmpty()) {
            if (error) *error = QStringLiteral("the image lies off the paper");
            return QImage();
        }
        if (part != QRect(QPoint(0, 0), size)) reader.setClipRect(part);
        image = reader.read();
        if (image.isNull() || image.size() != part.size()) {
            if (error) *error = reader.errorString();
            return QImage();
        }
        return composeFromCopy(opaque(image), plan, metrics, options, part.topLeft());
    }
    // Fitted to the page. A JPEG decoder shrinks by 1/2, 1/4 or 1/8 while it decodes: the
    // smallest such size that still holds the printed size is decoded, and scaled from there;
    // when none does, the decoder's own scaling comes nearest to it.
    if (jpeg) {
        bool shrunkBy2 = false;
        for (int d : {8, 4, 2}) {
            const QSize shrunk((size.width() + d - 1) / d, (size.height() + d - 1) / d);
            if (shrunk.width() >= unturned.width() && shrunk.height() >= unturned.height()) {
                reader.setScaledSize(shrunk);
                shrunkBy2 = true;
                break;
            }
        }
        if (!shrunkBy2 && unturned.width() <= size.width() && unturned.height() <= size.height())
            reader.setScaledSize(unturned);
    } else if (unturned.width() < size.width() && unturned.height() < size.height()) {
        reader.setScaledSize(unturned);
    }
    image = reader.read();
    if (image.isNull()) {
        if (error) *error = reader.errorString();
        return QImage();
    }
    return composeFromCopy(unturnedCopy(image, plan), plan, metrics, options);
}

}  // namespace tamsel::hub
