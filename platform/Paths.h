// Path helpers for a suite whose files and peers speak in Windows paths.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tamsel {

// A file-system path with "\" written as "/".
QString toLocalPath(QString path);
// The parts of a peer's path, which may use "\" or "/" (empty parts dropped).
QStringList splitPeerPath(const QString& path);

// Joins a relative path (either separator) below root and returns the result, or nothing
// when the path would leave root: ".." parts, absolute paths, drive prefixes ("C:"), NUL,
// or when root is empty.
std::optional<QString> joinInside(const QString& root, const QString& relative);

// True when path, with symbolic links resolved, lies inside root (or is root).
// A path that does not exist yet is judged by its nearest existing parent folder.
bool isInsideRealPath(const QString& root, const QString& path);

// The entry of folder whose name equals name without regard to case (the exact name
// first); empty when there is none.
QString findNoCase(const QString& folder, const QString& name);

// True when anything is at path: a file, a folder, or a link (one that leads nowhere too).
bool entryExists(const QString& path);

// The user's folders: Documents, desktop, home (profile).
QString documentsFolder();
QString desktopFolder();
QString profileFolder();
// The computer's name, "Unknown" when it cannot be read.
QString computerName();

}  // namespace tamsel
