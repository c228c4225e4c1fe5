// "Share": what the booth offers on its sharing screens, the e-mail and text message of each
// medium (one of each in simple mode, one per medium in advanced mode), the sender, the texting
// method, the sharing-screen QR code, payment and privacy; and the sharing settings file that
// carries the sharing part of the settings from one profile to another.
#pragma once

#include "editor/pages/SettingsFormPage.h"
#include "editor/pagescore/SettingsFiles.h"  // the sharing settings file

namespace tamsel::editor {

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
