// The "Slideshow" page.
#include "editor/pages/SlideshowGifSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"

#include <QDialog>
#include <QPushButton>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

// The interval, loop and overlay values sit exactly on the bounds that RangeLimits checks, so the
// round trip also covers values at the edges of their ranges.
TEST(SlideshowPage, ShowsAndKeepsEveryMemberItOwns) {
    expectRoundTrip<CSlideshowGifSettingsDialog>({
        {"slideshowPlaybackInterval", "0.03"},
        {"slideshowLoops", "20"},
        {"slideshowOverlaysPerPhoto", "200"},
        {"slideshowCreateGif", "true"},
        {"slideshowCreateMp4", "false"},
        {"slideshowBoomerang", "false"},
        {"slideshowMp4MinDuration", "2.5"},
        {"slideshowGifOutputFolder", "prints"},
        {"slideshowMp4OutputFolder", "GIF"},
        {"slideshowSharpenPhotos", "false"},
        {"slideshowSharpenUnsharpMaskRadius", "4"},
        {"slideshowSharpenUnsharpMaskIntensity", "0.25"},
        {"slideshowOverlayBlendMode", "color dodge"},
        {"slideshowCustomLayout.enable", "false"},
    });
}

// Each row holds a control, a value at one bound that must pass, the nearest value beyond it that
// must fail, and the message that failure shows: 0.03 passes and 0.02 fails for the interval. The
// last row refuses 3.5 for the loops although it lies inside 1 to 20, and it gets the integer
// message instead of the range one.
TEST(SlideshowPage, RangeLimits) {
    expectRanges<CSlideshowGifSettingsDialog>({
        {"slideshowPlaybackInterval", "0.03", "0.02", "Enter a number between 0.03 and 10."},
        {"slideshowPlaybackInterval", "10", "10.01", "Enter a number between 0.03 and 10."},
        {"slideshowLoops", "1", "0", "Enter an integer between 1 and 20."},
        {"slideshowLoops", "20", "21", "Enter an integer between 1 and 20."},
        {"slideshowOverlaysPerPhoto", "200", "201", "Enter an integer between 1 and 200."},
        {"slideshowMp4MinDuration", "1", "0.9", "Enter a number between 1 and 100."},
        {"slideshowSharpenUnsharpMaskRadius", "4", "4.5", "Enter a number between 0 and 4."},
        {"slideshowSharpenUnsharpMaskIntensity", "0", "-0.1", "Enter a number between 0 and 4."},
        {"slideshowLoops", "3", "3.5", "Enter an integer."},
    });
}

TEST(SlideshowPage, EnableRules) {
    using P = std::vector<std::pair<const char*, const char*>>;
    // Each list below is a starting state. none turns both outputs off; gif and mp4 turn on one
    // output each, with sharpening on for gif and off for mp4; custom turns both outputs on with
    // the custom layout.
    const P none = {{"slideshowCreateGif", "false"}, {"slideshowCreateMp4", "false"}};
    const P gif = {{"slideshowCreateGif", "true"}, {"slideshowCreateMp4", "false"}, {"slideshowSharpenPhotos", "true"}};
    const P mp4 = {
        {"slideshowCreateGif", "false"}, {"slideshowCreateMp4", "true"}, {"slideshowSharpenPhotos", "false"}};
    const P custom = {
        {"slideshowCreateGif", "true"}, {"slideshowCreateMp4", "true"}, {"slideshowCustomLayout.enable", "true"}};
    // Each row names a starting state, a control and whether that control must be enabled. With no
    // output, the loops box and the GIF checkbox stay enabled while the timing and sharpening
    // controls do not. In mp4 the sharpening radius is off because sharpening is off there. In
    // custom the GIF checkbox and folder are disabled even though GIF is ticked.
    expectRules<CSlideshowGifSettingsDialog>({
        {none, "slideshowPlaybackInterval", false},
        {none, "slideshowOverlaysPerPhoto", false},
        {none, "slideshowBoomerang", false},
        {none, "slideshowSharpenPhotos", false},
        {none, "slideshowSharpenUnsharpMaskRadius", false},
        {none, "slideshowLoops", true},
        {none, "slideshowCreateGif", true},
        {gif, "slideshowGifOutputFolder", true},
        {gif, "slideshowMp4OutputFolder", false},
        {gif, "slideshowMp4MinDuration", false},
        {gif, "slideshowPlaybackInterval", true},
        {gif, "slideshowSharpenUnsharpMaskIntensity", true},
        {mp4, "slideshowGifOutputFolder", false},
        {mp4, "slideshowMp4OutputFolder", true},
        {mp4, "slideshowMp4MinDuration", true},
        {mp4, "slideshowSharpenUnsharpMaskRadius", false},  // sharpening off
        {custom, "slideshowCreateGif", false},
        {custom, "slideshowGifOutputFolder", false},
        {custom, "slideshowMp4OutputFolder", true},
        {none, "customSettingsButton", false},
        {none, "editLayoutButton", false},
    });
}

// The custom layout shows only the output boxes, and always comes with the MP4 movie.
TEST(SlideshowPage, CustomLayoutHidesTheGifControlsAndTicksMp4) {
    const QStringList hiddenWithCustom = {"slideshowMp4MinDuration",
                                          "editLayoutButton",
                                          "slideshowPlaybackInterval",
                                          "slideshowOverlaysPerPhoto",
                                          "slideshowBoomerang",
                                          "slideshowSharpenPhotos",
                                          "slideshowSharpenUnsharpMaskRadius",
                                          "slideshowSharpenUnsharpMaskIntensity",
                                          "slideshowLoops",
                                          "slideshowOverlayBlendMode"};
    // These controls stay visible with or without the custom layout, though some of them are only
    // disabled.
    const QStringList alwaysShown = {"slideshowCreateGif",           "slideshowCreateMp4",
                                     "slideshowGifOutputFolder",     "slideshowMp4OutputFolder",
                                     "slideshowCustomLayout.enable", "customSettingsButton"};
    // Starting with GIF on and MP4 off means the MP4 tick seen after the click can only come from
    // the custom layout box.
    CPhotoboothSettings working;
    working.slideshowCreateGif = true;
    working.slideshowCreateMp4 = false;
    CSlideshowGifSettingsDialog page(&working);
    page.activate();
    auto* custom = page.table().get<QCheckBox>("slideshowCustomLayout.enable");
    // click() sends the same signals as a press by the user, so the page reacts as it would in
    // use.
    custom->click();
    EXPECT_TRUE(page.table().get<QCheckBox>("slideshowCreateMp4")->isChecked());
    for (const QString& name : hiddenWithCustom) {
        EXPECT_TRUE(page.table().control(name)->isHidden()) << qPrintable(name);
        // labelOf can return null for a control without a label, so only existing labels are
        // checked.
        if (QLabel* l = page.table().labelOf(name)) {
            EXPECT_TRUE(l->isHidden()) << qPrintable(name);
        }
    }
    for (const QString& name : alwaysShown) EXPECT_FALSE(page.table().control(name)->isHidden()) << qPrintable(name);
    EXPECT_FALSE(page.table().control("slideshowCreateGif")->isEnabled());
    EXPECT_FALSE(page.table().control("slideshowGifOutputFolder")->isEnabled());

    // MP4 is cleared by hand first, so the tick seen after the second click shows that leaving the
    // custom layout sets MP4 again instead of keeping its earlier state.
    page.table().get<QCheckBox>("slideshowCreateMp4")->setChecked(false);
    custom->click();  // cleared: MP4 ticked again, the hidden controls back
    EXPECT_TRUE(page.table().get<QCheckBox>("slideshowCreateMp4")->isChecked());
    for (const QString& name : hiddenWithCustom)
        EXPECT_FALSE(page.table().control(name)->isHidden()) << qPrintable(name);
    // deactivate returns true when the page's values are accepted and written back. working then
    // has the custom layout off and MP4 on, although it started with MP4 off.
    EXPECT_TRUE(page.deactivate());
    EXPECT_FALSE(working.slideshowCustomLayout.enable);
    EXPECT_TRUE(working.slideshowCreateMp4);
}

TEST(SlideshowPage, AnUnknownOutputFolderIsShownUnselectedAndKept) {
    CPhotoboothSettings working;
    working.slideshowGifOutputFolder = "Animations";
    CSlideshowGifSettingsDialog page(&working);
    page.activate();
    // Animations is not one of the list's entries, so the control shows empty text.
    EXPECT_EQ(controlText(page.table().control("slideshowGifOutputFolder")), "");
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.slideshowGifOutputFolder, "Animations");  // kept while the list is left as it is
    page.activate();
    // Picking an entry that the list holds replaces the kept name on the next deactivate.
    setControlText(page.table().control("slideshowGifOutputFolder"), "MP4");
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.slideshowGifOutputFolder, "MP4");
}

// The layout editors run on a copy that OK assigns back; only "Edit layout..." shows the values
// again.
TEST(SlideshowPage, LayoutButtonsOpenTheirEditorsOnACopy) {
    CPhotoboothSettings working;
    working.slideshowCreateMp4 = true;
    struct Case {
        SettingsDialogKind kind;
        const char* button;
        bool reloads;  // the page shows the values again after OK
    };
    for (const Case& c : {Case{SettingsDialogKind::SlideshowGifLayout, "editLayoutButton", true},
                          Case{SettingsDialogKind::SlideshowCustomLayers, "customSettingsButton", false}}) {
        SCOPED_TRACE(c.button);
        // The custom layout setting decides which button can be used: Edit layout without it, the
        // custom settings button with it.
        working.slideshowCustomLayout.enable = c.kind == SettingsDialogKind::SlideshowCustomLayers;
        // The factory registered for this kind sets the loops on the copy it receives and returns
        // a plain dialog. The modal hook accepts that dialog at once, so each click runs the OK
        // path.
        SetSettingsDialogForTest(c.kind, [](QWidget* parent, CPhotoboothSettings* copy) {
            copy->slideshowLoops = 7;
            return std::make_unique<QDialog>(parent);
        });
        SetModalHook([](QDialog&) { return int(QDialog::Accepted); });
        CSlideshowGifSettingsDialog page(&working);
        page.activate();
        auto* button = page.table().get<QPushButton>(c.button);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // working holds 7 in both cases, so the accepted copy is assigned back. Only Edit layout
        // also reloads the page's controls; the other button leaves the control showing 1.
        EXPECT_EQ(working.slideshowLoops, 7);
        EXPECT_EQ(controlText(page.table().control("slideshowLoops")), c.reloads ? "7" : "1");
        // Resetting the loops and clearing both hooks keeps the second case and later tests from
        // seeing the first case's value or factory.
        working.slideshowLoops = 1;
        SetModalHook({});
        SetSettingsDialogForTest(c.kind, {});
    }
}

// Only the article path at the end of the URL is checked.
TEST(SlideshowPage, HelpArticle) {
    CPhotoboothSettings working;
    CSlideshowGifSettingsDialog page(&working);
    EXPECT_TRUE(page.helpUrl().endsWith("/article/59-slideshow-gif-settings"));
}

}  // namespace
