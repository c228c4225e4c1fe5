/*
 * Checks TouchscreenCanvas and the geometry helpers it relies on. The free functions map per-cent
 * area rectangles to window pixels and back, fit the display rectangle into the window, and size
 * the live-view box for a photo aspect. Each canvas works on a TouchscreenDocument it is built
 * with and keeps a selected index that tests set directly. Mouse tests follow the order MouseDown,
 * MouseMove, MouseUp, since a drag only changes the area between a press and its release.
 * Rendering is checked by sampling pixels of the image Render returns.
 */
#include "editor/touchscreencore/TouchscreenCanvas.h"

#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenDocument.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// A document on an invented screen, displayed 1000 x 750 at (100, 0): one window pixel is
// 0.1 per cent across and 0.1333 per cent down.
struct CanvasFixture {
    // The screen name is classified so the canvas can tell which actions belong on it. The display
    // rectangle fixes the window scale of 10 pixels per per cent across and 7.5 down.
    CanvasFixture(const QString& screenName, QList<CTouchscreenAction> areas) : doc(settings()) {
        doc.areas() = std::move(areas);
        doc.current.name = screenName;
        doc.current.cls = ClassifyScreen(screenName);
        canvas.SetDisplay(QRect(100, 0, 1000, 750));
    }
    static CPhotoboothSettings settings() {
        CPhotoboothSettings s;
        s.landscape = true;
        return s;
    }
    // Window point of a per-cent position.
    static QPoint at(double x, double y) { return QPoint(100 + int(x * 10), int(y * 7.5)); }
    CGRect rect(int i) const { return doc.areas()[i].rect; }

    TouchscreenDocument doc;
    // Declared after doc, so the document already exists when the canvas is built from it.
    TouchscreenCanvas canvas{doc};
};

// Compares all four fields within 1e-9, since the per-cent arithmetic leaves rounding noise.
bool near(const CGRect& a, const CGRect& b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.w - b.w) < 1e-9 &&
           std::abs(a.h - b.h) < 1e-9;
}

}  // namespace

TEST(TouchscreenCanvasMaths, WindowMappingAndDisplayRect) {
    const QRect d(100, 0, 1000, 750);
    // x = 100 + 10 x 10 = 200 and y = 20 x 7.5 = 150. The size is 300 x 300, so the inclusive
    // bottom-right corner is (499, 449).
    EXPECT_EQ(AreaWindowRect(CGRect(10, 20, 30, 40), d), QRect(QPoint(200, 150), QPoint(499, 449)));
    // A width of 0.05 per cent is half a pixel and truncates to nothing, giving right = left - 1.
    EXPECT_EQ(AreaWindowRect(CGRect(0.05, 0, 0.05, 0), d), QRect(QPoint(100, 0), QPoint(99, -1)));  // empty
    EXPECT_TRUE(AreaWindowRect(CGRect(5, 5, 0, 10), d).isEmpty());
    // The inverse mapping: (600 - 100) / 10 = 50 and 375 / 7.5 = 50.
    const QPointF p = WindowPointPercent(QPoint(600, 375), d);
    EXPECT_DOUBLE_EQ(p.x(), 50);
    EXPECT_DOUBLE_EQ(p.y(), 50);

    // The display keeps the canvas aspect inside the client area to the right of x0. Examples: a
    // 1080 height gives 1440 across; a 1000 width left over gives 750 down; a portrait 1536 x 2048
    // canvas at 1080 high is 810 wide. When no width remains the rectangle is empty.
    struct Case {
        int x0;
        QSize client, canvas;
        QRect display;
    } cases[] = {
        {220, {1920, 1080}, {2048, 1536}, {220, 0, 1440, 1080}},  // bounded by the height
        {220, {1220, 1080}, {2048, 1536}, {220, 0, 1000, 750}},   // by the width
        {220, {4000, 3000}, {2048, 1536}, {220, 0, 2048, 1536}},  // never enlarged
        {220, {1920, 1080}, {1536, 2048}, {220, 0, 810, 1080}},  {220, {100, 100}, {2048, 1536}, {220, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayRectFor(c.x0, c.client, c.canvas), c.display) << c.client.width();
}

// The box takes the photo aspect, turned portrait when the area is taller than wide. It is centred
// vertically but kept at the area's left. For example, 400 x 400 at 4:3 gives 400 x 300 at y 50,
// and 300 x 500 at 2:3 gives 300 x 450 at y 25. "square" and the "other" case give 1:1.
TEST(TouchscreenCanvasMaths, LiveViewBoxByPhotoAspect) {
    struct Case {
        QRectF area;
        const char* aspect;
        QRectF box;
    } cases[] = {
        {{0, 0, 400, 400}, "normal", {0, 50, 400, 300}},
        {{0, 0, 400, 200}, "normal", {0, 0, 266.6666666666667, 200}},
        {{10, 0, 300, 400}, "normal", {10, 0, 300, 400}},
        {{0, 0, 300, 500}, "normal", {0, 50, 300, 400}},
        {{0, 0, 400, 300}, "square", {0, 0, 300, 300}},
        {{0, 0, 600, 300}, "dslr3to2", {0, 0, 450, 300}},
        {{0, 0, 320, 300}, "video16to9", {0, 60, 320, 180}},
        {{0, 0, 300, 500}, "dslr3to2", {0, 25, 300, 450}},
        {{0, 0, 180, 400}, "video16to9", {0, 40, 180, 320}},
        {{0, 0, 400, 300}, "other", {0, 0, 300, 300}},
    };
    for (const Case& c : cases) {
        const QRectF b = LiveViewBox(c.area, c.aspect);
        EXPECT_NEAR(b.x(), c.box.x(), 1e-9) << c.aspect;
        EXPECT_NEAR(b.y(), c.box.y(), 1e-9) << c.aspect;
        EXPECT_NEAR(b.width(), c.box.width(), 1e-9) << c.aspect;
        EXPECT_NEAR(b.height(), c.box.height(), 1e-9) << c.aspect;
    }
}

// Areas 0 and 5 are special areas, area 1 does not belong on the ready screen, and area 4 has no
// width.
TEST(TouchscreenCanvasEditing, HitTestOrder) {
    CanvasFixture f("ready.jpg", {
                                     {CGRect(0, 0, 100, 100), "Live view area"},  // 0: special, everywhere
                                     {CGRect(10, 10, 20, 20), "menu1OpenGif"},    // 1: not on this screen
                                     {CGRect(10, 10, 20, 20), "reprint"},         // 2
                                     {CGRect(15, 15, 20, 20), "qrRepeat"},        // 3: overlaps 2
                                     {CGRect(50, 50, 0, 10), "standBy"},          // 4: zero width
                                     {CGRect(60, 60, 10, 10), "Ready QR code"},   // 5: special
                                 });
    struct Case {
        QPoint point;
        int selected, hit;
    } cases[] = {
        {CanvasFixture::at(12, 12), -1, 2},  // earlier action wins, the disallowed one is skipped
        {CanvasFixture::at(20, 20), -1, 2},
        {CanvasFixture::at(20, 20), 3, 3},  // the selection wins
        {CanvasFixture::at(32, 32), -1, 3},
        {CanvasFixture::at(50, 55), -1, 0},  // a zero-size area holds no point
        {CanvasFixture::at(65, 65), -1, 0},  // of two special areas the first
        {CanvasFixture::at(65, 65), 5, 5},
        {CanvasFixture::at(65, 65), 1, 0},  // a selection not on this screen does not count
        {QPoint(50, 50), -1, -1},           // left of the display
    };
    // Hit order: a selected area that holds the point comes first, then ordinary actions by index,
    // then special areas by index. Actions not on this screen are ignored, even when selected, and
    // points outside the display give -1.
    for (const Case& c : cases) {
        f.canvas.selected = c.selected;
        EXPECT_EQ(f.canvas.HitTest(c.point), c.hit) << c.point.x() << "," << c.point.y() << " selected " << c.selected;
    }
}

// The delta is in window pixels: 100 across and 75 down are both 10 per cent.
TEST(TouchscreenCanvasEditing, DraggingAndResizing) {
    // Start rectangle (20, 20, 30, 30); the press is on its inside or on the corner named.
    struct Case {
        const char* what;
        QPoint press;   // window point
        QPoint delta;   // window pixels moved
        CGRect result;  // per cent
    } cases[] = {
        {"move", CanvasFixture::at(30, 30), {100, 75}, {30, 30, 30, 30}},
        {"move past left/top", CanvasFixture::at(30, 30), {-500, -500}, {0, 0, 30, 30}},
        {"move past right/bottom", CanvasFixture::at(30, 30), {900, 900}, {70, 70, 30, 30}},
        {"top-left grow", CanvasFixture::at(20, 20), {-100, -75}, {10, 10, 40, 40}},
        {"top-left past the edge", CanvasFixture::at(20, 20), {-500, -500}, {0, 0, 50, 50}},
        {"top-left to minimum", CanvasFixture::at(20, 20), {400, 400}, {48, 48, 2, 2}},
        {"top-right", CanvasFixture::at(50, 20), {100, 75}, {20, 30, 40, 20}},
        {"top-right past the edge", CanvasFixture::at(50, 20), {900, -500}, {20, 0, 80, 50}},
        {"top-right to minimum", CanvasFixture::at(50, 20), {-400, 0}, {20, 20, 2, 30}},
        {"bottom-left", CanvasFixture::at(20, 50), {-100, 75}, {10, 20, 40, 40}},
        {"bottom-left past the edge", CanvasFixture::at(20, 50), {-500, 900}, {0, 20, 50, 80}},
        {"bottom-right", CanvasFixture::at(50, 50), {-100, -75}, {20, 20, 20, 20}},
        {"bottom-right to minimum", CanvasFixture::at(50, 50), {-400, -400}, {20, 20, 2, 2}},
    };
    // Each case starts from a fresh fixture. Moves keep the whole rectangle on screen, and corner
    // drags stop at the screen edge and at a 2 per cent minimum size. For example, dragging the
    // top-left corner 40 per cent inward would pass the right edge at 50, so it stops at x 48, w
    // 2.
    for (const Case& c : cases) {
        CanvasFixture f("ready.jpg", {{CGRect(20, 20, 30, 30), "reprint"}, {CGRect(0, 0, 100, 100), "Live view area"}});
        f.canvas.selected = 0;
        f.canvas.MouseDown(c.press);
        // MouseMove reports true when the drag changed the area, while the action name stays
        // unchanged.
        EXPECT_TRUE(f.canvas.MouseMove(c.press + c.delta)) << c.what;
        f.canvas.MouseUp();
        EXPECT_TRUE(near(f.rect(0), c.result))
            << c.what << ": " << f.rect(0).x << "," << f.rect(0).y << "," << f.rect(0).w << "," << f.rect(0).h;
        EXPECT_EQ(f.doc.areas()[0].action, "reprint");
        EXPECT_FALSE(f.canvas.MouseMove(c.press)) << c.what;  // released: no more changes
    }
}

// MouseDown returns whether the selection changed.
TEST(TouchscreenCanvasEditing, PressSelectsAndClearsTheSelection) {
    CanvasFixture f("ready.jpg", {{CGRect(20, 20, 30, 30), "reprint"}, {CGRect(0, 0, 100, 100), "Live view area"}});
    // Only the live view area covers (5, 5).
    EXPECT_TRUE(f.canvas.MouseDown(CanvasFixture::at(5, 5)));  // a special area
    EXPECT_EQ(f.canvas.selected, 1);
    f.canvas.MouseUp();
    // The selected live view area also covers (30, 30) and so keeps the selection, leaving it
    // unchanged.
    EXPECT_FALSE(f.canvas.MouseDown(CanvasFixture::at(30, 30)));  // the selection wins over the action on top
    EXPECT_EQ(f.canvas.selected, 1);
    f.canvas.MouseUp();
    f.canvas.selected = -1;
    EXPECT_TRUE(f.canvas.MouseDown(CanvasFixture::at(30, 30)));  // without it the action wins
    EXPECT_EQ(f.canvas.selected, 0);
    // Over the selected area's inside, Cursor(false) is the open hand, while Cursor(true) gives
    // the default cursor.
    EXPECT_EQ(f.canvas.Cursor(false), CanvasCursor::OpenHand);
    EXPECT_EQ(f.canvas.Cursor(true), CanvasCursor::Default);
    f.canvas.MouseUp();
    EXPECT_FALSE(f.canvas.MouseDown(CanvasFixture::at(30, 30)));  // already selected
    f.canvas.MouseUp();
    f.doc.areas().removeLast();
    // With the live view area removed, nothing covers (90, 90), so the selection is cleared, which
    // counts as a change.
    EXPECT_TRUE(f.canvas.MouseDown(CanvasFixture::at(90, 90)));  // nothing there
    EXPECT_EQ(f.canvas.selected, -1);
    f.canvas.MouseUp();
    // Hovering: a corner shows the size cursor, the inside the hand.
    f.canvas.selected = 0;
    f.canvas.MouseMove(CanvasFixture::at(50, 50));
    EXPECT_EQ(f.canvas.Cursor(false), CanvasCursor::SizeAll);
    f.canvas.MouseMove(CanvasFixture::at(35, 35));
    EXPECT_EQ(f.canvas.Cursor(false), CanvasCursor::OpenHand);
    f.canvas.MouseMove(CanvasFixture::at(80, 80));
    EXPECT_EQ(f.canvas.Cursor(false), CanvasCursor::Arrow);
}

// Plain keys move by 0.1 and shifted keys by 2. Ctrl keys change the height or width by 0.1. Every
// result is kept inside the screen, and the height shrinks no further than 0.2 in the CtrlUp case.
TEST(TouchscreenCanvasEditing, KeysNudgeWithinTheScreen) {
    struct Case {
        NudgeKey key;
        CGRect start, result;
    } cases[] = {
        {NudgeKey::Up, {10, 10, 20, 20}, {10, 9.9, 20, 20}},
        {NudgeKey::ShiftUp, {10, 1, 20, 20}, {10, 0, 20, 20}},
        {NudgeKey::Down, {10, 79.95, 20, 20}, {10, 80, 20, 20}},
        {NudgeKey::ShiftDown, {10, 10, 20, 20}, {10, 12, 20, 20}},
        {NudgeKey::Left, {0.05, 10, 20, 20}, {0, 10, 20, 20}},
        {NudgeKey::ShiftLeft, {10, 10, 20, 20}, {8, 10, 20, 20}},
        {NudgeKey::Right, {10, 10, 20, 20}, {10.1, 10, 20, 20}},
        {NudgeKey::ShiftRight, {79, 10, 20, 20}, {80, 10, 20, 20}},
        {NudgeKey::CtrlUp, {10, 10, 20, 0.25}, {10, 10, 20, 0.2}},
        {NudgeKey::CtrlDown, {10, 10, 20, 89.95}, {10, 10, 20, 90}},
        {NudgeKey::CtrlLeft, {10, 10, 20, 20}, {10, 10, 19.9, 20}},
        {NudgeKey::CtrlRight, {10, 10, 90, 20}, {10, 10, 90, 20}},
    };
    // Nudge needs a selection. A nudge already blocked by the edge, as in the CtrlRight case,
    // still returns true.
    for (const Case& c : cases) {
        CanvasFixture f("ready.jpg", {{c.start, "reprint"}});
        EXPECT_FALSE(f.canvas.Nudge(c.key));  // nothing selected
        f.canvas.selected = 0;
        EXPECT_TRUE(f.canvas.Nudge(c.key));
        EXPECT_TRUE(near(f.rect(0), c.result)) << int(c.key);
    }
}

// Labels depend on the kind of action and on the screen. For an action that does not belong on the
// screen, the label is "none" and the selection is reset to -1.
TEST(TouchscreenCanvasEditing, SelectionLabels) {
    const QString screen = "survey3_keyboard_lowercase.png";
    struct Case {
        const char* screen;
        QString action;
        QString label;
    } cases[] = {
        {"ready.jpg", "reprint", "Selected: Touchscreen action 'reprint' - Reprint photos from last session"},
        {"ready.jpg", "Live view area", "Selected: Live view area"},
        {"ready.jpg", "menu1OpenGif", "Selected: none"},
        {"survey3_keyboard_lowercase.png", MakeCheckboxAction(screen, false, "0", "likes"),
         "Selected: Checkbox - token to access:\n{survey3_chkbox_likes}"},
        {"survey3_keyboard_lowercase.png", MakeRadioAction(screen, "0", "age", "old"),
         "Selected: Radio button - token to access:\n{survey3_radio_age}\nreturns id of selected button: old"},
        {"keyboard_email_lowercase.png", MakeTextInputAction("keyboard_email.png", 5, 0, "email", "", 0, "", 0, true),
         "Selected: Text input - token to access:\n{text_email}"},
        {"keyboard_email_lowercase.png", MakeKeyAction("keyboard_email.png", "a", "A"),
         "Selected: Key - actions:\nlowercase: a\nuppercase:A"},
        {"keyboard_email_lowercase.png", "keyboard_email:chkbox:broken", "Selected: "},
    };
    // Checkboxes and radio buttons report the token for their survey and id. A malformed checkbox
    // action yields the prefix alone.
    for (const Case& c : cases) {
        CanvasFixture f(c.screen, {{CGRect(1, 1, 10, 10), c.action}});
        f.canvas.selected = 0;
        EXPECT_EQ(f.canvas.SelectionLabel(), c.label) << c.action.toStdString();
        EXPECT_EQ(f.canvas.selected, c.label == "Selected: none" ? -1 : 0);
    }
    CanvasFixture f("ready.jpg", {});
    // An index past the end of the list is treated as no selection.
    f.canvas.selected = 4;  // beyond the list
    EXPECT_EQ(f.canvas.SelectionLabel(), "Selected: none");
}

TEST(TouchscreenCanvasDrawing, AreasOverTheBackground) {
    CanvasFixture f("ready.jpg", {
                                     {CGRect(10, 10, 20, 20), "reprint"},
                                     {CGRect(60, 10, 20, 20), "menu1OpenGif"},  // not on this screen
                                     {CGRect(10, 60, 20, 20), "qrRepeat"},
                                     {CGRect(60, 60, 0, 20), "standBy"},
                                 });
    // A 200 x 150 screen makes 1 per cent 2 pixels across and 1.5 down. The 20 x 15 black
    // background is scaled up to fill it.
    f.doc.screenSize = QSize(200, 150);
    f.doc.current.defaultBackground = QImage(20, 15, QImage::Format_RGB32);
    f.doc.current.defaultBackground.fill(Qt::black);
    f.canvas.showCaptions = false;
    f.canvas.selected = 2;
    const QImage& img = f.canvas.Render();
    ASSERT_EQ(img.size(), QSize(200, 150));
    // Unselected fill: white at 0x50 over black; selected: 0x78.
    EXPECT_EQ(qRed(img.pixel(40, 25)), 0x50);
    EXPECT_EQ(qRed(img.pixel(130, 25)), 0);  // the disallowed area is not drawn
    EXPECT_EQ(qRed(img.pixel(40, 110)), 0x78);
    EXPECT_EQ(img.pixel(20, 15), qRgb(0, 0, 0));  // unselected outline: black
    EXPECT_EQ(qRed(img.pixel(120, 110)), 0);      // zero width: nothing

    // Without any background, the checkerboard shows.
    f.doc.current.defaultBackground = QImage();
    // Called after the background is replaced, before rendering again, so the new background is
    // used.
    f.canvas.MarkBackgroundDirty();
    const QImage& plain = f.canvas.Render();
    // The checkerboard mixes white cells and 0xD2 grey cells; these two points fall in different
    // ones.
    EXPECT_EQ(plain.pixel(190, 5), qRgb(255, 255, 255));
    EXPECT_EQ(plain.pixel(5, 5), qRgb(0xD2, 0xD2, 0xD2));

    // A live view area drawn portrait on a landscape profile: its box is at the left edge.
    CanvasFixture live("ready.jpg", {{CGRect(0, 0, 50, 100), "Live view area"}});
    live.doc.screenSize = QSize(200, 200);
    live.doc.settings.aspectRatio = "square";
    live.canvas.showCaptions = false;
    // The area is 100 x 200 pixels, so a square box is 100 x 100 centred vertically, spanning y
    // 50..150. Row 20 is above it and row 100 inside it.
    const QImage& l = live.canvas.Render();
    EXPECT_EQ(l.pixel(50, 20), qRgb(0xD2, 0xD2, 0xD2));  // above the box: untouched checkerboard
    EXPECT_NE(l.pixel(50, 100), qRgb(0xD2, 0xD2, 0xD2));
}
