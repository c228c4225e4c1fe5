// The "Burst GIFs" page.
#include "editor/pages/GifSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

TEST(BurstGifPage, ShowsAndKeepsEveryMemberItOwns) {
    // Several values are at the limits that RangeLimits accepts, such as 100, 0.03, 10, 50 and
    // 1000.
    expectRoundTrip<CGifSettingsDialog>({
        {"gifCountdownText", "GIF in {gifCountdown}"},
        {"gifCountdownInSecs", "100"},
        {"gifCaptureInterval", "0.03"},
        {"gifPlaybackInterval", "10"},
        {"gifOverlaysPerPhoto", "50"},
        {"gifCreateGif", "false"},
        {"gifCreateMp4", "true"},
        {"hideEvfInGifReadyScreen", "true"},
        {"gifBoomerang", "false"},
        {"gifMp4MinDuration", "2.5"},
        {"gifDisplayConfirmation", "false"},
        {"gifPlaybackTimeoutInSecs", "1000"},
        {"gifAcceptAfterConfirmationTimeout", "true"},
        {"gifFramesToCapture", "0"},
        {"gifGifOutputFolder", "prints"},
        {"gifMp4OutputFolder", "GIF"},
        {"gifOverlaySuffix", "_gif"},
        {"gifSharpenPhotos", "false"},
        {"gifSharpenUnsharpMaskRadius", "1.75"},
        {"gifSharpenUnsharpMaskIntensity", "4"},
        {"gifOverlayBlendMode", "luminosity"},
    });
}

TEST(BurstGifPage, RangeLimits) {
    // Each row gives a setting, a value inside its limits, a value just outside them, and the
    // message expected for the outside one. For example, gifCountdownInSecs accepts 100 and
    // refuses 101 with "Enter an integer between 0 and 100.".
    expectRanges<CGifSettingsDialog>({
        {"gifCountdownInSecs", "100", "101", "Enter an integer between 0 and 100."},
        {"gifCountdownInSecs", "0", "-1", "Enter an integer between 0 and 100."},
        {"gifCaptureInterval", "0.03", "0.02", "Enter a number between 0.03 and 10."},
        {"gifCaptureInterval", "10", "10.5", "Enter a number between 0.03 and 10."},
        {"gifPlaybackInterval", "0.03", "0.029", "Enter a number between 0.03 and 10."},
        {"gifOverlaysPerPhoto", "1", "0", "Enter an integer between 1 and 50."},
        {"gifOverlaysPerPhoto", "50", "51", "Enter an integer between 1 and 50."},
        {"gifMp4MinDuration", "1", "0.5", "Enter a number between 1 and 100."},
        {"gifMp4MinDuration", "100", "101", "Enter a number between 1 and 100."},
        {"gifPlaybackTimeoutInSecs", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"gifSharpenUnsharpMaskRadius", "4", "5", "Enter a number between 0 and 4."},
        {"gifSharpenUnsharpMaskIntensity", "0", "-0.5", "Enter a number between 0 and 4."},
        {"gifFramesToCapture", "-3", "x", "Enter an integer."},
    });
}

TEST(BurstGifPage, EnableRules) {
    // none turns off both outputs, GIF and MP4.
    const std::pair<const char*, const char*> none[] = {{"gifCreateGif", "false"}, {"gifCreateMp4", "false"}};
    // Puts the two none pairs before any extra pairs a rule sets.
    auto without = [&](std::vector<std::pair<const char*, const char*>> more) {
        more.insert(more.begin(), std::begin(none), std::end(none));
        return more;
    };
    // With no output chosen, the capture, playback and sharpening controls are disabled, while the
    // countdown text, the blend mode and the create-GIF box stay enabled. The sharpening radius
    // stays disabled even with sharpening on until an output is chosen.
    expectRules<CGifSettingsDialog>({
        {{{"gifCreateGif", "true"}, {"gifCreateMp4", "false"}}, "gifGifOutputFolder", true},
        {{{"gifCreateGif", "true"}, {"gifCreateMp4", "false"}}, "gifMp4OutputFolder", false},
        {{{"gifCreateGif", "true"}, {"gifCreateMp4", "false"}}, "gifMp4MinDuration", false},
        {{{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}, "gifMp4MinDuration", true},
        {{{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}, "gifGifOutputFolder", false},
        {{{"gifCreateGif", "false"}, {"gifCreateMp4", "true"}}, "gifCaptureInterval", true},
        {without({}), "gifCountdownInSecs", false},
        {without({}), "gifCaptureInterval", false},
        {without({}), "gifPlaybackInterval", false},
        {without({}), "gifOverlaysPerPhoto", false},
        {without({}), "gifBoomerang", false},
        {without({}), "gifDisplayConfirmation", false},
        {without({}), "gifFramesToCapture", false},
        {without({}), "gifSharpenPhotos", false},
        {without({{"gifSharpenPhotos", "true"}}), "gifSharpenUnsharpMaskRadius", false},
        {without({{"gifDisplayConfirmation", "true"}}), "gifPlaybackTimeoutInSecs", true},
        {without({{"gifDisplayConfirmation", "true"}}), "gifAcceptAfterConfirmationTimeout", true},
        {{{"gifDisplayConfirmation", "false"}}, "gifPlaybackTimeoutInSecs", false},
        {without({}), "gifCountdownText", true},
        {without({}), "gifOverlayBlendMode", true},
        {without({}), "gifCreateGif", true},
        {{{"gifSharpenPhotos", "false"}}, "gifSharpenUnsharpMaskIntensity", false},
        {{{"gifSharpenPhotos", "false"}}, "gifCountdownInSecs", true},
        {{{"gifSharpenPhotos", "true"}}, "gifSharpenUnsharpMaskRadius", true},
        // The glamour filter's controls follow no setting: always enabled.
        {without({}), "glamourSmoothing", true},
        {without({}), "glamourSmoothingStrength", true},
        {without({{"gifSharpenPhotos", "true"}}), "glamourSmoothingStrength", true},
        {{{"gifSharpenPhotos", "false"}, {"gifDisplayConfirmation", "false"}}, "glamourSmoothingStrength", true},
    });
}

// The form carries the glamour face smoothing check box with its strength box beside it; they
// stand for no setting, so what the operator does with them changes nothing that is stored.
TEST(BurstGifPage, GlamourSmoothingIsOnTheFormAndStandsForNoSetting) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    const CPhotoboothSettings start = working;
    CGifSettingsDialog page(&working);
    page.activate();
    auto* check = page.table().get<QCheckBox>("glamourSmoothing");
    auto* strength = page.table().get<QLineEdit>("glamourSmoothingStrength");
    ASSERT_NE(check, nullptr);
    ASSERT_NE(strength, nullptr);
    EXPECT_EQ(check->text(), "Apply glamour face smoothing filter, Strength:");
    EXPECT_FALSE(page.table().boundNames().contains("glamourSmoothing"));
    EXPECT_FALSE(page.table().boundNames().contains("glamourSmoothingStrength"));

    // Beside each other on one line, with the sharpening controls.
    page.resize(900, 700);
    // The page is resized and shown so that the layout assigns real geometry and isVisible can
    // become true.
    page.show();
    auto* sharpen = page.table().control("gifSharpenPhotos");
    EXPECT_EQ(check->parentWidget(), sharpen->parentWidget());
    EXPECT_EQ(strength->parentWidget(), check->parentWidget());
    EXPECT_GT(strength->geometry().left(), check->geometry().left());
    // Two controls count as on the same line when their vertical centres differ by less than the
    // check box's height.
    EXPECT_LT(std::abs(strength->geometry().center().y() - check->geometry().center().y()), check->height());
    EXPECT_GT(check->geometry().top(), sharpen->geometry().top());
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(strength->isVisible());

    // Clicking, typing a non-number and rerunning the rules must leave both controls checked and
    // enabled, and leaving the page must show no message.
    check->click();
    strength->setText("not a number");
    page.table().get<QCheckBox>("gifCreateGif")->click();  // the page's rules run again
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(strength->isEnabled());
    // A second click restores gifCreateGif, so the differing-keys check sees no change from it.
    page.table().get<QCheckBox>("gifCreateGif")->click();
    EXPECT_TRUE(page.deactivate());
    EXPECT_TRUE(boxes.texts().isEmpty()) << qPrintable(boxes.texts().join('|'));
    EXPECT_EQ(differingKeys(working, start), QStringList());
}

TEST(BurstGifPage, EditLayoutReloadsTheControlsAfterOk) {
    // The layout dialog is replaced by one that writes 33 frames and a 0.5 interval into the copy
    // it receives. With the modal hook answering Accepted, the page must reload those values into
    // its controls.
    SetSettingsDialogForTest(SettingsDialogKind::BurstGifLayout, [](QWidget* p, CPhotoboothSettings* copy) {
        copy->gifFramesToCapture = 33;
        copy->gifCaptureInterval = 0.5;
        return std::make_unique<QDialog>(p);
    });
    SetModalHook([](QDialog&) { return int(QDialog::Accepted); });
    CPhotoboothSettings working;
    {
        CGifSettingsDialog page(&working);
        page.activate();
        auto* button = page.table().get<QPushButton>("editGifLayoutButton");
        ASSERT_TRUE(button->isEnabled());
        // Text typed before the click must be stored before the copy is made, otherwise the reload
        // would overwrite it.
        page.table().get<QLineEdit>("gifCountdownText")->setText("typed");
        button->click();
        EXPECT_EQ(page.table().get<QLineEdit>("gifFramesToCapture")->text(), "33");
        EXPECT_EQ(page.table().get<QLineEdit>("gifCaptureInterval")->text(), "0.5");
        EXPECT_EQ(page.table().get<QLineEdit>("gifCountdownText")->text(), "typed");  // stored before the copy
    }
    SetModalHook({});
    SetSettingsDialogForTest(SettingsDialogKind::BurstGifLayout, {});
    // After the page is gone, working holds both the dialog's change and the typed text.
    EXPECT_EQ(working.gifFramesToCapture, 33);
    EXPECT_EQ(working.gifCountdownText, "typed");
}

TEST(BurstGifPage, HelpArticle) {
    CPhotoboothSettings working;
    CGifSettingsDialog page(&working);
    // The help link ends with the article path of the burst GIF settings.
    EXPECT_TRUE(page.helpUrl().endsWith("/article/60-burst-gif-settings"));
}

}  // namespace
