// The dialogs that the settings pages open on a copy of the working settings, all connected
// here in one place.
//
// A page button that opens such a dialog is enabled only while its dialog exists (a kind whose
// factory is empty). A new kind gets its opener in SettingsDialogs.cpp, for example
//     case SettingsDialogKind::PowerSaving: return opener<CPowerSavingDialog>();
// for a dialog constructed as D(QWidget* parent, CPhotoboothSettings* settings) that edits
// *settings, or a lambda for any other constructor.
#pragma once

#include "common/ui/WidgetForwards.h"

#include <QString>

#include <functional>
#include <memory>

namespace tamsel::editor {

class CPhotoboothSettings;

enum class SettingsDialogKind {
    TouchscreenEditor,      // General "Touchscreen actions..."
    BluetoothCommands,      // General "Bluetooth commands..."
    PowerSaving,            // General "Power saving..."
    RemoveBackground,       // General "Settings..." beside "Remove background"
    QrCodeProcessing,       // General "QR code processing..."
    PrintLayoutEditor,      // Photos "Edit print layout..."
    ProcessedPhotos,        // Photos "Settings..." beside "Save copy of processed photos"
    PaymentTimeouts,        // Photos and Share "Timeouts..."
    BurstGifLayout,         // Burst GIFs "Edit layout..." (GIF layout editor in burst mode)
    SlideshowGifLayout,     // Slideshow "Edit layout..." (GIF layout editor in slideshow mode)
    SlideshowCustomLayers,  // Slideshow "Settings..." beside "Custom layout (MP4 only)"
    VideoEditList,          // Videos "Edit..." beside "Custom edit list"
    VideoEffects,           // Videos "Settings..." beside "Effects:"
};

// Builds the dialog on the copy it edits; the page runs it and assigns the copy back on OK.
using SettingsDialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, CPhotoboothSettings* copy)>;
// Builds a dialog on a profile folder (the virtual prop editor).
using ProfileFolderDialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, const QString& folder)>;

// The factory of a dialog; empty while the dialog does not exist.
SettingsDialogFactory SettingsDialogFor(SettingsDialogKind kind);
// The virtual prop editor ("Edit props..."), given the profile folder; empty while it does not
// exist.
ProfileFolderDialogFactory VirtualPropEditorDialog();

// Tests: a factory that replaces the real one (an empty one restores it).
void SetSettingsDialogForTest(SettingsDialogKind kind, SettingsDialogFactory factory);
void SetVirtualPropEditorForTest(ProfileFolderDialogFactory factory);

}  // namespace tamsel::editor
