/*
 * Runs the background purge loop. After a first wait, each pass while workers run reads
 * PurgeConfig, deletes old files of the listed kinds under the token-expanded base folder, removes
 * folders left empty, and then sleeps. The clock, token expansion and settings come through Hooks,
 * and the constructor supplies defaults for those left unset. Both walks skip symbolic links,
 * read-only entries and folders named events or themes. They recheck runWorkers and the purge
 * setting at each entry, so a stop or a disabled setting ends them early.
 */
#include "hub/server/PurgeWorker.h"

#include "common/Tokens.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace tamsel::hub {

namespace {

// Matches the ending without case: "PHOTO.JPG" is purged, "a.jpeg" is not.
bool purgedKind(const QString& name) {
    static const char* const kinds[] = {".xml", ".jpg", ".gif", ".mp4", ".log", ".txt"};
    for (const char* k : kinds)
        if (name.endsWith(QLatin1String(k), Qt::CaseInsensitive)) return true;
    return false;
}

bool protectedFolder(const QString& name) {
    return name.compare(QLatin1String("events"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("themes"), Qt::CaseInsensitive) == 0;
}

QFileInfoList listEntries(const QString& folder) {
    // System: dangling links are listed too (they are left alone, but they are entries).
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::NoSort);
}

// Read-only as the file's mode says (the owner may not write it), whoever runs the hub.
bool readOnly(const QFileInfo& fi) { return !(fi.permissions() & QFileDevice::WriteOwner); }

}  // namespace

PurgeWorker::PurgeWorker(Hooks hooks) : h_(std::move(hooks)) {
    if (!h_.now) h_.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (!h_.expandTokens)
        h_.expandTokens = [](const QString& text) {
            TokenMap map;
            AddStandardTokens(map);
            QString out = text;
            ExpandTextTokens(map, out);
            return toLocalPath(out);
        };
    WorkerThread::bindToWaiter(h_.waiter, h_.runWorkers);
    if (!h_.settings) h_.settings = [] { return PurgeConfig{}; };
}

PurgeWorker::~PurgeWorker() { join(); }

bool PurgeWorker::keepGoing() const { return h_.runWorkers() && h_.settings().purgeFiles; }

// Each step is 500 ms, so 10 steps last 5 s and 7200 steps an hour. Returns true only when
// runWorkers holds before and after the wait and waitFor returned true.
bool PurgeWorker::waitSteps(int steps) { return h_.runWorkers() && h_.waiter->waitFor(steps * 500) && h_.runWorkers(); }

void PurgeWorker::PurgeFilesThread() {
    if (h_.setRunning) h_.setRunning(true);
    auto label = [&](const QString& t) {
        if (h_.progress) h_.progress(t);
    };
    auto log = [&](const QString& t) {
        if (h_.log) h_.log(t);
    };
    waitSteps(10);
    while (h_.runWorkers()) {
        const PurgeConfig c = h_.settings();
        // While purging is off the loop polls every 5 s, so turning it on takes effect without a
        // restart.
        if (!c.purgeFiles) {
            waitSteps(10);
            continue;
        }
        const QString base = h_.expandTokens(c.purgeBaseDir);
        label(QStringLiteral("Purging file in: ") + base);
        const int n = PurgeOldFiles(base);
        // A stop during a walk leaves the loop before logging, so partial counts are never
        // reported.
        if (!h_.runWorkers()) break;
        if (n != 0) log(QStringLiteral("Purged %1 files in ").arg(n) + base);
        label(QStringLiteral("Purging empty folders: ") + base);
        const int m = PurgeEmptyFolders(base);
        if (!h_.runWorkers()) break;
        if (m != 0) log(QStringLiteral("Purged %1 folders in ").arg(m) + base);
        label(QString());
        waitSteps(7200);
    }
    label(QString());
    if (h_.setRunning) h_.setRunning(false);
}

int PurgeWorker::PurgeOldFiles(const QString& folder) {
    // No folder named: never the working folder, which an empty path would stand for.
    if (folder.trimmed().isEmpty()) return 0;
    // Example: purgeAgeInHours 48 gives a cutoff of now minus 172800 seconds.
    const qint64 cutoff = h_.now() - qint64(h_.settings().purgeAgeInHours) * 3600;
    return purgeOld(folder, cutoff);
}

int PurgeWorker::purgeOld(const QString& folder, qint64 cutoff) {
    int count = 0;
    for (const QFileInfo& fi : listEntries(folder)) {
        if (!keepGoing()) break;
        if (fi.isSymLink()) continue;  // never followed, never deleted
        if (fi.isDir()) {
            // Read-only and protected folders are not entered, so nothing beneath them is purged.
            if (readOnly(fi) || protectedFolder(fi.fileName())) continue;
            count += purgeOld(fi.absoluteFilePath(), cutoff);
            continue;
        }
        if (isAtomicWriteTempName(QFile::encodeName(fi.fileName()).toStdString())) {
            // A file saved under a temporary name by a process that ended before renaming it
            // (no writer holds it) is removed whatever its age; one still being written stays.
            if (h_.filePauseMs > 0) h_.waiter->waitFor(h_.filePauseMs);
            if (removeStaleAtomicWriteTemp(QFile::encodeName(fi.absoluteFilePath()).toStdString())) ++count;
            continue;
        }
        if (readOnly(fi)) continue;
        // The pause comes before the kind check, so it also throttles the walk over files that are
        // kept.
        if (h_.filePauseMs > 0) h_.waiter->waitFor(h_.filePauseMs);
        if (!purgedKind(fi.fileName())) continue;
        const qint64 written = fi.lastModified().toSecsSinceEpoch();
        const QDateTime born = fi.birthTime();
        // Without a birth time, the write time is used for both tests.
        const qint64 created = born.isValid() ? born.toSecsSinceEpoch() : written;
        // Both times must precede the cutoff, so a file copied recently keeps its old modification
        // time and still survives.
        if (written < cutoff && created < cutoff) {
            if (QFile::remove(fi.absoluteFilePath()))
                ++count;
            else if (h_.log)
                h_.log(QStringLiteral("Unable to delete file: ") + fi.absoluteFilePath());
        }
    }
    return count;
}

int PurgeWorker::PurgeEmptyFolders(const QString& folder) {
    if (folder.trimmed().isEmpty()) return 0;
    int count = 0;
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) return 0;
    bool empty = true;
    bool looked = true;  // the folder could be listed
    for (const QFileInfo& fi : listEntries(folder)) {
        if (!keepGoing()) {
            looked = false;
            break;
        }
        if (h_.filePauseMs > 0) h_.waiter->waitFor(h_.filePauseMs);
        const QString path = fi.absoluteFilePath();
        // A link to a folder counts as an entry but is never descended into.
        if (fi.isDir() && !fi.isSymLink()) {
            if (readOnly(fi) || protectedFolder(fi.fileName())) continue;
            count += PurgeEmptyFolders(path);
        }
        // The test runs after the recursion, so a subfolder it just removed no longer keeps this
        // folder from counting as empty.
        if (entryExists(path)) empty = false;
    }
    // Only a fully listed folder is removed, and a stopped walk leaves it in place. The base
    // folder itself is removed too once it is empty.
    if (looked && empty && keepGoing()) {
        if (QDir().rmdir(folder))
            ++count;
        else if (h_.log)
            h_.log(QStringLiteral("Unable to delete folder: ") + folder);
    }
    return count;
}

}  // namespace tamsel::hub
