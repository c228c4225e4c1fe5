// Files are written to a temporary name beside the target and renamed into place, so a
// crash or a full disk never leaves half a file behind (the name form of the temporary files
// and how stale ones are removed: platform/AtomicWrite.h).
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>

namespace tamsel {

// Writes data to path atomically. On failure returns false, leaves any existing file as it
// was and puts the reason into *error. An existing file without write permission is not
// replaced. A new file gets 0666 less the umask; a replaced one keeps its permissions.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// As above, with the file's permissions given (e.g. owner-only for stores holding secrets).
bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms,
                         QString* error = nullptr);

// Asked right before a write renames its new file over the path, with the new file open (its
// data on the disk): false leaves whatever stands at the path as it is, and the write fails.
using BeforeReplace = std::function<bool(int newFile)>;

// As above, replacing the file only while beforeReplace agrees; perms as the first form (none
// given) or the second.
bool writeFileAtomically(const QString& path, const QByteArray& data, const BeforeReplace& beforeReplace,
                         QString* error = nullptr);
bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms,
                         const BeforeReplace& beforeReplace, QString* error = nullptr);

// Keeps bytes that a program could not read beside their file, byte for byte, as file +
// ".unreadable-" + the local date and time ("yyyyMMdd-HHmmss", with "-2", "-3", ... after it when
// a copy of that second is there already), owner-only, before the file is written over. The name
// is taken first, so writers in other processes never take it too. *copy is the name, also on
// failure (then *error says why).
bool keepUnreadableCopy(const QString& file, const QByteArray& bytes, QString* copy, QString* error);

}  // namespace tamsel
