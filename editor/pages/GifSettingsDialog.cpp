/*
 * Builds the Burst GIFs page in one pass. The constructor first registers each burst setting with
 * the page's table, giving its control kind, label and range. It then adds an unbound glamour
 * smoothing pair and a button for the burst layout dialog. Next it declares which settings enable
 * which controls, and finally it places the controls into four titled groups. Enable rules and
 * layout refer to controls by the names they were registered under, such as "gifCreateGif", so a
 * renamed control must be renamed in all three places.
 */
#include "editor/pages/GifSettingsDialog.h"

#include "editor/pagescore/PageTexts.h"

namespace tamsel::editor {

namespace {
using S = CPhotoboothSettings;

// Shared enable rule: most capture, playback and sharpening controls apply only when at least one
// output, GIF or MP4, is being made.
bool gifOrMp4(const S& v) { return v.gifCreateGif || v.gifCreateMp4; }
}  // namespace

CGifSettingsDialog::CGifSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kBurstGifSettingsArticle) {
    auto& t = table_;
    t.text(TAMSEL_SETTING(gifCountdownText), "Countdown text:");
    t.integer(TAMSEL_SETTING(gifCountdownInSecs), "Countdown (secs):", 0, 100);
    t.number(TAMSEL_SETTING(gifCaptureInterval), "Capture interval (secs):", 0.03, 10);
    t.number(TAMSEL_SETTING(gifPlaybackInterval), "Playback interval (secs):", 0.03, 10);
    t.integer(TAMSEL_SETTING(gifOverlaysPerPhoto), "Overlays per photo:", 1, 50);
    t.check(TAMSEL_SETTING(gifCreateGif), "Create animated GIF, output folder:");
    t.check(TAMSEL_SETTING(gifCreateMp4), "Create MP4 movie, output folder:");
    t.check(TAMSEL_SETTING(hideEvfInGifReadyScreen), "Hide live view in ready screen");
    t.check(TAMSEL_SETTING(gifBoomerang), "Boomerang (forward/backward)");
    t.number(TAMSEL_SETTING(gifMp4MinDuration), "Min duration(secs):", 1, 100);
    t.check(TAMSEL_SETTING(gifDisplayConfirmation), "Display confirmation screen, timeout in secs (0=disable):");
    // Has no label of its own; the layout puts it in the same row as gifDisplayConfirmation, whose
    // check text ends with the timeout caption.
    t.integer(TAMSEL_SETTING(gifPlaybackTimeoutInSecs), {}, 0, 1000);
    t.check(TAMSEL_SETTING(gifAcceptAfterConfirmationTimeout), "Accept GIF on timeout");
    t.integer(TAMSEL_SETTING(gifFramesToCapture), "Frames to capture:");
    // Unlabelled like the MP4 list below; each sits in a row after its create check, whose text
    // ends in "output folder:".
    t.listByText(TAMSEL_SETTING(gifGifOutputFolder), {}, OutputFolderItems());
    t.listByText(TAMSEL_SETTING(gifMp4OutputFolder), {}, OutputFolderItems());
    t.text(TAMSEL_SETTING(gifOverlaySuffix), "Overlay/background filename suffix:");
    t.check(TAMSEL_SETTING(gifSharpenPhotos), "Sharpen photos");
    t.number(TAMSEL_SETTING(gifSharpenUnsharpMaskRadius), "Unsharp mask radius:", 0, 4);
    t.number(TAMSEL_SETTING(gifSharpenUnsharpMaskIntensity), "Unsharp mask intensity:", 0, 4);
    t.listByText(TAMSEL_SETTING(gifOverlayBlendMode), "Overlay blend mode:", BlendModeItems());
    // On the form, but standing for no setting.
    t.unboundCheck("glamourSmoothing", QStringLiteral("Apply glamour face smoothing filter, Strength:"));
    // Shares a row with glamourSmoothing, whose text ends in "Strength:".
    t.unboundNumber("glamourSmoothingStrength");

    // Enabled only while a GIF or MP4 is made, through the gifOrMp4 rule below.
    dialogButton("editGifLayoutButton", "Edit layout...", SettingsDialogKind::BurstGifLayout, AfterOk::AssignAndLoad);

    t.enableWhen({"gifGifOutputFolder"}, [](const S& v) { return v.gifCreateGif; });
    t.enableWhen({"gifMp4OutputFolder", "gifMp4MinDuration"}, [](const S& v) { return v.gifCreateMp4; });
    t.enableWhen(
        {"editGifLayoutButton", "gifCountdownInSecs", "gifCaptureInterval", "gifPlaybackInterval",
         "gifOverlaysPerPhoto", "gifBoomerang", "gifDisplayConfirmation", "gifFramesToCapture", "gifSharpenPhotos"},
        gifOrMp4);
    // Depends on the confirmation check alone, not on gifOrMp4.
    t.enableWhen({"gifPlaybackTimeoutInSecs", "gifAcceptAfterConfirmationTimeout"},
                 [](const S& v) { return v.gifDisplayConfirmation; });
    // Needs both conditions: with gifSharpenPhotos checked but neither GIF nor MP4 chosen, radius
    // and intensity stay disabled.
    t.enableWhen({"gifSharpenUnsharpMaskRadius", "gifSharpenUnsharpMaskIntensity"},
                 [](const S& v) { return v.gifSharpenPhotos && gifOrMp4(v); });

    // A row with two names puts a check and its value or folder side by side, e.g. gifCreateGif
    // with gifGifOutputFolder.
    layOutPage({
        {0,
         "Output",
         {{"gifCreateGif", "gifGifOutputFolder"},
          {"gifCreateMp4", "gifMp4OutputFolder"},
          {"gifMp4MinDuration"},
          {"editGifLayoutButton"}}},
        {0,
         "Capture",
         {{"gifCountdownText"},
          {"gifCountdownInSecs"},
          {"gifFramesToCapture"},
          {"gifCaptureInterval"},
          {"gifPlaybackInterval"},
          {"gifBoomerang"},
          {"hideEvfInGifReadyScreen"}}},
        {1,
         "Confirmation",
         {{"gifDisplayConfirmation", "gifPlaybackTimeoutInSecs"}, {"gifAcceptAfterConfirmationTimeout"}}},
        {1,
         "Overlays and sharpening",
         {{"gifOverlaysPerPhoto"},
          {"gifOverlaySuffix"},
          {"gifOverlayBlendMode"},
          {"gifSharpenPhotos"},
          {"gifSharpenUnsharpMaskRadius"},
          {"gifSharpenUnsharpMaskIntensity"},
          {"glamourSmoothing", "glamourSmoothingStrength"}}},
    });
}

}  // namespace tamsel::editor
