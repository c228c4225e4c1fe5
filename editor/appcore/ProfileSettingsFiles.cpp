/*
 * Checks the settings files that profiles point to and places their paths relative to an event
 * folder. A settings file passes when it parses as XML with a tamsel_didav root that holds a
 * photo_settings child. checkChosenSettingsFile adds an orientation test guessed from the images
 * beside the file, while validateSettingsFileReason gives the shorter reasons used by the OK
 * check. The path helpers resolve links and relative parts before deciding whether a file lies
 * inside the event folder. They also turn a chosen file into the row path stored relative to that
 * folder.
 */
#include "editor/appcore/ProfileSettingsFiles.h"

#include "editor/model/PhotoboothSettings.h"
#include "editor/model/XmlHelpers.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <pugixml.hpp>

namespace tamsel::editor {

namespace {

// The parts of a settings document found by checkSettingsDocument; ok() needs all three.
struct SettingsDocCheck {
    bool loaded = false;
    QString rootTag;
    bool hasPhotoSettings = false;
    bool ok() const { return loaded && rootTag == QLatin1String("tamsel_didav") && hasPhotoSettings; }
};

SettingsDocCheck checkSettingsDocument(const QString& path) {
    SettingsDocCheck check;
    QFile file(path);
    // A path that is not a regular file, cannot be read, does not parse or has no root element
    // leaves loaded false.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return check;
    const QByteArray data = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(data.constData(), size_t(data.size()))) return check;
    const pugi::xml_node root = doc.document_element();
    if (!root) return check;
    check.loaded = true;
    check.rootTag = QString::fromUtf8(root.name());
    check.hasPhotoSettings = bool(root.child("photo_settings"));
    return check;
}

// Width and height of an image file; 0 x 0 when it cannot be read.
QSize imageSize(const QString& path) {
    QImageReader reader(path);
    // Asks for the size without decoding first; only when that fails is the whole image read.
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage image = reader.read();
        size = image.isNull() ? QSize(0, 0) : image.size();
    }
    return size;
}

std::optional<bool> decideBySize(const QString& path) {
    const QSize size = imageSize(path);
    // Both sides must exceed 100 pixels: 1920 x 1080 gives landscape, 1080 x 1920 or a square
    // gives portrait, and 80 x 600 gives no answer, so the next file is tried.
    if (size.width() > 100 && size.height() > 100) return size.width() > size.height();
    return std::nullopt;
}

QString trimmedTrailingSlashes(QString path) {
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) path.chop(1);
    return path;
}

}  // namespace

bool DetectSettingsOrientation(const QString& settingsPath) {
    const QDir folder = QFileInfo(settingsPath).absoluteDir();
    // Listed by name so that the same folder always gives the same answer.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName().toLower();
        // Names are lowered, so "Ready_Screen.PNG" counts; the first decidable PNG whose name
        // holds ready, standby or share decides.
        if (!name.endsWith(QLatin1String(".png"))) continue;
        if (!name.contains(QLatin1String("ready")) && !name.contains(QLatin1String("standby")) &&
            !name.contains(QLatin1String("share")))
            continue;
        if (const auto landscape = decideBySize(fi.filePath())) return *landscape;
    }
    // Any JPG is tried, in name order, only when no such PNG decides.
    for (const QFileInfo& fi : files) {
        if (!fi.fileName().toLower().endsWith(QLatin1String(".jpg"))) continue;
        if (const auto landscape = decideBySize(fi.filePath())) return *landscape;
    }
    // With no decidable image the folder is taken as landscape.
    return true;
}

QString checkChosenSettingsFile(const QString& path, bool landscape) {
    const SettingsDocCheck check = checkSettingsDocument(path);
    if (!check.loaded) return QStringLiteral("ERROR: settings file is not a valid XML file");
    if (check.rootTag != QLatin1String("tamsel_didav"))
        return QStringLiteral("Error: <tamsel_didav> tag not found\nRoot tag: ") + check.rootTag;
    if (!check.hasPhotoSettings) return QStringLiteral("Error: <photo_settings> tag not found");
    // The document checks come first, so an orientation message always concerns a valid settings
    // file.
    const bool detected = DetectSettingsOrientation(path);
    if (detected != landscape) {
        if (landscape)
            return QStringLiteral(
                "ERROR: the selected settings are for portrait orientation and cannot be assigned to a "
                "landscape profile\n");
        return QStringLiteral(
            "ERROR: the selected settings are for landscape orientation and cannot be assigned to a "
            "portrait profile\n");
    }
    return {};
}

QString validateSettingsFileReason(const QString& fullPath) {
    // An empty or blank path passes.
    if (fullPath.trimmed().isEmpty()) return {};
    const SettingsDocCheck check = checkSettingsDocument(fullPath);
    if (!check.loaded) {
        // A path that exists but fails to load, a folder among them, is reported as invalid XML
        // rather than as missing.
        if (QFileInfo::exists(fullPath)) return QStringLiteral("settings file is not a valid XML file: ") + fullPath;
        return QStringLiteral("settings file not found: ") + fullPath;
    }
    if (!check.ok()) return QStringLiteral("XML file is not a photo booth settings file");
    return {};
}

bool isInsideEventFolder(const QString& eventFolder, const QString& path) {
    const QString folder = trimmedTrailingSlashes(toLocalPath(eventFolder));
    const QString real = QFileInfo(folder).canonicalFilePath();
    // Both sides must resolve, so a folder or file that does not exist is never inside.
    if (real.isEmpty()) return false;
    const QString file = QFileInfo(toLocalPath(path)).canonicalFilePath();
    if (file.isEmpty()) return false;
    // The slash after the folder keeps "/ev/a" from matching "/ev/ab/x" and makes the folder
    // itself not inside; isInsideRealPath must agree as well.
    return file.startsWith(real + '/') && isInsideRealPath(folder, toLocalPath(path));
}

QString rowPathInEventFolder(const QString& eventFolder, const QString& path) {
    const QString real = QFileInfo(trimmedTrailingSlashes(toLocalPath(eventFolder))).canonicalFilePath();
    const QString file = QFileInfo(toLocalPath(path)).canonicalFilePath();
    // For a resolved file "/ev/a/s.xml" under "/ev/a", the row path is "s.xml".
    if (!real.isEmpty() && !file.isEmpty() && file.startsWith(real + '/')) return file.mid(real.size() + 1);
    // Not resolvable (should not happen for a chosen file): the textual rule.
    QString p = toLocalPath(path);
    const QString prefix = trimmedTrailingSlashes(toLocalPath(eventFolder)) + '/';
    // Without resolution the folder prefix is cut regardless of letter case, and a path outside
    // the folder comes back whole.
    if (p.startsWith(prefix, Qt::CaseInsensitive)) p.remove(0, prefix.size());
    return p;
}

std::optional<QString> rowFullPath(const QString& eventFolder, const QString& rowPath) {
    // An empty row path yields an empty text inside the optional; every other result comes from
    // joinInside.
    if (rowPath.isEmpty()) return QString();
    return joinInside(trimmedTrailingSlashes(toLocalPath(eventFolder)), rowPath);
}

QString outsideEventFolderReason(const QString& rowPath) {
    return QStringLiteral("profile path leads outside the event folder: ") + rowPath;
}

}  // namespace tamsel::editor
