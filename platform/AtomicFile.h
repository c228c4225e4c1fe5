// Files are written to a temporary name beside the target and renamed into place, so a
// crash or a full disk never leaves half a file behind.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace tamsel {

// Writes data to path atomically. On failure returns false, leaves any existing file as it
// was and puts the reason into *error.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// As above, then sets the file's permissions (e.g. owner-only for stores holding secrets).
bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms,
                         QString* error = nullptr);

}  // namespace tamsel
