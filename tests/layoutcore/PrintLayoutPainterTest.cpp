// The print layout painter, rendered offscreen and checked at chosen pixels.
#include "editor/layoutcore/PrintLayoutPainter.h"
#include "editor/model/PhotoboothSettings.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Holds everything one render reads. paint hands the painter pointers to these members, so they
// outlive the call, and afterwards the tests read measures to see what the painter recorded.
struct Scene {
    CPhotoboothSettings s;
    CSelectedItems photos, captions, qrcodes;
    QImage background, overlay;
    QHash<QString, QImage> images;
    bool showEffects = false, showCrop = false;
    PrintLayoutMeasures measures;

    // The canvas is made exactly print-size, 600 by 400. In these tests, layout coordinates map
    // straight to pixels: a 300-wide background centred on 600 starts at x 150.
    Scene() { s.printSize = {600, 400}; }
    QImage paint() {
        QImage canvas(int(s.printSize.w), int(s.printSize.h), QImage::Format_RGB32);
        SetLayoutDpi(canvas);
        PrintLayoutScene scene;
        scene.settings = &s;
        scene.photos = &photos;
        scene.captions = &captions;
        scene.qrcodes = &qrcodes;
        scene.background = &background;
        scene.overlay = &overlay;
        scene.images = &images;
        scene.showEffects = showEffects;
        scene.showSharingCrop = showCrop;
        PaintPrintLayout(canvas, scene, &measures);
        return canvas;
    }
};

CPhoto slot(double x, double y, double w, double h, int number) {
    CPhoto p;
    p.x = x, p.y = y, p.w = w, p.h = h, p.number = number;
    return p;
}

// Compares colours without the alpha byte, since pixel() on these images also reports alpha.
QRgb rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

}  // namespace

// PhotoSlotColor takes a zero-based index, hence photo - 1. Photo 9 repeats photo 1's colours.
// Each dimmed channel is half the normal one, e.g. 200 becomes 100.
TEST(PrintLayoutPainter, SlotColoursRepeatEveryEightPhotos) {
    struct Case {
        int photo;  // shown number
        QColor normal, dimmed;
    } cases[] = {
        {1, {100, 200, 100}, {50, 100, 50}},   {2, {200, 100, 100}, {100, 50, 50}},
        {3, {200, 200, 100}, {100, 100, 50}},  {4, {100, 100, 200}, {50, 50, 100}},
        {7, {200, 200, 200}, {100, 100, 100}}, {8, {100, 100, 100}, {50, 50, 50}},
        {9, {100, 200, 100}, {50, 100, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhotoSlotColor(c.photo - 1, false), c.normal) << c.photo;
        EXPECT_EQ(PhotoSlotColor(c.photo - 1, true), c.dimmed) << c.photo;
    }
}

// The page colour {0, 0, 1, 1} gives pure blue, 0x0000FF. Slots are placed by their centre:
// slot(300, 200, 100, 100) covers x 250..349 and y 150..249, and the second covers x 270..369. The
// QR code at 500, 300 with side 80 spans x 460..539, so x 460 lies on its left edge.
TEST(PrintLayoutPainter, BackgroundSlotsOverlayAndQRCodesInOrder) {
    Scene sc;
    sc.s.printBackgroundColor = {0, 0, 1, 1};
    sc.background = QImage(300, 400, QImage::Format_RGB32);
    sc.background.fill(QColor(10, 20, 30));  // centred: x 150..449
    sc.overlay = QImage(600, 400, QImage::Format_ARGB32);
    sc.overlay.fill(Qt::transparent);
    for (int y = 0; y < 400; ++y) sc.overlay.setPixelColor(590, y, QColor(255, 0, 255));  // over everything
    sc.s.print_layout = {slot(300, 200, 100, 100, 0), slot(320, 200, 100, 100, 1)};
    CQRCode q;
    q.x = 500, q.y = 300, q.w = q.h = 80;
    sc.s.print_QR_codes = {q};
    const QImage img = sc.paint();
    EXPECT_EQ(rgb(img, 20, 20), 0x0000FFu);                         // page colour
    EXPECT_EQ(rgb(img, 160, 20), qRgb(10, 20, 30) & 0xFFFFFF);      // background, centred
    EXPECT_EQ(rgb(img, 255, 160), qRgb(100, 200, 100) & 0xFFFFFF);  // photo 1 left of photo 2
    EXPECT_EQ(rgb(img, 365, 160), qRgb(200, 100, 100) & 0xFFFFFF);  // photo 2 on top
    EXPECT_EQ(rgb(img, 590, 100), qRgb(255, 0, 255) & 0xFFFFFF);    // overlay above the page
    EXPECT_EQ(rgb(img, 470, 280), qRgb(200, 200, 200) & 0xFFFFFF);  // QR placeholder grey
    EXPECT_EQ(rgb(img, 460, 300), 0u);                              // its black outline
}

// Selecting index 1 picks the second slot. The first is then drawn dimmed, (100, 200, 100) halved
// to (50, 100, 50). The second spans x 350..549 and y 100..299, so its top-left corner handle sits
// at 350, 100.
TEST(PrintLayoutPainter, SelectionDimsTheOtherSlotsAndDrawsHandles) {
    Scene sc;
    sc.s.print_layout = {slot(150, 200, 200, 200, 0), slot(450, 200, 200, 200, 1)};
    sc.photos.add(1);
    const QImage img = sc.paint();
    EXPECT_EQ(rgb(img, 70, 120), qRgb(50, 100, 50) & 0xFFFFFF);     // photo 1 dimmed
    EXPECT_EQ(rgb(img, 370, 180), qRgb(200, 100, 100) & 0xFFFFFF);  // photo 2 full colour
    EXPECT_EQ(rgb(img, 350, 100), 0xFFFFFFu);                       // white corner handle centre
    EXPECT_EQ(rgb(img, 450 + 75, 200), 0xFFFFFFu);                  // rotation handle centre
    // Two selected: no handles.
    sc.photos.add(0);
    const QImage two = sc.paint();
    EXPECT_NE(rgb(two, 450 + 75, 200), 0xFFFFFFu);
}

// A slot of width 0 must leave the page untouched. The column x 300 is sampled every 7 pixels from
// 80 to 319.
TEST(PrintLayoutPainter, SlotWithoutSizeDrawsNothing) {
    Scene sc;
    sc.s.printBackgroundColor = {1, 1, 1, 1};
    sc.s.print_layout = {slot(300, 200, 0, 200, 0)};
    const QImage img = sc.paint();
    for (int y = 80; y < 320; y += 7) ASSERT_EQ(rgb(img, 300, y), 0xFFFFFFu) << y;
}

// Shade alpha 0x80 = 128 over white gives red (0x50·128 + 255·127) / 255 ≈ 167 and green 0·128 +
// 255·127 / 255 = 127. The centre pixel 300, 200, inside the crop, stays white.
TEST(PrintLayoutPainter, SharingCropShadeOutsideTheRectangle) {
    Scene sc;
    sc.s.printBackgroundColor = {1, 1, 1, 1};
    sc.s.printCropWhenSharing = true;
    sc.s.printCropWhenSharingRect = CGRect(100, 100, 400, 200);
    sc.showCrop = true;
    const QImage img = sc.paint();
    // Half-transparent dark red 80500000 over white.
    const QColor shade = QColor(rgb(img, 20, 20));
    EXPECT_NEAR(shade.red(), (0x50 * 128 + 255 * 127) / 255, 2);
    EXPECT_NEAR(shade.green(), 127, 2);
    EXPECT_EQ(rgb(img, 300, 200), 0xFFFFFFu);
    // Turning cropping off removes the shade even though showCrop is still set.
    sc.s.printCropWhenSharing = false;
    EXPECT_EQ(rgb(sc.paint(), 20, 20), 0xFFFFFFu);
}

// The painter measures captions into measures while leaving the settings unchanged. The copy taken
// before painting must still compare equal afterwards, even with an unknown font family and an
// alpha of 5.
TEST(PrintLayoutPainter, CaptionsAreMeasuredWithoutTouchingTheSettings) {
    Scene sc;
    sc.s.printBackgroundColor = {1, 1, 1, 1};
    CCaption c;
    c.text = QStringLiteral("MMMM");
    c.x = 300, c.y = 100, c.size = 7, c.pointSize = 40;
    c.alignment = QStringLiteral("right");
    c.red = 1, c.alpha = 5;  // an alpha above 1 stays opaque
    c.fontName = QStringLiteral("No Such Font Family");
    sc.s.print_captions = {c};
    const CPhotoboothSettings before = sc.s;
    const QImage img = sc.paint();
    EXPECT_TRUE(sc.s == before);
    // The measured size of caption 0 ends up above its pointSize of 40.
    ASSERT_TRUE(sc.measures.captionSizes.contains(0));
    EXPECT_GT(sc.measures.captionSizes[0], 40);
    const CaptionBox box = sc.measures.captionBoxes[0];
    // For right alignment the box x equals the anchor 300. The red text is then searched for only
    // in the box's width to the left of it.
    EXPECT_EQ(box.x, 300);
    EXPECT_GT(box.w, 80);
    // Right aligned: the text lies left of the anchor, in opaque red.
    bool red = false;
    for (int x = 300 - int(box.w); x < 300 && !red; ++x)
        for (int y = 100; y < 100 + int(box.h) && !red; ++y) red = rgb(img, x, y) == 0xFF0000u;
    EXPECT_TRUE(red);
    // The column just right of the anchor, x 310, must stay white for the box's whole height.
    for (int y = 100; y < 100 + int(box.h); ++y) ASSERT_EQ(rgb(img, 310, y), 0xFFFFFFu);
}

// A default photo yields an empty note. Each enabled effect then adds one line, in the fixed order
// the expected string shows. Blur and motion blur carry numbers the test does not set. Colorize
// turns 1, 0.5, 0 into bytes 255, 128, 0.
TEST(PrintLayoutPainter, EffectNotesListTheEffectsInOrder) {
    CPhoto p;
    EXPECT_EQ(PhotoEffectNote(p), "");
    p.original = p.crop = true;
    p.alpha = 0.5;
    p.blendMode = QStringLiteral("multiply");
    p.blur = true;
    p.motionBlur = true;
    p.saturation = 2;
    p.colorize = true;
    p.red = 1, p.green = 0.5, p.blue = 0;
    p.filter = 3;
    p.mirror = true;
    EXPECT_EQ(PhotoEffectNote(p),
              "original, cropped\nopacity=0.5\nblend: multiply\nblur=10\nmotion blur r=20, "
              "a=0\nsaturation=2\ncolorize (255,128,0)\nfilter3\nmirror\n");
}

// 0.5 maps to 128, so 127.5 rounds up. Values above 1 clamp to 255, negatives clamp to 0, and NaN
// also gives 0.
TEST(PrintLayoutPainter, ColourBytesAreLimited) {
    EXPECT_EQ(ColorByte(1.0), 255);
    EXPECT_EQ(ColorByte(0.5), 128);
    EXPECT_EQ(ColorByte(3.0), 255);
    EXPECT_EQ(ColorByte(-1.0), 0);
    EXPECT_EQ(ColorByte(std::nan("")), 0);
}
