#include "hub/sharing/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace tamsel::hub {

namespace {

constexpr QStringView kNamePrefix = u"tamsel-hub-";
// Folders inside a left folder are followed this deep at most (the hub makes none).
constexpr int kMaxDepth = 16;

bool isLetterOrDigit(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

int lockNow(int fd) {
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result;
}

// True while name in the folder dfd is the entry st describes.
bool stillNames(int dfd, const char* name, const struct stat& st) {
    struct stat now {};
    return ::fstatat(dfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
}

// This process's folder and the open lock file whose lock it holds. Going, it removes the
// folder, then lets go of the lock.
struct HeldFolder {
    QString path;
    int lockFd = -1;

    HeldFolder(QString p, int fd) : path(std::move(p)), lockFd(fd) {}
    ~HeldFolder() {
        QDir(path).removeRecursively();
        ::close(lockFd);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

// Makes a folder of the name form in parent and locks its lock file. A sweep of another process
// may find the folder between its making and the lock; one that took the lock first removes
// the folder, and another name is tried.
std::unique_ptr<HeldFolder> makeHeldFolder(const QString& parent) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray path =
            QFile::encodeName(parent + QLatin1Char('/') + kNamePrefix.toString() + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(path.data())) return nullptr;  // owner-only
        const int dfd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int fd =
            dfd < 0 ? -1
                    : ::openat(dfd, kPrivateTempLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (dfd >= 0) ::close(dfd);
            ::rmdir(path.constData());
            return nullptr;
        }
        const bool taken = lockNow(fd) != 0 && errno == EWOULDBLOCK;  // by a sweep
        struct stat mine {};
        const bool named = ::fstat(fd, &mine) == 0 && stillNames(dfd, kPrivateTempLockName, mine);
        ::close(dfd);
        // Without any lock (a file system that takes none) the folder is used all the same.
        if (!taken && named) return std::make_unique<HeldFolder>(QFile::decodeName(path), fd);
        ::close(fd);
    }
    return nullptr;
}

enum class Outcome { Kept, Removed, Failed };

// Removes everything in the folder dfd but the entry named keep (none when null), without
// following links; true when all of it went.
bool removeContents(int dfd, const char* keep, int depth) {
    const int listed = ::dup(dfd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    bool all = true;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || (keep && name == keep)) continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = all && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub =
                depth < kMaxDepth ? ::openat(dfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            const bool emptied = sub >= 0 && removeContents(sub, nullptr, depth + 1);
            if (sub >= 0) ::close(sub);
            all = emptied && ::unlinkat(dfd, e->d_name, AT_REMOVEDIR) == 0 && all;
        } else {
            all = ::unlinkat(dfd, e->d_name, 0) == 0 && all;
        }
    }
    ::closedir(dir);
    return all;
}

// Removes name in the folder pfd when it is a folder that its process left behind (see the
// header); the lock is held from the check to the end of the removal.
Outcome removeIfLeft(int pfd, const char* name) {
    const int fd = ::openat(pfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Outcome::Kept;
    struct stat st {};
    struct stat lockSt {};
    const uid_t me = ::geteuid();
    const int lfd = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me
                        ? ::openat(fd, kPrivateTempLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                        : -1;
    const bool left = lfd >= 0 && ::fstat(lfd, &lockSt) == 0 && S_ISREG(lockSt.st_mode) && lockSt.st_uid == me &&
                      lockNow(lfd) == 0 && stillNames(pfd, name, st) && stillNames(fd, kPrivateTempLockName, lockSt);
    Outcome out = Outcome::Kept;
    if (left) {
        // The lock file goes last: a folder not emptied keeps it, for the next sweep.
        const bool removed = removeContents(fd, kPrivateTempLockName, 0) &&
                             ::unlinkat(fd, kPrivateTempLockName, 0) == 0 && ::unlinkat(pfd, name, AT_REMOVEDIR) == 0;
        out = removed ? Outcome::Removed : Outcome::Failed;
    }
    if (lfd >= 0) ::close(lfd);
    ::close(fd);
    return out;
}

}  // namespace

QString PrivateTempFolder() {
    static std::mutex mutex;
    static std::unique_ptr<HeldFolder> held;
    std::lock_guard lock(mutex);
    if (!held || !QFileInfo::exists(held->path)) {
        held.reset();
        held = makeHeldFolder(QDir::tempPath());
        if (!held) return {};
    }
    return held->path;
}

bool IsPrivateTempFolderName(QStringView name) {
    if (name.size() != kNamePrefix.size() + 6 || !name.startsWith(kNamePrefix)) return false;
    for (QChar c : name.mid(kNamePrefix.size()))
        if (!isLetterOrDigit(c)) return false;
    return true;
}

int RemoveStalePrivateTempFolders(const QString& parent, const LogSink& log, const std::function<bool()>& keepGoing) {
    DIR* dir = ::opendir(QFile::encodeName(parent).constData());
    if (!dir) return 0;
    const int pfd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (keepGoing && !keepGoing()) break;
        const QString name = QFile::decodeName(e->d_name);
        if (!IsPrivateTempFolderName(name)) continue;
        const Outcome out = removeIfLeft(pfd, e->d_name);
        if (out == Outcome::Removed) ++removed;
        if (out == Outcome::Failed && log)
            log(QStringLiteral("Unable to remove the temporary folder of an earlier run: ") + parent +
                QLatin1Char('/') + name);
    }
    ::closedir(dir);
    if (removed > 0 && log)
        log(QStringLiteral("Removed %1 temporary folders left by earlier runs in ").arg(removed) + parent);
    return removed;
}

}  // namespace tamsel::hub
