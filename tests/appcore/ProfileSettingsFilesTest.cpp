// Profile settings files: orientation detection, file checks, paths relative to the event folder.
#include "editor/appcore/ProfileSettingsFiles.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using tamsel::test::writeFile;

namespace {

// A settings file needs no more than the tamsel_didav root with a photo_settings child.
const QByteArray kSettings = "<?xml version=\"1.0\"?><tamsel_didav><photo_settings/></tamsel_didav>";

// An image of w x h pixels; 0 x 0 writes a file that is no image.
void image(const QString& path, int w, int h) {
    // A width of 0 marks a file that is not an image; the height is then ignored.
    if (w == 0) {
        ASSERT_TRUE(writeFile(path, "no image"));
        return;
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(img.save(path)) << path.toStdString();
}

struct Img {
    const char* name;
    int w, h;
};

struct OrientationCase {
    const char* label;
    std::vector<Img> images;
    bool landscape;
};

class ProfileSettingsOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(ProfileSettingsOrientation, DecidesFromTheScreenImages) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/profile";
    ASSERT_TRUE(writeFile(folder + "/settings.xml", kSettings));
    for (const Img& i : GetParam().images) image(folder + "/" + i.name, i.w, i.h);
    EXPECT_EQ(DetectSettingsOrientation(folder + "/settings.xml"), GetParam().landscape);
}

// Landscape only when width exceeds height, so a square counts as portrait. PNGs named like ready,
// standby or share are tried first, and splash.png is not. Other JPEGs decide after that. An image
// 100 pixels wide is skipped, 150 is used. With nothing usable the result is landscape.
const OrientationCase kOrientationCases[] = {
    {"ready_landscape", {{"ready.png", 2048, 1536}}, true},
    {"ready_portrait", {{"ready.png", 1536, 2048}}, false},
    {"square_is_portrait", {{"share.png", 500, 500}}, false},
    {"narrow_skipped_next_decides", {{"a_ready.png", 100, 2000}, {"b_standby.png", 300, 200}}, true},
    {"upper_case_name_counts", {{"Standby.PNG", 200, 400}}, false},
    {"splash_png_does_not_count", {{"splash.png", 200, 400}}, true},
    {"any_jpeg_decides_after_png_pass", {{"splash.png", 200, 400}, {"photo.jpg", 400, 800}}, false},
    {"qualifying_png_wins_over_jpeg", {{"aaa.jpg", 400, 800}, {"zz_share.png", 800, 400}}, true},
    {"small_jpeg_skipped", {{"photo.jpg", 100, 50}}, true},
    {"nothing_is_landscape", {}, true},
    {"unreadable_png_skipped", {{"ready.png", 0, 0}, {"share.png", 150, 300}}, false},
};

// The label names each instance, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Table, ProfileSettingsOrientation, ::testing::ValuesIn(kOrientationCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ProfileSettingsChecks, ChosenFileMessages) {
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/p/settings.xml";
    ASSERT_TRUE(writeFile(p, "not xml <"));
    EXPECT_EQ(checkChosenSettingsFile(p, true), "ERROR: settings file is not a valid XML file");
    ASSERT_TRUE(writeFile(p, "<Tamsel_didav><photo_settings/></Tamsel_didav>"));
    EXPECT_EQ(checkChosenSettingsFile(p, true), "Error: <tamsel_didav> tag not found\nRoot tag: Tamsel_didav");
    ASSERT_TRUE(writeFile(p, "<tamsel_didav><other/></tamsel_didav>"));
    EXPECT_EQ(checkChosenSettingsFile(p, true), "Error: <photo_settings> tag not found");
    ASSERT_TRUE(writeFile(p, kSettings));
    EXPECT_EQ(checkChosenSettingsFile(p, true), "");
    // kSettings with no images counts as landscape, so it is refused for a portrait profile. The
    // message ends with a newline.
    EXPECT_EQ(checkChosenSettingsFile(p, false),
              "ERROR: the selected settings are for landscape orientation and cannot be assigned to a "
              "portrait profile\n");
    // A 600 x 800 ready.png makes the same file portrait, so the landscape check now fails.
    image(tmp.path() + "/p/ready.png", 600, 800);
    EXPECT_EQ(checkChosenSettingsFile(p, true),
              "ERROR: the selected settings are for portrait orientation and cannot be assigned to a "
              "landscape profile\n");
}

TEST(ProfileSettingsChecks, ValidateReasons) {
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/settings.xml";
    // An empty or blank path gives no reason: there is nothing to check.
    EXPECT_EQ(validateSettingsFileReason(""), "");
    EXPECT_EQ(validateSettingsFileReason("   "), "");
    EXPECT_EQ(validateSettingsFileReason(p), "settings file not found: " + p);
    ASSERT_TRUE(writeFile(p, "<<"));
    EXPECT_EQ(validateSettingsFileReason(p), "settings file is not a valid XML file: " + p);
    ASSERT_TRUE(writeFile(p, "<tamsel_didav/>"));
    EXPECT_EQ(validateSettingsFileReason(p), "XML file is not a photo booth settings file");
    ASSERT_TRUE(writeFile(p, kSettings));
    EXPECT_EQ(validateSettingsFileReason(p), "");
}

TEST(ProfileSettingsPaths, InsideTheEventFolderAndRelativeRowPaths) {
    QTemporaryDir tmp;
    const QString event = tmp.path() + "/Party";
    ASSERT_TRUE(writeFile(event + "/portrait/settings.xml", kSettings));
    ASSERT_TRUE(writeFile(event + "/settings.xml", kSettings));
    ASSERT_TRUE(writeFile(tmp.path() + "/Party2/portrait/settings.xml", kSettings));
    ASSERT_TRUE(writeFile(tmp.path() + "/elsewhere/settings.xml", kSettings));
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", event + "/linked"));

    EXPECT_TRUE(isInsideEventFolder(event, event + "/portrait/settings.xml"));
    // A trailing slash on the event folder makes no difference.
    EXPECT_TRUE(isInsideEventFolder(event + "/", event + "/settings.xml"));
    // Party2 begins with the text "Party" but is a different folder, so it is outside.
    EXPECT_FALSE(isInsideEventFolder(event, tmp.path() + "/Party2/portrait/settings.xml"));
    // The link is followed, and its target lies outside the event folder.
    EXPECT_FALSE(isInsideEventFolder(event, event + "/linked/settings.xml"));
    // ".." is resolved before the comparison, so this path ends outside.
    EXPECT_FALSE(isInsideEventFolder(event, event + "/../elsewhere/settings.xml"));

    EXPECT_EQ(rowPathInEventFolder(event, event + "/portrait/settings.xml"), "portrait/settings.xml");
    EXPECT_EQ(rowPathInEventFolder(event, event + "/settings.xml"), "settings.xml");
    // "./" and "//" are normalized away in the relative row path.
    EXPECT_EQ(rowPathInEventFolder(event, event + "/./portrait//settings.xml"), "portrait/settings.xml");

    EXPECT_EQ(rowFullPath(event, "portrait\\settings.xml").value(), event + "/portrait/settings.xml");
    // An empty row path yields an empty string, not the event folder.
    EXPECT_EQ(rowFullPath(event + "/", "").value(), "");
    // Paths leaving the folder, absolute paths and drive-letter paths give no value at all.
    EXPECT_FALSE(rowFullPath(event, "../Party2/portrait/settings.xml").has_value());
    EXPECT_FALSE(rowFullPath(event, "/etc/passwd").has_value());
    EXPECT_FALSE(rowFullPath(event, "C:/x/settings.xml").has_value());
}

}  // namespace
