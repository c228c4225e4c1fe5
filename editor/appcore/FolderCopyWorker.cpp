#include "editor/appcore/FolderCopyWorker.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"
#include "platform/Descriptors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace tamsel::editor {

namespace {
const QString kForbidden = QStringLiteral("\\/:*?<>\"|");

QString joined(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    if (a.endsWith('/')) return a + b;
    return a + '/' + b;
}

// The entries of a folder in a stable order (by name), without "." and "..".
QFileInfoList listEntries(const QString& folder) {
    QDir dir(folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isHiddenEntry(const QFileInfo& fi) { return fi.fileName().startsWith('.') || fi.isHidden(); }

// True when the opened file lies inside the folder sourceTop (resolved): a folder on the way
// that was swapped for a link after the listing leads elsewhere.
bool openedInside(int fd, const QByteArray& sourceTop) {
    return tamsel::descriptorBelow(fd, std::string_view(sourceTop.constData(), std::size_t(sourceTop.size())));
}

// Copies one regular file without following a link at either end (an entry swapped for a link
// after the listing is refused) and without replacing anything: the target must not exist.
// A target left half written by a failure is removed again.
bool copyFileNoFollow(const QString& source, const QString& target, const QByteArray& sourceTop) {
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    const int in = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || !openedInside(in, sourceTop)) {
        ::close(in);
        return false;
    }
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (::close(out) != 0) ok = false;
    ::close(in);
    if (!ok) ::unlink(dst.constData());
    return ok;
}
}  // namespace

QString forbiddenFolderNameCharacters() {
    QStringList chars;
    for (QChar c : kForbidden) chars << QString(c);
    return chars.join(' ');
}

bool containsForbiddenFolderCharacter(const QString& name) {
    for (QChar c : name)
        if (kForbidden.contains(c)) return true;
    return name.contains(QChar(0));
}

bool isReservedFolderName(const QString& name) {
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

QString newFolderNameProblem(const QString& name, const QString& what) {
    if (containsForbiddenFolderCharacter(name))
        return what + QStringLiteral(" can't contain any of the following characters:\n") +
               forbiddenFolderNameCharacters();
    if (isReservedFolderName(name)) return what + QStringLiteral(" can't be \".\" or \"..\"");
    return {};
}

FolderCopier::FolderCopier(CopyFlags& flags, StatusFn status) : flags_(flags), status_(std::move(status)) {}

void CopyFlags::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    changed_.notify_all();
}

void CopyFlags::setAbort(bool abort) {
    {
        std::lock_guard lock(mutex_);
        abort_ = abort;
    }
    changed_.notify_all();
}

bool CopyFlags::waitWhilePaused() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || abort_; });
    return !abort_;
}

bool FolderCopier::mayContinue() {
    if (!error_.isEmpty() || flags_.aborted()) return false;
    if (flags_.paused()) {
        if (status_) status_(QStringLiteral("Paused"));
        if (!flags_.waitWhilePaused()) return false;
    }
    return true;
}

bool FolderCopier::createFolder(const QString& path) {
    // A single new folder: an existing one (or a link in its place) is a failure, so the copy
    // never writes into a folder it did not make.
    QDir parent(QFileInfo(path).absolutePath());
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink() || !parent.mkdir(QFileInfo(path).fileName())) {
        error_ = QStringLiteral("Error creating folder:\n") + path;
        return false;
    }
    return true;
}

void FolderCopier::copyOneFile(const QString& source, const QString& target) {
    if (!copyFileNoFollow(source, target, sourceTop_))
        error_ = QStringLiteral("Error copying file:\n") + source + QStringLiteral("to\n") + target;
    else
        ++filesCopied_;
}

void FolderCopier::copyTree(const QString& srcRoot, const QString& srcRel, const QString& dstRoot,
                            const QString& dstRel) {
    sourceTop_ = QFile::encodeName(QFileInfo(joined(srcRoot, srcRel)).canonicalFilePath());
    const QString top = joined(dstRoot, dstRel);
    if (!createFolder(top)) return;
    treeDestination_ = QFileInfo(top).canonicalFilePath();
    copyTreeInner(srcRoot, srcRel, dstRoot, dstRel, true);
}

void FolderCopier::copyTreeInner(const QString& srcRoot, const QString& srcRel, const QString& dstRoot,
                                 const QString& dstRel, bool made) {
    const QString dstFolder = joined(dstRoot, dstRel);
    if (!made && !createFolder(dstFolder)) return;
    const QString srcFolder = joined(srcRoot, srcRel);
    for (const QFileInfo& fi : listEntries(srcFolder)) {
        if (!mayContinue()) return;
        // Hidden entries are left out; links are never followed (neither into folders nor to
        // files elsewhere); devices, pipes and sockets are no event files.
        if (isHiddenEntry(fi) || fi.isSymLink()) continue;
        const QString name = fi.fileName();
        if (fi.isDir()) {
            if (fi.canonicalFilePath() == treeDestination_) continue;  // the copy being made
            copyTreeInner(srcRoot, srcRel + '/' + name, dstRoot, dstRel + '/' + name);
        } else if (fi.isFile()) {
            if (status_) status_(QStringLiteral("Copying: ") + srcRel + '/' + name);
            copyOneFile(joined(srcFolder, name), joined(dstFolder, name));
        }
    }
}

void FolderCopier::copyFiles(const QString& srcFolder, const QString& dstFolder) {
    sourceTop_ = QFile::encodeName(QFileInfo(srcFolder).canonicalFilePath());
    if (!createFolder(dstFolder)) return;
    for (const QFileInfo& fi : listEntries(srcFolder)) {
        if (!mayContinue()) return;
        if (isHiddenEntry(fi) || fi.isSymLink() || !fi.isFile()) continue;
        const QString name = fi.fileName();
        if (status_) status_(QStringLiteral("Copying: ") + name);
        copyOneFile(joined(srcFolder, name), joined(dstFolder, name));
    }
}

FolderCopyWorker::FolderCopyWorker(QObject* parent) : QObject(parent) {}

FolderCopyWorker::~FolderCopyWorker() { abortAndWait(); }

bool FolderCopyWorker::start(std::function<void(CopyFlags&, const FolderCopier::StatusFn&)> job) {
    if (flags_.running) return false;
    wait();
    flags_.setAbort(false);
    flags_.setPaused(false);
    flags_.running = true;
    // The worker waits for the job (wait, abortAndWait) before it goes, so the job may use it.
    // What the job reports goes to the window's thread through postToGui, where the signals are
    // emitted; a worker gone by then drops it.
    QPointer<QObject> self(this);
    job_ = runBlockingJobToWait([this, self, job = std::move(job)] {
        const FolderCopier::StatusFn status = [self](const QString& text) {
            postToGui(self, [self, text] { emit static_cast<FolderCopyWorker*>(self.data())->statusChanged(text); });
        };
        job(flags_, status);
        flags_.running = false;
        postToGui(self, [self] { emit static_cast<FolderCopyWorker*>(self.data())->finished(); });
    });
    return true;
}

void FolderCopyWorker::abortAndWait() {
    flags_.setAbort(true);
    flags_.setPaused(false);
    wait();
}

void FolderCopyWorker::wait() {
    if (!job_.valid()) return;
    job_.wait();
    job_ = {};
}

}  // namespace tamsel::editor
