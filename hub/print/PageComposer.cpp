#include "hub/print/PageComposer.h"

#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstring>

namespace tamsel::hub {

namespace {

int clampInt(qint64 v) {
    return int(std::clamp<qint64>(v, 1, 1 << 30));
}

// The image as opaque 32-bit pixels; transparent parts lie on white paper.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// One copy as it lies on the page: sized to plan.copy, turned when the plan says so. image is
// unturned and already at the copy's size, or at any size that is then scaled.
QImage pageCopy(QImage image, const PagePlan& plan) {
    const QSize unturned = plan.rotate ? plan.copy.transposed() : plan.copy;
    image = opaque(image);
    if (image.size() != unturned) image = image.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (plan.rotate) image = image.transformed(QTransform().rotate(90));  // clockwise: y points down
    return image;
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

QImage composeFromCopy(const QImage& copy, const PagePlan& plan, const PageMetrics& m, const ComposeOptions& o) {
    QImage page(std::max(m.paperWidth, 1), std::max(m.paperHeight, 1), QImage::Format_RGB32);
    if (page.isNull()) return page;
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(plan.offset, copy);
        if (o.doubleStrip) {
            const QPoint second = plan.stackVertically ? QPoint(0, plan.target.height() - plan.copy.height())
                                                       : QPoint(plan.target.width() - plan.copy.width(), 0);
            p.drawImage(plan.offset + second, copy);
        }
    }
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
    return composeFromCopy(pageCopy(image, plan), plan, metrics, options);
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
    if (image.isNull()) {
        const QSize unturned = plan.rotate ? plan.copy.transposed() : plan.copy;
        // Decoders scale down while decoding; an enlargement is scaled after it.
        if (unturned.width() < size.width() && unturned.height() < size.height()) reader.setScaledSize(unturned);
        image = reader.read();
        if (image.isNull()) {
            if (error) *error = reader.errorString();
            return QImage();
        }
    }
    return composeFromCopy(pageCopy(image, plan), plan, metrics, options);
}

}  // namespace tamsel::hub
