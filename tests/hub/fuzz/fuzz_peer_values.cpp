// Fuzz entry point: an iPad's name, id and path in the download folder template and in the
// operator's command. The folder never leaves the downloads folder's own parts; the command's
// text never holds a character a shell acts on.
#include "hub/server/UploadStore.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace tamsel::hub;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList fields = text.split(QChar(0));
    const QString name = fields.value(0), id = fields.value(1), path = fields.value(2);

    const QString folder = GetDownloadFolder(QStringLiteral("/d/{iPadName}/{upper,{ipadId}}/x"), name, id, path);
    if (!folder.startsWith(QLatin1String("/d/")) || !folder.endsWith(QLatin1String("/x/"))) std::abort();
    const QStringList parts = folder.split(QLatin1Char('/'));
    if (parts.size() != 6) std::abort();  // "", d, name, id, x, ""
    for (const QString& p : parts)
        if (p == QLatin1String(".") || p == QLatin1String("..")) std::abort();

    for (const QString& value : {name, id}) {
        const QString safe = commandSafePeerText(value);
        for (QChar c : safe)
            if (c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u' ' && c != u'.' && c != u'-' && c != u'_')
                std::abort();
    }
    return 0;
}
