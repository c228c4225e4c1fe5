/*
 * Draws the touchscreen editor's canvas and turns mouse and key input into edits of the areas.
 * Render rebuilds the background only when it is marked dirty or the screen size changes, copies
 * it, and paints each allowed area over the copy through drawArea. Areas keep x, y, w and h in per
 * cent of the screen; they are converted to canvas pixels for drawing and to window pixels through
 * AreaWindowRect for hit testing. MouseDown records the start point and a copy of the grabbed
 * area, each MouseMove recomputes the selected rectangle from that copy, and MouseUp ends the
 * drag. The public index selected is shared by all methods and is range-checked before each use.
 */
#include "editor/touchscreencore/TouchscreenCanvas.h"

#include "editor/model/PhotoShapes.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenDocument.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamsel::editor {

namespace {

constexpr QRgb kFillSelected = 0x78FFFFFF;
constexpr QRgb kFill = 0x50FFFFFF;
constexpr QRgb kLiveBoxSelected = 0x78FF6464;
constexpr QRgb kLiveAreaSelected = 0x78FFC8C8;
constexpr QRgb kCaptionSelected = 0xFF00FF00;

// QRgb keeps alpha in its top byte, so fromRgba keeps these fills translucent over the background.
QColor argb(QRgb v) { return QColor::fromRgba(v); }

// The style hint lets Qt fall back to another sans serif face where Arial is not installed.
QFont arial(int points) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    return f;
}

// Only areas matching one of these two names, in any letter case, get the photo box drawn inside
// them.
bool isLiveViewArea(const QString& action) {
    return action.compare(QLatin1String("Live view area"), Qt::CaseInsensitive) == 0 ||
           action.compare(QLatin1String("Share live view area"), Qt::CaseInsensitive) == 0;
}

// Only the top-left and bottom-right quarters are grey; used as a brush, the tile repeats into a
// checkerboard behind the images.
QImage checkerboardTile() {
    QImage tile(50, 50, QImage::Format_RGB32);
    tile.fill(0xFFFFFFFF);
    QPainter p(&tile);
    p.fillRect(0, 0, 25, 25, QColor(0xD2, 0xD2, 0xD2));
    p.fillRect(25, 25, 25, 25, QColor(0xD2, 0xD2, 0xD2));
    return tile;
}

// The text's box centred in the rectangle (it may stick out of small rectangles).
QRectF centredTextBox(const QFontMetricsF& fm, const QString& text, const QRectF& in) {
    const QSizeF size = fm.size(Qt::TextSingleLine, text);
    return QRectF(in.x() + (in.width() - size.width()) / 2, in.y() + (in.height() - size.height()) / 2, size.width(),
                  size.height());
}

}  // namespace

// Each edge is truncated separately, and right is built on the truncated left. With display (10,
// 0, 200, 100), x = 25 and w = 25: left = 60 and right = int(60 + 50) = 110, so the QRect spans
// 60..109. A zero width gives an empty rectangle.
QRect AreaWindowRect(const CGRect& a, const QRect& d) {
    const int left = int(d.x() + d.width() * a.x / 100.0);
    const int top = int(d.y() + d.height() * a.y / 100.0);
    const int right = int(left + d.width() * a.w / 100.0);
    const int bottom = int(top + d.height() * a.h / 100.0);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// This is the inverse of AreaWindowRect without truncation; an empty display gives (0, 0) instead
// of dividing by zero.
QPointF WindowPointPercent(const QPoint& point, const QRect& d) {
    if (d.width() <= 0 || d.height() <= 0) return {};
    return {(point.x() - d.x()) * 100.0 / d.width(), (point.y() - d.y()) * 100.0 / d.height()};
}

// Client 800x600, x0 = 200, canvas 1024x768: w = min(1024, 600) = 600 and h = 600*768/1024 = 450,
// which fits. With a client 300 high, h = 300 and w = 300*1024/768 = 400. qint64 keeps the
// products from overflowing, and a client narrower than x0 gives width 0.
QRect DisplayRectFor(int x0, const QSize& client, const QSize& canvas) {
    if (canvas.width() <= 0 || canvas.height() <= 0) return {};
    int w = std::min(canvas.width(), client.width() - x0);
    if (w < 0) w = 0;
    int h = int(qint64(w) * canvas.height() / canvas.width());
    if (h > client.height()) {
        h = std::max(client.height(), 0);
        w = int(qint64(h) * canvas.width() / canvas.height());
    }
    return QRect(x0, 0, w, h);
}

// p is the box's height over its width. For a 400x200 area and a shape with long side 3 and short
// side 2, p = 2/3 and p*w = 266 > 200, so w = 300 and h = 200. An unknown aspectRatio keeps p = 1,
// a square box.
QRectF LiveViewBox(const QRectF& area, const QString& aspectRatio) {
    const bool landscape = area.width() >= area.height();
    // The box's height over its width: the photo's long side lies along the area's longer one.
    double p = 1;
    if (const PhotoShape* aspect = FindPhotoShape(aspectRatio)) {
        const double ln = aspect->longSide, sh = aspect->shortSide;
        p = landscape ? sh / ln : ln / sh;
    }
    double w = area.width(), h = area.height();
    if (p * w > h)
        w = h / p;
    else
        h = p * w;
    return QRectF(area.x(), area.y() + (area.height() - h) * 0.5, w, h);
}

// The canvas keeps a reference, so the document must outlive it.
TouchscreenCanvas::TouchscreenCanvas(TouchscreenDocument& doc) : doc_(doc) {}

void TouchscreenCanvas::SetDisplay(const QRect& display) {
    display_ = display;
    // Keeps handles about 7 window pixels in radius once scaled: a screen 2048 high shown 1024
    // high gives 14 canvas pixels. A zero-height display leaves the previous radius.
    if (display_.height() > 0) handleRadius_ = doc_.screenSize.height() * 7 / display_.height();
}

// selected can point past the end after areas are removed, so every use checks it here first.
bool TouchscreenCanvas::validSelection() const { return selected >= 0 && selected < doc_.areas().size(); }

// Not const because it may reset selected to -1 when the area's action is not allowed on the
// current screen.
QString TouchscreenCanvas::SelectionLabel() {
    const QString none = QStringLiteral("Selected: none");
    if (!validSelection()) return none;
    const CTouchscreenAction& a = doc_.areas()[selected];
    if (!doc_.IsAllowed(a.action)) {
        selected = -1;
        return none;
    }
    QString text;
    if (!doc_.IsKeyboardScreen()) {
        // Special areas show their name alone; other actions append the table's description when
        // the action is found.
        if (IsSpecialAreaName(a.action)) {
            text = a.action;
        } else {
            text = QStringLiteral("Touchscreen action '") + a.action + QLatin1Char('\'');
            const int row = FindTouchscreenAction(a.action);
            if (row >= 0) text += QStringLiteral(" - ") + TouchscreenActionTable()[row].description;
        }
    } else {
        const QString& name = doc_.current.name;
        QString p;
        // Survey screens prefix tokens with the name up to and including the first underscore
        // after index 0: "survey2_page.jpg" gives "survey2_". A name with no underscore gets no
        // prefix.
        if (name.startsWith(QLatin1String("survey"))) {
            const qsizetype us = name.indexOf(QLatin1Char('_'), 1);
            if (us > 0) p = name.left(us + 1);
        }
        CheckboxControl c;
        RadioControl r;
        TextInputControl t;
        KeyControl k;
        // The parsers are tried in this order; an action none of them accepts leaves text empty,
        // giving just "Selected: ".
        if (ParseCheckboxAction(a.action, &c))
            text = QStringLiteral("Checkbox - token to access:\n{") + p + QStringLiteral("chkbox_") + c.id +
                   QLatin1Char('}');
        else if (ParseRadioAction(a.action, &r))
            text = QStringLiteral("Radio button - token to access:\n{") + p + QStringLiteral("radio_") + r.group +
                   QStringLiteral("}\nreturns id of selected button: ") + r.id;
        else if (ParseTextInputAction(a.action, &t))
            text = QStringLiteral("Text input - token to access:\n{") + p + QStringLiteral("text_") + t.id +
                   QLatin1Char('}');
        else if (ParseKeyAction(a.action, &k))
            text = QStringLiteral("Key - actions:\nlowercase: ") + k.lower + QStringLiteral("\nuppercase:") + k.upper;
    }
    return QStringLiteral("Selected: ") + text;
}

// The image is reallocated only on a size change. The checkerboard goes first, then the default
// background when it is shown or the screen has no image of its own, then the screen image. Each
// image is stretched over the whole screen, whatever its proportions.
void TouchscreenCanvas::composeBackground() {
    const QSize size = doc_.screenSize;
    if (background_.size() != size) background_ = QImage(size, QImage::Format_RGB32);
    QPainter p(&background_);
    p.fillRect(background_.rect(), QBrush(checkerboardTile()));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& cur = doc_.current;
    if (!cur.defaultBackground.isNull() && (showBackground || cur.screenImage.isNull()))
        p.drawImage(background_.rect(), cur.defaultBackground);
    if (!cur.screenImage.isNull()) p.drawImage(background_.rect(), cur.screenImage);
    backgroundDirty_ = false;
}

// The returned reference stays valid until the next Render. Copying the cached background each
// time lets areas be redrawn without recomposing. Skipping areas that are not allowed matches
// HitTest.
const QImage& TouchscreenCanvas::Render() {
    if (backgroundDirty_ || background_.size() != doc_.screenSize) composeBackground();
    canvas_ = background_.copy();
    QPainter p(&canvas_);
    const auto& areas = doc_.areas();
    for (int i = 0; i < areas.size(); ++i)
        if (doc_.IsAllowed(areas[i].action)) drawArea(p, i, areas[i]);
    return canvas_;
}

// The per cent rectangle becomes canvas pixels; areas of zero or negative size are not drawn at
// all.
void TouchscreenCanvas::drawArea(QPainter& p, int index, const CTouchscreenAction& area) {
    const double cw = canvas_.width(), ch = canvas_.height();
    const QRectF r(cw * area.rect.x / 100, ch * area.rect.y / 100, cw * area.rect.w / 100, ch * area.rect.h / 100);
    if (r.width() <= 0 || r.height() <= 0) return;
    const bool isSelected = index == selected;
    // Pen widths are scaled by canvas height over display height so the outline looks about 3
    // window pixels wide. Before a display is set, the scale falls back to 1.
    const double displayH = display_.height() > 0 ? display_.height() : ch;
    const QPen thin(Qt::black, 1);
    QString caption = area.action;

    // The caption gains " cropped" when the area's orientation differs from the profile's.
    // Unselected, only the photo box is filled; selected, the whole area and the box get stronger
    // tints.
    if (isLiveViewArea(area.action)) {
        const bool rectLandscape = r.width() >= r.height();
        if (rectLandscape != doc_.settings.landscape) caption += QStringLiteral(" cropped");
        const QRectF box = LiveViewBox(r, doc_.settings.aspectRatio);
        if (isSelected) {
            p.fillRect(r, argb(kLiveAreaSelected));
            p.fillRect(box, argb(kLiveBoxSelected));
        } else {
            p.fillRect(box, argb(kFill));
        }
        p.setPen(thin);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    } else {
        p.fillRect(r, argb(isSelected ? kFillSelected : kFill));
    }

    // Drawing a red pen and then a white dashed pen over it gives a red-and-white outline. The
    // handles sit at the corners that cornerAt tests.
    if (isSelected) {
        const double width = ch * 3 / displayH;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::red, width));
        p.drawRect(r);
        QPen dashed(Qt::white, width);
        dashed.setDashPattern({5, 3});
        p.setPen(dashed);
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::white);
        for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            p.drawEllipse(c, handleRadius_, handleRadius_);
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(thin);
        p.drawRect(r);
    }

    // On keyboard screens the caption becomes the control's display text. Text inputs draw their
    // text sized to the input and return early, so showCaptions does not hide them.
    if (doc_.IsKeyboardScreen()) {
        caption = GetControlDisplayText(doc_.current.name, area.action);
        TextInputControl t;
        if (IsTextInputAction(area.action) && ParseTextInputAction(area.action, &t)) {
            // The largest whole point size whose text reaches the input's height.
            const double target = std::trunc(ch * t.fontHeight / 100);
            // Counts up from 1 while the measured height stays below the target and within the
            // rectangle, stopping at the first size that reaches either. Canvas height 1536 and
            // fontHeight 5 give a target of 76. The count is capped at 2000.
            int points = 1;
            for (; points < 2000; ++points) {
                const double h = QFontMetricsF(arial(points), &canvas_).size(Qt::TextSingleLine, caption).height();
                if (!(h < target && h <= r.height())) break;
            }
            const QFont font = arial(points);
            const QRectF box = centredTextBox(QFontMetricsF(font, &canvas_), caption, r);
            p.fillRect(box, argb(kFillSelected));
            p.setFont(font);
            // fontColor holds red in its low byte, then green, then blue.
            p.setPen(QColor(int(t.fontColor & 0xFF), int((t.fontColor >> 8) & 0xFF), int((t.fontColor >> 16) & 0xFF)));
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
            return;
        }
    }
    // Plain captions sit on a black box, 25 points in green when selected and 20 points in white
    // otherwise.
    if (!showCaptions) return;
    const QFont font = arial(isSelected ? 25 : 20);
    const QRectF box = centredTextBox(QFontMetricsF(font, &canvas_), caption, r);
    p.fillRect(box, Qt::black);
    p.setFont(font);
    p.setPen(isSelected ? argb(kCaptionSelected) : QColor(Qt::white));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}

// The selected area wins even when overlapped, so it can still be dragged. Otherwise the first
// non-special area in list order is returned, and the first special one only when nothing else is
// hit.
int TouchscreenCanvas::HitTest(const QPoint& point) const {
    const auto& areas = doc_.areas();
    if (validSelection() && doc_.IsAllowed(areas[selected].action) &&
        AreaWindowRect(areas[selected].rect, display_).contains(point))
        return selected;
    int special = -1;
    for (int i = 0; i < areas.size(); ++i) {
        if (!doc_.IsAllowed(areas[i].action)) continue;
        if (!AreaWindowRect(areas[i].rect, display_).contains(point)) continue;
        if (!IsSpecialAreaName(areas[i].action)) return i;
        if (special < 0) special = i;
    }
    return special;
}

// Corners are built from the right and bottom edges that AreaWindowRect leaves exclusive. A point
// matches when it is closer than 2*handleRadius_ on both axes. Indexes 0..3 line up with the modes
// array in MouseDown.
int TouchscreenCanvas::cornerAt(const QPoint& point) const {
    if (!validSelection()) return -1;
    const QRect w = AreaWindowRect(doc_.areas()[selected].rect, display_);
    const int right = w.x() + w.width(), bottom = w.y() + w.height();
    const QPoint corners[] = {{w.x(), w.y()}, {right, w.y()}, {right, bottom}, {w.x(), bottom}};
    const int t = 2 * handleRadius_;
    for (int i = 0; i < 4; ++i)
        if (std::abs(point.x() - corners[i].x()) < t && std::abs(point.y() - corners[i].y()) < t) return i;
    return -1;
}

// A corner takes precedence and keeps the selection. Otherwise the hit area becomes selected and
// dragged, and a miss clears the selection without setting drag_. The result is false only when
// the click lands on the already-selected area.
bool TouchscreenCanvas::MouseDown(const QPoint& point) {
    dragStart_ = point;
    const int corner = cornerAt(point);
    if (corner >= 0) {
        static const DragMode modes[] = {DragMode::TopLeft, DragMode::TopRight, DragMode::BottomRight,
                                         DragMode::BottomLeft};
        dragStartArea_ = doc_.areas()[selected];
        drag_ = modes[corner];
        cursor_ = CanvasCursor::SizeAll;
        return true;
    }
    const int h = HitTest(point);
    if (h >= 0) {
        dragStartArea_ = doc_.areas()[h];
        cursor_ = CanvasCursor::OpenHand;
        drag_ = DragMode::Move;
    }
    if (h != selected) {
        selected = h;
        return true;
    }
    return false;
}

bool TouchscreenCanvas::MouseMove(const QPoint& point) {
    cursor_ = CanvasCursor::Arrow;
    if (!validSelection() || display_.width() <= 0 || display_.height() <= 0) return false;
    // Offsets are always measured from dragStart_ and applied to dragStartArea_, never
    // accumulated, so repeated moves do not drift. Moving 50 px on a display 1000 wide gives dx =
    // 5.
    const double dx = (point.x() - dragStart_.x()) * 100.0 / display_.width();
    const double dy = (point.y() - dragStart_.y()) * 100.0 / display_.height();
    const double X = dragStartArea_.rect.x, Y = dragStartArea_.rect.y, W = dragStartArea_.rect.w,
                 H = dragStartArea_.rect.h;
    CGRect& r = doc_.areas()[selected].rect;

    // One axis of a resize from the low edge (left, top) or the high edge (right, bottom).
    auto lowEdge = [](double start, double size, double d, double& pos, double& len) {
        if (start + d < 0) d = -start;
        if (size - d < 2) d = size - 2;
        pos = start + d;
        len = size - d;
    };
    // Keeps the far edge at 100 or less and the length at 2 or more: start 90, size 5, d = 8
    // becomes 5, giving len 10.
    auto highEdge = [](double start, double size, double d, double& len) {
        if (size + start + d > 100) d = 100 - size - start;
        len = std::max(size + d, 2.0);
    };
    switch (drag_) {
    // While only hovering, just the cursor changes, so no redraw is asked for.
    case DragMode::None:
        if (cornerAt(point) >= 0)
            cursor_ = CanvasCursor::SizeAll;
        else if (HitTest(point) == selected)
            cursor_ = CanvasCursor::OpenHand;
        return false;
    case DragMode::Move:
        // Each axis is clamped to 0..100 minus the size, so the area stays whole on screen.
        r.x = std::max(0.0, X + dx);
        if (W + r.x > 100) r.x = 100 - W;
        r.y = std::max(0.0, Y + dy);
        if (H + r.y > 100) r.y = 100 - H;
        break;
    case DragMode::TopLeft:
        lowEdge(X, W, dx, r.x, r.w);
        lowEdge(Y, H, dy, r.y, r.h);
        break;
    case DragMode::TopRight:
        highEdge(X, W, dx, r.w);
        lowEdge(Y, H, dy, r.y, r.h);
        break;
    case DragMode::BottomLeft:
        lowEdge(X, W, dx, r.x, r.w);
        highEdge(Y, H, dy, r.h);
        break;
    case DragMode::BottomRight:
        highEdge(X, W, dx, r.w);
        highEdge(Y, H, dy, r.h);
        break;
    }
    return true;
}

// During a drag the mode decides the cursor; the hover cursor from MouseMove is used only while
// something is selected.
CanvasCursor TouchscreenCanvas::Cursor(bool menuOpen) const {
    if (menuOpen) return CanvasCursor::Default;
    if (drag_ == DragMode::Move) return CanvasCursor::OpenHand;
    if (drag_ != DragMode::None) return CanvasCursor::SizeAll;
    if (validSelection()) return cursor_;
    return CanvasCursor::Default;
}

// Plain arrows move 0.1 per cent and Shift arrows 2, clamped inside the screen. Ctrl+Up and
// Ctrl+Left shrink by 0.1 down to 0.2; Ctrl+Down and Ctrl+Right grow by 0.1 up to the screen edge.
bool TouchscreenCanvas::Nudge(NudgeKey key) {
    if (!validSelection()) return false;
    CGRect& r = doc_.areas()[selected].rect;
    switch (key) {
    case NudgeKey::Up: r.y = std::max(r.y - 0.1, 0.0); break;
    case NudgeKey::ShiftUp: r.y = std::max(r.y - 2, 0.0); break;
    case NudgeKey::Down: r.y = std::min(r.y + 0.1, 100 - r.h); break;
    case NudgeKey::ShiftDown: r.y = std::min(r.y + 2, 100 - r.h); break;
    case NudgeKey::Left: r.x = std::max(r.x - 0.1, 0.0); break;
    case NudgeKey::ShiftLeft: r.x = std::max(r.x - 2, 0.0); break;
    case NudgeKey::Right: r.x = std::min(r.x + 0.1, 100 - r.w); break;
    case NudgeKey::ShiftRight: r.x = std::min(r.x + 2, 100 - r.w); break;
    case NudgeKey::CtrlUp: r.h = std::max(r.h - 0.1, 0.2); break;
    case NudgeKey::CtrlDown: r.h = std::min(r.h + 0.1, 100 - r.y); break;
    case NudgeKey::CtrlLeft: r.w = std::max(r.w - 0.1, 0.2); break;
    case NudgeKey::CtrlRight: r.w = std::min(r.w + 0.1, 100 - r.x); break;
    }
    return true;
}

}  // namespace tamsel::editor
