// The print layout editor without its window: layout maths, mouse editing, the context menu
// and its commands, undo and redo, saving, and the commands that ask the window when there is none.
#include "editor/layoutcore/GifLayoutEditor.h"
#include "editor/layoutcore/PrintLayoutEditor.h"
#include "tests/layoutcore/LayoutEditorFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::Editor;
using tamsel::test::slot;

// A new slot is the largest rectangle of the camera's shape that fits in half the page's width and
// half its height, upright for a portrait profile. On an 1800 x 1200 page that half is 900 x 600:
// 4:3 gives 800 x 600, 3:2 fills it, and 16:9 is bound by width at 900 x 506.25. An unknown aspect
// gives 0 x 0.
TEST(PrintLayoutMaths, NewPhotoSlotSizeFollowsTheCameraAndOrientation) {
    struct Case {
        const char* aspect;
        bool landscape;
        double W, H, w, h;
    } cases[] = {
        {"normal", false, 1200, 1800, 600, 800},       {"normal", true, 1800, 1200, 800, 600},
        {"square", false, 1200, 1800, 600, 600},       {"square", true, 1800, 1200, 600, 600},
        {"dslr3to2", true, 1800, 1200, 900, 600},      {"dslr3to2", false, 1200, 1800, 600, 900},
        {"video16to9", true, 1800, 1200, 900, 506.25}, {"other", true, 1800, 1200, 0, 0},
    };
    for (const Case& c : cases) {
        const QSizeF s = NewPhotoSlotSize(QString::fromLatin1(c.aspect), c.landscape, c.W, c.H);
        EXPECT_DOUBLE_EQ(s.width(), c.w) << c.aspect << c.landscape;
        EXPECT_DOUBLE_EQ(s.height(), c.h) << c.aspect << c.landscape;
    }
}

// The side that already fits the shape is kept and the other is cut down. A portrait 4:3 slot of
// 500 x 500 keeps its height and becomes 375 x 500, while 300 x 600 keeps its width and becomes
// 300 x 400. An unknown aspect leaves the slot as it is.
TEST(PrintLayoutMaths, SetPhotoAspectShrinksTheLongerSide) {
    struct Case {
        const char* aspect;
        bool landscape;
        double w, h, ew, eh;
    } cases[] = {
        {"normal", false, 500, 500, 375, 500}, {"normal", false, 300, 600, 300, 400},
        {"normal", true, 500, 500, 500, 375},  {"video16to9", false, 900, 900, 506.25, 900},
        {"square", true, 300, 600, 300, 300},  {"dslr3to2", true, 900, 300, 450, 300},
        {"unknown", true, 300, 600, 300, 600},
    };
    for (const Case& c : cases) {
        CPhoto p = slot(0, 0, c.w, c.h);
        FitPhotoToAspect(p, QString::fromLatin1(c.aspect), c.landscape);
        EXPECT_DOUBLE_EQ(p.w, c.ew) << c.aspect << " " << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(p.h, c.eh) << c.aspect << " " << c.w << "x" << c.h;
    }
}

// Only the exact lower-case names get a ratio; "Normal" and an empty aspect get the plain text.
TEST(PrintLayoutMaths, AspectButtonNamesTheCameraShape) {
    const struct {
        const char* aspect;
        const char* text;
    } cases[] = {
        {"normal", "Set photo aspect ratio (4:3)"},   {"square", "Set photo aspect ratio (1:1)"},
        {"dslr3to2", "Set photo aspect ratio (3:2)"}, {"video16to9", "Set photo aspect ratio (16:9)"},
        {"Normal", "Set photo aspect ratio"},         {"", "Set photo aspect ratio"},
    };
    for (const auto& c : cases) {
        CPhotoboothSettings s;
        s.aspectRatio = QString::fromLatin1(c.aspect);
        EXPECT_EQ(PrintLayoutEditor(s).AspectRatioButtonText(), c.text) << c.aspect;
    }
}

// The preview is the largest rectangle of the page's shape in the space right of the left offset,
// never larger than the page itself. With offset 300 and a 2000 x 800 client, 1700 x 800 is free
// and the 2:3 page gives 533 x 800 (533.3 cut down). With 900 x 5000, the 600 pixels free in width
// give 600 x 900.
TEST(PrintLayoutMaths, PreviewIsNeverLargerThanTheCanvas) {
    CPhotoboothSettings s;
    s.printSize = {1000, 1500};
    PrintLayoutEditor ed(s);
    ed.Open();
    ed.UpdatePreviewRect(300, 2000, 800);
    EXPECT_EQ(ed.PreviewRect(), QRect(300, 0, 533, 800));
    ed.UpdatePreviewRect(300, 900, 5000);
    EXPECT_EQ(ed.PreviewRect(), QRect(300, 0, 600, 900));
    ed.UpdatePreviewRect(0, 4000, 4000);
    EXPECT_EQ(ed.PreviewRect(), QRect(0, 0, 1000, 1500));
    // At full size a client point is the same print point.
    EXPECT_EQ(ed.ClientToPrint(QPoint(10, 10)), QPoint(10, 10));
    ed.UpdatePreviewRect(100, 600, 2000);  // half size
    // At half size the preview's left edge is taken off and the rest doubled: (150 − 100) × 2 =
    // 100 and 40 × 2 = 80.
    EXPECT_EQ(ed.ClientToPrint(QPoint(150, 40)), QPoint(100, 80));
    EXPECT_DOUBLE_EQ(ed.HandleRadius(), 14);
}

// The suffix is joined with an underscore before the extension. Trailing spaces and underscores of
// the base name are dropped first, and an empty suffix leaves the name as it was.
TEST(PrintLayoutMaths, SuffixedNameGoesBeforeTheExtension) {
    EXPECT_EQ(SuffixedName("logo_a.png", "x"), "logo_a_x.png");
    EXPECT_EQ(SuffixedName("logo_a_ _.png", "x"), "logo_a_x.png");
    EXPECT_EQ(SuffixedName("logo.png", ""), "logo.png");
}

// ---- Mouse ---------------------------------------------------------------------------------

TEST(PrintLayoutMouse, ResizeFromEachCornerKeepsShapeAndTheOppositeCorner) {
    // A 400 x 300 slot centred at (900, 600); each corner is dragged 10 % outwards.
    struct Case {
        QPoint corner, to;
        double w, h, x, y;
    } cases[] = {
        {{700, 450}, {660, 420}, 440, 330, 880, 585},    // top-left: bottom-right stays
        {{1100, 450}, {1140, 420}, 440, 330, 920, 585},  // top-right
        {{700, 750}, {660, 780}, 440, 330, 880, 615},    // bottom-left
        {{1100, 750}, {1140, 780}, 440, 330, 920, 615},  // bottom-right
        {{1100, 750}, {820, 750}, 400, 300, 900, 600},   // past the fixed corner's side: ignored
    };
    // In the first case the fixed corner is the bottom-right (1100, 750), and the pointer at (660,
    // 420) lies at 1.1 times the diagonal from it. So the slot grows to 440 x 330, and its centre
    // moves to (880, 585), halfway between the two corners.
    for (const Case& c : cases) {
        Editor e;
        e.s().print_layout = {slot(900, 600, 400, 300)};
        e->Photos().add(0);
        e->LButtonDown(c.corner, {});
        // The comparison counts every mode from DragTopLeft upward as a corner mode.
        ASSERT_GE(e->DragMode(), DragTopLeft);
        e->MouseMove(c.to, {});
        e->LButtonUp();
        const CPhoto& p = e.s().print_layout[0];
        EXPECT_NEAR(p.w, c.w, 1e-9) << c.corner.x() << "," << c.corner.y();
        EXPECT_NEAR(p.h, c.h, 1e-9);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
    }
}

// The corner at (920, 620) is 20 from the centre in each axis, and the fixed corner is (880, 580).
// Dragging to (905, 605) would make 25 x 25, which is refused, so the width stays 40; one pixel
// more gives 26 x 26.
TEST(PrintLayoutMouse, ResizeRefusesTwentyFivePixelsOrLess) {
    Editor e;
    e.s().print_layout = {slot(900, 600, 40, 40)};
    e->Photos().add(0);
    e->LButtonDown(QPoint(920, 620), {});  // bottom-right corner
    ASSERT_EQ(e->DragMode(), DragBottomRight);
    e->MouseMove(QPoint(905, 605), {});  // 25 x 25: refused
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].w, 40);
    e->MouseMove(QPoint(906, 606), {});  // 26 x 26
    EXPECT_NEAR(e.s().print_layout[0].w, 26, 1e-9);
    EXPECT_NEAR(e.s().print_layout[0].h, 26, 1e-9);
}

TEST(PrintLayoutMouse, RotateFollowsThePointerAndSnapsWithShift) {
    struct Case {
        double start;
        QPoint to;
        Qt::KeyboardModifiers keys;
        double angle;
    } cases[] = {
        {0, {900, 750}, {}, 90},                  // straight below the centre: a quarter turn
        {0, {1050, 450}, {}, 315},                // up and right: -45 wraps to 315
        {0, {1000, 690}, Qt::ShiftModifier, 45},  // 41.99 degrees snaps to 45
        {359, {1050, 603}, {}, 1.2906},           // just past 360 wraps to a small angle
    };
    for (const Case& c : cases) {
        Editor e;
        e.s().print_layout = {slot(900, 600, 400, 300, c.start)};
        e->Photos().add(0);
        // The rotation handle lies at 0.75 of the half width on the slot's axis.
        const QPointF handle =
            QPointF(900, 600) + QPointF(150 * std::cos(c.start * M_PI / 180), 150 * std::sin(c.start * M_PI / 180));
        e->LButtonDown(handle.toPoint(), {});
        ASSERT_EQ(e->DragMode(), DragRotate);
        e->MouseMove(c.to, c.keys);
        EXPECT_NEAR(e.s().print_layout[0].angle, c.angle, 1e-2) << c.to.x() << "," << c.to.y();
    }
}

// A press on the rotation handle at (1050, 600) followed by a move onto the centre leaves the
// angle at 0, rather than giving it one from a zero-length direction.
TEST(PrintLayoutMouse, PressOnTheCentreOfARotationKeepsFiniteValues) {
    Editor e;
    e.s().print_layout = {slot(900, 600, 400, 300)};
    e->Photos().add(0);
    e->LButtonDown(QPoint(1050, 600), {});
    ASSERT_EQ(e->DragMode(), DragRotate);
    e->MouseMove(QPoint(900, 600), {});  // on the centre: no direction
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].angle, 0);
}

// Slots 0 and 1 overlap from x 500 to 700, and the QR code lies over both at (650, 500). A plain
// click there picks the QR code, while (350, 500) lies inside slot 0 only.
TEST(PrintLayoutMouse, SelectionAndDragRules) {
    Editor e;
    e.s().print_layout = {slot(500, 500, 400, 400, 0, 0), slot(700, 500, 400, 400, 0, 1)};
    e.s().print_QR_codes = {[] {
        CQRCode q;
        q.x = 650, q.y = 500, q.w = q.h = 100;
        return q;
    }()};
    const int start = e->UndoCount();

    // A plain click where the QR code lies over both slots picks the QR code.
    e->LButtonDown(QPoint(650, 500), {});
    e->LButtonUp();
    EXPECT_EQ(e->QRCodes().first(), 0);
    EXPECT_TRUE(e->Photos().isEmpty());
    // Ctrl reaches the topmost slot under it and adds it.
    e->LButtonDown(QPoint(650, 500), Qt::ControlModifier);
    e->LButtonUp();
    EXPECT_TRUE(e->Photos().contains(1));
    e->LButtonDown(QPoint(350, 500), Qt::ControlModifier);
    e->LButtonUp();
    EXPECT_EQ(e->Photos().count(), 2);
    // With two selected, a drag inside either moves both.
    e->LButtonDown(QPoint(350, 500), {});
    e->MouseMove(QPoint(360, 520), {});
    e->LButtonUp();
    // The drag of (10, 20) from the press moves slot 0 from x 500 to 510 and slot 1 from y 500 to
    // 520.
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].x, 510);
    EXPECT_DOUBLE_EQ(e.s().print_layout[1].y, 520);
    // Ctrl-click on a selected slot leaves it without a drag; on empty space nothing happens.
    e->LButtonDown(QPoint(360, 520), Qt::ControlModifier);
    EXPECT_EQ(e->DragMode(), DragNone);
    EXPECT_FALSE(e->Photos().contains(0));
    // Only the Ctrl-click on empty paper is checked for adding no step; the clicks and the drag
    // before it did add steps since start.
    const int before = e->UndoCount();
    e->LButtonDown(QPoint(1500, 1100), Qt::ControlModifier);
    EXPECT_EQ(e->UndoCount(), before);
    EXPECT_GT(before, start);
}

// The hit test uses the measured text box: with centre alignment it spans x ± w / 2, so points 2
// pixels inside either end hit and 2 pixels past the right end miss.
TEST(PrintLayoutMouse, CaptionsAreHitAsDrawnAndStopAtThePageEdges) {
    Editor e;
    CCaption c;
    c.text = QStringLiteral("Hello world");
    c.x = 500;
    c.y = 300;
    c.alignment = QStringLiteral("center");
    e.s().print_captions = {c};
    const CaptionBox box = e->GetCaptionBox(0);
    ASSERT_GT(box.w, 20);
    EXPECT_TRUE(e->CaptionHit(0, QPointF(500 + box.w / 2 - 2, 305)));
    EXPECT_FALSE(e->CaptionHit(0, QPointF(500 + box.w / 2 + 2, 305)));
    EXPECT_TRUE(e->CaptionHit(0, QPointF(500 - box.w / 2 + 2, 305)));

    e->LButtonDown(QPoint(500, 305), {});
    EXPECT_EQ(e->Captions().first(), 0);
    // A dragged caption stops at the page edges: x at most 1790, 10 inside the 1800 pixel width,
    // and x and y at least 0.
    e->MouseMove(QPoint(5000, 305), {});
    EXPECT_EQ(e.s().print_captions[0].x, 1790);
    e->MouseMove(QPoint(-5000, -900), {});
    EXPECT_EQ(e.s().print_captions[0].x, 0);
    EXPECT_EQ(e.s().print_captions[0].y, 0);
    e->LButtonUp();
}

namespace {

// Builds a square QR code of the given side at (x, y).
CQRCode qrCode(double x, double y, double size) {
    CQRCode q;
    q.x = x, q.y = y, q.w = q.h = size;
    return q;
}

// Builds a centred "Hello world" caption at the whole-pixel point (x, y).
CCaption caption(int x, int y) {
    CCaption c;
    c.text = QStringLiteral("Hello world");
    c.x = x;
    c.y = y;
    c.alignment = QStringLiteral("center");
    return c;
}

}  // namespace

// With no button down, the cursor over the page shows what a press there would do; a hover
// changes nothing and draws nothing.
TEST(PrintLayoutMouse, HoverCursorShowsWhatAPressWouldDo) {
    struct Case {
        const char* what;
        QList<int> photos, qrcodes, captions;
        QPoint at;
        LayoutCursor cursor;
    } cases[] = {
        {"one slot: a corner", {0}, {}, {}, {700, 450}, LayoutCursor::SizeAll},
        {"one slot: just outside a corner", {0}, {}, {}, {695, 445}, LayoutCursor::SizeAll},
        {"one slot: the rotation handle", {0}, {}, {}, {1050, 600}, LayoutCursor::Rotate},
        {"one slot: inside", {0}, {}, {}, {800, 600}, LayoutCursor::Hand},
        {"one slot: the middle of a side", {0}, {}, {}, {700, 600}, LayoutCursor::Hand},
        {"one slot: outside", {0}, {}, {}, {1250, 600}, LayoutCursor::Arrow},
        {"turned slot: a corner in its frame", {2}, {}, {}, {550, 700}, LayoutCursor::SizeAll},
        {"turned slot: its rotation handle", {2}, {}, {}, {400, 1050}, LayoutCursor::Rotate},
        {"turned slot: where an unturned corner would be", {2}, {}, {}, {200, 750}, LayoutCursor::Arrow},
        {"one QR code: a corner", {}, {0}, {}, {250, 250}, LayoutCursor::SizeAll},
        {"one QR code: inside", {}, {0}, {}, {300, 300}, LayoutCursor::Hand},
        {"two slots: inside one", {0, 1}, {}, {}, {1500, 300}, LayoutCursor::Hand},
        {"two slots: no handles", {0, 1}, {}, {}, {695, 445}, LayoutCursor::Arrow},
        {"two slots: outside", {0, 1}, {}, {}, {1250, 600}, LayoutCursor::Arrow},
        {"caption: over it", {}, {}, {0}, {1300, 1005}, LayoutCursor::Hand},
        {"caption: elsewhere", {}, {}, {0}, {1250, 600}, LayoutCursor::Arrow},
        {"caption and a slot: the slot's corner", {0}, {}, {0}, {700, 450}, LayoutCursor::SizeAll},
        {"nothing chosen", {}, {}, {}, {800, 600}, LayoutCursor::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        // Slot 0, 400 x 300 at (900, 600), has corners at (700, 450) and (1100, 750) and its
        // rotation handle at (1050, 600). Slot 2 is that shape turned a quarter about (400, 900):
        // its corners fall at x 250 and 550, y 700 and 1100, and its handle at (400, 1050). The
        // point (200, 750), where its unturned top-left corner would be, is outside it.
        e.s().print_layout = {slot(900, 600, 400, 300), slot(1500, 300, 200, 200), slot(400, 900, 400, 300, 90)};
        e.s().print_QR_codes = {qrCode(300, 300, 100)};
        e.s().print_captions = {caption(1300, 1000)};
        ASSERT_TRUE(e->CaptionHit(0, QPointF(1300, 1005)));
        // A press on empty paper first: a chosen caption is hit where it lay at the last press.
        e->LButtonDown(QPoint(1790, 1190), {});
        e->LButtonUp();
        for (int i : c.photos) e->Photos().add(i);
        for (int i : c.qrcodes) e->QRCodes().add(i);
        for (int i : c.captions) e->Captions().add(i);
        const CPhotoboothSettings before = e.s();
        int redraws = 0;
        e->onRedraw = [&] { ++redraws; };
        e->MouseMove(c.at, {});
        // With two slots chosen no handles are offered, so even a corner gives the arrow; a chosen
        // caption beside a chosen slot leaves the slot's handles in effect.
        EXPECT_EQ(e->Cursor(), c.cursor);
        EXPECT_EQ(e->DragMode(), DragNone);
        EXPECT_EQ(redraws, 0);
        EXPECT_TRUE(e.s() == before);
    }
}

// A drag moves what is chosen by the pointer's way since the press, in print pixels of the
// preview's scale; a chosen index that no longer exists is passed over.
TEST(PrintLayoutMouse, DragMovesTheChosenObjectsAtThePreviewScale) {
    Editor e;
    e.s().print_layout = {slot(500, 500, 200, 200)};
    e.s().print_QR_codes = {qrCode(900, 600, 100)};
    // UpdatePreviewRect(0, 900, 600) shows the 1800 x 1200 page at half size. So the press at
    // (450, 300) lands on the QR code's centre (900, 600), and each client pixel moved is two
    // print pixels.
    e->UpdatePreviewRect(0, 900, 600);  // half size
    ASSERT_EQ(e->PreviewRect(), QRect(0, 0, 900, 600));
    int redraws = 0;
    e->onRedraw = [&] { ++redraws; };
    e->LButtonDown(QPoint(450, 300), {});
    ASSERT_EQ(e->QRCodes().first(), 0);
    ASSERT_EQ(e->DragMode(), DragMove);
    redraws = 0;
    e->MouseMove(QPoint(453, 296), {});
    // The move of (3, −4) from the press gives (906, 592). The next move is also measured from the
    // press rather than from the last move, so (1, 0) gives (902, 600); each move asks for one
    // redraw.
    EXPECT_DOUBLE_EQ(e.s().print_QR_codes[0].x, 906);
    EXPECT_DOUBLE_EQ(e.s().print_QR_codes[0].y, 592);
    EXPECT_EQ(redraws, 1);
    e->MouseMove(QPoint(451, 300), {});
    EXPECT_DOUBLE_EQ(e.s().print_QR_codes[0].x, 902);
    EXPECT_DOUBLE_EQ(e.s().print_QR_codes[0].y, 600);
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].x, 500);
    EXPECT_EQ(e->Cursor(), LayoutCursor::Hand);

    // Chosen, but gone: nothing moves and nothing is drawn.
    e->QRCodes().clear();
    // Indices 3 and 5 lie past the ends of their lists, and the move passes over them.
    e->QRCodes().add(3);
    e->Photos().add(5);
    redraws = 0;
    e->MouseMove(QPoint(500, 400), {});
    EXPECT_EQ(redraws, 0);
    EXPECT_DOUBLE_EQ(e.s().print_QR_codes[0].x, 902);
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].x, 500);
}

// Captions move in whole pixels; slots chosen beside the dragged caption move with it.
TEST(PrintLayoutMouse, DraggingACaptionCarriesTheChosenSlots) {
    Editor e;
    e.s().print_layout = {slot(1300, 800, 200, 200)};
    e.s().print_captions = {caption(500, 300)};
    // The press at (500, 305) hits the caption at (500, 300). The move of (10, 20) from the press
    // takes the caption to (510, 320) and the slot chosen beside it from (1300, 800) to (1310,
    // 820); this one move is expected to ask for two redraws.
    e->LButtonDown(QPoint(500, 305), {});
    ASSERT_EQ(e->Captions().first(), 0);
    ASSERT_EQ(e->DragMode(), DragMove);
    e->Photos().add(0);
    int redraws = 0;
    e->onRedraw = [&] { ++redraws; };
    e->MouseMove(QPoint(510, 325), {});
    EXPECT_EQ(e.s().print_captions[0].x, 510);
    EXPECT_EQ(e.s().print_captions[0].y, 320);
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].x, 1310);
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].y, 820);
    EXPECT_EQ(redraws, 2);
}

TEST(PrintLayoutMouse, ResizingATurnedSlotWorksInItsFrame) {
    // A 400 x 300 slot at (900, 600) turned a quarter: its top-left corner lies at (1050, 400).
    Editor e;
    e.s().print_layout = {slot(900, 600, 400, 300, 90)};
    e->Photos().add(0);
    e->LButtonDown(QPoint(1050, 400), {});
    ASSERT_EQ(e->DragMode(), DragTopLeft);
    EXPECT_EQ(e->Cursor(), LayoutCursor::SizeAll);
    e->MouseMove(QPoint(1080, 360), {});  // 10 % outwards along the diagonal
    const CPhoto& p = e.s().print_layout[0];
    EXPECT_NEAR(p.w, 440, 1e-9);
    EXPECT_NEAR(p.h, 330, 1e-9);
    // The new centre is halfway between the fixed corner (750, 800) and the pointer (1080, 360),
    // so (915, 580), and the size 440 x 330 is measured along the turned axes.
    EXPECT_DOUBLE_EQ(p.x, 915);
    EXPECT_DOUBLE_EQ(p.y, 580);
    EXPECT_DOUBLE_EQ(p.angle, 90);
}

TEST(PrintLayoutMouse, APressOnTheFixedCornerGivesNoDirectionToResize) {
    // On a 2 x 2 slot every handle's zone covers the whole slot: a press at (1, 1) of its frame
    // takes the top-left handle, whose fixed corner is that very point.
    Editor e;
    e.s().print_layout = {slot(900, 600, 2, 2)};
    e->Photos().add(0);
    e->LButtonDown(QPoint(901, 601), {});
    ASSERT_EQ(e->DragMode(), DragTopLeft);
    int redraws = 0;
    e->onRedraw = [&] { ++redraws; };
    // Far as the move is from the slot, it changes no size or position and asks for no redraw.
    e->MouseMove(QPoint(860, 560), {});
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].w, 2);
    EXPECT_DOUBLE_EQ(e.s().print_layout[0].x, 900);
    EXPECT_EQ(redraws, 0);
}

// ---- Undo and redo -------------------------------------------------------------------------

TEST(PrintLayoutUndo, HistorySequences) {
    // A fresh editor holds one history entry, the opened state, with nothing before or after it.
    Editor e;
    EXPECT_EQ(e->UndoCount(), 1);
    EXPECT_FALSE(e->CanUndo());
    EXPECT_FALSE(e->CanRedo());
    e->AddPhoto(0);
    e->AddPhoto(1);
    ASSERT_EQ(e.s().print_layout.size(), 2);
    EXPECT_TRUE(e->Undo());
    EXPECT_EQ(e.s().print_layout.size(), 1);
    EXPECT_TRUE(e->CanRedo());
    e->AddPhoto(2);  // the undone step is gone
    EXPECT_FALSE(e->CanRedo());
    EXPECT_EQ(e.s().print_layout.back().number, 2);
    EXPECT_TRUE(e->Undo());
    EXPECT_TRUE(e->Undo());
    EXPECT_TRUE(e.s().print_layout.isEmpty());
    // Undo stops at that first entry; a redo then brings back the single slot of the next one.
    EXPECT_FALSE(e->Undo());
    EXPECT_TRUE(e->Redo());
    EXPECT_EQ(e.s().print_layout.size(), 1);
}

// MoveToBack of the chosen slot 1 is one undo step. UpdatePageSize takes printWidth and
// printHeight into the settings and the canvas, and its undo restores the settings, the width
// field and the canvas together.
TEST(PrintLayoutUndo, OrderingIsAStepAndPageSizeComesBack) {
    Editor e;
    e->AddPhoto(0);
    e->AddPhoto(1);  // selected, on top
    e->Command(layoutcmd::MoveToBack);
    EXPECT_EQ(e.s().print_layout[0].number, 1);
    EXPECT_TRUE(e->Undo());
    EXPECT_EQ(e.s().print_layout[0].number, 0);

    int refills = 0;
    e->onControlsChanged = [&] { ++refills; };
    e->printWidth = 1200;
    e->printHeight = 1800;
    e->UpdatePageSize();
    EXPECT_EQ(e->Canvas().size(), QSize(1200, 1800));
    EXPECT_EQ(e.s().print_layout[1].x, 0);  // items keep their pixels
    e->Undo();
    EXPECT_EQ(e.s().printSize, CGSize(1800, 1200));
    EXPECT_EQ(e->printWidth, 1800);
    EXPECT_EQ(e->Canvas().size(), QSize(1800, 1200));
    // A restored colour or check box is shown too, not only a restored size.
    e.s().printCropWhenSharing = true;
    // RecordUndoState after a direct change to the settings makes that change a step; undoing it
    // calls onControlsChanged once, so the controls show the restored value.
    e->RecordUndoState();
    refills = 0;
    e->Undo();
    EXPECT_FALSE(e.s().printCropWhenSharing);
    EXPECT_EQ(refills, 1);
}

// With undoLimit 5 the oldest entries are dropped. The 12 adds would make 13 entries but only 5
// are kept, so 4 undos take the layout back from 12 slots to 8 and no further.
TEST(PrintLayoutUndo, HistoryIsBounded) {
    Editor e;
    e->undoLimit = 5;
    for (int i = 0; i < 12; ++i) e->AddPhoto(i % 10);
    EXPECT_EQ(e->UndoCount(), 5);
    int undone = 0;
    while (e->Undo()) ++undone;
    EXPECT_EQ(undone, 4);
    EXPECT_EQ(e.s().print_layout.size(), 8);
}

// Once slot 0 is chosen, a click on it again records nothing, while choosing slot 1 records a
// step.
TEST(PrintLayoutUndo, ClickingTheSelectedObjectAgainRecordsNothing) {
    Editor e;
    e.s().print_layout = {slot(500, 500, 200, 200), slot(900, 500, 200, 200)};
    e->LButtonDown(QPoint(500, 500), {});
    e->LButtonUp();
    const int n = e->UndoCount();
    e->LButtonDown(QPoint(500, 500), {});
    e->LButtonUp();
    EXPECT_EQ(e->UndoCount(), n);
    e->LButtonDown(QPoint(900, 500), {});
    e->LButtonUp();
    EXPECT_EQ(e->UndoCount(), n + 1);
}

// ---- Context menu and commands ---------------------------------------------------------------

namespace {
// Flattens a menu to its entry texts, with "-" for each separator, so whole menus compare as
// string lists.
QStringList texts(const QList<LayoutMenuItem>& items) {
    QStringList t;
    for (const auto& i : items) t << (i.isSeparator() ? QStringLiteral("-") : i.text);
    return t;
}
}  // namespace

TEST(PrintLayoutMenu, EmptySpaceOffersAddEntriesAndLogos) {
    QTemporaryDir dir;
    for (const char* n : {"logo1.png", "logo2.png", "logo3.png", "logo_c.png", "logo_a.png", "LOGO_b.jpg", "x.png"})
        QImage(4, 4, QImage::Format_RGB32).save(dir.filePath(QLatin1String(n)));
    CPhotoboothSettings s;
    s.settingsPath = dir.filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    s.numberOfPhotos = 12;
    s.print_layout = {slot(300, 300, 200, 200)};
    Editor e(s);
    e->Photos().add(0);
    // A right-click on empty paper clears the chosen slots and sets the point where an add command
    // puts its item.
    const auto menu = e->RButtonUp(QPoint(1500, 1000));
    EXPECT_TRUE(e->Photos().isEmpty());
    const QStringList t = texts(menu);
    EXPECT_EQ(t.mid(0, 3), QStringList({"Add caption", "Add QR code", "-"}));
    EXPECT_EQ(t[3], "Add photo 1");
    // The photo entries stop at "Add photo 10" although the profile has 12 photos. Logo image
    // files follow them, and x.png is not offered.
    EXPECT_EQ(t[12], "Add photo 10");
    EXPECT_EQ(t.mid(13),
              QStringList({"Add logo1.png", "Add logo2.png", "Add logo3.png", "Add logo_a.png", "Add LOGO_b.jpg"}));
    // Photo entries take ids counted from AddPhoto1, so entry 12, the tenth photo, has AddPhoto10.
    EXPECT_EQ(menu[12].id, layoutcmd::AddPhoto10);

    // AddPhoto1 + 2 adds photo number 2 at the right-clicked x 1500. The profile is portrait with
    // a 4:3 camera, so the slot is the largest upright 3:4 shape within 900 x 600, half the page:
    // 450 x 600.
    e->Command(layoutcmd::AddPhoto1 + 2);
    EXPECT_EQ(e.s().print_layout.back().number, 2);
    EXPECT_EQ(e.s().print_layout.back().x, 1500);
    EXPECT_DOUBLE_EQ(e.s().print_layout.back().w, 450);  // portrait profile, 4:3 camera
    EXPECT_DOUBLE_EQ(e.s().print_layout.back().h, 600);
}

// The whole menu of each kind of right-clicked place.
TEST(PrintLayoutMenu, EntriesOfEachKind) {
    Editor e;
    e.s().print_layout = {slot(500, 500, 400, 400, 0, 0), slot(1500, 500, 400, 400, 0, 1)};
    // A slot named logo1.png is offered as a logo rather than as a photo.
    e.s().print_layout[1].name = QStringLiteral("logo1.png");
    const QStringList placing{"-", "Center horizontally", "Center vertically", "-"};
    EXPECT_EQ(texts(e->RButtonUp(QPoint(500, 500))),
              QStringList({"Edit photo position and effects..."}) + placing +
                  QStringList({"Move back", "Move forward", "Move to back", "Move to front", "-", "Delete photo"}));
    EXPECT_EQ(texts(e->RButtonUp(QPoint(1500, 500))).front(), "Edit logo position and effects...");
    // With slot 0 added to the choice, a right-click on slot 1 gives only entries for the group:
    // size and angle, and alignment.
    e->Photos().add(0);
    EXPECT_EQ(texts(e->RButtonUp(QPoint(1500, 500))),
              QStringList({"Make same size and angle", "-", "Left align", "Right align", "Top align", "Bottom align",
                           "-", "Horizontal center align", "Vertical center align"}));
    // A slot chosen elsewhere gives way to the one under the click.
    e->Photos().clear();
    e->Photos().add(1);
    e->RButtonUp(QPoint(500, 500));
    EXPECT_EQ(e->Photos().count(), 1);
    EXPECT_TRUE(e->Photos().contains(0));
    // The right-click on empty paper at (800, 1200) sets where AddQRCode puts the code, which is
    // then the one chosen.
    e->RButtonUp(QPoint(800, 1200));
    e->Command(layoutcmd::AddQRCode);
    EXPECT_EQ(texts(e->RButtonUp(QPoint(800, 1200))),
              QStringList({"Edit QR code..."}) + placing + QStringList({"Delete QR code"}));
    EXPECT_EQ(e->QRCodes().count(), 1);
    e->RButtonUp(QPoint(1000, 200));
    e->Command(layoutcmd::AddCaption);
    // The caption added at (1000, 200) is hit 5 pixels right of and below that point.
    const QPoint onCaption(1000 + 5, 200 + 5);
    EXPECT_EQ(texts(e->RButtonUp(onCaption)), QStringList({"Edit caption...", "Delete caption"}));
}

TEST(PrintLayoutMenu, OverlappingSlotsKeepTheSelectedLowerOne) {
    Editor e;
    e.s().print_layout = {slot(500, 500, 400, 400, 0, 0), slot(600, 500, 400, 400, 0, 1)};
    e->Photos().add(0);
    // Both slots lie under (550, 500) and slot 1 is on top, yet the chosen slot 0 keeps the click.
    // The Selected submenu lists both: entry 0 is slot 1, named by its number plus one and
    // unchecked, and entry 1 is the checked slot 0. Selected1 picks entry 0 and chooses slot 1
    // alone.
    const auto menu = e->RButtonUp(QPoint(550, 500));
    EXPECT_EQ(e->RightClickedPhoto(), 0);
    EXPECT_TRUE(e->Photos().contains(0));
    const auto it = std::find_if(menu.begin(), menu.end(), [](const auto& i) { return i.text == "Selected"; });
    ASSERT_NE(it, menu.end());
    ASSERT_EQ(it->submenu.size(), 2);
    EXPECT_EQ(it->submenu[0].text, "1: photo 2");
    EXPECT_FALSE(it->submenu[0].checked);
    EXPECT_TRUE(it->submenu[1].checked);
    e->Command(layoutcmd::Selected1);
    EXPECT_TRUE(e->Photos().contains(1));
    EXPECT_EQ(e->Photos().count(), 1);
}

TEST(PrintLayoutMenu, AlignmentUsesTheTurnedOutlines) {
    Editor e;
    // Slot 0 spans x 300 to 700 and y 400 to 600, and slot 1 is turned a quarter, so its outline
    // is 200 wide and 400 high. Left align puts slot 1's left edge at 300, centre x 400; right
    // align its right edge at 700, centre 600. Top align puts its top at 400, centre y 600; bottom
    // align its bottom at 600, centre y 400.
    e.s().print_layout = {slot(500, 500, 400, 200, 0), slot(900, 800, 400, 200, 90)};
    e->Photos().add(0);
    e->Photos().add(1);
    e->RButtonUp(QPoint(500, 500));
    ASSERT_EQ(e->RightClickedPhoto(), 0);
    struct Case {
        int id;
        double x, y;
    } cases[] = {
        {layoutcmd::LeftAlign, 400, 800},
        {layoutcmd::RightAlign, 600, 800},
        {layoutcmd::TopAlign, 900, 600},
        {layoutcmd::BottomAlign, 900, 400},
        {layoutcmd::VerticalCenterAlign, 500, 800},
        {layoutcmd::HorizontalCenterAlign, 900, 500},
    };
    for (const Case& c : cases) {
        e.s().print_layout[1].x = 900;
        e.s().print_layout[1].y = 800;
        e->Command(c.id);
        EXPECT_NEAR(e.s().print_layout[1].x, c.x, 1e-9) << c.id;
        EXPECT_NEAR(e.s().print_layout[1].y, c.y, 1e-9) << c.id;
    }
    // MakeSameSize copies the right-clicked slot's angle and size to the other chosen slot.
    e->Command(layoutcmd::MakeSameSize);
    EXPECT_EQ(e.s().print_layout[1].angle, 0);
    EXPECT_EQ(e.s().print_layout[1].w, 400);
}

// MoveBack on the lowest slot and MoveToFront on the topmost change nothing. MoveBack from the top
// then swaps the two, and the selection follows the moved slot to index 0.
TEST(PrintLayoutMenu, ReorderingAtTheEndsDoesNothing) {
    Editor e;
    e.s().print_layout = {slot(100, 100, 50, 50, 0, 0), slot(300, 100, 50, 50, 0, 1)};
    e->Photos().add(0);
    e->Command(layoutcmd::MoveBack);
    EXPECT_EQ(e.s().print_layout[0].number, 0);
    e->Photos().clear();
    e->Photos().add(1);
    e->Command(layoutcmd::MoveToFront);
    EXPECT_EQ(e.s().print_layout[1].number, 1);
    e->Command(layoutcmd::MoveBack);
    EXPECT_EQ(e.s().print_layout[0].number, 1);
    EXPECT_TRUE(e->Photos().contains(0));
}

TEST(PrintLayoutMenu, DeletePhotoRemovesOnlyASingleChosenSlot) {
    struct Case {
        const char* what;
        QList<int> chosen;
        QList<int> numbersLeft;  // the slots' numbers after the command
    } cases[] = {
        {"one chosen", {1}, {0, 2}},
        {"two chosen", {0, 2}, {0, 1, 2}},
        {"none chosen", {}, {0, 1, 2}},
        {"chosen index past the end", {7}, {0, 1, 2}},
    };
    // DeletePhoto acts only when exactly one existing slot is chosen; two chosen, none, or an
    // index past the end delete nothing and record no step.
    for (const Case& c : cases) {
        Editor e;
        e.s().print_layout = {slot(100, 100, 50, 50, 0, 0), slot(300, 100, 50, 50, 0, 1), slot(500, 100, 50, 50, 0, 2)};
        // The direct assignment is recorded first, so the undo below returns to all three slots.
        e->RecordUndoState();
        for (int i : c.chosen) e->Photos().add(i);
        const int steps = e->UndoCount();
        e->Command(layoutcmd::DeletePhoto);
        QList<int> numbers;
        for (const CPhoto& p : e.s().print_layout) numbers.append(p.number);
        EXPECT_EQ(numbers, c.numbersLeft) << c.what;
        if (numbers.size() == c.numbersLeft.size() && c.numbersLeft.size() == 2) {
            // The selection is emptied, so no slot that moves into the place shows as chosen,
            // and the deletion is one undo step.
            EXPECT_TRUE(e->Photos().isEmpty()) << c.what;
            EXPECT_EQ(e->UndoCount(), steps + 1) << c.what;
            EXPECT_TRUE(e->Undo());
            EXPECT_EQ(e.s().print_layout.size(), 3) << c.what;
        } else {
            EXPECT_EQ(e->UndoCount(), steps) << c.what;
        }
    }
}

// ---- Saving and files ------------------------------------------------------------------------

TEST(PrintLayoutSave, NamedPreviewAreasMoveIntoTheirRectangles) {
    CPhotoboothSettings s;
    // Matching is exact in case: both "Photo preview area" entries are taken out, and the later
    // one, (3, 3, 3, 3), becomes previewRect. The GIF share area becomes gifSharePreviewRect, and
    // the lower-case entry stays with "takePhoto".
    s.touch_screen_settings = {{CGRect(1, 1, 1, 1), "Photo preview area"},
                               {CGRect(2, 2, 2, 2), "photo preview area"},
                               {CGRect(3, 3, 3, 3), "Photo preview area"},
                               {CGRect(4, 4, 4, 4), "GIF share preview area"},
                               {CGRect(5, 5, 5, 5), "takePhoto"}};
    Editor e(s);
    e->MovePreviewAreas();
    EXPECT_EQ(e.s().previewRect, CGRect(3, 3, 3, 3));
    EXPECT_EQ(e.s().gifSharePreviewRect, CGRect(4, 4, 4, 4));
    ASSERT_EQ(e.s().touch_screen_settings.size(), 2);
    EXPECT_EQ(e.s().touch_screen_settings[0].action, "photo preview area");
}

// Drawing and saving without edits return the settings as given, keeping a caption size set
// elsewhere. Once the point size differs, SavedSettings measures the height itself, which for 40
// points is more than 40.
TEST(PrintLayoutSave, OpeningPaintingAndSavingUnchangedChangesNothing) {
    CPhotoboothSettings s;
    CCaption c;
    c.text = QStringLiteral("Party");
    c.size = 12345;  // measured elsewhere
    s.print_captions = {c};
    Editor e(s);
    e->Draw();
    e->Draw();
    EXPECT_TRUE(e->SavedSettings() == e.settings);
    // A caption in a new font gets the height measured here.
    e.s().print_captions[0].pointSize = 40;
    EXPECT_NE(e->SavedSettings().print_captions[0].size, 12345);
    EXPECT_GT(e->SavedSettings().print_captions[0].size, 40);
}

// An editor without a window takes every dialog, choice and question of its commands as
// cancelled: nothing is edited, imported or removed, and no step is recorded.
TEST(LayoutEditorsWithoutWindow, DialogsAndQuestionsCountAsCancelled) {
    QTemporaryDir dir;
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(dir.filePath("background.jpg")));
    CPhotoboothSettings s;
    s.settingsPath = dir.filePath("settings.xml");
    s.screenFolder = QStringLiteral(".");
    s.print_layout = {slot(500, 500, 100, 100)};
    CCaption c;
    c.text = QStringLiteral("Party");
    c.x = 5000;  // moved inside the page for its dialog
    s.print_captions = {c};
    CQRCode q;
    q.x = q.y = 900, q.w = q.h = 10;  // made 25 x 25 by its dialog's OK
    s.print_QR_codes = {q};
    s.printCropWhenSharing = true;
    Editor e(s);
    e->Photos().add(0);
    e->Captions().add(0);
    e->QRCodes().add(0);
    const CPhotoboothSettings before = e.s();
    const int steps = e->UndoCount();
    // Each command, crop, colour choice, import and delete meets the absent window. The
    // whole-settings comparison below then fails on any change, so moving the caption into the
    // page or resizing the QR code ahead of a cancelled dialog would show here.
    for (int id : {layoutcmd::EditPhoto, layoutcmd::EditCaption, layoutcmd::EditQRCode}) e->Command(id);
    e->EditSharingCrop();
    e->ChooseBackgroundColor();
    EXPECT_FALSE(e->ImportBackground());
    EXPECT_FALSE(e->ImportOverlay());
    EXPECT_FALSE(e->ImportLogo());
    EXPECT_FALSE(e->DeleteBackground());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("background.jpg")));
    EXPECT_FALSE(e->Background().isNull());
    EXPECT_TRUE(e.s() == before);
    EXPECT_EQ(e->UndoCount(), steps);

    test::Profile pr;
    CGifCaption g;
    g.x = 5000;
    pr.s.gifCaptions = {g};
    // The GIF editor's caption edit likewise leaves its settings exactly as opened, with the
    // caption still at x 5000.
    GifLayoutEditor gif(pr.s, GifLayoutMode::Burst);
    gif.Open();
    const CPhotoboothSettings opened = gif.settings();
    gif.Selection().add(0);
    gif.Command(layoutcmd::EditCaption);
    EXPECT_TRUE(gif.settings() == opened);
}
