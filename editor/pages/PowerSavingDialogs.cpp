/*
 * Builds three small settings dialogs the same way on SettingsFormDialog: power saving, payment
 * timeouts and processed photo size and placement. Each constructor registers controls by name in
 * table_, adds notes, sets enable rules and lays the controls out in titled or untitled groups.
 * Two of them then set a fixed width while keeping the height the layout asks for. Notes are also
 * registered by name, so they can share rows and enable rules with the boxes they annotate.
 */
#include "editor/pages/PowerSavingDialogs.h"

namespace tamsel::editor {

namespace {
using S = CPhotoboothSettings;
}  // namespace

CPowerSavingDialog::CPowerSavingDialog(QWidget* parent, CPhotoboothSettings* settings)
    : SettingsFormDialog(parent, settings, QStringLiteral("Power Saving Settings")) {
    auto& t = table_;
    t.check(TAMSEL_SETTING(powerSavingEnabled), "Enable power saving mode");
    t.check(TAMSEL_SETTING(powerSavingWhenInLowerPowerMode), "Display power saving screen when in low power mode");
    t.check(TAMSEL_SETTING(powerSavingWhenUnplugged), "Display power saving screen when device is unplugged");
    // The box accepts 10 to 100, matching the percent note placed after it.
    t.integer(TAMSEL_SETTING(powerSavingBatteryLevel), "Display power saving screen when battery drops below:", 10,
              100);
    t.check(TAMSEL_SETTING(powerSavingBatteryLevelIgnoreWhenCharging), "Ignore battery level check when charging");
    t.check(TAMSEL_SETTING(powerSavingAdjustScreenBrightness), "Adjust screen brightness");
    t.integer(TAMSEL_SETTING(powerSavingScreenBrightness), "Screen brightness in power saving screen:", 10, 100);
    t.integer(TAMSEL_SETTING(powerSavingReadyScreenBrightness), "Screen brightness in ready screens:", 10, 100);
    // Each "%" note follows its number box in a layout row and is listed in the same enable rule,
    // so it greys out with that box.
    for (const char* percent : {"batteryPercent", "brightnessPercent", "readyBrightnessPercent"})
        t.note(percent, QStringLiteral("%"));
    t.note("powerSavingNote",
           QStringLiteral("Display power_saving.jpg/power_saving.png screen when one of the above conditions is met. "
                          "Automatically returns to ready screen when the power saving condition is removed."));

    // First level: every power-saving condition depends only on the master check.
    t.enableWhen({"powerSavingWhenInLowerPowerMode", "powerSavingWhenUnplugged", "powerSavingBatteryLevel",
                  "batteryPercent", "powerSavingBatteryLevelIgnoreWhenCharging", "powerSavingAdjustScreenBrightness"},
                 [](const S& v) { return v.powerSavingEnabled; });
    // Second level: with power saving on but "Adjust screen brightness" off, both brightness boxes
    // and their notes are disabled.
    t.enableWhen({"powerSavingScreenBrightness", "brightnessPercent", "powerSavingReadyScreenBrightness",
                  "readyBrightnessPercent"},
                 [](const S& v) { return v.powerSavingEnabled && v.powerSavingAdjustScreenBrightness; });

    layOutDialog({{0,
                   {},
                   {{"powerSavingEnabled"},
                    {"powerSavingWhenInLowerPowerMode"},
                    {"powerSavingWhenUnplugged"},
                    {"powerSavingBatteryLevel", "batteryPercent"},
                    {"powerSavingBatteryLevelIgnoreWhenCharging"},
                    {"powerSavingAdjustScreenBrightness"},
                    {"powerSavingScreenBrightness", "brightnessPercent"},
                    {"powerSavingReadyScreenBrightness", "readyBrightnessPercent"},
                    {"powerSavingNote"}}}});
    // Must follow layOutDialog: the height comes from the finished layout's size hint, so every
    // row fits, while the width is fixed at 520.
    resize(520, sizeHint().height());
}

CPaymentTimeoutsDialog::CPaymentTimeoutsDialog(QWidget* parent, CPhotoboothSettings* settings)
    : SettingsFormDialog(parent, settings, QStringLiteral("Payment timeouts")) {
    auto& t = table_;
    // The payment wait accepts 10 to 1000 seconds, while the two screen timeouts below accept 1 to
    // 100.
    t.integer(TAMSEL_SETTING(paymentTimeout), "Timeout waiting for payment (secs):", 10, 1000);
    t.integer(TAMSEL_SETTING(paymentAcceptedTimeout), "Payment accepted screen timeout (secs):", 1, 100);
    t.integer(TAMSEL_SETTING(paymentCancelledTimeout), "Payment cancelled screen timeout (secs):", 1, 100);
    t.note("paymentNote",
           QStringLiteral("Please note: these timeouts apply to both print payments and sharing payments"));
    layOutDialog(
        {{0, {}, {{"paymentTimeout"}, {"paymentAcceptedTimeout"}, {"paymentCancelledTimeout"}, {"paymentNote"}}}});
}

namespace {

// A number of the processed photo's size or placement: its whole part must lie within 0..5000.
QLineEdit* placementBox(SettingsTable& t, const char* name, std::function<double&(S&)> at, const char* label) {
    // at returns a reference into the settings, so the box reads and writes the nested member in
    // place. Under the stated rule, a value such as 5000.5 has whole part 5000 and lies in range,
    // while 5001 does not.
    return t.numberAt(name, std::move(at), QString::fromUtf8(label), SettingsTable::WholePartRange(0, 5000));
}

}  // namespace

CProcessedPhotoSettingsDialog::CProcessedPhotoSettingsDialog(QWidget* parent, CPhotoboothSettings* settings)
    : SettingsFormDialog(parent, settings, QStringLiteral("Processed Photo Settings")) {
    auto& t = table_;
    t.check(TAMSEL_SETTING(resizeProcessedPhotos), "Resize photo");
    t.integer(TAMSEL_SETTING(processedPhotosMaxWidth), "Max width:", 0, 5000);
    t.integer(TAMSEL_SETTING(processedPhotosMaxHeight), "Max height:", 0, 5000);
    // The offset and canvas fields are members of nested structs, reached through the reference
    // lambdas rather than TAMSEL_SETTING.
    placementBox(
        t, "processedPhotosOffset.x", [](S& s) -> double& { return s.processedPhotosOffset.x; }, "Left offset:");
    placementBox(
        t, "processedPhotosOffset.y", [](S& s) -> double& { return s.processedPhotosOffset.y; }, "Top offset:");
    placementBox(
        t, "processedPhotosCanvas.w", [](S& s) -> double& { return s.processedPhotosCanvas.w; }, "Image width:");
    placementBox(
        t, "processedPhotosCanvas.h", [](S& s) -> double& { return s.processedPhotosCanvas.h; }, "Image height:");
    t.note(
        "canvasNote",
        QStringLiteral("Set the image width or height to 0 to make it the same as the width or height of the photo."));
    t.note("photoSizeNote", QStringLiteral("Set the photo width or height to 0 to have the value calculated "
                                           "automatically using the photo's aspect ratio."));

    // Also depends on saveProcessedPhotos, which has no control in this dialog and is read from
    // the same settings. The resize check itself has no enable rule.
    t.enableWhen({"processedPhotosMaxWidth", "processedPhotosMaxHeight"},
                 [](const S& v) { return v.saveProcessedPhotos && v.resizeProcessedPhotos; });

    layOutDialog({
        {0,
         "Photo",
         {{"resizeProcessedPhotos"}, {"processedPhotosMaxWidth"}, {"processedPhotosMaxHeight"}, {"photoSizeNote"}}},
        {0,
         "Image",
         {{"processedPhotosOffset.x"},
          {"processedPhotosOffset.y"},
          {"processedPhotosCanvas.w"},
          {"processedPhotosCanvas.h"},
          {"canvasNote"}}},
    });
    // Like the power saving dialog, the width is fixed (here 440) and the height comes from the
    // finished layout.
    resize(440, sizeHint().height());
}

}  // namespace tamsel::editor
