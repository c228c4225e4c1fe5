/*
 * Checks survey-screen generation through its outputs. SurveyKeyboardLayout returns key rectangles
 * as fractions of the screen for the "normal", "email" and "none" kinds, and FitSurveyFontSize
 * picks the point size the keys are drawn with. BuildSurvey turns a SurveyInputs record into a
 * base name, a list of images with matching file suffixes, and an XML document. GenerateSurvey
 * writes those into the screen folder. Layouts are checked against worked numbers, images by
 * sampling single pixels, and documents by parsing them with pugixml through the Doc helper.
 */
#include "editor/touchscreencore/SurveyGenerator.h"

#include "editor/model/XmlHelpers.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/KeyboardScreenFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace tamsel;
using namespace tamsel::editor;
using test::TouchscreenProfile;

namespace {

// Parses generated document bytes and gives access to the keyboard_settings element under
// tamsel_didav. A parse failure is only recorded as a test failure, so the checks that follow then
// see empty pugi nodes.
struct Doc {
    explicit Doc(const QByteArray& bytes) { EXPECT_TRUE(ParseXmlDocument(bytes, doc)); }
    pugi::xml_node settings() const { return doc.child("tamsel_didav").child("keyboard_settings"); }
    // Collects the keyboard_settings children with the given tag in document order, so tests can
    // index them the same way the generator wrote them.
    QList<pugi::xml_node> all(const char* tag) const {
        QList<pugi::xml_node> out;
        for (pugi::xml_node n : settings().children(tag)) out << n;
        return out;
    }
    // Reads an attribute as a number, for coordinates that are compared with a tolerance rather
    // than as text.
    static double num(const pugi::xml_node& n, const char* a) { return ParseAtof(AttrTextOr(n, a)); }
    static QString str(const pugi::xml_node& n, const char* a) { return AttrTextOr(n, a); }
    pugi::xml_document doc;
};

// A pixel near the left edge of a key, half way down: the face, clear of the label.
QRgb facePixel(const QImage& img, const CKey& key) {
    // Key coordinates are fractions, so they are scaled by the image size. For example, x 0.005 on
    // a 2048-wide image gives int(10.24) = 10, and the sample is taken 4 pixels further right, at
    // 14.
    const int W = img.width(), H = img.height();
    return img.pixel(int(key.x * W) + 4, int(key.y * H) + int(key.h * H) / 2);
}

}  // namespace

TEST(SurveyLayout, KeyboardsOfEachKind) {
    const QList<CKey> normal = SurveyKeyboardLayout("normal", 2048, 1536);
    // Index 11 is the delete key at the end of the first row. Index 12 starts the next row, offset
    // by a third of the 0.0748 key width.
    ASSERT_EQ(normal.size(), 50);
    EXPECT_EQ(normal[0].lowercaseLabel, "1");
    EXPECT_EQ(normal[0].uppercaseLabel, "!");
    EXPECT_EQ(normal[0].uppercaseAction, "!");
    EXPECT_DOUBLE_EQ(normal[0].x, 0.005);
    EXPECT_EQ(normal[11].lowercaseAction, "<delete>");
    EXPECT_EQ(normal[11].lowercaseLabel, "del");
    EXPECT_NEAR(normal[12].x, 0.005 + 0.0748 / 3, 1e-12);
    EXPECT_EQ(normal[35].lowercaseLabel, QString(QChar(0x2191)));  // shift
    EXPECT_EQ(normal[35].uppercaseLabel, QString(QChar(0x2193)));
    EXPECT_EQ(normal[46].lowercaseAction, "<shift>");
    EXPECT_EQ(normal[47].lowercaseAction, "<space>");
    EXPECT_EQ(normal[48].lowercaseAction, "<ok>");
    EXPECT_NEAR(normal[48].x, 0.815, 1e-12);
    EXPECT_NEAR(normal[49].x, 0.9075, 1e-12);
    // Landscape: the five rows fill the bottom half; the bottom row ends one gap above the edge.
    const double g = 0.005 * 2048 / 1536, k = (0.5 - 5 * g) / 5;
    EXPECT_NEAR(normal[0].y, 0.5, 1e-12);
    EXPECT_NEAR(normal[49].y, 1 - k - g, 1e-12);
    EXPECT_NEAR(normal[0].h, k, 1e-12);

    // In portrait the keyboard band starts at 0.6 instead of 0.5, and the last two keys move to
    // different x positions.
    const QList<CKey> portrait = SurveyKeyboardLayout("normal", 1536, 2048);
    EXPECT_NEAR(portrait[48].x, 0.005, 1e-12);
    EXPECT_NEAR(portrait[49].x, 0.87, 1e-12);
    EXPECT_NEAR(portrait[0].y, 0.6, 1e-12);
    // A square screen takes the portrait band, so the landscape layout needs the width to be
    // strictly greater than the height.
    EXPECT_NEAR(SurveyKeyboardLayout("normal", 1000, 1000)[0].y, 0.6, 1e-12);  // square: the portrait band

    // The email keyboard has 46 keys. Its ".com" key at index 33 is twice the 0.0748 key width,
    // and its upper-case actions differ from the normal keyboard's.
    const QList<CKey> email = SurveyKeyboardLayout("email", 2048, 1536);
    ASSERT_EQ(email.size(), 46);
    EXPECT_EQ(email[11].lowercaseAction, "<delete>");
    EXPECT_EQ(email[12].lowercaseAction, "q");
    EXPECT_EQ(email[12].uppercaseAction, "Q");
    EXPECT_EQ(email[10].uppercaseAction, "_");
    EXPECT_EQ(email[33].lowercaseAction, ".com");
    EXPECT_DOUBLE_EQ(email[33].w, 0.1496);
    EXPECT_EQ(email[43].uppercaseAction, "@");
    EXPECT_DOUBLE_EQ(email[44].x, 0.3479);

    // The keyboardless kind has just two keys. In portrait the first key moves left while the
    // second keeps x 0.5025.
    const QList<CKey> none = SurveyKeyboardLayout("none", 2048, 1536);
    ASSERT_EQ(none.size(), 2);
    EXPECT_NEAR(none[0].x, 0.3975, 1e-12);
    EXPECT_NEAR(none[1].x, 0.5025, 1e-12);
    const QList<CKey> nonePortrait = SurveyKeyboardLayout("none", 1536, 2048);
    EXPECT_NEAR(nonePortrait[0].x, 0.3475, 1e-12);
    EXPECT_NEAR(nonePortrait[1].x, 0.5025, 1e-12);
}

TEST(SurveyLayout, FontFitsTheKeys) {
    for (const char* kind : {"normal", "email", "none"}) {
        // Whatever the kind, the fitted size is never below 9 points.
        const int points = FitSurveyFontSize(kind, 2048, 1536);
        EXPECT_GE(points, 9) << kind;
        // The size found leaves "Cancel" inside its key; one more point would not.
        QImage device(1, 1, QImage::Format_ARGB32);
        QFont f("Arial");
        f.setPointSize(points + 1);
        const double width = QFontMetricsF(f, &device).size(Qt::TextSingleLine, "Cancel").width();
        // The width in pixels of the key holding "Cancel" for each kind: 0.1 of the screen for
        // email and none, 0.0875 for normal.
        const double limit = QString(kind) == "email"  ? 0.1 * 2048
                             : QString(kind) == "none" ? 0.1 * 2048
                                                       : 0.0875 * 2048;
        // Row height in pixels for a 2048 x 1536 screen: 0.0933 x 1536 = 143.4.
        const double k = (0.5 - 5 * 0.005 * 2048 / 1536) / 5 * 1536;
        const double height = QFontMetricsF(f, &device).height();
        const double del = QFontMetricsF(f, &device).size(Qt::TextSingleLine, "del").width();
        const double delLimit = QString(kind) == "email" ? 0.075 * 2048 : 0.05 * 2048;
        // One point more must break at least one limit: "Cancel" wider than its key, text taller
        // than a row, or "del" wider than its key. The "del" test is left out for the "none" kind,
        // which has no delete key.
        EXPECT_TRUE(width >= limit || height >= k || (QString(kind) != "none" && del >= delLimit)) << kind;
    }
    // On a 100 x 75 screen even the smallest size overflows, and the result stops at the 9-point
    // floor.
    EXPECT_EQ(FitSurveyFontSize("none", 100, 75), 9);  // nothing fits: 9 points
}

TEST(SurveyImages, OkCancelWithACheckbox) {
    SurveyInputs in;
    in.number = 3;
    in.width = 2048;
    in.height = 1536;
    in.addCheckbox = true;
    in.checkboxId = "likes";
    in.checkboxCaption = "I like it";
    in.checkboxMandatory = true;
    const SurveyResult r = BuildSurvey(in);
    EXPECT_EQ(r.baseName, "survey3_keyboard");
    // With no text field only the lower-case image and its pressed twin are built.
    ASSERT_EQ(r.images.size(), 2);
    EXPECT_EQ(r.imageSuffixes, QStringList({"_lowercase.png", "_lowercase_pressed.png"}));
    for (const QImage& img : r.images) {
        EXPECT_EQ(img.size(), QSize(2048, 1536));
        // The top-right corner shows the background, an opaque dark grey when none is given.
        EXPECT_EQ(img.pixel(2047, 0), qRgba(32, 32, 32, 255));
    }
    const Doc doc(r.document);
    EXPECT_EQ(Doc::str(doc.settings(), "type"), "survey3_keyboard");
    // The timeout defaults to 30.
    EXPECT_EQ(Doc::str(doc.settings(), "timeout"), "30");
    // The keys are the two from the "none" layout, OK first.
    ASSERT_EQ(doc.all("key").size(), 2);
    EXPECT_EQ(Doc::str(doc.all("key")[0], "lowercase_action"), "<ok>");
    EXPECT_TRUE(doc.all("text_input").isEmpty());
    ASSERT_EQ(doc.all("chkbox").size(), 1);
    const pugi::xml_node chk = doc.all("chkbox")[0];
    EXPECT_EQ(Doc::str(chk, "mandatory"), "1");
    EXPECT_EQ(Doc::str(chk, "set"), "0");
    EXPECT_EQ(Doc::str(chk, "id"), "likes");
    // Checkbox positions are whole per cent, truncated. The square is drawn at pixel (102, 76),
    // and 100 x 102 / 2048 = 4.98 becomes 4.
    EXPECT_EQ(Doc::str(chk, "x"), "4");  // (100 x 102) div 2048
    EXPECT_EQ(Doc::str(chk, "y"), "4");  // (100 x 76) div 1536

    // The OK key: white face in the normal image, grey when pressed.
    const QList<CKey> keys = SurveyKeyboardLayout("none", 2048, 1536);
    EXPECT_EQ(facePixel(r.images[0], keys[0]), qRgba(255, 255, 255, 255));
    EXPECT_EQ(facePixel(r.images[1], keys[0]), qRgba(90, 90, 90, 255));
    // The checkbox square (at 102, 76): white; the pressed image has the red mark across it.
    EXPECT_EQ(r.images[0].pixel(104, 90), qRgba(255, 255, 255, 255));
    // The square's side is taken as the recorded height, converted from per cent to pixels and
    // divided by 1.7, plus one pixel of slack.
    const int side = int(Doc::num(chk, "h") * 1536 / 170) + 1;
    int red = 0, redUnpressed = 0;
    // Counts pure red pixels inside the square in both images. The check mark must appear only in
    // the pressed one.
    for (int y = 76; y < 76 + side; ++y)
        for (int x = 102; x < 102 + side; ++x) {
            red += r.images[1].pixel(x, y) == qRgba(255, 0, 0, 255) ? 1 : 0;
            redUnpressed += r.images[0].pixel(x, y) == qRgba(255, 0, 0, 255) ? 1 : 0;
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(redUnpressed, 0);
}

TEST(SurveyImages, FullKeyboardWithTextField) {
    SurveyInputs in;
    in.textKind = "normal";
    in.textId = "name";
    in.textCaption = "  Your name  ";
    // An opacity of 0.5 gives alpha 127, since 0.5 x 255 = 127.5 is truncated, as checked on the
    // corner pixel below.
    in.background = QColor(200, 10, 10);
    in.opacity = 0.5;
    const SurveyResult r = BuildSurvey(in);
    ASSERT_EQ(r.images.size(), 4);
    EXPECT_EQ(r.images[0].pixel(2047, 0), qRgba(200, 10, 10, 127));
    const Doc doc(r.document);
    const auto keys = doc.all("key");
    ASSERT_EQ(keys.size(), 50);
    // Document areas are larger than the drawn keys by a quarter gap on each side, in per cent.
    // For example, x = (0.005 - 0.00125) x 100 = 0.375 and w = (0.0748 + 0.0025) x 100 = 7.73.
    EXPECT_EQ(Doc::str(keys[0], "x"), "0.375");
    EXPECT_EQ(Doc::str(keys[0], "uppercase_action"), "!");
    const double g = 0.005 * 2048 / 1536, k = (0.5 - 5 * g) / 5;
    EXPECT_NEAR(Doc::num(keys[0], "y"), (0.5 - g / 4) * 100, 1e-4);
    EXPECT_NEAR(Doc::num(keys[0], "w"), 7.73, 1e-9);
    EXPECT_NEAR(Doc::num(keys[0], "h"), (k + g / 2) * 100, 1e-4);
    ASSERT_EQ(doc.all("text_input").size(), 1);
    const pugi::xml_node t = doc.all("text_input")[0];
    // The field sits above the keyboard: with kp = 9.33 and 600g = 4, yp = 100 - 60.67 - 4 = 35.33
    // per cent. Its font height is 0.8 x kp = 7.47.
    const double kp = 100 * k, yp = 100 - 6.5 * kp - 600 * g;
    EXPECT_EQ(Doc::str(t, "id"), "name");
    EXPECT_NEAR(Doc::num(t, "y"), yp, 1e-4);
    EXPECT_NEAR(Doc::num(t, "font_height"), 0.8 * kp, 1e-4);
    EXPECT_EQ(Doc::str(t, "alignment"), "center");
    // Unset limits come out as 0: no character limit, not mandatory.
    EXPECT_EQ(Doc::str(t, "maxChars"), "0");
    EXPECT_EQ(Doc::str(t, "mandatory"), "0");
    EXPECT_EQ(Doc::str(t.child("color"), "r"), "0");
    EXPECT_EQ(Doc::str(t.child("color"), "alpha"), "1");
    // The editor reads the field back as a black, centred text input.
    TextInputControl read;
    // Round trip through the editor's reader. The 50 keys come first and the text input is the
    // 51st area.
    const QString path = test::testHome() + "/survey1_keyboard.xml";
    ASSERT_TRUE(test::writeFile(path, r.document));
    const auto contents = ReadKeyboardScreenFile(path);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->areas.size(), 51);
    ASSERT_TRUE(ParseTextInputAction(contents->areas[50].action, &read));
    EXPECT_EQ(read.fontColor, 0u);
    EXPECT_EQ(read.alignment, 1);

    // The field is white on every image; key "q" is white, then grey, in both cases.
    const QPoint inField(int(0.05 * 2048) + 30, int(1536 * yp / 100) + 3);
    const CKey q = SurveyKeyboardLayout("normal", 2048, 1536)[12];
    // The images come in the order lowercase, lowercase pressed, uppercase, uppercase pressed. Odd
    // indices are the pressed ones, with grey key faces.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.images[i].pixel(inField), qRgba(255, 255, 255, 255)) << i;
        EXPECT_EQ(facePixel(r.images[i], q), i % 2 ? qRgba(90, 90, 90, 255) : qRgba(255, 255, 255, 255)) << i;
    }
    // The lower- and upper-case images differ only in their labels.
    EXPECT_NE(r.images[0], r.images[2]);
}

// A portrait tablet size is used. "autoemail" must produce exactly the same document and images as
// "email".
TEST(SurveyImages, EmailAndAutoEmailAreAlike) {
    SurveyInputs in;
    in.width = 834;
    in.height = 1194;
    in.textKind = "email";
    in.textId = "mail";
    const SurveyResult email = BuildSurvey(in);
    in.textKind = "autoemail";
    const SurveyResult autoemail = BuildSurvey(in);
    EXPECT_EQ(email.document, autoemail.document);
    ASSERT_EQ(email.images.size(), 2);
    EXPECT_EQ(email.images[0], autoemail.images[0]);
    const Doc doc(email.document);
    EXPECT_EQ(doc.all("key").size(), 46);
}

TEST(SurveyImages, RadioButtonsAndCaptionColours) {
    SurveyInputs in;
    in.addRadio = true;
    in.groupName = "age";
    // The empty third caption yields no button, so only two radio buttons are written.
    in.radioCaptions = {"One", "Three", ""};
    in.opacity = 0;
    const SurveyResult r = BuildSurvey(in);
    // Opacity 0 makes the background fully transparent.
    EXPECT_EQ(qAlpha(r.images[0].pixel(2047, 0)), 0);
    const Doc doc(r.document);
    const auto radios = doc.all("radio_btn");
    ASSERT_EQ(radios.size(), 2);
    EXPECT_EQ(Doc::str(radios[0], "id"), "btn1");
    EXPECT_EQ(Doc::str(radios[0], "set"), "1");
    // Ids are numbered from btn1 by position, and only the first starts set. The second is drawn
    // at 35 per cent: 716 px gives 100 x 716 / 2048 = 34.96, truncated to 34.
    EXPECT_EQ(Doc::str(radios[0], "x"), "4");  // drawn at 5 % (102.4 px): (100 x 102) div 2048
    EXPECT_EQ(Doc::str(radios[1], "id"), "btn2");
    EXPECT_EQ(Doc::str(radios[1], "set"), "0");
    EXPECT_EQ(Doc::str(radios[1], "x"), "34");  // drawn at 35 %
    EXPECT_EQ(Doc::str(radios[0], "group"), "age");
    // Blue dot only in the pressed image.
    QFont font("Arial");
    font.setPointSize(FitSurveyFontSize("none", 2048, 1536));
    // The radio circle is as tall as the caption text at the fitted font size, so its centre is
    // half that height in from (102, 76).
    const int s = int(QFontMetricsF(font, &r.images[0]).size(Qt::TextSingleLine, "One").height());
    const QPoint centre(102 + s / 2, 76 + s / 2);
    EXPECT_EQ(r.images[0].pixel(centre), qRgba(255, 255, 255, 255));
    EXPECT_EQ(r.images[1].pixel(centre), qRgba(0, 0, 200, 255));

    // With a checkbox too, the radio row lies two checkbox sides lower.
    in.addCheckbox = true;
    in.checkboxCaption = "Terms";
    const SurveyResult withCheckbox = BuildSurvey(in);
    const Doc both(withCheckbox.document);
    const double chkH = Doc::num(both.all("chkbox")[0], "h");
    const double radioY = Doc::num(both.all("radio_btn")[0], "y");
    // Adding a checkbox pushes the radios down. The check only asks that the row be more than one
    // checkbox side (height / 1.7) below the checkbox's top.
    EXPECT_GT(radioY, Doc::num(both.all("chkbox")[0], "y") + chkH / 1.7);

    // A grey of 100 at full opacity takes black captions and 99 takes white. At zero opacity, even
    // a white background gives white captions.
    EXPECT_EQ(SurveyCaptionColour(QColor(100, 100, 100), 1), QColor(0, 0, 0));
    EXPECT_EQ(SurveyCaptionColour(QColor(99, 99, 99), 1), QColor(255, 255, 255));
    EXPECT_EQ(SurveyCaptionColour(QColor(255, 255, 255), 0), QColor(255, 255, 255));
}

TEST_F(TouchscreenProfile, SurveyFilesAreWritten) {
    SurveyInputs in;
    in.number = 2;
    in.width = 800;
    in.height = 600;
    in.screenFolder = folder + "/";
    in.textKind = "normal";
    // Writes the XML and all four images named from the base name survey2_keyboard.
    ASSERT_TRUE(GenerateSurvey(in));
    for (const char* f :
         {"survey2_keyboard.xml", "survey2_keyboard_lowercase.png", "survey2_keyboard_lowercase_pressed.png",
          "survey2_keyboard_uppercase.png", "survey2_keyboard_uppercase_pressed.png"})
        EXPECT_TRUE(QFile::exists(folder + "/" + f)) << f;
    EXPECT_EQ(QImage(folder + "/survey2_keyboard_uppercase.png").size(), QSize(800, 600));

    // A folder that does not exist makes GenerateSurvey fail, and the error names the settings it
    // could not save.
    in.screenFolder = folder + "/missing/";
    QString error;
    EXPECT_FALSE(GenerateSurvey(in, &error));
    EXPECT_EQ(error, "Error saving keyboard settings for survey2_keyboard");
}
