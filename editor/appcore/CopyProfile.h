// Copy profile without the dialog: the rules that suggest and check the new subfolder of an
// event folder a profile's folder is copied into, and the copy job (the dialog:
// editor/app/CopyProfileDialog.h).
#pragma once

#include "editor/appcore/FolderCopyWorker.h"

#include <QString>

namespace tamsel::editor {

// "Copy profile: " + S + "\nto: " + D with the leading folders S and D share removed.
QString copyProfileInfoText(const QString& sourceSettingsPath, const QString& eventFolder);

// The folder of the settings file, without a trailing separator.
QString copyProfileSourceFolder(const QString& sourceSettingsPath);

// The subfolder name to suggest: the source folder's last component without its extension;
// empty when an entry of that name already exists in the event folder.
QString copyProfileSuggestion(const QString& sourceSettingsPath, const QString& eventFolder);

// The checks of the Copy button in their order: the message to show, or empty when the
// subfolder name (trimmed) may be used.
QString checkCopyProfileInput(const QString& subfolderText, const QString& eventFolder);

// The settings path of the copy: destination folder + "/" + the source file's name.
QString copiedSettingsPath(const QString& sourceSettingsPath, const QString& destinationFolder);

struct CopyProfileOutcome {
    QString error;
    bool aborted = false;
    QString newSettingsPath;  // set after success
    bool succeeded() const { return error.isEmpty() && !aborted; }
};
// Copies the files of the source settings file's folder into destinationFolder (worker thread).
CopyProfileOutcome runCopyProfileJob(const QString& sourceSettingsPath, const QString& destinationFolder,
                                     CopyFlags& flags, const FolderCopier::StatusFn& status);

}  // namespace tamsel::editor
