/*
 * Paints a print layout page onto a print-size image in a fixed order, bottom layer first: the
 * page colour, the fitted background, the photo slots, the overlay, the QR codes, the captions,
 * then the selected slots and QR codes on top, and last the optional sharing-crop shade. Each slot
 * and QR code is drawn in its own frame, set by objectFrame: the origin is at the object's x,y and
 * the axes are turned by its angle, so its rectangle is centred on the origin. One Tools bundle of
 * fonts and pens is built per paint and passed to each layer. Caption sizes found while painting
 * go into the optional measures, never into the settings.
 */
#include "editor/layoutcore/PrintLayoutPainter.h"

#include "editor/model/PhotoboothSettings.h"
#include "editor/model/XmlHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

namespace tamsel::editor {

// Bits of k pick the channels: bit 1 gives red, bit 0 green and bit 2 blue, each at hi or lo. For
// example, number 0 gives k=1 and (100,200,100), and number 3 gives k=4 and (100,100,200). Only
// three bits are used, so the colours repeat every eight numbers.
QColor PhotoSlotColor(int number, bool dimmed) {
    const int k = number + 1;
    const int hi = dimmed ? 100 : 200, lo = dimmed ? 50 : 100;
    return QColor((k & 2) ? hi : lo, (k & 1) ? hi : lo, (k & 4) ? hi : lo);
}

// The last four characters are taken as the extension, dot included. For example, "photo_.png"
// with suffix "b" gives the stem "photo_", which is trimmed to "photo", and the result is
// "photo_b.png". With an empty suffix, or a name under four characters, the name comes back
// unchanged.
QString SuffixedName(const QString& name, const QString& suffix) {
    if (suffix.isEmpty() || name.size() < 4) return name;
    QString stem = name.left(name.size() - 4);
    while (!stem.isEmpty() && (stem.endsWith(QLatin1Char('_')) || stem.endsWith(QLatin1Char(' ')))) stem.chop(1);
    return stem + QLatin1Char('_') + suffix + name.right(4);
}

QString PhotoSlotLabel(const CPhoto& photo) {
    if (!photo.name.isEmpty()) return SuffixedName(photo.name, photo.suffix);
    return QString::number(photo.number + 1);
}

// Each effect that differs from its neutral value adds one line. A slot with no effects gets an
// empty string, and drawNote then draws nothing.
QString PhotoEffectNote(const CPhoto& p) {
    QString note;
    if (p.original && p.crop)
        note += QStringLiteral("original, cropped\n");
    else if (p.original)
        note += QStringLiteral("original\n");
    else if (p.crop)
        note += QStringLiteral("cropped\n");
    // Exact comparison with 1, so any other opacity, however close, is listed.
    if (p.alpha != 1) note += QStringLiteral("opacity=%1\n").arg(FormatG(p.alpha));
    if (p.blendMode != QLatin1String("normal")) note += QStringLiteral("blend: ") + p.blendMode + QLatin1Char('\n');
    if (p.blur) note += QStringLiteral("blur=%1\n").arg(FormatG(p.blurRadius));
    if (p.motionBlur)
        note += QStringLiteral("motion blur r=%1, a=%2\n").arg(FormatG(p.motionBlurRadius), FormatG(p.motionBlurAngle));
    if (p.saturation != 1) note += QStringLiteral("saturation=%1\n").arg(FormatG(p.saturation));
    if (p.vibrance != 1) note += QStringLiteral("vibrance=%1\n").arg(FormatG(p.vibrance));
    if (p.contrast != 1) note += QStringLiteral("contrast=%1\n").arg(FormatG(p.contrast));
    if (p.colorize)
        note += QStringLiteral("colorize (%1,%2,%3)\n")
                    .arg(ColorByte(p.red))
                    .arg(ColorByte(p.green))
                    .arg(ColorByte(p.blue));
    // Only positive filter numbers are listed; zero and negatives mean no filter.
    if (p.filter > 0) note += QStringLiteral("filter%1\n").arg(p.filter);
    if (p.mirror) note += QStringLiteral("mirror\n");
    return note;
}

// Any other alignment, "left" and the empty string included, gives 0. The result is how far the
// text starts to the left of its anchor.
double AlignmentShift(const QString& alignment, double width) {
    if (alignment == QLatin1String("center")) return width / 2;
    if (alignment == QLatin1String("right")) return width;
    return 0;
}

// Uses the same font and text measure as paintCaptions, so this box matches the one stored while
// painting. The anchor is the caption's x,y, not shifted by its alignment.
CaptionBox MeasureCaptionBox(const CCaption& c) {
    const QSizeF size = MeasureText(LayoutFont(c.fontName, c.pointSize), c.text);
    return CaptionBox{double(c.x), double(c.y), size.width(), size.height()};
}

namespace {

const QColor kTranslucentWhite(255, 255, 255, 0x80);
const QColor kFaintBlack(0, 0, 0, 0x3C);
const QColor kLightGrey(0xC8, 0xC8, 0xC8);

struct Tools {
    QFont label = LayoutFont(QStringLiteral("Arial"), 20);
    QFont note = LayoutFont(QStringLiteral("Arial"), 12);
    QPen black1{QColor(Qt::black), 1};
    QPen red2{QColor(255, 0, 0), 2};
    // The dashes run 5 on and 3 off, counted in pen widths. Over the solid red pen this gives a
    // red and white dashed edge.
    QPen white2Dashed = [] {
        QPen p(QColor(Qt::white), 2);
        p.setDashPattern({5, 3});
        return p;
    }();
    QPen black2{QColor(Qt::black), 2};
};

// Integers truncated from single-precision values, as the page's pixel grid.
QRect truncRect(double x, double y, double w, double h) {
    // Truncation is toward zero: -12.7 becomes -12, not -13.
    return QRect(int(float(x)), int(float(y)), int(float(w)), int(float(h)));
}

// For w=300 and h=200 this gives (-150,-100,300,200) in the object's frame.
QRect fullRect(const CPrintLayoutObject& o) { return truncRect(-o.w / 2, -o.h / 2, o.w, o.h); }

// Crop values are percentages of the slot's size, measured from its top-left corner. For w=400,
// cropX=25 and cropW=50: x = 100-200 = -100, and the width is 200.
QRect shownRect(const CPhoto& p) {
    if (!p.crop) return fullRect(p);
    return truncRect(p.w * p.cropX / 100 - p.w / 2, p.h * p.cropY / 100 - p.h / 2, p.w * p.cropW / 100,
                     p.h * p.cropH / 100);
}

void objectFrame(QPainter& g, const CPrintLayoutObject& o) {
    // The reset keeps frames from piling up from one object to the next. Translating before
    // rotating turns the object about its own x,y.
    g.resetTransform();
    g.translate(o.x, o.y);
    g.rotate(o.angle);
}

void drawText(QPainter& g, const QPointF& topLeft, const QString& text, const QColor& color) {
    g.setPen(color);
    // A box a million pixels wide is wide enough that text is never wrapped or clipped, and each
    // line break starts a new line.
    g.drawText(QRectF(topLeft, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop, text);
}

// The slot's label: centred in the slot, or below its centre on a white band over an image.
// The text is laid out in the 20-point font and scaled to the slot; it is drawn in a font of
// the scaled size rather than through a scaled painter, which keeps large labels fast.
void drawLabel(QPainter& g, const Tools& t, const QString& text, double w, double h, bool hasImage,
               const QColor& color) {
    const QSizeF size = MeasureText(t.label, text);
    const double W = size.width(), H = size.height();
    if (W <= 0 || H <= 0) return;
    // With an image, the label is made 0.9 of the slot's width; without one, it is made 0.7 of the
    // slot's height. For example, w=400 and W=100 give s=3.6.
    const double s = hasImage ? 0.9 * w / W : 0.7 * h / H;
    // Also stops zero, negative and NaN scales.
    if (!(s > 0)) return;
    QFont font = t.label;
    font.setPointSizeF(t.label.pointSizeF() * s);
    g.setFont(font);
    if (hasImage) {
        // The band starts H/8 below the centre, so the middle of the image stays visible above it.
        g.fillRect(QRectF(-W / 2 * s, H / 8 * s, W * s, H * s), kTranslucentWhite);
        drawText(g, QPointF(-W / 2 * s, H / 8 * s), text, color);
    } else {
        drawText(g, QPointF(-W / 2 * s, -H / 2 * s), text, color);
    }
}

void drawNote(QPainter& g, const Tools& t, const CPhoto& p) {
    const QString note = PhotoEffectNote(p);
    if (note.isEmpty()) return;
    g.setFont(t.note);
    // The note sits at the top-left of the shown area, so the caller must have set the slot's
    // frame first.
    const QRect r = shownRect(p);
    drawText(g, r.topLeft(), note, Qt::black);
}

void outlineSelected(QPainter& g, const Tools& t, const QRectF& r) {
    g.setBrush(Qt::NoBrush);
    g.setPen(t.red2);
    g.drawRect(r);
    g.setPen(t.white2Dashed);
    g.drawRect(r);
}

void drawDiagonals(QPainter& g, const QRect& r) {
    // The far corners are x+width and y+height, not QRect's right() and bottom(), which are one
    // pixel less.
    g.drawLine(r.topLeft(), QPoint(r.x() + r.width(), r.y() + r.height()));
    g.drawLine(QPoint(r.x() + r.width(), r.y()), QPoint(r.x(), r.y() + r.height()));
}

void drawHandles(QPainter& g, const Tools& t, const CPrintLayoutObject& o, double r) {
    const double hw = o.w / 2, hh = o.h / 2;
    g.setPen(t.black2);
    g.setBrush(Qt::white);
    // One handle on each corner of the full rectangle, each of radius r.
    for (const QPointF c : {QPointF(-hw, -hh), QPointF(hw, -hh), QPointF(-hw, hh), QPointF(hw, hh)})
        g.drawEllipse(c, r, r);
    // A fifth handle sits on the object's own x-axis, three quarters of the way to its edge, so it
    // turns with the object.
    const QPointF end(0.75 * hw, 0);
    g.drawLine(QPointF(0, 0), end);
    g.drawEllipse(end, r, r);
    // Clears the white brush, so rectangles drawn later are not filled.
    g.setBrush(Qt::NoBrush);
}

void drawFitted(QPainter& g, const QImage& canvas, const QImage* image) {
    if (!image || image->isNull()) return;
    const QRect r = FitImageRect(canvas.width(), canvas.height(), image->width(), image->height());
    // When the fitted rectangle is the image's own size, the image is drawn unscaled; otherwise it
    // is scaled into the rectangle.
    if (r.size() == image->size())
        g.drawImage(r.topLeft(), *image);
    else
        g.drawImage(r, *image);
}

}  // namespace

// ---- the layers of the page, bottom first ---------------------------------------------------

namespace {

// The image a photo slot shows: its fixed image when the scene has it.
const QImage* slotImage(const PrintLayoutScene& scene, const CPhoto& p) {
    if (p.name.isEmpty() || !scene.images) return nullptr;
    auto it = scene.images->constFind(p.name);
    // Null images count as no image. The pointer points into the hash, so it stays valid only
    // while the hash is unchanged.
    return it != scene.images->constEnd() && !it->isNull() ? &*it : nullptr;
}

// Each photo slot with a size: its image (cropped) or its colour, dimmed beside a selection;
// the slots not selected also get their outline, label and, when asked, their effects' note.
void paintPhotoSlots(QPainter& g, const Tools& t, const PrintLayoutScene& scene) {
    const CPhotoboothSettings& s = *scene.settings;
    const CSelectedItems& selPhotos = *scene.photos;
    // Once any slot is selected, the slots not selected get dimmed colours and faded labels.
    const bool anyPhotoSelected = !selPhotos.isEmpty();
    for (int i = 0; i < s.print_layout.size(); ++i) {
        const CPhoto& p = s.print_layout[i];
        if (p.w <= 0 || p.h <= 0) continue;
        objectFrame(g, p);
        const QImage* image = slotImage(scene, p);
        const QRect shown = shownRect(p);
        const bool selected = selPhotos.contains(i);
        // Without an image, only the shown part of the slot is filled with its colour.
        if (!image) {
            g.fillRect(shown, PhotoSlotColor(p.number, anyPhotoSelected && !selected));
        } else if (p.crop) {
            // The crop percentages are applied to the image's pixel size, so the same part of the
            // image is shown as of the slot.
            const QRectF src(image->width() * p.cropX / 100, image->height() * p.cropY / 100,
                             image->width() * p.cropW / 100, image->height() * p.cropH / 100);
            g.drawImage(QRectF(shown), *image, src);
        } else {
            g.drawImage(QRectF(shown), *image);
        }
        // Selected slots get only their fill here. Their outline and label are drawn by
        // paintSelectedPhotoSlots after the captions, so they stay on top.
        if (selected) continue;
        g.setPen(t.black1);
        g.setBrush(Qt::NoBrush);
        g.drawRect(fullRect(p));
        if (p.crop) g.drawRect(shown);
        drawLabel(g, t, PhotoSlotLabel(p), p.w, p.h, image != nullptr,
                  anyPhotoSelected ? kFaintBlack : QColor(Qt::black));
        // Effect notes appear only while no slot is selected.
        if (!anyPhotoSelected && scene.showEffects) drawNote(g, t, p);
    }
}

// Each QR code with a size as a grey square; those not selected outlined, crossed and labelled.
void paintQRCodes(QPainter& g, const Tools& t, const PrintLayoutScene& scene) {
    const CPhotoboothSettings& s = *scene.settings;
    for (int i = 0; i < s.print_QR_codes.size(); ++i) {
        const CQRCode& q = s.print_QR_codes[i];
        if (q.w <= 0 || q.h <= 0) continue;
        objectFrame(g, q);
        const QRect full = fullRect(q);
        // The grey fill is drawn even for selected codes, which get their marks later.
        g.fillRect(full, kLightGrey);
        if (scene.qrcodes->contains(i)) continue;
        g.setPen(t.black1);
        g.setBrush(Qt::NoBrush);
        g.drawRect(full);
        drawDiagonals(g, full);
        drawLabel(g, t, QStringLiteral("QR"), q.w, q.h, false, Qt::black);
    }
}

// Each caption at its place and angle, the selected ones outlined; measured on the way.
void paintCaptions(QPainter& g, const Tools& t, const PrintLayoutScene& scene, PrintLayoutMeasures* measures) {
    const CPhotoboothSettings& s = *scene.settings;
    for (int i = 0; i < s.print_captions.size(); ++i) {
        const CCaption& c = s.print_captions[i];
        // Captions are not positioned by objectFrame, so the transform left by the previous item
        // is cleared here.
        g.resetTransform();
        const QFont font = LayoutFont(c.fontName, c.pointSize);
        const QSizeF size = MeasureText(font, c.text);
        if (measures) {
            measures->captionSizes[i] = MeasureLetterHeight(font);
            // The stored box holds the caption's own x,y, not shifted by its alignment, the same
            // as MeasureCaptionBox.
            measures->captionBoxes[i] = CaptionBox{double(c.x), double(c.y), size.width(), size.height()};
        }
        const double d = AlignmentShift(c.alignment, size.width());
        g.translate(c.x, c.y);
        g.rotate(c.angle);
        // The outline is drawn before the text, so the text sits on top of it. Its top edge is the
        // caption's y.
        if (scene.captions->contains(i)) outlineSelected(g, t, QRectF(-d, 0, size.width(), size.height()));
        g.setFont(font);
        drawText(g, QPointF(-d, 0), c.text, CaptionColor(c));
    }
}

// The selected photo slots on top: crossed, outlined, labelled, with handles when alone.
void paintSelectedPhotoSlots(QPainter& g, const Tools& t, const PrintLayoutScene& scene) {
    const CPhotoboothSettings& s = *scene.settings;
    const CSelectedItems& selPhotos = *scene.photos;
    for (int i : selPhotos) {
        // Indices outside the list are skipped.
        if (i < 0 || i >= s.print_layout.size()) continue;
        const CPhoto& p = s.print_layout[i];
        if (p.w <= 0 || p.h <= 0) continue;
        objectFrame(g, p);
        g.setPen(t.black1);
        g.setBrush(Qt::NoBrush);
        if (p.crop) {
            g.drawRect(shownRect(p));
            drawDiagonals(g, shownRect(p));
        } else {
            drawDiagonals(g, fullRect(p));
        }
        outlineSelected(g, t, fullRect(p));
        // Handles only when exactly one photo slot is selected. This test ignores selected QR
        // codes, so one of each shows both sets of handles.
        if (selPhotos.count() == 1) drawHandles(g, t, p, scene.handleRadius);
        // Here, having an image means only that the slot has a name, so a named slot without a
        // loaded image still gets the banded label.
        drawLabel(g, t, PhotoSlotLabel(p), p.w, p.h, !p.name.isEmpty(), Qt::black);
        if (scene.showEffects) drawNote(g, t, p);
    }
}

// The selected QR codes on top, with handles when alone.
void paintSelectedQRCodes(QPainter& g, const Tools& t, const PrintLayoutScene& scene) {
    const CPhotoboothSettings& s = *scene.settings;
    for (int i : *scene.qrcodes) {
        if (i < 0 || i >= s.print_QR_codes.size()) continue;
        const CQRCode& q = s.print_QR_codes[i];
        if (q.w <= 0 || q.h <= 0) continue;
        objectFrame(g, q);
        g.setPen(t.black1);
        drawDiagonals(g, fullRect(q));
        outlineSelected(g, t, fullRect(q));
        if (scene.qrcodes->count() == 1) drawHandles(g, t, q, scene.handleRadius);
        drawLabel(g, t, QStringLiteral("QR"), q.w, q.h, false, Qt::black);
    }
}

// The part of the print that sharing cuts away, shaded, and the kept rectangle dashed.
void paintSharingCrop(QPainter& g, const Tools& t, const QImage& canvas, const CGRect& c) {
    g.resetTransform();
    const QRect crop(TruncateToInt(c.x), TruncateToInt(c.y), TruncateToInt(c.w), TruncateToInt(c.h));
    // The clip is the whole canvas minus the kept rectangle, so the fill shades only the part that
    // is cut away.
    g.setClipRegion(QRegion(canvas.rect()).subtracted(QRegion(crop)));
    g.fillRect(canvas.rect(), QColor(0x50, 0, 0, 0x80));
    g.setPen(t.white2Dashed);
    g.setBrush(Qt::NoBrush);
    g.drawRect(crop);
}

}  // namespace

void PaintPrintLayout(QImage& canvas, const PrintLayoutScene& scene, PrintLayoutMeasures* measures) {
    const CPhotoboothSettings& s = *scene.settings;
    const QColor page = ToQColor(s.printBackgroundColor);
    // The page colour's alpha is dropped, so the page is always opaque.
    canvas.fill(QColor(page.red(), page.green(), page.blue()));
    QPainter g(&canvas);
    // Outlines are drawn on the pixel grid, as the page is printed; only text is smoothed.
    g.setRenderHint(QPainter::TextAntialiasing);
    // Images are smoothed when they are scaled.
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    drawFitted(g, canvas, scene.background);

    const Tools t;
    paintPhotoSlots(g, t, scene);
    // paintPhotoSlots leaves the last slot's frame set, and the overlay is drawn in page
    // coordinates.
    g.resetTransform();
    // The overlay lies above the photo slots but below the QR codes and captions.
    drawFitted(g, canvas, scene.overlay);
    paintQRCodes(g, t, scene);
    paintCaptions(g, t, scene, measures);
    paintSelectedPhotoSlots(g, t, scene);
    paintSelectedQRCodes(g, t, scene);
    // The shade needs both the scene's switch and the settings' crop-when-sharing flag.
    if (scene.showSharingCrop && s.printCropWhenSharing) paintSharingCrop(g, t, canvas, s.printCropWhenSharingRect);
}

}  // namespace tamsel::editor
