// Event creation in detail: the settings the answers give, the background, and what each
// screen holds for themes that have or lack its images.
#include "CreateTestSupport.h"

#include "editor/create/EventCreator.h"
#include "editor/model/XmlHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::create_test;
using tamsel::test::readFile;
using tamsel::test::writeFile;

namespace {

// SetUp puts every test on this device, so each drawn screen is 800 x 1280 in portrait and (400,
// 640) is its centre.
const QString kMac = QStringLiteral("16:10 (MacBook 1280x800 screen)");  // 800 x 1280: quick to draw

// Each test gets its own temporary folder holding an empty theme "T" and an events root. Tests add
// theme images with image() and then call create() or prepared(). The helpers rects() and
// countOf() read the settings of the last create() only.
class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        themes = dir.filePath("themes");
        theme = themes + "/T";
        QDir().mkpath(theme);
        root = dir.filePath("events") + "/";
        a = answersFor(root, themes, "T");
        // This runs after answersFor, so it overrides any device that answersFor chose.
        a.folder.device = kMac;
    }
    // Creates the event "E<n>" and returns its profile folder.
    QString create() {
        // The count is raised before it is used, so a test's first event is E1 and each later call
        // writes a new folder. Files from an earlier create() therefore never show up in a later
        // profile.
        a.folder.eventName = QStringLiteral("E%1").arg(++count);
        CEventCreator c(a);
        c.Create();
        // This is kept so that rects(), countOf() and actionNames() describe the event just
        // created.
        settings = c.settings();
        return c.profileFolder();
    }
    // This stops after PrepareSettings, so no screen is drawn or written, and the fixture's
    // settings member is left as it was.
    CPhotoboothSettings prepared() {
        CEventCreator c(a);
        c.PrepareSettings();
        return c.settings();
    }
    // The touch areas with that action name.
    QList<CGRect> rects(const QString& action) const {
        QList<CGRect> out;
        for (const CTouchscreenAction& t : settings.touch_screen_settings)
            if (t.action == action) out << t.rect;
        return out;
    }
    // The file name may carry placement tokens such as {L20%T50%}. In the tests below an L
    // percentage places the image's centre, not its left edge.
    void image(const QString& rel, int w, int h, QColor c = Qt::red) { writeImage(theme + "/" + rel, w, h, c); }
    // This counts every occurrence, so an action written by two screens counts 2.
    int countOf(const QString& action) const { return int(actionNames(settings).count(action)); }

    QTemporaryDir dir;
    QString themes, theme, root;
    WizardAnswers a;
    CPhotoboothSettings settings;
    int count = 0;
};

// ---- settings from the answers -------------------------------------------------------------

TEST_F(Creation, LiveViewBoxFollowsThePhotoAspect) {
    // Device, orientation and aspect index go in; the expected aspect name and live-view box (in
    // percent of the screen) come out. For example, 1920 x 1080 portrait "normal": 1080 across
    // times 4/3 is 1440 down, and 1440 / 1920 is 75 %. In landscape, 1440 across out of 1920 is 75
    // %, centred at x 12.5. Index 7 falls back to "normal", like 0.
    struct Case {
        QString device;
        bool portrait;
        int aspect;
        QString name;
        CGRect evf;
    } cases[] = {
        {"Other iPhone (1920x1080 screen)", true, 0, "normal", {0, 0, 100, 75}},
        {"Other iPhone (1920x1080 screen)", false, 0, "normal", {12.5, 0, 75, 100}},
        {"iPad 9.7\"/iPad Mini", true, 0, "normal", {0, 0, 100, 100}},
        {"iPad 9.7\"/iPad Mini", true, 3, "video16to9", {12.5, 0, 75, 100}},
        {"iPad 9.7\"/iPad Mini", false, 1, "square", {12.5, 0, 75, 100}},
        {"iPad 9.7\"/iPad Mini", true, 1, "square", {0, 0, 100, 75}},
        {"iPad 9.7\"/iPad Mini", true, 2, "dslr3to2", {0, 0, 100, 112.5}},
        {"iPad 9.7\"/iPad Mini", false, 2, "dslr3to2", {0, 0, 100, 88.8889}},
        {"iPhone X series", true, 3, "video16to9", {0, 0, 100, 4000.0 / 2436 * 100 / 100}},
        {"iPad 9.7\"/iPad Mini", true, 7, "normal", {0, 0, 100, 100}},
    };
    // dslr3to2 on 1536 x 2048 portrait: b = 2304 > 2048, so b = 1365 across: (1536 - 1365) * 50 / 1536.
    cases[6].evf = CGRect((1536 - 1365) * 50.0 / 1536, 0, 1365 * 100.0 / 1536, 100);
    // landscape 2048 x 1536: b = 2304 > 2048, so b = 1365 down.
    cases[7].evf = CGRect(0, 0, 100, 1365 * 100.0 / 1536);
    // iPhone X portrait 1125 x 2436: b = 2000 fits.
    cases[8].evf = CGRect(0, 0, 100, 2000 * 100.0 / 2436);
    // One fixture answer set is changed in place for each case, so every field that a case relies
    // on is set again on each pass.
    for (const Case& c : cases) {
        a.folder.device = c.device;
        a.folder.portrait = c.portrait;
        a.ui.aspectRatio = c.aspect;
        const CPhotoboothSettings s = prepared();
        EXPECT_EQ(s.aspectRatio, c.name);
        // The tolerance absorbs rounding: the overridden boxes use whole-pixel sizes such as 1365,
        // and percentages are doubles.
        EXPECT_NEAR(s.evfRect.x, c.evf.x, 1e-4) << c.device.toStdString() << c.aspect;
        EXPECT_NEAR(s.evfRect.y, c.evf.y, 1e-4);
        EXPECT_NEAR(s.evfRect.w, c.evf.w, 1e-4) << c.device.toStdString() << c.aspect;
        EXPECT_NEAR(s.evfRect.h, c.evf.h, 1e-4) << c.device.toStdString() << c.aspect;
    }
}

// The x and y of each slot are its centre: in a 1200-wide print, x 600 is the middle. For the
// square aspect the print size goes by photo count, not the portrait flag. One and four photos
// with portrait off still get 1200 x 1800, and two and three with it on get 1800 x 1200. An
// unknown aspect (9) keeps the default print and GIF sizes and gets no slots.
TEST_F(Creation, PrintAndGifLayoutsFollowAspectCountAndOrientation) {
    struct Slot {
        double x, y, w, h;
    };
    struct Case {
        int aspect, photos;
        bool portrait;
        CGSize print;
        QList<Slot> cells;
        CGSize gif;
    } cases[] = {
        {0, 1, true, {1200, 1800}, {{600, 791, 1150, 1533}}, {600, 800}},
        {0, 1, false, {1800, 1200}, {{900, 600, 1533, 1150}}, {800, 600}},
        {2, 1, true, {1200, 1800}, {{600, 900, 1200, 1800}}, {600, 900}},
        {3, 1, false, {1800, 1200}, {{900, 600, 1792, 1008}}, {896, 504}},
        {0,
         4,
         true,
         {1200, 1800},
         {{312, 400, 525, 700}, {887, 400, 525, 700}, {312, 1150, 525, 700}, {887, 1150, 525, 700}},
         {600, 800}},
        {3, 2, false, {1800, 1200}, {{444, 312, 933, 525}, {1355, 312, 933, 525}}, {896, 504}},
        {2, 3, false, {1800, 1200}, {{468, 312, 787, 525}, {1330, 312, 787, 525}, {468, 887, 787, 525}}, {900, 600}},
        {2, 2, true, {1200, 1800}, {{312, 443, 525, 787}, {887, 443, 525, 787}}, {600, 900}},
        {1, 1, false, {1200, 1800}, {{600, 600, 1100, 1100}}, {600, 600}},
        {1, 2, true, {1800, 1200}, {{462, 462, 825, 825}, {1337, 462, 825, 825}}, {600, 600}},
        {1, 3, true, {1800, 1200}, {{316, 316, 533, 533}, {899, 316, 533, 533}, {1482, 316, 533, 533}}, {600, 600}},
        {1,
         4,
         false,
         {1200, 1800},
         {{312, 312, 525, 525}, {887, 312, 525, 525}, {312, 887, 525, 525}, {887, 887, 525, 525}},
         {600, 600}},
        {9, 2, true, CPhotoboothSettings().printSize, {}, CPhotoboothSettings().gifFrameSize},
    };
    for (const Case& c : cases) {
        a.ui.aspectRatio = c.aspect;
        a.ui.numPhotos = c.photos;
        a.folder.portrait = c.portrait;
        const CPhotoboothSettings s = prepared();
        const std::string what = QStringLiteral("aspect %1, %2 photos").arg(c.aspect).arg(c.photos).toStdString();
        EXPECT_EQ(s.printSize, c.print) << what;
        // ASSERT stops this case before the loop below indexes past a layout shorter than
        // expected.
        ASSERT_EQ(s.print_layout.size(), c.cells.size()) << what;
        for (int i = 0; i < c.cells.size(); ++i) {
            const CPhoto& p = s.print_layout[i];
            // Slots are numbered from 0 in layout order.
            EXPECT_EQ(p.number, i) << what;
            EXPECT_EQ(CGRect(p.x, p.y, p.w, p.h), CGRect(c.cells[i].x, c.cells[i].y, c.cells[i].w, c.cells[i].h))
                << what << " slot " << i;
        }
        EXPECT_EQ(s.gifFrameSize, c.gif) << what;
        // For every case, the slideshow frame and photo rectangle equal the GIF ones.
        EXPECT_EQ(s.slideshowFrameSize, s.gifFrameSize);
        EXPECT_EQ(s.slideshowPhotoRect, s.gifPhotoRect);
    }
}

// The print layout and GIF frame elements of settings.xml as the event creator writes them, for
// every photo aspect (and one on either side), photo count and orientation, byte for byte.
TEST_F(Creation, PrintLayoutElementsAreWrittenByteForByte) {
    // All combinations go into one document: 6 aspects (-1 to 4) times 7 photo counts (0 to 6)
    // times 2 orientations gives 84 layout elements. That document is compared as a whole with the
    // stored file.
    pugi::xml_document out;
    pugi::xml_node all = out.append_child("print_layouts");
    for (int aspect = -1; aspect <= 4; ++aspect)
        for (int photos = 0; photos <= 6; ++photos)
            for (const bool portrait : {true, false}) {
                a.ui.aspectRatio = aspect;
                a.ui.numPhotos = photos;
                a.folder.portrait = portrait;
                CPhotoboothSettings s = prepared();
                pugi::xml_document doc;
                s.SaveXml(doc, SettingsXmlFull);
                pugi::xml_node layout = all.append_child("layout");
                layout.append_attribute("aspect") = aspect;
                layout.append_attribute("photos") = photos;
                layout.append_attribute("portrait") = portrait;
                for (const char* name : {"printSize", "print_layout", "gifPhotoRect", "gifFrameSize",
                                         "slideshowPhotoRect", "slideshowFrameSize"}) {
                    // find_node searches the whole saved document for the first element with that
                    // name. An element that a combination does not write is skipped at the next
                    // line, so it is left out rather than failing the test.
                    const pugi::xml_node n =
                        doc.find_node([&](const pugi::xml_node& e) { return qstrcmp(e.name(), name) == 0; });
                    if (n) layout.append_copy(n);
                }
            }
    EXPECT_EQ(QString(XmlDocumentBytes(out)),
              QString(readFile(test::sourceDir() + "/tests/create/data/print_layouts.xml")));
}

// Without boomerang, a video gets one 5 s edit segment at normal speed. With boomerang the
// duration drops to 3 s and two segments are used: 0 to 3, ending at speed 2, then 3 to 0, going
// from speed 2 back to 1.
TEST_F(Creation, FlowSettingsFollowTheAnswers) {
    // Video with and without boomerang.
    a.ui.mode = ModeVideoOnly;
    a.ui.boomerangVideo = false;
    CPhotoboothSettings s = prepared();
    EXPECT_EQ(s.videoDuration, 5);
    EXPECT_FALSE(s.customVideoEditList);
    EXPECT_FALSE(s.videoBoomerang);
    EXPECT_TRUE(s.videoCaptureAudio);
    EXPECT_DOUBLE_EQ(s.videoPlaybackSpeed, 1.0);
    ASSERT_EQ(s.videoEditList.size(), 1);
    EXPECT_EQ(s.videoEditList[0].endTime, 5);
    EXPECT_EQ(s.numberOfPhotos, 1);
    EXPECT_EQ(s.startupMode, "videos");
    EXPECT_TRUE(s.videoEnable);
    EXPECT_EQ(s.videoFrameRate, 30);
    a.ui.boomerangVideo = true;
    s = prepared();
    EXPECT_EQ(s.videoDuration, 3);
    EXPECT_TRUE(s.customVideoEditList);
    ASSERT_EQ(s.videoEditList.size(), 2);
    EXPECT_EQ(s.videoEditList[0].startTime, 0);
    EXPECT_EQ(s.videoEditList[0].endTime, 3);
    EXPECT_EQ(s.videoEditList[0].endSpeed, 2.0);
    EXPECT_EQ(s.videoEditList[1].startTime, 3);
    EXPECT_EQ(s.videoEditList[1].endTime, 0);
    EXPECT_EQ(s.videoEditList[1].startSpeed, 2.0);
    EXPECT_EQ(s.videoEditList[1].endSpeed, 1.0);

    // Sharing all off leaves every share switch off, even for photos.
    a.ui.mode = ModePhotosOnly;
    // The chained assignment turns all three share channels off together.
    a.share.shareByEmail = a.share.shareByText = a.share.airDrop = false;
    s = prepared();
    EXPECT_FALSE(s.sharePhotos);
    EXPECT_FALSE(s.shareGifs);
    EXPECT_FALSE(s.shareVideos);

    // From the table, mode 0 sets only the slideshow flags and slideshow-first, and only when the
    // slideshow answer is on. Modes 1 and 2 set only the GIF flags. For whichever pair applies,
    // gifCreation 0 turns on just the MP4 flag, 1 both, and 2 just the GIF flag.
    struct Case {
        int mode, gifCreation;
        bool slideshow;
        bool slideGif, slideMp4, gifGif, gifMp4, slideFirst;
    } cases[] = {
        {0, 2, false, false, false, false, false, false}, {0, 1, true, true, true, false, false, true},
        {0, 2, true, true, false, false, false, true},    {0, 0, true, false, true, false, false, true},
        {1, 1, false, false, false, true, true, false},   {2, 0, true, false, false, false, true, false},
        {2, 2, false, false, false, true, false, false},
    };
    // One channel must be on here, because with all of them off every share switch stays off, as
    // checked just above.
    a.share.shareByText = true;
    for (const Case& c : cases) {
        a.ui.mode = c.mode;
        a.ui.gifCreation = c.gifCreation;
        a.ui.slideshowGif = c.slideshow;
        s = prepared();
        EXPECT_EQ(s.slideshowCreateGif, c.slideGif) << c.mode << c.gifCreation;
        EXPECT_EQ(s.slideshowCreateMp4, c.slideMp4) << c.mode << c.gifCreation;
        EXPECT_EQ(s.gifCreateGif, c.gifGif) << c.mode << c.gifCreation;
        EXPECT_EQ(s.gifCreateMp4, c.gifMp4) << c.mode << c.gifCreation;
        EXPECT_EQ(s.showSlideshowFirstInSharingScreen, c.slideFirst) << c.mode;
        // Photos are shared in modes 0 and 1, GIFs in modes 1 and 2.
        EXPECT_EQ(s.sharePhotos, c.mode < 2);
        EXPECT_EQ(s.shareGifs, c.mode == 1 || c.mode == 2);
    }

    // Preview time, confirmations, smoothing, gallery id and the share preview boxes.
    a.ui.mode = ModePhotosOnly;
    a.ui.acceptReject = true;
    a.ui.skinSmoothing = true;
    a.ui.skinSmoothingAmount = 0.25;
    a.ui.printCopies = 0;
    a.ui.inactivityTimeout = 90;
    a.folder.galleryId = "G1";
    a.folder.device = "iPhone X series";
    a.folder.portrait = false;
    // The creator is used directly rather than through prepared(), because the gallery id is read
    // from its event() after preparation.
    CEventCreator c(a);
    c.PrepareSettings();
    s = c.settings();
    // Photo preview is on by default here and gives 6 s. Turning it off below gives 0.
    EXPECT_EQ(s.previewInSecs, 6);
    EXPECT_TRUE(s.skinSmoothing);
    EXPECT_DOUBLE_EQ(s.skinSmoothingAmount, 0.25);
    EXPECT_EQ(s.maxPrints, 0);
    EXPECT_EQ(s.inactivityTimeout, 90);
    EXPECT_EQ(c.event().eventVonuGalleryId, "G1");
    // On the landscape iPhone X the share preview box is 80 x 96. In portrait (below) it becomes
    // 96 x 83.
    EXPECT_EQ(s.sharePreviewRect, CGRect(2, 2, 80, 96));
    EXPECT_EQ(s.galleryVideoSharePreviewRect, CGRect(2, 2, 80, 96));
    EXPECT_EQ(s.previewRect, CGRect(5, 5, 90, 75));
    EXPECT_EQ(s.printPreviewRect, CGRect(5, 5, 90, 75));
    a.ui.previewPhotos = false;
    a.folder.portrait = true;
    s = prepared();
    EXPECT_EQ(s.previewInSecs, 0);
    EXPECT_EQ(s.sharePreviewRect, CGRect(2, 2, 96, 83));
}

// ---- background ----------------------------------------------------------------------------

TEST_F(Creation, BackgroundSourcesInTheirOrder) {
    // This samples the background's centre, (400, 640) on the 800 x 1280 screen.
    auto centre = [](const QString& profile) { return QImage(profile + "/default_background.jpg").pixel(400, 640); };
    // JPEG saving shifts colours a little, so each channel may differ by up to 11.
    auto near = [](QRgb p, QColor c) {
        return std::abs(qRed(p) - c.red()) < 12 && std::abs(qGreen(p) - c.green()) < 12 &&
               std::abs(qBlue(p) - c.blue()) < 12;
    };
    a.ui.backgroundColor = 0x00204060;  // blue 0x20, green 0x40, red 0x60
    const QColor colour(0x60, 0x40, 0x20);

    // The checks below give the order: a tiled background beats background.jpg. An unreadable
    // stretched one leaves the colour, and a cropped one is used even while that unreadable
    // stretched file stays. With useDefaultBackground off, none of the theme's backgrounds is
    // used.
    EXPECT_TRUE(near(centre(create()), colour));  // no theme background: the colour
    image("background.jpg", 20, 20, Qt::green);
    EXPECT_TRUE(near(centre(create()), Qt::green));
    image("background_tiled.jpg", 16, 16, Qt::blue);
    EXPECT_TRUE(near(centre(create()), Qt::blue));
    QFile::remove(theme + "/background_tiled.jpg");
    writeFile(theme + "/background_stretched.jpg", "unreadable");
    EXPECT_TRUE(near(centre(create()), colour));  // background.jpg is not looked at then
    a.ui.useDefaultBackground = false;
    image("background_cropped.jpg", 20, 20, Qt::yellow);
    EXPECT_TRUE(near(centre(create()), colour));
    a.ui.useDefaultBackground = true;
    EXPECT_TRUE(near(centre(create()), Qt::yellow));

    // A cropped background covers the screen from the top-left corner: a picture twice as
    // wide as the screen shows its left half.
    QImage halves(200, 160, QImage::Format_RGB32);
    // The picture is red on its left half (x 0 to 99) and blue on its right.
    halves.fill(Qt::red);
    for (int y = 0; y < 160; ++y)
        for (int x = 100; x < 200; ++x) halves.setPixel(x, y, qRgb(0, 0, 255));
    halves.save(theme + "/background_cropped.jpg");
    const QImage bg(create() + "/default_background.jpg");
    EXPECT_EQ(bg.size(), QSize(800, 1280));
    // Covering 1280 rows scales 200 x 160 by 8 to 1600 x 1280. Anchoring at the top-left keeps
    // source x 0 to 799, so screen x 780 is still in the red half.
    EXPECT_TRUE(near(bg.pixel(780, 640), Qt::red));

    // The operator's own picture comes first, covering the screen around its centre.
    QImage chosen(1600, 1280, QImage::Format_RGB32);
    chosen.fill(Qt::red);
    for (int y = 0; y < 1280; ++y)
        for (int x = 800; x < 1600; ++x) chosen.setPixel(x, y, qRgb(0, 0, 255));
    a.ui.backgroundImage = dir.filePath("chosen.jpg");
    chosen.save(a.ui.backgroundImage);
    const QImage mine(create() + "/default_background.jpg");
    EXPECT_TRUE(near(mine.pixel(100, 640), Qt::red));
    // At 1600 x 1280 no scaling is needed to cover the screen. Centring keeps source x 400 to
    // 1199, so screen x 100 is source 500 (red) and screen x 700 is source 1100 (blue).
    EXPECT_TRUE(near(mine.pixel(700, 640), Qt::blue));
    // One that cannot be read is passed over.
    writeFile(a.ui.backgroundImage, "not a picture");
    // The fallback is the theme's cropped picture from above, whose centre maps into its red half.
    EXPECT_TRUE(near(centre(create()), Qt::red));
}

// ---- standby, gallery, session and menu screens ---------------------------------------------

TEST_F(Creation, StandbyFallsBackToFixedAreas) {
    // This is the test's first create(), so the event is E1, which the path below relies on.
    create();
    EXPECT_EQ(rects("exitFromStandby"), QList<CGRect>{CGRect(0, 0, 10, 10)});
    EXPECT_EQ(rects("standbyToStills"), QList<CGRect>{CGRect(10, 10, 80, 80)});
    // An empty theme still gives every screen, transparent.
    const QImage standby(root + "E1/portrait/standby.png");
    EXPECT_EQ(standby.size(), QSize(800, 1280));
    EXPECT_EQ(qAlpha(standby.pixel(400, 640)), 0);
}

// Each case empties the theme and keeps only exit.png plus its listed images. With gallery and
// menu turned off, only the standby's start actions follow exitFromStandby. From the cases: both
// stills and GIF ready images give both starts in mode 1, while a plain welcome or
// standby_to_ready image gives the stills start.
TEST_F(Creation, StandbyStartButtonsByMode) {
    struct Case {
        int mode;
        QStringList images;
        QStringList actions;  // the standby's start actions, in order
    } cases[] = {
        {1, {"standby_to_stills_ready", "standby_to_gif_ready"}, {"standbyToStills", "standbyToGif"}},
        {1, {"standby_to_gif_ready", "welcome"}, {"standbyToGif"}},
        {1, {"welcome"}, {"standbyToStills"}},
        {1, {"standby_to_ready", "welcome"}, {"standbyToStills"}},
        {0, {"standby_to_stills_ready", "standby_to_ready"}, {"standbyToStills"}},
        {3, {"standby_to_stills_ready", "standby_to_gif_ready", "welcome"}, {"standbyToVideo"}},
        {2, {"standby_to_stills_ready", "welcome"}, {"standbyToGif"}},
    };
    for (const Case& c : cases) {
        QDir(theme).removeRecursively();
        image("exit.png", 10, 10);
        for (const QString& i : c.images) image(i + ".png", 20, 20);
        a.ui.mode = c.mode;
        a.share.addGallery = false;
        a.ui.menuForOptions = false;
        create();
        // Only as many actions as the case expects are compared, so actions of later screens do
        // not matter.
        QStringList standby = actionNames(settings).mid(1, c.actions.size());
        EXPECT_EQ(standby, c.actions) << c.mode << " " << c.images.join(",").toStdString();
        EXPECT_EQ(actionNames(settings).first(), "exitFromStandby");
    }
}

TEST_F(Creation, StandbyGifAndSlideshow) {
    image("exit.png", 10, 10);
    // The 80 x 128 images are a tenth of the 800 x 1280 screen in each direction.
    image("slideshow_cancel_{L0T0}.png", 80, 128);
    image("welcome_{T10%}.gif", 80, 128);
    QString profile = create();
    // The theme's welcome GIF is written under the standby name, keeping its placement token.
    EXPECT_TRUE(QFileInfo::exists(profile + "/standby_{T10%}.gif"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/welcome_{T10%}.gif"));
    // The GIF's rectangle: 10 % wide, centred, its centre 10 % down (no last-pixel step).
    EXPECT_EQ(rects("standbyToStills"), QList<CGRect>{CGRect(45, 5, 10, 10)});

    // With the inactivity slideshow on, the standby loses its exit area and its GIF, and gains a
    // second start area on slideshow_cancel.
    a.ui.slideshowWhenInactive = true;
    profile = create();
    EXPECT_TRUE(settings.standbySlideshow);
    EXPECT_TRUE(rects("exitFromStandby").isEmpty());
    const QList<CGRect> start = rects("standbyToStills");
    ASSERT_EQ(start.size(), 2);
    // This first area is a fixed one, not derived from any theme image.
    EXPECT_EQ(start[0], CGRect(2, 5, 96, 93));
    // slideshow_cancel's centre on the corner: from -39, -63 to the last pixel 40, 64.
    EXPECT_EQ(start[1], CGRect(-39 * 100.0 / 800, -63 * 100.0 / 1280, 79 * 100.0 / 800, 127 * 100.0 / 1280));
    EXPECT_FALSE(QFileInfo::exists(profile + "/standby_{T10%}.gif"));
    const QImage standby(profile + "/standby.png");
    // (10, 10) lies inside slideshow_cancel, which is centred on the top-left corner, so the
    // picture is drawn into standby.png.
    EXPECT_NE(qAlpha(standby.pixel(10, 10)), 0);  // slideshow_cancel
    EXPECT_EQ(qAlpha(standby.pixel(400, 640)), 0);
}

// With the gallery on and no gallery images in the theme, gallery.png is a fully transparent
// screen (sampled every 7 pixels) and gets no exit area.
TEST_F(Creation, GalleryAndSessionScreens) {
    a.folder.device = "iPhone X series";
    a.folder.portrait = false;  // 2436 x 1125
    a.share.addGallery = false;
    QString profile = create();
    EXPECT_FALSE(QFileInfo::exists(profile + "/gallery.png"));
    a.share.addGallery = true;
    profile = create();
    const QImage gallery(profile + "/gallery.png");
    ASSERT_EQ(gallery.size(), QSize(2436, 1125));
    EXPECT_TRUE(rects("galleryExit").isEmpty());
    bool anyPixel = false;
    for (int y = 0; y < gallery.height() && !anyPixel; y += 7)
        for (int x = 0; x < gallery.width() && !anyPixel; x += 7) anyPixel = qAlpha(gallery.pixel(x, y)) != 0;
    // The expected text bottom is 281, a quarter of the 1125-pixel height (281.25) rounded down.
    // The checks allow a band of about 40 pixels above it for the last line and about 90 for the
    // top. The centre across is 1218, within 8 pixels.
    EXPECT_FALSE(anyPixel);

    // The session text: white, centred across, ending a quarter of the way down (y 281).
    for (const char* name : {"before_session.png", "after_session.png"}) {
        const QImage text(profile + "/" + name);
        int top = text.height(), bottom = -1, left = text.width(), right = -1;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                if (qAlpha(text.pixel(x, y)) > 128) {
                    // OR-ing in full alpha drops the alpha channel, so only the colour is compared
                    // and must be white.
                    EXPECT_EQ(text.pixel(x, y) | 0xff000000, 0xffffffffu);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        EXPECT_LT(bottom, 281) << name;
        EXPECT_GT(bottom, 281 - 40) << name;
        EXPECT_GT(top, 281 - 90) << name;
        EXPECT_NEAR((left + right) / 2.0, 2436 / 2.0, 8) << name;
    }
}

// With {L20%T50%} the images are centred at (160, 640). The 20 x 20 blue unselected image covers
// 150 to 169 and lies over the 40 x 40 green one (140 to 179). That is why x 160 is blue and x 175
// green. mirrorOff_unselected has no selected mirrorOff beside it, so it yields no action.
TEST_F(Creation, MenuScreens) {
    image("menu_close.png", 20, 20);
    image("menu_color_{L20%T50%}.png", 40, 40, Qt::green);
    image("menu_color_unselected_{L20%T50%}.png", 20, 20, Qt::blue);
    image("bw_{L40%T50%}.png", 40, 40, Qt::green);
    image("bw_unselected_{L40%T50%}.png", 40, 40, Qt::blue);
    image("mirrorOff_unselected_{L60%T50%}.png", 40, 40, Qt::blue);  // no mirrorOff: no action
    image("mirrorLeftRight_{L80%T50%}.png", 40, 40, Qt::green);
    a.ui.addMirroring = true;
    QString profile = create();
    EXPECT_EQ(actionNames(settings).mid(2, 4),
              (QStringList{"menu1Close", "menu1ColorStyle", "menu1MonoStyle", "menu1MirrorLeftRight"}));
    const QImage menu(profile + "/menu1.png"), selected(profile + "/menu1_selected.png");
    // No menu background: both keep the half-dark fill.
    EXPECT_EQ(menu.pixel(400, 100), qRgba(0, 0, 0, 100));
    EXPECT_EQ(selected.pixel(400, 100), qRgba(0, 0, 0, 100));
    // menu_color and its unselected image both on menu1.png, nothing for it on the other.
    EXPECT_EQ(menu.pixel(160, 640), QColor(Qt::blue).rgb());
    EXPECT_EQ(menu.pixel(160 + 15, 640), QColor(Qt::green).rgb());
    EXPECT_EQ(selected.pixel(160, 640), qRgba(0, 0, 0, 100));
    // bw on menu1.png, bw_unselected on menu1_selected.png.
    EXPECT_EQ(menu.pixel(320, 640), QColor(Qt::green).rgb());
    EXPECT_EQ(selected.pixel(320, 640), QColor(Qt::blue).rgb());
    // The action lies on the last image found.
    EXPECT_NEAR(rects("menu1ColorStyle").value(0).w, 19 * 100.0 / 800, 1e-9);

    // Video mode: mirroring buttons stay out of the menu.
    a.ui.mode = ModeVideoOnly;
    create();
    EXPECT_FALSE(actionNames(settings).contains("menu1MirrorLeftRight"));
    EXPECT_TRUE(actionNames(settings).contains("menu1MonoStyle"));

    // A menu background replaces the fill on both.
    image("portrait/menu_background_styles_mirroring.png", 8, 8, QColor(10, 20, 30));
    a.ui.mode = ModePhotosOnly;
    profile = create();
    EXPECT_EQ(QImage(profile + "/menu1_selected.png").pixel(400, 100), qRgb(10, 20, 30));
}

// With share.xml holding general_settings, the theme's GIF text is used. The photo text goes back
// to the default and the sender address is emptied, while the video text keeps the answer. An
// unfinished share.xml, or one with another root element, leaves the answers' texts in place.
TEST_F(Creation, SharingTextsOfTheTheme) {
    a.share.settings.textMsgPhotos = "Chosen on page 3";
    a.share.settings.emailFromAddress = "booth@example.invalid";
    a.share.settings.textMsgVideo = "Mine";
    writeFile(theme + "/share.xml",
              "<tamsel_didav><general_settings><textMsgGif>GIF text</textMsgGif>"
              "<textMsgVideo>not taken</textMsgVideo></general_settings></tamsel_didav>");
    create();
    EXPECT_EQ(settings.textMsgGif, "GIF text");
    EXPECT_EQ(settings.textMsgPhotos, CPhotoboothSettings().textMsgPhotos);
    EXPECT_EQ(settings.emailFromAddress, "");
    EXPECT_EQ(settings.textMsgVideo, "Mine");
    writeFile(theme + "/share.xml", "<tamsel_didav><general_settings>");
    create();
    EXPECT_EQ(settings.textMsgPhotos, "Chosen on page 3");
    EXPECT_EQ(settings.emailFromAddress, "booth@example.invalid");
    writeFile(theme + "/share.xml", "<other/>");
    create();
    EXPECT_EQ(settings.textMsgPhotos, "Chosen on page 3");
}

// ---- ready screens ---------------------------------------------------------------------------

class Variants : public Creation {
protected:
    // There are four styles on a row at 90 % down and five mirror modes on a row at 80 % down.
    // Each is 8 % wide and centred at 10, 30, 50, 70 (and 90) percent across. Selected images are
    // green and unselected blue, both at alpha 128.
    void SetUp() override {
        Creation::SetUp();
        // Half-transparent buttons: a trace of an earlier variant would show.
        const char* styles[] = {"color", "bw", "sepia", "comic"};
        const char* mirrors[] = {"mirrorOff", "mirrorLeftRight", "mirrorTopBottom", "mirror2x2", "mirrorSwapTopHalves"};
        for (int i = 0; i < 4; ++i) {
            const QString at = QStringLiteral("_{W8%L%1%T90%}.png").arg(10 + 20 * i);
            image(QString(styles[i]) + at, 40, 40, QColor(0, 255, 0, 128));
            image(QString(styles[i]) + "_unselected" + at, 40, 40, QColor(0, 0, 255, 128));
        }
        for (int i = 0; i < 5; ++i) {
            const QString at = QStringLiteral("_{W8%L%1%T80%}.png").arg(10 + 20 * i);
            image(QString(mirrors[i]) + at, 40, 40, QColor(0, 255, 0, 128));
            image(QString(mirrors[i]) + "_unselected" + at, 40, 40, QColor(0, 0, 255, 128));
        }
        a.ui.menuForOptions = false;
        a.ui.addMirroring = true;
        a.share.addGallery = false;
    }
    // These are the nine action names the variants give. The mirror2x2 and mirrorSwapTopHalves
    // images map to mosaic2x2Style and swapTopHalvesStyle.
    static QStringList styleActions() {
        return {"colorStyle",           "monoStyle",      "sepiaStyle",
                "comicStyle",           "mirrorOffStyle", "mirrorLeftRightStyle",
                "mirrorTopBottomStyle", "mosaic2x2Style", "swapTopHalvesStyle"};
    }
};

// With one shared ready screen there are 4 styles times 5 mirror modes, for both ready and
// gif_ready, giving 40 overlays. The color style and mirrorOff appear as "normal" and "off" in the
// file names.
TEST_F(Variants, SingleReadyScreenWithStylesAndMirroring) {
    a.ui.mode = ModePhotosOrGifs;
    const QString profile = create();
    QStringList overlays;
    for (const QString& f : filesIn(profile))
        if (f.endsWith("_overlay.png")) overlays << f;
    EXPECT_EQ(overlays.size(), 40);
    EXPECT_TRUE(overlays.contains("ready_normal+off_overlay.png"));
    EXPECT_TRUE(overlays.contains("gif_ready_comic+swapTopHalves_overlay.png"));
    EXPECT_FALSE(overlays.contains("ready_overlay.png"));
    for (const QString& action : styleActions()) EXPECT_EQ(countOf(action), 1) << action.toStdString();

    // Each variant shows its own choice, and nothing of the variants before it.
    const QImage last(profile + "/ready_comic+swapTopHalves_overlay.png");
    // Each pixel must be exactly the half-transparent unselected blue (or, in the next check, the
    // selected green). Any earlier variant drawn under it would raise the other channel or the
    // alpha.
    auto onlyUnselected = [&](double fx, double fy) {
        const QRgb p = last.pixel(int(fx * 800), int(fy * 1280));
        return qGreen(p) == 0 && qBlue(p) > 250 && std::abs(qAlpha(p) - 128) <= 2;
    };
    auto onlySelected = [&](double fx, double fy) {
        const QRgb p = last.pixel(int(fx * 800), int(fy * 1280));
        return qGreen(p) > 250 && qBlue(p) == 0 && std::abs(qAlpha(p) - 128) <= 2;
    };
    EXPECT_TRUE(onlyUnselected(0.1, 0.9));  // color
    // Comic's button is centred at 70 % across on the style row, and swap top halves at 90 % on
    // the mirror row.
    EXPECT_TRUE(onlySelected(0.7, 0.9));    // comic
    EXPECT_TRUE(onlySelected(0.9, 0.8));    // swap top halves
    EXPECT_TRUE(onlyUnselected(0.1, 0.8));  // mirror off
    EXPECT_EQ(readFile(profile + "/ready_sepia+off_overlay.png"),
              readFile(profile + "/gif_ready_sepia+off_overlay.png"));
}

// With mirroring off, there is one overlay per style. Removing the selected color image drops the
// colorStyle action, while color_unselected still appears on the other variants.
TEST_F(Variants, ActionsComeFromTheFirstVariantOnly) {
    // No "color" image: no colorStyle action, though other variants show color_unselected.
    QFile::remove(theme + "/color_{W8%L10%T90%}.png");
    a.ui.mode = ModePhotosOnly;
    a.ui.addMirroring = false;
    QString profile = create();
    EXPECT_EQ(countOf("colorStyle"), 0);
    EXPECT_EQ(countOf("monoStyle"), 1);
    EXPECT_EQ(filesIn(profile).filter("_overlay.png"),
              (QStringList{"ready_comic_overlay.png", "ready_monochrome_overlay.png", "ready_normal_overlay.png",
                           "ready_sepia_overlay.png"}));
    // The rectangle is that of the image of the first variant: bw unselected.
    EXPECT_NEAR(rects("monoStyle").value(0).x, 30 - 4, 0.2);
}

// With separate ready screens, both the photo and the GIF ready screen get style variants, but
// their actions come once. In GIFs-only mode with mirroring there are 4 times 5 = 20 gif_ready
// overlays. Video gets the four style overlays only, and a single overlay once styles are off.
TEST_F(Variants, GifReadyScreenAddsStyleActionsOnlyWithoutPhotos) {
    a.ui.addMirroring = false;
    a.ui.mode = ModePhotosOrGifs;
    a.ui.separateReadyScreens = true;
    QString profile = create();
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_ready_monochrome_overlay.png"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/ready_monochrome_overlay.png"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/gif_ready_overlay.png"));
    EXPECT_EQ(countOf("monoStyle"), 1);  // from the photo ready screen only

    a.ui.mode = ModeGifsOnly;
    a.ui.addMirroring = true;
    profile = create();
    EXPECT_EQ(filesIn(profile).filter("gif_ready_").size(), 20);
    for (const QString& action : styleActions()) EXPECT_EQ(countOf(action), 1) << action.toStdString();

    // Video: style variants only, mirroring has none there.
    a.ui.mode = ModeVideoOnly;
    profile = create();
    EXPECT_EQ(filesIn(profile).filter("video_ready_"),
              (QStringList{"video_ready_comic_overlay.png", "video_ready_monochrome_overlay.png",
                           "video_ready_normal_overlay.png", "video_ready_sepia_overlay.png"}));
    EXPECT_EQ(countOf("mirrorOffStyle"), 0);
    EXPECT_EQ(countOf("sepiaStyle"), 1);
    a.ui.addStyles = false;
    profile = create();
    EXPECT_EQ(filesIn(profile).filter("video_ready_"), QStringList{"video_ready_overlay.png"});
    a.ui.menuForOptions = true;
    image("menu.png", 10, 10);
    create();
    // The menu.png image and the menu answer give the video screen its open-menu action.
    EXPECT_EQ(countOf("menu1OpenVideo"), 1);
}

TEST_F(Creation, PhotoReadyScreensAndTheirAnimations) {
    image("photo_start.png", 20, 10);
    image("boomerang.png", 20, 10);
    image("video.png", 20, 10);
    image("menu.png", 10, 10);
    for (const char* g : {"processing.gif", "ready.gif", "single_ready_x.gif"}) image(g, 10, 10);
    // Photos or GIFs on separate screens: the photo screen switches to GIFs.
    a.ui.mode = ModePhotosOrGifs;
    a.ui.separateReadyScreens = true;
    QString profile = create();
    EXPECT_EQ(countOf("stillsStart"), 1);
    EXPECT_EQ(rects("stillsToGif").size(), 1);
    EXPECT_EQ(countOf("menu1OpenPhoto"), 1);
    EXPECT_EQ(countOf("menu1OpenGif"), 2);  // the photo screen's menu carries both; the GIF screen one
    EXPECT_TRUE(QFileInfo::exists(profile + "/ready.gif"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/processing.gif"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/gif_ready_x.gif"));

    // One ready screen: the theme's single_ready GIF as gif_ready (and as ready with styles only).
    a.ui.separateReadyScreens = false;
    a.ui.menuForOptions = false;
    profile = create();
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_ready_x.gif"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/ready_x.gif"));
    a.ui.addMirroring = true;
    profile = create();
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_ready_x.gif"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/ready_x.gif"));

    // GIF-only and video-only events get nothing of the photo ready screen.
    for (int mode : {ModeGifsOnly, ModeVideoOnly}) {
        a.ui.mode = mode;
        profile = create();
        EXPECT_FALSE(QFileInfo::exists(profile + "/ready_overlay.png"));
        EXPECT_FALSE(QFileInfo::exists(profile + "/processing.gif"));
    }
    // Photos only: one photo screen whatever the separate screens answer says.
    a.ui.mode = ModePhotosOnly;
    a.ui.separateReadyScreens = true;
    a.ui.menuForOptions = true;
    profile = create();
    EXPECT_TRUE(QFileInfo::exists(profile + "/ready_overlay.png"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/gif_ready_overlay.png"));
    EXPECT_EQ(countOf("stillsToGif"), 0);
}

// ---- preview, print and share screens ------------------------------------------------------

TEST_F(Creation, PreviewPrintAndShareButtons) {
    image("accept_{L20%}.png", 10, 10);
    image("preview_accept_{L30%}.png", 10, 10);
    image("reject.png", 10, 10);
    image("plus.png", 10, 10);
    image("minus.png", 10, 10);
    image("email.png", 10, 10);
    image("share_cancel.png", 10, 10);
    writeFile(theme + "/1.mov", "movie one");
    image("2.gif", 10, 10);
    a.ui.acceptReject = true;
    a.ui.slideshowGif = true;
    a.ui.printCopies = 1;
    QString profile = create();
    EXPECT_NEAR(rects("stillsPhotoAccept").value(0).x + rects("stillsPhotoAccept").value(0).w / 2, 30, 0.2);
    EXPECT_EQ(rects("stillsPhotoRetake").size(), 1);
    EXPECT_EQ(countOf("stillsPrintsIncrement"), 0);
    // Theme movies and GIFs are copied under their own names, byte for byte, and 1.mov gains no
    // GIF twin.
    EXPECT_EQ(readFile(profile + "/1.mov"), QByteArray("movie one"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/2.gif"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/1.gif"));
    const QStringList actions = actionNames(settings);
    const qsizetype email = actions.indexOf("stillsShareEmail");
    ASSERT_GE(email, 0);
    // The email action of the share screen is followed at once by the gallery's photo and
    // slideshow email actions, and the slideshow one shares the share screen's rectangle.
    EXPECT_EQ(actions.mid(email, 3), (QStringList{"stillsShareEmail", "galleryPhotoEmail", "gallerySlideshowEmail"}));
    EXPECT_EQ(rects("gallerySlideshowEmail"), rects("stillsShareEmail"));
    for (const char* f : {"share.png", "share_slideshow.png", "gallery_share.png", "gallery_slideshow_share.png"})
        EXPECT_TRUE(QFileInfo::exists(profile + "/" + f)) << f;

    // Only accept: it carries the accept action. Copies above 1: plus and minus.
    QFile::remove(theme + "/preview_accept_{L30%}.png");
    a.ui.printCopies = 2;
    a.ui.slideshowGif = false;
    profile = create();
    EXPECT_NEAR(rects("stillsPhotoAccept").value(0).x + rects("stillsPhotoAccept").value(0).w / 2, 20, 0.2);
    EXPECT_EQ(countOf("stillsPrintsIncrement"), 1);
    EXPECT_EQ(countOf("stillsPrintsDecrement"), 1);
    EXPECT_FALSE(QFileInfo::exists(profile + "/share_slideshow.png"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/gallery_slideshow_share.png"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/gallery_share.png"));
    EXPECT_EQ(countOf("gallerySlideshowEmail"), 0);
    EXPECT_EQ(countOf("galleryPhotoExit"), 1);

    // No preview, accept on: no preview screen, no accept. No sharing: no share files at all.
    a.ui.previewPhotos = false;
    a.share.shareByEmail = false;
    profile = create();
    EXPECT_FALSE(QFileInfo::exists(profile + "/preview.png"));
    EXPECT_EQ(countOf("stillsPhotoAccept"), 0);
    for (const QString& f : filesIn(profile)) EXPECT_FALSE(f.contains("share")) << f.toStdString();
}

// When the theme has only video_countdown.mov, it serves as the GIF countdown. Once
// gif_countdown.gif exists it is used instead, and no .mov is written.
TEST_F(Creation, GifAndVideoAnimations) {
    writeFile(theme + "/video_countdown.mov", "movie");
    a.ui.mode = ModeGifsOnly;
    QString profile = create();
    EXPECT_EQ(readFile(profile + "/gif_countdown.mov"), QByteArray("movie"));
    image("gif_countdown.gif", 10, 10);
    profile = create();
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_countdown.gif"));
    EXPECT_FALSE(QFileInfo::exists(profile + "/gif_countdown.mov"));

    image("video_capture_{W50%}.gif", 10, 10);
    image("gif_reject.png", 10, 10);
    image("reject.png", 10, 10);
    a.ui.gifConfirmation = true;
    profile = create();
    // The video capture GIF is written under the GIF capture name with its placement token kept.
    // With confirmation on, the GIF playback screen gets a reject action but no accept, since the
    // theme has no accept image.
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_capture_{W50%}.gif"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/gif_playback.png"));
    EXPECT_EQ(countOf("gifReject"), 1);
    EXPECT_EQ(countOf("gifAccept"), 0);

    a.ui.mode = ModeVideoOnly;
    a.ui.videoConfirmation = true;
    a.share.shareByText = true;
    image("mms.png", 10, 10);
    profile = create();
    const QImage capture(profile + "/video_capture.png");
    EXPECT_EQ(capture.size(), QSize(800, 1280));
    // With no capture image in the theme, video_capture.png is a transparent full screen.
    EXPECT_EQ(qAlpha(capture.pixel(400, 640)), 0);
    EXPECT_TRUE(QFileInfo::exists(profile + "/video_countdown.mov"));
    EXPECT_TRUE(QFileInfo::exists(profile + "/video_playback.png"));
    EXPECT_EQ(countOf("videoReject"), 1);
    // mms.png and text sharing give text actions on both the video share screen and the gallery's
    // video screen.
    EXPECT_EQ(countOf("videoShareTextLocal"), 1);
    EXPECT_EQ(countOf("galleryVideoTextLocal"), 1);
}

}  // namespace
