// The GIF layout editor: frame lists of burst and slideshow GIFs, frames drawn on demand, the
// caption editing and the window's controls (with the buttons it shares with the print layout
// window).
#include "common/ui/MessageBox.h"
#include "editor/layout/CaptionDialogs.h"
#include "editor/layout/GifLayoutDialog.h"
#include "editor/layout/GifLayoutEditor.h"
#include "editor/layout/LayoutEditors.h"
#include "editor/layout/PrintLayoutDialog.h"
#include "editor/shared/EditorUi.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

struct Profile {
    QTemporaryDir dir;
    CPhotoboothSettings s;
    Profile() {
        s.settingsPath = dir.filePath("settings.xml");
        s.screenFolder = QStringLiteral(".");
        s.gifFrameSize = {200, 100};
        s.gifPhotoRect = {10, 10, 180, 80};
        s.slideshowFrameSize = {200, 100};
        s.slideshowPhotoRect = {10, 10, 180, 80};
        s.landscape = true;
    }
    void image(const QString& name, QColor color = Qt::green, QSize size = {200, 100}) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(dir.filePath(name)));
    }
};

}  // namespace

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

TEST(GifEditor, CaptionsAreHitDraggedAddedAndDeleted) {
    Profile pr;
    pr.s.gifFrameSize = {1000, 600};
    pr.s.gifFramesToCapture = 1;
    pr.image("gif_credits_1.jpg");
    CGifCaption right;
    right.text = QStringLiteral("Right");
    right.x = 300, right.y = 100;
    right.alignment = QStringLiteral("right");
    CGifCaption hidden;
    hidden.text = QStringLiteral("Only in credits");
    hidden.x = 300, hidden.y = 100;
    hidden.body = false, hidden.outro = true;
    pr.s.gifCaptions = {hidden, right};
    GifLayoutEditor ed(pr.s, GifLayoutMode::Burst);
    ed.Open();
    ed.UpdatePreviewRect(0, 1000, 600);  // 1:1
    const CaptionBox box = ed.GetCaptionBounds(1);
    EXPECT_DOUBLE_EQ(box.x, 300 - box.w);
    EXPECT_TRUE(ed.CaptionHit(1, QPoint(300 - int(box.w) + 2, 105)));
    EXPECT_FALSE(ed.CaptionHit(1, QPoint(300 - int(box.w) - 3, 105)));
    EXPECT_FALSE(ed.CaptionHit(1, QPoint(305, 105)));
    EXPECT_FALSE(ed.CaptionHit(0, QPoint(310, 105)));  // not shown on a body frame

    ed.LButtonDown(QPoint(295, 105));
    EXPECT_EQ(ed.Selection().first(), 1);
    ed.MouseMove(QPoint(5000, 105));
    EXPECT_EQ(ed.Captions()[1].x, 990);
    ed.MouseMove(QPoint(-5000, 105));
    EXPECT_EQ(ed.Captions()[1].x, 0);
    ed.LButtonUp();

    // "Add caption" on the credit frame gives a credits-only caption.
    ed.SetCurrentFrame(1);
    const auto menu = ed.RButtonUp(QPoint(700, 500));
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].text, "Add caption");
    ed.Command(layoutcmd::AddCaption);
    const CGifCaption& added = ed.Captions().back();
    EXPECT_EQ(added.text, "Caption 3");
    EXPECT_EQ(added.x, 700);
    EXPECT_FALSE(added.intro);
    EXPECT_FALSE(added.body);
    EXPECT_TRUE(added.outro);

    // Edit opens inside the frame; delete clears the selection.
    ed.Captions()[2].x = 5000;
    SetModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<CEditGifCaptionDlg&>(d);
        EXPECT_EQ(dlg.left->text(), "990");
        dlg.intro->setChecked(true);
        dlg.accept();
        return dlg.result();
    });
    ed.Command(layoutcmd::EditCaption);
    SetModalHook({});
    EXPECT_TRUE(ed.Captions()[2].intro);
    EXPECT_EQ(ed.Captions()[2].x, 990);
    ed.Command(layoutcmd::DeleteCaption);
    EXPECT_EQ(ed.Captions().size(), 2);
    EXPECT_TRUE(ed.Selection().isEmpty());
}

TEST(GifEditor, DrawingKeepsTheSettingsAndOkOfAnUntouchedEditorChangesNothing) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    CGifCaption c;
    c.text = QStringLiteral("Hi");
    c.size = 999;
    pr.s.gifCaptions = {c};
    CPhotoboothSettings settings = pr.s;
    SetModalHook([](QDialog& d) {
        auto& dlg = dynamic_cast<GifLayoutDialog&>(d);
        dlg.editor().Step();
        dlg.editor().Step();
        dlg.accept();
        return dlg.result();
    });
    EXPECT_FALSE(EditGifLayout(nullptr, settings, GifLayoutMode::Burst));
    SetModalHook({});
    EXPECT_TRUE(settings == pr.s);
}

TEST(GifEditor, WindowTakesTheBoxesOnRefreshAndChecksThem) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    ScriptedMessageBoxes boxes;
    GifLayoutDialog dlg(nullptr, pr.s, GifLayoutMode::Burst);
    EXPECT_EQ(dlg.frameWidth->text(), "200");
    EXPECT_EQ(dlg.frameList->count(), 2);
    dlg.frameWidth->setText("400");
    dlg.boxLeft->setText("10000.9");  // the integer part is checked
    dlg.rebuild();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(dlg.editor().Canvas().width(), 400);
    dlg.frameHeight->setText("9");
    dlg.accept();
    EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 10 and 10000."}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.togglePlay();
    EXPECT_EQ(dlg.play->text(), "Stop");
}

// The layout editor windows' bottom buttons: OK (the print window's Save) runs the window's checks
// before it closes, Cancel closes, Help opens the window's article; both are sized 1400 x 900.
TEST(LayoutEditorWindows, BottomButtonsAndWindowState) {
    Profile pr;
    pr.s.gifFramesToCapture = 2;
    QStringList opened;
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    {
        GifLayoutDialog dlg(nullptr, pr.s, GifLayoutMode::Burst);
        EXPECT_EQ(dlg.size(), QSize(1400, 900));
        dlg.help->click();
        ScriptedMessageBoxes boxes;
        dlg.frameHeight->setText("9");
        dlg.ok->click();
        EXPECT_EQ(boxes.texts(), QStringList({"Please enter an integer between 10 and 10000."}));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        dlg.frameHeight->setText("100");
        dlg.ok->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        PrintLayoutDialog dlg(nullptr, pr.s);
        EXPECT_EQ(dlg.size(), QSize(1400, 900));
        dlg.help->click();
        ScriptedMessageBoxes boxes;
        dlg.printWidth->setText("5");
        dlg.save->click();
        EXPECT_EQ(boxes.texts(), QStringList({"Please enter a number between 20 and 10000."}));
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        dlg.setResult(QDialog::Accepted);
        dlg.cancel->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    SetOpenUrlHook({});
    EXPECT_EQ(opened,
              QStringList({"https://help.tamselsystems.com/article/59-slideshow-gif-settings#GIF-Width--Height-fhXJA",
                           "https://help.tamselsystems.com/article/56-print-layout-editor"}));
}
