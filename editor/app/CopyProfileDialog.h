// Copy profile: the rules of the dialog that copies a profile's folder into a new subfolder
// of an event folder, and the dialog CCopyProfileDlg that runs the copy in a worker thread.
#pragma once

#include <QString>

namespace tamsel {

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

}  // namespace tamsel
