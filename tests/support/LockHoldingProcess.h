#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::test {

// A child process that keeps a file locked with flock (as a stopped or hung program of the user
// would, or another program still at work) until it is told to let go, or by itself after a
// minute at the latest, so that a test that waits for it does not wait for ever. The file is
// made when missing.
class LockHoldingProcess {
public:
    explicit LockHoldingProcess(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray file = QFile::encodeName(path);
        int ready[2];
        int letGo[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(letGo, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls safe after fork in a process with threads; the lock is taken by the
            // system call itself, past this program's flock.
            ::close(ready[0]);
            ::close(letGo[1]);
            const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char held = fd >= 0 && ::syscall(SYS_flock, fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            if (::write(ready[1], &held, 1) == 1 && held) {
                pollfd told{letGo[0], POLLIN, 0};
                ::poll(&told, 1, 60000);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(letGo[0]);
        letGo_ = letGo[1];
        char held = 0;
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~LockHoldingProcess() { release(); }
    LockHoldingProcess(const LockHoldingProcess&) = delete;
    LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

    // True while the child keeps the lock.
    bool holding() {
        if (held_ && ::waitpid(pid_, nullptr, WNOHANG) != 0) ended();
        return held_;
    }
    void release() {
        if (letGo_ >= 0) ::close(letGo_);
        letGo_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        ended();
    }

private:
    void ended() {
        pid_ = -1;
        held_ = false;
    }
    pid_t pid_ = -1;
    int letGo_ = -1;
    bool held_ = false;
};

}  // namespace tamsel::test
