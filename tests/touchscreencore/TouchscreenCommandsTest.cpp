/*
 * Checks the command helpers behind the touchscreen editor's context menu. BuildTouchscreenMenu
 * lists entries for a document, a selected index and an image-editor command line. Other helpers
 * translate between menu item text and action names. The rest place, size and centre new areas,
 * build the command that opens an external image editor, and replace the default background image
 * in a screen folder. The onScreen helper builds a document on a named screen with default
 * settings.
 */
#include "editor/touchscreencore/TouchscreenCommands.h"

#include "editor/model/ImageFitting.h"
#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/TouchscreenDocument.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tamsel;
using namespace tamsel::editor;
using test::TouchscreenProfile;

namespace {

// Classifying the name decides which actions and menu items belong on the screen.
TouchscreenDocument onScreen(const QString& name, QList<CTouchscreenAction> areas = {}) {
    CPhotoboothSettings s;
    TouchscreenDocument doc(s);
    doc.areas() = std::move(areas);
    doc.current.name = name;
    doc.current.cls = ClassifyScreen(name);
    return doc;
}

QStringList texts(const QList<MenuEntry>& menu) {
    QStringList out;
    // Separator entries become "-", so a whole menu compares as one string list.
    for (const MenuEntry& e : menu) out << (e.id == touchcmd::Separator ? QStringLiteral("-") : e.text);
    return out;
}

}  // namespace

// The last item names the editor found in the command line. Examples: "photoshop.exe" becomes
// Photoshop, an Affinity path becomes Affinity Photo, and an empty line adds nothing. The live
// view area offers "Fill screen" but no delete entry. The taking screen has no actions to add.
TEST(TouchscreenMenu, ItemsByScreenAndSelection) {
    const QString key = MakeKeyAction("keyboard_email.png", "a", "A");
    const QString box = MakeCheckboxAction("keyboard_email.png", false, "0", "news");
    struct Case {
        const char* screen;
        QList<CTouchscreenAction> areas;
        int selected;
        const char* editor;
        QStringList items;
    } cases[] = {
        {"ready.jpg", {}, -1, "", {"Add action...", "-", "Add survey screen..."}},
        {"ready.jpg",
         {{CGRect(), "reprint"}},
         0,
         "photoshop.exe \"%1\"",
         {"Add action...", "-", "Edit action...", "Center horizontally", "Center vertically", "-",
          "Delete action: reprint", "-", "Unselect", "-", "Add survey screen...", "Edit in Photoshop"}},
        {"ready.jpg",
         {{CGRect(), "Live view area"}},
         0,
         "C:/Affinity/Photo.exe",
         {"Add action...", "-", "Edit...", "Center horizontally", "Center vertically", "Fill screen", "-", "Unselect",
          "-", "Add survey screen...", "Edit in Affinity Photo"}},
        {"default_background.jpg",
         {},
         -1,
         "Photoshop Elements.exe",
         {"Replace default background screen...", "-", "Add survey screen...", "Edit in Photoshop Elements"}},
        {"taking.jpg", {}, -1, "", {"-", "Add survey screen..."}},  // no action belongs here
        {"keyboard_email_lowercase.png",
         {},
         -1,
         "",
         {"Add key action...", "Add text input...", "Add checkbox input...", "Add radio button...", "-",
          "Edit timeout...", "-", "Add survey screen..."}},
        {"keyboard_email_lowercase.png",
         {{CGRect(), key}, {CGRect(), box}},
         1,
         "",
         {"Add key action...", "Add text input...", "Add checkbox input...", "Add radio button...", "-",
          "Edit checkbox...", "Center horizontally", "Center vertically", "-", "Delete checkbox", "-", "Unselect", "-",
          "Edit timeout...", "-", "Add survey screen..."}},
    };
    for (const Case& c : cases) {
        const TouchscreenDocument doc = onScreen(c.screen, c.areas);
        EXPECT_EQ(texts(BuildTouchscreenMenu(doc, c.selected, c.editor)), c.items) << c.screen;
    }
    // On a keyboard screen a key's edit and delete entries name the key. This relies on MenuEntry
    // comparing by id and text.
    const TouchscreenDocument keyboard = onScreen("keyboard_email.png", {{CGRect(), key}});
    const auto menu = BuildTouchscreenMenu(keyboard, 0, "");
    EXPECT_TRUE(menu.contains(MenuEntry{touchcmd::EditAction, "Edit key..."}));
    EXPECT_TRUE(menu.contains(MenuEntry{touchcmd::DeleteAction, "Delete key"}));
}

TEST(TouchscreenMenu, ActionChoicesAndNames) {
    const TouchscreenDocument doc = onScreen("after_session.jpg");
    // Each choice is a description followed by the action name in parentheses, limited to actions
    // allowed on the screen.
    EXPECT_EQ(
        ActionChoices(doc),
        QStringList({"Run session for another 10 minutes (sessionExtra10Mins)",
                     "Exit photo booth mode from before/after session screens (exitFromBeforeAfterSession)",
                     "Exit photo booth mode from standby or ready screens or before/after session screens (exit)"}));
    EXPECT_EQ(ActionOfChoice(doc, "Run session for another 10 minutes (sessionExtra10Mins)"), "sessionExtra10Mins");
    // A choice belonging to another screen maps to an empty name.
    EXPECT_EQ(ActionOfChoice(doc, "Stills share print (stillsSharePrint)"), "");  // not on this screen
    const QStringList ready = ActionChoices(onScreen("ready.jpg"));
    EXPECT_FALSE(ready.contains("*** Dummy Action *** (Live view area)"));
    EXPECT_TRUE(ready.contains("Reprint photos from last session (reprint)"));

    // The name comes from the last parenthesised part. An item made only of parentheses comes back
    // as "(exit", with only the closing one dropped.
    const std::pair<const char*, const char*> items[] = {
        {"Reprint photos from last session (reprint)", "reprint"},
        {"Show (a) gallery (showGallery)", "showGallery"},
        {"(exit)", "(exit"},
        {"plain", "plain"},
    };
    for (const auto& [item, name] : items) EXPECT_EQ(ActionNameFromItem(item), QString(name)) << item;
}

TEST(TouchscreenMenu, PlacementSizesAndCentring) {
    const QRect display(100, 0, 1000, 750);
    struct Case {
        QPoint point;
        bool whole;
        QPointF at;
    } cases[] = {
        {{600, 375}, false, {50, 50}}, {{655, 380}, false, {55.5, 50.666666666666664}},
        {{655, 380}, true, {55, 50}},  {{1099, 749}, false, {90, 90}},
        {{50, -10}, true, {0, 0}},
    };
    // Window points become per cent of the display and are clamped to the range 0..90. For
    // example, (1099, 749) would be 99.9 and 99.87, and comes back as 90. With whole set,
    // fractions are cut off: 55.5 becomes 55.
    for (const Case& c : cases) {
        const QPointF p = InitialPlacement(c.point, display, c.whole);
        EXPECT_NEAR(p.x(), c.at.x(), 1e-9) << c.point.x();
        EXPECT_NEAR(p.y(), c.at.y(), 1e-9) << c.point.y();
    }
    // Key areas swap width and height when the display is taller than wide.
    EXPECT_EQ(DefaultAreaSize(NewAreaKind::Key, display), QSizeF(6, 8));
    EXPECT_EQ(DefaultAreaSize(NewAreaKind::Key, QRect(0, 0, 750, 1000)), QSizeF(8, 6));
    EXPECT_EQ(DefaultAreaSize(NewAreaKind::TextInput, display), QSizeF(30, 8));
    EXPECT_EQ(DefaultAreaSize(NewAreaKind::Checkbox, display), QSizeF(20, 5));

    // A rectangle wider than the screen is cut to 100 per cent at x 0. Vertically, 30 high is
    // centred at (100 - 30) / 2 = 35.
    CGRect wide(10, 10, 120, 30);
    CenterAreaHorizontally(wide);
    CenterAreaVertically(wide);
    EXPECT_EQ(wide, CGRect(0, 35, 100, 30));
    CGRect tall(10, 10, 30, 100);
    CenterAreaVertically(tall);
    EXPECT_EQ(tall, CGRect(10, 0, 30, 100));
}

// The path is passed as one argument, unchanged, in place of "%1". Without "%1" it is appended. An
// empty line gives no command at all.
TEST(TouchscreenMenu, ImageEditorCommands) {
    struct Case {
        const char* line;
        QStringList command;
    } cases[] = {
        {R"("C:\Program Files\Affinity\Photo.exe" "%1")",
         {R"(C:\Program Files\Affinity\Photo.exe)", "/s/it's; rm -rf x.png"}},
        {"gimp %1 --verbose", {"gimp", "/s/it's; rm -rf x.png", "--verbose"}},
        {"gimp", {"gimp", "/s/it's; rm -rf x.png"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageEditorCommand(c.line, "/s/it's; rm -rf x.png"), c.command) << c.line;
}

// The image is scaled, keeping its aspect, until it covers the target. For example, 4000 x 2000
// becomes 3072 x 1536, and 3000 x 4000 becomes 2048 x 2730, truncated from 2730.67. Smaller images
// are scaled up.
TEST(TouchscreenMenu, CoverSize) {
    EXPECT_EQ(CoverSize({4000, 3000}, {2048, 1536}), QSize(2048, 1536));
    EXPECT_EQ(CoverSize({4000, 2000}, {2048, 1536}), QSize(3072, 1536));
    EXPECT_EQ(CoverSize({3000, 4000}, {2048, 1536}), QSize(2048, 2730));
    EXPECT_EQ(CoverSize({1024, 768}, {2048, 1536}), QSize(2048, 1536));
}

TEST_F(TouchscreenProfile, ReplacingTheDefaultBackground) {
    const QString target = folder + "/default_background.jpg";
    image("default_background.jpg", Qt::red);
    // A picture of the screen's size is copied byte for byte.
    image("exact.jpg", Qt::blue, QSize(200, 150));
    int asked = 0;
    auto yes = [&](const QString&) {
        ++asked;
        return true;
    };
    // An image already of the screen size is copied without asking.
    auto r = ReplaceDefaultBackground(folder + "/", QSize(200, 150), folder + "/exact.jpg", yes);
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(test::readFile(target), test::readFile(folder + "/exact.jpg"));

    // Another size: asked, declined, nothing changes.
    image("wide.jpg", Qt::green, QSize(400, 150));
    QString question;
    // A mismatch asks the question. Declining is neither a replacement nor an error, and the
    // target keeps its bytes.
    r = ReplaceDefaultBackground(folder + "/", QSize(200, 150), folder + "/wide.jpg", [&](const QString& q) {
        question = q;
        return false;
    });
    EXPECT_FALSE(r.replaced);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(question,
              "Image size (400 x 150) does not match iPad screen size (200 x 150)\n\nDo you want to resize and crop it "
              "to fit?");
    EXPECT_EQ(test::readFile(target), test::readFile(folder + "/exact.jpg"));

    // Agreed: scaled to cover, cut around the centre, saved as JPEG.
    r = ReplaceDefaultBackground(folder + "/", QSize(200, 150), folder + "/wide.jpg", yes);
    EXPECT_TRUE(r.replaced);
    const QImage replaced(target);
    EXPECT_EQ(replaced.size(), QSize(200, 150));
    EXPECT_GT(qGreen(replaced.pixel(100, 75)), 200);

    // An unreadable file.
    file("broken.jpg", "not a picture");
    // An unreadable source is reported before any write.
    r = ReplaceDefaultBackground(folder + "/", QSize(200, 150), folder + "/broken.jpg", yes);
    EXPECT_EQ(r.error, "Error reading image: " + folder + "/broken.jpg");
    // A target that cannot be written.
    r = ReplaceDefaultBackground(folder + "/missing/", QSize(200, 150), folder + "/exact.jpg", yes);
    EXPECT_EQ(r.error, "Error copying " + folder + "/exact.jpg\nto " + folder + "/missing/default_background.jpg");
    r = ReplaceDefaultBackground(folder + "/missing/", QSize(200, 150), folder + "/wide.jpg", yes);
    EXPECT_EQ(r.error, "Error saving resized photo as " + folder + "/missing/default_background.jpg");
}
