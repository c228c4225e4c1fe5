// "Share": what the booth offers on its sharing screens, the e-mail and text message of each
// medium (one of each in simple mode, one per medium in advanced mode), the sender, the texting
// method, the sharing-screen QR code, payment and privacy; and the sharing settings file that
// carries the sharing part of the settings from one profile to another.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

// The sharing settings file: the sharing keys of the settings and the simple e-mail.
// Writes settings in the sharing form to path (".xml" is added unless the name ends in it in
// any case; the completed path goes to *written). False, with nothing replaced, on failure.
bool SaveSharingSettingsFile(const CPhotoboothSettings& settings, const QString& path, QString* written = nullptr);
// The name a chosen path is saved under: ".xml" added unless it ends in ".xml" in any case.
QString SharingSettingsFileName(const QString& chosen);
// Reads a sharing settings file into a fresh settings object and copies its sharing members into
// settings: the sender only when the file names one; the sharing-screen QR code, closing after
// sending, payment mode and encryption stay as they are. Returns the message to show (settings
// unchanged) or an empty text.
QString LoadSharingSettingsFile(const QString& path, CPhotoboothSettings& settings);

class CShareSettingsDialog : public SettingsFormPage {
public:
    CShareSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);

    // The e-mail buttons: "email..." (simple mode: the e-mail template form) or per medium.
    void OnEmail(const QString& button);
    // The text buttons.
    void OnText(const QString& button);
    void OnSave();
    void OnLoad();

protected:
    void afterRules(const CPhotoboothSettings& view) override;
};

}  // namespace tamsel::editor
