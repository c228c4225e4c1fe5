/*
 * Builds short video clips through makeClip with ffmpeg-style arguments and checks the movie
 * preview calls. They cover which frame a position word picks, how the frame is fit into a square,
 * which files give no frame, and pixel aspect correction. The test expects the reader opened by
 * GetMoviePreviewFrame or OpenVideoFile to stay open, so that GetVideoDuration, CanSeekVideo,
 * GetVideoFrameBitmap and GetVideoFormat act on it. After an empty path those calls report
 * kVideoNotInitialized. Frames are told apart by the colour of their centre pixel.
 */
#include "common/MoviePreview.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

using namespace tamsel;

namespace {

using tamsel::test::makeClip;

// At a rate of 10, the three colour sources make 100 frames, well under the key frame interval of
// 1000 set by -g.
QStringList colorInputs(const QString& size, double rate) {
    QStringList a;
    // red 0-3 s, green 3-7 s, blue 7-10 s; one key frame only, so seeking has to decode forward.
    for (const auto& [c, d] : {std::pair{"red", 3}, {"green", 4}, {"blue", 3}})
        a << "-f"
          << "lavfi"
          << "-i" << QString("color=c=%1:s=%2:r=%3:d=%4").arg(c, size).arg(rate).arg(d);
    a << "-filter_complex"
      << "[0][1][2]concat=n=3:v=1:a=0"
      << "-c:v"
      << "libx264"
      << "-preset"
      << "ultrafast"
      << "-pix_fmt"
      << "yuv420p"
      << "-g"
      << "1000";
    return a;
}

// The extension picks the container; the picture is always 320x240 at 10 frames per second.
QString colorClip(const QString& ext = "mp4") { return makeClip("colors." + ext, colorInputs("320x240", 10)); }

enum class Hue { Red, Green, Blue, Other };
// The bounds leave room for colour drift from yuv420p encoding; the green test asks less of the
// green channel so that a mid green still counts.
Hue hueAt(const QImage& img) {
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    if (c.red() > 180 && c.green() < 60 && c.blue() < 60) return Hue::Red;
    if (c.green() > 90 && c.red() < 60 && c.blue() < 60) return Hue::Green;
    if (c.blue() > 180 && c.red() < 60 && c.green() < 60) return Hue::Blue;
    return Hue::Other;
}

}  // namespace

TEST(MoviePreview, PositionPicksTheFrame) {
    const QString clip = colorClip();
    ASSERT_FALSE(clip.isEmpty());
    // The position word is matched regardless of case; the middle of 10 s is 5 s, which falls in
    // the green stretch from 3 to 7 s.
    const QImage middle = GetMoviePreviewFrame(clip, "MIDDLE", 400);
    ASSERT_FALSE(middle.isNull());
    EXPECT_EQ(middle.size(), QSize(320, 240));  // never enlarged
    EXPECT_EQ(middle.format(), QImage::Format_RGB32);
    EXPECT_EQ(hueAt(middle), Hue::Green);
    EXPECT_EQ(hueAt(GetMoviePreviewFrame(clip, "end", 400)), Hue::Blue);
    EXPECT_EQ(hueAt(GetMoviePreviewFrame(clip, "start", 400)), Hue::Red);
    EXPECT_EQ(hueAt(GetMoviePreviewFrame(colorClip("mov"), "middle", 100)), Hue::Green);
    qint64 duration = 0;
    ASSERT_EQ(GetVideoDuration(&duration), 0);
    // A 10 s clip reports about 1e8, so the duration is in 100-nanosecond units; the tolerance of
    // 1e6 allows 0.1 s.
    EXPECT_NEAR(double(duration), 1e8, 1e6);
    bool seek = false;
    EXPECT_EQ(CanSeekVideo(&seek), 0);
    EXPECT_TRUE(seek);
    // Past the end: the last frame.
    QImage img;
    int w = 0, h = 0;
    // 5e8 is 50 s, far past the 10 s end. The 50x50 box scales 320x240 by 50/320, giving 50x37.5,
    // which is reported as 50x37.
    EXPECT_EQ(GetVideoFrameBitmap(qint64(5e8), &img, 50, 50, &w, &h), 0);
    EXPECT_EQ(hueAt(img), Hue::Blue);
    EXPECT_EQ(QSize(w, h), QSize(50, 37));
}

TEST(MoviePreview, FitsTheSquareKeepingProportions) {
    const QString wide = makeClip("wide.mp4", {"-f", "lavfi", "-i", "testsrc=s=1920x1080:r=1:d=10", "-c:v", "libx264",
                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const QString tall = makeClip("tall.mp4", {"-f", "lavfi", "-i", "testsrc=s=1080x1920:r=1:d=2", "-c:v", "libx264",
                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // 400/1920 scales 1920x1080 to 400x225; the tall clip is the same case turned on its side.
    EXPECT_EQ(GetMoviePreviewFrame(wide, "middle", 400).size(), QSize(400, 225));
    EXPECT_EQ(GetMoviePreviewFrame(tall, "middle", 400).size(), QSize(225, 400));
}

TEST(MoviePreview, NoMovieNoFrame) {
    const QString dir = tamsel::test::testHome() + "/clips";
    // An AVI clip, a missing file, an audio-only file and 4096 bytes of junk all give a null
    // image.
    const QString avi = makeClip("colors.avi", {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=5:d=1"});
    EXPECT_TRUE(GetMoviePreviewFrame(avi, "middle", 100).isNull());
    EXPECT_TRUE(GetMoviePreviewFrame(dir + "/missing.mp4", "middle", 100).isNull());
    const QString audio = makeClip("audio.mp4", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"});
    EXPECT_TRUE(GetMoviePreviewFrame(audio, "middle", 100).isNull());
    tamsel::test::writeFile(dir + "/junk.mp4", QByteArray(4096, 'j'));
    EXPECT_TRUE(GetMoviePreviewFrame(dir + "/junk.mp4", "middle", 100).isNull());
    // Opening an empty path only releases the reader.
    EXPECT_LT(OpenVideoFile(QString()), 0);
    qint64 d = 0;
    EXPECT_EQ(GetVideoDuration(&d), kVideoNotInitialized);
    QImage img;
    EXPECT_EQ(GetVideoFrameBitmap(0, &img, 10, 10, nullptr, nullptr), kVideoNotInitialized);
}

TEST(MoviePreview, PixelAspectRatio) {
    // Only one side is stretched so the picture never shrinks: with 4/3 the width grows to 720x4/3
    // = 960, and with 3/4 the height grows to 480x4/3 = 640 instead.
    EXPECT_EQ(CorrectAspectRatio(QRect(0, 0, 720, 480), 4, 3), QRect(0, 0, 960, 480));
    EXPECT_EQ(CorrectAspectRatio(QRect(0, 0, 720, 480), 3, 4), QRect(0, 0, 720, 640));
    EXPECT_EQ(CorrectAspectRatio(QRect(0, 0, 720, 480), 1, 1), QRect(0, 0, 720, 480));
    // setsar=4/3 records the pixel aspect in the clip, so the coded size stays 720x480 while the
    // corrected picture is 960x480.
    const QString sar = makeClip("sar.mp4", {"-f", "lavfi", "-i", "color=c=red:s=720x480:r=5:d=1", "-vf", "setsar=4/3",
                                             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_EQ(OpenVideoFile(sar), 0);
    VideoFormat f;
    ASSERT_EQ(GetVideoFormat(&f), 0);
    EXPECT_EQ(f.width, 720u);
    EXPECT_EQ(f.height, 480u);
    EXPECT_EQ(f.pictureRect, QRect(0, 0, 960, 480));
    EXPECT_EQ(CurrentVideoFormat().pictureRect, QRect(0, 0, 960, 480));
    // Releases the reader opened above so later tests start without it.
    CloseVideoFile();
}
