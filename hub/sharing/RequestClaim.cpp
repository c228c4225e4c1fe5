#include "hub/sharing/RequestClaim.h"

#include "hub/core/HubOwnFiles.h"
#include "platform/RegStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace tamsel::hub {

namespace {

constexpr auto& kFolderLockName = kRequestFolderLockName;

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

QString RequestClaim::defaultOwnFolder() { return regStoreRoot() + QStringLiteral("/TamselHub/claims"); }

// Opens (or makes) the lock file and locks it without waiting. A file removed or replaced
// between its opening and the lock (a claim that ended meanwhile removes its files) is not the
// one the next claim finds: the file then named is tried again. A file that cannot be locked
// here stays: another computer's hub may hold it.
RequestClaim::Take RequestClaim::take(Lock& lock, const QByteArray& path) {
    lock.path = path;
    QString& error = lock.error;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errnoText(errno);
            return Take::Failed;
        }
        struct stat mine {};
        if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
            ::close(fd);
            error = errnoText(EINVAL);
            return Take::Failed;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK) return Take::Busy;
            error = errnoText(err);
            return Take::Failed;
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && named.st_ino == mine.st_ino && named.st_dev == mine.st_dev) {
            lock.fd = fd;
            return Take::Held;
        }
        ::close(fd);
    }
    error = errnoText(EAGAIN);
    return Take::Failed;
}

// Removed while still locked: a claim that opened it meanwhile finds, once it holds it, that the
// name no longer leads to it.
void RequestClaim::release(Lock& lock) {
    if (lock.fd < 0) return;
    ::unlink(lock.path.constData());
    ::close(lock.fd);
    lock.fd = -1;
}

RequestClaim::RequestClaim(const QString& requestPath, const QString& ownFolder) {
    const QFileInfo request(requestPath);
    const QString folder = ownFolder.isEmpty() ? defaultOwnFolder() : ownFolder;
    // The same file reached through another path (a link to its folder) has the same key.
    const QString key = request.exists() ? request.canonicalFilePath() : request.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QByteArray ownPath =
        QFile::encodeName(folder + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".lock"));
    Take own = Take::Failed;
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        own = take(own_, ownPath);
    } else {
        own_.path = ownPath;
        own_.error = QStringLiteral("unable to make ") + folder;
    }
    if (own == Take::Busy) {
        state_ = State::Busy;
        own_.error.clear();
        return;
    }
    const Take inFolder = take(
        folder_, QFile::encodeName(request.absolutePath() + QLatin1Char('/') + QString::fromLatin1(kFolderLockName)));
    if (inFolder == Take::Busy) {
        release(own_);
        own_.error.clear();
        folder_.error.clear();
        state_ = State::Busy;
        return;
    }
    state_ = own == Take::Held || inFolder == Take::Held ? State::Held : State::Failed;
}

QString RequestClaim::failures() const {
    QStringList out;
    for (const Lock* l : {&folder_, &own_})
        if (!l->error.isEmpty()) out << QFile::decodeName(l->path) + QStringLiteral(": ") + l->error;
    return out.join(QStringLiteral("; "));
}

RequestClaim::~RequestClaim() {
    release(folder_);
    release(own_);
}

}  // namespace tamsel::hub
