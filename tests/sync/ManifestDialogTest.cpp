// The Creating Manifests dialog with its worker thread (offscreen).
#include "editor/sync/FolderManifest.h"
#include "editor/syncui/ManifestDialog.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::test::waitUntil;
using tamsel::test::writeFile;

namespace {

// Returns the texts of the list's rows in order.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The worker has ended once the single button has changed from Cancel to Close.
bool finished(const CManifestDialog& d) { return d.button()->text() == QStringLiteral("Close"); }

}  // namespace

TEST(ManifestDialog, WritesEveryFolderInOrder) {
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/Ev/portrait");
    const QString b = dir.path() + QStringLiteral("/Ev/landscape");
    writeFile(a + QStringLiteral("/settings.xml"), "<x/>");
    writeFile(b + QStringLiteral("/settings.xml"), "<y/>");
    QString bWindows = b + QStringLiteral("/settings.xml");
    // The listed folder must still come out with forward slashes.
    bWindows.replace('/', '\\');  // a path written with the other separator

    CManifestDialog d(nullptr, {a + QStringLiteral("/settings.xml"), bWindows});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Creating Manifests..."));
    EXPECT_EQ(d.button()->text(), QStringLiteral("Cancel"));
    d.show();
    ASSERT_TRUE(waitUntil([&] { return finished(d); }));
    // Each row names a folder, not its settings file, in the order given, followed by the closing
    // message.
    EXPECT_EQ(items(d.list()), (QStringList{a, b, QStringLiteral("Finished creating manifest files")}));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Finished creating manifest files"));
    EXPECT_FALSE(CheckFolderManifest(a + QStringLiteral("/settings.xml")));
    EXPECT_FALSE(CheckFolderManifest(b + QStringLiteral("/settings.xml")));
    EXPECT_FALSE(d.isBusy());
    d.button()->click();
    EXPECT_FALSE(d.isVisible());
    // Close accepts the dialog.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(ManifestDialog, EmptyList) {
    CManifestDialog d(nullptr, {});
    d.show();
    ASSERT_TRUE(waitUntil([&] { return finished(d); }));
    EXPECT_EQ(items(d.list()), QStringList{QStringLiteral("Finished creating manifest files")});
    d.reject();  // Esc once finished closes it
    EXPECT_FALSE(d.isVisible());
    // Once work has ended, even Esc closes the dialog as accepted.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(ManifestDialog, CancelDuringTheFirstOfThreeFolders) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* f : {"/p1", "/p2", "/p3"}) {
        writeFile(dir.path() + QString::fromLatin1(f) + QStringLiteral("/a.jpg"), "x");
        paths << dir.path() + QString::fromLatin1(f) + QStringLiteral("/settings.xml");
    }
    CManifestDialog d(nullptr, paths);
    // These are atomics because beforeFolder runs on the worker thread while the test polls on the
    // main thread.
    std::atomic<bool> inFirst{false}, go{false};
    // The hook receives the folder's index before each folder is written. For the first folder it
    // reports that the worker has entered it and then blocks until go is set, so cancelling is
    // sure to happen during that folder.
    d.beforeFolder = [&](int i) {
        if (i != 0) return;
        inFirst = true;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    d.show();
    // Waits until the worker is blocked inside the first folder.
    ASSERT_TRUE(waitUntil([&] { return inFirst.load(); }));
    d.reject();  // Esc while working: stays open, asks to stop
    EXPECT_TRUE(d.isVisible());
    d.button()->click();  // Cancel: the same
    EXPECT_TRUE(d.isVisible());
    go = true;
    ASSERT_TRUE(waitUntil([&] { return finished(d); }));
    // Cancelling takes effect after the current folder. p1 is finished and listed, while p2 and p3
    // are skipped and get no manifest.
    EXPECT_EQ(items(d.list()),
              (QStringList{dir.path() + QStringLiteral("/p1"), QStringLiteral("Finished creating manifest files")}));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/p1/manifest.xml")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/p2/manifest.xml")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/p3/manifest.xml")));
    // The dialog stays open after a cancelled run until it is closed once more.
    EXPECT_TRUE(d.isVisible());
    d.reject();
    EXPECT_FALSE(d.isVisible());
}

TEST(ManifestDialog, DestroyedWhileWorking) {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        writeFile(dir.path() + QStringLiteral("/p%1/a.jpg").arg(i), "x");
        paths << dir.path() + QStringLiteral("/p%1/settings.xml").arg(i);
    }
    // Twenty folders keep the worker busy when the dialog is destroyed right after showing.
    auto d = std::make_unique<CManifestDialog>(nullptr, paths);
    d->show();
    d.reset();  // the worker is stopped and waited for; no late window calls
    // Any events still queued from the worker are delivered after destruction. The test passes if
    // this does not crash.
    QCoreApplication::processEvents();
    SUCCEED();
}
