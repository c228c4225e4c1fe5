// "Create event..." from the main window: the wizard answered offscreen, the event made from a
// small theme, its files checked, listed in events.xml, and served back by the sync server.
#include "LifecycleTestSupport.h"
#include "tests/create/CreateTestSupport.h"

#include "common/ui/MessageBox.h"
#include "editor/app/TamselEditorDlg.h"
#include "editor/app/create/SetupWizard.h"
#include "editor/appcore/EditorSettings.h"
#include "editor/create/EventCreator.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/EditorInstances.h"
#include "editor/sync/FolderManifest.h"
#include "editor/sync/SyncServer.h"
#include "platform/RegStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::create_test;
using tamsel::test::readFile;
using tamsel::test::writeFile;

namespace {

// Maps fractions of the size to a pixel: 0.5 on a 1080-pixel width is x = 540.
QRgb pixelAt(const QImage& img, double fx, double fy) {
    return img.pixel(int(fx * img.width()), int(fy * img.height()));
}

// Compares per channel within the tolerance and ignores alpha. It is used for the JPEG background,
// whose compression shifts colours slightly.
bool near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// One HTTP GET to the sync server; the body when the reply is 200.
QByteArray httpGet(int port, const QString& path) {
    // On a failed connection, or a reply that is not 200, this returns a marker in angle brackets
    // rather than a body, so a byte comparison with the file on disk fails and shows the marker.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(3000)) return "<no connection>";
    // The path is percent-encoded with '/' kept, so names containing spaces are sent encoded.
    socket.write("GET " + QUrl::toPercentEncoding(path, "/") + " HTTP/1.1\r\nHost: booth\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(3000)) reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/1.1 200") || end < 0) return "<" + reply.left(40) + ">";
    // Only the body after the blank line is returned; the headers are dropped.
    return reply.mid(end + 4);
}

// The fixture deletes the editor's settings store so the wizard starts from its defaults. It
// redirects the instances folder, silences URL opening, rebuilds the themes folder with a Fixture
// theme and an empty one, and opens the window on an empty events.xml.
class CreateEvent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        QFile::remove(RegKey::open(EditorSettingsKeyPath()).filePath());
        SetEditorInstancesFolder(scratch.filePath("instances"));
        SetOpenUrlHook([](const QString&) {});
        root = scratch.filePath("events") + "/";
        // The themes folder in the documents folder is the one the wizard offers.
        themes = test::testHome() + "/Documents/Tamsel Didav for iPad/themes";
        QDir(themes).removeRecursively();
        writeFixtureTheme(themes + "/Fixture");
        QDir().mkpath(themes + "/Empty");
        writeFile(root + "events.xml", lifecycle_test::eventsXml(QStringList{}));
        window = std::make_unique<CTamselEditorDlg>();
        window->LoadEventsFile(root + "events.xml");
        window->SaveEventsFile();
        // Boxes shown during setup do not count toward any test.
        boxes.clear();
    }
    // Destroys the window first, then clears each global hook and the settings store, so nothing
    // leaks into the next test.
    void TearDown() override {
        window.reset();
        SetModalHook({});
        SetOpenUrlHook({});
        SetEditorInstancesFolder(QString());
        CEventCreator::SetSaveFaultHook({});
        QFile::remove(RegKey::open(EditorSettingsKeyPath()).filePath());
    }

    // With its defaults, a Run makes a portrait event named "Party" in mode 0 from the Fixture
    // theme.
    struct Run {
        QString name = QStringLiteral("Party");
        QString device = QStringLiteral("iPad 9.7\"/iPad Mini");
        bool portrait = true;
        int mode = 0;
        QString theme = QStringLiteral("Fixture");
        // When false, the hook rejects the wizard after filling both pages, without pressing
        // Finish.
        bool finish = true;
        std::function<void(CSetupWizard&)> more;  // further answers on the pages
    };

    // Runs "Create event..." with the wizard answered as given.
    void create(const Run& r) {
        // Replaces running a modal dialog. Any dialog other than the wizard is rejected. The
        // wizard has its first page filled, moves on, gets its second page filled plus the extra
        // answers, moves on again, and then either finishes or is rejected.
        SetModalHook([&](QDialog& d) {
            auto* w = dynamic_cast<CSetupWizard*>(&d);
            if (!w) return int(QDialog::Rejected);
            w->folderPage()->nameEdit->setText(r.name);
            w->folderPage()->deviceList->setCurrentText(r.device);
            (r.portrait ? w->folderPage()->portraitButton : w->folderPage()->landscapeButton)->setChecked(true);
            w->nextButton->click();
            w->uiPage()->modeList->setCurrentIndex(r.mode);
            w->uiPage()->themeList->setCurrentText(r.theme);
            if (r.more) r.more(*w);
            w->nextButton->click();
            if (!r.finish) return int(QDialog::Rejected);
            w->finishButton->click();
            // Returns the wizard's own result after Finish, as running it would.
            return w->result();
        });
        // The hook captures r by reference and runs inside this call, so the event exists, or the
        // error has been shown, when create returns.
        window->OnCreateEvent();
    }

    // The profile folder of an event, named after the orientation.
    QString profile(const QString& name, bool portrait = true) const {
        return root + name + (portrait ? "/portrait" : "/landscape");
    }

    QTemporaryDir scratch;
    QString root, themes;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CTamselEditorDlg> window;
};

// Makes 16 events, one for each of 4 modes, 2 devices and 2 orientations, and checks each
// profile's files, image sizes and pixels, settings, manifest and event info.
TEST_F(CreateEvent, EveryModeOnTwoDevicesInBothOrientations) {
    // The files that every profile gets in any mode.
    const QStringList common = {"after_session.png", "before_session.png", "default_background.jpg",
                                "gallery.png",       "keyboard_email.xml", "keyboard_email_lowercase.png",
                                "manifest.xml",      "menu1.png",          "menu1_selected.png",
                                "sending_email.png", "settings.xml",       "standby.png"};
    struct Mode {
        QStringList files;
        QStringList actions;
        QString startup;
        QString readyOverlay;
        const char* startAction;
    };
    const QStringList head = {"exitFromStandby"};
    const QStringList menuAndSessions = {"galleryExit", "exitFromBeforeAfterSession", "menu1Close", "menu1ColorStyle"};
    const QStringList print = {"stillsPrintsAccept",    "stillsPrintsReject", "stillsPrintsIncrement",
                               "stillsPrintsDecrement", "stillsShareEmail",   "galleryPhotoEmail",
                               "stillsShareClose",      "galleryPhotoExit"};
    // For each mode: its extra files, its expected action names in order, its startup mode, the
    // overlay that carries the start button, and the start action whose rectangle is checked.
    const Mode modes[4] = {
        {{"confirm_printing.png", "gallery_share.png", "preview.png", "processing.gif", "ready_overlay.png",
          "share.png"},
         head + QStringList{"standbyToStills"} + menuAndSessions +
             QStringList{"menu1OpenPhoto", "menu1OpenGif", "showGallery", "exitFromReady", "stillsStart"} + print,
         "photos",
         "ready_overlay.png",
         "stillsStart"},
        {{"confirm_printing.png", "gallery_gif_share.png", "gallery_share.png", "gif_countdown.gif",
          "gif_ready_overlay.png", "gif_share.png", "preview.png", "processing.gif", "ready_overlay.png", "share.png"},
         head + QStringList{"standbyToStills"} + menuAndSessions +
             QStringList{"menu1OpenPhoto", "menu1OpenGif", "showGallery", "exitFromReady", "switchToStillsAndStart",
                         "switchToGifAndStart"} +
             print + QStringList{"gifShareEmail", "galleryGifEmail", "gifShareClose", "galleryGifExit"},
         "photos",
         "gif_ready_overlay.png",
         "switchToGifAndStart"},
        {{"gallery_gif_share.png", "gif_countdown.gif", "gif_ready_overlay.png", "gif_share.png"},
         head + QStringList{"standbyToGif"} + menuAndSessions +
             QStringList{"gifStart", "showGallery", "exitFromReady", "menu1OpenGif", "gifShareEmail", "galleryGifEmail",
                         "gifShareClose", "galleryGifExit"},
         "burstGIFs",
         "gif_ready_overlay.png",
         "gifStart"},
        {{"gallery_video_share.png", "video_capture.png", "video_countdown.gif", "video_ready_overlay.png",
          "video_share.png"},
         head + QStringList{"standbyToVideo"} + menuAndSessions +
             QStringList{"videoStart", "showGallery", "exitFromReady", "menu1OpenVideo", "videoShareEmail",
                         "galleryVideoEmail", "videoShareClose", "galleryVideoExit"},
         "videos",
         "video_ready_overlay.png",
         "videoStart"},
    };
    // w and h are the portrait screen size, and type is the expected screenAspectRatio.
    struct Device {
        QString name;
        int w, h, type;
    } devices[] = {{"Other iPhone (1920x1080 screen)", 1080, 1920, 2},
                   {"16:10 (MacBook 1280x800 screen)", 800, 1280, 7}};

    // created names the events "Event 1" to "Event 16" and afterwards gives the expected count in
    // events.xml.
    int created = 0;
    for (int m = 0; m < 4; ++m) {
        for (const Device& d : devices) {
            for (bool portrait : {true, false}) {
                Run run;
                run.name = QStringLiteral("Event %1").arg(++created);
                run.device = d.name;
                run.portrait = portrait;
                run.mode = m;
                // Cleared for each run, so only this run's success box is compared.
                boxes.clear();
                create(run);
                const std::string where = QStringLiteral("mode %1, %2, %3")
                                              .arg(m)
                                              .arg(d.name, portrait ? "portrait" : "landscape")
                                              .toStdString();
                ASSERT_EQ(boxes.texts(), QStringList{"Event '" + run.name + "' created"}) << where;
                const QString folder = profile(run.name, portrait);
                // Sorted because filesIn is compared against a sorted list.
                QStringList want = common + modes[m].files;
                want.sort();
                EXPECT_EQ(filesIn(folder), want) << where;
                // The only file directly in the event folder is event_info.xml; the profile folder
                // is a directory and is not listed.
                EXPECT_EQ(filesIn(root + run.name), QStringList{"event_info.xml"}) << where;

                // Landscape swaps the device size: the 800 by 1280 entry gives 1280 by 800.
                const int W = portrait ? d.w : d.h, H = portrait ? d.h : d.w;
                for (const QString& f : filesIn(folder)) {
                    // Every PNG except the keyboard images has the full screen size.
                    if (f.endsWith(".png") && !f.startsWith("keyboard_")) {
                        EXPECT_EQ(QImageReader(folder + "/" + f).size(), QSize(W, H))
                            << where << " " << f.toStdString();
                    }
                }

                // Pixels where the theme's images lie.
                const QImage standby(folder + "/standby.png");
                // The theme's welcome image sits at the centre and its exit image near the
                // top-left corner, while the lower middle is transparent.
                EXPECT_EQ(pixelAt(standby, 0.5, 0.5), kWelcome.rgb()) << where;
                EXPECT_EQ(pixelAt(standby, 0.05, 0.05), kExit.rgb()) << where;
                EXPECT_EQ(qAlpha(pixelAt(standby, 0.5, 0.8)), 0) << where;
                const QImage ready(folder + "/" + modes[m].readyOverlay);
                // Mode 1 has two start buttons: the photo one at 25% on ready_overlay.png and the
                // GIF one at 75% on gif_ready_overlay.png, with nothing between them.
                if (m == 1) {
                    EXPECT_EQ(pixelAt(QImage(folder + "/ready_overlay.png"), 0.25, 0.8), kStart.rgb()) << where;
                    EXPECT_EQ(pixelAt(ready, 0.75, 0.8), kStart.rgb()) << where;
                    EXPECT_EQ(qAlpha(pixelAt(ready, 0.5, 0.8)), 0) << where;
                } else {
                    EXPECT_EQ(pixelAt(ready, 0.5, 0.8), kStart.rgb()) << where;
                }
                EXPECT_EQ(pixelAt(ready, 0.85, 0.05), kGallery.rgb()) << where;
                // The share image is share.png in mode 0, video_share.png in mode 3, and
                // gif_share.png otherwise.
                const QImage share(folder + "/" +
                                   (m == 0   ? "share.png"
                                    : m == 3 ? "video_share.png"
                                             : "gif_share.png"));
                EXPECT_EQ(pixelAt(share, 0.25, 0.9), kEmail.rgb()) << where;
                EXPECT_TRUE(
                    near(pixelAt(QImage(folder + "/default_background.jpg"), 0.5, 0.5), QColor(40, 80, 160), 10))
                    << where;
                EXPECT_EQ(pixelAt(QImage(folder + "/menu1_selected.png"), 0.2, 0.92), kColorOff.rgb()) << where;

                // settings.xml.
                const CPhotoboothSettings s = readSettings(folder + "/settings.xml");
                EXPECT_EQ(actionNames(s), modes[m].actions) << where;
                EXPECT_EQ(s.startupMode, modes[m].startup) << where;
                EXPECT_EQ(s.screenAspectRatio, d.type) << where;
                // Modes 0 and 1 take 3 photos with 3 print layouts, while modes 2 and 3 take 1 of
                // each.
                EXPECT_EQ(s.numberOfPhotos, m < 2 ? 3 : 1) << where;
                EXPECT_EQ(s.print_layout.size(), m < 2 ? 3 : 1) << where;
                EXPECT_EQ(s.gifCreateGif, m == 1 || m == 2) << where;
                EXPECT_EQ(s.videoEnable, m == 3) << where;
                EXPECT_EQ(s.maxPrints, 4) << where;
                EXPECT_EQ(s.previewInSecs, 4) << where;
                // The GIF message comes from the theme, while the photo message stays at the
                // settings default.
                EXPECT_EQ(s.textMsgGif, "Your GIF from the fixture") << where;
                EXPECT_EQ(s.textMsgPhotos, CPhotoboothSettings().textMsgPhotos) << where;
                // The start rectangle's centre matches the overlay probes. In mode 1, x = 60 and w
                // = 30 give a centre of 75, matching the 0.75 probe; otherwise x = 30 and w = 40
                // give 50. The vertical centre is 80, matching the 0.8 probes.
                for (const CTouchscreenAction& a : s.touch_screen_settings) {
                    if (a.action != modes[m].startAction) continue;
                    const double wantX = m == 1 ? 60 : 30, wantW = m == 1 ? 30 : 40;
                    EXPECT_NEAR(a.rect.x, wantX, 0.2) << where;
                    EXPECT_NEAR(a.rect.w, wantW, 0.2) << where;
                    EXPECT_NEAR(a.rect.y + a.rect.h / 2, 80, 0.3) << where;
                }

                // The manifest lists every other file of the profile with its digest.
                pugi::xml_document manifest;
                ASSERT_TRUE(LoadXmlDocument(folder + "/manifest.xml", manifest));
                QStringList listed;
                // Each file entry gives a name (src) and an MD5, and each MD5 is checked against
                // the file on disk.
                for (pugi::xml_node f : manifest.document_element().child("manifest").children("file")) {
                    const QString name = QString::fromUtf8(f.attribute("src").value());
                    listed << name;
                    EXPECT_EQ(QString::fromUtf8(f.attribute("md5").value()), FileMd5Hex(folder + "/" + name)) << where;
                }
                // The manifest lists every file of the profile except itself.
                QStringList others = want;
                others.removeAll("manifest.xml");
                listed.sort();
                EXPECT_EQ(listed, others) << where;
                EXPECT_FALSE(CheckFolderManifest(folder + "/settings.xml")) << where;

                // event_info.xml and the events list.
                const CEventInfo info = lifecycle_test::readEventInfo(root, run.name);
                EXPECT_EQ(info.title, run.name);
                ASSERT_EQ(info.profiles.size(), 1);
                EXPECT_EQ(info.profiles[0].id, 1);
                // Only the chosen orientation has a settings path, and the other stays empty.
                EXPECT_EQ(portrait ? info.profiles[0].portrait : info.profiles[0].landscape,
                          (portrait ? "portrait" : "landscape") + QString("/settings.xml"));
                EXPECT_TRUE((portrait ? info.profiles[0].landscape : info.profiles[0].portrait).isEmpty());
            }
        }
    }
    // events.xml lists every event by its folder.
    EventsList saved;
    // Each created event is in the saved list, with a folder name equal to its title.
    ASSERT_TRUE(saved.Load(root + "events.xml").loaded);
    ASSERT_EQ(saved.currentEvents.size(), created);
    for (const CEventInfo& e : saved.currentEvents) EXPECT_EQ(e.folderName, e.title);
    // The list was saved after each creation, so the window reports no pending change.
    EXPECT_FALSE(window->IsEventListModified());
    // Nothing of the work in progress is left in the events root.
    EXPECT_EQ(QDir(root).entryList(QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot).size(), created);
}

// Serves the created event over HTTP and checks that every file comes back byte for byte, and that
// each served file's MD5 matches the served manifest.
TEST_F(CreateEvent, TheSyncServerServesTheWholeEventBack) {
    Run run;
    run.device = "iPad Pro 12.9\"/iPad Air 13\"";
    run.mode = 1;
    run.theme = "Fixture";
    create(run);
    ASSERT_EQ(boxes.texts(), QStringList{"Event 'Party' created"});

    SyncServer server;
    server.setEventsRoot(root);
    // Port 0 lets the system pick a free port; listeningPort turns nonzero once the server
    // listens.
    server.setPort(0);
    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return server.listeningPort() != 0; }, 3000));
    const int port = server.listeningPort();
    // events.xml, the event info and every file of the profile.
    QStringList paths = {"events.xml", "Party/event_info.xml"};
    for (const QString& f : filesIn(profile("Party"))) paths << "Party/portrait/" + f;
    for (const QString& p : paths) EXPECT_EQ(httpGet(port, "/" + p), readFile(root + p)) << p.toStdString();

    // What the booth compares: the served files' digests against the served manifest.
    const QByteArray manifest = httpGet(port, "/Party/portrait/manifest.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlDocument(manifest, doc));
    int checked = 0;
    for (pugi::xml_node f : doc.document_element().child("manifest").children("file")) {
        const QString name = QString::fromUtf8(f.attribute("src").value());
        const QByteArray body = httpGet(port, "/Party/portrait/" + name);
        EXPECT_EQ(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex(),
                  QByteArray(f.attribute("md5").value()))
            << name.toStdString();
        ++checked;
    }
    // One entry per profile file, apart from the manifest itself.
    EXPECT_EQ(checked, filesIn(profile("Party")).size() - 1);
    EXPECT_TRUE(server.shutdown(3000));
}

TEST_F(CreateEvent, CancelAndMissingThemeChangeNothing) {
    // The store's and the list's bytes are taken before the runs and compared afterwards.
    const QByteArray store = readFile(RegKey::open(EditorSettingsKeyPath()).filePath());
    const QByteArray events = readFile(root + "events.xml");
    Run cancel;
    cancel.finish = false;
    // An answer is changed and the wizard then cancelled, so the changed answer must not be
    // stored.
    cancel.more = [](CSetupWizard& w) { w.uiPage()->stylesCheck->setChecked(false); };
    create(cancel);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(readFile(RegKey::open(EditorSettingsKeyPath()).filePath()), store);
    EXPECT_FALSE(QFileInfo::exists(root + "Party"));

    // No theme to choose: the error, no answers stored, nothing created.
    QDir(themes).removeRecursively();
    // With the themes folder gone the wizard has no theme to offer, and Finish gives the error
    // below.
    Run noTheme;
    create(noTheme);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "ERROR: no theme selected");
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_EQ(readFile(RegKey::open(EditorSettingsKeyPath()).filePath()), store);
    // Nothing is created, events.xml is unchanged, and the window's list stays empty.
    EXPECT_EQ(QDir(root).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(readFile(root + "events.xml"), events);
    EXPECT_TRUE(window->currentEvents.isEmpty());
}

TEST_F(CreateEvent, AnswersAreRememberedAfterFinish) {
    Run run;
    run.device = "iPhone X series";
    run.portrait = false;
    run.mode = 2;
    create(run);
    ASSERT_EQ(boxes.texts(), QStringList{"Event 'Party' created"});
    const RegKey key = RegKey::open(EditorSettingsKeyPath());
    EXPECT_EQ(key.string("wizard.device"), QString("iPhone X series"));
    EXPECT_EQ(key.dword("wizard.portraitScreen"), 0u);
    EXPECT_EQ(key.dword("wizard.mode"), 2u);
    EXPECT_EQ(key.string("wizard.theme"), QString("Fixture"));
    // The default amount of 0.4 is stored as 400 thousandths.
    EXPECT_EQ(key.dword("wizard.skinSmoothingAmount"), 400u);

    // The next run starts from them.
    SetModalHook([&](QDialog& d) {
        auto* w = dynamic_cast<CSetupWizard*>(&d);
        // The next wizard opens on the stored device and orientation.
        EXPECT_EQ(w->folderPage()->deviceList->currentText(), "iPhone X series");
        EXPECT_TRUE(w->folderPage()->landscapeButton->isChecked());
        w->folderPage()->nameEdit->setText("Again");
        w->nextButton->click();
        EXPECT_EQ(w->uiPage()->modeList->currentIndex(), 2);
        EXPECT_EQ(w->uiPage()->themeList->currentText(), "Fixture");
        // Rejected, so this second run creates nothing.
        return int(QDialog::Rejected);
    });
    window->OnCreateEvent();
}

// Failing each save in turn, from the images to the event folder, gives one error box naming the
// path, removes every folder made so far, and leaves the list unchanged.
TEST_F(CreateEvent, AFailedCreationLeavesNothingBehind) {
    struct Case {
        // The save of this path fails; every other save goes through.
        QString failAt;  // the final path whose save fails
        QString message;
    } cases[] = {
        {root + "Party/portrait/share.png", "Unable to save image file:\n" + root + "Party/portrait/share.png"},
        {root + "Party/portrait/default_background.jpg",
         "Unable to save image file:\n" + root + "Party/portrait/default_background.jpg"},
        {root + "Party/portrait/settings.xml",
         "Unable to save event settings file:\n" + root + "Party/portrait/settings.xml"},
        {root + "Party/portrait/manifest.xml",
         "Unable to save manifest file:\n" + root + "Party/portrait/manifest.xml"},
        {root + "Party/event_info.xml", "Unable to save event info in folder:\n" + root + "Party"},
        {root + "Party", "Unable to create folder:\n" + root + "Party"},
    };
    const QByteArray events = readFile(root + "events.xml");
    for (const Case& c : cases) {
        boxes.clear();
        // The hook returns true for every path except failAt, which makes that single save fail.
        CEventCreator::SetSaveFaultHook([&](const QString& path) { return path != c.failAt; });
        create(Run());
        ASSERT_EQ(boxes.shown().size(), 1u) << c.failAt.toStdString();
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
        // Hidden entries are included, so no temporary work folder is left behind either.
        EXPECT_EQ(QDir(root).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
            << c.failAt.toStdString();
        EXPECT_TRUE(window->currentEvents.isEmpty());
        EXPECT_EQ(readFile(root + "events.xml"), events);
    }
    // Cleared so the following run succeeds.
    CEventCreator::SetSaveFaultHook({});

    // The next run is not offered "Party1": the name is free again.
    create(Run());
    // A failed run does not reserve the name, so "Party" is used again.
    EXPECT_EQ(boxes.texts().last(), "Event 'Party' created");
}

// A theme kept elsewhere (a shared drive) and linked into the themes folder makes events; a
// file of it that leads outside it, or to nothing, is left out and logged, and the event is made.
TEST_F(CreateEvent, ALinkedThemeIsUsedAndFilesLeadingOutOfItAreLeftOut) {
    const QString shared = scratch.filePath("shared drive/Linked");
    writeFixtureTheme(shared);
    writeFile(scratch.filePath("private/secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(shared, themes + "/Linked"));
    // A link to nothing, expected to be left out.
    ASSERT_TRUE(QFile::link(scratch.filePath("gone.gif"), shared + "/ready.gif"));
    // A link to a file outside the theme, expected to be left out.
    ASSERT_TRUE(QFile::link(scratch.filePath("private/secret.txt"), shared + "/preview.gif"));
    // Captures the log lines written during the run.
    CapturedLog log;
    Run run;
    run.theme = QStringLiteral("Linked");
    create(run);
    ASSERT_EQ(boxes.texts(), QStringList{"Event 'Party' created"});
    const QStringList files = filesIn(profile("Party"));
    EXPECT_TRUE(files.contains("processing.gif")) << files.join(' ').toStdString();
    EXPECT_TRUE(files.contains("keyboard_email.xml"));
    // A regular file of the linked theme is copied with the same bytes.
    EXPECT_EQ(readFile(profile("Party") + "/processing.gif"), readFile(shared + "/processing.gif"));
    EXPECT_FALSE(files.contains("ready.gif"));
    EXPECT_FALSE(files.contains("preview.gif"));
    // One "left out" line for each of the two links.
    EXPECT_EQ(log.text().filter("Theme file left out").size(), 2) << log.text().join('\n').toStdString();
}

TEST_F(CreateEvent, AnEventsRootThatCannotTakeFoldersIsReported) {
    // The events root replaced by a file: no folder can be made in it.
    QDir(root).removeRecursively();
    writeFile(scratch.filePath("events"), "a file");
    create(Run());
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The error names the profile folder, the full path that could not be made, and not the event
    // folder.
    EXPECT_EQ(boxes.shown()[0].text, "Unable to create folder:\n" + root + "Party/portrait");
    EXPECT_TRUE(window->currentEvents.isEmpty());
}

}  // namespace
