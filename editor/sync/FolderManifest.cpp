/*
 * Writes and checks a folder's manifest.xml, which lists the folder's image, media and XML files
 * with their MD5 sums. Both sides build the file list through ManifestFolderFiles, so the same
 * filtering and sort decide what is written and what is compared. The events root, shared under a
 * mutex, limits which symbolic links count; when it is unset, the listed folder serves as the
 * root.
 */
#include "editor/sync/FolderManifest.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

namespace tamsel::editor {

namespace {

bool listedExtension(const QString& name) {
    // The extension is the part from the last dot, compared in lower case: "clip.MOV" is listed,
    // and a name without a dot never is.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0) return false;
    const QString ext = name.mid(dot).toLower();
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".png") || ext == QLatin1String(".gif") ||
           ext == QLatin1String(".xml") || ext == QLatin1String(".mp3") || ext == QLatin1String(".mp4") ||
           ext == QLatin1String(".mov");
}

QString manifestPathIn(const QString& folder) {
    return folder.isEmpty() ? QStringLiteral("manifest.xml") : folder + QStringLiteral("/manifest.xml");
}

QString fileName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

std::mutex rootMutex;
QString servedRoot;

}  // namespace

void SetManifestEventsRoot(const QString& root) {
    std::lock_guard lock(rootMutex);
    servedRoot = root;
}

QString ManifestEventsRoot() {
    std::lock_guard lock(rootMutex);
    return servedRoot;
}

QString FileMd5Hex(const QString& path) { return Md5HexOfFile(path); }

// Backslashes become slashes first. "a\b\c.xml" gives "a/b", "c.xml" gives an empty folder (the
// current one), and "/c.xml" gives "/".
QString ManifestFolderOf(const QString& pathInFolder) {
    QString p = pathInFolder;
    p.replace('\\', '/');
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return p.left(slash);
}

QStringList ManifestFolderFiles(const QString& folder) {
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // The sync server serves a file only when its real path lies inside the events root.
    QString root = ManifestEventsRoot();
    if (root.isEmpty()) root = dir.absolutePath();
    CSortStringArray paths;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (!fi.isFile()) continue;
        // A link counts only when its real target lies inside the root; plain files are not
        // checked.
        if (fi.isSymLink() && !tamsel::isInsideRealPath(root, fi.filePath())) continue;
        const QString name = fi.fileName();
        if (name.compare(QLatin1String("manifest.xml"), Qt::CaseInsensitive) == 0) continue;
        const qsizetype dot = name.lastIndexOf('.');
        const QString base = dot < 0 ? name : name.left(dot);
        // Names whose base begins with a dot, such as ".hidden.jpg", are skipped.
        if (base.startsWith('.')) continue;
        if (!listedExtension(name)) continue;
        paths << (folder.isEmpty() ? name : (folder.endsWith('/') ? folder + name : folder + '/' + name));
    }
    // Sorting gives the manifest a fixed order, whatever order the directory listed the files in.
    paths.Sort();
    return paths;
}

bool WriteFolderManifest(const QString& pathInFolder, const QDateTime& when) {
    const QDateTime now = when.isValid() ? when : QDateTime::currentDateTime();
    const QString folder = ManifestFolderOf(pathInFolder);

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("tamselsys_photobooth");
    root.append_attribute("version") = "1.0";
    pugi::xml_node manifest = root.append_child("manifest");
    manifest.append_attribute("folder") = ".";
    manifest.append_attribute("date") = now.toString(QStringLiteral("yyyy/MM/dd")).toUtf8().constData();
    manifest.append_attribute("time") = now.toString(QStringLiteral("HH:mm:ss")).toUtf8().constData();

    for (const QString& path : ManifestFolderFiles(folder)) {
        const QByteArray name = fileName(path).toUtf8();
        pugi::xml_node file = manifest.append_child("file");
        file.text().set(name.constData());
        file.append_attribute("src") = name.constData();
        file.append_attribute("md5") = FileMd5Hex(path).toUtf8().constData();
    }

    std::ostringstream out;
    // The document is saved tab-indented as UTF-8 into memory first, so the file is replaced in
    // one atomic write.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return tamsel::writeFileAtomically(manifestPathIn(folder), QByteArray(text.data(), qsizetype(text.size())));
}

bool CheckFolderManifest(const QString& pathInFolder) {
    const QString folder = ManifestFolderOf(pathInFolder);
    pugi::xml_document doc;
    const QByteArray local = QFile::encodeName(manifestPathIn(folder));
    // A manifest that cannot be read, or that has another root element, counts as out of date.
    if (!doc.load_file(local.constData())) return true;
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "tamselsys_photobooth") return true;

    std::map<QString, QString> listed;
    if (const pugi::xml_node manifest = root.child("manifest")) {
        for (pugi::xml_node child = manifest.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element || std::string(child.name()) != "file") continue;
            // Entries are keyed by the element's text, so a name listed twice keeps its last md5.
            listed[QString::fromUtf8(child.text().get())] = QString::fromUtf8(child.attribute("md5").value());
        }
    }
    std::map<QString, QString> present;
    for (const QString& path : ManifestFolderFiles(folder)) present[fileName(path)] = FileMd5Hex(path);

    // The manifest is out of date unless both sets hold the same names with the same MD5 sums; a
    // differing count decides it at once.
    if (listed.size() != present.size()) return true;
    for (const auto& [name, md5] : present) {
        const auto it = listed.find(name);
        if (it == listed.end() || it->second != md5) return true;
    }
    return false;
}

}  // namespace tamsel::editor
