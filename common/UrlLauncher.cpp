#include "common/UrlLauncher.h"

#include "common/ChildReaper.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>

extern char** environ;

namespace tamsel {

namespace {

std::mutex hookMutex;
UrlOpenHook& installedHook() {
    static UrlOpenHook hook;
    return hook;
}

std::atomic<int> launchesUnderWay{0};

// Starts launcher with the address as its one argument, its input /dev/null, in a session of
// its own (as QDesktopServices starts it: what it starts does not end with this program's
// terminal). The child's pid, or -1 when it could not be started.
pid_t startLauncher(const QString& launcher, const QByteArray& address) {
    const QByteArray program = QFile::encodeName(launcher);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(address.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A wait status that says the launcher did its work (-1: collected by the system, unknown).
bool launcherSucceeded(int status) { return status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 0); }

}  // namespace

UrlOpenHook setUrlOpenHook(UrlOpenHook hook) {
    std::lock_guard lock(hookMutex);
    UrlOpenHook previous = std::move(installedHook());
    installedHook() = std::move(hook);
    return previous;
}

int urlLaunchesUnderWay() { return launchesUnderWay.load(); }

void openUrl(const QString& url, QObject* context, std::function<void()> failed) {
    UrlOpenHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = installedHook();
    }
    if (hook) {
        if (!hook(url) && failed) failed();
        return;
    }
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl(url)) && failed) failed();
        return;
    }
    const pid_t pid = startLauncher(launcher, QUrl(url).toEncoded());
    if (pid < 0) {
        if (failed) failed();
        return;
    }
    ++launchesUnderWay;
    const bool bound = context != nullptr;
    QPointer<QObject> guard(context);
    ChildReaper::shared().adopt(pid, [bound, guard, failed = std::move(failed)](int status) {
        QCoreApplication* app = QCoreApplication::instance();
        if (launcherSucceeded(status) || !failed || !app) {
            --launchesUnderWay;
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [bound, guard, failed] {
                if (!bound || guard) failed();
                --launchesUnderWay;
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tamsel
