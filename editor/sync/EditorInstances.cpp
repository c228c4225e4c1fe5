/*
 * Keeps one file per editor process, named by its process id and holding its window title, in an
 * owner-only folder. That folder lies under the runtime location, or under a per-user temp
 * fallback. Counting walks the folder, deletes files whose process has ended, and counts the
 * titles that begin with the prefix. A folder set through the locked override takes precedence.
 */
#include "editor/sync/EditorInstances.h"

#include "platform/AtomicFile.h"
#include "platform/Locked.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace tamsel::editor {

namespace {

Locked<QString>& folderOverride() {
    static Locked<QString> f;
    return f;
}

bool processAlive(qint64 pid) {
    if (pid <= 0) return false;
    // Signal 0 only probes the process, and EPERM means it exists under another user. Ids of 0 or
    // below are refused because kill would address process groups.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString ownFile() { return EditorInstancesFolder() + QStringLiteral("/%1").arg(qint64(::getpid())); }

}  // namespace

QString EditorWindowTitlePrefix() { return QStringLiteral("Tamsel Didav Event Editor:"); }

QString EditorInstancesFolder() {
    const QString chosen = folderOverride().get();
    if (!chosen.isEmpty()) return chosen;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/tamsel-%1").arg(qint64(::getuid()));
    return base + QStringLiteral("/tamsel-editor-windows");
}

void SetEditorInstancesFolder(const QString& folder) { folderOverride().set(folder); }

void PublishEditorWindowTitle(const QString& title) {
    const QString folder = EditorInstancesFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The title is written atomically, so a counting process never reads half of it.
    tamsel::writeFileAtomically(ownFile(), title.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void WithdrawEditorWindowTitle() { QFile::remove(ownFile()); }

int CountEditorWindows() {
    const QString folder = EditorInstancesFolder();
    QDir dir(folder);
    int count = 0;
    const QByteArray prefix = EditorWindowTitlePrefix().toUtf8();
    for (const QString& name : dir.entryList(QDir::Files)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok) continue;
        if (!processAlive(pid)) {
            dir.remove(name);
            continue;
        }
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Only the first 4096 bytes are read; the prefix check needs no more.
        const QByteArray title = f.read(4096);
        if (!title.isEmpty() && title.startsWith(prefix)) ++count;
    }
    return count;
}

}  // namespace tamsel::editor
