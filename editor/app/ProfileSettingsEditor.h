// The editing of one profile file's settings: load, run the sheet, compare, save, manifest
// (the files' rules without a window: editor/appcore/ProfileSettingsFiles.h).
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/appcore/ProfileSettingsFiles.h"

#include <QString>

#include <functional>

namespace tamsel::editor {

class CPhotoboothSettings;

// Editing the settings of one profile file. The sheet is run by a function the caller gives
// (the dialog passes one that shows the "Photo Didav Settings" sheet; tests pass their own):
// it edits the working copy and returns true for OK.
struct ProfileSettingsEditor {
    using RunSheet = std::function<bool(CPhotoboothSettings& working, bool landscape)>;

    // Runs the whole edit of fullPath with messages owned by parent. Returns true when the
    // settings file was saved.
    static bool edit(QWidget* parent, const QString& fullPath, bool landscape, const RunSheet& runSheet);
};

}  // namespace tamsel::editor
