// The folder copy of clone, import and copy profile: what is copied, links, pause and abort.
#include "editor/appcore/FolderCopyWorker.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::readFile;
using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

// Every entry below folder (relative, sorted; folders end with "/", links with "@").
QStringList tree(const QString& folder) {
    // Lists the tree one level at a time, recursing into real folders only. A missing folder gives
    // an empty list, so "empty" in a test can also mean "not created".
    QStringList out;
    QDir dir(folder);
    // Hidden and System make dot entries and dangling links show up as well, so anything of that
    // kind that slipped into a copy would appear in the list. QDir::Name fixes the order that the
    // expected lists are written in.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        // This check must come before isDir, because isDir follows a link. A link to a folder
        // would otherwise be descended into, and the outside folder's files would be listed as if
        // they were in the copy.
        if (fi.isSymLink()) {
            out << fi.fileName() + "@";
        } else if (fi.isDir()) {
            out << fi.fileName() + "/";
            for (const QString& sub : tree(fi.filePath())) out << fi.fileName() + "/" + sub;
        } else {
            out << fi.fileName();
        }
    }
    return out;
}

// Each test copies from the same "Party" tree. It has three visible regular files (event_info.xml,
// portrait/settings.xml and portrait/videos/intro.mp4), an empty landscape folder, a hidden file
// and a hidden .git folder, and two links that point outside src. Counts such as 3 files copied or
// 6 entries in the copy come from this tree.
class CloneFolderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.path() + "/src/";
        dst = tmp.path() + "/dst/";
        outside = tmp.path() + "/outside";
        ASSERT_TRUE(QDir().mkpath(dst));
        ASSERT_TRUE(writeFile(outside + "/secret.txt", "secret"));
        ASSERT_TRUE(writeFile(src + "Party/event_info.xml", "<x/>"));
        ASSERT_TRUE(writeFile(src + "Party/portrait/settings.xml", "p"));
        ASSERT_TRUE(writeFile(src + "Party/portrait/videos/intro.mp4", "v"));
        ASSERT_TRUE(writeFile(src + "Party/portrait/.hidden.png", "h"));
        ASSERT_TRUE(writeFile(src + "Party/.git/config", "g"));
        // landscape is left empty, so the expected tree checks that an empty folder is still
        // recreated.
        ASSERT_TRUE(QDir(src + "Party/landscape").exists() || QDir().mkpath(src + "Party/landscape"));
        // Both links lead to outside/secret.txt. Several tests check that nothing from outside
        // ever reaches the destination.
        ASSERT_TRUE(QFile::link(outside, src + "Party/linkdir"));
        ASSERT_TRUE(QFile::link(outside + "/secret.txt", src + "Party/portrait/linkfile.txt"));
    }

    QTemporaryDir tmp;
    QString src, dst, outside;
    // The tests that pause and abort from another thread share this one flags object with the
    // copier.
    CopyFlags flags;
    QStringList statuses;
};

// Expects 3 copied files: the hidden .hidden.png, the .git folder and both links are left out. The
// status text names each file by its path from src, starting with the source folder's name.
TEST_F(CloneFolderCopy, TreeCopiesNestedFoldersButNoHiddenEntriesOrLinks) {
    FolderCopier copier(flags, [&](const QString& s) { statuses << s; });
    copier.copyTree(src, "Party", dst, "Party (copy)");
    EXPECT_EQ(copier.error(), "");
    EXPECT_EQ(tree(dst + "Party (copy)"),
              QStringList({"event_info.xml", "landscape/", "portrait/", "portrait/settings.xml", "portrait/videos/",
                           "portrait/videos/intro.mp4"}));
    EXPECT_EQ(readFile(dst + "Party (copy)/portrait/videos/intro.mp4"), "v");
    EXPECT_TRUE(statuses.contains("Copying: Party/portrait/videos/intro.mp4"));
    EXPECT_EQ(copier.filesCopied(), 3);
}

// Importing a folder that holds the events root (or cloning an event whose folder is the
// root) puts the new folder inside the one being copied: the copy must not copy itself.
TEST_F(CloneFolderCopy, ADestinationInsideTheSourceIsNotCopiedIntoItself) {
    ASSERT_TRUE(writeFile(src + "Party/events/Gala/event_info.xml", "<g/>"));
    FolderCopier copier(flags, {});
    copier.copyTree(src, "Party", src + "Party/events", "Party (copy)");
    EXPECT_EQ(copier.error(), "");
    // The expected list has events/Gala but no events/Party (copy), so the folder being created is
    // not copied into itself.
    EXPECT_EQ(tree(src + "Party/events/Party (copy)"),
              QStringList({"event_info.xml", "events/", "events/Gala/", "events/Gala/event_info.xml", "landscape/",
                           "portrait/", "portrait/settings.xml", "portrait/videos/", "portrait/videos/intro.mp4"}));
}

// Only regular files that sit directly in the folder are copied. The videos subfolder, the hidden
// file and the link linkfile.txt are all left out, and the status names the file alone.
TEST_F(CloneFolderCopy, FilesOnlyCopiesTheFilesOfOneFolder) {
    FolderCopier copier(flags, [&](const QString& s) { statuses << s; });
    copier.copyFiles(src + "Party/portrait", dst + "portrait2");
    EXPECT_EQ(copier.error(), "");
    EXPECT_EQ(tree(dst + "portrait2"), QStringList({"settings.xml"}));
    EXPECT_EQ(statuses, QStringList({"Copying: settings.xml"}));
}

TEST_F(CloneFolderCopy, AnExistingDestinationIsNotWrittenInto) {
    ASSERT_TRUE(QDir().mkpath(dst + "Party (copy)"));
    FolderCopier copier(flags, {});
    copier.copyTree(src, "Party", dst, "Party (copy)");
    // The destination folder must be new. When it already exists, the copier reports an error and
    // leaves the folder empty.
    EXPECT_EQ(copier.error(), "Error creating folder:\n" + dst + "Party (copy)");
    EXPECT_TRUE(tree(dst + "Party (copy)").isEmpty());
}

TEST_F(CloneFolderCopy, ALinkInPlaceOfTheDestinationIsRefused) {
    ASSERT_TRUE(QFile::link(outside, dst + "Party (copy)"));
    FolderCopier copier(flags, {});
    copier.copyTree(src, "Party", dst, "Party (copy)");
    EXPECT_TRUE(copier.error().startsWith("Error creating folder:\n"));
    // outside still holds only secret.txt, so nothing was written through the link that stands in
    // place of the destination.
    EXPECT_EQ(tree(outside), QStringList({"secret.txt"}));
}

TEST_F(CloneFolderCopy, AFileThatCannotBeCopiedStopsTheCopy) {
    ASSERT_TRUE(writeFile(src + "Flat/a.txt", "a"));
    ASSERT_TRUE(writeFile(src + "Flat/b.txt", "b"));
    ASSERT_TRUE(writeFile(src + "Flat/c.txt", "c"));
    // Something else puts a b.txt into the new folder just before it is copied: the copy
    // must not overwrite it.
    FolderCopier copier(flags, [&](const QString& s) {
        // The status for a file arrives before that file is copied, which gives the test a moment
        // to plant a conflicting b.txt.
        if (s == "Copying: b.txt") writeFile(dst + "Flat/b.txt", "theirs");
    });
    copier.copyFiles(src + "Flat", dst + "Flat");
    // The error text is compared exactly. c.txt is missing from the expected tree, so the first
    // failure ends the whole copy.
    EXPECT_EQ(copier.error(), "Error copying file:\n" + src + "Flat/b.txtto\n" + dst + "Flat/b.txt");
    EXPECT_EQ(tree(dst + "Flat"), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(readFile(dst + "Flat/b.txt"), "theirs");
}

TEST_F(CloneFolderCopy, AFileSwappedForALinkAfterTheListingIsNotFollowed) {
    ASSERT_TRUE(writeFile(src + "Flat/a.txt", "a"));
    ASSERT_TRUE(writeFile(src + "Flat/b.txt", "b"));
    FolderCopier copier(flags, [&](const QString& s) {
        if (s == "Copying: b.txt") {
            QFile::remove(src + "Flat/b.txt");
            // b.txt is replaced by a link after the folder has been listed but before b.txt is
            // opened. The copy must then fail, not read secret.txt through the link.
            QFile::link(outside + "/secret.txt", src + "Flat/b.txt");
        }
    });
    copier.copyFiles(src + "Flat", dst + "Flat");
    EXPECT_TRUE(copier.error().startsWith("Error copying file:\n"));
    EXPECT_EQ(tree(dst + "Flat"), QStringList({"a.txt"}));
}

TEST_F(CloneFolderCopy, AFolderSwappedForALinkAfterTheListingIsNotFollowed) {
    // While the first file is copied, the subfolder "portrait" (already listed) becomes a link
    // to a folder elsewhere: nothing from there may reach the copy.
    FolderCopier copier(flags, [&](const QString& s) {
        if (s == "Copying: Party/event_info.xml") {
            QDir(src + "Party/portrait").removeRecursively();
            // portrait has already been listed under Party when it is turned into a link to
            // outside. outside/secret.txt must not show up under the copy's portrait folder.
            QFile::link(outside, src + "Party/portrait");
        }
    });
    copier.copyTree(src, "Party", dst, "Party (copy)");
    EXPECT_TRUE(copier.error().startsWith("Error copying file:\n")) << copier.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst + "Party (copy)/portrait/secret.txt"));
}

TEST_F(CloneFolderCopy, ASourceFolderSwappedForALinkIsNotFollowed) {
    ASSERT_TRUE(writeFile(src + "Flat/a.txt", "a"));
    ASSERT_TRUE(writeFile(src + "Flat/secret.txt", "mine"));
    ASSERT_TRUE(writeFile(outside + "/a.txt", "theirs"));
    FolderCopier copier(flags, [&](const QString& s) {
        if (s == "Copying: a.txt") {
            QDir(src + "Flat").removeRecursively();
            // The whole source folder becomes a link to outside, where an a.txt with other content
            // waits. Neither that a.txt nor secret.txt may be copied.
            QFile::link(outside, src + "Flat");
        }
    });
    copier.copyFiles(src + "Flat", dst + "Flat");
    EXPECT_TRUE(copier.error().startsWith("Error copying file:\n")) << copier.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dst + "Flat/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(dst + "Flat/secret.txt"));
}

TEST_F(CloneFolderCopy, CopiedFilesKeepTheirContentAndPermissions) {
    QByteArray big(300000, 'x');
    // The pattern i*7 cycles through every byte value, zero included, so a copy that stops at a
    // zero byte or alters bytes would not compare equal.
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    ASSERT_TRUE(writeFile(src + "Flat/big.bin", big));
    // The source file is owner-only (0600). The copy must not become readable by group or others.
    ASSERT_TRUE(QFile::setPermissions(src + "Flat/big.bin", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    FolderCopier copier(flags, {});
    copier.copyFiles(src + "Flat", dst + "Flat");
    EXPECT_EQ(copier.error(), "");
    EXPECT_EQ(readFile(dst + "Flat/big.bin"), big);
    const QFileDevice::Permissions perms = QFile::permissions(dst + "Flat/big.bin");
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));  // private stays private
}

TEST_F(CloneFolderCopy, AFailureInASubfolderStopsTheWholeTree) {
    FolderCopier copier(flags, [&](const QString& s) {
        if (s == "Copying: Party/portrait/settings.xml")
            writeFile(dst + "Party (copy)/portrait/settings.xml", "theirs");
    });
    copier.copyTree(src, "Party", dst, "Party (copy)");
    EXPECT_TRUE(copier.error().startsWith("Error copying file:\n" + src + "Party/portrait/settings.xmlto\n"));
    // portrait/videos must not exist. So the copier handles portrait/settings.xml before it
    // creates the videos subfolder, and the failure on settings.xml stops the rest of the tree.
    EXPECT_FALSE(QFileInfo::exists(dst + "Party (copy)/portrait/videos"));
}

TEST_F(CloneFolderCopy, PausedCopyWaitsAndGoesOnWhereItStopped) {
    FolderCopyWorker worker;
    std::mutex m;
    QStringList seen;
    std::atomic<bool> sawPaused{false};
    QString error;
    // The job is given the worker's flags and status function. It ignores the status function and
    // records the status lines itself, so that it can see "Paused".
    worker.start([&](CopyFlags& f, const FolderCopier::StatusFn&) {
        FolderCopier copier(f, [&](const QString& s) {
            std::lock_guard<std::mutex> lock(m);
            seen << s;
            if (s == "Paused") sawPaused = true;
        });
        copier.copyTree(src, "Party", dst, "Party (copy)");
        error = copier.error();
    });
    // The worker may already be past some entries; pausing now holds it at the next one.
    worker.setPaused(true);
    // The copy may already be finished before the pause takes hold, so the wait also ends when the
    // worker stops. The still-tree check only runs while the worker is running.
    ASSERT_TRUE(waitUntil([&] { return sawPaused.load() || !worker.isRunning(); }));
    if (worker.isRunning()) {
        const QStringList before = tree(dst + "Party (copy)");
        QThread::msleep(30);
        EXPECT_EQ(tree(dst + "Party (copy)"), before);  // nothing moves while paused
        worker.setPaused(false);
    }
    worker.wait();
    EXPECT_EQ(error, "");
    // 6 is the full copy: event_info.xml, landscape/, portrait/, portrait/settings.xml,
    // portrait/videos/ and portrait/videos/intro.mp4.
    EXPECT_EQ(tree(dst + "Party (copy)").size(), 6);
}

TEST_F(CloneFolderCopy, PausedBeforeTheFirstEntryCopiesNothingUntilResumed) {
    // The pause is set before the thread starts, so the copier must report "Paused" and wait
    // before it creates even the top folder.
    flags.setPaused(true);
    std::atomic<bool> done{false};
    QStringList seen;
    std::mutex m;
    std::thread t([&] {
        FolderCopier copier(flags, [&](const QString& s) {
            std::lock_guard<std::mutex> lock(m);
            seen << s;
        });
        copier.copyTree(src, "Party", dst, "Party (copy)");
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return seen.contains("Paused");
    }));
    EXPECT_FALSE(done);
    EXPECT_TRUE(tree(dst + "Party (copy)").isEmpty());
    flags.setPaused(false);
    t.join();
    EXPECT_EQ(tree(dst + "Party (copy)").size(), 6);
}

TEST_F(CloneFolderCopy, AbortWhilePausedStopsBeforeTheNextEntry) {
    flags.setPaused(true);
    std::thread t([&] {
        FolderCopier copier(flags, {});
        copier.copyTree(src, "Party", dst, "Party (copy)");
        EXPECT_TRUE(copier.aborted());
        EXPECT_EQ(copier.error(), "");
    });
    QThread::msleep(20);
    // Abort is set before the pause is lifted, so the copier sees abort as soon as it wakes. It
    // must end with aborted() true, no error and nothing created.
    flags.setAbort(true);
    flags.setPaused(false);
    t.join();
    EXPECT_TRUE(tree(dst + "Party (copy)").isEmpty());
}

TEST_F(CloneFolderCopy, AbortTakesEffectAfterTheFileBeingCopied) {
    FolderCopier copier(flags, [&](const QString& s) {
        // The abort is raised while event_info.xml, the first entry by name, is being announced.
        // That file still finishes, and nothing after it is started.
        if (s.startsWith("Copying: ")) flags.setAbort(true);  // abort during the first file
    });
    copier.copyTree(src, "Party", dst, "Party (copy)");
    EXPECT_EQ(tree(dst + "Party (copy)"), QStringList({"event_info.xml"}));
}

TEST_F(CloneFolderCopy, WorkerStatusReachesTheWindowThreadQueued) {
    FolderCopyWorker worker;
    // The receivers are attached to this object, which lives in the test thread. The receivers run
    // only when this thread delivers the worker's posted signals.
    QObject window;  // stands for the dialog, living in this thread
    QStringList received;
    bool finished = false;
    QObject::connect(&worker, &FolderCopyWorker::statusChanged, &window, [&](const QString& s) { received << s; });
    QObject::connect(&worker, &FolderCopyWorker::finished, &window, [&] { finished = true; });
    // The signals are emitted on the window's thread (the job posts them there), never on the
    // job's: a receiver connected directly runs where the window's widgets live.
    std::set<QThread*> emittedOn;
    auto record = [&] { emittedOn.insert(QThread::currentThread()); };
    // These direct connections run in whichever thread emits the signal. They record which threads
    // emitted statusChanged and finished.
    QObject::connect(&worker, &FolderCopyWorker::statusChanged, &worker, record, Qt::DirectConnection);
    QObject::connect(&worker, &FolderCopyWorker::finished, &worker, record, Qt::DirectConnection);
    worker.start([&](CopyFlags& f, const FolderCopier::StatusFn& status) {
        status("Cloning event...");
        FolderCopier copier(f, status);
        copier.copyTree(src, "Party", dst, "Party (copy)");
    });
    // The worker never waits for the window: it ends while nobody delivers its signals.
    worker.wait();
    EXPECT_FALSE(worker.isRunning());
    // Nothing has been delivered yet, because this thread has not processed its events while it
    // waited for the worker.
    EXPECT_TRUE(received.isEmpty());
    // finished can only become true once the posted signals are delivered here, which the wait is
    // relied on to do.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(received.first(), "Cloning event...");
    // Only the test thread ever emitted, so no signal came from the job's thread.
    EXPECT_EQ(emittedOn, std::set<QThread*>{QThread::currentThread()});
}

TEST(FolderNames, ForbiddenCharactersAndReservedNames) {
    // The list is shown to the user in exactly this text. Note that ".." counts as a reserved
    // name, but "..a" does not.
    EXPECT_EQ(forbiddenFolderNameCharacters(), "\\ / : * ? < > \" |");
    EXPECT_FALSE(containsForbiddenFolderCharacter("Party (copy 2)"));
    EXPECT_TRUE(containsForbiddenFolderCharacter("a:b"));
    EXPECT_TRUE(isReservedFolderName(".."));
    EXPECT_TRUE(isReservedFolderName("."));
    EXPECT_FALSE(isReservedFolderName("..a"));
}

}  // namespace
