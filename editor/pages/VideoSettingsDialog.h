// "Videos": the booth's video mode (capture, countdown, duration, frame rate, size, loops, speed,
// boomerang, audio, audio guestbook, confirmation, preset effect, custom edit list, overlay
// suffix), the video files found in the screen folder, and "Video Effects Settings", which
// places the preset effect in the video.
#pragma once

#include "editor/pages/SettingsFormDialog.h"
#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

// The frame rates the list offers, in list order.
inline constexpr int kVideoFrameRates[] = {30, 60, 120, 180, 240};

// Why the booth records no audio with these settings (in the order the note names them).
QStringList VideoAudioOffReasons(const CPhotoboothSettings& settings);
// The note under the audio boxes: the audio guestbook mode, or why audio capture is off.
QString VideoNoteText(const CPhotoboothSettings& settings);
// The status line: which optional video files of the screen folder the booth will use.
QString VideoAssetsText(const CPhotoboothSettings& settings);

class CVideoSettingsDialog : public SettingsFormPage {
public:
    CVideoSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);

protected:
    void afterRules(const CPhotoboothSettings& view) override;
};

class CVideoEffectsSettings : public SettingsFormDialog {
public:
    CVideoEffectsSettings(QWidget* parent, CPhotoboothSettings* settings);

    void OnInitDialog() override;
    void OnOK() override;

    // The start choices, in list order ("time from start (secs):" is the last).
    static QStringList StartChoices();

private:
    int startChoice_ = 0;
    double startSeconds_ = 0;
    double shownDuration_ = 2;
    int border_ = 0;
};

}  // namespace tamsel::editor
