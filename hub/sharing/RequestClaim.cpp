#include "hub/sharing/RequestClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace tamsel::hub {

RequestClaim::RequestClaim(const QString& requestPath) {
    const QByteArray folder = QFile::encodeName(QFileInfo(requestPath).absolutePath());
    fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        state_ = State::Busy;
        return;
    }
    error_ = QString::fromLocal8Bit(std::strerror(err));
}

RequestClaim::~RequestClaim() {
    if (fd_ >= 0) ::close(fd_);  // ends the lock
}

}  // namespace tamsel::hub
