/*
 * Turns Windows-style paths from peers and files into local "/" paths, keeps a joined path inside
 * a root first by its text and then by resolved links, and looks names up without regard to case.
 * The remaining functions read the user's standard folders and the host name from Qt.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace tamsel {

QString toLocalPath(QString path) {
    path.replace('\\', '/');
    return path;
}

QStringList splitPeerPath(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return p.split('/', Qt::SkipEmptyParts);
}

std::optional<QString> joinInside(const QString& root, const QString& relative) {
    if (root.isEmpty() || relative.contains(QChar(0))) return std::nullopt;  // no root: nothing is inside
    QString rel = relative;
    rel.replace('\\', '/');
    if (rel.startsWith('/')) return std::nullopt;
    if (rel.size() >= 2 && rel[1] == ':') return std::nullopt;  // drive prefix
    QStringList kept;
    for (const QString& part : rel.split('/', Qt::SkipEmptyParts)) {
        // Refused rather than resolved: "a/../b" fails too, so the text check never needs the
        // folders to exist.
        if (part == QLatin1String("..")) return std::nullopt;
        if (part == QLatin1String(".")) continue;
        kept << part;
    }
    QString base = root;
    while (base.size() > 1 && (base.endsWith('/') || base.endsWith('\\'))) base.chop(1);
    if (kept.isEmpty()) return base;
    return base + '/' + kept.join('/');
}

bool isInsideRealPath(const QString& root, const QString& path) {
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty()) return false;
    QFileInfo fi(path);
    QString probe = fi.absoluteFilePath();
    // suffix gathers the missing parts: for /r/new/f.txt with only /r present, probe ends at /r
    // and suffix holds "/new/f.txt".
    QString suffix;
    // Walk up to the nearest existing entry.
    while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink()) {
        const int slash = probe.lastIndexOf('/');
        if (slash <= 0) return false;
        suffix = probe.mid(slash) + suffix;
        probe = probe.left(slash);
    }
    const QString real = QFileInfo(probe).canonicalFilePath();
    if (real.isEmpty()) return false;  // dangling link
    const QString full = real + suffix;
    // Adding "/" to the root keeps "/srv/ab" out of root "/srv/a"; a root of "/" already ends in
    // one.
    return full == realRoot || full.startsWith(realRoot.endsWith('/') ? realRoot : realRoot + '/');
}

bool entryExists(const QString& path) {
    const QFileInfo fi(path);
    // exists() follows links, so a link that leads nowhere is caught by isSymLink.
    return fi.exists() || fi.isSymLink();
}

QString findNoCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    // The exact name wins when a folder holds both "a" and "A"; the listing also takes hidden and
    // system entries.
    if (QFileInfo::exists(dir.filePath(name))) return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return {};
}

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString profileFolder() { return QStandardPaths::writableLocation(QStandardPaths::HomeLocation); }

QString computerName() {
    const QString n = QSysInfo::machineHostName();
    return n.isEmpty() ? QStringLiteral("Unknown") : n;
}

}  // namespace tamsel
