/*
 * Maps each SettingsDialogKind to a factory that builds its dialog on a settings copy, and gives
 * the virtual prop editor a factory that takes the profile folder. Tests can register overrides,
 * kept in function-local statics. SettingsDialogFor and VirtualPropEditorDialog look there first
 * and fall back to the built-in factories.
 */
#include "editor/pages/SettingsDialogs.h"

#include "editor/layout/LayoutEditors.h"
#include "editor/pages/BluetoothDialog.h"
#include "editor/pages/PowerSavingDialogs.h"
#include "editor/pages/PropEditorDialog.h"
#include "editor/pages/QRProcessingDialogs.h"
#include "editor/pages/RemoveBgDialog.h"
#include "editor/pages/VideoEditListDialog.h"
#include "editor/pages/VideoSettingsDialog.h"
#include "editor/touchscreen/TouchscreenDialog.h"

#include <QDialog>
#include <QHash>

namespace tamsel::editor {

namespace {

template <class D>
[[maybe_unused]] SettingsDialogFactory opener() {
    // The factory builds D with the parent and the settings copy and hands ownership to the
    // caller.
    return [](QWidget* parent, CPhotoboothSettings* copy) -> std::unique_ptr<QDialog> {
        return std::make_unique<D>(parent, copy);
    };
}

// The connections: one line per dialog.
SettingsDialogFactory connectedDialog(SettingsDialogKind kind) {
    // The switch has no default, so a compiler can warn when a kind has no case here; a value
    // matching no case gets an empty factory.
    switch (kind) {
    case SettingsDialogKind::TouchscreenEditor: return opener<CTouchscreenDialog>();
    case SettingsDialogKind::BluetoothCommands: return opener<CBluetoothDialog>();
    case SettingsDialogKind::PowerSaving: return opener<CPowerSavingDialog>();
    case SettingsDialogKind::RemoveBackground: return opener<CRemoveBgDialog>();
    case SettingsDialogKind::QrCodeProcessing: return opener<CQRProcessingSettingsDialog>();
    case SettingsDialogKind::PrintLayoutEditor: return MakePrintLayoutDialog;
    case SettingsDialogKind::ProcessedPhotos: return opener<CProcessedPhotoSettingsDialog>();
    case SettingsDialogKind::PaymentTimeouts: return opener<CPaymentTimeoutsDialog>();
    case SettingsDialogKind::BurstGifLayout:
        return [](QWidget* p, CPhotoboothSettings* c) { return MakeGifLayoutDialog(p, c, GifLayoutMode::Burst); };
    case SettingsDialogKind::SlideshowGifLayout:
        return [](QWidget* p, CPhotoboothSettings* c) { return MakeGifLayoutDialog(p, c, GifLayoutMode::Slideshow); };
    case SettingsDialogKind::SlideshowCustomLayers: return MakeSlideshowCustomDialog;
    case SettingsDialogKind::VideoEditList: return opener<CVideoEditListDialog>();
    case SettingsDialogKind::VideoEffects: return opener<CVideoEffectsSettings>();
    }
    return {};
}

ProfileFolderDialogFactory connectedVirtualPropEditor() {
    return [](QWidget* parent, const QString& folder) -> std::unique_ptr<QDialog> {
        return std::make_unique<CPropEditorDialog>(parent, folder);
    };
}

QHash<int, SettingsDialogFactory>& testDialogs() {
    static QHash<int, SettingsDialogFactory> dialogs;
    return dialogs;
}

ProfileFolderDialogFactory& testPropEditor() {
    static ProfileFolderDialogFactory factory;
    return factory;
}

}  // namespace

SettingsDialogFactory SettingsDialogFor(SettingsDialogKind kind) {
    // A registered test factory for the kind takes precedence over the built-in dialog.
    if (const auto it = testDialogs().constFind(int(kind)); it != testDialogs().constEnd()) return *it;
    return connectedDialog(kind);
}

ProfileFolderDialogFactory VirtualPropEditorDialog() {
    if (testPropEditor()) return testPropEditor();
    return connectedVirtualPropEditor();
}

void SetSettingsDialogForTest(SettingsDialogKind kind, SettingsDialogFactory factory) {
    // An empty factory removes the override, so the built-in dialog is used for that kind again.
    if (factory)
        testDialogs().insert(int(kind), std::move(factory));
    else
        testDialogs().remove(int(kind));
}

// An empty factory makes VirtualPropEditorDialog fall back to the built-in editor.
void SetVirtualPropEditorForTest(ProfileFolderDialogFactory factory) { testPropEditor() = std::move(factory); }

}  // namespace tamsel::editor
