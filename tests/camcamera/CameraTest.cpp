// The camera side: setting names and their codes, the model rules, the simulated camera's
// recorded property writes and commands, the camera owner's lock, and the libgphoto2 driver
// on what the installed library offers without hardware.
#include "cam/camera/CameraHost.h"
#include "cam/camera/CameraJob.h"
#include "cam/camera/GphotoCamera.h"
#include "cam/camera/SettingNames.h"
#include "cam/camera/SimulatedCamera.h"
#include "common/JobPool.h"
#include "tests/camcamera/CameraTestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <system_error>
#include <thread>

using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

// Counts the entries before the first one whose name is empty; each table passed in must end with
// such an entry, and it is not counted.
int tableSize(const SettingName* t) {
    int n = 0;
    while (t[n].name[0]) ++n;
    return n;
}

// These counts pin the size of each table, so adding or removing a named entry anywhere in a table
// changes one of them.
TEST(SettingNames, TablesHoldEveryNamedEntry) {
    EXPECT_EQ(tableSize(kShutterSpeedNames), 67);
    EXPECT_EQ(tableSize(kApertureNames), 49);
    EXPECT_EQ(tableSize(kIsoNames), 39);
    EXPECT_EQ(tableSize(kWhiteBalanceNames), 19);
}

// The cases pin the lookup rules: letter case is ignored ("bulb" and "Bulb", the mixed-case white
// balance names), but spaces and suffixes are not trimmed (" 1/125" and "1/125s" fail), "5" does
// not match "5.0", and a name listed twice returns its first value (the two "4.5" entries give
// 0x2B).
TEST(SettingNames, LookUp) {
    struct Case {
        const SettingName* table;
        const char* name;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {kIsoNames, "AUTO", 0x00},
        {kWhiteBalanceNames, "auto", 0},
        {kApertureNames, "4.5", 0x2B},  // the first of the two
        {kApertureNames, "3.4", 0x85},
        {kApertureNames, "5.0", 0x2D},
        {kApertureNames, "5", std::nullopt},
        {kShutterSpeedNames, "bulb", 0x0C},
        {kShutterSpeedNames, "Bulb", 0x0C},
        {kShutterSpeedNames, "1/125", 0x70},
        {kShutterSpeedNames, " 1/125", std::nullopt},
        {kShutterSpeedNames, "1/125s", std::nullopt},
        {kShutterSpeedNames, "", std::nullopt},
        {kWhiteBalanceNames, "custom WHITE balance: pc-5", 21},
        {kWhiteBalanceNames, "Auto: White priority", 23},
        {kIsoNames, "819200", 0xB0},
    };
    // The streamed name tells which case failed, since every case shares one loop.
    for (const Case& c : cases) EXPECT_EQ(FindValueByName(c.table, QString::fromUtf8(c.name)), c.value) << c.name;
}

// Capabilities come from the whole model name, not a part of it: "Canon EOS 500D" has the shutter
// button but "Canon EOS 500D Kit" does not. Lower-case names match too, and unknown or empty names
// get every capability off.
TEST(CameraModels, Capabilities) {
    struct Case {
        const char* model;
        bool shutterButton, shootingMode, readBack;
    } cases[] = {
        {"Canon EOS 5D Mark IV", true, false, false},
        {"Canon EOS 5D Mark III", true, false, true},
        {"Canon EOS 5D Mark II", true, false, true},
        {"Canon EOS 5D", false, false, false},
        {"Canon EOS 40D", false, false, false},
        {"Canon EOS 400D", false, false, false},
        {"Canon EOS-1D Mark II N", false, false, false},
        {"Canon EOS 500D", true, false, false},
        {"Canon EOS 500D Kit", false, false, false},  // "is", not "contains"
        {"Canon EOS Kiss X7i", true, false, false},
        {"Canon EOS REBEL T7", true, false, false},
        {"Canon EOS 200D II", true, false, false},
        {"Canon EOS Kiss X70", true, false, false},
        {"Canon PowerShot SX70 HS", true, true, false},
        {"canon powershot g7 x mark iii", true, true, false},
        {"Canon EOS R5", true, false, false},
        {"Canon EOS 6D", true, false, true},
        {"Canon EOS 6D Mark II", true, false, false},
        {"Canon EOS 7D", true, false, false},
        {"Canon EOS 7D Mark II", true, false, true},
        {"Canon EOS 80D", true, false, true},
        {"Some Other Camera", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        const CameraCapabilities caps = CapabilitiesForModel(QString::fromUtf8(c.model));
        EXPECT_EQ(caps.shutterButton, c.shutterButton) << c.model;
        EXPECT_EQ(caps.shootingMode, c.shootingMode) << c.model;
        EXPECT_EQ(caps.liveViewModeReadBack, c.readBack) << c.model;
    }
    // Normalising trims the outer spaces, drops the leading "Canon " and upper-cases the rest, as
    // both examples show.
    EXPECT_EQ(NormaliseModelName(" Canon EOS 5D Mark IV "), "EOS 5D MARK IV");
    EXPECT_EQ(NormaliseModelName("Canon EOS Kiss X7i"), "EOS KISS X7I");
}

// A numeric body id becomes ten digits with leading zeros (12345 gives "0000012345"; 4000000000
// already has ten). A zero id or no id at all keeps the old serial. A text id of four characters
// gives an empty serial, while "A1B2C3" is kept as it is.
TEST(CameraModels, SerialFromBodyId) {
    EXPECT_EQ(SerialFromBodyId("old", 12345u, std::nullopt), "0000012345");
    EXPECT_EQ(SerialFromBodyId("old", 0u, std::nullopt), "old");            // 0 keeps it
    EXPECT_EQ(SerialFromBodyId("old", std::nullopt, QString("1234")), "");  // too short
    EXPECT_EQ(SerialFromBodyId("old", std::nullopt, QString("A1B2C3")), "A1B2C3");
    EXPECT_EQ(SerialFromBodyId("old", std::nullopt, std::nullopt), "old");
    EXPECT_EQ(SerialFromBodyId("", 4000000000u, std::nullopt), "4000000000");
}

// The choice lists are in the driver's own spelling, with "f/" before apertures. Each case gives
// the index of the choice that the table name maps to, or -1 when none matches. "5.0" finds "f/5"
// at index 2, and "BULB", "auto" and "cloudy" match regardless of letter case.
TEST(GphotoChoices, MatchSettingNames) {
    const QStringList shutter = {"bulb", "30", "1/4", "0.5", "1/125", "1/8000"};
    const QStringList aperture = {"f/4", "f/4.5", "f/5", "f/5.6", "f/22"};
    const QStringList iso = {"Auto", "100", "400", "6400"};
    const QStringList wb = {"Auto", "Daylight", "Shadow", "Cloudy", "Tungsten", "Fluorescent", "Flash", "Manual"};
    struct Case {
        const SettingName* table;
        const QStringList* choices;
        const char* name;
        int index;
    } cases[] = {
        {kShutterSpeedNames, &shutter, "BULB", 0},
        {kShutterSpeedNames, &shutter, "1/125", 4},
        {kShutterSpeedNames, &shutter, "0.5", 3},
        {kShutterSpeedNames, &shutter, "1/2", -1},  // not a table name
        {kShutterSpeedNames, &shutter, "1/60", -1},
        {kApertureNames, &aperture, "5.0", 2},
        {kApertureNames, &aperture, "5.6", 3},
        {kApertureNames, &aperture, "4.5", 1},
        {kIsoNames, &iso, "auto", 0},
        {kIsoNames, &iso, "400", 2},
        {kWhiteBalanceNames, &wb, "cloudy", 3},
        {kWhiteBalanceNames, &wb, "Manual 2", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchSettingChoice(c.table, QString::fromUtf8(c.name), *c.choices), c.index) << c.name;
}

// The simulated camera records each property write and command by the camera's codes.
class SimulatedCameraTest : public ::testing::Test {
protected:
    using W = CSimulatedCamera::Write;
    using C = CSimulatedCamera::Command;
    // Connecting with a scripted model and then clearing the records means each test sees only the
    // writes and commands that it caused itself. Calling this again switches the camera to another
    // model.
    void connect(const QString& model = "Canon EOS 40D") {
        SimulatedCameraScript s;
        s.model = model;
        cam.setScript(s);
        ASSERT_TRUE(cam.Connect());
        cam.clearRecords();
    }
    CSimulatedCamera cam;
};

// Asking for the live view state the camera already has writes nothing. Turning it on writes three
// properties in this order; turning it off writes two and then sends two commands, the last with
// its flag set.
TEST_F(SimulatedCameraTest, LiveViewOnAndOff) {
    connect();
    EXPECT_FALSE(cam.IsLiveViewOn());
    EXPECT_TRUE(cam.SetLiveView(false));  // already off: the camera is not touched
    EXPECT_TRUE(cam.writes().empty());
    EXPECT_TRUE(cam.SetLiveView(true));
    EXPECT_EQ(cam.writes(),
              (std::vector<W>{{kPropEvfMode, 1}, {kPropEvfOutputDevice, 2}, {kPropEvfDepthOfFieldPreview, 0}}));
    EXPECT_TRUE(cam.IsLiveViewOn());
    cam.clearRecords();
    EXPECT_TRUE(cam.SetLiveView(true));  // already on
    EXPECT_TRUE(cam.writes().empty());
    EXPECT_TRUE(cam.SetLiveView(false));
    EXPECT_EQ(cam.writes(), (std::vector<W>{{kPropEvfDepthOfFieldPreview, 0}, {kPropEvfOutputDevice, 0}}));
    EXPECT_EQ(cam.commands(), (std::vector<C>{{kCmdDoEvfAf, 0, false}, {kStatusUiUnlock, 0, true}}));
}

// A known name becomes its code ("1/250" gives 0x78, and "4.5" the first of its two codes, 0x2B).
// When evfWB is given, only the live view white balance is written and wb is ignored. In the
// second request the unknown Tv is skipped with no write, and wb alone writes the ordinary white
// balance.
TEST_F(SimulatedCameraTest, SettingsByName) {
    connect();
    CameraSettingsRequest r;
    r.tv = "1/250";
    r.av = "4.5";
    r.iso = "AUTO";
    r.wb = "Daylight";
    r.evfWB = "cloudy";  // evfWB wins over wb
    cam.SetSettings(r);
    EXPECT_EQ(cam.writes(),
              (std::vector<W>{{kPropTv, 0x78}, {kPropAv, 0x2B}, {kPropIso, 0x00}, {kPropEvfWhiteBalance, 2}}));
    cam.clearRecords();
    CameraSettingsRequest unknown;
    unknown.tv = "1/7";
    unknown.wb = "Daylight";
    cam.SetSettings(unknown);
    EXPECT_EQ(cam.writes(), (std::vector<W>{{kPropWhiteBalance, 1}}));
}

// The photo command follows the capabilities table: the 5D Mark IV has a shutter button, so the
// shot is three shutter-button presses with the arguments 1, 3 and 0. The 5D has no shutter button
// and gets a single take-picture command.
TEST_F(SimulatedCameraTest, PhotoCommandsFollowTheModel) {
    connect("Canon EOS 5D Mark IV");
    EXPECT_EQ(cam.TakePhoto(), 0u);
    EXPECT_EQ(cam.commands(),
              (std::vector<C>{{kCmdPressShutterButton, 1}, {kCmdPressShutterButton, 3}, {kCmdPressShutterButton, 0}}));
    connect("Canon EOS 5D");
    EXPECT_EQ(cam.TakePhoto(), 0u);
    EXPECT_EQ(cam.commands(), (std::vector<C>{{kCmdTakePicture, 0}}));
}

// Disconnecting while in bulb writes Tv back to 0x70, which the lookup table gives for "1/125".
// The connection and the model name are then cleared.
TEST_F(SimulatedCameraTest, DisconnectLeavesNoBulb) {
    connect();
    cam.SetTv("bulb");
    cam.Disconnect();
    EXPECT_EQ(cam.writes(), (std::vector<W>{{kPropTv, 0x0C}, {kPropTv, 0x70}}));
    EXPECT_FALSE(cam.IsConnected());
    EXPECT_EQ(cam.GetModel(), "");
}

// The first download fails while live view is off, but it switches live view on, so the next
// download gives a frame. Two frames in a row differ in their bytes.
TEST_F(SimulatedCameraTest, LiveViewFramesAreJpegsOfTheScriptedSize) {
    connect();
    QByteArray jpeg;
    EXPECT_FALSE(cam.DownloadEvfFrame(jpeg));  // live view off: the download turns it on
    EXPECT_TRUE(cam.IsLiveViewOn());
    ASSERT_TRUE(cam.DownloadEvfFrame(jpeg));
    const QImage image = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(image.size(), QSize(1024, 680));
    QByteArray next;
    ASSERT_TRUE(cam.DownloadEvfFrame(next));
    EXPECT_NE(next, jpeg);  // the scene moves
}

// Records what the camera reports: lost counts connection losses and is atomic so it can be bumped
// from another thread, and images takes ownership of each downloaded image.
class EventLog : public CameraEvents {
public:
    void cameraConnectionLost() override { ++lost; }
    void cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) override { images.push_back(std::move(image)); }
    std::atomic<int> lost{0};
    std::vector<std::unique_ptr<CDownloadedImage>> images;
};

// A shot that succeeds arrives at once as one image whose size field equals its byte count. A
// scripted focus failure returns that code and adds no image. Unplugging is reported on the next
// poll, and after that the camera cannot connect again.
TEST_F(SimulatedCameraTest, ShotsArriveAsImagesAndUnplugIsReported) {
    EventLog events;
    cam.setEvents(&events);
    connect();
    EXPECT_EQ(cam.TakePhoto(), 0u);
    ASSERT_EQ(events.images.size(), 1u);
    EXPECT_GT(events.images[0]->data.size(), 1024);
    EXPECT_EQ(events.images[0]->size, std::uint64_t(events.images[0]->data.size()));
    SimulatedCameraScript s = cam.script();
    s.takePhotoResult = kTakePhotoFocusFailed;
    cam.setScript(s);
    EXPECT_EQ(cam.TakePhoto(), kTakePhotoFocusFailed);
    EXPECT_EQ(events.images.size(), 1u);
    cam.unplug();
    cam.PollEvents();
    EXPECT_EQ(events.lost, 1);
    EXPECT_FALSE(cam.IsConnected());
    EXPECT_FALSE(cam.Connect());
}

// Shots taken with the camera's own button arrive on the window's poll, oldest first, at most
// eight a poll, each with bytes of its own.
TEST_F(SimulatedCameraTest, ShotsTakenOnTheCameraArriveOnThePoll) {
    // Two shots taken while disconnected stay queued, and nine more are added after connecting,
    // eleven in all. Polls deliver 8, then 3, then none, named IMG_0001 onward in the order they
    // were taken.
    EventLog events;
    cam.setEvents(&events);
    cam.shootOnCamera(2);
    cam.PollEvents();  // not connected: the shots wait on the camera
    EXPECT_TRUE(events.images.empty());
    connect();
    cam.shootOnCamera(9);
    cam.PollEvents();
    ASSERT_EQ(events.images.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(events.images[i]->fileName, QString::asprintf("IMG_%04d.JPG", i + 1));
    EXPECT_EQ(QImage::fromData(events.images[0]->data, "JPEG").size(), cam.script().photoSize);
    EXPECT_EQ(events.images[0]->size, std::uint64_t(events.images[0]->data.size()));
    // Each image has its own buffer, not a shared one.
    EXPECT_NE(events.images[0]->data.constData(), events.images[1]->data.constData());
    cam.PollEvents();
    cam.PollEvents();
    ASSERT_EQ(events.images.size(), 11u);
    EXPECT_EQ(events.images[10]->fileName, "IMG_0011.JPG");
    cam.unplug();
    cam.shootOnCamera();
    // The shot taken after the unplug is not delivered, and the loss is counted only once.
    cam.PollEvents();  // gone: the shot stays on the camera
    EXPECT_EQ(events.images.size(), 11u);
    EXPECT_EQ(events.lost, 1);
}

// While another thread is inside with(), tryWith() returns false without running its function, so
// the caller never blocks. Once that thread has left, tryWith runs and the connection made inside
// with() is visible.
TEST(CameraHostTest, TheWindowNeverWaitsBehindTheLink) {
    auto owned = std::make_unique<CSimulatedCamera>();
    CameraHost host(std::move(owned));
    EXPECT_FALSE(host.isConnected());
    std::atomic<bool> inside{false}, release{false};
    std::thread link([&] {
        host.with([&](CCamera& c) {
            c.Connect();
            inside = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!inside) std::this_thread::yield();
    bool ran = false;
    EXPECT_FALSE(host.tryWith([&](CCamera&) { ran = true; }));
    EXPECT_FALSE(ran);
    release = true;
    link.join();
    EXPECT_TRUE(host.isConnected());
    EXPECT_EQ(host.model(), "Simulated Camera");
    EXPECT_TRUE(host.tryWith([&](CCamera&) { ran = true; }));
    EXPECT_TRUE(ran);
}

// The window's camera job: connecting or the camera's events on the blocking-job pool, one job
// at a time, its end back on the GUI thread, and dropped once the job's owner has gone.
TEST(CameraJobTest, OneJobAtATimeOffTheGuiThread) {
    // The gate lets the test hold the camera inside a job, so that it can check running() and a
    // second start() at that point. The raw pointer stays usable because the host owns the camera
    // for the whole test.
    auto owned = std::make_unique<GatedCamera>();
    GatedCamera* const cam = owned.get();
    CameraHost host(std::move(owned));
    std::vector<std::optional<CameraSnapshot>> ends;
    // The end callback must run on the GUI thread. It gets a snapshot only when a connect job has
    // left the camera connected.
    auto job = std::make_unique<CameraJob>(host, CamLogSinks{}, [&](const std::optional<CameraSnapshot>& connected) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ends.push_back(connected);
    });
    // Waits until the job reports that it is no longer running; the result is false if that wait
    // fails.
    auto ended = [&] { return tamsel::test::waitUntil([&] { return !job->running(); }); };

    cam->closeGate();
    EXPECT_TRUE(job->start(true));
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return cam->waiting(); }));
    EXPECT_TRUE(job->running());
    // A second start is refused while a job is running.
    EXPECT_FALSE(job->start(true));  // one at a time
    cam->openGate();
    ASSERT_TRUE(ended());
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends[0]);
    EXPECT_EQ(ends[0]->model, "Simulated Camera");
    EXPECT_EQ(cam->connectAttempts(), 1);

    cam->shootOnCamera(3);
    EXPECT_TRUE(job->start(false));
    ASSERT_TRUE(ended());
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1]);  // a round of events connects nothing
    EXPECT_EQ(cam->shots(), QStringList({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
    // The work ran off the test's thread.
    EXPECT_FALSE(cam->ranOn(QThread::currentThread()));

    // The owner lets the job go while it runs: it waits for it, and the end is dropped.
    cam->closeGate();
    cam->shootOnCamera();
    EXPECT_TRUE(job->start(false));
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return cam->waiting(); }));
    cam->openGate();
    // Resetting the job waits for the running round to finish: its fourth shot is already
    // delivered when reset returns. The end posted for the GUI thread is then dropped, so
    // processing events adds nothing to ends.
    job.reset();
    EXPECT_EQ(cam->shots().size(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.size(), 2u);
}

// A job whose camera throws (a driver's fault) ends all the same: its end reaches the GUI thread,
// the error is in the operator's log, and the next job uses the camera again.
TEST(CameraJobTest, AJobThatThrowsEndsAndTheNextOneRuns) {
    auto owned = std::make_unique<GatedCamera>();
    GatedCamera* const cam = owned.get();
    CameraHost host(std::move(owned));
    CollectedLines log, trace;
    std::vector<std::optional<CameraSnapshot>> ends;
    CameraJob job(host, {log.sink(), trace.sink()},
                  [&](const std::optional<CameraSnapshot>& connected) { ends.push_back(connected); });
    auto ended = [&] { return tamsel::test::waitUntil([&] { return !job.running(); }); };

    // The connect throws, but the job still ends: the callback gets no snapshot, the host stays
    // disconnected, and the error is written to the log sink.
    cam->throwOnNextConnect("the driver failed");
    ASSERT_TRUE(job.start(true));
    ASSERT_TRUE(ended());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0]);
    EXPECT_FALSE(host.isConnected());
    EXPECT_EQ(log.lines(), QStringList{"ERROR: connecting the camera failed: the driver failed"});
    // After the throw the same camera connects on the next start.
    ASSERT_TRUE(job.start(true));
    ASSERT_TRUE(ended());
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_TRUE(ends[1]);
    EXPECT_EQ(ends[1]->model, "Simulated Camera");

    // A round of events that throws leaves the shot on the camera for the next round.
    cam->throwOnNextPoll("the camera stopped answering");
    cam->shootOnCamera();
    ASSERT_TRUE(job.start(false));
    ASSERT_TRUE(ended());
    EXPECT_TRUE(cam->shots().isEmpty());
    EXPECT_EQ(log.lines().value(1), "ERROR: taking the camera's events failed: the camera stopped answering");
    ASSERT_TRUE(job.start(false));
    ASSERT_TRUE(ended());
    EXPECT_EQ(cam->shots(), QStringList{"IMG_0001.JPG"});
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(host.isConnected());
}

// A job the pool cannot start leaves no job running: the error is in the operator's log, and the
// next start runs.
TEST(CameraJobTest, AJobThePoolCannotStartIsLogged) {
    // The fourth argument replaces the pool launcher. While refuse is set it throws, and start()
    // must log the error and return false with no job left running.
    CameraHost host(std::make_unique<CSimulatedCamera>());
    CollectedLines log;
    bool refuse = true;
    int ends = 0;
    CameraJob job(
        host, {log.sink(), {}}, [&](const std::optional<CameraSnapshot>&) { ++ends; },
        [&](std::function<void()> work) {
            if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return tamsel::runBlockingJobToWait(std::move(work));
        });
    EXPECT_FALSE(job.start(true));
    EXPECT_FALSE(job.running());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("ERROR: the camera job could not be started: ")) << log.all().toStdString();
    // Once the launcher accepts, the next start runs the connect and the end arrives exactly once.
    refuse = false;
    ASSERT_TRUE(job.start(true));
    ASSERT_TRUE(tamsel::test::waitUntil([&] { return !job.running(); }));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(host.isConnected());
}

// The libgphoto2 driver against what the installed library offers without a camera.
TEST(GphotoCameraTest, NoCameraAttached) {
    // With no camera attached every call fails without throwing: Connect and the frame download
    // return false, TakePhoto returns a nonzero code, and setting Tv or polling does nothing
    // visible.
    CGphotoCamera cam;
    EXPECT_FALSE(cam.Connect());
    EXPECT_FALSE(cam.IsConnected());
    EXPECT_EQ(cam.GetModel(), "");
    QByteArray jpeg;
    EXPECT_FALSE(cam.DownloadEvfFrame(jpeg));
    EXPECT_NE(cam.TakePhoto(), 0u);
    cam.SetTv("1/125");  // nothing to set, nothing breaks
    cam.PollEvents();
}

// The driver is given a port and a model name. A USB port that does not exist, or a model the
// library does not know, makes Connect fail.
TEST(GphotoCameraTest, PortThatIsNotThere) {
    CGphotoCamera cam({QStringLiteral("usb:999,999"), QString()});
    EXPECT_FALSE(cam.Connect());
    CGphotoCamera unknownModel({QStringLiteral("disk:/nowhere"), QStringLiteral("No Such Camera Model")});
    EXPECT_FALSE(unknownModel.Connect());
}

// The library's folder camera stands in for a camera that can be connected and then goes away.
TEST(GphotoCameraTest, CameraThatGoesAway) {
    // The folder camera needs a card folder to browse; the DCIM subfolder is created with it.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("card/DCIM/100TEST"));
    const QString card = dir.path() + "/card";
    EventLog events;
    CGphotoCamera cam({QStringLiteral("disk:") + card, QStringLiteral("Directory Browse")});
    cam.setEvents(&events);
    ASSERT_TRUE(cam.Connect());
    EXPECT_TRUE(cam.IsConnected());
    EXPECT_EQ(cam.GetModel(), "Directory Browse");
    // It has no live view and takes no photos: both fail with the library's code.
    QByteArray jpeg;
    EXPECT_FALSE(cam.DownloadEvfFrame(jpeg));
    const std::uint32_t r = cam.TakePhoto();
    EXPECT_NE(r, 0u);
    // The failure code is nonzero and differs from kTakePhotoFocusFailed.
    EXPECT_NE(r, kTakePhotoFocusFailed);
    cam.SetTv("1/125");
    cam.PollEvents();
    EXPECT_EQ(events.lost, 0);
    EXPECT_TRUE(cam.IsConnected());

    // Removing the folder makes the next poll report the loss once, disconnect, and clear the
    // model name.
    ASSERT_TRUE(QDir(card).removeRecursively());
    cam.PollEvents();
    EXPECT_EQ(events.lost, 1);
    EXPECT_FALSE(cam.IsConnected());
    EXPECT_EQ(cam.GetModel(), "");
    // A folder that is not there is no camera.
    EXPECT_FALSE(cam.Connect());
}

}  // namespace
