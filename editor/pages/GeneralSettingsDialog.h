// "General": how the booth starts and behaves between sessions, and the door to the touchscreen
// editor, the virtual prop editor and the Bluetooth, power saving, background removal and QR
// code processing dialogs.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

// The actions the booth can take when the inactivity timeout runs out.
struct InactivityAction {
    const char* key;      // stored in `inactivityAction`
    const char* display;  // shown in the Action list
};
extern const InactivityAction InactivityActionTable[31];
// The row whose display text or key equals text (any case; display text first, row by row);
// 0 ("standBy") when none does.
int FindInactivityAction(const QString& text);

// The screen types of `screenAspectRatio` in the order of the screen list: {item, value}.
struct ScreenType {
    const char* item;
    int screenAspectRatio;
};
extern const ScreenType ScreenTypeList[8];

// The folder of a settings file as the page shows it: the file's folder without trailing
// separators.
QString ProfileFolderText(const CPhotoboothSettings& settings);

class CGeneralSettingsDialog : public SettingsFormPage {
public:
    CGeneralSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);

    void OnEditProps();   // "Edit props...": the virtual prop editor on the profile folder
    void OnOpenFolder();  // "Open...": the profile folder in the file browser

protected:
    void OnInitDialog() override;
};

}  // namespace tamsel::editor
