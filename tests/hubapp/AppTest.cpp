// The hub's main window offscreen: start-up with its servers on the private namespace, the
// menu commands on the settings, the sending state, the single-instance warning, STATUS by
// UDP and by POST ending up as device rows, PING on the LAN, and a clean, bounded shutdown.
#include "common/ProgramVersionText.h"
#include "common/UrlLauncher.h"
#include "common/ui/ProgramIcon.h"
#include "hub/app/AboutDlg.h"
#include "hub/app/EventInfoDialog.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/StatusLogSettingsDialog.h"
#include "hub/app/TamselHubDlg.h"
#include "hub/core/HubLogic.h"

#include "common/Cipher.h"
#include "common/EventInfo.h"
#include "common/ui/MessageBox.h"
#include "hub/app/PurgeSettingsDialog.h"
#include "hub/app/ReportDialogs.h"
#include "hub/server/HubProtocol.h"
#include "hub/server/UploadServer.h"
#include "hub/sharing/PrivateTempFolder.h"
#include "platform/Paths.h"
#include "platform/RegStore.h"
#include "tests/hub/HubPorts.h"
#include "tests/hub/ServerIpad.h"
#include "tests/support/LockHoldingProcess.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>
#include <functional>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// The ports the Preferences move the hub to: this test program's own too.
int movedRxPort() {
    // Being a function-local static, the port is reserved on the first call and every later call
    // returns that same number, so the value typed into the Preferences dialog and the one checked
    // against the running hub afterwards agree.
    static const int port = test::reservedPort();
    return port;
}
int movedSyncPort() {
    static const int port = test::reservedPort();
    return port;
}

// Path of the file that backs the hub's settings key. Tests delete it to start from defaults,
// overwrite it to break it, and read it back to see what a close saved.
QString hubKeyFile() { return regKeyFilePath(QString::fromLatin1(kHubSettingsKey)); }

using tamsel::test::onNextModal;

// Each test gets empty event information, freshly written hub settings carrying the test ports,
// and a URL opener that only records the address. TearDown puts the real opener back and waits for
// background jobs before deleting the settings file.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the file and the in-memory event values are cleared, so neither carries a value
        // from an earlier test.
        QFile::remove(regKeyFilePath(QStringLiteral("Event Info")));
        SetEventValues(EventValues{});
        freshSettings();
        // The lambda appends each requested address to `opened`, which HelpAndAbout compares. The
        // earlier opener is kept so TearDown can restore it.
        previousOpener = setUrlOpener([this](const QString& url) { opened << url; });
    }
    // Static so a test can reset the settings between windows inside one test, as the two-second
    // shutdown test does after each case. The file is removed first, so no key from a previous
    // test survives into the reopened key.
    static void freshSettings() {
        QFile::remove(hubKeyFile());
        RegKey key = RegKey::open(kHubSettingsKey);
        test::storeHubPorts();
        // The server name "Test hub" and stay-on-top 0 set below are what the title, PING and
        // stay-on-top checks expect at start.
        key.setDword("pingInterval", 1);
        key.setString("serverName", "Test hub");
        key.setDword("stayOnTop", 0);
    }
    void TearDown() override {
        setUrlOpener(previousOpener);
        // This is an expectation, not an assertion: a job still running after 5000 fails the test,
        // but the settings file is removed all the same.
        EXPECT_TRUE(waitForBlockingJobs(5000));
        QFile::remove(hubKeyFile());
    }

    std::unique_ptr<CTamselHubDlg> openHub() {
        // The window is shown before it is returned, so the visibility, geometry and window-flag
        // checks see a real window. The caller owns it, and `reset()` destroys it.
        auto dlg = std::make_unique<CTamselHubDlg>(QList<QHostAddress>{QHostAddress("10.99.0.255")});
        dlg->show();
        return dlg;
    }

    // Rows are matched on column 1, the sender's address text. The result is -1 while no row has
    // it, which is why callers wait until it turns non-negative.
    static int findRow(CTamselHubDlg& dlg, const QString& address) {
        for (int r = 0; r < dlg.deviceList->topLevelItemCount(); ++r)
            if (dlg.deviceList->topLevelItem(r)->text(1) == address) return r;
        return -1;
    }

    ScriptedMessageBoxes boxes;
    QStringList opened;
    UrlOpener previousOpener;
};

TEST_F(AppFixture, OpensWithServersAndClosesCleanly) {
    auto dlg = openHub();
    ASSERT_NE(dlg->uploadServer(), nullptr);
    EXPECT_TRUE(dlg->uploadServer()->waitBound());
    // The upload server listens on the sync port that `storeHubPorts` wrote into the fresh
    // settings.
    EXPECT_EQ(dlg->uploadServer()->boundPort(), test::hubPorts().sync);
    // The status receiver is polled with `waitUntil` rather than checked once, because its port
    // can change on later ticks.
    EXPECT_TRUE(test::waitUntil([&] { return dlg->hubTimer()->statusReceiverPort() == test::hubPorts().rx; }));
    EXPECT_TRUE(dlg->state()->runWorkers());
    EXPECT_TRUE(test::waitUntil(
        [&] { return dlg->windowTitle() == "Tamsel Hub v" + dlg->programVersion + ", Server name: Test hub"; }));
    EXPECT_EQ(dlg->deviceList->columnCount(), 6);
    EXPECT_EQ(dlg->deviceList->columnWidth(0), 260);
    EXPECT_EQ(dlg->deviceList->columnWidth(5), 150);
    EXPECT_TRUE(dlg->printerSetupAction->isEnabled());
    EXPECT_EQ(dlg->aboutAction->text(), "&About Tamsel Hub...");

    // Clicking Close starts the shutdown. `shutDown()` must then report it done, with the run flag
    // cleared, no worker left running and the workers stopped within the window's wait.
    dlg->closeButton->click();
    EXPECT_TRUE(dlg->shutDown());
    EXPECT_FALSE(dlg->state()->runWorkers());
    EXPECT_FALSE(dlg->state()->anyWorkerRunning());
    EXPECT_TRUE(dlg->workersStoppedInTime());
    EXPECT_EQ(dlg->uploadServer(), nullptr);
    // The window is destroyed before the key is read, so everything the close saved is in the
    // file.
    dlg.reset();

    // The settings were saved on close, the ports free again.
    RegKey key = RegKey::open(kHubSettingsKey);
    EXPECT_EQ(key.dword("syncPort"), unsigned(test::hubPorts().sync));
    EXPECT_EQ(key.dword("Col0Width"), 260u);
    EXPECT_EQ(key.dword("Col6Width"), 0u);
    EXPECT_EQ(key.string("sharingDir"), documentsFolder());
    EXPECT_NE(key.typeOf("WindowLeft"), RegType::None);
    // Listening on the same sync port succeeds only if the closed hub's server let the port go.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::AnyIPv4, test::hubPorts().sync));
}

// Stored limits are in megabytes and bytes per second. For example, maxMessageMB 7 must reach the
// server as 7 × 1024 × 1024 = 7340032 bytes, and memoryBudgetMB 70 as 73400320.
TEST_F(AppFixture, StoredUploadLimitsReachTheServer) {
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        key.setDword("maxMessageMB", 7);
        key.setDword("memoryBudgetMB", 70);
        key.setDword("minUploadBytesPerSecond", 700);
        key.setDword("uploadRateWindowSeconds", 17);
    }
    auto dlg = openHub();
    ASSERT_NE(dlg->uploadServer(), nullptr);
    const UploadServerConfig cfg = dlg->uploadServer()->config();
    EXPECT_EQ(cfg.maxMessageBytes, 7 * 1024 * 1024);
    EXPECT_EQ(cfg.memoryBudgetBytes, 70 * 1024 * 1024);
    EXPECT_EQ(cfg.minBytesPerSecond, 700);
    EXPECT_EQ(cfg.rateWindowSeconds, 17);
    dlg->closeButton->click();
    EXPECT_TRUE(dlg->shutDown());
}

TEST_F(AppFixture, ClosingWhileAnIpadIsStillSendingIsBounded) {
    auto dlg = openHub();
    ASSERT_TRUE(dlg->uploadServer()->waitBound());
    QTcpSocket ipad;
    ipad.connectToHost(QHostAddress::LocalHost, test::hubPorts().sync);
    ASSERT_TRUE(ipad.waitForConnected(2000));
    // The JSON object is left open in the middle of a string, so the reader keeps waiting for more
    // and the connection stays live through the close.
    ipad.write("{\"msg\":\"FILE\",\"name\":\"half");  // and nothing more
    ipad.flush();
    // The test waits until the server counts the connection, so OnExit really meets a device that
    // is still sending.
    ASSERT_TRUE(test::waitUntil([&] { return dlg->uploadServer()->liveConnections() == 1; }));
    dlg->OnExit();
    // The workers stopped within the window's wait, not left to finish after it.
    EXPECT_TRUE(dlg->workersStoppedInTime());
}

// Worked cases: waking after 20 per sleep, the elapsed time reaches 2000 on the 100th look. Waking
// after 60, 33 looks give 1980 and the 34th gives 2040, so the wait ends there and reports 2040.
TEST_F(AppFixture, AWorkerThatDoesNotStopHoldsTheCloseForTwoSecondsAtMost) {
    // The wait's own clock, moved by its sleeps: no real waiting. A loaded machine wakes the
    // window late; that stretches neither the wait past 2 s nor the looks past 100.
    struct Case {
        int wakesAfterMs;  // per sleep of 20 ms
        int looks;
        qint64 waitedMs;
    };
    for (const Case c : {Case{20, 100, 2000}, Case{60, 34, 2040}}) {
        auto dlg = openHub();
        // The listener is marked running and nothing ever clears that mark, so the wait never sees
        // all workers stopped and runs to its limit.
        dlg->state()->setRunning(CHubState::Worker::Listener, true);  // a listener that goes on
        qint64 now = 0;
        int looks = 0;
        // `now` is captured by reference: the wait's clock reads it, and each sleep advances it by
        // the case's wake time and counts one look.
        dlg->shutdownClock.nowMs = [&] { return now; };
        dlg->shutdownClock.sleepMs = [&](int ms) {
            EXPECT_EQ(ms, 20);
            ++looks;
            now += c.wakesAfterMs;
        };
        dlg->OnExit();
        EXPECT_EQ(looks, c.looks) << c.wakesAfterMs;
        EXPECT_EQ(dlg->shutdownWaitMs(), c.waitedMs) << c.wakesAfterMs;
        EXPECT_TRUE(dlg->shutDown());
        EXPECT_TRUE(QFile::exists(hubKeyFile()));  // settings saved all the same
        // The close saved settings, so the defaults are written again before the next case opens a
        // new window. The old window goes when `dlg` leaves scope.
        freshSettings();
    }
}

TEST_F(AppFixture, TheLockOfAHubThatIsGoneDoesNotCount) {
    const QString lockPath = regStoreRoot() + "/TamselHub/instance.lock";
    {
        // `tryLock(0)` takes the lock without waiting. The lock file's first line is the owner's
        // process id, and that line is what gets replaced below.
        QLockFile crashed(lockPath);
        ASSERT_TRUE(crashed.tryLock(0));
        // Make it look like the lock of a process that no longer exists.
        QByteArray content = test::readFile(lockPath);
        // Everything before the first newline, the process id, is replaced with a number that the
        // test's own comment calls a process that no longer exists.
        content.replace(0, content.indexOf('\n'), "999999999");
        ASSERT_TRUE(test::writeFile(lockPath + ".tmp", content));
        // Unlocking deletes the lock file, so the edited copy was written beforehand and is
        // renamed into place afterwards. That leaves a lock file whose owner is gone.
        crashed.unlock();
        QFile::rename(lockPath + ".tmp", lockPath);
    }
    ASSERT_TRUE(QFile::exists(lockPath));
    // A lock whose owner is gone is taken over, so acquiring returns a lock object rather than
    // null.
    EXPECT_NE(acquireHubInstanceLock(), nullptr);
}

TEST_F(AppFixture, SecondHubLogsAWarningFirstAndKeepsRunning) {
    std::unique_ptr<QLockFile> other = acquireHubInstanceLock();
    ASSERT_NE(other, nullptr);
    // While `other` holds the lock, a second acquisition in the same process returns null. This
    // stands for a second hub.
    EXPECT_EQ(acquireHubInstanceLock(), nullptr);
    {
        auto dlg = openHub();
        ASSERT_TRUE(test::waitUntil([&] { return dlg->logList->count() > 0; }));
        // The warning must be the very first log line, and the server still binds, so the second
        // window keeps running.
        EXPECT_TRUE(dlg->logList->item(0)->text().endsWith(": WARNING: another copy of Tamsel Hub is running"));
        EXPECT_TRUE(dlg->uploadServer()->waitBound());
    }
    other.reset();
    auto dlg = openHub();
    // With a predicate that is always false, `waitUntil` is a plain 300 ms wait that keeps events
    // flowing, long enough for a warning to appear if one were logged.
    test::waitUntil([] { return false; }, 300);
    for (int i = 0; i < dlg->logList->count(); ++i)
        EXPECT_FALSE(dlg->logList->item(i)->text().contains("WARNING: another copy"));
}

TEST_F(AppFixture, StatusByUdpAndByPostBecomeDeviceRows) {
    auto dlg = openHub();
    ASSERT_TRUE(test::waitUntil([&] { return dlg->hubTimer()->statusReceiverPort() == test::hubPorts().rx; }));
    QUdpSocket ipad;
    ASSERT_TRUE(ipad.bind(QHostAddress("10.99.0.2"), 0) || ipad.bind(QHostAddress::LocalHost, 0));
    const QByteArray status =
        R"({"msg":"STATUS","name":"Booth A","id":"A-1","status":"Ready/.: idle","batteryLevel":77,"freeStorage":1000,"totalStorage":64000,"signedInAs":"ann"})";
    const QHostAddress hub =
        ipad.localAddress() == QHostAddress::LocalHost ? QHostAddress::LocalHost : QHostAddress("10.99.0.1");
    ASSERT_EQ(ipad.writeDatagram(status, hub, test::hubPorts().rx), status.size());
    const QString from = ipad.localAddress().toString();
    ASSERT_TRUE(test::waitUntil([&] { return findRow(*dlg, from) >= 0; }));
    QTreeWidgetItem* row = dlg->deviceList->topLevelItem(findRow(*dlg, from));
    EXPECT_EQ(row->text(0), "Booth A");
    EXPECT_EQ(row->text(2), "Ready: idle");
    // Battery level 77 is shown as "77%". Columns 4 and 5 carry the id and the signed-in name.
    EXPECT_EQ(row->text(3), "77%");
    EXPECT_EQ(row->text(4), "A-1");
    EXPECT_EQ(row->text(5), "ann");
    EXPECT_TRUE(test::waitUntil([&] { return dlg->devicesLabelWidget->text() == "Connected devices (1):"; }));

    // A lower-case "status" is ignored.
    ASSERT_GT(ipad.writeDatagram(R"({"msg":"status","name":"Other"})", hub, test::hubPorts().rx), 0);
    // Another plain 300 ms wait. After it only one row may exist, because "msg" is matched with
    // its case.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(dlg->deviceList->topLevelItemCount(), 1);

    // POST /status.php from loopback makes a second row.
    QTcpSocket post;
    post.connectToHost(QHostAddress::LocalHost, test::hubPorts().sync);
    ASSERT_TRUE(post.waitForConnected(2000));
    const QByteArray body = R"({"name":"Booth B","id":"B-1","status":"Busy"})";
    // Content-length is the body size plus 2, so the trailing CRLF counts as part of the body. The
    // header name is written in mixed case.
    post.write("POST /status.php HTTP/1.1\r\nHost: hub\r\nContent-length: " + QByteArray::number(body.size() + 2) +
               "\r\n\r\n" + body + "\r\n");
    post.flush();
    ASSERT_TRUE(test::waitUntil([&] { return findRow(*dlg, "127.0.0.1") >= 0; }));
    EXPECT_EQ(dlg->deviceList->topLevelItem(findRow(*dlg, "127.0.0.1"))->text(0), "Booth B");
    // The newer device is inserted at row 0, above the one that came by UDP.
    EXPECT_EQ(findRow(*dlg, "127.0.0.1"), 0);  // new devices at the top
    // Each poll waits up to 10 ms for data, so the reply gets read. The loop also ends if the hub
    // closes the connection.
    ASSERT_TRUE(test::waitUntil([&] {
        post.waitForReadyRead(10);
        return post.bytesAvailable() > 0 || post.state() != QAbstractSocket::ConnectedState;
    }));
    EXPECT_TRUE(post.readAll().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(AppFixture, StatusSentRightAfterStartIsNotLost) {
    auto dlg = openHub();
    // Before the first tick (no event has been processed yet) the status socket is open.
    EXPECT_EQ(dlg->hubTimer()->statusReceiverPort(), test::hubPorts().rx);
    QUdpSocket ipad;
    ASSERT_TRUE(ipad.bind(QHostAddress::LocalHost, 0));
    const QByteArray status = R"({"msg":"STATUS","name":"Early","id":"E-1","status":"Ready"})";
    ASSERT_EQ(ipad.writeDatagram(status, QHostAddress::LocalHost, test::hubPorts().rx), status.size());
    ASSERT_TRUE(test::waitUntil([&] { return findRow(*dlg, "127.0.0.1") >= 0; }));
    EXPECT_EQ(dlg->deviceList->topLevelItem(findRow(*dlg, "127.0.0.1"))->text(0), "Early");
}

TEST_F(AppFixture, UploadThroughTheHubIsStoredQueuedAndLogged) {
    const QString downloads = test::testHome() + "/app_downloads";
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        key.setDword("print", 1);
        // The folder template holds {iPadName}. With the sender name "Booth 1" the file lands
        // under "Booth 1", as the stored path below shows.
        key.setString("downloadDir", downloads + "/{iPadName}");
        // The stored password is kept in its encrypted form, as the Preferences test also expects.
        key.setString("password", EncryptString("pw"));
    }
    auto dlg = openHub();
    ASSERT_TRUE(dlg->uploadServer()->waitBound());
    const QByteArray summary =
        "<?xml version=\"1.0\"?><tamsel_systems_photobooth><photo_information/></tamsel_systems_photobooth>";
    ipad::FileFields f;
    f.path = "session1/summary.xml";
    f.withKey = true;
    // The key is built from a password and the MD5 of the file's contents. With the wrong password
    // the hub answers with the error text and a trailing NUL, and stores nothing.
    f.key = makeFileKey("wrong", Md5HexOfBuffer(summary));
    EXPECT_EQ(ipad::exchange("127.0.0.1", test::hubPorts().sync, ipad::bareFile(summary, f)),
              QByteArray("Incorrect password downloading session1/summary.xml from Booth 1") + '\0');
    // The same request with the matching password is answered "OK" plus NUL.
    f.key = makeFileKey("pw", Md5HexOfBuffer(summary));
    EXPECT_EQ(ipad::exchange("127.0.0.1", test::hubPorts().sync, ipad::bareFile(summary, f)), QByteArray("OK") + '\0');
    // The stored path is the expanded download folder followed by the request's own relative path.
    const QString stored = downloads + "/Booth 1/session1/summary.xml";
    EXPECT_EQ(test::readFile(stored), summary);
    // Queued for printing: the queue wakes the print thread, which takes the summary at once
    // (and finds nothing to print in it).
    auto logged = [&](const QString& text) {
        for (int i = 0; i < dlg->logList->count(); ++i)
            if (dlg->logList->item(i)->text().contains(text)) return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil([&] { return logged("Downloaded session1/summary.xml from Booth 1"); }));
    // With print set to 1 the file is queued, and the print thread logs that the summary has no
    // prints tag. The queue is then empty because the thread took it.
    ASSERT_TRUE(test::waitUntil([&] { return logged("Print thread: <prints> tag not found, ignoring: " + stored); }));
    EXPECT_TRUE(dlg->state()->printQueue().isEmpty());
}

TEST_F(AppFixture, StartLogsADownloadFolderThatNoSenderScans) {
    const QString scanned = test::testHome() + "/scanned";
    const QString downloads = test::testHome() + "/elsewhere";
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        key.setString("downloadDir", downloads + "/{iPadName}");
        // Emails are on, and the folder scanned for them is a sibling of the download folder, not
        // its parent, so the start-up check must warn.
        key.setDword("sendEmails", 1);
        key.setString("emailFolder", scanned);
    }
    auto dlg = openHub();
    const QString line = "WARNING: Emails are sent only for the requests in \"" + scanned +
                         "\" and its sub-folders, and the Download folder \"" + downloads +
                         "\" lies outside it: email requests uploaded by the iPads will not be sent.";
    auto logged = [&] {
        for (int i = 0; i < dlg->logList->count(); ++i)
            if (dlg->logList->item(i)->text().endsWith(line)) return true;
        return false;
    };
    EXPECT_TRUE(test::waitUntil(logged)) << line.toStdString();
    // The warning goes only to the log: no message box is shown.
    EXPECT_TRUE(boxes.shown().empty());
    dlg->closeButton->click();
    EXPECT_TRUE(dlg->shutDown());
}

// The private temporary folders that earlier runs left (guests' photos of a send a Close cut
// short) go as the hub starts; one of a hub running beside it stays.
TEST_F(AppFixture, AStartRemovesTheTemporaryFoldersEarlierRunsLeft) {
    // The folder is cleared first, so only the two folders made below can be counted.
    const QString tmp = test::testHome() + "/start_tmp";
    QDir(tmp).removeRecursively();
    const QString left = tmp + "/tamsel-hub-Left01";
    const QString running = tmp + "/tamsel-hub-Busy01";
    for (const QString& folder : {left, running}) {
        // Each folder gets its lock file and a photo, so they look like private temporary folders
        // left by a run.
        ASSERT_TRUE(test::writeFile(folder + "/" + kPrivateTempLockName, ""));
        ASSERT_TRUE(test::writeFile(folder + "/IMG_0042_photo1.jpg", "a guest's photo"));
    }
    // A separate process holds the lock file of the busy folder, as a hub running beside this one
    // would. That folder must survive.
    test::LockHoldingProcess otherHub(running + "/" + kPrivateTempLockName);
    ASSERT_TRUE(otherHub.holding());
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    // TMPDIR is set before the window opens, because the clean-up runs at start. It is restored at
    // the end, or unset if it was unset before.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    auto dlg = openHub();
    // The count must be exactly 1: only the folder whose lock nobody holds is removed.
    const QString line = "Removed 1 temporary folders left by earlier runs in " + tmp;
    const auto logged = [&] {
        for (int i = 0; i < dlg->logList->count(); ++i)
            if (dlg->logList->item(i)->text().endsWith(line)) return true;
        return false;
    };
    EXPECT_TRUE(test::waitUntil(logged)) << line.toStdString();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(test::readFile(running + "/IMG_0042_photo1.jpg"), "a guest's photo");
    dlg->closeButton->click();
    EXPECT_TRUE(dlg->shutDown());
    if (hadTmp)
        qputenv("TMPDIR", tmpBefore);
    else
        qunsetenv("TMPDIR");
}

// A settings file that the store cannot read whole is kept beside it, and the hub's log (the list
// and the status log file) names the copy: the hub's own file found so at start (what could be
// read of it is read), the event information that another program breaks while the hub runs
// (read on every tick), and the hub's file broken meanwhile, found by the save at close.
TEST_F(AppFixture, TheLogNamesTheCopyOfASettingsFileNotReadWhole) {
    // Status logging is switched on, with a test file, so the same "copy is kept" lines can be
    // checked in both the list and the file.
    const QString statusLog = test::testHome() + "/kept_status.log";
    QFile::remove(statusLog);
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        key.setDword("logStatusMsgs", 1);
        key.setString("statusLogPath", statusLog);
    }
    const QString eventInfo = regKeyFilePath(QStringLiteral("Event Info"));
    // Each log line names the file and the start of the copy's name. The copy's name then goes on
    // with a further suffix, which the clean-up matches with a wildcard.
    const auto kept = [](const QString& file) {
        return "Settings file " + file + " can be read only in part; a copy of it is kept as " + file + ".unreadable-";
    };
    const QByteArray readable = test::readFile(hubKeyFile());
    // A line the store cannot parse is appended to the otherwise readable file. The keys before it
    // still load, which is why logStatusMsgs is true.
    ASSERT_TRUE(test::writeFile(hubKeyFile(), readable + "\"emailServer\"=bogus:zz\n"));
    auto dlg = openHub();
    const auto logged = [&dlg](const QString& text) {
        int found = 0;
        for (int i = 0; i < dlg->logList->count(); ++i)
            if (dlg->logList->item(i)->text().contains(text)) ++found;
        return found;
    };
    EXPECT_TRUE(test::waitUntil([&] { return logged(kept(hubKeyFile())) == 1; }));
    EXPECT_TRUE(dlg->settings.logStatusMsgs);

    // The event information file is broken while the hub runs. It is read on every tick, so a tick
    // logs its copy.
    ASSERT_TRUE(test::writeFile(eventInfo, "REGEDIT4\n\"EventName\"=\"Gala\"\nnot a key file's line\n"));
    EXPECT_TRUE(test::waitUntil([&] { return logged(kept(eventInfo)) == 1; }));

    // Breaking the hub's file again is noticed by the save at close, which raises that file's
    // count from 1 to 2.
    ASSERT_TRUE(test::writeFile(hubKeyFile(), readable + "\"emailServer\"=other:zz\n"));
    dlg->closeButton->click();
    ASSERT_TRUE(dlg->shutDown());
    EXPECT_EQ(logged(kept(hubKeyFile())), 2);
    QStringList lines;
    for (int i = 0; i < dlg->logList->count(); ++i)
        if (dlg->logList->item(i)->text().contains(" a copy of it is kept as ")) lines << dlg->logList->item(i)->text();
    // Three lines in all: the hub's file twice and the event information once. Each line must also
    // appear, newline-terminated, in the status log file.
    ASSERT_EQ(lines.size(), 3);
    const QString written = QString::fromUtf8(test::readFile(statusLog));
    for (const QString& line : lines) EXPECT_TRUE(written.contains(line + '\n')) << line.toStdString();
    dlg.reset();
    // The kept copies are deleted, or they would stay beside the settings files for later tests.
    for (const QString& file : {hubKeyFile(), eventInfo}) {
        const QFileInfo info(file);
        for (const QString& name : info.dir().entryList({info.fileName() + ".unreadable-*"}, QDir::Files))
            QFile::remove(info.dir().filePath(name));
    }
}

TEST_F(AppFixture, PingReachesTheLan) {
    QUdpSocket booth;
    // ShareAddress lets this socket bind the hub's send port alongside other sockets, so it
    // receives the broadcast PING.
    ASSERT_TRUE(booth.bind(QHostAddress::AnyIPv4, test::hubPorts().tx, QUdpSocket::ShareAddress));
    auto dlg = openHub();
    ASSERT_TRUE(test::waitUntil([&] { return booth.hasPendingDatagrams(); }, 4000));
    const QNetworkDatagram d = booth.receiveDatagram();
    // The datagram is UTF-16 text in host byte order, so half its byte count gives the number of
    // code units.
    const QString json =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(d.data().constData()), d.data().size() / 2);
    EXPECT_TRUE(json.startsWith(R"({"msg":"PING","serverName":"Test hub","version":103,)")) << json.toStdString();
    EXPECT_TRUE(
        json.contains(QString(R"("replyPort":%1,"syncPort":%2)").arg(test::hubPorts().rx).arg(test::hubPorts().sync)));
}

TEST_F(AppFixture, SendingStateFollowsTheSwitches) {
    RegKey key = RegKey::open(kHubSettingsKey);
    // Sending should begin at startup, yet with both switches off the state stays inactive, the
    // button is disabled and it reads "Start".
    key.setDword("sendEmailsAndTextsAtStartup", 1);
    {
        auto dlg = openHub();
        EXPECT_FALSE(dlg->sendingActive);
        EXPECT_EQ(dlg->sendingButton->text(), "Start");
        EXPECT_FALSE(dlg->sendingButton->isEnabled());
        EXPECT_EQ(dlg->sendingLabel->text(), "Sending of emails and texts disabled");
    }
    // With emails on, startup sending makes the state active. A click pauses it, and the texts
    // then speak of emails only.
    key.setDword("sendEmails", 1);
    auto dlg = openHub();
    EXPECT_TRUE(dlg->sendingActive);
    EXPECT_EQ(dlg->sendingButton->text(), "Stop emails");
    EXPECT_EQ(dlg->sendingLabel->text(), "Scanning for emails to send...");
    dlg->sendingButton->click();
    EXPECT_FALSE(dlg->sendingActive);
    EXPECT_EQ(dlg->sendingButton->text(), "Start emails");
    EXPECT_EQ(dlg->sendingLabel->text(), "Sending of emails paused");

    struct Case {
        bool emails, texts, active;
        const char* button;
        const char* label;
    } cases[] = {
        {true, true, true, "Stop email/text", "Scanning for emails and texts to send..."},
        {false, true, true, "Stop texts", "Scanning for texts to send..."},
        {true, true, false, "Start email/text", "Sending of emails and texts paused"},
        {false, true, false, "Start texts", "Sending of texts paused"},
    };
    for (const Case& c : cases) {
        bool active = c.active;
        // `active` is passed as a non-const reference. For these cases it must come back
        // unchanged, and the button must always be enabled.
        const SendingState s = sendingStateFor(c.emails, c.texts, active);
        EXPECT_EQ(s.buttonText, c.button);
        EXPECT_EQ(s.labelText, c.label);
        EXPECT_TRUE(s.buttonEnabled);
        EXPECT_EQ(active, c.active);
    }
}

TEST_F(AppFixture, PreferencesCancelKeepsEverythingAndRestoresSending) {
    RegKey::open(kHubSettingsKey).setDword("sendTexts", 1);
    RegKey::open(kHubSettingsKey).setDword("sendEmailsAndTextsAtStartup", 1);
    auto dlg = openHub();
    ASSERT_TRUE(dlg->sendingActive);
    // The settings are copied so that, after Cancel, they can be compared in full.
    const CHubSettings before = dlg->settings;
    bool pausedWhileOpen = false;
    // The callback runs when the next dialog of this type opens modally, so OnPreferences returns
    // only after the callback has clicked Cancel.
    onNextModal<CPreferencesDialog>([&](CPreferencesDialog* p) {
        // While the dialog is open, sending is paused and sendTexts reads as off in the window's
        // settings. Both are restored by Cancel.
        pausedWhileOpen = !dlg->sendingActive && !dlg->settings.sendTexts;
        p->serverNameEdit->setText("changed");
        p->cancelButton->click();
    });
    dlg->OnPreferences();
    EXPECT_TRUE(pausedWhileOpen);
    EXPECT_EQ(dlg->settings, before);
    EXPECT_TRUE(dlg->sendingActive);
    EXPECT_EQ(dlg->sendingButton->text(), "Stop texts");
}

TEST_F(AppFixture, PreferencesOkStoresEncryptedPasswordsAndMovesPorts) {
    auto dlg = openHub();
    ASSERT_TRUE(test::waitUntil([&] { return dlg->hubTimer()->statusReceiverPort() == test::hubPorts().rx; }));
    ASSERT_TRUE(dlg->uploadServer()->waitBound());
    onNextModal<CPreferencesDialog>([&](CPreferencesDialog* p) {
        EXPECT_EQ(p->passwordEdit->text(), QString());
        p->passwordEdit->setText("hub secret");
        // `movedRxPort` and `movedSyncPort` replace the ports from the fixture, so the hub must
        // rebind.
        p->rxPortEdit->setText(QString::number(movedRxPort()));
        p->syncPortEdit->setText(QString::number(movedSyncPort()));
        // Unchecking the sync service hides the device list. The upload server is still expected
        // to move to the new sync port.
        p->enableSyncCheck->click();  // off
        p->okButton->click();
    });
    dlg->OnPreferences();
    EXPECT_EQ(dlg->settings.password, EncryptString("hub secret"));
    EXPECT_EQ(dlg->settings.rxPort, movedRxPort());
    EXPECT_FALSE(dlg->settings.enableSyncService);
    EXPECT_FALSE(dlg->deviceList->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->state()->password(), EncryptString("hub secret"));
    EXPECT_EQ(dlg->sendingButton->text(), "Start");  // both switches off
    EXPECT_TRUE(test::waitUntil([&] { return dlg->uploadServer()->boundPort() == movedSyncPort(); }));
    EXPECT_TRUE(
        test::waitUntil([&] { return dlg->devicesLabelWidget->text() == "Connected devices (service disabled)"; }));

    // With the service on again the status socket moves on an idle tick.
    onNextModal<CPreferencesDialog>([&](CPreferencesDialog* p) {
        // The dialog shows the stored password decrypted.
        EXPECT_EQ(p->passwordEdit->text(), "hub secret");  // shown decrypted
        p->enableSyncCheck->click();
        p->okButton->click();
    });
    dlg->OnPreferences();
    // The status receiver moves to the new port only when the service is on again, on an idle
    // tick, so the test waits for it.
    EXPECT_TRUE(test::waitUntil([&] { return dlg->hubTimer()->statusReceiverPort() == movedRxPort(); }));
    dlg->OnExit();
    RegKey key = RegKey::open(kHubSettingsKey);
    EXPECT_EQ(key.string("password"), EncryptString("hub secret"));
    // The settings file holds only the encrypted form, never the plain text.
    EXPECT_FALSE(QString::fromUtf8(test::readFile(hubKeyFile())).contains("hub secret"));
}

TEST_F(AppFixture, EventInfoWritesTheSharedKeyOnlyOnOk) {
    {
        // PrintTemplateName is set here and never touched by the dialog, so it shows that an OK
        // keeps keys the dialog does not edit.
        RegKey ev = RegKey::open(kEventInfoKey);
        ev.setDword("PrintCounter", 9);
        ev.setString("EventName", "Before");
        ev.setString("PrintTemplateName", "tmpl");
    }
    auto dlg = openHub();
    onNextModal<CEventInfoDialog>([](CEventInfoDialog* d) {
        EXPECT_EQ(d->eventNameEdit->text(), "Before");
        EXPECT_EQ(d->printCounterEdit->text(), "9");
        d->eventNameEdit->setText("Not taken");
        d->cancelButton->click();
    });
    dlg->OnEventInfo();
    // After Cancel the shared key still holds the old name.
    EXPECT_EQ(RegKey::open(kEventInfoKey).string("EventName"), "Before");

    onNextModal<CEventInfoDialog>([](CEventInfoDialog* d) {
        d->eventNameEdit->setText("Gala");
        // The edit at index 2 is stored as EventString3. The string names count from 1, while the
        // list of edits counts from 0.
        d->eventStringEdits[2]->setText("three");
        d->printCounterEdit->setText("250");
        d->okButton->click();
    });
    dlg->OnEventInfo();
    RegKey ev = RegKey::open(kEventInfoKey);
    EXPECT_EQ(ev.string("EventName"), "Gala");
    EXPECT_EQ(ev.string("EventString3"), "three");
    EXPECT_EQ(ev.string("EventString1"), "");
    EXPECT_EQ(ev.dword("PrintCounter"), 250u);
    EXPECT_EQ(ev.string("PrintTemplateName"), "tmpl");
    // The in-memory event values follow the written key at once.
    EXPECT_EQ(GetEventValues().eventName, "Gala");
    EXPECT_EQ(GetEventValues().printTemplateName, "tmpl");
}

TEST_F(AppFixture, StatusLogAndPurgeSettingsCommands) {
    auto dlg = openHub();
    onNextModal<CStatusLogSettingsDialog>([](CStatusLogSettingsDialog* d) {
        d->logCheck->setChecked(true);
        // The path is typed without an extension, and the stored path gains ".log".
        d->pathEdit->setText(test::testHome() + "/hub_status");
        d->okButton->click();
    });
    dlg->OnLogStatusMessages();
    EXPECT_TRUE(dlg->settings.logStatusMsgs);
    EXPECT_EQ(dlg->settings.statusLogPath, test::testHome() + "/hub_status.log");
    dlg->LogMessage("a line for the file");
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::readFile(test::testHome() + "/hub_status.log").contains("a line for the file\n"); }));

    onNextModal<CPurgeSettingsDialog>([](CPurgeSettingsDialog* d) {
        d->purgeCheck()->setChecked(true);
        d->ageEdit()->setText("5");
        // A base folder that does not exist is still taken into the settings and reaches the
        // state's purge configuration.
        d->baseDirEdit()->setText("/nonexistent/purge/base");
        d->accept();
    });
    dlg->OnFilePurgingSettings();
    EXPECT_TRUE(dlg->settings.purgeFiles);
    EXPECT_EQ(dlg->settings.purgeAgeInHours, 5);
    EXPECT_EQ(dlg->state()->purgeConfig().purgeBaseDir, "/nonexistent/purge/base");
    EXPECT_TRUE(dlg->state()->purgeConfig().purgeFiles);
}

TEST_F(AppFixture, ReportCommandsHandTheirFoldersBackAndTheyAreSaved) {
    auto dlg = openHub();
    // Every menu entry works.
    QList<QAction*> disabled;
    // Every entry of every top-level menu, separators aside, must be enabled.
    for (QAction* menu : dlg->menuBar->actions())
        for (QAction* a : menu->menu()->actions())
            if (!a->isSeparator() && !a->isEnabled()) disabled << a;
    EXPECT_EQ(disabled, QList<QAction*>{});

    const QString base = test::testHome() + "/report-folders";
    QDir().mkpath(base + "/sharing");
    QDir().mkpath(base + "/stats");
    onNextModal<CSharingLogsDialog>([&](CSharingLogsDialog* d) {
        EXPECT_EQ(d->folderEdit->text(), documentsFolder());
        // The folder picker is replaced so Browse returns a set folder without showing a dialog.
        // Even though the dialog is then cancelled, the picked folder is kept in the settings.
        d->pickFolder = [&](QWidget*, const QString&) { return base + "/sharing"; };
        d->browseButton->click();
        d->cancelButton->click();
    });
    dlg->sharingLogsAction->trigger();
    onNextModal<CStatsDialog>([&](CStatsDialog* d) {
        d->folderEdit->setText(base + "/stats");
        d->runButton->click();
        // The scan runs in the background, so the test waits for it to end before reading the
        // results.
        test::waitUntil([&] { return !d->scanning(); });
        EXPECT_EQ(d->resultsText(), "");  // nothing dated in an empty folder
        d->close();
    });
    dlg->statsAction->trigger();
    onNextModal<CSurveyDialog>([&](CSurveyDialog* d) {
        EXPECT_FALSE(d->includeQrCheck->isChecked());
        d->includeQrCheck->click();
        d->cancelButton->click();
    });
    dlg->surveyAction->trigger();
    // The sharing folder came from Browse, the stats folder from Run, and the QR choice from a
    // dialog that was cancelled. The survey folder was never changed and stays the documents
    // folder.
    EXPECT_EQ(dlg->settings.sharingDir, base + "/sharing");
    EXPECT_EQ(dlg->settings.statsDir, base + "/stats");
    EXPECT_EQ(dlg->settings.surveyDir, documentsFolder());
    EXPECT_TRUE(dlg->settings.surveyIncludeQRStrings);

    dlg->closeButton->click();
    dlg.reset();
    RegKey key = RegKey::open(kHubSettingsKey);
    EXPECT_EQ(key.string("sharingDir"), base + "/sharing");
    EXPECT_EQ(key.string("statsDir"), base + "/stats");
    EXPECT_EQ(key.dword("surveyIncludeQRStrings"), 1u);
}

TEST_F(AppFixture, StayOnTopAndLogListCap) {
    auto dlg = openHub();
    EXPECT_FALSE(dlg->stayOnTopCheck->isChecked());
    EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    dlg->stayOnTopCheck->click();
    EXPECT_TRUE(dlg->settings.stayOnTop);
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dlg->isVisible());

    QStringList many;
    // Five lines more than the cap are appended. The oldest five, "0" to "4", are dropped, so the
    // list starts at "5" and the last line is selected.
    for (int i = 0; i < kMaxLogListLines + 5; ++i) many << QString::number(i);
    dlg->appendLogLines(many);
    EXPECT_EQ(dlg->logList->count(), kMaxLogListLines);
    EXPECT_EQ(dlg->logList->item(0)->text(), "5");
    EXPECT_EQ(dlg->logList->currentRow(), kMaxLogListLines - 1);
    dlg->OnExit();
    EXPECT_EQ(RegKey::open(kHubSettingsKey).dword("stayOnTop"), 1u);
}

// The check box only changes whether the window stays on top. Clicked twice while the window
// runs in its own loop, as the program runs it (exec()), the window stays open, in its place,
// and serving uploads; its close then stores the last state.
TEST_F(AppFixture, StayOnTopTogglesInsideTheRunningWindow) {
    // A password is stored, so each probe request made with the wrong key gets a quick "Incorrect
    // password" reply.
    RegKey::open(kHubSettingsKey).setString("password", EncryptString("pw"));
    CTamselHubDlg dlg(QList<QHostAddress>{QHostAddress("10.99.0.255")});
    ipad::FileFields f;
    f.withKey = true;
    f.key = makeFileKey("wrong", Md5HexOfBuffer("x"));
    const QByteArray request = ipad::bareFile("x", f);
    struct Look {
        bool onTop;
        bool visible;
        QRect place;
        QByteArray reply;
    };
    std::vector<Look> looks;  // one turn of the window's loop after each click
    QRect placed;
    bool bound = false;
    int turn = 0;
    // An interval of 0 makes the timer fire on each turn of the window's own loop started by
    // `exec()`.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, &dlg, [&] {
        // Turn 0 records the place and waits for the server, then clicks. Turns 1 and 2 each
        // record one look after a click. Turn 1 clicks again, and turn 2 stops the timer and
        // closes the window, which ends `exec()`.
        if (turn == 0) {
            placed = dlg.geometry();
            bound = dlg.uploadServer()->waitBound();
        } else {
            looks.push_back({dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint), dlg.isVisible(), dlg.geometry(),
                             ipad::exchange("127.0.0.1", test::hubPorts().sync, request)});
        }
        if (turn++ < 2) {
            dlg.stayOnTopCheck->click();
        } else {
            turns.stop();
            dlg.closeButton->click();
        }
    });
    turns.start();
    dlg.exec();

    EXPECT_TRUE(bound);
    ASSERT_EQ(looks.size(), 2u);  // the loop ran on after each click
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(i);
        // After the first click the window is on top, and after the second it is not. Throughout,
        // it stays visible, in the same place, and still answers uploads.
        EXPECT_EQ(looks[i].onTop, i == 0);
        EXPECT_TRUE(looks[i].visible);
        EXPECT_EQ(looks[i].place, placed);
        EXPECT_TRUE(looks[i].reply.startsWith("Incorrect password")) << looks[i].reply.toStdString();
    }
    EXPECT_TRUE(dlg.shutDown());
    // Two clicks bring it back to off, and that last state is what the close stored.
    EXPECT_EQ(RegKey::open(kHubSettingsKey).dword("stayOnTop"), 0u);
}

TEST_F(AppFixture, HelpAndAbout) {
    auto dlg = openHub();
    // The button and the menu entry each open the help address once, through the recording opener.
    dlg->helpButton->click();
    dlg->helpAction->trigger();
    EXPECT_EQ(opened, (QStringList{kHubHelpUrl, kHubHelpUrl}));
    EXPECT_TRUE(boxes.shown().empty());

    // No browser to be started: the address is shown instead.
    const tamsel::UrlOpenHook previous = tamsel::setUrlOpenHook([](const QString&) { return false; });
    // With a hook that reports failure, a message box shows the address instead of a browser
    // opening.
    dlg->helpAction->trigger();
    tamsel::setUrlOpenHook(previous);
    ASSERT_EQ(boxes.texts(), QStringList{"Unable to open a web browser for the help page:\n" + kHubHelpUrl});
    EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Hub");
    boxes.clear();

    CAboutDlg about("1.2.3", dlg.get());
    EXPECT_EQ(about.windowTitle(), "About Tamsel Hub");
    // The program icon on the window and in the About box.
    const QImage icon = tamsel::programIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(dlg->windowIcon().pixmap(32, 32).toImage(), icon);
    ASSERT_NE(about.findChild<QLabel*>("programIcon"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("programIcon")->pixmap().toImage(), icon);
    EXPECT_TRUE(about.versionLabel->text().startsWith("Tamsel Hub, Version 1.2.3\nBuild date: "));
    EXPECT_FALSE(about.versionLabel->text().contains('{'));
    EXPECT_FALSE(about.noticeLabel->text().contains("{year}"));
    EXPECT_EQ(aboutNoticeText("2031").contains("2031"), true);

    constexpr VersionDigits all = VersionDigits::UpToRevision;
    EXPECT_EQ(FormatProgramVersion(0, all), "0.0");
    EXPECT_EQ(FormatProgramVersion((1ull << 48) | (2ull << 32), all), "1.2");
    EXPECT_EQ(FormatProgramVersion((1ull << 48) | (2ull << 32) | (3ull << 16), all), "1.2.3");
    EXPECT_EQ(FormatProgramVersion((1ull << 48) | (2ull << 32) | 4, all), "1.2.0.4");
}

TEST_F(AppFixture, ExpandedSettingsNeverCallTheShortLinkService) {
    // The tinyUrl token is left exactly as written, while the other tokens in the same text are
    // expanded, so expanding settings makes no short-link call.
    EXPECT_EQ(expandHubTokens("{tinyUrl,https://example.org/x} {upper,abc}"), "{tinyUrl,https://example.org/x} ABC");
    EXPECT_EQ(expandHubTokens("{computerName}"), computerName());
    EXPECT_EQ(expandHubTokens("{documents}/x"), documentsFolder() + "/x");
}

}  // namespace
