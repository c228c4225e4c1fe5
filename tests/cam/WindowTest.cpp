// TamselCam's main window offscreen: its timer steps driven one tick at a time on clocks the
// test moves, the camera's work off the window's thread, the buttons' commands, the local relay,
// closing, and the whole program path with a scripted iPad over the link.
#include "cam/app/CamApp.h"
#include "cam/app/ColorBar.h"
#include "cam/app/LoginDialog.h"
#include "cam/app/ScreenshotDialog.h"
#include "cam/app/SyncDialog.h"
#include "cam/app/TamselCamDlg.h"
#include "cam/log/CamLog.h"
#include "cam/service/CamSettings.h"
#include "cam/service/RelayServer.h"
#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "platform/RegStore.h"
#include "tests/cam/CamTestSupport.h"
#include "tests/camlink/ScriptedIpad.h"
#include "tests/support/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <future>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

using tamsel::test::onNextModal;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(RegKey::open(kCamSettingsKey).filePath());
        script.attached = false;
    }
    void TearDown() override { QFile::remove(RegKey::open(kCamSettingsKey).filePath()); }

    std::unique_ptr<CTamselCamDlg> open(bool startLink = false) {
        CamWindowOptions o;
        o.makeCamera = [this](const CamSettings&) {
            auto c = std::make_unique<GatedCamera>(script);
            sim = gated = c.get();
            return c;
        };
        o.startLink = startLink;
        o.relayPath = relayPath;
        o.nowMs = [this] {
            if (onClock) onClock();
            return nowMs;
        };
        o.nowSecs = [this] { return nowSecs; };
        o.timerIntervalMs = 1000000;  // the test ticks
        o.adjustLink = [this](LinkConfig& c) {
            c.tcpPort = tcpPort;
            c.udpPort = udpPort;
        };
        o.broadcastList = {QHostAddress("10.99.0.255")};
        return std::make_unique<CTamselCamDlg>(o);
    }
    // One tick, and the end of the camera job it started.
    static void tick(CTamselCamDlg& w) {
        w.OnTimer();
        EXPECT_TRUE(tamsel::test::waitUntil([&] { return !w.cameraJobRunning(); }));
    }
    void attach(const QString& model = "Simulated Camera") {
        SimulatedCameraScript s = sim->script();
        s.attached = true;
        s.model = model;
        sim->setScript(s);
    }

    DebugCapture debug;
    SimulatedCameraScript script;
    CSimulatedCamera* sim = nullptr;
    GatedCamera* gated = nullptr;   // the same camera
    std::function<void()> onClock;  // called as the window reads its clock
    QString relayPath = "-";
    qint64 nowMs = 5000000;
    qint64 nowSecs = 1700000000;
    // Ports of this test program alone, so windows of tests running side by side never meet.
    const int tcpPort = tamsel::test::reservedPort();
    const int udpPort = tamsel::test::reservedPort();
};

TEST_F(WindowTest, StartsAsTheProgramWindow) {
    auto w = open();
    EXPECT_TRUE(w->windowTitle().startsWith("TamselCam v"));
    EXPECT_EQ(w->cameraStatusLabel->text(), "Detecting camera");
    EXPECT_EQ(w->batteryLabel->text(), "Battery:");
    EXPECT_EQ(w->storageLabel->text(), "Storage:");
    EXPECT_TRUE(w->enableCameraCheck->isChecked());
    EXPECT_EQ(w->refreshCombo->currentText(), "never");
    EXPECT_FALSE(w->screenshotButton->isEnabled());
    EXPECT_FALSE(w->testButton->isVisible());
    EXPECT_TRUE(debug.contains("Startup\n"));
    savePicture(w.get(), "cam-main");
}

TEST_F(WindowTest, DetectingDotsThenTheCamera) {
    auto w = open();
    QStringList texts;
    for (int i = 0; i < 5; ++i) {
        tick(*w);
        texts << w->cameraStatusLabel->text();
    }
    EXPECT_EQ(texts, QStringList({"Detecting camera.", "Detecting camera..", "Detecting camera...", "Detecting camera",
                                  "Detecting camera."}));
    attach("Canon PowerShot SX70 HS");
    tick(*w);
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera: Canon PowerShot SX70 HS, S/N: 0000012345");
    EXPECT_TRUE(debug.contains("Connected to Canon PowerShot SX70 HS, S/N: 0000012345"));
    const auto c = sim->commands();
    EXPECT_NE(std::find(c.begin(), c.end(), CSimulatedCamera::Command{kCmdSetShootingMode, 0}), c.end());
    // The camera goes away.
    sim->unplug();
    tick(*w);
    QApplication::processEvents();
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera connection lost");
    EXPECT_TRUE(debug.contains("Camera connection lost"));
    tick(*w);
    EXPECT_TRUE(w->cameraStatusLabel->text().startsWith("Detecting camera"));
}

// Connecting the camera and taking its events, with the download of each new shot, run off the
// window's thread, one camera job at a time: while the camera holds a job, the window's event
// loop goes on, and a tick leaves the camera be. The shots still reach the window in their order.
TEST_F(WindowTest, TheCameraWorksOffTheWindowsThread) {
    script.attached = true;
    auto w = open();
    auto eventLoopRuns = [&] {
        bool ran = false;
        QTimer::singleShot(0, w.get(), [&] { ran = true; });
        return tamsel::test::waitUntil([&] { return ran; });
    };

    // Connecting.
    gated->closeGate();
    w->OnTimer();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return gated->waiting(); }));
    EXPECT_TRUE(eventLoopRuns());
    EXPECT_EQ(w->cameraStatusLabel->text(), "Detecting camera.");
    w->OnTimer();  // the job still runs: nothing for the camera
    EXPECT_EQ(w->cameraStatusLabel->text(), "Detecting camera.");
    gated->openGate();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return !w->cameraJobRunning(); }));
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera: Simulated Camera, S/N: 0000012345");
    EXPECT_EQ(debug.lines().filter("Connected to Simulated Camera, S/N: 0000012345").size(), 1);
    EXPECT_EQ(sim->connectAttempts(), 1);

    // Shots taken on the camera: nine, eight downloaded a round.
    gated->closeGate();
    sim->shootOnCamera(9);
    w->OnTimer();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return gated->waiting(); }));
    EXPECT_TRUE(eventLoopRuns());
    EXPECT_FALSE(w->shared().hasKeptPhoto());
    gated->openGate();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return !w->cameraJobRunning(); }));
    std::unique_ptr<CDownloadedImage> kept = w->shared().takeKeptPhoto();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fileName, "IMG_0008.JPG");
    tick(*w);
    kept = w->shared().takeKeptPhoto();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fileName, "IMG_0009.JPG");
    QStringList inOrder;
    for (int i = 1; i <= 9; ++i) inOrder << QString::asprintf("IMG_%04d.JPG", i);
    EXPECT_EQ(gated->shots(), inOrder);
    EXPECT_FALSE(gated->ranOn(QThread::currentThread()));
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera: Simulated Camera, S/N: 0000012345");
}

// A camera job that fails (its connect throws) is logged, and the next tick tries the camera
// again.
TEST_F(WindowTest, TheTickAfterAFailedCameraJobTriesAgain) {
    script.attached = true;
    auto w = open();
    gated->throwOnNextConnect("the driver failed");
    tick(*w);
    EXPECT_EQ(w->cameraStatusLabel->text(), "Detecting camera.");
    EXPECT_TRUE(debug.contains("ERROR: connecting the camera failed: the driver failed\n"));
    tick(*w);
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera: Simulated Camera, S/N: 0000012345");
    EXPECT_TRUE(debug.contains("Connected to Simulated Camera, S/N: 0000012345"));
    EXPECT_EQ(sim->connectAttempts(), 1);
}

// Close while a camera job is under way: the close waits for the job before the camera goes, and
// what the job finds afterwards is dropped (no status, no log line, nothing touched once the
// window has gone).
TEST_F(WindowTest, CloseWhileTheCameraConnects) {
    script.attached = true;
    auto w = open();
    gated->closeGate();
    w->OnTimer();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return gated->waiting(); }));
    w->OnCloseClicked();
    // The gate opens as the closing tick begins: the job connects while the window closes.
    onClock = [&] { gated->openGate(); };
    w->OnTimer();  // no link running: it closes at once
    onClock = nullptr;
    ASSERT_TRUE(w->closed());
    EXPECT_FALSE(w->camera());
    QApplication::processEvents();
    EXPECT_EQ(w->cameraStatusLabel->text(), "Detecting camera.");
    EXPECT_FALSE(debug.contains("Connected to"));
    // Again, with a round of events, and the window gone before the job's end reaches it.
    w.reset();
    w = open();
    tick(*w);
    gated->closeGate();
    sim->shootOnCamera(2);
    w->OnTimer();
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return gated->waiting(); }));
    gated->openGate();
    w.reset();
    QApplication::processEvents();
}

TEST_F(WindowTest, DisablingTheCamera) {
    {
        RegKey key = RegKey::open(kCamSettingsKey);
        key.setDword("enableCameraConnection", 0);
    }
    auto w = open();
    EXPECT_FALSE(w->enableCameraCheck->isChecked());
    attach();
    w->OnTimer();
    EXPECT_EQ(w->cameraStatusLabel->text(), "Camera disabled");
    EXPECT_FALSE(w->camera()->isConnected());

    w->enableCameraCheck->click();
    tick(*w);
    ASSERT_TRUE(w->camera()->isConnected());
    ScriptedMessageBoxes boxes;
    boxes.answer(MbAnswer::No);
    w->enableCameraCheck->click();
    ASSERT_EQ(boxes.texts(), QStringList{"TamselCam must close to disable the camera connection.\nDo you wish to "
                                         "disable the camera connection and close TamselCam?"});
    EXPECT_EQ(boxes.shown()[0].buttons, MbButtons::YesNo);
    EXPECT_TRUE(w->enableCameraCheck->isChecked());
    EXPECT_TRUE(w->camera()->isConnected());
    EXPECT_FALSE(w->closing());
    boxes.answer(MbAnswer::Yes);
    w->enableCameraCheck->click();
    EXPECT_TRUE(w->closing());
    w->OnTimer();  // no link running: it closes at once
    EXPECT_TRUE(w->closed());
    EXPECT_EQ(RegKey::open(kCamSettingsKey).dword("enableCameraConnection"), 0u);
}

TEST_F(WindowTest, ButtonsActionsAndTheKeptPhoto) {
    auto w = open();
    w->shared().setClient(true);
    w->OnTimer();
    EXPECT_TRUE(w->screenshotButton->isEnabled());
    EXPECT_TRUE(w->loginButton->isEnabled());
    EXPECT_TRUE(w->syncButton->isEnabled());
    EXPECT_FALSE(w->sendButton->isEnabled());  // no actions yet
    w->shared().SetTouchscreenActions({"start", "Print", "about"});
    w->OnTimer();
    QStringList items;
    for (int i = 0; i < w->commandCombo->count(); ++i) items << w->commandCombo->itemText(i);
    EXPECT_EQ(items, QStringList({"about", "Print", "start"}));
    EXPECT_EQ(w->commandCombo->currentText(), "about");
    EXPECT_TRUE(w->sendButton->isEnabled());
    w->commandCombo->setCurrentText("start");
    w->shared().SetTouchscreenActions({"START", "zoom"});
    w->OnTimer();
    EXPECT_EQ(w->commandCombo->currentText(), "START");  // the chosen one, in any case
    w->sendButton->click();
    QueuedCommand c = w->shared().TakeQueuedCommand();
    EXPECT_EQ(c.text, "START");
    EXPECT_TRUE(c.mustBeDefined);
    w->testButton->click();
    c = w->shared().TakeQueuedCommand();
    EXPECT_EQ(c.text, "paymentCancelled");
    EXPECT_FALSE(c.mustBeDefined);

    w->shared().setSignedInAs("ann");
    w->OnTimer();
    EXPECT_EQ(w->loginButton->text(), "Logout");
    w->loginButton->click();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text, "{\"cmd\":\"logout\"}");

    w->shared().keepPhoto(std::make_unique<CDownloadedImage>(), nowMs);
    nowMs += 10000;
    w->OnTimer();
    EXPECT_TRUE(w->shared().hasKeptPhoto());
    nowMs += 1;
    w->OnTimer();
    EXPECT_FALSE(w->shared().hasKeptPhoto());

    w->shared().setClient(false);
    w->OnTimer();
    EXPECT_FALSE(w->screenshotButton->isEnabled());
    EXPECT_FALSE(w->sendButton->isEnabled());
}

TEST_F(WindowTest, ScreenshotsAtTheRefreshInterval) {
    auto w = open();
    w->shared().setClient(true);
    w->refreshCombo->setCurrentText("5 sec");
    w->shared().setLastScreenshotTime(nowSecs - 4);
    w->OnTimer();  // window hidden: never
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    w->screenshotWindow()->show();
    w->OnTimer();  // 4 s since the last one
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    nowSecs += 1;
    w->OnTimer();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text, "SCREEN");
    w->refreshCombo->setCurrentText("never");
    nowSecs += 100;
    w->OnTimer();
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    w->screenshotButton->setEnabled(true);
    w->screenshotButton->click();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text, "SCREEN");
}

TEST_F(WindowTest, LoginAndSyncCommands) {
    auto w = open();
    w->shared().setClient(true);
    w->OnTimer();
    onNextModal<CLoginDialog>([](CLoginDialog* d) {
        d->usernameEdit->setText("ann@example.com");
        d->passwordEdit->setText("s3cret");
        d->okButton->click();
    });
    w->loginButton->click();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text,
              "{\"cmd\":\"login\",\"user\":\"ann@example.com\",\"pw\":\"" + EncryptString("s3cret") + "\"}");
    EXPECT_FALSE(debug.contains("s3cret"));
    EXPECT_FALSE(debug.contains(EncryptString("s3cret")));

    // No method yet and an iPad signed into Dropbox: Dropbox is offered.
    w->shared().setDropboxAccount("Ann");
    onNextModal<CSyncDialog>([](CSyncDialog* d) {
        EXPECT_EQ(d->methodCombo->currentText(), "Dropbox");
        d->dropboxPrefixEdit->setText("/booth");
        d->okButton->click();
    });
    w->syncButton->click();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text,
              "{\"cmd\":\"sync\",\"method\":\"dropbox\",\"dropboxPrefix\":\"/booth\"}");
    onNextModal<CSyncDialog>([](CSyncDialog* d) {
        d->methodCombo->setCurrentText("Post");
        d->postUrlEdit->setText("https://sync.example");
        d->passwordEdit->setText("pw2");
        d->okButton->click();
    });
    w->syncButton->click();
    EXPECT_EQ(w->shared().TakeQueuedCommand().text,
              "{\"cmd\":\"sync\",\"method\":\"post\",\"eventSyncServer\":\"https://sync.example\","
              "\"eventSyncServerPostPassword\":\"" +
                  EncryptString("pw2") + "\"}");
    onNextModal<CSyncDialog>([](CSyncDialog* d) { d->cancelButton->click(); });
    w->syncButton->click();
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    // The sync settings are kept, the password encrypted.
    w->OnCloseClicked();
    w->OnTimer();
    ASSERT_TRUE(w->closed());
    const RegKey key = RegKey::open(kCamSettingsKey);
    EXPECT_EQ(key.string("method"), "Post");
    EXPECT_EQ(key.string("postPassword"), ":" + EncryptString("pw2"));
    EXPECT_TRUE(debug.contains("Shutdown\n"));
}

// A settings file that the store cannot read whole is kept beside it, and TamselCam's log names
// the copy: its own file found so at start (in the log file too, which what could be read of it
// switches on), and found so again by the save at close, after the file broke meanwhile. What
// the start found is also said in one warning as the window opens, as the log file is off unless
// the operator turned it on.
TEST_F(WindowTest, TheLogAndAMessageNameTheCopyOfASettingsFileNotReadWhole) {
    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    const QString logFile = dir.filePath("TamselCam.log");
    SetLogFilePath(logFile);
    const QString file = regKeyFilePath(kCamSettingsKey);
    RegKey::open(kCamSettingsKey).setDword("logErrorsAndWarningsToFile", 1);
    const QByteArray readable = tamsel::test::readFile(file);
    ASSERT_TRUE(tamsel::test::writeFile(file, readable + "\"cameraPort\"=bogus:zz\n"));
    const QString kept =
        "Settings file " + file + " can be read only in part; a copy of it is kept as " + file + ".unreadable-";
    auto w = open();
    EXPECT_TRUE(LogToFile());
    EXPECT_EQ(debug.lines().filter(kept).size(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "TamselCam");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);
    EXPECT_EQ(boxes.shown()[0].buttons, MbButtons::Ok);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(kept)) << boxes.shown()[0].text.toStdString();
    EXPECT_FALSE(boxes.shown()[0].text.contains('\n')) << "one notice, one paragraph";

    ASSERT_TRUE(tamsel::test::writeFile(file, readable + "\"cameraPort\"=other:zz\n"));
    w->OnCloseClicked();
    w->OnTimer();
    ASSERT_TRUE(w->closed());
    SetLogToFile(false);
    SetLogFilePath(QString());
    EXPECT_EQ(boxes.shown().size(), 1u) << "what the close finds goes to the log alone";
    const QStringList lines = debug.lines().filter(kept);
    ASSERT_EQ(lines.size(), 2);
    const QString written = QString::fromLatin1(tamsel::test::readFile(logFile));
    for (const QString& line : lines) EXPECT_TRUE(written.contains(line.chopped(1) + "\r\n")) << line.toStdString();
    const QFileInfo info(file);
    for (const QString& name : info.dir().entryList({info.fileName() + ".unreadable-*"}, QDir::Files))
        QFile::remove(info.dir().filePath(name));
}

TEST_F(WindowTest, RelayFromOtherPrograms) {
    QTemporaryDir dir;
    relayPath = dir.filePath("relay");
    auto w = open();
    ASSERT_TRUE(w->relay());
    QFileInfo info(relayPath);
    ASSERT_TRUE(info.exists());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(relayPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    w->shared().setClient(true);

    auto deliver = [&](const QByteArray& message) {
        QLocalSocket s;
        s.connectToServer(relayPath);
        EXPECT_TRUE(s.waitForConnected(2000));
        s.write(message);
        s.waitForBytesWritten(2000);
        tamsel::test::waitUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 2000);
        QApplication::processEvents();
    };
    // The sender waits for the window's answer, so it runs beside the window's event loop.
    auto sent = std::async(std::launch::async, [&] { return sendRelayCommand(relayPath, "paymentCancelled"); });
    ASSERT_TRUE(
        tamsel::test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(sent.get().forwarded);
    tamsel::test::waitUntil([&] { return w->shared().hasQueuedCommand(); }, 2000);
    QueuedCommand c = w->shared().TakeQueuedCommand();
    EXPECT_EQ(c.text, "paymentCancelled");
    EXPECT_FALSE(c.mustBeDefined);

    deliver(relayMessage(COPYDATA_TOUCH_COMMAND, ""));  // empty: nothing
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    deliver(relayMessage(302, "other"));  // another identifier: nothing
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    const QString longest(2047, 'a');  // 4094 bytes
    deliver(relayMessage(COPYDATA_TOUCH_COMMAND, longest));
    EXPECT_EQ(w->shared().TakeQueuedCommand().text, longest);
    deliver(relayMessage(COPYDATA_TOUCH_COMMAND, QString(2048, 'a')));  // 4096 bytes: refused
    EXPECT_FALSE(w->shared().hasQueuedCommand());
    // The text ends at its first 0.
    deliver(relayMessage(COPYDATA_TOUCH_COMMAND, QString("abc") + QChar(0) + "def"));
    EXPECT_EQ(w->shared().TakeQueuedCommand().text, "abc");
}

// `TamselCam --touch TEXT` ends with 0 only when the running TamselCam forwarded the command;
// otherwise it ends with 1 and says why on standard error.
TEST_F(WindowTest, TouchFromTheCommandLineSaysWhetherItWasForwarded) {
    QTemporaryDir runtime;  // the user's runtime folder of the sending program
    relayPath = runtime.filePath("TamselCam.relay");
    auto w = open();
    auto touch = [&](const QString& text, QString* error) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(TAMSEL_CAM_PROGRAM, {"--touch", text});
        EXPECT_TRUE(p.waitForStarted());
        EXPECT_TRUE(tamsel::test::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    struct Case {
        const char* name;
        bool ipad;
        QString text;
        int exitCode;
        QString error;
    };
    const Case cases[] = {
        {"an iPad takes it", true, "paymentCancelled", 0, ""},
        {"the longest command", true, QString(2047, 'a'), 0, ""},
        {"no iPad", false, "paymentCancelled", 1, "The command was not forwarded: no iPad is connected\n"},
        {"empty", true, "", 1, "The command was not forwarded: the command is empty\n"},
        {"too long", true, QString(2048, 'a'), 1,
         "The command was not forwarded: the command is too long (at most 2047 characters)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->shared().setClient(c.ipad);
        QString error;
        EXPECT_EQ(touch(c.text, &error), c.exitCode);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(w->shared().TakeQueuedCommand().text, c.exitCode == 0 ? c.text : QString());
    }
    w.reset();
    QString error;
    EXPECT_EQ(touch("paymentCancelled", &error), 1);
    EXPECT_EQ(error, "TamselCam is not running\n");
}

// What the iPad reports (link status, booth status, battery and storage lines) is shown as it
// is: markup in it is not read (a name with a styled span shows no large red text) and its
// line breaks stay.
TEST_F(WindowTest, PeerTextsAreShownAsPlainText) {
    auto w = open();
    w->show();
    const QString markup = "<span style=\"font-size:60px;color:#ff0000\">Booth</span>";
    const QString fiveLines = "<b>Signed in</b>\nline 2\nline 3\nline 4\nline 5";
    struct Case {
        const char* name;
        std::function<void(LinkDisplay&, const QString&)> set;
        QLabel* CTamselCamDlg::*label;
    };
    const Case cases[] = {
        {"link status", [](LinkDisplay& d, const QString& t) { d.setLinkStatus(t); }, &CTamselCamDlg::linkStatusLabel},
        {"info", [](LinkDisplay& d, const QString& t) { d.setInfo(t); }, &CTamselCamDlg::infoLabel},
        {"battery", [](LinkDisplay& d, const QString& t) { d.setBatteryText(t); }, &CTamselCamDlg::batteryLabel},
        {"storage", [](LinkDisplay& d, const QString& t) { d.setStorageText(t); }, &CTamselCamDlg::storageLabel},
    };
    auto redPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* label = w.get()->*c.label;
        const int lineHeight = label->fontMetrics().height();
        c.set(w->display(), markup);
        w->refreshLinkDisplay();
        QApplication::processEvents();
        EXPECT_EQ(label->text(), markup);
        EXPECT_EQ(redPixels(label->grab().toImage()), 0);
        EXPECT_LT(label->sizeHint().height(), 60);  // the span's 60 px font is not used
        c.set(w->display(), fiveLines);
        w->refreshLinkDisplay();
        EXPECT_GE(label->sizeHint().height(), 5 * lineHeight);
    }
}

// About TamselCam... is in the Help menu of the window's menu bar, opens with F1, and stays in
// the window's context menu.
TEST_F(WindowTest, AboutIsInTheHelpMenuWithAShortcut) {
    auto w = open();
    w->show();
    ASSERT_TRUE(w->menuBar);
    QMenu* help = nullptr;
    for (QAction* a : w->menuBar->actions())
        if (a->text() == "&Help") help = a->menu();
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->actions().contains(w->aboutAction));
    EXPECT_EQ(w->aboutAction->text(), "&About TamselCam...");
    EXPECT_TRUE(w->aboutAction->isVisible());
    EXPECT_EQ(w->aboutAction->shortcut(), QKeySequence(Qt::Key_F1));
    savePicture(w.get(), "cam-main-menu");

    QStringList opened;
    auto expectAbout = [&] {
        tamsel::test::onNextModal<QDialog>([&](QDialog* d) {
            opened << d->windowTitle();
            d->reject();
        });
    };
    expectAbout();
    w->aboutAction->trigger();
    expectAbout();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_F1);
    EXPECT_EQ(opened, QStringList({"About TamselCam", "About TamselCam"}));

    // The context menu still offers it.
    bool sawMenu = false;
    QTimer::singleShot(0, [&] {
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            sawMenu = m->actions().contains(w->aboutAction);
            m->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.get(), &event);
    EXPECT_TRUE(sawMenu);
}

TEST_F(WindowTest, SecondInstanceIsRefused) {
    auto held = acquireCamInstanceLock();
    ASSERT_TRUE(held);
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(runTamselCam({"TamselCam"}), 1);
    ASSERT_EQ(boxes.texts(), QStringList{"ERROR: Another instance is already running."});
    EXPECT_EQ(boxes.shown()[0].caption, "TamselCam");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
}

// The link's and the camera's lines reach the program's logs as the window's own do: the
// operator's lines into the log file (when switched on) and the debug output, the traffic
// details into the debug output only.
TEST_F(WindowTest, LinkAndCameraLinesReachTheProgramLogs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TamselCam.log");
    SetLogFilePath(path);
    RegKey::open(kCamSettingsKey).setDword("logErrorsAndWarningsToFile", 1);
    script.attached = true;
    auto w = open(true);
    ASSERT_TRUE(LogToFile());
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return w->link()->boundPort() == tcpPort; }));
    tick(*w);  // the camera connects
    ASSERT_TRUE(w->camera()->isConnected());
    ScriptedIpad ipad;
    ASSERT_TRUE(ipad.connect(tcpPort));
    EXPECT_EQ(ipad.reply(connectMessage(w->linkContext().config, "seed", "IPAD-5")), Json({{"msg", "authorised"}}));
    EXPECT_EQ(ipad.reply(Json{{"cmd", "SET"}, {"iso", "400"}}), Json({{"msg", "SET"}}));
    EXPECT_EQ(ipad.reply(Json{{"cmd", "TAKEPHOTO"}}), Json({{"cmd", "TAKEPHOTO"}}));
    SetLogToFile(false);
    SetLogFilePath(QString());

    const QStringList written = {"Startup", "Connected to Simulated Camera, S/N: 0000012345",
                                 "TAKEPHOTO command received", "Image downloaded from camera", "TAKEPHOTO success"};
    // The file: the time, the text, CR LF.
    const QByteArray text = tamsel::test::readFile(path);
    ASSERT_TRUE(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), written.size()) << text.toStdString();
    const QRegularExpression time("^\\d{8}_\\d{6}: $");
    for (int i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(time.match(QString::fromLatin1(lines[i].left(17))).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(17), written[i].toLatin1() + (i + 1 < written.size() ? "\r" : ""));
    }
    // The debug output: the same lines, and the camera's trace of the settings.
    for (const QString& line : written)
        EXPECT_EQ(debug.lines().filter(": " + line + "\n").size(), 1) << line.toStdString();
    EXPECT_EQ(debug.lines().filter(": SetSettings(): {\"cmd\":\"SET\",\"iso\":\"400\"}\n").size(), 1);
}

TEST_F(WindowTest, WholeProgramWithAScriptedIpad) {
    script.attached = true;
    auto w = open(true);
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return w->link()->boundPort() == tcpPort; }));
    tick(*w);  // the camera connects
    ASSERT_TRUE(w->camera()->isConnected());
    ScriptedIpad ipad;
    ASSERT_TRUE(ipad.connect(tcpPort));
    auto r = ipad.reply(connectMessage(w->linkContext().config, "seed", "IPAD-5"));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json({{"msg", "authorised"}}));
    ipad.send(Json{{"cmd", "STATUS"},
                   {"battery", 9},
                   {"totalStorage", 1000},
                   {"freeStorage", 150},
                   {"signedInAs", "ann"},
                   {"touchscreenActions", {"start", "print"}}});
    // The actions are the last the link takes from a STATUS.
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return w->shared().touchscreenActionsChanged(); }));
    QApplication::processEvents();
    EXPECT_EQ(w->batteryLabel->text(), "Battery: 9%");
    EXPECT_EQ(w->batteryBar->level(), 9);
    EXPECT_EQ(w->batteryBar->color(), QColor(226, 0, 0));
    EXPECT_EQ(w->storageBar->level(), 85);
    EXPECT_EQ(w->storageBar->color(), QColor(226, 197, 0));
    EXPECT_EQ(w->storageLabel->text(), "Storage: 150 MB of 1000 MB remaining");
    EXPECT_EQ(w->infoLabel->text(), "Signed in as: ann");
    EXPECT_EQ(w->linkStatusLabel->text(), "Device name: Booth iPad\nDevice id: IPAD-5\nSoftware version: 7.2");
    w->OnTimer();
    EXPECT_EQ(w->loginButton->text(), "Logout");
    savePicture(w.get(), "cam-main-linked");

    w->commandCombo->setCurrentText("start");
    w->sendButton->click();
    auto m = ipad.read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->json, Json({{"cmd", "TOUCH"}, {"value", "start"}, {"mustBeDefined", true}}));

    // A screenshot the window asked for arrives in the screenshot window.
    w->screenshotButton->click();
    m = ipad.read();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->json, Json({{"cmd", "SCREEN"}}));
    const QByteArray jpeg = jpegOf(150, 200);
    ipad.sendBytes(frame(Json{{"SCREEN", jpeg.size()}}) + jpeg);
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return w->screenshotWindow()->isVisible(); }));
    EXPECT_EQ(w->screenshotWindow()->screenshot().size(), QSize(150, 200));

    // Close: the link ends, the iPad is let go, the window closes within 2 s.
    QElapsedTimer t;
    t.start();
    w->closeButton->click();
    while (!w->closed() && t.elapsed() < 5000) {
        nowMs += 500;
        tamsel::test::waitUntil([] { return false; }, 100);
        w->OnTimer();
    }
    EXPECT_TRUE(w->closed());
    EXPECT_TRUE(ipad.closedByPeer());
    EXPECT_FALSE(w->camera());
}

}  // namespace
