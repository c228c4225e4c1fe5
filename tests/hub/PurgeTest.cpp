// File purge with an injected clock: what goes, what stays (kinds, read-only entries, links,
// "events" and "themes"), empty folders and the thread's log lines. (Its settings dialog:
// tests/hubapp/DialogTest.cpp.)
#include "hub/server/PurgeWorker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tamsel::hub;
using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

class PurgeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        base = tmp.path() + "/downloads";
        outside = tmp.path() + "/outside";
        now = QDateTime::currentSecsSinceEpoch();
        hooks.settings = [this] { return PurgeConfig{purgeOn, ageHours, base}; };
        hooks.runWorkers = [this] { return run.load(); };
        hooks.log = [this](const QString& t) {
            std::lock_guard<std::mutex> g(m);
            logs << t;
        };
        hooks.now = [this] { return clock.load(); };
        hooks.expandTokens = [](const QString& t) { return t; };
        hooks.waiter = std::make_shared<tamsel::Waiter>([](int) {});
        hooks.filePauseMs = 0;
        clock = now + 48 * 3600;  // two days on: everything written now is old
    }
    // A file written now whose last-write time is moved back by `ageSeconds`.
    void file(const QString& rel, qint64 ageSeconds = 0, const QString& in = {}) {
        const QString p = (in.isEmpty() ? base : in) + "/" + rel;
        ASSERT_TRUE(writeFile(p, "x"));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::fromSecsSinceEpoch(now - ageSeconds), QFileDevice::FileModificationTime);
    }
    bool exists(const QString& rel) const {
        return QFileInfo::exists(base + "/" + rel) || QFileInfo(base + "/" + rel).isSymLink();
    }
    QStringList logLines() {
        std::lock_guard<std::mutex> g(m);
        return logs;
    }

    QTemporaryDir tmp;
    QString base, outside;
    qint64 now = 0;
    std::atomic<qint64> clock{0};
    std::atomic<bool> run{true};
    bool purgeOn = true;
    int ageHours = 24;
    PurgeWorker::Hooks hooks;
    std::mutex m;
    QStringList logs;
};

}  // namespace

// Files that uploads of a killed hub left under their temporary names: every pass removes those
// no writer holds, whatever their age or the kind they stand for, so their folders go too; one
// still being written (its writer in this very process holds its lock) stays with its folder,
// as do folders the purge never enters and names not of the temporary form.
TEST_F(PurgeFixture, StaleTemporaryFilesGoWithTheirFoldersOnesBeingWrittenStay) {
    clock = now;  // nothing is old
    struct Case {
        const char* path;
        bool held;
        bool stays;
    } cases[] = {
        {"Pad1/s1/.photo1.jpg.Ab3xY9.tamsel-tmp", false, false},
        {"Pad1/s2/.photo2.jpg.Zz09aB.tamsel-tmp", false, false},
        {"Pad1/s2/.notes.png.qWeRtY.tamsel-tmp", false, false},  // a kind the purge keeps
        {"Pad2/s3/.photo3.jpg.k2L9mN.tamsel-tmp", true, true},   // still being written
        {"Pad2/events/.e.xml.aaaaaa.tamsel-tmp", false, true},   // never entered
        {"Pad2/s4/.photo4.jpg.ab.tamsel-tmp", false, true},      // not the temporary form
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        file(c.path);
        if (!c.held) continue;
        const int fd = ::open(QFile::encodeName(base + "/" + c.path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        locks.push_back(fd);
    }
    PurgeWorker w(hooks);
    EXPECT_EQ(w.PurgeOldFiles(base), 3);
    for (const Case& c : cases) EXPECT_EQ(exists(c.path), c.stays) << c.path;
    EXPECT_EQ(w.PurgeEmptyFolders(base), 3);  // s1, s2 and Pad1
    EXPECT_FALSE(exists("Pad1"));
    EXPECT_TRUE(exists("Pad2/s3"));
    for (int fd : locks) ::close(fd);
    // Its writer gone, the next pass takes it.
    EXPECT_EQ(w.PurgeOldFiles(base), 1);
    EXPECT_FALSE(exists(cases[3].path));
}

TEST_F(PurgeFixture, OldFilesOfThePurgedKindsGo) {
    for (const char* f : {"a/1.xml", "a/2.JPG", "a/3.gif", "a/b/4.mp4", "5.log", "6.TXT", "keep/7.png", "keep/8.jpeg"})
        file(f);
    PurgeWorker w(hooks);
    EXPECT_EQ(w.PurgeOldFiles(base), 6);
    EXPECT_TRUE(exists("keep/7.png"));
    EXPECT_TRUE(exists("keep/8.jpeg"));
    EXPECT_FALSE(exists("a/2.JPG"));
    // Empty folders go, the base folder's kept because of keep/; a second pass finds nothing.
    EXPECT_EQ(w.PurgeEmptyFolders(base), 2);  // a/b and a
    EXPECT_TRUE(exists("keep"));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(w.PurgeOldFiles(base), 0);
    EXPECT_EQ(w.PurgeEmptyFolders(base), 0);
}

TEST_F(PurgeFixture, AgeAndClock) {
    file("new.jpg");
    file("old.jpg", 3 * 3600);
    clock = now + 30;  // 30 s on; age 1 hour: neither is old by its creation time
    ageHours = 1;
    PurgeWorker w(hooks);
    if (QFileInfo(base + "/old.jpg").birthTime().isValid()) {
        EXPECT_EQ(w.PurgeOldFiles(base), 0);  // old.jpg: written long ago but created just now
    }
    // Age 0: everything written before now is old.
    ageHours = 0;
    EXPECT_EQ(w.PurgeOldFiles(base), 2);
}

TEST_F(PurgeFixture, ProtectedEntriesStay) {
    file("Events/e.jpg");
    file("sub/THEMES/t.xml");
    file("ro/r.jpg");
    file("f.jpg", 0, outside);
    QDir().mkpath(base + "/lockeddir");
    file("lockeddir/l.jpg");
    QFile(base + "/ro/r.jpg").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QFile(base + "/lockeddir")
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser);
    ASSERT_TRUE(QFile::link(outside, base + "/link-dir"));
    ASSERT_TRUE(QFile::link(outside + "/f.jpg", base + "/link.jpg"));
    PurgeWorker w(hooks);
    EXPECT_EQ(w.PurgeOldFiles(base), 0);
    EXPECT_TRUE(exists("Events/e.jpg"));
    EXPECT_TRUE(exists("sub/THEMES/t.xml"));
    EXPECT_TRUE(exists("ro/r.jpg"));
    EXPECT_TRUE(exists("lockeddir/l.jpg"));
    EXPECT_TRUE(exists("link.jpg"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/f.jpg"));  // never reached through a link
    // A folder whose only entry is a protected folder counts as empty; removing it fails and
    // is logged. Links count as entries.
    EXPECT_EQ(w.PurgeEmptyFolders(base), 0);
    EXPECT_TRUE(logLines().contains("Unable to delete folder: " + base + "/sub"))
        << logLines().join("\n").toStdString();
    EXPECT_TRUE(exists("link-dir"));
    QFile(base + "/lockeddir").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(PurgeFixture, EverythingGoneRemovesTheBaseFolder) {
    file("x/y/z/1.jpg");
    PurgeWorker w(hooks);
    EXPECT_EQ(w.PurgeOldFiles(base), 1);
    EXPECT_EQ(w.PurgeEmptyFolders(base), 4);
    EXPECT_FALSE(QFileInfo::exists(base));
    // A missing base folder purges nothing and logs nothing.
    EXPECT_EQ(w.PurgeOldFiles(base), 0);
    EXPECT_EQ(w.PurgeEmptyFolders(base), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(PurgeFixture, PurgeOffTouchesNothing) {
    file("1.jpg");
    purgeOn = false;
    PurgeWorker w(hooks);
    EXPECT_EQ(w.PurgeOldFiles(base), 0);
    EXPECT_EQ(w.PurgeEmptyFolders(base), 0);
    EXPECT_TRUE(exists("1.jpg"));
}

// A base folder left empty in the settings names no folder: nothing is purged (the working
// folder, often the home folder, is not taken for it).
TEST_F(PurgeFixture, EmptyBaseFolderPurgesNothing) {
    file("old.jpg");
    file("sub/old.xml");
    QDir().mkpath(base + "/empty");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base));
    PurgeWorker w(hooks);
    const int files = w.PurgeOldFiles(QString());
    const int folders = w.PurgeEmptyFolders(QString());
    QDir::setCurrent(previous);
    EXPECT_EQ(files, 0);
    EXPECT_EQ(folders, 0);
    EXPECT_TRUE(exists("old.jpg"));
    EXPECT_TRUE(exists("sub/old.xml"));
    EXPECT_TRUE(exists("empty"));
}

TEST_F(PurgeFixture, ThreadPassesLogAndStop) {
    file("s/1.jpg");
    file("s/2.xml");
    std::atomic<bool> running{false};
    QStringList labels;
    std::mutex lm;
    hooks.setRunning = [&](bool r) { running = r; };
    hooks.progress = [&](const QString& t) {
        std::lock_guard<std::mutex> g(lm);
        labels << t;
    };
    hooks.waiter =
        std::make_shared<tamsel::Waiter>([](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    PurgeWorker w(hooks);
    w.start();
    ASSERT_TRUE(waitUntil([&] { return logLines().size() >= 2; }, 5000));
    EXPECT_EQ(logLines(), (QStringList{"Purged 2 files in " + base, "Purged 2 folders in " + base}));
    EXPECT_TRUE(running);
    run = false;
    w.join();
    EXPECT_FALSE(running);
    std::lock_guard<std::mutex> g(lm);
    EXPECT_EQ(labels.mid(0, 3), (QStringList{"Purging file in: " + base, "Purging empty folders: " + base, QString()}));
}

TEST_F(PurgeFixture, JoinEndsTheStartDelayEvenWhileTheRunFlagStaysOn) {
    hooks.waiter = nullptr;  // the worker's own waiter: a real 5 s start delay
    std::atomic<bool> running{false};
    hooks.setRunning = [&](bool r) { running = r; };
    PurgeWorker w(hooks);
    w.start();
    ASSERT_TRUE(waitUntil([&] { return running.load(); }));
    w.join();  // run stays on: only the stopped waiter ends the delay
    EXPECT_FALSE(running);
    EXPECT_TRUE(logLines().isEmpty());
}
