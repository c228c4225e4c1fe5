// Attachment images: which attachments become a new JPEG, the image steps in their order on
// photos with and without an orientation tag, movie stills, and the private temporary names.
#include "hub/sharing/AttachmentImages.h"

#include "tests/hub/EmailTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Fixture giving each test two 1800x1200 quadrant photos: `plain` has no orientation tag, and
// `upright6` has the same pixels with orientation tag 6, so its upright form is 1200x1800.
class AttachmentImages : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder sits below testHome(), and mkpath also succeeds when the folder already
        // exists from an earlier test.
        folder = testHome() + "/attachments";
        QDir().mkpath(folder);
        plain = folder + "/IMG_0042.jpg";
        ASSERT_TRUE(writeJpeg(plain, quadrantImage(1800, 1200)));
        upright6 = folder + "/IMG_0043.jpg";  // a camera held on its side: tag 6, pixels lying
        ASSERT_TRUE(writeJpeg(upright6, quadrantImage(1800, 1200), 6));
    }
    // Starts with sentPath equal to sourcePath; a successful preparation replaces sentPath with a
    // new file, and a case that needs none leaves it as it is.
    CAttachmentInfo attachment(const QString& source) {
        CAttachmentInfo a;
        a.sourcePath = source;
        a.sentPath = source;
        return a;
    }
    // Prepares a and returns the JPEG that would be sent.
    QImage prepared(CAttachmentInfo& a, bool autoRotate = true) {
        QString error;
        // EXPECT rather than ASSERT, so a failed preparation still reads whatever sentPath names;
        // the error text is printed with the failure.
        EXPECT_TRUE(PrepareAttachment(
            a, autoRotate, [this](const QString& t) { logged << t; }, &error))
            << error.toStdString();
        QImageReader r(a.sentPath);
        // Auto-transform is off so the test sees the stored pixels; an orientation tag left in the
        // file would not rotate them, so the expected sizes show whether rotation was baked in.
        r.setAutoTransform(false);
        return r.read();
    }
    QString folder, plain, upright6;
    QStringList logged;
};

// Each case sets fields, then checks size and corners. Corner order is top-left, top-right,
// bottom-left, bottom-right, and the source has red, green, blue, white in those quarters.
TEST_F(AttachmentImages, StepsInTheirOrder) {
    using H = Hue;
    struct Case {
        const char* what;
        bool tagged;  // the photo with orientation tag 6
        bool autoRotate;
        std::function<void(CAttachmentInfo&)> set;
        QSize size;
        QList<Hue> corners;
    } cases[] = {
        {"margins left and right 50",
         false,
         true,
         [](auto& a) { a.marginLeft = a.marginRight = 50; },
         {1700, 1200},
         {H::Red, H::Green, H::Blue, H::White}},
        {"margin top only",
         false,
         true,
         [](auto& a) { a.marginTop = 600; },
         {1800, 600},
         {H::Blue, H::White, H::Blue, H::White}},
        {"margins without area",
         false,
         true,
         [](auto& a) { a.marginTop = a.marginBottom = 600; },
         {1800, 1200},
         {H::Red, H::Green, H::Blue, H::White}},
        {"crop wider than the photo, negative x",
         false,
         true,
         [](auto& a) {
             // x -5 and width 5000 are clamped to the photo: 1800 wide, rows 600 to 899 of the
             // blue/white half.
             a.cropX = -5;
             a.cropY = 600;
             a.cropWidth = 5000;
             a.cropHeight = 300;
         },
         {1800, 300},
         {H::Blue, H::White, H::Blue, H::White}},
        {"crop of the top right quarter",
         false,
         true,
         [](auto& a) {
             a.cropX = 900;
             a.cropY = 0;
             a.cropWidth = 900;
             a.cropHeight = 600;
         },
         {900, 600},
         {H::Green, H::Green, H::Green, H::Green}},
        {"crop after margins",
         false,
         true,
         [](auto& a) {
             // A 900 left margin leaves the right half, 900x1200 (green over white). The crop then
             // takes its lower 600 rows, so all four corners are white.
             a.marginLeft = 900;
             a.cropX = 0;
             a.cropY = 600;
             a.cropWidth = 900;
             a.cropHeight = 600;
         },
         {900, 600},
         {H::White, H::White, H::White, H::White}},
        {"size limit keeps proportions",
         false,
         true,
         [](auto& a) { a.maxWidth = a.maxHeight = 600; },
         {600, 400},
         {H::Red, H::Green, H::Blue, H::White}},
        {"size limit needs both values",
         false,
         true,
         [](auto& a) {
             // maxWidth alone does not scale. rotate=180 is set so NeedsPreparation still holds;
             // the corners come out reversed.
             a.maxWidth = 600;
             a.rotate = 180;
         },
         {1800, 1200},
         {H::White, H::Blue, H::Green, H::Red}},
        {"rotate 90 comes last",
         false,
         true,
         [](auto& a) {
             // Scaling comes first: 1800x1200 fits 900x900 as 900x600. A clockwise quarter turn
             // then gives 600x900, with old bottom-left (blue) at top-left.
             a.rotate = 90;
             a.maxWidth = a.maxHeight = 900;
         },
         {600, 900},
         {H::Blue, H::Red, H::White, H::Green}},
        {"rotate 270",
         false,
         true,
         [](auto& a) { a.rotate = 270; },
         {1200, 1800},
         {H::Green, H::White, H::Red, H::Blue}},
        {"rotate 45 does nothing",
         false,
         true,
         [](auto& a) { a.rotate = 45; },
         {1800, 1200},
         {H::Red, H::Green, H::Blue, H::White}},
        {"orientation first, then the size limit",
         true,
         true,
         [](auto& a) { a.maxWidth = a.maxHeight = 1200; },
         {800, 1200},
         {H::Blue, H::Red, H::White, H::Green}},
        {"values refer to the upright photo",
         true,
         true,
         [](auto& a) {
             // Tag 6 is applied first, so the crop is taken from the upright 1200x1800 photo. Its
             // top-left 600x900 is blue, the old bottom-left.
             a.cropX = 0;
             a.cropY = 0;
             a.cropWidth = 600;
             a.cropHeight = 900;
         },
         {600, 900},
         {H::Blue, H::Blue, H::Blue, H::Blue}},
        {"orientation off",
         true,
         false,
         [](auto& a) { a.marginLeft = 1; },
         {1799, 1200},
         {H::Red, H::Green, H::Blue, H::White}},
    };
    // Every prepared case must give a new file in the private folder, and RemovePreparedFile must
    // delete it. None of them may write to the log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAttachmentInfo a = attachment(c.tagged ? upright6 : plain);
        c.set(a);
        ASSERT_TRUE(NeedsPreparation(a));
        const QImage img = prepared(a, c.autoRotate);
        EXPECT_NE(a.sentPath, a.sourcePath);
        EXPECT_TRUE(a.sentPath.startsWith(PrivateTempFolder() + "/"));
        EXPECT_EQ(img.size(), c.size);
        EXPECT_EQ(cornerHues(img), c.corners);
        RemovePreparedFile(a);
        EXPECT_FALSE(QFile::exists(a.sentPath));
    }
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(AttachmentImages, WhatIsSentAsItIs) {
    // A tagged photo without steps keeps its tag and goes as the camera wrote it.
    CAttachmentInfo tagged = attachment(upright6);
    // With no steps, NeedsPreparation is false and the file goes out untouched. Read without
    // auto-transform, it is still 1800x1200.
    EXPECT_FALSE(NeedsPreparation(tagged));
    EXPECT_EQ(prepared(tagged).size(), QSize(1800, 1200));
    EXPECT_EQ(tagged.sentPath, upright6);

    // Switched off: never prepared, whatever it asks for.
    CAttachmentInfo off = attachment(plain);
    // attach=false outweighs the rotate request.
    off.attach = false;
    off.rotate = 90;
    EXPECT_FALSE(NeedsPreparation(off));

    // .jpeg, .png and other files go as they are.
    for (const char* name : {"/photo.jpeg", "/photo.png", "/notes.txt"}) {
        CAttachmentInfo a = attachment(folder + name);
        // Even a 10x10 limit does not make these names need preparation.
        a.maxWidth = a.maxHeight = 10;
        EXPECT_FALSE(NeedsPreparation(a)) << name;
    }

    // A .jpg that is no image: sent unchanged, without a word.
    const QString broken = folder + "/broken.jpg";
    ASSERT_TRUE(writeFile(broken, "not a jpeg"));
    CAttachmentInfo b = attachment(broken);
    b.rotate = 90;
    QString error;
    // An empty logger is passed. An unreadable .jpg still counts as success: sentPath stays on the
    // original and nothing is logged.
    EXPECT_TRUE(PrepareAttachment(b, true, {}, &error));
    EXPECT_EQ(b.sentPath, broken);
}

TEST_F(AttachmentImages, MovieStill) {
    const QString clip = colourClip();
    ASSERT_FALSE(clip.isEmpty());
    CAttachmentInfo end = attachment(clip);
    end.previewMode = "end";
    end.maxWidth = 160;
    // The braces of the name are dropped, and the rest is joined to the clip's base name:
    // colours_movie.jpg.
    end.name = "{movie}";
    const QImage still = prepared(end);
    EXPECT_EQ(QFileInfo(end.sentPath).fileName(), "colours_movie.jpg");
    // Unlike photos, a movie still scales with maxWidth alone: the 320x240 frame at width 160
    // keeps 4:3, giving 160x120.
    EXPECT_EQ(still.size(), QSize(160, 120));
    EXPECT_EQ(cornerHues(still), (QList<Hue>{Hue::Blue, Hue::Blue, Hue::Blue, Hue::Blue}));
    RemovePreparedFile(end);

    // Without a size the frame keeps the movie's own.
    CAttachmentInfo first = attachment(clip);
    first.previewMode = "first";
    EXPECT_EQ(prepared(first).size(), QSize(320, 240));
    EXPECT_EQ(cornerHues(prepared(first))[0], Hue::Red);
    RemovePreparedFile(first);

    // No preview: the movie itself; a movie without frames: the movie itself, with the log line.
    CAttachmentInfo asIs = attachment(clip);
    // Without previewMode a movie needs no preparation.
    EXPECT_FALSE(NeedsPreparation(asIs));
    const QString fake = folder + "/fake.mp4";
    ASSERT_TRUE(writeFile(fake, "no movie"));
    CAttachmentInfo noFrame = attachment(fake);
    noFrame.previewMode = "middle";
    QString error;
    EXPECT_TRUE(PrepareAttachment(
        noFrame, true, [this](const QString& t) { logged << t; }, &error));
    EXPECT_EQ(noFrame.sentPath, fake);
    // A clip with no frame still succeeds and sends the file itself. It reports through the
    // logger, not the error out-parameter.
    EXPECT_EQ(logged, QStringList{"Error creating preview of movie file: " + fake});
}

TEST_F(AttachmentImages, TemporaryNamesStayInThePrivateFolder) {
    const QString dir = PrivateTempFolder();
    ASSERT_FALSE(dir.isEmpty());
    // The private folder must have no group or other read or write bits.
    EXPECT_EQ(QFileInfo(dir).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_NE(dir, QDir::tempPath());

    // Braces around the name are dropped: base, underscore, name, .jpg.
    const QString first = MakeTempJpegPath("IMG_0042", "{photo1}");
    EXPECT_EQ(first, dir + "/IMG_0042_photo1.jpg");
    // The same names again: a second, different file.
    const QString second = MakeTempJpegPath("IMG_0042", "{photo1}");
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.startsWith(dir + "/IMG_0042_photo1_"));
    // Braces only at the ends go; separators and control characters anywhere.
    EXPECT_EQ(MakeTempJpegPath("a", "{{x{y}z}}"), dir + "/a_x{y}z.jpg");
    // Every one of these names must end up as a single file name directly inside the private
    // folder.
    for (const char* hostile : {"../../../etc/passwd", "/abs/path", "..\\..\\win", "a\nb\tc", ".."}) {
        const QString p = MakeTempJpegPath("IMG", hostile);
        EXPECT_EQ(QFileInfo(p).absolutePath(), dir) << hostile;
        EXPECT_FALSE(QFileInfo(p).fileName().contains('/')) << hostile;
    }
    // 300 ASCII bytes plus 400 two-byte UTF-8 characters is 1100 bytes. It must be cut to at most
    // 255 bytes and still be created.
    const QString longName = MakeTempJpegPath(QString(300, 'b'), QString(400, QChar(0x00FC)));
    EXPECT_EQ(QFileInfo(longName).absolutePath(), dir);
    EXPECT_LE(QFileInfo(longName).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(QFile::exists(longName));
}

TEST_F(AttachmentImages, FailedSaveIsAnError) {
    // The private folder stops taking files.
    const QString dir = PrivateTempFolder();
    // The folder is moved aside, and a plain file at its path makes the save fail.
    ASSERT_TRUE(QDir().rename(dir, dir + ".away"));
    ASSERT_TRUE(writeFile(dir, "in the way"));
    CAttachmentInfo a = attachment(plain);
    a.rotate = 90;
    QString error;
    EXPECT_FALSE(PrepareAttachment(a, true, {}, &error));
    EXPECT_EQ(error, "Error saving prepared image of " + plain);
    // On failure sentPath keeps the source, and false comes with the saving error.
    EXPECT_EQ(a.sentPath, plain);
    QFile::remove(dir);
    // The real folder is restored for the tests that follow.
    ASSERT_TRUE(QDir().rename(dir + ".away", dir));
}

}  // namespace
