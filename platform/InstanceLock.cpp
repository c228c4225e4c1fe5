#include "platform/InstanceLock.h"

#include "platform/RegStore.h"

#include <QDir>
#include <QLockFile>

namespace tamsel {

std::unique_ptr<QLockFile> acquireInstanceLock(const QString& program) {
    const QString folder = regStoreRoot() + QLatin1Char('/') + program;
    QDir().mkpath(folder);
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

}  // namespace tamsel
