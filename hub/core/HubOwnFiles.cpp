#include "hub/core/HubOwnFiles.h"

#include "platform/AtomicWrite.h"

#include <QFile>

namespace tamsel::hub {

bool isHubOwnFileName(const QString& name) {
    if (name.compare(QLatin1String(kRequestFolderLockName), Qt::CaseInsensitive) == 0) return true;
    // The temporary files' form is written in lower case ("." name "." six letters or digits
    // ".tamsel-tmp"): folded, any spelling of it has the form.
    return isAtomicWriteTempName(QFile::encodeName(name.toCaseFolded()).toStdString());
}

}  // namespace tamsel::hub
