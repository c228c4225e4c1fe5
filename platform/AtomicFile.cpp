#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace tamsel {

namespace {
bool writeImpl(const QString& path, const QByteArray& data, const QFileDevice::Permissions* perms,
               QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (perms) f.setPermissions(*perms);
    if (f.write(data) != data.size()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}
}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    return writeImpl(path, data, nullptr, error);
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions perms,
                         QString* error) {
    return writeImpl(path, data, &perms, error);
}

}  // namespace tamsel
