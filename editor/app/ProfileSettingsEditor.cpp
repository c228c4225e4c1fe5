/*
 * Runs one edit of a profile settings file. It loads the file into a CPhotoboothSettings, runs the
 * caller's sheet on a copy, and compares that copy with what was loaded. Unchanged settings only
 * offer to rewrite the folder manifest when CheckFolderManifest reports it. Changed settings are
 * saved after a Yes, and then the manifest is written. A thrown QString is shown as its own text;
 * any other exception shows a generic reading error.
 */
#include "editor/app/ProfileSettingsEditor.h"

#include "common/ui/MessageBox.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/FolderManifest.h"

#include <QFileInfo>

namespace tamsel::editor {

bool ProfileSettingsEditor::edit(QWidget* parent, const QString& fullPath, bool landscape, const RunSheet& runSheet) {
    const QString caption = EditorTitle();
    // A blank path ends quietly, without a message.
    if (fullPath.trimmed().isEmpty()) return false;
    const QFileInfo fi(fullPath);
    if (!fi.exists()) {
        showMessage(parent, caption, QStringLiteral("Error, file not found:\n") + fullPath, MbIcon::Error);
        return false;
    }
    try {
        CPhotoboothSettings loaded;
        loaded.LoadFile(fullPath);
        loaded.settingsPath = fullPath;
        loaded.landscape = landscape;
        // The sheet edits a copy so that the untouched loaded settings remain for the IsEqual
        // comparison.
        CPhotoboothSettings working(loaded);
        // A missing runner counts the same as Cancel.
        if (!runSheet || !runSheet(working, landscape)) return false;
        if (working.IsEqual(loaded)) {
            if (CheckFolderManifest(fullPath) && showMessage(parent, caption, QStringLiteral("Update manifest file?"),
                                                             MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes)
                WriteFolderManifest(fullPath);
            // Returns false even after writing the manifest, because the settings file itself was
            // not saved.
            return false;
        }
        if (showMessage(parent, caption, QStringLiteral("Save changes?"), MbIcon::Question, MbButtons::YesNo) !=
            MbAnswer::Yes)
            return false;
        if (!working.SaveFile(fullPath, SettingsXmlFull)) {
            showMessage(parent, caption, QStringLiteral("Error saving settings to:\n") + fullPath, MbIcon::Error);
            return false;
        }
        WriteFolderManifest(fullPath);
        return true;
    } catch (const QString& text) {
        showMessage(parent, caption, text, MbIcon::Error);
    } catch (...) {
        showMessage(parent, caption, QStringLiteral("Error reading settings file"), MbIcon::Error);
    }
    return false;
}

}  // namespace tamsel::editor
