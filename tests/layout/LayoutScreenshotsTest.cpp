// Renders the layout editors and their dialogs to PNG files in the folder named by
// TAMSEL_SCREENSHOT_DIR (for review); without it every window is still built and grabbed.
#include "editor/layout/AnimationDialogs.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/GifLayoutDialog.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/layout/PrintLayoutDialog.h"
#include "editor/layout/SlideshowCustomDialog.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;

namespace {
// Sizes the widget to the given size or, when size is left invalid by default, to its own size
// hint. It then shows the widget so the grab renders it laid out, and fails the test under the
// given name if the grab yields a null image.
void shoot(QWidget& w, const char* name, QSize size = {}) {
    if (size.isValid()) w.resize(size);
    else w.adjustSize();
    w.show();
    const QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name;
    // The file is written only when the variable is set and non-empty; mkpath makes the folder and
    // any missing parents, and a failed save counts as a test failure.
    const QString dir = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png"))));
    }
    w.hide();
}

// Builds one print layout shared by several dialogs: an 1800 x 1200 page with four 360 x 480 slots
// in a row centred at x 300, 700, 1100 and 1500, the last turned 8 degrees. It adds one centred
// caption and one 200 x 200 QR code, and switches on cropping when sharing.
CPhotoboothSettings sampleLayout() {
    CPhotoboothSettings s;
    s.printSize = {1800, 1200};
    for (int i = 0; i < 4; ++i) {
        CPhoto p;
        p.number = i;
        p.x = 300 + 400 * i, p.y = 500, p.w = 360, p.h = 480, p.angle = i == 3 ? 8 : 0;
        s.print_layout.append(p);
    }
    CCaption c;
    c.text = QStringLiteral("Anna & Ben, June 2026");
    c.x = 900, c.y = 950, c.pointSize = 48, c.alignment = QStringLiteral("center");
    s.print_captions = {c};
    CQRCode q;
    q.x = 1650, q.y = 1050, q.w = q.h = 200;
    s.print_QR_codes = {q};
    s.printCropWhenSharing = true;
    return s;
}
}  // namespace

TEST(LayoutScreenshots, EditorsAndDialogs) {
    PrintLayoutDialog print(nullptr, sampleLayout());
    // Clearing the window state before shoot lets the size given to shoot decide the grabbed size,
    // rather than a maximised or full-screen state.
    print.setWindowState(Qt::WindowNoState);
    // Choosing slot 1 makes the shot show the editor with a slot selected.
    print.editor().Photos().add(1);
    shoot(print, "print_layout_editor", {1400, 800});

    // The temporary folder gives the GIF settings a settings path in an existing, empty folder,
    // which is removed when the test ends.
    QTemporaryDir dir;
    CPhotoboothSettings gif;
    gif.settingsPath = dir.filePath("settings.xml");
    gif.screenFolder = QStringLiteral(".");
    gif.gifFramesToCapture = 4;
    CGifCaption gc;
    gc.text = QStringLiteral("Summer party");
    gc.x = 40, gc.y = 20, gc.pointSize = 30, gc.red = 1;
    gif.gifCaptions = {gc};
    GifLayoutDialog gifDlg(nullptr, gif, GifLayoutMode::Burst);
    gifDlg.setWindowState(Qt::WindowNoState);
    shoot(gifDlg, "gif_layout_editor", {1300, 720});

    CEditCaptionDlg caption(nullptr, sampleLayout().print_captions[0]);
    shoot(caption, "edit_caption");
    CEditGifCaptionDlg gifCaption(nullptr, gc);
    shoot(gifCaption, "edit_gif_caption");
    CPhotoPosEffectsDialog photo(nullptr, sampleLayout().print_layout[0]);
    shoot(photo, "photo_position_effects");
    CPhotoCropDlg crop(nullptr, CPhoto());
    shoot(crop, "photo_crop");
    CSharingCropDialog sharing(nullptr, CGRect(50, 50, 1700, 1100), 1800, 1200);
    shoot(sharing, "sharing_crop");
    CEditQRCodeDialog qr(nullptr, sampleLayout().print_QR_codes[0]);
    shoot(qr, "edit_qr_code");

    // Layer 0 is a photo layer with one fade from opacity 0, and layer 1 a text layer; the two
    // layer dialogs below are opened on these indices.
    CPhotoboothSettings slides;
    CAnimationLayer text;
    text.photo = 0;
    text.text = QStringLiteral("Date: {date}");
    CAnimationInstruction fade;
    fade.opacity = true, fade.startOpacity = 0;
    CAnimationLayer photoLayer;
    photoLayer.animations = {fade};
    slides.slideshowCustomLayout.layers = {photoLayer, text};
    CSlideshowCustomSettingsDialog custom(nullptr, slides);
    shoot(custom, "slideshow_custom_settings");
    CPhotoAnimationLayerDialog photoLayerDlg(nullptr, slides, 0);
    shoot(photoLayerDlg, "photo_animation_layer");
    CTextAnimationLayerDialog textLayerDlg(nullptr, slides, 1);
    shoot(textLayerDlg, "text_animation_layer");
    CEditAnimationDialog anim(nullptr, fade);
    shoot(anim, "edit_animation");
}
