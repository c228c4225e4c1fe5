// The caption, photo, crop, QR code, slideshow layer and animation dialogs offscreen: round
// trips, range checks and their messages.
#include "common/ui/MessageBox.h"
#include "editor/layout/AnimationDialogs.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/layout/PhotoDialogs.h"
#include "editor/layout/SlideshowCustomDialog.h"
#include "editor/layoutcore/LayoutCommon.h"
#include "editor/shared/ColumnWidths.h"
#include "editor/shared/EditorGlobals.h"
#include "editor/shared/EditorUi.h"
#include "tests/layout/ModalAnswer.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {
using tamsel::test::ModalAnswer;
// Accepts the dialog and returns its result, so a modal hook can answer as if OK were pressed. If
// the dialog's own checks refuse the accept, the returned result is not Accepted.
int acceptAs(QDialog& d) {
    d.accept();
    return d.result();
}
}  // namespace

TEST(CaptionDialog, SampleTextRules) {
    // Empty or whitespace-only text gives the bare sample. Other text is trimmed of trailing
    // spaces and appended after "Sample text: ".
    EXPECT_EQ(CaptionSampleText(""), "Sample text");
    EXPECT_EQ(CaptionSampleText("   "), "Sample text");
    EXPECT_EQ(CaptionSampleText("Hi  "), "Sample text: Hi");
    EXPECT_EQ(CaptionSampleText("Eight ch"), "Eight ch");
}

TEST(CaptionDialog, FontListAndChoice) {
    const QStringList families = CaptionFontFamilies();
    // The installed list has no '@' entries and no duplicates; the QSet size equals the list size
    // only if every name is unique.
    ASSERT_FALSE(families.isEmpty());
    for (const QString& f : families) EXPECT_FALSE(f.startsWith('@'));
    EXPECT_EQ(QSet<QString>(families.begin(), families.end()).size(), families.size());
    // The match is case-insensitive. A missing name falls back to Arial at index 1, then to entry
    // 0 when Arial is absent, and to -1 for an empty list.
    EXPECT_EQ(ChooseFontEntry({"Arial", "Courier"}, "courier"), 1);
    EXPECT_EQ(ChooseFontEntry({"Beta", "Arial"}, "Missing"), 1);
    EXPECT_EQ(ChooseFontEntry({"Beta", "Gamma"}, "Missing"), 0);
    EXPECT_EQ(ChooseFontEntry({}, "Missing"), -1);

    // Every family installed here is listed under its own name, whatever makers ship it.
    for (const QString& reported : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(reported) || reported.startsWith('@')) continue;
        // section(" [", 0, 0) cuts a trailing maker mark, so "C059 [URW ]" is looked up as "C059".
        const QString family = reported.section(" [", 0, 0);
        EXPECT_TRUE(families.contains(family)) << reported.toStdString();
    }
}

// Each case gives the families as reported and the expected list. The maker mark after " [" is
// dropped, names that become equal merge into one, '@' names are left out, and the rest is sorted
// without regard to case ("Alpha", "beta", "Gamma").
TEST(CaptionDialog, FontListNamesEachFamilyOnceWithoutItsMaker) {
    struct Case {
        QStringList reported, listed;
    } cases[] = {
        {{"C059 [UKWN]", "C059 [URW ]", "Arial"}, {"Arial", "C059"}},
        {{"Nimbus Sans [URW ]", "Nimbus Sans [UKWN]", "Nimbus Sans [urw]", "DejaVu Sans"},
         {"DejaVu Sans", "Nimbus Sans"}},
        {{"Serif", "Serif [Maker]", "@Serif", "@Gothic [Maker]"}, {"Serif"}},
        {{"beta", "Alpha", "Gamma [G]"}, {"Alpha", "beta", "Gamma"}},
        {{"Odd]", "[Bracket] Sans"}, {"[Bracket] Sans", "Odd]"}},  // not a maker's mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionFontFamilies(c.reported), c.listed) << c.reported.join(", ").toStdString();
}

// The stored font name is kept exactly (case, or a font this computer lacks) unless the operator
// picks another entry; the list shows the stored name's entry.
TEST(CaptionDialog, FontNameChangesOnlyWhenAnotherFontIsPicked) {
    const QStringList families = CaptionFontFamilies();
    ASSERT_GE(families.size(), 2);
    const QString first = families.front(), second = families[1];
    // The fallback is whatever entry ChooseFontEntry picks for a name that is not installed.
    const QString fallback = families[ChooseFontEntry(families, "No Such Family")];
    // Each case is run twice, once through the GIF caption dialog and once through the text layer
    // dialog, since both share the same font list rules.
    struct Case {
        QString stored;
        QString opened;  // the entry selected on opening
        QString pick;    // empty: the operator leaves the list alone
        QString shown;   // the sample's family
        QString kept;
    } cases[] = {
        {first.toLower(), first, "", first, first.toLower()},
        {first.toUpper(), first, "", first, first.toUpper()},
        {"No Such Family", fallback, "", fallback, "No Such Family"},
        {first, first, second, second, second},
        {"No Such Family", fallback, second, second, second},
    };
    for (const Case& c : cases) {
        const std::string what = c.stored.toStdString() + " / " + c.pick.toStdString();
        CGifCaption caption;
        caption.fontName = c.stored;
        CEditGifCaptionDlg captionDlg(nullptr, caption);
        CPhotoboothSettings s;
        CAnimationLayer l;
        l.photo = 0;
        l.text = QStringLiteral("x");
        l.fontName = c.stored;
        s.slideshowCustomLayout.layers = {l};
        CTextAnimationLayerDialog layerDlg(nullptr, s, 0);
        // Both font lists are checked for the opening entry. The pick is applied to each list only
        // when the case names one.
        for (QComboBox* list : {captionDlg.font, layerDlg.font}) {
            EXPECT_EQ(list->currentText(), c.opened) << what;
            if (!c.pick.isEmpty()) list->setCurrentText(c.pick);
        }
        captionDlg.accept();
        layerDlg.accept();
        ASSERT_EQ(captionDlg.result(), QDialog::Accepted);
        ASSERT_EQ(layerDlg.result(), QDialog::Accepted);
        EXPECT_EQ(captionDlg.gifCaption().fontName, c.kept) << what;
        EXPECT_EQ(layerDlg.settings().slideshowCustomLayout.layers[0].fontName, c.kept) << what;
        // The sample always uses the listed family, even when the stored name differs from it in
        // case or is not installed.
        EXPECT_EQ(captionDlg.sample->font().family(), c.shown) << what;
    }
}

TEST(CaptionDialog, RoundTripKeepsEveryFieldAndTakesTheOpacity) {
    CCaption c;
    c.text = QStringLiteral("Welcome");
    c.x = 12, c.y = 34, c.size = 77, c.pointSize = 22, c.angle = 12.5;
    c.alignment = QStringLiteral("right");
    c.red = 0.2, c.green = 0.4, c.blue = 0.6, c.alpha = 0.5;
    c.fontName = CaptionFontFamilies().front();
    CEditCaptionDlg dlg(nullptr, c);
    EXPECT_EQ(dlg.windowTitle(), "Edit Caption");
    EXPECT_EQ(dlg.sample->text(), "Sample text: Welcome");
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // With no edits, accept returns a caption equal in every field to the one passed in.
    EXPECT_TRUE(dlg.caption().IsEqual(c));

    // The colour dialog is answered with pure red. The red component comes back as 1.0, and the
    // opacity box's 0.8 becomes alpha.
    SetColorDialogHook([](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); });
    CEditCaptionDlg second(nullptr, c);
    second.chooseColor();
    second.opacity->setText("0.8");
    second.accept();
    SetColorDialogHook({});
    EXPECT_EQ(second.caption().red, 1.0);
    EXPECT_EQ(second.caption().alpha, 0.8);
}

TEST(CaptionDialog, RangeChecksKeepTheDialogOpen) {
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"left", "10001", "Please enter an integer between 0 and 10000."},
        {"pointSize", "4", "Please enter an integer between 5 and 500."},
        {"opacity", "0.05", "Please enter a number between 0.1 and 1."},
        {"angle", "abc", "Please enter a number."},
    };
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        CEditCaptionDlg dlg(nullptr, CCaption());
        // The field is found by object name, so each case's field string must match the object
        // name of a line edit in the dialog.
        dlg.findChild<QLineEdit*>(QLatin1String(c.field))->setText(QLatin1String(c.value));
        dlg.accept();
        // Each bad value keeps the dialog open and shows exactly one message, the one named for
        // its field.
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.field;
        EXPECT_EQ(boxes.texts(), QStringList({QLatin1String(c.message)})) << c.field;
    }
}

// A field without a range takes every value of its type and refuses only what is none.
TEST(CaptionDialog, FieldsWithoutARangeTakeEveryValueOfTheirType) {
    struct Case {
        const char* value;
        const char* message;  // empty: taken
    } doubles[] = {{"-1.5e308", ""}, {"1.7e308", ""}, {"1e309", "Please enter a number."}},
      integers[] = {{"-2147483648", ""}, {"2147483647", ""}, {"2147483648", "Please enter an integer."}};
    for (const Case& c : doubles) {
        ScriptedMessageBoxes boxes;
        CEditCaptionDlg dlg(nullptr, CCaption());
        dlg.angle->setText(QLatin1String(c.value));
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, !*c.message) << c.value;
        EXPECT_EQ(boxes.texts().join(QString()), QLatin1String(c.message)) << c.value;
        if (!*c.message) {
            EXPECT_EQ(dlg.caption().angle, QByteArray(c.value).toDouble()) << c.value;
        }
    }
    for (const Case& c : integers) {
        ScriptedMessageBoxes boxes;
        // The sharing crop dialog's left border is the integer field used for the unbounded
        // integer cases.
        CSharingCropDialog dlg(nullptr, CGRect(50, 50, 1700, 1100), 1800, 1200);
        dlg.left->setText(QLatin1String(c.value));
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, !*c.message) << c.value;
        EXPECT_EQ(boxes.texts().join(QString()), QLatin1String(c.message)) << c.value;
    }
}

namespace {
// A dialog's colour button: the colour dialog starts from the value's colour; Cancel changes
// nothing; OK takes the chosen colour into the value and the swatch.
template <typename Dialog, typename Colour>
void checkColorButton(Dialog& dlg, Colour colour) {
    // An empty answer acts as Cancel on the colour dialog. asked records the colour the dialog was
    // opened with.
    std::optional<QColor> answer;
    QColor asked;
    SetColorDialogHook([&](const QColor& from) {
        asked = from;
        return answer;
    });
    const QColor before = colour();
    // The swatch is 48 x 20. Its top-left pixel shows the starting colour, and after the choice
    // its bottom-right pixel (47, 19) shows red.
    EXPECT_EQ(dlg.swatch->size(), QSize(48, 20));
    EXPECT_EQ(dlg.swatch->pixmap().toImage().pixelColor(0, 0), before);
    dlg.chooseColor();
    EXPECT_EQ(asked, before);
    // The first call is cancelled, because answer is still empty, so the value keeps its colour.
    EXPECT_EQ(colour(), before);
    answer = QColor(255, 0, 0);
    dlg.chooseColor();
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    EXPECT_EQ(dlg.swatch->pixmap().toImage().pixelColor(47, 19), QColor(255, 0, 0));
    SetColorDialogHook({});
}
}  // namespace

TEST(LayoutDialogs, ColorButtonsStartFromTheColourAndShowTheChoice) {
    CCaption caption;
    caption.red = 0.2, caption.green = 0.4, caption.blue = 0.6;
    CEditCaptionDlg captionDlg(nullptr, caption);
    // Each colour lambda reads the dialog's current value, so it sees the changes chooseColor
    // makes.
    checkColorButton(captionDlg, [&] {
        const CCaption& c = captionDlg.caption();
        return ToQColor(c.red, c.green, c.blue);
    });
    CPhoto photo;
    photo.red = 0.5, photo.green = 0.25, photo.blue = 1;
    CPhotoPosEffectsDialog photoDlg(nullptr, photo);
    checkColorButton(photoDlg, [&] {
        const CPhoto& p = photoDlg.photo();
        return ToQColor(p.red, p.green, p.blue);
    });
    CPhotoboothSettings s;
    CAnimationLayer l;
    l.text = QStringLiteral("x");
    l.red = 0.1, l.green = 0.9, l.blue = 0.3;
    s.slideshowCustomLayout.layers = {l};
    CTextAnimationLayerDialog layerDlg(nullptr, s, 0);
    checkColorButton(layerDlg, [&] {
        const CAnimationLayer& a = layerDlg.settings().slideshowCustomLayout.layers[0];
        return ToQColor(a.red, a.green, a.blue);
    });
}

TEST(CaptionDialog, GifCaptionSectionsAndMissingFont) {
    CGifCaption c;
    c.fontName = QStringLiteral("No Such Family");
    CEditGifCaptionDlg dlg(nullptr, c);
    EXPECT_EQ(dlg.windowTitle(), "Edit GIF Caption");
    // A caption with none of the intro, body or outro sections checked is still accepted.
    dlg.intro->setChecked(false);
    dlg.body->setChecked(false);
    dlg.outro->setChecked(false);
    dlg.accept();
    const CGifCaption& out = dlg.gifCaption();
    EXPECT_FALSE(out.intro || out.body || out.outro);
    EXPECT_EQ(out.fontName, "No Such Family");  // a device may have it
}

TEST(PhotoDialogs, CropTextAndCornerPositions) {
    CPhoto p;
    // An uncropped photo is described as "Not cropped". A cropped one lists its percentages as
    // given.
    EXPECT_EQ(CropDescription(p), "Not cropped");
    p.crop = true;
    p.cropX = 10, p.cropY = 12.5, p.cropW = 80, p.cropH = 75;
    EXPECT_EQ(CropDescription(p), "x=10%, y=12.5%, w=80%, h=75%");
    struct Case {
        double angle;
        QPointF corner;
    } cases[] = {{0, {400, 350}}, {90, {550, 300}}, {30, {438.397, 306.699}}};
    for (const Case& c : cases) {
        // The corner is the centre plus (-w/2, -h/2) turned by the angle. With centre (500, 400)
        // and size 200 x 100: at 0 degrees it is (400, 350); at 90 degrees (-100, -50) turns to
        // (50, -100), giving (550, 300); at 30 degrees it gives (438.397, 306.699).
        const QPointF corner = CentreToTopLeft(500, 400, 200, 100, c.angle);
        EXPECT_NEAR(corner.x(), c.corner.x(), 1e-9) << c.angle;
        EXPECT_NEAR(corner.y(), c.corner.y(), 1e-9) << c.angle;
        const QPointF back = TopLeftToCentre(corner.x(), corner.y(), 200, 100, c.angle);
        // The round trip is checked to 0.002 because the 30-degree corner was written to three
        // decimals.
        EXPECT_NEAR(back.x(), 500, 0.002);
        EXPECT_NEAR(back.y(), 400, 0.002);
    }
}

TEST(PhotoDialogs, PositionDialogShowsCornersAndGivesCentresBack) {
    CPhoto p;
    p.x = 500, p.y = 400, p.w = 200, p.h = 100;
    // With the global TopLeftPhotoPos set, the dialog shows the top-left corner (400, 350) and
    // hides the suffix. It labels x as a left offset.
    TopLeftPhotoPos = true;
    CPhotoPosEffectsDialog dlg(nullptr, p);
    EXPECT_EQ(dlg.windowTitle(), "Photo Position and Effects");
    EXPECT_TRUE(dlg.suffix->isHidden());
    EXPECT_EQ(dlg.x->text(), "400");
    EXPECT_EQ(dlg.y->text(), "350");
    EXPECT_EQ(dlg.xLabel->text(), "Left offset in pixels:");
    EXPECT_FALSE(dlg.blurRadius->isEnabled());
    // Checking blur enables the radius field and unchecking disables it again, so the photo ends
    // unchanged.
    dlg.blur->click();
    EXPECT_TRUE(dlg.blurRadius->isEnabled());
    dlg.blur->click();
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // On accept the shown corner is turned back into a centre, so the photo equals the input.
    EXPECT_TRUE(dlg.photo() == p);

    p.name = QStringLiteral("logo.png");
    TopLeftPhotoPos = false;
    // A photo named logo.png gets the logo title. With TopLeftPhotoPos off, x shows the centre,
    // 500.
    CPhotoPosEffectsDialog logo(nullptr, p);
    EXPECT_EQ(logo.windowTitle(), "Logo Position and Effects");
    EXPECT_FALSE(logo.suffix->isHidden());
    EXPECT_EQ(logo.x->text(), "500");
    // TopLeftPhotoPos is a global, so it is restored for the tests that follow.
    TopLeftPhotoPos = true;
}

TEST(PhotoDialogs, CropDialogChecksAndFeedsThePhotoDialog) {
    ScriptedMessageBoxes boxes;
    CPhoto p;
    CPhotoCropDlg crop(nullptr, p);
    // The crop fields stay disabled until the crop box is checked.
    EXPECT_FALSE(crop.left->isEnabled());
    crop.crop->click();
    EXPECT_TRUE(crop.left->isEnabled());
    crop.width->setText("0");
    crop.accept();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter a number between 1 and 100."}));
    crop.width->setText("80");
    // With a width of 80, a left of 100 is out of the 0 to 99 range.
    crop.left->setText("100");
    crop.accept();
    EXPECT_EQ(boxes.texts().last(), "Please enter a number between 0 and 99.");

    TopLeftPhotoPos = false;
    // The photo dialog's editCrop runs the crop dialog modally. The answer below fills it in and
    // presses OK.
    CPhotoPosEffectsDialog dlg(nullptr, p);
    {
        ModalAnswer answer([](QDialog& d) {
            auto& c = dynamic_cast<CPhotoCropDlg&>(d);
            c.crop->setChecked(true);
            c.left->setText("10");
            c.top->setText("12.5");
            c.width->setText("80");
            c.height->setText("75");
            return acceptAs(c);
        });
        dlg.editCrop();
    }
    // The crop text is refreshed from the accepted crop before the photo dialog itself is
    // accepted.
    EXPECT_EQ(dlg.cropText->text(), "x=10%, y=12.5%, w=80%, h=75%");
    dlg.accept();
    EXPECT_TRUE(dlg.photo().crop);
    EXPECT_EQ(dlg.photo().cropY, 12.5);
    TopLeftPhotoPos = true;
}

TEST(PhotoDialogs, SharingCropFromBorders) {
    struct Case {
        int l, r, t, b;
        CGRect rect;
    } cases[] = {
        {0, 0, 0, 0, CGRect(0, 0, 1800, 1200)},
        {1799, 0, 0, 0, CGRect(1795, 0, 5, 1200)},
        {1000, 1000, 700, 700, CGRect(1000, 700, 2, 2)},
        {-5, 0, 2000, 0, CGRect(0, 1195, 1800, 5)},
    };
    // Each case traces the clamping of borders against an 1800 x 1200 image. A left border of 1799
    // leaves a 5-wide strip at x 1795. Borders that cross in the middle give a 2 x 2 rectangle at
    // (1000, 700). A negative left becomes 0, and a top of 2000 leaves a 5-high strip at y 1195.
    for (const Case& c : cases) EXPECT_EQ(SharingCropFromBorders(c.l, c.r, c.t, c.b, 1800, 1200), c.rect) << c.l;

    CSharingCropDialog dlg(nullptr, CGRect(50, 50, 1700, 1100), 1800, 1200);
    // The right border is 1800 - 50 - 1700 = 50. After left becomes 100, the width is 1800 - 100 -
    // 50 = 1650.
    EXPECT_EQ(dlg.right->text(), "50");
    dlg.left->setText("100");
    dlg.accept();
    EXPECT_EQ(dlg.rect(), CGRect(100, 50, 1650, 1100));
}

TEST(PhotoDialogs, QRCodeDialogSquaresTheCode) {
    CQRCode q;
    q.x = 10, q.y = 20, q.w = 100, q.h = 100;
    q.text = QStringLiteral("t");
    CEditQRCodeDialog dlg(nullptr, q);
    // One size field sets both sides of the code, so 300 gives a 300 x 300 code.
    dlg.size->setText("300");
    dlg.accept();
    EXPECT_EQ(dlg.code().w, 300);
    EXPECT_EQ(dlg.code().h, 300);
    ScriptedMessageBoxes boxes;
    CEditQRCodeDialog bad(nullptr, q);
    bad.x->setText("-1");
    bad.accept();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 0 and 10000."}));
}

// ---- Slideshow layers and animations -------------------------------------------------------

namespace {
CAnimationLayer photoLayer(int n) {
    CAnimationLayer l;
    l.photo = n;
    return l;
}
// A photo layer (photo 1) and a text layer.
CPhotoboothSettings photoAndTextLayers() {
    CPhotoboothSettings s;
    CAnimationLayer text;
    text.photo = 0;
    text.text = QStringLiteral("x");
    s.slideshowCustomLayout.layers = {photoLayer(1), text};
    return s;
}
// Reads the texts of column c in row order. Every row must have an item in that column.
QStringList column(QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
    return out;
}
}  // namespace

// A layer with photo > 0 is a photo layer. With photo 0, text makes it a text layer and a filename
// makes it an image layer. A layer with neither is reported as invalid.
TEST(SlideshowLayers, TypesAndDescriptions) {
    CAnimationLayer text;
    text.photo = 0;
    text.text = QStringLiteral("Date: {date}");
    CAnimationLayer file;
    file.photo = 0;
    file.filename = QStringLiteral("a.png");
    CAnimationLayer original = photoLayer(2);
    original.useProcessedPhoto = false;
    CAnimationLayer none;
    none.photo = 0;
    struct Case {
        CAnimationLayer layer;
        const char* type;
        const char* description;
    } cases[] = {
        {photoLayer(3), "Photo", "Displays processed photo #3"},
        {original, "Photo", "Displays original photo #2"},
        {file, "Photo", "Filename: a.png"},
        {text, "Text", "Value: Date: {date}"},
        {none, "?", "ERROR: invalid layer type"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnimationLayerType(c.layer), c.type);
        EXPECT_EQ(AnimationLayerDescription(c.layer), c.description);
    }
}

TEST(SlideshowLayers, ListOrderMovesAndChecks) {
    CPhotoboothSettings s;
    s.slideshowCustomLayout.layers = {photoLayer(1), photoLayer(2), photoLayer(3)};
    CSlideshowCustomSettingsDialog dlg(nullptr, s);
    // Rows list the layers from the last index to the first, so layer index 2 (photo 3) is row 0.
    EXPECT_EQ(column(dlg.layers, 0), QStringList({"3", "2", "1"}));
    EXPECT_EQ(column(dlg.layers, 3)[0], "Displays processed photo #3");
    dlg.SelectLayer(1);
    // Moving up raises the layer's index. Layer 1 becomes index 2, the top row, and stays
    // selected.
    dlg.Command(CSlideshowCustomSettingsDialog::MoveUpCmd);
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[2].photo, 2);
    EXPECT_EQ(dlg.SelectedLayer(), 2);
    // On the top row MoveUp changes nothing.
    dlg.Command(CSlideshowCustomSettingsDialog::MoveUpCmd);  // already on top
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[2].photo, 2);
    // MoveToBottom puts the layer at index 0 and keeps it selected. Delete then clears the
    // selection, and a second delete with nothing selected removes nothing.
    dlg.Command(CSlideshowCustomSettingsDialog::MoveToBottomCmd);
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].photo, 2);
    EXPECT_EQ(dlg.SelectedLayer(), 0);
    dlg.Command(CSlideshowCustomSettingsDialog::DeleteLayerCmd);
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers.size(), 2);
    EXPECT_EQ(dlg.SelectedLayer(), -1);
    dlg.Command(CSlideshowCustomSettingsDialog::DeleteLayerCmd);  // nothing selected
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers.size(), 2);

    // Equal layers: the upper row is selected.
    dlg.FillLayerList(photoLayer(9));
    EXPECT_EQ(dlg.SelectedLayer(), -1);
    CPhotoboothSettings twins;
    twins.slideshowCustomLayout.layers = {photoLayer(4), photoLayer(4)};
    CSlideshowCustomSettingsDialog two(nullptr, twins);
    // With two equal layers, index 1 is chosen because it is shown in the upper row.
    two.FillLayerList(photoLayer(4));
    EXPECT_EQ(two.SelectedLayer(), 1);

    ScriptedMessageBoxes boxes;
    // 15.9 is refused by its integer part 15. 4096.5 passes as 4096, and the duration of 601 is
    // refused next.
    dlg.width->setText("15.9");
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 16 and 4096."}));
    dlg.width->setText("4096.5");
    dlg.duration->setText("601");
    dlg.accept();
    EXPECT_EQ(boxes.texts().last(), "Please enter an integer between 1 and 600.");
    // The width's full 4096.5 is already in the settings, even though the later duration check
    // kept the dialog open.
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.w, 4096.5);
}

TEST(SlideshowLayers, AddedLayersOnlyOnOkAndEditRefillsEitherWay) {
    CPhotoboothSettings s;
    CSlideshowCustomSettingsDialog dlg(nullptr, s);
    {
        ModalAnswer cancel([](QDialog&) { return int(QDialog::Rejected); });
        // false adds a photo layer and true a text layer. When the layer dialog is cancelled,
        // neither is added.
        dlg.AddLayer(false);
        dlg.AddLayer(true);
    }
    EXPECT_TRUE(dlg.settings().slideshowCustomLayout.layers.isEmpty());
    {
        ModalAnswer ok([](QDialog& d) {
            EXPECT_NE(dynamic_cast<CTextAnimationLayerDialog*>(&d), nullptr);
            return acceptAs(d);
        });
        dlg.AddLayer(true);
    }
    ASSERT_EQ(dlg.settings().slideshowCustomLayout.layers.size(), 1);
    // A new text layer starts with the text "Date: {date}" and is selected as index 0.
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].text, "Date: {date}");
    EXPECT_EQ(dlg.SelectedLayer(), 0);
    {
        ModalAnswer ok([](QDialog& d) { return acceptAs(d); });
        // Insert below with OK adds a photo layer for photo 1 at index 0, under the text layer,
        // and selects it.
        dlg.Command(CSlideshowCustomSettingsDialog::InsertBelowCmd);
    }
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].photo, 1);
    EXPECT_EQ(dlg.SelectedLayer(), 0);
    {
        ModalAnswer cancel([](QDialog& d) {
            EXPECT_NE(dynamic_cast<CPhotoAnimationLayerDialog*>(&d), nullptr);
            return int(QDialog::Rejected);
        });
        // Editing a photo layer opens the photo layer dialog. Cancelling it keeps the selection.
        dlg.Command(CSlideshowCustomSettingsDialog::EditLayerCmd);
    }
    EXPECT_EQ(dlg.SelectedLayer(), 0);
}

// The lists' columns take their shares of the list's width less 4 pixels, however narrow a
// share is (a time column of 12 % is narrower than the header's own minimum in many fonts),
// and keep them when the dialog is resized.
TEST(SlideshowLayers, ListColumnsTakeTheirSharesOfTheWidth) {
    const CPhotoboothSettings s = photoAndTextLayers();
    CSlideshowCustomSettingsDialog layers(nullptr, s);
    CPhotoAnimationLayerDialog photo(nullptr, s, 0);
    CTextAnimationLayerDialog textLayer(nullptr, s, 1);
    struct Case {
        const char* dialog;
        QDialog* dlg;
        QTableWidget* list;
        QList<int> percents;
    } cases[] = {
        {"custom layers", &layers, layers.layers, {8, 10, 15, 67}},
        {"photo layer", &photo, photo.animations, {12, 12, 68}},
        {"text layer", &textLayer, textLayer.animations, {12, 12, 68}},
    };
    // The shared helper checks the column shares at more than one dialog size for each list.
    for (const Case& c : cases)
        test::expectColumnSharesAtSizes(c.dlg, c.list, c.list->horizontalHeader(), c.percents, c.dialog);

    // A list so narrow that its shares fall below the header's own minimum section size.
    QHeaderView* header = layers.layers->horizontalHeader();
    // A value of -1 resets the header's minimum section size to the style's default.
    header->setMinimumSectionSize(-1);
    const int minimum = header->minimumSectionSize();
    // The width is chosen so that 8 % of the full width equals the minimum. Taking 4 pixels off
    // first puts the share under it: a minimum of 20 gives a width of 250 and a section of 246 * 8
    // / 100 = 19.
    const int width = minimum * 100 / 8;
    SizeColumnsByPercent(header, width, {8, 10, 15, 67});
    EXPECT_LT(header->sectionSize(0), minimum);
    EXPECT_EQ(header->sectionSize(0), (width - 4) * 8 / 100);
    EXPECT_EQ(header->sectionSize(3), (width - 4) * 67 / 100);
}

TEST(AnimationDialogs, MenuCommandsOfTheTwoLayerDialogs) {
    const CPhotoboothSettings s = photoAndTextLayers();
    CPhotoAnimationLayerDialog photo(nullptr, s, 0);
    CTextAnimationLayerDialog textLayer(nullptr, s, 1);
    auto texts = [](AnimationLayerDialogBase& d) {
        QMenu menu;
        d.FillAnimationMenu(menu);
        QStringList out;
        // Separators are written as "-" so the menu's layout can be compared as a list.
        for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(texts(photo),
              QStringList({"Edit animation...", "-", "Add animation ...", "Duplicate...", "-", "Delete animation"}));
    EXPECT_EQ(texts(textLayer),
              QStringList({"Edit animation...", "-", "Add animation...", "Duplicate...", "-", "Delete animation"}));
    EXPECT_EQ(photo.addAnimation->text(), "Add animation...");  // the button keeps its text
}

TEST(AnimationDialogs, EasingNamesAndBlendEntries) {
    // Stored names with no shown entry, like "linear" and "bounce", show as "none". Shown names
    // that are unknown are stored as "linear".
    EXPECT_EQ(EasingShown("linear"), "none");
    EXPECT_EQ(EasingShown("bounce"), "none");
    EXPECT_EQ(EasingShown("easeOut"), "ease out");
    EXPECT_EQ(EasingStored("ease in/ease out"), "easeInEaseOut");
    EXPECT_EQ(EasingStored("whatever"), "linear");
    // Each blend name maps to its combo entry index, and -1 means no entry.
    EXPECT_EQ(BlendEntryFor("Color"), 10);
    EXPECT_EQ(BlendEntryFor("hard"), 5);
    EXPECT_EQ(BlendEntryFor("nothing"), -1);
}

TEST(AnimationDialogs, EditAnimationTruncatesPositionsAndChecksInOrder) {
    CAnimationInstruction a;
    a.position = true;
    a.startX = 10.7;
    a.startY = -2.5;
    a.easing = QStringLiteral("linear");
    CEditAnimationDialog dlg(nullptr, a);
    // Positions are cut toward zero, so 10.7 shows 10 and -2.5 shows -2, not -3.
    EXPECT_EQ(dlg.startX->text(), "10");
    EXPECT_EQ(dlg.startY->text(), "-2");
    EXPECT_EQ(dlg.easing->currentText(), "none");
    // The start opacity field is disabled while the opacity type is off.
    EXPECT_FALSE(dlg.startOpacity->isEnabled());
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.animation().startX, 10);
    EXPECT_EQ(dlg.animation().easing, "linear");

    struct Case {
        const char* startOpacity;
        bool anyType;
        const char* message;
    } cases[] = {
        {"1.5", true, "Start opacity must be in the range 0 to 1"},
        {"1", false, "Please select at least one animation type"},
    };
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        CAnimationInstruction b;
        b.zoom = c.anyType;
        CEditAnimationDialog e(nullptr, b);
        e.startOpacity->setText(QLatin1String(c.startOpacity));
        e.accept();
        EXPECT_NE(e.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].caption, "Edit Animation");
    }
}

TEST(AnimationDialogs, PhotoLayerKeepsAnOutOfRangeNumber) {
    CPhotoboothSettings s;
    s.numberOfPhotos = 4;
    s.slideshowCustomLayout.layers = {photoLayer(6)};
    CPhotoAnimationLayerDialog dlg(nullptr, s, 0);
    // Photo 6 is past the 4 photos, so no entry is selected. The number is still kept on accept.
    EXPECT_EQ(dlg.photo->currentIndex(), -1);
    dlg.accept();
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].photo, 6);

    s.slideshowCustomLayout.layers[0].photo = 0;
    CPhotoAnimationLayerDialog image(nullptr, s, 0);
    // Photo 0 shows as the "Image" entry. That enables the filename field and disables the
    // processed-photo option.
    EXPECT_EQ(image.photo->currentText(), "Image");
    EXPECT_TRUE(image.filename->isEnabled());
    EXPECT_FALSE(image.processed->isEnabled());
}

TEST(AnimationDialogs, AnimationListSortsAndCancelDropsEverything) {
    CPhotoboothSettings s;
    CAnimationLayer l = photoLayer(1);
    CAnimationInstruction late;
    late.startTime = 3;
    late.zoom = true;
    CAnimationInstruction early;
    early.startTime = 1;
    early.opacity = true;
    l.animations = {late, early};
    s.slideshowCustomLayout.layers = {l};
    CPhotoAnimationLayerDialog dlg(nullptr, s, 0);
    // The rows are sorted by start time, so the early opacity animation (1) comes before the late
    // zoom (3).
    EXPECT_EQ(column(dlg.animations, 0), QStringList({"1", "3"}));
    EXPECT_EQ(column(dlg.animations, 2)[0], "Animate opacity: 1");
    dlg.animations->selectRow(0);
    {
        ModalAnswer ok([](QDialog& d) { return acceptAs(d); });
        // Duplicating runs the animation dialog. OK adds a third animation, and deleting the row
        // at index 2 clears the selection.
        dlg.DuplicateAnimation();
    }
    EXPECT_EQ(dlg.layer().animations.size(), 3);
    dlg.animations->selectRow(2);
    dlg.DeleteAnimation();
    EXPECT_EQ(dlg.layer().animations.size(), 2);
    EXPECT_EQ(dlg.SelectedAnimation(), -1);

    // The caller's settings never saw any of it.
    EXPECT_EQ(s.slideshowCustomLayout.layers[0].animations.size(), 2);
    EXPECT_EQ(s.slideshowCustomLayout.layers[0].animations[0].startTime, 3);
}

// The commands that run the animation dialog: what it starts from, where its animation goes and
// the row selected after; Cancel changes nothing.
TEST(AnimationDialogs, DialogCommandsPlaceTheAnimationAndSelectIt) {
    struct Case {
        const char* command;
        void (AnimationLayerDialogBase::*run)();
        const char* startShown;  // the dialog's start time when it opens
        QStringList starts;      // the list after OK
        int selected;
    } cases[] = {
        {"add", &AnimationLayerDialogBase::AddAnimation, "0", {"1", "3", "5"}, 2},
        {"edit", &AnimationLayerDialogBase::EditAnimation, "1", {"3", "5"}, 1},
        {"insert", &AnimationLayerDialogBase::InsertAnimationAfter, "0", {"1", "3", "5"}, 2},
        {"duplicate", &AnimationLayerDialogBase::DuplicateAnimation, "1", {"1", "3", "5"}, 2},
    };
    CPhotoboothSettings s;
    CAnimationLayer l = photoLayer(1);
    CAnimationInstruction first, second;
    first.startTime = 1, second.startTime = 3;
    first.opacity = second.opacity = true;
    l.animations = {first, second};
    s.slideshowCustomLayout.layers = {l};
    for (const Case& c : cases) {
        // Each command runs once cancelled and once accepted. The accepted run sets a start time
        // of 5 and an end time of 6.
        for (const bool ok : {false, true}) {
            CPhotoAnimationLayerDialog dlg(nullptr, s, 0);
            dlg.animations->selectRow(0);
            QString shown;
            ModalAnswer answer([&](QDialog& d) {
                auto& e = dynamic_cast<CEditAnimationDialog&>(d);
                shown = e.startTime->text();
                e.startTime->setText("5");
                e.endTime->setText("6");
                e.opacity->setChecked(true);
                return ok ? acceptAs(e) : int(QDialog::Rejected);
            });
            (dlg.*c.run)();
            EXPECT_EQ(shown, c.startShown) << c.command;
            // A cancelled run leaves the list at 1 and 3, with row 0 still selected.
            EXPECT_EQ(column(dlg.animations, 0), ok ? c.starts : QStringList({"1", "3"})) << c.command << ok;
            EXPECT_EQ(dlg.SelectedAnimation(), ok ? c.selected : 0) << c.command << ok;
        }
    }
}

TEST(AnimationDialogs, TextLayerChecks) {
    CPhotoboothSettings s;
    CAnimationLayer l;
    l.photo = 0;
    l.text = QStringLiteral("x");
    l.alignment = QStringLiteral("Center");
    s.slideshowCustomLayout.layers = {l};
    CTextAnimationLayerDialog dlg(nullptr, s, 0);
    // The stored "Center" has no matching entry, so the list opens on "left".
    EXPECT_EQ(dlg.alignment->currentText(), "left");
    ScriptedMessageBoxes boxes;
    dlg.pointSize->setText("501");
    // The point size is checked first, then the empty text. Each failed accept shows one message,
    // and the text message is captioned "Edit Text Layer".
    dlg.accept();
    dlg.pointSize->setText("40");
    dlg.text->setText("");
    dlg.accept();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Please enter an integer between 5 and 500.");
    EXPECT_EQ(boxes.shown()[1].text, "Please enter some text to display in this animation layer");
    EXPECT_EQ(boxes.shown()[1].caption, "Edit Text Layer");
    dlg.text->setText("Hello");
    dlg.alignment->setCurrentText("right");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Once both checks pass, the point size and the chosen alignment reach the layer in the
    // settings.
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].pointSize, 40);
    EXPECT_EQ(dlg.settings().slideshowCustomLayout.layers[0].alignment, "right");
}

TEST(LayoutEntryPoints, CancelOrNoChangeReportsNothing) {
    CPhotoboothSettings s;
    s.slideshowCustomLayout.layers = {photoLayer(1)};
    const CPhotoboothSettings before = s;
    {
        ModalAnswer ok([](QDialog& d) { return acceptAs(d); });
        // OK without any edit returns false from both entry points and leaves the settings equal.
        EXPECT_FALSE(EditSlideshowCustomSettings(nullptr, s));
        EXPECT_FALSE(EditPrintLayout(nullptr, s));
    }
    EXPECT_TRUE(s == before);
    {
        ModalAnswer ok([](QDialog& d) {
            dynamic_cast<CSlideshowCustomSettingsDialog&>(d).duration->setText("9");
            return acceptAs(d);
        });
        // A changed duration makes the entry point return true and write 9 back into the caller's
        // settings.
        EXPECT_TRUE(EditSlideshowCustomSettings(nullptr, s));
    }
    EXPECT_EQ(s.slideshowCustomLayout.duration, 9);
}
