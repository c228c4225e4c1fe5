// Fuzz entry point: the sync server's request parsing and where the path leads below the
// events root (the same joining the server does before it opens anything).
#include "editor/sync/SyncServer.h"
#include "platform/Paths.h"

#include <cstdint>
#include <cstdlib>

using namespace tamsel;
using namespace tamsel::editor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray request(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<QString> path = ParseSyncRequestPath(request, &error);
    if (!path) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    if (path->isEmpty() || path->contains(QChar(0))) std::abort();
    QString rel = *path;
    rel.replace(u'\\', u'/');
    while (rel.startsWith(u'/')) rel.remove(0, 1);
    const QString root = QStringLiteral("/srv/events");
    if (const std::optional<QString> joined = tamsel::joinInside(root, rel)) {
        if (!joined->startsWith(root + u'/') && *joined != root) std::abort();
        for (const QString& part : joined->split(u'/'))
            if (part == QLatin1String("..")) std::abort();
    }
    (void)SyncContentType(rel);
    return 0;
}
