// manifest.xml of a profile folder: the folder's .jpg, .png, .gif, .xml, .mp3, .mp4 and .mov
// files with the MD5 digest of each, which the booth app compares with what it has.
//
// How callers use it: the event dialog calls WriteFolderManifest(settings.xml path) after the
// settings were saved, or asks "Update manifest file?" when CheckFolderManifest(path) is true;
// event creation writes one per profile; CManifestDialog (ManifestDialog.h) writes them for a
// list of folders in a worker thread. Any path inside the folder names it ("\" or "/").
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tamsel::editor {

// MD5 of the file's content, 32 lower-case hex digits, read in a stream (videos never sit in
// memory whole); empty when the file cannot be read.
QString FileMd5Hex(const QString& path);

// The folder part of a path: everything up to its last "\" or "/", written with "/".
QString ManifestFolderOf(const QString& pathInFolder);

// The full paths of the files a manifest lists, in manifest order (names compared without
// regard to case): entries directly in the folder that are regular files, not manifest.xml
// (any case), whose name less its last extension does not begin with ".", and whose extension
// is one of the seven served types (any case). Only what the sync server serves is listed: a
// link whose file lies outside the events root is left out (see SetManifestEventsRoot).
QStringList ManifestFolderFiles(const QString& folder);

// The events root the sync server serves from (SyncServer::setEventsRoot sets it). Manifests
// leave out links to files outside it; while none is set, links to files outside the
// manifest's own folder.
void SetManifestEventsRoot(const QString& root);
QString ManifestEventsRoot();

// Writes manifest.xml into the folder (atomically: an old manifest stays until the new one is
// complete). False when it could not be saved. `now` is the local time of the date and time
// attributes (the current time when invalid).
bool WriteFolderManifest(const QString& pathInFolder, const QDateTime& now = QDateTime());

// True when the folder's manifest.xml no longer matches its files: missing, unreadable, not a
// manifest, or listing other names or digests (names and digests compared exactly).
bool CheckFolderManifest(const QString& pathInFolder);

}  // namespace tamsel::editor
