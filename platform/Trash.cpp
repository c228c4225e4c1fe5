#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tamsel {

namespace {

namespace fs = std::filesystem;

QByteArray local(const QString& path) { return QFile::encodeName(path); }

std::optional<struct stat> lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(local(path).constData(), &st) != 0) return std::nullopt;
    return st;
}

// The device of path, or of its nearest existing parent folder.
std::optional<dev_t> deviceOf(QString path) {
    while (!path.isEmpty()) {
        if (const auto st = lstatOf(path)) return st->st_dev;
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    return std::nullopt;
}

QString defaultHomeTrash() {
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

// The highest folder above path (path's folder included) on the same file system.
QString mountTopOf(const QString& folder, dev_t device) {
    QString top = folder;
    for (;;) {
        const QString parent = QFileInfo(top).path();
        if (parent == top) return top;
        const auto st = lstatOf(parent);
        if (!st || st->st_dev != device) return top;
        top = parent;
    }
}

// A real folder (not a link) owned by this user, made owner-only when missing.
bool ensureOwnFolder(const QString& path) {
    if (::mkdir(local(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    const auto st = lstatOf(path);
    return st && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid();
}

// Makes the trash folder with its files and info folders; false when it cannot serve.
bool prepareTrash(const QString& trash, bool makeParents) {
    if (makeParents) {
        const QString parent = QFileInfo(trash).path();
        if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) return false;
    }
    return ensureOwnFolder(trash) && ensureOwnFolder(trash + QStringLiteral("/files")) &&
           ensureOwnFolder(trash + QStringLiteral("/info"));
}

struct Reserved {
    QString name;      // the entry's name inside files/
    QString infoFile;  // its .trashinfo, already written
};

// Writes the .trashinfo of a free name in the trash (created exclusively, so two programs
// never take the same name) and returns the name.
std::optional<Reserved> reserveName(const QString& trash, const QString& entryName, const QByteArray& infoPath) {
    const QByteArray text =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromLocal8Bit(infoPath), "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? entryName : entryName + QLatin1Char('.') + QString::number(n);
        if (lstatOf(trash + QStringLiteral("/files/") + name)) continue;
        const QString info = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const int fd = ::open(local(info).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        if (::close(fd) != 0 || !ok) {
            ::unlink(local(info).constData());
            return std::nullopt;
        }
        return Reserved{name, info};
    }
    return std::nullopt;
}

// Renames the entry into the trash; false (nothing changed) when that is not possible.
bool renameInto(const QString& trash, const QString& path, const QString& entryName, const QByteArray& infoPath,
                QString* trashedAs) {
    const std::optional<Reserved> r = reserveName(trash, entryName, infoPath);
    if (!r) return false;
    const QString target = trash + QStringLiteral("/files/") + r->name;
    if (::rename(local(path).constData(), local(target).constData()) != 0) {
        ::unlink(local(r->infoFile).constData());
        return false;
    }
    if (trashedAs) *trashedAs = target;
    return true;
}

// The volume's trash folder for entries below top, made when needed; empty when none serves.
QString volumeTrash(const QString& top) {
    const QString uid = QString::number(::geteuid());
    const QString shared = top + QStringLiteral("/.Trash");
    // $top/.Trash counts only as a real folder with the sticky bit set.
    if (const auto st = lstatOf(shared); st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (prepareTrash(mine, false)) return mine;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return prepareTrash(own, false) ? own : QString();
}

}  // namespace

bool moveToTrash(const QString& path, QString* trashedAs) { return moveToTrash(path, TrashPlaces{}, trashedAs); }

bool moveToTrash(const QString& pathIn, const TrashPlaces& places, QString* trashedAs) {
    // The entry itself (a link is trashed as a link), named by its absolute path.
    QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    const auto entry = lstatOf(path);
    const QString entryName = QFileInfo(path).fileName();
    if (!entry || entryName.isEmpty() || entryName == QLatin1String("..")) return false;
    const QString folder = QFileInfo(path).path();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty()) return false;
    path = realFolder == QLatin1String("/") ? realFolder + entryName : realFolder + QLatin1Char('/') + entryName;

    const QString homeTrash = places.homeTrash.isEmpty() ? defaultHomeTrash() : places.homeTrash;
    const std::optional<dev_t> homeDevice = deviceOf(homeTrash);

    // On the home trash's file system: a rename into it.
    const bool homeVolume = homeDevice && *homeDevice == entry->st_dev;
    if (homeVolume) {
        if (!prepareTrash(homeTrash, true)) return false;
        if (renameInto(homeTrash, path, entryName, local(path), trashedAs)) return true;
    }

    // On another file system: that volume's trash, with the path relative to its top.
    const QString top = places.volumeTop.isEmpty() ? mountTopOf(realFolder, entry->st_dev) : places.volumeTop;
    const QString volume = homeVolume ? QString() : volumeTrash(top);
    if (!volume.isEmpty()) {
        const QString relative = QDir(top).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("../")) &&
            renameInto(volume, path, entryName, local(relative), trashedAs))
            return true;
    }

    // Else the home trash by a copy, then the original is removed (only when its folder lets
    // it be removed, so that a refusal never leaves half of it behind).
    if (::access(local(realFolder).constData(), W_OK | X_OK) != 0) return false;
    if (!prepareTrash(homeTrash, true)) return false;
    const std::optional<Reserved> r = reserveName(homeTrash, entryName, local(path));
    if (!r) return false;
    const QString target = homeTrash + QStringLiteral("/files/") + r->name;
    const fs::path from(local(path).toStdString());
    const fs::path to(local(target).toStdString());
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        ::unlink(local(r->infoFile).constData());
        return false;
    }
    if (trashedAs) *trashedAs = target;
    fs::remove_all(from, ec);
    return !ec;
}

}  // namespace tamsel
