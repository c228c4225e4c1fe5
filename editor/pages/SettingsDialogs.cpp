#include "editor/pages/SettingsDialogs.h"

#include "editor/layout/LayoutEditors.h"
#include "editor/touchscreen/TouchscreenDialog.h"

#include <QDialog>
#include <QHash>

namespace tamsel {

namespace {

template <class D>
[[maybe_unused]] SettingsDialogFactory opener() {
    return [](QWidget* parent, CPhotoboothSettings* copy) -> std::unique_ptr<QDialog> {
        return std::make_unique<D>(parent, copy);
    };
}

// The connections: one line per dialog.
SettingsDialogFactory connectedDialog(SettingsDialogKind kind) {
    switch (kind) {
    case SettingsDialogKind::TouchscreenEditor: return opener<CTouchscreenDialog>();
    case SettingsDialogKind::BluetoothCommands: return {};
    case SettingsDialogKind::PowerSaving: return {};
    case SettingsDialogKind::RemoveBackground: return {};
    case SettingsDialogKind::QrCodeProcessing: return {};
    case SettingsDialogKind::PrintLayoutEditor: return MakePrintLayoutDialog;
    case SettingsDialogKind::ProcessedPhotos: return {};
    case SettingsDialogKind::PaymentTimeouts: return {};
    case SettingsDialogKind::BurstGifLayout:
        return [](QWidget* p, CPhotoboothSettings* c) { return MakeGifLayoutDialog(p, c, GifLayoutMode::Burst); };
    }
    return {};
}

ProfileFolderDialogFactory connectedVirtualPropEditor() { return {}; }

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
    if (const auto it = testDialogs().constFind(int(kind)); it != testDialogs().constEnd()) return *it;
    return connectedDialog(kind);
}

ProfileFolderDialogFactory VirtualPropEditorDialog() {
    if (testPropEditor()) return testPropEditor();
    return connectedVirtualPropEditor();
}

void SetSettingsDialogForTest(SettingsDialogKind kind, SettingsDialogFactory factory) {
    if (factory)
        testDialogs().insert(int(kind), std::move(factory));
    else
        testDialogs().remove(int(kind));
}

void SetVirtualPropEditorForTest(ProfileFolderDialogFactory factory) { testPropEditor() = std::move(factory); }

}  // namespace tamsel
