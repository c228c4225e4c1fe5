// "Photos": the photo session (photos, prints, countdowns, preview, saved copies, sharpening,
// blend mode, print payment, label colours) and the optional post-processing web service.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

// Removes from the print layout, last to first, every photo slot whose photo number is
// numberOfPhotos or more; a slot numbered 0 that names an image is kept. Captions and QR codes
// stay.
void TrimPrintLayoutPhotos(CPhotoboothSettings& settings);

class CPhotoSettingsDialog : public SettingsFormPage {
public:
    CPhotoSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    // Stores the controls, then the password (encrypted) whatever the store's outcome.
    bool OnKillActive() override;

private:
    QString password_;        // the post-processing password as the edit shows it
    QString loadedPassword_;  // ... as it was when the page was first shown
};

}  // namespace tamsel::editor
