// The settings files of an event's profiles: which orientation a profile folder is made for,
// whether a file is a booth settings file and where it lies relative to the event folder (the
// editing of one file's settings: editor/app/ProfileSettingsEditor.h).
#pragma once

#include <QString>

#include <optional>

namespace tamsel::editor {

// Landscape (true) or portrait (false), from the size of the folder's screen images: the first
// PNG whose lower-case name contains "ready", "standby" or "share" and that is wider and taller
// than 100 pixels decides; failing that the first such JPEG of any name; failing that landscape.
bool DetectSettingsOrientation(const QString& settingsPath);

// The reason a chosen file cannot be used for a row of the given orientation (the messages the
// file choice shows), or an empty text when it can.
QString checkChosenSettingsFile(const QString& path, bool landscape);

// The check of the event dialog's OK for one full path: empty when the path is blank or names
// a booth settings file, else the reason.
QString validateSettingsFileReason(const QString& fullPath);

// True when path (with links resolved) lies inside the event folder (not the folder itself).
bool isInsideEventFolder(const QString& eventFolder, const QString& path);

// The row path of a file inside the event folder: relative, "/" separators.
QString rowPathInEventFolder(const QString& eventFolder, const QString& path);

// The full path of a row path: eventFolder + "/" + rowPath; empty for a blank row path; nothing
// when the row path would lead outside the event folder ("..", absolute, drive).
std::optional<QString> rowFullPath(const QString& eventFolder, const QString& rowPath);

// The message for a row path that leads outside its event folder.
QString outsideEventFolderReason(const QString& rowPath);

}  // namespace tamsel::editor
