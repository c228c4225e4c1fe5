// The setup wizard's remembered answers and the screens of its devices.
#include "editor/create/WizardAnswers.h"
#include "platform/RegStore.h"

#include <QFile>
#include <climits>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// The editor's settings key (EditorSettingsKeyPath()), where "Create event..." keeps the answers.
const QString kEditorKeyPath = QStringLiteral("TamselEditor\\100");

// Each test starts with no stored answers and leaves none behind, because SetUp and TearDown
// delete the file that backs the editor key. key() opens the key anew on every call, so reads
// after a Save go through what was written.
class WizardStore : public ::testing::Test {
protected:
    // The whole file is removed rather than its values cleared, so Load sees a store with no
    // values at all, which is the first-run case.
    void SetUp() override { QFile::remove(RegKey::open(kEditorKeyPath).filePath()); }
    void TearDown() override { QFile::remove(RegKey::open(kEditorKeyPath).filePath()); }
    RegKey key() { return RegKey::open(kEditorKeyPath); }
};

// With an empty store, Load leaves each checked field at the value a new WizardAnswers already
// holds.
TEST_F(WizardStore, FirstRunKeepsTheDefaults) {
    WizardAnswers a;
    a.Load(key());
    EXPECT_EQ(a.folder.device, "Standard iPad");
    EXPECT_TRUE(a.folder.portrait);
    EXPECT_EQ(a.ui.mode, 0);
    EXPECT_EQ(a.ui.numPhotos, 3);
    EXPECT_EQ(a.ui.printCopies, 4);
    EXPECT_EQ(a.ui.gifCreation, 2);
    EXPECT_TRUE(a.ui.addStyles);
    EXPECT_TRUE(a.ui.menuForOptions);
    EXPECT_FALSE(a.ui.addMirroring);
    EXPECT_TRUE(a.ui.useDefaultBackground);
    EXPECT_FALSE(a.ui.skinSmoothing);
    EXPECT_DOUBLE_EQ(a.ui.skinSmoothingAmount, 0.4);
    EXPECT_EQ(a.ui.backgroundColor, 0u);
    EXPECT_TRUE(a.share.shareByEmail);
    EXPECT_FALSE(a.share.shareByText);
    EXPECT_FALSE(a.share.airDrop);
    EXPECT_TRUE(a.share.addGallery);
    EXPECT_TRUE(a.share.shareMP4);
    // The page's default when no store exists at all is the same 0.4.
    EXPECT_DOUBLE_EQ(UiPageAnswers().skinSmoothingAmount, 0.4);
}

// Sets answers away from their defaults, saves them, checks a few raw stored values, then loads
// them into a fresh object and compares.
TEST_F(WizardStore, AnswersRoundTripUnderTheirStoredNames) {
    WizardAnswers a;
    a.folder.device = "iPad Pro 13\"";
    a.folder.portrait = false;
    a.folder.galleryId = "G-7";
    a.ui.theme = "Neon";
    a.ui.mode = 3;
    a.ui.aspectRatio = 2;
    a.ui.previewPhotos = false;
    a.ui.acceptReject = true;
    a.ui.printConfirmation = false;
    a.ui.printCopies = 100;
    a.ui.inactivityTimeout = 10000;
    a.ui.numPhotos = 1;
    a.ui.slideshowGif = true;
    a.ui.gifCreation = 1;
    a.ui.separateReadyScreens = true;
    a.ui.backgroundColor = 0x00336699;
    a.ui.gifConfirmation = true;
    a.ui.addStyles = false;
    a.ui.addMirroring = true;
    a.ui.menuForOptions = false;
    a.ui.slideshowWhenInactive = true;
    a.ui.useDefaultBackground = false;
    a.ui.backgroundImage = "/pictures/not-remembered.jpg";
    a.ui.skinSmoothing = true;
    // 0.4567 becomes 456.7 thousandths and is cut to 456, not rounded to 457.
    a.ui.skinSmoothingAmount = 0.4567;
    a.ui.videoConfirmation = true;
    a.ui.boomerangVideo = false;
    a.share.shareMP4 = false;
    a.share.shareByEmail = false;
    a.share.shareByText = true;
    a.share.airDrop = true;
    a.share.addGallery = false;
    a.share.settings.simpleEmailSubject = "Subject";
    a.share.settings.simpleTextMsg = "Text";
    a.share.settings.textingMethod = 2;
    a.share.settings.textMaxWidthPhotos = 640;
    a.share.settings.textMaxHeightPhotos = 480;
    a.share.settings.SetSimpleEmailTokenValue("{{facebook}}", "https://fb.example/booth");
    a.share.settings.SetSimpleEmailTokenValue("{{main_text}}", "Hello");
    RegKey k = key();
    // ASSERT rather than EXPECT, because every later check reads what this Save wrote.
    ASSERT_TRUE(a.Save(k));

    // The misspelled names are the stored ones; the amount is kept in thousandths, cut.
    const RegKey stored = key();
    EXPECT_EQ(stored.string("wizard.simpleEmailFacebokkUrl"), QString("https://fb.example/booth"));
    // The twitter token was never set, yet its value exists: Save writes every insertion name,
    // whether or not it has been set.
    EXPECT_TRUE(stored.string("wizard.simpleEmailTwitteroUrl").has_value());
    EXPECT_EQ(stored.string("wizard.simpleEmailMsg"), QString("Hello"));
    // The stored value is the cut 456, which also shows the amount is a DWORD and not a string.
    EXPECT_EQ(stored.dword("wizard.skinSmoothingAmount"), 456u);
    EXPECT_EQ(stored.dword("wizard.backgroundColor"), 0x00336699u);
    // A false portrait flag is stored as DWORD 0.
    EXPECT_EQ(stored.dword("wizard.portraitScreen"), 0u);
    EXPECT_EQ(stored.string("wizard.eventVonuGalleryId"), QString("G-7"));
    // Booleans are stored with the DWORD type, not as text.
    EXPECT_EQ(stored.typeOf("wizard.shareMP4"), RegType::Dword);
    EXPECT_EQ(stored.values().size(), size_t(WizardValueNames().size()));

    WizardAnswers b;
    b.Load(stored);
    EXPECT_EQ(b.folder.device, a.folder.device);
    EXPECT_EQ(b.folder.portrait, false);
    EXPECT_EQ(b.ui.theme, "Neon");
    EXPECT_EQ(b.ui.mode, 3);
    EXPECT_EQ(b.ui.aspectRatio, 2);
    EXPECT_EQ(b.ui.numPhotos, 1);
    EXPECT_EQ(b.ui.printCopies, 100);
    EXPECT_EQ(b.ui.inactivityTimeout, 10000);
    EXPECT_EQ(b.ui.backgroundColor, 0x00336699u);
    // The loaded amount is 456 / 1000 = 0.456, so 0.4567 does not survive the round trip.
    EXPECT_DOUBLE_EQ(b.ui.skinSmoothingAmount, 0.456);
    EXPECT_TRUE(b.ui.skinSmoothing);
    EXPECT_TRUE(b.ui.backgroundImage.isEmpty());
    EXPECT_FALSE(b.ui.boomerangVideo);
    EXPECT_TRUE(b.ui.videoConfirmation);
    EXPECT_FALSE(b.share.shareMP4);
    EXPECT_TRUE(b.share.shareByText);
    EXPECT_TRUE(b.share.airDrop);
    EXPECT_FALSE(b.share.addGallery);
    EXPECT_EQ(b.share.settings.simpleEmailSubject, "Subject");
    EXPECT_EQ(b.share.settings.textingMethod, 2);
    EXPECT_EQ(b.share.settings.textMaxWidthPhotos, 640);
    EXPECT_EQ(b.share.settings.GetSimpleEmailTokenValue("{{facebook}}"), "https://fb.example/booth");
    EXPECT_EQ(b.share.settings.GetSimpleEmailTokenValue("{{main_text}}"), "Hello");
}

// A value of the wrong type, or a string longer than the limit, is skipped, and the field keeps
// whatever it held before Load.
TEST_F(WizardStore, ValuesOfAnotherTypeOrTooLongAreIgnored) {
    RegKey k = key();
    // The mode stored as text is not read, so mode stays at its default 0.
    k.setString("wizard.mode", "3");
    k.setDword("wizard.theme", 5);
    k.setString("wizard.device", QString(102401, 'x'));
    // An expandable string counts as a string here, so galleryId reads "expand".
    k.setValue("wizard.eventVonuGalleryId", RegValue::fromExpandString("expand"));
    // 250 thousandths loads as 0.25.
    k.setDword("wizard.skinSmoothingAmount", 250);
    // A DWORD of 7 for a boolean leaves addStyles true, which is also its default value.
    k.setDword("wizard.addStyles", 7);
    WizardAnswers a;
    a.ui.theme = "kept";
    a.Load(key());
    EXPECT_EQ(a.ui.mode, 0);
    EXPECT_EQ(a.ui.theme, "kept");
    EXPECT_EQ(a.folder.device, "Standard iPad");
    EXPECT_EQ(a.folder.galleryId, "expand");
    EXPECT_DOUBLE_EQ(a.ui.skinSmoothingAmount, 0.25);
    EXPECT_TRUE(a.ui.addStyles);
}

TEST_F(WizardStore, LoadResetsColourAndSmoothingBeforeReading) {
    WizardAnswers a;
    a.ui.backgroundColor = 0xffffff;
    a.ui.skinSmoothing = true;
    a.ui.skinSmoothingAmount = 0.9;
    a.Load(key());
    EXPECT_EQ(a.ui.backgroundColor, 0u);
    EXPECT_FALSE(a.ui.skinSmoothing);
    EXPECT_DOUBLE_EQ(a.ui.skinSmoothingAmount, 0.4);
}

// Every remembered answer under its stored name, in its stored type.
TEST_F(WizardStore, EveryAnswerIsWrittenUnderItsNameInItsType) {
    // Apart from the fields set below, every answer keeps its default. The table lists every value
    // Save then writes, with its exact type and content.
    WizardAnswers a;
    a.folder.device = "iPad 10.2\"";
    a.folder.galleryId = "G";
    a.ui.theme = "T";
    // -1 is stored as the 32-bit pattern 0xFFFFFFFF (see the mode entry of the table).
    a.ui.mode = -1;
    a.ui.inactivityTimeout = 10000;
    // The full 32-bit colour, including the top byte, is written unchanged.
    a.ui.backgroundColor = 0xFFFFFFFFu;
    // 1.0 is stored as 1000 thousandths.
    a.ui.skinSmoothingAmount = 1.0;
    a.share.settings.simpleEmailSubject = "S";
    a.share.settings.simpleTextMsg = "M";
    a.share.settings.textingMethod = 2;
    a.share.settings.textMaxWidthPhotos = 640;
    a.share.settings.textMaxHeightPhotos = 480;
    a.share.settings.SetSimpleEmailTokenValue("{{logo}}", "logo");
    a.share.settings.SetSimpleEmailTokenValue("{{footer_url_text}}", "foot");
    RegKey k = key();
    ASSERT_TRUE(a.Save(k));
    const auto d = [](std::uint32_t v) { return RegValue::fromDword(v); };
    // The expected string for a token is taken from the settings' current value, so tokens that
    // were never set are compared with whatever value the settings report for them.
    const auto t = [&](const char* token) {
        return RegValue::fromString(a.share.settings.GetSimpleEmailTokenValue(token));
    };
    const std::vector<std::pair<QString, RegValue>> expected = {
        {"wizard.device", RegValue::fromString("iPad 10.2\"")},
        {"wizard.portraitScreen", d(1)},
        {"wizard.eventVonuGalleryId", RegValue::fromString("G")},
        {"wizard.theme", RegValue::fromString("T")},
        {"wizard.mode", d(0xFFFFFFFFu)},
        {"wizard.aspectRatio", d(0)},
        {"wizard.addStyles", d(1)},
        {"wizard.addMirroring", d(0)},
        {"wizard.menuForOptions", d(1)},
        {"wizard.previewPhotos", d(1)},
        {"wizard.previewConfirmation", d(0)},
        {"wizard.displayConfirmation", d(1)},
        {"wizard.displayGifConfirmation", d(0)},
        {"wizard.displayVideoConfirmation", d(0)},
        {"wizard.boomerangVideo", d(1)},
        {"wizard.printCopies", d(4)},
        {"wizard.inactivityTimeout", d(10000)},
        {"wizard.numPhotos", d(3)},
        {"wizard.gifCreation", d(2)},
        {"wizard.slideshow", d(0)},
        {"wizard.separateReadyScreens", d(0)},
        {"wizard.backgroundColor", d(0xFFFFFFFFu)},
        {"wizard.addSlideshow", d(0)},
        {"wizard.useDefaultBackground", d(1)},
        {"wizard.skinSmoothing", d(0)},
        {"wizard.skinSmoothingAmount", d(1000)},
        {"wizard.email", d(1)},
        {"wizard.simpleEmailSubject", RegValue::fromString("S")},
        {"wizard.simpleEmailLogoUrl", t("{{logo}}")},
        {"wizard.simpleEmailFacebokkUrl", t("{{facebook}}")},
        {"wizard.simpleEmailTwitteroUrl", t("{{twitter}}")},
        {"wizard.simpleEmailInstagramUrl", t("{{instagram}}")},
        {"wizard.simpleEmailWebsiteUrl", t("{{website}}")},
        {"wizard.simpleEmailMailTo", t("{{email}}")},
        {"wizard.simpleEmailMsg", t("{{main_text}}")},
        {"wizard.simpleEmailFooterPrefix", t("{{footer_prefix}}")},
        {"wizard.simpleEmailFooterUrl", t("{{footer_url}}")},
        {"wizard.simpleEmailFooterUrlText", t("{{footer_url_text}}")},
        {"wizard.text", d(0)},
        {"wizard.simpleTextMsg", RegValue::fromString("M")},
        {"wizard.simpleTextingMethod", d(2)},
        {"wizard.textMaxWidth", d(640)},
        {"wizard.textMaxHeight", d(480)},
        {"wizard.airdrop", d(0)},
        {"wizard.addGallery", d(1)},
        {"wizard.shareMP4", d(1)},
    };
    // Gathers the expected pairs into the same map type that values() returns, so one comparison
    // covers missing values, extra values, types and contents.
    RegValueMap values;
    for (const auto& [name, v] : expected) values[name] = v;
    EXPECT_EQ(key().values(), values);
    // The names are taken in the order in which the map iterates, and they must equal
    // WizardValueNames in that order.
    QStringList names;  // in the file's order
    for (const auto& [name, v] : values) names << name;
    EXPECT_EQ(WizardValueNames(), names);
    // These two checks confirm that t returns the values that were set, so the table cannot pass
    // by comparing empty strings.
    EXPECT_EQ(t("{{logo}}").text, "logo");
    EXPECT_EQ(t("{{footer_url_text}}").text, "foot");
}

// The smoothing amount is kept in thousandths cut toward zero; what does not fit a DWORD is 0.
TEST_F(WizardStore, SmoothingAmountInThousandths) {
    // Worked cases: 0.4567 gives 456.7, cut to 456. 0.0009 gives 0.9, cut to 0. 1.0 gives 1000.
    // -0.5 gives -500, below the range, so 0. 4294967.2946 gives 4294967294.6, cut to 4294967294.
    // 5.0e6 gives 5e9, above 4294967295, so 0.
    const struct {
        double amount;
        std::uint32_t stored;
    } cases[] = {{0.4567, 456}, {0.0009, 0}, {1.0, 1000}, {-0.5, 0}, {4294967.2946, 4294967294u}, {5.0e6, 0}};
    // Each case saves a fresh WizardAnswers over the same key and reads back only the amount.
    for (const auto& c : cases) {
        WizardAnswers a;
        a.ui.skinSmoothingAmount = c.amount;
        RegKey k = key();
        ASSERT_TRUE(a.Save(k));
        // The streamed amount names the failing case in the message.
        EXPECT_EQ(key().dword("wizard.skinSmoothingAmount"), c.stored) << c.amount;
    }
}

// Numbers are read as signed, the colour as stored; the e-mail insertions also from
// expandable strings.
TEST_F(WizardStore, StoredNumbersAndInsertionsAreReadAsTheyAre) {
    RegKey k = key();
    // 0xFFFFFFFE is read as a signed int, giving -2.
    k.setDword("wizard.mode", 0xFFFFFFFEu);
    // 0x80000000 read as signed is INT_MIN.
    k.setDword("wizard.printCopies", 0x80000000u);
    // The colour is not sign-converted: it stays 0xFFFFFFFF.
    k.setDword("wizard.backgroundColor", 0xFFFFFFFFu);
    k.setDword("wizard.portraitScreen", 0);
    // The amount is read as unsigned: 4294967295 / 1000 = 4294967.295, not a negative number.
    k.setDword("wizard.skinSmoothingAmount", 0xFFFFFFFFu);
    // The expandable string is taken as it is: "%hello%" is not expanded.
    k.setValue("wizard.simpleEmailMsg", RegValue::fromExpandString("%hello%"));
    k.setDword("wizard.simpleEmailMailTo", 3);                  // another type: the insertion stays
    k.setString("wizard.simpleTextMsg", QString(102400, 't'));  // the longest text taken
    WizardAnswers a;
    a.share.settings.SetSimpleEmailTokenValue("{{email}}", "kept@example.com");
    a.Load(key());
    EXPECT_EQ(a.ui.mode, -2);
    EXPECT_EQ(a.ui.printCopies, INT_MIN);
    EXPECT_EQ(a.ui.backgroundColor, 0xFFFFFFFFu);
    EXPECT_FALSE(a.folder.portrait);
    EXPECT_DOUBLE_EQ(a.ui.skinSmoothingAmount, 4294967.295);
    EXPECT_EQ(a.share.settings.GetSimpleEmailTokenValue("{{main_text}}"), "%hello%");
    EXPECT_EQ(a.share.settings.GetSimpleEmailTokenValue("{{email}}"), "kept@example.com");
    EXPECT_EQ(a.share.settings.simpleTextMsg.size(), 102400);
}

// Checks the screen size, aspect type and device folder of every listed device name, plus two
// names that are not in the list.
TEST(WizardDevices, ScreensOfEveryEntryInBothOrientations) {
    // w and h are the portrait size, type is the expected screenAspectRatio, and folder is the
    // expected deviceFolder.
    struct Case {
        QString device;
        int w, h, type;
        QString folder;
    } cases[] = {
        {"iPad 9.7\"/iPad Mini", 1536, 2048, 0, "iPad"},
        {"iPad 10.2\"", 1620, 2160, 0, "iPad 10.2"},
        {"iPad 10.5\"", 1668, 2224, 0, "iPad 10.5"},
        {"iPad Air 10.9\"/iPad Air 11\"", 1640, 2360, 4, "iPad Air 10.9"},
        {"iPad Pro 11\" (pre 2024)", 1668, 2388, 1, "iPad Pro 11"},
        {"iPad Pro 11\" 2024", 1668, 2420, 5, "iPad Pro 11"},
        {"iPad Pro 12.9\"/iPad Air 13\"", 2048, 2732, 0, "iPad Pro 12.9"},
        {"iPad Pro 13\"", 2064, 2752, 6, "iPad Pro 12.9"},
        {"iPhone X series", 1125, 2436, 3, "iPhone X"},
        {"Other iPhone (1920x1080 screen)", 1080, 1920, 2, "iPhone"},
        {"16:10 (MacBook 1280x800 screen)", 800, 1280, 7, "iPhone"},
        {"16:10 (MacBook 1440x900 screen)", 900, 1440, 7, "iPhone"},
        {"Standard iPad", 1536, 2048, 0, "iPad"},
        {"ipad 10.2\"", 1536, 2048, 0, "iPad"},  // the tests are case-sensitive
    };
    // Twelve selectable names. The last two cases are not among them, and they get the same screen
    // as the first entry.
    ASSERT_EQ(WizardDeviceNames().size(), 12);
    for (const Case& c : cases) {
        // Portrait gives w by h.
        const DeviceScreen p = LookupDeviceScreen(c.device, true);
        // Landscape swaps the two: for example, 1080 by 1920 becomes 1920 by 1080.
        const DeviceScreen l = LookupDeviceScreen(c.device, false);
        EXPECT_EQ(QSize(p.width, p.height), QSize(c.w, c.h)) << c.device.toStdString();
        EXPECT_EQ(QSize(l.width, l.height), QSize(c.h, c.w)) << c.device.toStdString();
        EXPECT_EQ(p.screenAspectRatio, c.type) << c.device.toStdString();
        EXPECT_EQ(p.deviceFolder, c.folder) << c.device.toStdString();
    }
    // These indices follow the order of the table above. A leading part of an entry's name finds
    // the first entry that starts with it, which here is index 4 rather than 5. Case is ignored
    // here, unlike in LookupDeviceScreen. The default name matches no entry, so the result is -1.
    EXPECT_EQ(FindWizardDevice("iPad Pro 11\""), 4);
    EXPECT_EQ(FindWizardDevice("ipad pro 13"), 7);
    EXPECT_EQ(FindWizardDevice("Standard iPad"), -1);
}

}  // namespace
