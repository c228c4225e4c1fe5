/*
 * Builds the Video settings page and the Video Effects dialog. Free functions turn a view of the
 * settings into texts: the reasons audio capture is off, the audio note, and the list of extra
 * files found in the screen folder. The page constructor binds controls and attaches the enable
 * rules, and afterRules refreshes the texts and size labels after the rules run.
 * CVideoEffectsSettings does not edit the effect settings directly. OnInitDialog converts them
 * into working members, the controls edit those members, and OnOK converts them back.
 */
#include "editor/pages/VideoSettingsDialog.h"

#include "editor/pagescore/PageTexts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <climits>
#include <cmath>

namespace tamsel::editor {

namespace {

using S = CPhotoboothSettings;

// Shared by the page and the effects dialog so both offer the same effect names.
QStringList effectItems() {
    return {QStringLiteral("none"),        QStringLiteral("thirds"),       QStringLiteral("thirds+fade out"),
            QStringLiteral("2x2"),         QStringLiteral("2x2+fade out"), QStringLiteral("3x3"),
            QStringLiteral("3x3+fade out")};
}

bool guestbook(const S& v) { return v.videoEnable && v.videoCaptureAudio && v.videoAudioGuestbook; }
// The comparison ignores case, so "None" also counts as no effect.
bool effectChosen(const S& v) { return v.videoPresetEffect.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0; }

// A stored size as the whole number its box shows.
int wholeSize(double value) {
    // Truncates toward zero and clamps to int: 1920.7 gives 1920, -3.5 gives -3, 1e12 gives
    // INT_MAX; NaN fails the comparison and gives INT_MIN.
    const double whole = std::trunc(value);
    if (!(whole >= INT_MIN)) return INT_MIN;  // also NaN
    return whole > INT_MAX ? INT_MAX : int(whole);
}

}  // namespace

QStringList VideoAudioOffReasons(const S& v) {
    // The custom edit list is reported alone; otherwise every reason that holds is collected, such
    // as speed 2 and 3 loops giving two reasons.
    if (v.customVideoEditList) return {QStringLiteral("custom edit list is selected")};
    QStringList reasons;
    if (v.videoPlaybackSpeed != 1) reasons << QStringLiteral("the playback speed is not set to 1");
    if (v.videoBoomerang) reasons << QStringLiteral("boomerang is selected");
    if (v.videoLoops != 1) reasons << QStringLiteral("the number of loops is more than 1");
    if (v.videoFrameRate > 30) reasons << QStringLiteral("the frame rate is more than 30fps");
    return reasons;
}

QString VideoNoteText(const S& v) {
    // Guestbook mode replaces any audio note.
    if (guestbook(v)) return QStringLiteral("Audio guestbook mode: video postprocessing is disabled");
    const QStringList reasons = VideoAudioOffReasons(v);
    if (reasons.isEmpty()) return {};
    // For example: "Note: audio capture is disabled if boomerang is selected or the number of
    // loops is more than 1."
    return QStringLiteral("Note: audio capture is disabled if ") + reasons.join(QStringLiteral(" or ")) +
           QStringLiteral(".");
}

QString VideoAssetsText(const S& v) {
    if (!v.videoEnable) return {};
    const QString folder = v.ScreenFolderPath();
    const auto found = [&](const char* name) {
        // With no screen folder path, no file counts as found.
        return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QString::fromLatin1(name))).isFile();
    };
    // Of a pair, the second counts only when the first is missing.
    const std::pair<const char*, const char*> assets[] = {
        {"video_intro.mp4", "video_intro.mov"}, {"video_outro.mp4", "video_outro.mov"},
        {"video_soundtrack.mp3", nullptr},      {"video_overlay.png", nullptr},
        {"video_overlay.mov", nullptr},         {"video_background.mov", "video_background.mp4"},
    };
    QStringList list;
    // If both video_intro.mp4 and video_intro.mov exist, only the .mp4 is listed.
    for (const auto& [first, second] : assets) {
        if (found(first))
            list << QString::fromLatin1(first);
        else if (second && found(second))
            list << QString::fromLatin1(second);
    }
    const bool audioGuestbook = v.videoCaptureAudio && v.videoAudioGuestbook;
    // A guestbook video replaces the whole list; when neither guestbook file exists, the other
    // files found stay listed.
    if (audioGuestbook) {
        if (found("video_audio_guestbook.mov"))
            list = {QStringLiteral("video_audio_guestbook.mov")};
        else if (found("video_audio_guestbook.mp4"))
            list = {QStringLiteral("video_audio_guestbook.mp4")};
    }
    if (list.isEmpty()) return QStringLiteral("No additional files found.");
    return (audioGuestbook
                ? QStringLiteral("Audio guestbook mode: output video will contain audio capture + video track from: ")
                : QStringLiteral("Additional files applied to video: ")) +
           list.join(QStringLiteral(", "));
}

// ---- the page --------------------------------------------------------------------------------

CVideoSettingsDialog::CVideoSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kVideoSettingsArticle) {
    auto& t = table_;
    t.check(TAMSEL_SETTING(videoEnable), "Create video, output folder:");
    t.listByText(TAMSEL_SETTING(videoOutputFolder), {},
                 {QStringLiteral("MP4"), QStringLiteral("videos"), QStringLiteral("prints")});
    t.check(TAMSEL_SETTING(saveOriginalVideo), "Save copy of original video");
    t.check(TAMSEL_SETTING(hideEvfInVideoReadyScreen), "Hide live view in ready screen");
    t.check(TAMSEL_SETTING(hideEvfDuringVideoCountdownAndCapture), "Hide live view during countdown and video capture");
    t.check(TAMSEL_SETTING(videoCaptureAudio), "Capture audio with video");
    t.check(TAMSEL_SETTING(spinnerAutoStart), "Spinner auto start mode");
    t.check(TAMSEL_SETTING(videoImageStabilization), "Use image stabilization if available");
    t.check(TAMSEL_SETTING(videoAudioGuestbook), "Audio guestbook mode, min duration:");
    t.text(TAMSEL_SETTING(videoCountdownText), "Countdown text:");
    t.integer(TAMSEL_SETTING(videoCountdownInSecs), "Countdown (secs):", 0, 100);
    t.integer(TAMSEL_SETTING(videoDuration), "Duration (secs):", 1, 100);
    // The output size is kept as whole pixels.
    t.integerAt(
        "videoSize.w", [](const S& s) { return wholeSize(s.videoSize.w); }, [](S& s, int w) { s.videoSize.w = w; },
        "Max width (pixels):", 100, 5000);
    t.integerAt(
        "videoSize.h", [](const S& s) { return wholeSize(s.videoSize.h); }, [](S& s, int h) { s.videoSize.h = h; },
        "Max height (pixels):", 100, 5000);

    auto* resize = new QComboBox(this);
    resize->addItems({QStringLiteral("Scale video to fit bounding box"), QStringLiteral("Actual size")});
    // Index 0 means fit to the bounding box (true), index 1 actual size (false).
    t.custom(
        "videoResizeToFit", resize, new QLabel(QStringLiteral("Output video size:"), this),
        [resize](const S& s) { resize->setCurrentIndex(s.videoResizeToFit ? 0 : 1); },
        [resize](S& s) -> std::optional<QString> {
            s.videoResizeToFit = resize->currentIndex() == 0;
            return {};
        });

    t.check(TAMSEL_SETTING(videoDisplayConfirmation), "Display confirmation screen, timeout in secs (0=disable):");
    t.check(TAMSEL_SETTING(videoBoomerang), "Boomerang (forward/backward)");
    t.integer(TAMSEL_SETTING(videoPlaybackTimeoutInSecs), {}, 0, 1000);
    t.check(TAMSEL_SETTING(videoAcceptAfterConfirmationTimeout), "Accept video on timeout");
    t.integer(TAMSEL_SETTING(videoLoops), "Number of loops:", 1, 10);
    t.number(TAMSEL_SETTING(videoPlaybackSpeed), "Playback speed:", 0.1, 10);
    t.check(TAMSEL_SETTING(customVideoEditList), "Custom edit list");
    t.listByText(TAMSEL_SETTING(videoPresetEffect), "Effects:", effectItems());

    // A frame rate the list does not offer is shown as it is and kept.
    auto* rate = new QComboBox(this);
    for (int fps : kVideoFrameRates) rate->addItem(QStringLiteral("%1 fps").arg(fps));
    // Shared by the loader and storer so the storer can give back the loaded rate when the list
    // has no selection; it holds 30 until the first load.
    auto loadedRate = std::make_shared<int>(30);
    t.custom(
        "videoFrameRate", rate, new QLabel(QStringLiteral("Frame rate (fps):"), this),
        [rate, loadedRate](const S& s) {
            *loadedRate = s.videoFrameRate;
            // std::find gives the end position when the rate is missing, so index then equals the
            // list size.
            const int index =
                int(std::find(std::begin(kVideoFrameRates), std::end(kVideoFrameRates), s.videoFrameRate) -
                    std::begin(kVideoFrameRates));
            const bool listed = index < int(std::size(kVideoFrameRates));
            rate->setPlaceholderText(listed ? QString() : QStringLiteral("%1 fps").arg(s.videoFrameRate));
            // A rate missing from kVideoFrameRates leaves no item selected and shows the rate as
            // placeholder text, e.g. "25 fps" when 25 is not listed.
            rate->setCurrentIndex(listed ? index : -1);
        },
        [rate, loadedRate](S& s) -> std::optional<QString> {
            const int index = rate->currentIndex();
            // Unless the user picks a listed rate, the rate loaded last is written back unchanged.
            s.videoFrameRate =
                index >= 0 && index < int(std::size(kVideoFrameRates)) ? kVideoFrameRates[index] : *loadedRate;
            return {};
        });

    // Unlabelled; the layout puts it on the row of the guestbook check box.
    t.numberAt("videoAudioGuestbookMinDuration", [](S& s) -> double& { return s.videoAudioGuestbookMinDuration; }, {});
    t.text(TAMSEL_SETTING(videoOverlaySuffix), "Overlay/background filename suffix:");

    t.note("videoNote", {});
    t.note("frameRateHint", {});
    t.note("videoAssets", {});
    // Selectable so the user can copy the file names.
    t.get<QLabel>(QStringLiteral("videoAssets"))->setTextInteractionFlags(Qt::TextSelectableByMouse);

    dialogButton("editListButton", "Edit...", SettingsDialogKind::VideoEditList, AfterOk::AssignAndLoad);
    dialogButton("effectsButton", "Settings...", SettingsDialogKind::VideoEffects, AfterOk::AssignLoadAndUpdate);

    // The loops and the speed change the note once they are left.
    for (const char* name : {"videoLoops", "videoPlaybackSpeed"})
        t.onLeave(QString::fromLatin1(name), [this] { UpdateControls(); });

    const auto enabled = [](const S& v) { return v.videoEnable; };
    t.enableWhen(
        {"videoOutputFolder", "hideEvfInVideoReadyScreen", "spinnerAutoStart", "hideEvfDuringVideoCountdownAndCapture",
         "videoImageStabilization", "videoCountdownText", "videoCountdownInSecs", "videoDuration",
         "videoDisplayConfirmation", "videoPlaybackTimeoutInSecs", "videoAcceptAfterConfirmationTimeout"},
        enabled);
    t.enableWhen({"videoFrameRate", "customVideoEditList", "videoOverlaySuffix", "videoResizeToFit", "videoSize.w",
                  "videoSize.h", "videoPresetEffect"},
                 [](const S& v) { return v.videoEnable && !guestbook(v); });
    t.enableWhen({"editListButton"},
                 [](const S& v) { return v.videoEnable && v.customVideoEditList && !guestbook(v); });
    t.enableWhen({"videoBoomerang", "videoLoops", "videoPlaybackSpeed"},
                 [](const S& v) { return v.videoEnable && !v.customVideoEditList && !guestbook(v); });
    t.enableWhen({"videoCaptureAudio"}, [](const S& v) {
        // Guestbook mode keeps the audio box enabled even when a reason would otherwise turn audio
        // capture off.
        return v.videoEnable && (VideoAudioOffReasons(v).isEmpty() || v.videoAudioGuestbook);
    });
    t.enableWhen({"videoAudioGuestbook"}, [](const S& v) {
        return v.videoEnable && v.videoCaptureAudio && (VideoAudioOffReasons(v).isEmpty() || v.videoAudioGuestbook);
    });
    t.enableWhen({"videoAudioGuestbookMinDuration"}, guestbook);
    t.enableWhen({"effectsButton"}, [](const S& v) { return v.videoEnable && !guestbook(v) && effectChosen(v); });

    layOutPage({
        {0,
         "Capture",
         {{"videoEnable", "videoOutputFolder"},
          {"saveOriginalVideo"},
          {"videoCountdownText"},
          {"videoCountdownInSecs"},
          {"videoDuration"},
          {"videoFrameRate"},
          {"frameRateHint"},
          {"videoImageStabilization"},
          {"hideEvfInVideoReadyScreen"},
          {"hideEvfDuringVideoCountdownAndCapture"},
          {"spinnerAutoStart"}}},
        {0, "Audio", {{"videoCaptureAudio"}, {"videoAudioGuestbook", "videoAudioGuestbookMinDuration"}, {"videoNote"}}},
        {1,
         "Output video",
         {{"videoResizeToFit"},
          {"videoSize.w"},
          {"videoSize.h"},
          {"videoLoops"},
          {"videoPlaybackSpeed"},
          {"videoBoomerang"},
          {"customVideoEditList", "editListButton"},
          {"videoPresetEffect", "effectsButton"},
          {"videoOverlaySuffix"}}},
        {1,
         "Confirmation",
         {{"videoDisplayConfirmation", "videoPlaybackTimeoutInSecs"}, {"videoAcceptAfterConfirmationTimeout"}}},
        {1, "Screen folder", {{"videoAssets"}}},
    });
}

// Runs after the rules, so these texts follow the current view of the controls.
void CVideoSettingsDialog::afterRules(const CPhotoboothSettings& view) {
    table_.get<QLabel>(QStringLiteral("videoNote"))->setText(VideoNoteText(view));
    const bool fit = view.videoResizeToFit;
    table_.labelOf(QStringLiteral("videoSize.w"))
        ->setText(fit ? QStringLiteral("Max width (pixels):") : QStringLiteral("Actual width (pixels):"));
    table_.labelOf(QStringLiteral("videoSize.h"))
        ->setText(fit ? QStringLiteral("Max height (pixels):") : QStringLiteral("Actual height (pixels):"));
    // 180 fps is the only rate that shows the hint; for any other rate the hint is cleared and
    // hidden.
    const bool externalOnly = view.videoFrameRate == 180;
    table_.get<QLabel>(QStringLiteral("frameRateHint"))
        ->setText(externalOnly ? QStringLiteral("External cameras supporting 180 fps only") : QString());
    table_.setShown(QStringLiteral("frameRateHint"), externalOnly);
    table_.get<QLabel>(QStringLiteral("videoAssets"))->setText(VideoAssetsText(view));
}

// ---- Video Effects Settings --------------------------------------------------------------------

QStringList CVideoEffectsSettings::StartChoices() {
    return {QStringLiteral("start of video"),     QStringLiteral("1/3 video duration"),
            QStringLiteral("1/2 video duration"), QStringLiteral("2/3 video duration"),
            QStringLiteral("end of video"),       QStringLiteral("time from start (secs):")};
}

CVideoEffectsSettings::CVideoEffectsSettings(QWidget* parent, CPhotoboothSettings* settings)
    : SettingsFormDialog(parent, settings, QStringLiteral("Video Effects Settings")) {
    auto& t = table_;
    t.listByText(TAMSEL_SETTING(videoPresetEffect), "Effect:", effectItems());
    auto* start = new QComboBox(this);
    start->addItems(StartChoices());
    t.custom(
        "startChoice", start, new QLabel(QStringLiteral("Start time:"), this),
        [this, start](const S&) { start->setCurrentIndex(startChoice_); },
        [this, start](S&) -> std::optional<QString> {
            startChoice_ = start->currentIndex();
            return {};
        });
    // This and the next two bindings edit the dialog's own working members; the settings argument
    // is ignored.
    t.numberAt("startSeconds", [this](S&) -> double& { return startSeconds_; }, {});
    // The duration is shown with the 2 seconds the booth adds; a shorter one cannot be stored.
    t.numberAt(
        "shownDuration", [this](S&) -> double& { return shownDuration_; }, "Effect duration (secs):",
        [](double v) -> std::optional<QString> {
            // Written as !(v >= 2) so NaN is refused as well.
            if (!(v >= 2)) return QStringLiteral("Enter a number of at least 2.");
            return {};
        });
    t.integerAt(
        "border", [this](const S&) { return border_; }, [this](S&, int v) { border_ = v; }, "Border size:");

    t.enableWhen({"shownDuration", "startChoice"}, effectChosen);
    // Reads the combo box itself rather than the settings, so the seconds box follows the choice
    // before anything is stored.
    t.showWhen({"startSeconds"}, [this](const S& v) {
        return effectChosen(v) && table_.get<QComboBox>(QStringLiteral("startChoice"))->currentIndex() == 5;
    });

    layOutDialog({{0, {}, {{"videoPresetEffect"}, {"startChoice", "startSeconds"}, {"shownDuration"}, {"border"}}}});
}

void CVideoEffectsSettings::OnInitDialog() {
    // The working members are set before the base initialisation runs, since the controls bound to
    // them read these values.
    const S& s = *settings();
    if (s.videoPresetEffectStartInSecs >= 0) {
        startChoice_ = 5;
        startSeconds_ = s.videoPresetEffectStartInSecs;
    } else {
        startSeconds_ = 0;
        const double start = s.videoPresetEffectStart;
        // Stored fractions map to the nearest offered choice: 0.05 gives 0, 0.25 gives 1 (1/3),
        // 0.5 gives 2, 0.65 gives 3, 0.9 gives 4.
        startChoice_ = start <= 0.1 ? 0 : start <= 0.4 ? 1 : start <= 0.55 ? 2 : start <= 0.7 ? 3 : 4;
    }
    // A stored duration of 3 shows as 5; -1 shows as 2, the smallest value the box allows.
    shownDuration_ = std::max(s.videoPresetEffectDuration + 2, 2.0);
    border_ = std::max(s.videoPresetEffectBorder, 0);
    SettingsFormDialog::OnInitDialog();
}

void CVideoEffectsSettings::OnOK() {
    activate();
    // deactivate returns false when a control refuses its value, such as a duration under 2, and
    // the dialog stays open.
    if (!deactivate()) return;
    S& s = *settings();
    // -1 marks the start as a fraction of the video; only choice 5 replaces it with seconds, never
    // fewer than 0.
    s.videoPresetEffectStartInSecs = -1;
    static constexpr double kStarts[] = {0, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1};
    if (startChoice_ >= 0 && startChoice_ < 5)
        s.videoPresetEffectStart = kStarts[startChoice_];
    else if (startChoice_ == 5)
        s.videoPresetEffectStartInSecs = std::max(startSeconds_, 0.0);
    // Undoes the 2 seconds added on load: a shown 5 is stored as 3.
    s.videoPresetEffectDuration = shownDuration_ - 2;
    s.videoPresetEffectBorder = std::max(border_, 0);
    accept();
}

}  // namespace tamsel::editor
