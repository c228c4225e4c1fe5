// The theme import helpers: the layout suffix grammar, the most-specific-first lookup, and
// the copies of GIFs, movies and keyboards into a profile folder.
#include "CreateTestSupport.h"

#include "editor/create/ThemeCache.h"
#include "editor/create/ThemeImport.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::editor::create_test;
using tamsel::test::readFile;
using tamsel::test::writeFile;

namespace {

struct LayoutCase {
    const char* name;
    int W, H, w, h;
    LayoutRect want;
};

TEST(ThemeLayout, SuffixGrammar) {
    const LayoutCase cases[] = {
        // No layout: centred at its own size.
        {"logo.png", 1000, 500, 200, 100, {400, 200, 600, 300}},
        {"start_button.png", 1000, 500, 200, 100, {400, 200, 600, 300}},
        // Width in per cent of the screen, then the centre 10 % above the bottom.
        {"button_{W50%B10%}.png", 1000, 2000, 400, 200, {250, 1675, 750, 1925}},
        // Lower case directives are the same.
        {"button_{w50%b10%}.png", 1000, 2000, 400, 200, {250, 1675, 750, 1925}},
        // WY: the width is a share of the height.
        {"b_{WY10%}.png", 1000, 2000, 400, 200, {400, 950, 600, 1050}},
        // HX: the height is a share of the width; H alone of the height.
        {"b_{HX10%}.png", 1000, 2000, 400, 200, {400, 950, 600, 1050}},
        {"b_{H10%}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{H5%}.png", 1000, 2000, 400, 200, {400, 950, 600, 1050}},
        // 100 % or more, and 0, leave the size; pixels set it.
        {"b_{W150%}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{W0}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{W100}.png", 1000, 2000, 400, 200, {450, 975, 550, 1025}},
        // Wider than the screen: cut to the screen's width; taller: to its height.
        {"b_{W5000}.png", 1000, 2000, 400, 200, {0, 750, 1000, 1250}},
        {"b_{H5000}.png", 1000, 400, 200, 400, {400, 0, 600, 400}},
        // The centre on the top-left corner; T120% is no position.
        {"button_{L0T0}.png", 1000, 2000, 400, 200, {-199, -99, 201, 101}},
        {"b_{T120%}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        // A minus sign is not part of a number: L-5 acts as L0.
        {"b_{L-5}.png", 1000, 2000, 400, 200, {-199, 900, 201, 1100}},
        // R and B in pixels and per cent of the other side (RY, BX), later ones win.
        {"b_{R100}.png", 1000, 2000, 400, 200, {700, 900, 1100, 1100}},
        {"b_{RY10%}.png", 1000, 2000, 400, 200, {600, 900, 1000, 1100}},
        {"b_{BX10%}.png", 1000, 2000, 400, 200, {300, 1800, 700, 2000}},
        {"b_{TX10%}.png", 1000, 2000, 400, 200, {300, 0, 700, 200}},
        {"b_{LY10%}.png", 1000, 2000, 400, 200, {0, 900, 400, 1100}},
        {"b_{L10T10L50%}.png", 1000, 2000, 400, 200, {300, -89, 700, 111}},
        // No brace: the top-left corner in pixels after the last "_".
        {"sticker_120+40.png", 1000, 500, 200, 100, {120, 40, 320, 140}},
        {"sticker_120.png", 1000, 500, 200, 100, {120, 200, 320, 300}},
        // The clamp keeps a quarter of the image on the screen.
        {"far_5000+5000.png", 1000, 500, 200, 100, {950, 475, 1150, 575}},
        {"far_-900+-900.png", 1000, 500, 200, 100, {-150, -75, 50, 25}},
        // Width first, then the proportions of the image.
        {"b_{W20%H50%}.png", 1000, 2000, 400, 200, {0, 750, 1000, 1250}},
        {"b_{W12.5%}.png", 1000, 2000, 400, 200, {437, 969, 562, 1031}},
        // Edges of the grammar, as the layout has always read them.
        {"b_{}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{W.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{W}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{WX50%}.png", 1000, 2000, 400, 200, {250, 875, 750, 1125}},
        {"b_{W1.5.5}.png", 1000, 2000, 400, 200, {499, 1000, 500, 1000}},
        {"b_{W50%%L10}.png", 1000, 2000, 400, 200, {-239, 875, 261, 1125}},
        {"b_{W100%}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{W99.9%}.png", 1000, 2000, 400, 200, {0, 750, 999, 1249}},
        {"b_{L100%}.png", 1000, 2000, 400, 200, {300, 900, 700, 1100}},
        {"b_{L99%T1%}.png", 1000, 2000, 400, 200, {790, -79, 1190, 121}},
        {"b_{T10}_{L10}.png", 1000, 2000, 400, 200, {-189, 900, 211, 1100}},
        {"b_{W50%}_20+30.png", 1000, 2000, 400, 200, {250, 875, 750, 1125}},
        {"b_{\u00e9W50%}.png", 1000, 2000, 400, 200, {250, 875, 750, 1125}},
        {"b_{W50%}.png", 1000, 2000, 0, 200, {500, 900, 500, 1100}},
        {"b_{L10}.png", 1000, 2000, 0, 0, {10, 1000, 10, 1000}},
        {"b_{H200}.png", 1000, 2000, 3, 1000, {500, 900, 500, 1100}},
        {"b_{W900}.png", 1000, 300, 400, 200, {200, 0, 800, 300}},
        {"b_ 120 + 40.png", 1000, 500, 200, 100, {120, 200, 320, 300}},
        {"b_120 +40.png", 1000, 500, 200, 100, {120, 200, 320, 300}},
        {"b_-20+-30.png", 1000, 500, 200, 100, {-20, -30, 180, 70}},
        {"b_+20.png", 1000, 500, 200, 100, {20, 200, 220, 300}},
        {"b_x+20.png", 1000, 500, 200, 100, {400, 200, 600, 300}},
        {"b_99999999999+1.png", 1000, 500, 200, 100, {950, 1, 1150, 101}},
        {"a_1+2_3.png", 1000, 500, 200, 100, {3, 200, 203, 300}},
    };
    for (const LayoutCase& c : cases) {
        const LayoutRect r = ParseLayoutSuffix(QString::fromLatin1(c.name), c.W, c.H, c.w, c.h);
        EXPECT_EQ(r, c.want) << c.name << " gave " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

class ThemeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        theme = dir.filePath("theme");
        dest = dir.filePath("dest");
        QDir().mkpath(dest);
    }
    QString at(const QString& rel) const { return theme + "/" + rel; }

    QTemporaryDir dir;
    QString theme, dest;
};

TEST_F(ThemeFolder, ImageIsDrawnAtItsRectangleAndReportsTheLastPixel) {
    writeImage(at("logo.png"), 200, 100, Qt::blue);
    QImage canvas(1000, 500, QImage::Format_ARGB32);
    canvas.fill(0);
    LayoutRect r{1, 2, 3, 4};
    ASSERT_TRUE(ImportThemeImage(theme, "logo", 1000, 500, "iPad", r, &canvas));
    EXPECT_EQ(r, (LayoutRect{400, 200, 599, 299}));
    EXPECT_EQ(canvas.pixel(400, 200), QColor(Qt::blue).rgb());
    EXPECT_EQ(canvas.pixel(599, 299), QColor(Qt::blue).rgb());
    EXPECT_EQ(qAlpha(canvas.pixel(399, 200)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(600, 300)), 0);

    // Not found: the rectangle stays; unreadable: found, not drawn, rectangle stays.
    LayoutRect kept{1, 2, 3, 4};
    EXPECT_FALSE(ImportThemeImage(theme, "missing", 1000, 500, "iPad", kept, &canvas));
    writeFile(at("broken.png"), "not a png");
    EXPECT_TRUE(ImportThemeImage(theme, "broken", 1000, 500, "iPad", kept, &canvas));
    EXPECT_EQ(kept, (LayoutRect{1, 2, 3, 4}));
}

TEST_F(ThemeFolder, MostSpecificFolderWinsAndSuffixedNamesComeFirst) {
    // Screen 1000 x 2000 is portrait.
    writeImage(at("button.png"), 10, 10);
    writeImage(at("Portrait/button.png"), 20, 20);
    writeImage(at("IPAD PRO 11/button.png"), 30, 30);
    writeImage(at("IPAD PRO 11/PORTRAIT/button.png"), 40, 40);
    writeImage(at("landscape/button.png"), 50, 50);
    auto width = [&](const QString& device, int W, int H) {
        LayoutRect r;
        EXPECT_TRUE(ImportThemeImage(theme, "button", W, H, device, r, nullptr));
        return r.right - r.left + 1;
    };
    EXPECT_EQ(width("iPad Pro 11", 1000, 2000), 40);
    EXPECT_EQ(width("iPad Pro 11", 2000, 1000), 30);
    EXPECT_EQ(width("iPad", 1000, 2000), 20);
    EXPECT_EQ(width("iPad", 2000, 1000), 50);
    QFile::remove(at("landscape/button.png"));
    EXPECT_EQ(width("iPad", 2000, 1000), 10);

    // A layout-suffixed image anywhere beats a plain one in a more specific folder.
    writeImage(at("button_{W10%}.png"), 60, 60);
    EXPECT_EQ(width("iPad Pro 11", 1000, 2000), 100);

    // Several matches in one folder: the first in name order, whatever the case.
    writeImage(at("star_{W5%}.png"), 10, 10);
    writeImage(at("Star_{W1%}.png"), 10, 10);
    writeImage(at("star_{W3%}.png"), 10, 10);
    LayoutRect r;
    ASSERT_TRUE(ImportThemeImage(theme, "star", 1000, 2000, "iPad", r, nullptr));
    EXPECT_EQ(r.right - r.left + 1, 10);  // Star_{W1%}: 1 % of 1000
}

TEST_F(ThemeFolder, GifsAndMoviesAreCopiedUnderTheirNewNames) {
    writeImage(at("ready_{T20%}.gif"), 100, 50);
    LayoutRect r;
    ASSERT_TRUE(ImportThemeGifs(theme, "ready", dest, 1000, 2000, "iPad", QString(), &r, "gif_ready"));
    EXPECT_TRUE(QFileInfo::exists(dest + "/gif_ready_{T20%}.gif"));
    EXPECT_EQ(r, (LayoutRect{450, 375, 550, 425}));  // no last-pixel adjustment for GIFs
    EXPECT_EQ(readFile(dest + "/gif_ready_{T20%}.gif"), readFile(at("ready_{T20%}.gif")));

    // The name before layout is the name the layout is read from (and then copied under).
    writeImage(at("plain.gif"), 100, 50);
    ASSERT_TRUE(ImportThemeGifs(theme, "plain", dest, 1000, 2000, "iPad", "x_{T0}", &r, ""));
    EXPECT_EQ(r, (LayoutRect{450, -24, 550, 26}));
    EXPECT_TRUE(QFileInfo::exists(dest + "/x_{T0}.gif"));

    // A GIF whose size cannot be read covers the screen.
    writeFile(at("bad.gif"), "GIF89a");
    ASSERT_TRUE(ImportThemeGifs(theme, "bad", dest, 1000, 2000, "iPad", QString(), &r, QString()));
    EXPECT_EQ(r, (LayoutRect{0, 0, 1000, 2000}));

    EXPECT_FALSE(ImportThemeGifs(theme, "none", dest, 1000, 2000, "iPad", QString(), nullptr, QString()));
    writeFile(at("video_countdown_3.mov"), "movie");
    EXPECT_TRUE(ImportThemeMovies(theme, "video_countdown", dest, 1000, 2000, "iPad", "gif_countdown"));
    EXPECT_EQ(readFile(dest + "/gif_countdown_3.mov"), QByteArray("movie"));
    EXPECT_FALSE(ImportThemeMovies(theme, "nothing", dest, 1000, 2000, "iPad", QString()));
}

TEST_F(ThemeFolder, ACopyThatCannotBeWrittenIsReported) {
    // The destination name is taken by a folder that cannot be replaced.
    writeImage(at("standby.gif"), 10, 10);
    writeFile(dest + "/standby.gif/kept.txt", "kept");
    try {
        ImportThemeGifs(theme, "standby", dest, 1000, 2000, "iPad", QString(), nullptr, QString());
        FAIL() << "no error";
    } catch (const QString& text) {
        EXPECT_EQ(text, "Unable to copy file:\n" + dest + "/standby.gif");
    }
    EXPECT_EQ(readFile(dest + "/standby.gif/kept.txt"), QByteArray("kept"));
}

// Links are judged by where they really lead: into the chosen theme's real folder (the theme
// itself may be a link, to a shared drive say) they are copied; outside it, or to nothing, the
// file is left out, logged, and the import goes on.
TEST_F(ThemeFolder, LinksAreJudgedAgainstTheThemesRealFolder) {
    const QString themes = dir.filePath("themes"), shared = dir.filePath("shared drive/Party");
    writeFile(dir.filePath("private/secret.txt"), "secret");
    writeImage(themes + "/Other/shared.gif", 10, 10);  // another theme beside it
    writeImage(shared + "/ready.gif", 10, 10, Qt::green);
    writeImage(shared + "/art/inner.gif", 10, 10, Qt::blue);
    writeFile(shared + "/keyboard_email.xml", "<keyboard/>");
    writeImage(shared + "/keyboard_email_upper.png", 10, 10);
    ASSERT_TRUE(QFile::link(shared, themes + "/Party"));
    const QString mine = themes + "/Party";
    ASSERT_TRUE(QFile::link(shared + "/art/inner.gif", shared + "/inner.gif"));
    ASSERT_TRUE(QFile::link(dir.filePath("private/secret.txt"), shared + "/welcome.gif"));
    ASSERT_TRUE(QFile::link(themes + "/Other/shared.gif", shared + "/other.gif"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.gif"), shared + "/broken.gif"));
    ASSERT_TRUE(QFile::link(dir.filePath("private/secret.txt"), shared + "/keyboard_email_lower.png"));

    struct Case {
        const char* base;
        const char* copy;  // the copy's name
        bool copied;
    } cases[] = {
        {"ready", "ready.gif", true},  // a file of the theme, through the theme's own link
        {"inner", "inner.gif", true},  // a link that stays inside the theme
        {"welcome", "welcome.gif", false}, {"other", "other.gif", false},  // another theme is outside this one
        {"broken", "broken.gif", false},                                   // a link to nothing
    };
    for (const Case& c : cases) {
        CapturedLog log;
        bool found = false;
        EXPECT_NO_THROW(found = ImportThemeGifs(mine, c.base, dest, 1000, 2000, "iPad", QString(), nullptr, QString()))
            << c.base;
        EXPECT_TRUE(found) << c.base;
        EXPECT_EQ(QFileInfo(dest + "/" + c.copy).isFile(), c.copied) << c.base;
        if (c.copied) {
            EXPECT_EQ(readFile(dest + "/" + c.copy), readFile(shared + "/" + c.copy)) << c.base;
            EXPECT_TRUE(log.text().isEmpty()) << c.base;
        } else {
            ASSERT_EQ(log.text().size(), 1) << c.base;
            EXPECT_TRUE(log.text()[0].endsWith(mine + "/" + c.copy)) << log.text()[0].toStdString();
        }
    }

    // A keyboard comes without the file that leads out; the rest of it is copied.
    CapturedLog log;
    EXPECT_TRUE(ImportThemeKeyboards("email", dest, mine, 1000, 2000, "iPad"));
    EXPECT_TRUE(QFileInfo(dest + "/keyboard_email.xml").isFile());
    EXPECT_TRUE(QFileInfo(dest + "/keyboard_email_upper.png").isFile());
    EXPECT_FALSE(QFileInfo::exists(dest + "/keyboard_email_lower.png"));
    EXPECT_EQ(log.text().size(), 1);
    EXPECT_FALSE(QDir(dest).entryList(QDir::Files).join(' ').contains("secret"));
}

TEST_F(ThemeFolder, FindThemeFileTakesTheMostSpecificName) {
    writeFile(at("share.xml"), "root");
    writeFile(at("iPhone/share.xml"), "device");
    EXPECT_EQ(FindThemeFile(theme, "share.xml", true, "iPhone"), at("iPhone/share.xml"));
    EXPECT_EQ(FindThemeFile(theme, "SHARE.XML", true, "iPad"), at("share.xml"));
    EXPECT_EQ(FindThemeFile(theme, "none.xml", true, "iPad"), QString());
    EXPECT_EQ(FindThemeFile(dir.filePath("missing"), "share.xml", true, "iPad"), QString());
}

TEST_F(ThemeFolder, KeyboardCopiesItsFilesBackgroundAndErrorImage) {
    // The keyboard lives only in device/orientation; its background one level up.
    const QString kb = at("iPhone/portrait");
    writeFile(kb + "/keyboard_email.xml", "<kb/>");
    writeImage(kb + "/keyboard_email_lowercase.png", 10, 10);
    writeFile(kb + "/keyboard_email_notes.txt", "skipped");
    writeImage(kb + "/invalid_email_address.png", 10, 10);
    writeImage(at("iPhone/keyboard_background.png"), 7, 7);
    writeImage(at("keyboard_background.png"), 9, 9);

    EXPECT_TRUE(ImportThemeKeyboards("email", dest, theme, 1000, 2000, "iPhone"));
    EXPECT_EQ(filesIn(dest), (QStringList{"invalid_email_address.png", "keyboard_email.xml",
                                          "keyboard_email_background.png", "keyboard_email_lowercase.png"}));
    EXPECT_EQ(QImageReader(dest + "/keyboard_email_background.png").size(), QSize(7, 7));

    // No keyboard file: nothing is copied.
    EXPECT_FALSE(ImportThemeKeyboards("text", dest, theme, 1000, 2000, "iPhone"));
    EXPECT_FALSE(ImportThemeKeyboards("email", dest, theme, 2000, 1000, "iPhone"));
}

TEST_F(ThemeFolder, CacheScopeServesOneCreationOnly) {
    writeImage(at("a.png"), 10, 10);
    LayoutRect r;
    {
        ThemeCache cache;
        EXPECT_TRUE(ImportThemeImage(theme, "a", 100, 200, "iPad", r, nullptr));
        writeImage(at("b.png"), 10, 10);
        // Within the scope the folder's listing is the one first read.
        EXPECT_FALSE(ImportThemeImage(theme, "b", 100, 200, "iPad", r, nullptr));
    }
    EXPECT_TRUE(ImportThemeImage(theme, "b", 100, 200, "iPad", r, nullptr));
}

}  // namespace
