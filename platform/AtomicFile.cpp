/*
 * Wraps the byte-level atomic writer for Qt callers. Paths become local 8-bit names, Qt permission
 * flags become a Unix mode, and the writer's reason text comes back as a QString. It also keeps a
 * copy of unreadable bytes under a fresh name that is created exclusively.
 */
#include "platform/AtomicFile.h"

#include "platform/AtomicWrite.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace tamsel {

namespace {

// Owner and User flags both set the owner bits, so ReadOwner | WriteOwner | ReadGroup gives 0640.
int modeOf(QFileDevice::Permissions p) {
    int mode = 0;
    if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser)) mode |= 0400;
    if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser)) mode |= 0200;
    if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser)) mode |= 0100;
    if (p & QFileDevice::ReadGroup) mode |= 0040;
    if (p & QFileDevice::WriteGroup) mode |= 0020;
    if (p & QFileDevice::ExeGroup) mode |= 0010;
    if (p & QFileDevice::ReadOther) mode |= 0004;
    if (p & QFileDevice::WriteOther) mode |= 0002;
    if (p & QFileDevice::ExeOther) mode |= 0001;
    return mode;
}

// A mode of -1 lets the raw writer keep an existing file's mode, or use 0666 less the umask for a
// new file.
bool writeImpl(const QString& path, const QByteArray& data, int mode, const BeforeReplace& beforeReplace,
               QString* error) {
    AtomicWriteOptions options;
    options.mode = mode;
    options.beforeReplace = beforeReplace;
    std::string reason;
    const QByteArray local = QFile::encodeName(path);
    if (writeFileAtomicallyRaw(std::string(local.constData(), std::size_t(local.size())), data.constData(),
                               std::size_t(data.size()), options, &reason))
        return true;
    // error may be null, and the reason is then dropped.
    if (error) *error = QString::fromLocal8Bit(reason.c_str());
    return false;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    return writeImpl(path, data, -1, {}, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms, QString* error) {
    return writeImpl(path, data, modeOf(perms), {}, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, const BeforeReplace& beforeReplace,
                         QString* error) {
    return writeImpl(path, data, -1, beforeReplace, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms,
                         const BeforeReplace& beforeReplace, QString* error) {
    return writeImpl(path, data, modeOf(perms), beforeReplace, error);
}

bool keepUnreadableCopy(const QString& file, const QByteArray& bytes, QString* copy, QString* error) {
    const QString base = file + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A name that is already there moves on to the next suffix. Once the name ending in "-1000" is
    // taken too, the call fails.
    for (int n = 1;; ++n) {
        *copy = n == 1 ? base : base + u'-' + QString::number(n);
        // O_EXCL claims the name for this process alone. The empty file is then replaced
        // atomically by the bytes, owner-only.
        const int fd = ::open(QFile::encodeName(*copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && n < 1000) continue;
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::close(fd);
        if (writeFileAtomically(*copy, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner, error)) return true;
        // The claimed empty placeholder is removed when the write fails, and *copy still gives its
        // name.
        QFile::remove(*copy);
        return false;
    }
}

}  // namespace tamsel
