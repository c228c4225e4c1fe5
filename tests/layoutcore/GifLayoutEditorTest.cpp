// The GIF layout editor without its window: frame lists of burst and slideshow GIFs, frames
// drawn on demand and the playback interval.
#include "editor/layoutcore/GifLayoutEditor.h"
#include "tests/layoutcore/LayoutEditorFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::Profile;

// Titles are read by number and stop at the first number with no file, so gif_title_4.jpg is not
// counted. Body frames show gif_background.jpg, except body frame 2, which has overlay 2 on the
// default background. The slideshow overlay file belongs to the other mode and is not used.
TEST(GifFrames, BurstListWithTitlesBodyAndCredits) {
    Profile pr;
    pr.s.gifFramesToCapture = 4;
    pr.s.gifBoomerang = true;
    pr.s.gifOverlaysPerPhoto = 1;
    pr.image("gif_title_1.jpg");
    pr.image("gif_title_2.jpg");
    pr.image("gif_title_4.jpg");  // 3 is missing: two titles
    pr.image("gif_credits_1.jpg");
    pr.image("gif_background.jpg");
    pr.image("gif_overlay_2.png", Qt::transparent);
    pr.image("slideshow_gif_overlay.png", Qt::transparent);  // the other mode's
    GifLayoutEditor ed(pr.s, GifLayoutMode::Burst);
    ed.Open();
    GifFrameList& f = ed.Frames();
    EXPECT_EQ(f.TitleCount(), 2);
    EXPECT_EQ(f.BodyCount(), 6);
    EXPECT_EQ(f.CreditCount(), 1);
    EXPECT_EQ(f.Lines(),
              QStringList({"1) gif_title_1.jpg", "2) gif_title_2.jpg", "3) gif_background.jpg",
                           "4) default background, overlay 2", "5) gif_background.jpg", "6) gif_background.jpg",
                           "7) gif_background.jpg", "8) gif_background.jpg", "9) gif_credits_1.jpg"}));
    EXPECT_EQ(f.SectionOf(1), GifSection::Title);
    EXPECT_EQ(f.SectionOf(2), GifSection::Body);
    EXPECT_EQ(f.SectionOf(8), GifSection::Credits);
    EXPECT_EQ(f.Info(7).photoNumber, 2);
}

// Out-of-range counts are clamped when the editor opens: zero loops becomes 1 and 500 overlays per
// photo becomes 200, so 2 photos give 400 body frames. In slideshow mode only titles with the
// slideshow_ prefix count, so gif_title_2.jpg adds nothing.
TEST(GifFrames, SlideshowNamesCarryThePrefixAndCountsAreClamped) {
    Profile pr;
    pr.s.numberOfPhotos = 2;
    pr.s.slideshowBoomerang = false;
    pr.s.slideshowLoops = 0;
    pr.s.slideshowOverlaysPerPhoto = 500;
    pr.image("slideshow_gif_title_1.jpg");
    pr.image("gif_title_2.jpg");
    GifLayoutEditor ed(pr.s, GifLayoutMode::Slideshow);
    ed.Open();
    EXPECT_EQ(ed.settings().slideshowLoops, 1);
    EXPECT_EQ(ed.settings().slideshowOverlaysPerPhoto, 200);
    EXPECT_EQ(ed.Frames().TitleCount(), 1);
    EXPECT_EQ(ed.Frames().BodyCount(), 400);
    EXPECT_EQ(ed.Frames().Lines()[0], "1) slideshow_gif_title_1.jpg");
    EXPECT_EQ(ed.Frames().Lines()[1], "2) no background or overlay");
    EXPECT_EQ(ed.WindowTitle(), "Slideshow GIF Layout: " + QDir(pr.dir.path()).path());
}

// 3 photos with 20 overlays each give 60 frames. Frames are drawn when asked for, and with
// cacheLimit 4 only four stay cached after all 60 are drawn; an index out of range gives a null
// image.
TEST(GifFrames, FramesAreDrawnOnDemandAndTheCacheStaysBounded) {
    Profile pr;
    pr.s.gifFramesToCapture = 3;
    pr.s.gifBoomerang = false;
    pr.s.gifOverlaysPerPhoto = 20;
    pr.s.aspectRatio = QStringLiteral("square");
    pr.image("gif_background_2.jpg", Qt::blue);
    GifLayoutEditor ed(pr.s, GifLayoutMode::Burst);
    ed.Open();
    GifFrameList& f = ed.Frames();
    ASSERT_EQ(f.Count(), 60);
    f.cacheLimit = 4;
    for (int i = 0; i < f.Count(); ++i) ASSERT_FALSE(f.Frame(i).isNull());
    EXPECT_EQ(f.CachedFrames(), 4);
    const QImage first = f.Frame(0);
    EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::white));                         // no background: white
    EXPECT_EQ(first.pixelColor(100, 50), QColor(200, 120, 120));                  // placeholder in the square area
    EXPECT_EQ(first.pixelColor(15, 50).red(), first.pixelColor(15, 50).green());  // grey photo box
    EXPECT_LT(first.pixelColor(15, 50).red(), 255);
    const QColor second = f.Frame(1).pixelColor(2, 2);  // background 2 on frame 2 (a JPEG)
    EXPECT_GT(second.blue(), 240);
    EXPECT_LT(second.red(), 15);
    EXPECT_EQ(f.Frame(-1).isNull(), true);
}

// With removeBg set and silhouette.png in the program folder, the square photo area shows the
// black silhouette and the grey photo box is not drawn.
TEST(GifFrames, BackgroundRemovalShowsTheSilhouetteAndNoGreyBox) {
    Profile pr;
    pr.s.gifFramesToCapture = 1;
    pr.s.removeBg = 1;
    pr.s.aspectRatio = QStringLiteral("square");
    QTemporaryDir program;
    QImage sil(20, 40, QImage::Format_ARGB32);
    sil.fill(QColor(0, 0, 0));
    ASSERT_TRUE(sil.save(program.filePath("silhouette.png")));
    GifLayoutEditor ed(pr.s, GifLayoutMode::Burst);
    ed.programFolder = program.path();
    ed.Open();
    const QImage frame = ed.Frames().Frame(0);
    EXPECT_EQ(frame.pixelColor(15, 50), QColor(Qt::white));   // box not filled
    EXPECT_EQ(frame.pixelColor(100, 80), QColor(Qt::black));  // silhouette bottom centre
}

// Seconds become whole milliseconds with a floor of 10, which zero and negative intervals also
// meet.
TEST(GifEditor, PlaybackIntervalHasASafeMinimum) {
    struct Case {
        double seconds;
        int ms;
    } cases[] = {{0.25, 250}, {0.1, 100}, {0.0004, 10}, {0, 10}, {-1, 10}};
    for (const Case& c : cases) {
        CPhotoboothSettings s;
        s.gifPlaybackInterval = c.seconds;
        EXPECT_EQ(GifLayoutEditor(s, GifLayoutMode::Burst).PlaybackIntervalMs(), c.ms) << c.seconds;
    }
}
