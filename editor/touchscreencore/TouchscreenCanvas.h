// The touchscreen editor's canvas without a window: the screen composed with its background,
// the touch areas drawn over it at the device's resolution, the selection and its label, hit
// testing, dragging and resizing with the mouse and nudging with the keys. Geometry of the
// areas is in per cent of the screen; the canvas is shown scaled into a display rectangle of
// the window, whose pixels the mouse handlers take.
#pragma once

#include "editor/model/SettingsItems.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tamsel::editor {

class TouchscreenDocument;

// Window rectangle of an area inside a display rectangle: left = trunc(dx + dw*x/100),
// top = trunc(dy + dh*y/100), right = trunc(left + dw*w/100), bottom = trunc(top + dh*h/100);
// the QRect holds left/top inclusive and right/bottom exclusive.
QRect AreaWindowRect(const CGRect& area, const QRect& display);
// Per cent of the screen at a window point.
QPointF WindowPointPercent(const QPoint& point, const QRect& display);
// The rectangle of the canvas shown to the right of the screen list: as wide as the canvas but
// no wider than the client area right of x0, as high as the proportions give but no higher than
// the client area.
QRect DisplayRectFor(int x0, const QSize& client, const QSize& canvas);

// Live view areas: the photo box inside the rectangle (pixels), by the profile's photo
// aspect ("normal", "square", "dslr3to2", "video16to9"): the largest box of that proportion
// at the rectangle's left edge, centred vertically.
QRectF LiveViewBox(const QRectF& area, const QString& aspectRatio);

enum class DragMode { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };
enum class CanvasCursor { Default, Arrow, OpenHand, SizeAll };

// Key commands of the canvas.
enum class NudgeKey {
    Up,
    ShiftUp,
    Down,
    ShiftDown,
    Left,
    ShiftLeft,
    Right,
    ShiftRight,
    CtrlUp,
    CtrlDown,
    CtrlLeft,
    CtrlRight
};

class TouchscreenCanvas {
public:
    explicit TouchscreenCanvas(TouchscreenDocument& doc);

    // "Selected: ..." for the selected area; clears a selection whose action does not belong
    // on the screen shown.
    QString SelectionLabel();
    // Composes the background when the screen changed (MarkBackgroundDirty) and draws the
    // areas over it; the image has the document's screen size.
    const QImage& Render();
    void MarkBackgroundDirty() { backgroundDirty_ = true; }

    // The area under a window point: the selected one first, then the first action or control,
    // then the first special area; -1 for none.
    int HitTest(const QPoint& point) const;

    // Mouse gestures in window pixels. Each returns whether the canvas needs redrawing.
    bool MouseDown(const QPoint& point);
    bool MouseMove(const QPoint& point);
    void MouseUp() { drag_ = DragMode::None; }
    // The cursor the window shows (Default: the window's own).
    CanvasCursor Cursor(bool menuOpen) const;

    // Arrow keys move, Ctrl+arrows resize the selected area; false without a selection.
    bool Nudge(NudgeKey key);

    // Recomputes the handle size for the display height.
    void SetDisplay(const QRect& display);
    const QRect& Display() const { return display_; }
    int HandleRadius() const { return handleRadius_; }

    int selected = -1;
    bool showCaptions = true;
    bool showBackground = true;

private:
    bool validSelection() const;
    int cornerAt(const QPoint& point) const;  // 0..3 (TL, TR, BR, BL) or -1
    void composeBackground();
    void drawArea(class QPainter& p, int index, const CTouchscreenAction& area);

    TouchscreenDocument& doc_;
    QRect display_;
    int handleRadius_ = 7;
    DragMode drag_ = DragMode::None;
    QPoint dragStart_;
    CTouchscreenAction dragStartArea_;
    CanvasCursor cursor_ = CanvasCursor::Arrow;
    bool backgroundDirty_ = true;
    QImage background_, canvas_;
};

}  // namespace tamsel::editor
