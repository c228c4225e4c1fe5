// The small dialogs on a copy of the settings: power saving, payment timeouts, processed photos
// and background removal, and how the pages open them.
#include "editor/pages/ColorSwatch.h"
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/PhotoSettingsDialog.h"
#include "editor/pages/PowerSavingDialogs.h"
#include "editor/pages/RemoveBgDialog.h"
#include "editor/pages/ShareSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QPushButton>
#include <QTest>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

TEST(PowerSavingDialog, ShowsAndKeepsEveryMemberItOwns) {
    // Several values sit at the ends of their ranges (battery level 100, brightness 10), so the
    // round trip also covers the bounds.
    expectRoundTrip<CPowerSavingDialog>({
        {"powerSavingEnabled", "true"},
        {"powerSavingWhenInLowerPowerMode", "false"},
        {"powerSavingWhenUnplugged", "true"},
        {"powerSavingBatteryLevel", "100"},
        {"powerSavingBatteryLevelIgnoreWhenCharging", "false"},
        {"powerSavingAdjustScreenBrightness", "true"},
        {"powerSavingScreenBrightness", "10"},
        {"powerSavingReadyScreenBrightness", "55"},
    });
}

TEST(PowerSavingDialog, RangeLimits) {
    // Each row gives a value at a bound that is accepted, one just past it, and the message the
    // refused value raises.
    expectRanges<CPowerSavingDialog>({
        {"powerSavingBatteryLevel", "10", "9", "Enter an integer between 10 and 100."},
        {"powerSavingBatteryLevel", "100", "101", "Enter an integer between 10 and 100."},
        {"powerSavingScreenBrightness", "10", "9", "Enter an integer between 10 and 100."},
        {"powerSavingReadyScreenBrightness", "100", "101", "Enter an integer between 10 and 100."},
        {"powerSavingReadyScreenBrightness", "50", "5O", "Enter an integer."},
    });
}

TEST(PowerSavingDialog, EnableRules) {
    using P = std::vector<std::pair<const char*, const char*>>;
    // With the main switch off, every other control is disabled even though brightness adjusting
    // is on.
    const P off = {{"powerSavingEnabled", "false"}, {"powerSavingAdjustScreenBrightness", "true"}};
    const P noAdjust = {{"powerSavingEnabled", "true"}, {"powerSavingAdjustScreenBrightness", "false"}};
    const P both = {{"powerSavingEnabled", "true"}, {"powerSavingAdjustScreenBrightness", "true"}};
    std::vector<RuleCase> cases;
    for (const char* c : {"powerSavingWhenInLowerPowerMode", "powerSavingWhenUnplugged", "powerSavingBatteryLevel",
                          "powerSavingBatteryLevelIgnoreWhenCharging", "powerSavingAdjustScreenBrightness",
                          "powerSavingScreenBrightness", "powerSavingReadyScreenBrightness"})
        cases.push_back({off, c, false});
    cases.push_back({off, "powerSavingEnabled", true});
    // With brightness adjusting off, the battery level stays enabled but both brightness boxes are
    // disabled.
    cases.push_back({noAdjust, "powerSavingBatteryLevel", true});
    cases.push_back({noAdjust, "powerSavingScreenBrightness", false});
    cases.push_back({noAdjust, "powerSavingReadyScreenBrightness", false});
    cases.push_back({both, "powerSavingScreenBrightness", true});
    cases.push_back({both, "powerSavingReadyScreenBrightness", true});
    expectRules<CPowerSavingDialog>(cases);
}

TEST(PowerSavingDialog, ClearingTheSwitchDisablesAtOnceAndKeepsTheValues) {
    CPhotoboothSettings copy;
    copy.powerSavingEnabled = true;
    copy.powerSavingBatteryLevel = 35;
    CPowerSavingDialog dlg(nullptr, &copy);
    dlg.activate();
    EXPECT_TRUE(dlg.table().control("powerSavingBatteryLevel")->isEnabled());
    // Clicking the switch disables the dependent controls at once, without waiting for OK.
    dlg.table().get<QCheckBox>("powerSavingEnabled")->click();
    EXPECT_FALSE(dlg.table().control("powerSavingBatteryLevel")->isEnabled());
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(copy.powerSavingEnabled);
    // OK keeps the battery level 35 although its box was disabled.
    EXPECT_EQ(copy.powerSavingBatteryLevel, 35);
}

TEST(PaymentTimeoutsDialog, RoundTripAndRanges) {
    expectRoundTrip<CPaymentTimeoutsDialog>({
        {"paymentTimeout", "1000"},
        {"paymentAcceptedTimeout", "1"},
        {"paymentCancelledTimeout", "100"},
    });
    // paymentTimeout takes 10 to 1000, the other two 1 to 100.
    expectRanges<CPaymentTimeoutsDialog>({
        {"paymentTimeout", "10", "5", "Enter an integer between 10 and 1000."},
        {"paymentTimeout", "1000", "1001", "Enter an integer between 10 and 1000."},
        {"paymentAcceptedTimeout", "1", "0", "Enter an integer between 1 and 100."},
        {"paymentCancelledTimeout", "100", "101", "Enter an integer between 1 and 100."},
    });
}

TEST(ProcessedPhotoDialog, RoundTripAndRanges) {
    // The offset and canvas boxes keep fractions and -0.5, which the range rule below accepts.
    expectRoundTrip<CProcessedPhotoSettingsDialog>({
        {"resizeProcessedPhotos", "true"},
        {"processedPhotosMaxWidth", "5000"},
        {"processedPhotosMaxHeight", "0"},
        {"processedPhotosOffset.x", "12.75"},
        {"processedPhotosOffset.y", "5000.7"},
        {"processedPhotosCanvas.w", "1800"},
        {"processedPhotosCanvas.h", "-0.5"},
    });
    // The placement boxes are numbers whose whole part must lie within 0..5000.
    expectRanges<CProcessedPhotoSettingsDialog>({
        {"processedPhotosMaxWidth", "0", "-1", "Enter an integer between 0 and 5000."},
        {"processedPhotosMaxHeight", "5000", "5001", "Enter an integer between 0 and 5000."},
        {"processedPhotosOffset.x", "5000.7", "5001", "Enter an integer between 0 and 5000."},
        {"processedPhotosOffset.y", "-0.5", "-1", "Enter an integer between 0 and 5000."},
        {"processedPhotosCanvas.w", "0", "-1.5", "Enter an integer between 0 and 5000."},
        {"processedPhotosCanvas.h", "12.75", "1e4", "Enter an integer between 0 and 5000."},
        {"processedPhotosCanvas.h", "3", "x", "Enter a number."},
    });
}

TEST(ProcessedPhotoDialog, MaximumSizeNeedsSavingAndResizing) {
    // The maximum width and height are enabled only when both saving and resizing are on; the
    // offset box stays enabled with both off.
    expectRules<CProcessedPhotoSettingsDialog>({
        {{{"saveProcessedPhotos", "true"}, {"resizeProcessedPhotos", "true"}}, "processedPhotosMaxWidth", true},
        {{{"saveProcessedPhotos", "true"}, {"resizeProcessedPhotos", "true"}}, "processedPhotosMaxHeight", true},
        {{{"saveProcessedPhotos", "false"}, {"resizeProcessedPhotos", "true"}}, "processedPhotosMaxWidth", false},
        {{{"saveProcessedPhotos", "true"}, {"resizeProcessedPhotos", "false"}}, "processedPhotosMaxHeight", false},
        {{{"saveProcessedPhotos", "false"}, {"resizeProcessedPhotos", "false"}}, "processedPhotosOffset.x", true},
    });
}

TEST(ProcessedPhotoDialog, ARefusedValueKeepsTheDialogOpen) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings copy;
    CProcessedPhotoSettingsDialog dlg(nullptr, &copy);
    dlg.activate();
    setControlText(dlg.table().control("processedPhotosOffset.x"), "12.75");
    setControlText(dlg.table().control("processedPhotosCanvas.w"), "6000");
    // The 6000 in canvas.w is refused, so the dialog stays open and shows one box.
    dlg.OnOK();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList({"Enter an integer between 0 and 5000."}));
    // refusedControl() names the box that failed, canvas.w here.
    EXPECT_EQ(dlg.refusedControl(), dlg.table().control("processedPhotosCanvas.w"));
    setControlText(dlg.table().control("processedPhotosCanvas.w"), "5000.9");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(copy.processedPhotosOffset.x, 12.75);
    // 5000.9 has the whole part 5000, so it is accepted, and both fractional values are stored
    // unrounded.
    EXPECT_EQ(copy.processedPhotosCanvas.w, 5000.9);
}

TEST(RemoveBgDialog, RoundTripAndRanges) {
    expectRoundTrip<CRemoveBgDialog>({
        {"removeBgApplyToEvf", "true"},
        {"removeBgBackgroundTransparent", "false"},
        {"removeBgBackgroundColorWash", "true"},
        {"removeBgBackgroundColor.alpha", "0.4"},
        {"removeBgBackgroundBlur", "false"},
        {"removeBgBackgroundBlurRadius", "100"},
        {"removeBgBackgroundSaturation", "5"},
        {"removeBgBackgroundContrast", "0"},
        {"removeBg", "2", "web service - full size"},
        {"removeBgAddHalo", "true"},
        {"removeBgHaloColor.alpha", "0"},
        {"removeBgHaloPercentage", "0.1"},
        {"removeBgHaloXOffset", "50"},
        {"removeBgHaloYOffset", "12.5"},
    });
    // The bounds: colour opacities 0 to 1, blur radius 0 to 100, saturation and contrast 0 to 5,
    // halo percentage 0.1 to 50, halo offsets 0 to 50.
    expectRanges<CRemoveBgDialog>({
        {"removeBgBackgroundColor.alpha", "1", "1.01", "Enter a number between 0 and 1."},
        {"removeBgHaloColor.alpha", "0", "-0.1", "Enter a number between 0 and 1."},
        {"removeBgBackgroundBlurRadius", "100", "101", "Enter a number between 0 and 100."},
        {"removeBgBackgroundSaturation", "5", "5.5", "Enter a number between 0 and 5."},
        {"removeBgBackgroundContrast", "0", "-1", "Enter a number between 0 and 5."},
        {"removeBgHaloPercentage", "0.1", "0.05", "Enter a number between 0.1 and 50."},
        {"removeBgHaloXOffset", "50", "50.5", "Enter a number between 0 and 50."},
        {"removeBgHaloYOffset", "0", "-2", "Enter a number between 0 and 50."},
    });
}

TEST(RemoveBgDialog, EnableRules) {
    using P = std::vector<std::pair<const char*, const char*>>;
    const P transparent = {{"removeBgBackgroundTransparent", "true"},
                           {"removeBgBackgroundBlur", "true"},
                           {"removeBgBackgroundColorWash", "true"}};
    const P opaque = {{"removeBgBackgroundTransparent", "false"},
                      {"removeBgBackgroundBlur", "true"},
                      {"removeBgBackgroundColorWash", "false"}};
    std::vector<RuleCase> cases;
    // A transparent background disables every background control, here with blur and colour wash
    // on, and enables the removeBg choice.
    for (const char* c : {"removeBgBackgroundBlur", "removeBgBackgroundColorWash", "removeBgBackgroundSaturation",
                          "removeBgBackgroundContrast", "removeBgBackgroundBlurRadius", "removeBgBackgroundColorButton",
                          "removeBgBackgroundColor.alpha"})
        cases.push_back({transparent, c, false});
    cases.push_back({transparent, "removeBg", true});
    // With an opaque background the removeBg choice is disabled instead.
    cases.push_back({opaque, "removeBg", false});
    cases.push_back({opaque, "removeBgBackgroundBlurRadius", true});
    cases.push_back({opaque, "removeBgBackgroundColorButton", false});
    // The colour opacity box needs an opaque background with colour wash on.
    cases.push_back({{{"removeBgBackgroundTransparent", "false"}, {"removeBgBackgroundColorWash", "true"}},
                     "removeBgBackgroundColor.alpha",
                     true});
    // The blur radius needs an opaque background with blur on.
    cases.push_back({{{"removeBgBackgroundTransparent", "false"}, {"removeBgBackgroundBlur", "false"}},
                     "removeBgBackgroundBlurRadius",
                     false});
    // Each halo control is enabled exactly when removeBgAddHalo is on.
    for (const char* c : {"removeBgHaloColorButton", "removeBgHaloColor.alpha", "removeBgHaloPercentage",
                          "removeBgHaloXOffset", "removeBgHaloYOffset"}) {
        cases.push_back({{{"removeBgAddHalo", "false"}}, c, false});
        cases.push_back({{{"removeBgAddHalo", "true"}}, c, true});
    }
    expectRules<CRemoveBgDialog>(cases);
}

TEST(RemoveBgDialog, TransparentBackgroundSwapsTheControlsAtOnce) {
    CPhotoboothSettings copy;
    copy.removeBgBackgroundTransparent = true;
    CRemoveBgDialog dlg(nullptr, &copy);
    dlg.activate();
    EXPECT_TRUE(dlg.table().control("removeBg")->isEnabled());
    // The checkbox swaps which controls are enabled at each click, both ways.
    dlg.table().get<QCheckBox>("removeBgBackgroundTransparent")->click();
    EXPECT_FALSE(dlg.table().control("removeBg")->isEnabled());
    EXPECT_TRUE(dlg.table().control("removeBgBackgroundSaturation")->isEnabled());
    dlg.table().get<QCheckBox>("removeBgBackgroundTransparent")->click();
    EXPECT_TRUE(dlg.table().control("removeBg")->isEnabled());
    EXPECT_FALSE(dlg.table().control("removeBgBackgroundSaturation")->isEnabled());
}

// The colour dialog sets red, green and blue; the opacity box alone decides the alpha.
TEST(RemoveBgDialog, ColourButtonsKeepTheOpacityOfTheBox) {
    // The colour dialog's answer is 255, 0, 51; the hook also records the colour it is opened
    // with.
    std::optional<QColor> answer = QColor(255, 0, 51);
    QColor offered;
    SetColorDialogHook([&](const QColor& initial) {
        offered = initial;
        return answer;
    });
    CPhotoboothSettings copy;
    copy.removeBgBackgroundTransparent = false;
    copy.removeBgBackgroundColorWash = true;
    copy.removeBgBackgroundColor = {0, 1, 0, 0.2};
    CRemoveBgDialog dlg(nullptr, &copy);
    dlg.activate();
    setControlText(dlg.table().control("removeBgBackgroundColor.alpha"), "0.4");
    dlg.table().get<QPushButton>("removeBgBackgroundColorButton")->click();
    // The stored {0, 1, 0, 0.2} is offered as 0, 255, 0, the 0..1 channels scaled to 0..255 and
    // the stored alpha left out.
    EXPECT_EQ(offered, QColor(0, 255, 0));
    EXPECT_EQ(copy.removeBgBackgroundColor.red, 1.0);
    // 51 of 255 is 0.2, so the picked blue is stored as 0.2, and the alpha is the 0.4 typed in the
    // box.
    EXPECT_EQ(copy.removeBgBackgroundColor.blue, 0.2);
    EXPECT_EQ(copy.removeBgBackgroundColor.alpha, 0.4);
    // The swatch shows the colour picked in the dialog.
    EXPECT_EQ(static_cast<ColorSwatch*>(dlg.table().control("removeBgBackgroundColor"))->shownColor(),
              QColor(255, 0, 51));
    answer.reset();  // Cancel: the colour stays, the opacity typed is taken
    setControlText(dlg.table().control("removeBgBackgroundColor.alpha"), "0.7");
    dlg.table().get<QPushButton>("removeBgBackgroundColorButton")->click();
    EXPECT_EQ(copy.removeBgBackgroundColor.red, 1.0);
    EXPECT_EQ(copy.removeBgBackgroundColor.alpha, 0.7);
    dlg.OnOK();
    // OK keeps the opacity already taken from the box.
    EXPECT_EQ(copy.removeBgBackgroundColor.alpha, 0.7);
    SetColorDialogHook({});
}

TEST(RemoveBgDialog, HelpButtonAndF1OpenTheArticle) {
    QStringList opened;
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    CPhotoboothSettings copy;
    CRemoveBgDialog dlg(nullptr, &copy);
    dlg.activate();
    dlg.table().get<QPushButton>("helpButton")->click();
    // The help button and F1 each open the article once, so two URLs are recorded.
    QTest::keyClick(&dlg, Qt::Key_F1);
    SetOpenUrlHook({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("/article/80-ai-background-removal"));
    EXPECT_EQ(opened[1], opened[0]);
}

// Each page button opens its dialog on a copy: Cancel changes nothing, OK assigns the copy.
TEST(SettingsDialogButtons, OpenTheirDialogOnACopy) {
    // Each case names the page factory, the button, the settings that enable it, the control to
    // type into, the text typed and a check that the typed value arrived.
    struct Case {
        std::function<std::unique_ptr<SettingsFormPage>(CPhotoboothSettings*)> page;
        const char* button;
        std::vector<std::pair<const char*, const char*>> start;  // settings that enable the button
        const char* control;
        const char* typed;
        std::function<bool(const CPhotoboothSettings&)> changed;
    };
    const auto general = [](CPhotoboothSettings* s) { return std::make_unique<CGeneralSettingsDialog>(s); };
    const auto photos = [](CPhotoboothSettings* s) { return std::make_unique<CPhotoSettingsDialog>(s); };
    const auto share = [](CPhotoboothSettings* s) { return std::make_unique<CShareSettingsDialog>(s); };
    const std::vector<Case> cases = {
        {general,
         "powerSavingButton",
         {},
         "powerSavingBatteryLevel",
         "42",
         [](const CPhotoboothSettings& s) { return s.powerSavingBatteryLevel == 42; }},
        {general,
         "removeBgSettingsButton",
         {{"removeBgBuiltIn", "true"}},
         "removeBgHaloXOffset",
         "7",
         [](const CPhotoboothSettings& s) { return s.removeBgHaloXOffset == 7; }},
        {photos,
         "paymentTimeoutsButton",
         {{"printPreview", "true"}, {"printPaymentMode", "true"}},
         "paymentTimeout",
         "300",
         [](const CPhotoboothSettings& s) { return s.paymentTimeout == 300; }},
        {share,
         "paymentTimeoutsButton",
         {{"sharePaymentMode", "true"}},
         "paymentCancelledTimeout",
         "9",
         [](const CPhotoboothSettings& s) { return s.paymentCancelledTimeout == 9; }},
        {photos,
         "processedPhotoSettingsButton",
         {{"saveProcessedPhotos", "true"}},
         "processedPhotosCanvas.h",
         "640",
         [](const CPhotoboothSettings& s) { return s.processedPhotosCanvas.h == 640; }},
    };
    for (const Case& c : cases) {
        // Two cases use a button named paymentTimeoutsButton, each on its own page, so the trace
        // alone names only the button.
        SCOPED_TRACE(c.button);
        ScriptedMessageBoxes boxes;
        bool accept = false;
        SetModalHook([&](QDialog& d) {
            // Every one of these dialogs must be a SettingsFormDialog; a different dialog fails
            // the test and is rejected.
            auto* form = dynamic_cast<SettingsFormDialog*>(&d);
            EXPECT_NE(form, nullptr);
            if (!form) return int(QDialog::Rejected);
            form->activate();
            // The text is typed before choosing, so a reject has something to discard.
            setControlText(form->table().control(c.control), c.typed);
            if (!accept) return int(QDialog::Rejected);
            form->OnOK();
            return form->result();
        });
        CPhotoboothSettings working;
        // The start settings enable the button before the page is built.
        for (const auto& [k, v] : c.start) setSetting(working, k, v);
        std::unique_ptr<SettingsFormPage> page = c.page(&working);
        page->activate();
        ASSERT_TRUE(page->deactivate());  // the page's own normalising (the General page's Action) first
        auto* button = page->table().get<QPushButton>(c.button);
        ASSERT_TRUE(button->isEnabled());
        const CPhotoboothSettings before = working;
        button->click();
        // After the reject, no setting of the page differs from before the click.
        EXPECT_EQ(differingKeys(working, before), QStringList());
        accept = true;
        button->click();
        // After OK, the typed value is in the page's settings, and with no box shown it passed the
        // dialog's range check.
        EXPECT_TRUE(c.changed(working));
        EXPECT_TRUE(boxes.texts().isEmpty()) << qPrintable(boxes.texts().join('|'));
        SetModalHook({});
    }
}

}  // namespace
