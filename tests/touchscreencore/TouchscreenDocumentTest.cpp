/*
 * Exercises TouchscreenDocument and its free helpers against real profile folders built by the
 * TouchscreenProfile fixture. The tests cover which image files count as screens, where the screen
 * folder resolves, how selecting a screen picks its background and label, and how keyboard
 * timeouts, special areas and keyboard controls are opened, checked and saved. Most tests follow
 * one order: write images and XML into the fixture folder, build a document from settings, then
 * call LoadScreens or Open before selecting or saving, since the screen list and the areas come
 * from those calls. Save results are checked by reading settings and keyboard files back from
 * disk.
 */
#include "editor/touchscreencore/TouchscreenDocument.h"

#include "editor/touchscreencore/KeyboardActions.h"
#include "editor/touchscreencore/KeyboardScreenFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/touchscreencore/TouchscreenFixture.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tamsel;
using namespace tamsel::editor;
using test::TouchscreenProfile;

// Each case pairs a screenAspectRatio index and an orientation with the expected pixel size.
// Portrait swaps width and height: ratio 0 gives 2048x1536 landscape and 1536x2048 portrait.
// Ratios 9 and -1 are outside the listed ones, and the cases require them to give the same sizes
// as ratio 0.
TEST(TouchscreenScreens, SizeByAspectRatioAndOrientation) {
    struct Case {
        int ratio;
        bool landscape;
        QSize size;
    } cases[] = {
        {0, true, {2048, 1536}},  {0, false, {1536, 2048}}, {1, true, {2388, 1668}}, {1, false, {1668, 2388}},
        {2, true, {1920, 1080}},  {3, false, {1125, 2436}}, {4, true, {2360, 1640}}, {5, true, {2420, 1668}},
        {6, true, {2752, 2064}},  {7, true, {1440, 900}},   {9, true, {2048, 1536}}, {9, false, {1536, 2048}},
        {-1, true, {2048, 1536}},
    };
    for (const Case& c : cases) {
        CPhotoboothSettings s;
        s.screenAspectRatio = c.ratio;
        s.landscape = c.landscape;
        EXPECT_EQ(ProfileScreenSize(s), c.size) << c.ratio << " " << c.landscape;
    }
}

// The cases pin the listing rules. .jpg and .png match without regard to case, but .gif is not
// listed and a leading dot hides a file. Keyboard backgrounds must be .png, while
// default_background must be .jpg. logo.png and overlay1.png are refused but Logo.png is accepted,
// so the excluded prefixes compare with case.
TEST(TouchscreenScreens, WhichFilesAreListed) {
    const std::pair<const char*, bool> cases[] = {
        {"ready.jpg", true},
        {"ready_overlay.png", true},
        {"READY.JPG", true},
        {"logo.png", false},
        {".hidden.jpg", false},
        {"keyboard_email_lowercase.png", true},
        {"keyboard_email_background.jpg", false},
        {"keyboard_email_background.png", true},
        {"survey2_keyboard_background.png", true},
        {"survey1_keyboard_background.jpg", false},
        {"thumbs.db", false},
        {"default_background.png", false},
        {"Default_Background.PNG", false},
        {"default_background.jpg", true},
        {"overlay1.png", false},
        {"gif_overlay.png", false},
        {"Logo.png", true},  // the asset prefixes are exact
        {"my_keyboard.png", false},
        {"ready.gif", false},
    };
    for (const auto& [name, listed] : cases) EXPECT_EQ(IsListedScreenFile(name), listed) << name;
}

// Mixes accepted and refused names with a non-image file and a directory named like a JPEG. The
// listing must hold only the accepted files, in sorted order.
TEST_F(TouchscreenProfile, ListsScreensAndFollowsTheFolder) {
    for (const char* n :
         {"ready.jpg", "ready_overlay.png", "logo.png", ".hidden.jpg", "keyboard_email_lowercase.png",
          "keyboard_email_background.jpg", "survey2_keyboard_background.png", "share.jpg", "Gallery.jpg"})
        image(n);
    file("thumbs.db", "x");
    QDir().mkpath(folder + "/sub.jpg");
    TouchscreenDocument doc(settings);
    // The constructor already resolves screenFolder from the settings, with a trailing slash,
    // before any scan.
    EXPECT_EQ(doc.screenFolder, folder + "/");
    doc.LoadScreens();
    EXPECT_EQ(doc.screens, QStringList({"Gallery.jpg", "keyboard_email_lowercase.png", "ready.jpg", "ready_overlay.png",
                                        "share.jpg", "survey2_keyboard_background.png"}));
    // Two neighbours deleted, one added: the rescan follows.
    QFile::remove(folder + "/ready.jpg");
    QFile::remove(folder + "/ready_overlay.png");
    image("standby.jpg");
    // A second LoadScreens replaces the list rather than adding to it. The deleted files vanish
    // and standby.jpg takes its sorted place.
    doc.LoadScreens();
    EXPECT_EQ(doc.screens, QStringList({"Gallery.jpg", "keyboard_email_lowercase.png", "share.jpg", "standby.jpg",
                                        "survey2_keyboard_background.png"}));
}

// The folder setting is taken relative to the folder holding settings.xml, and a trailing
// backslash becomes a single slash. A path leading out of the profile gives an empty string, and
// with no settingsPath even '.' gives an empty string.
TEST_F(TouchscreenProfile, ScreenFolderOfTheSettings) {
    QDir().mkpath(folder + "/screens");
    image("screens/ready.jpg");
    settings.screenFolder = "screens";
    EXPECT_EQ(TouchscreenScreenFolder(settings), folder + "/screens/");
    settings.screenFolder = "screens\\";
    EXPECT_EQ(TouchscreenScreenFolder(settings), folder + "/screens/");
    settings.screenFolder = "../elsewhere";
    EXPECT_EQ(TouchscreenScreenFolder(settings), QString());
    // With an empty screen folder, the document's scan finds no screens.
    TouchscreenDocument outside(settings);
    outside.LoadScreens();
    EXPECT_TRUE(outside.screens.isEmpty());
    settings.screenFolder = ".";
    settings.settingsPath.clear();
    EXPECT_EQ(TouchscreenScreenFolder(settings), QString());
}

// Each image gets its own colour so the chosen background can be told apart by a pixel. Screens
// are then selected in turn on one document.
TEST_F(TouchscreenProfile, SelectingAScreenLoadsItsBackground) {
    image("ready.jpg", Qt::blue);
    image("ready_overlay.png", Qt::transparent);
    image("share.png", Qt::red);
    image("default_background.jpg", Qt::green);
    image("keyboard_email_lowercase.png", Qt::white);
    image("aibg_overlay.png");
    TouchscreenDocument doc(settings);
    doc.LoadScreens();

    // The second argument turns the background on. An overlay PNG takes the JPEG with the same
    // stem, ready.jpg for ready_overlay.png, and its label names both files.
    doc.SelectScreen("ready_overlay.png", true);
    EXPECT_EQ(doc.current.backgroundName, "ready.jpg");
    EXPECT_FALSE(doc.current.screenImage.isNull());
    EXPECT_GT(qBlue(doc.current.defaultBackground.pixel(1, 1)), 240);  // JPEG: nearly pure blue
    EXPECT_EQ(doc.ScreenLabel(), "ready.jpg + ready_overlay.png: default ready screen displayed in photo mode");

    doc.SelectScreen("ready_overlay.png", false);  // show background off: the overlay alone
    EXPECT_TRUE(doc.current.defaultBackground.isNull());
    EXPECT_EQ(doc.ScreenLabel(), "ready_overlay.png: default ready screen displayed in photo mode");

    doc.SelectScreen("share.png", true);  // no share.jpg: the default background
    EXPECT_EQ(doc.current.backgroundName, "default_background.jpg");

    // Keyboard screens also take default_background.jpg, and their label adds the keyboard
    // timeout, which is 30 seconds when none has been set.
    doc.SelectScreen("keyboard_email_lowercase.png", true);
    EXPECT_EQ(doc.current.backgroundName, "default_background.jpg");
    EXPECT_TRUE(doc.IsKeyboardScreen());
    EXPECT_EQ(
        doc.ScreenLabel(),
        "default_background.jpg + keyboard_email_lowercase.png: keyboard for entering email address. Timeout: 30 secs");

    // aibg_overlay.png gets no background even though default_background.jpg exists, so the
    // fallback does not apply to every PNG.
    doc.SelectScreen("aibg_overlay.png", true);
    EXPECT_EQ(doc.current.backgroundName, "");
    EXPECT_TRUE(doc.current.defaultBackground.isNull());

    doc.SelectScreen("ready.jpg", true);  // a JPEG is its own background
    EXPECT_TRUE(doc.current.screenImage.isNull());
    EXPECT_GT(qBlue(doc.current.defaultBackground.pixel(1, 1)), 240);  // JPEG: nearly pure blue
    EXPECT_EQ(doc.ScreenLabel(), "ready.jpg: default ready screen displayed in photo mode");
    // The classification of the selected file is kept in current.cls; ready.jpg must carry the
    // Ready screen bit.
    EXPECT_EQ(doc.current.cls.screenBit, screen::Ready);

    // Without any background file the screen stands alone.
    QFile::remove(folder + "/default_background.jpg");
    doc.SelectScreen("share.png", true);
    EXPECT_EQ(doc.current.backgroundName, "");
    EXPECT_EQ(doc.ScreenLabel(), "share.png: sharing screen in photo mode (print layout)");
}

// ScreenFilesChanged compares the files with what the last SelectScreen loaded. Reselecting the
// same screen therefore clears a reported change.
TEST_F(TouchscreenProfile, ChangedFilesAreNoticed) {
    image("ready_overlay.png");
    image("ready.jpg");
    TouchscreenDocument doc(settings);
    doc.LoadScreens();
    doc.SelectScreen("ready_overlay.png", true);
    EXPECT_FALSE(doc.ScreenFilesChanged());
    image("ready.jpg", Qt::red, QSize(80, 60));  // the background changes size
    EXPECT_TRUE(doc.ScreenFilesChanged());
    doc.SelectScreen("ready_overlay.png", true);
    EXPECT_FALSE(doc.ScreenFilesChanged());
    QFile::remove(folder + "/ready_overlay.png");  // a missing screen is no change
    EXPECT_FALSE(doc.ScreenFilesChanged());
}

// DefaultScreen works from doc.screens as assigned, with no scan. The cases expect a leading ready
// PNG to win and info screens to be passed over for a ready JPEG or another ready PNG. When no
// ready screen exists the first file wins (a.jpg), and an empty list gives an empty string.
TEST_F(TouchscreenProfile, DefaultScreenPrefersReadyPngs) {
    struct Case {
        QStringList files;
        const char* expected;
    } cases[] = {
        {{"gif_ready.png", "ready.png", "share.jpg"}, "gif_ready.png"},
        {{"ready_info.png", "ready.jpg", "share.png"}, "ready.jpg"},
        {{"a.jpg", "share.png"}, "a.jpg"},
        {{"video_ready_info.png", "video_ready_rdy1.png"}, "video_ready_rdy1.png"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TouchscreenDocument doc(settings);
        doc.screens = c.files;
        EXPECT_EQ(doc.DefaultScreen(), QString(c.expected)) << c.files.join(",").toStdString();
    }
}

// Timeouts are stored per keyboard name, and SetScreenTimeout accepts either a full XML path or a
// bare name. Lookups from any image of that keyboard match without regard to case. The third
// argument decides whether an existing value is overwritten. A negative value leaves the default
// of 30, and survey10 is kept apart from survey1.
TEST_F(TouchscreenProfile, KeyboardTimeouts) {
    TouchscreenDocument doc(settings);
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email_lowercase.png"), 30);
    doc.SetScreenTimeout("/x/keyboard_email.xml", 45, false);
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email_lowercase.png"), 45);
    EXPECT_EQ(doc.GetScreenTimeout("KEYBOARD_EMAIL_UPPERCASE.PNG"), 45);
    doc.SetScreenTimeout("keyboard_email", 60, false);  // kept: not overwritten
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email"), 45);
    // Zero is stored as a timeout in its own right, not treated as a reset to the default.
    doc.SetScreenTimeout("keyboard_email", 0, true);
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email"), 0);
    doc.SetScreenTimeout("survey1_keyboard", -4, true);
    EXPECT_EQ(doc.GetScreenTimeout("survey1_keyboard_lowercase.png"), 30);
    doc.SetScreenTimeout("survey10_keyboard", 12, true);
    EXPECT_EQ(doc.GetScreenTimeout("survey10_keyboard_lowercase.png"), 12);
    EXPECT_EQ(doc.GetScreenTimeout("survey1_keyboard_lowercase.png"), 30);
}

// Open merges the settings' touch areas, the controls read from keyboard_email.xml and the special
// areas. The expected 28 are 1 settings area at index 0, 7 keyboard controls at indexes 1 to 7,
// and 20 special areas from index 8 with sharingDisplayQRCode on. The keyboard file's timeout of
// 45 is also taken up.
TEST_F(TouchscreenProfile, OpeningAddsSpecialAreasAndKeyboardControls) {
    image("keyboard_email_lowercase.png");
    image("survey3_keyboard_lowercase.png");
    file("keyboard_email.xml", test::readFile(test::sourceDir() + "/tests/touchscreencore/data/keyboard_email.xml"));
    settings.touch_screen_settings = {{CGRect(1, 2, 3, 4), "exit"}};
    settings.evfRect = CGRect(10, 10, 80, 60);
    settings.sharingDisplayQRCode = true;
    TouchscreenDocument doc(settings);
    doc.Open();
    const auto& areas = doc.areas();
    // ASSERT stops the test before the fixed indexes below could read past the list.
    ASSERT_EQ(areas.size(), 1 + 7 + 14 + 6);
    EXPECT_EQ(areas[0].action, "exit");
    EXPECT_TRUE(areas[1].action.startsWith("keyboard_email:chkbox:"));
    EXPECT_EQ(areas[8].action, "Photo preview area");
    EXPECT_EQ(areas[11].action, "Stills share QR code");
    const auto live = std::find_if(areas.begin(), areas.end(),
                                   [](const CTouchscreenAction& a) { return a.action == "Live view area"; });
    ASSERT_NE(live, areas.end());
    EXPECT_EQ(live->rect, CGRect(10, 10, 80, 60));
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email"), 45);

    // A rescan adds nothing twice and keeps an edited timeout.
    doc.SetScreenTimeout("keyboard_email", 90, true);
    doc.LoadScreens();
    EXPECT_EQ(doc.areas().size(), 28);
    EXPECT_EQ(doc.GetScreenTimeout("keyboard_email"), 90);
}

// MissingKeyboardInputs returns one entry per keyboard that lacks its required text input:
// keyboard_email needs an input named email and keyboard_text one named phone. The name compares
// with case, so 'Email' does not count. keyboard_sync and the survey keyboard are expected not to
// appear, which leaves exactly two entries.
TEST_F(TouchscreenProfile, SaveWarnsOfMissingEmailAndPhoneInputs) {
    for (const char* n : {"keyboard_email_lowercase.png", "keyboard_email_uppercase.png", "keyboard_text_lowercase.png",
                          "keyboard_sync_lowercase.png", "survey1_keyboard_lowercase.png"})
        image(n);
    TouchscreenDocument doc(settings);
    doc.Open();
    doc.areas().append(
        {CGRect(5, 5, 90, 8), MakeTextInputAction("keyboard_email_lowercase.png", 5, 0, "Email", "", 1, "", 0, true)});
    auto missing = doc.MissingKeyboardInputs();
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0].screenName, "keyboard_email");
    EXPECT_EQ(missing[0].message,
              "WARNING: keyboard_email does not have an 'email' text input\n\nDo you want edit it?");
    EXPECT_EQ(missing[1].message, "WARNING: keyboard_text does not have an 'phone' text input\n\nDo you want edit it?");
    // FirstScreenOf maps a keyboard name to its first listed image; the lowercase image sorts
    // before the uppercase one.
    EXPECT_EQ(doc.FirstScreenOf("keyboard_email"), "keyboard_email_lowercase.png");

    doc.areas().append(
        {CGRect(5, 5, 90, 8), MakeTextInputAction("keyboard_email_lowercase.png", 5, 0, "email", "", 1, "", 0, true)});
    doc.areas().append(
        {CGRect(5, 5, 90, 8), MakeTextInputAction("keyboard_text_lowercase.png", 5, 0, "phone", "", 1, "", 0, true)});
    EXPECT_TRUE(doc.MissingKeyboardInputs().isEmpty());
}

// Settings go to disk and back, so the document starts from exactly what LoadFile produces. The
// test then moves the live view area and adds one key. The saved settings may differ from the
// loaded ones only in evfRect. The unchanged keyboard_email.xml must stay byte for byte, and
// keyboards without a file get one written.
TEST_F(TouchscreenProfile, SaveChangesNothingButTheEditedArea) {
    image("ready.jpg");
    image("share.jpg");
    image("keyboard_email_lowercase.png");
    image("keyboard_sync.png");
    image("survey1_keyboard.png");
    const QByteArray keyboard = test::readFile(test::sourceDir() + "/tests/touchscreencore/data/keyboard_email.xml");
    file("keyboard_email.xml", keyboard);
    settings.touch_screen_settings = {{CGRect(1, 2, 3, 4), "exit"}, {CGRect(10, 20, 30, 40), "stillsShareEmail"}};
    settings.evfRect = CGRect(10, 10, 80, 60);
    settings.readyDisplayQRCode = true;
    settings.readyQRCodeRect = CGRect(70, 70, 20, 20);
    saveSettings();
    CPhotoboothSettings loaded;
    loaded.LoadFile(settings.settingsPath);
    loaded.settingsPath = settings.settingsPath;
    loaded.landscape = true;

    TouchscreenDocument doc(loaded);
    doc.Open();
    for (CTouchscreenAction& a : doc.areas())
        if (a.action == "Live view area") a.rect = CGRect(0, 0, 50, 50);
    doc.areas().append({CGRect(1, 1, 6, 8), MakeKeyAction("survey1_keyboard.png", "z", "Z")});
    EXPECT_TRUE(doc.Save().isEmpty());

    CPhotoboothSettings expected = loaded;
    expected.evfRect = CGRect(0, 0, 50, 50);
    // The whole settings object is compared, so any field Save touches besides evfRect fails here.
    EXPECT_TRUE(doc.settings == expected);
    EXPECT_EQ(doc.settings.touch_screen_settings, loaded.touch_screen_settings);  // no control, no special area
    EXPECT_EQ(test::readFile(folder + "/keyboard_email.xml"), keyboard);
    // Keyboards whose image names cannot be cut still get their file.
    const auto survey = ReadKeyboardScreenFile(folder + "/survey1_keyboard.xml");
    ASSERT_TRUE(survey);
    ASSERT_EQ(survey->areas.size(), 1);
    // A key action is saved with the keyboard name as prefix and its lower and upper characters
    // joined by {|}.
    EXPECT_EQ(survey->areas[0].action, "survey1_keyboard:z{|}Z");
    // keyboard_sync.png has no controls, yet it still gets its XML file.
    EXPECT_TRUE(QFile::exists(folder + "/keyboard_sync.xml"));
}

// Special areas removed from the edited list keep their stored rectangles through Save. An older
// area name found in touch_screen_settings moves to its own settings field. Keyboard entries are
// dropped from touch_screen_settings, including one whose name differs only in case.
TEST_F(TouchscreenProfile, HiddenSpecialAreasKeepTheirFields) {
    image("share.jpg");
    settings.shareQRCodeRect = CGRect(1, 1, 1, 1);
    settings.touch_screen_settings = {{CGRect(5, 5, 5, 5), "Gallery share QR code"},
                                      {CGRect(6, 6, 6, 6), "keyboard_old:a{|}A"},
                                      {CGRect(7, 7, 7, 7), "Keyboard_Email:b{|}B"}};
    TouchscreenDocument doc(settings);
    doc.Open();
    // The user deletes the preview area; Save leaves its field as it was.
    doc.areas().removeIf([](const CTouchscreenAction& a) { return a.action == "Photo preview area"; });
    // The rectangle is taken before Save so the comparison sees the value the document opened
    // with.
    const CGRect preview = settings.previewRect;
    EXPECT_TRUE(doc.Save().isEmpty());
    EXPECT_EQ(doc.settings.shareQRCodeRect, CGRect(1, 1, 1, 1));
    EXPECT_EQ(doc.settings.previewRect, preview);
    EXPECT_EQ(doc.settings.galleryShareQRCodeRect, CGRect(5, 5, 5, 5));  // the older name goes to its field
    EXPECT_TRUE(doc.settings.touch_screen_settings.isEmpty());
}

// Save reports, by path, each keyboard file it could not write.
TEST_F(TouchscreenProfile, UnwritableKeyboardFileIsReported) {
    image("keyboard_text_lowercase.png");
    QDir().mkpath(folder + "/keyboard_text.xml/blocker");  // a folder where the file should go
    TouchscreenDocument doc(settings);
    doc.Open();
    EXPECT_EQ(doc.Save(), QStringList({folder + "/keyboard_text.xml"}));
}

// Keyboard XML that fails to parse, or has another root element, is left untouched by Save while
// its screen has no controls. Once a key is added, keyboard_email.xml is written afresh from the
// editor's areas, and the other file still stays as it was.
TEST_F(TouchscreenProfile, UnreadableKeyboardFileIsKeptUntilItsScreenGetsControls) {
    image("keyboard_email_lowercase.png");
    image("keyboard_text_lowercase.png");
    const QByteArray broken = "<tamsel_didav><keyboard_settings timeout=\"45\"><key lowercase_action=\"a\"";
    file("keyboard_email.xml", broken);
    file("keyboard_text.xml", "<other_root/>");
    {
        TouchscreenDocument doc(settings);
        doc.Open();
        EXPECT_TRUE(doc.Save().isEmpty());
        EXPECT_EQ(test::readFile(folder + "/keyboard_email.xml"), broken);  // not wiped
        EXPECT_EQ(test::readFile(folder + "/keyboard_text.xml"), QByteArray("<other_root/>"));
    }
    // A control added to the screen: the file is written from what the editor holds.
    TouchscreenDocument doc(settings);
    doc.Open();
    doc.areas().append({CGRect(1, 1, 6, 8), MakeKeyAction("keyboard_email_lowercase.png", "b", "B")});
    EXPECT_TRUE(doc.Save().isEmpty());
    const auto written = ReadKeyboardScreenFile(folder + "/keyboard_email.xml");
    ASSERT_TRUE(written);
    ASSERT_EQ(written->areas.size(), 1);
    EXPECT_EQ(written->areas[0].action, "keyboard_email:b{|}B");
    EXPECT_EQ(test::readFile(folder + "/keyboard_text.xml"), QByteArray("<other_root/>"));
}
