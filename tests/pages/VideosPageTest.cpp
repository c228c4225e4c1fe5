// The "Videos" page and the Video Effects Settings dialog.
#include "editor/pages/VideoSettingsDialog.h"
#include "editor/shared/EditorUi.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::editor;
using namespace tamsel::test;

namespace {

using P = std::vector<std::pair<const char*, const char*>>;

// Settings that give no reason to turn audio off, with more on top.
P plain(P more) {
    P p = {{"videoPlaybackSpeed", "1"}, {"videoBoomerang", "false"}, {"videoLoops", "1"}, {"videoFrameRate", "30"}};
    p.insert(p.end(), more.begin(), more.end());
    return p;
}

// Each entry sets one member to a value other than its default; where a third string is given it
// is the text the control shows for that value, as the other tests bear out (frame rate 180 reads
// "180 fps" in the list, and videoResizeToFit false is chosen by picking "Actual size").
TEST(VideosPage, ShowsAndKeepsEveryMemberItOwns) {
    // Several values sit exactly on the limits that RangeLimits checks (countdown 100, timeout
    // 1000, loops 10, speed 0.1, width 5000, height 100), so this round trip also shows that those
    // edge values are accepted, not just mid-range ones.
    expectRoundTrip<CVideoSettingsDialog>({
        {"videoEnable", "true"},
        {"videoOutputFolder", "prints"},
        {"saveOriginalVideo", "true"},
        {"hideEvfInVideoReadyScreen", "true"},
        {"hideEvfDuringVideoCountdownAndCapture", "true"},
        {"videoCaptureAudio", "false"},
        {"spinnerAutoStart", "true"},
        {"videoImageStabilization", "true"},
        {"videoAudioGuestbook", "true"},
        {"videoCountdownText", "Action in {videoCountdown}!"},
        {"videoCountdownInSecs", "100"},
        {"videoDuration", "1"},
        {"videoSize.w", "5000"},
        {"videoSize.h", "100"},
        {"videoResizeToFit", "false", "Actual size"},
        {"videoDisplayConfirmation", "false"},
        {"videoBoomerang", "true"},
        {"videoPlaybackTimeoutInSecs", "1000"},
        {"videoAcceptAfterConfirmationTimeout", "true"},
        {"videoLoops", "10"},
        {"videoPlaybackSpeed", "0.1"},
        {"customVideoEditList", "true"},
        {"videoPresetEffect", "3x3+fade out"},
        {"videoFrameRate", "180", "180 fps"},
        {"videoAudioGuestbookMinDuration", "2.75"},
        {"videoOverlaySuffix", "_vid"},
    });
}

// Each row holds a key, a value on the edge that is accepted, a value just past it, and the
// message expected for the rejected one; for example, loops accepts 10 and rejects 11 with
// "between 1 and 10".
TEST(VideosPage, RangeLimits) {
    // The last two rows show that videoAudioGuestbookMinDuration has no lower bound (-3 passes)
    // and only refuses text that is not a number, while the width also refuses 1280.5 because it
    // takes whole numbers only.
    expectRanges<CVideoSettingsDialog>({
        {"videoCountdownInSecs", "0", "-1", "Enter an integer between 0 and 100."},
        {"videoCountdownInSecs", "100", "101", "Enter an integer between 0 and 100."},
        {"videoDuration", "1", "0", "Enter an integer between 1 and 100."},
        {"videoDuration", "100", "101", "Enter an integer between 1 and 100."},
        {"videoSize.w", "100", "99", "Enter an integer between 100 and 5000."},
        {"videoSize.h", "5000", "5001", "Enter an integer between 100 and 5000."},
        {"videoSize.w", "1280", "1280.5", "Enter an integer."},
        {"videoPlaybackTimeoutInSecs", "1000", "1001", "Enter an integer between 0 and 1000."},
        {"videoLoops", "10", "11", "Enter an integer between 1 and 10."},
        {"videoLoops", "1", "0", "Enter an integer between 1 and 10."},
        {"videoPlaybackSpeed", "0.1", "0.09", "Enter a number between 0.1 and 10."},
        {"videoPlaybackSpeed", "10", "10.5", "Enter a number between 0.1 and 10."},
        {"videoAudioGuestbookMinDuration", "-3", "abc", "Enter a number."},
    });
}

// A stored width of 1280.9 is shown as "1280", not 1281, so the fraction is dropped, and leaving
// the page writes the whole 1280 back into the settings.
TEST(VideosPage, SizeIsKeptInWholePixels) {
    CPhotoboothSettings working;
    working.videoSize = {1280.9, 720};
    CVideoSettingsDialog page(&working);
    page.activate();
    EXPECT_EQ(controlText(page.table().control("videoSize.w")), "1280");
    // Only a successful deactivate copies the shown width back, which is why its result is checked
    // before the stored value.
    EXPECT_TRUE(page.deactivate());
    EXPECT_EQ(working.videoSize.w, 1280);
}

// A frame rate the list does not offer is shown as it is and stored back unchanged.
TEST(VideosPage, FrameRates) {
    struct Case {
        // Frame rate held in the settings before the page opens.
        int stored;
        // Text of the list after activate; empty when no row of the list matches the stored rate.
        const char* shown;
        int picked;  // list row picked afterwards, -1 for none
        // Frame rate found in the settings after deactivate.
        int storedBack;
    };
    // 25 and 50 match no row, so the list shows nothing and the stored rate is kept; picking row 2
    // for 50 stores 120, and picking row 0 while 120 is shown stores 30, so row 0 is 30 fps and
    // row 2 is 120 fps.
    const Case cases[] = {
        {30, "30 fps", -1, 30}, {60, "60 fps", -1, 60}, {240, "240 fps", -1, 240},
        {25, "", -1, 25},       {50, "", 2, 120},       {120, "120 fps", 0, 30},
    };
    for (const Case& c : cases) {
        // Tags any failure with the stored rate, because every case runs inside the same test.
        SCOPED_TRACE(c.stored);
        CPhotoboothSettings working;
        // Video is switched on because EnableRules expects the frame-rate list to be disabled
        // while videoEnable is false.
        working.videoEnable = true;
        working.videoFrameRate = c.stored;
        CVideoSettingsDialog page(&working);
        page.activate();
        auto* list = page.table().get<QComboBox>("videoFrameRate");
        EXPECT_EQ(controlText(list), c.shown);
        // An index below 0 means no row was selected; the placeholder then carries the stored
        // rate, so 25 reads "25 fps" even though the list has no such row.
        if (list->currentIndex() < 0) {
            EXPECT_EQ(list->placeholderText(), QString("%1 fps").arg(c.stored));
        }
        // Cases without a pick check that an unlisted rate such as 25 survives deactivate
        // untouched.
        if (c.picked >= 0) list->setCurrentIndex(c.picked);
        EXPECT_TRUE(page.deactivate());
        EXPECT_EQ(working.videoFrameRate, c.storedBack);
    }
}

// Each RuleCase pairs a settings list with a control name and whether that control should be
// enabled; the five setups each switch on one condition at a time.
TEST(VideosPage, EnableRules) {
    // With video off, every control listed below is disabled; only videoEnable and
    // saveOriginalVideo stay usable.
    const P off = plain({{"videoEnable", "false"}});
    // Audio is captured without guestbook mode and with no custom edit list, so the editing and
    // effect controls should all stay usable.
    const P on = plain({{"videoEnable", "true"},
                        {"videoCaptureAudio", "true"},
                        {"videoAudioGuestbook", "false"},
                        {"customVideoEditList", "false"},
                        {"videoPresetEffect", "thirds"}});
    // Guestbook mode with audio; even with an effect and a custom edit list set, the
    // post-processing controls must be disabled.
    const P guest = plain({{"videoEnable", "true"},
                           {"videoCaptureAudio", "true"},
                           {"videoAudioGuestbook", "true"},
                           {"videoPresetEffect", "thirds"},
                           {"customVideoEditList", "true"}});
    // Custom edit list on: this enables its button and disables the controls it takes over.
    const P edit = plain({{"videoEnable", "true"}, {"customVideoEditList", "true"}});
    // A playback speed other than 1 is one of the reasons audio capture is turned off.
    const P slow = plain({{"videoEnable", "true"}, {"videoPlaybackSpeed", "1.5"}, {"videoCaptureAudio", "true"}});
    std::vector<RuleCase> cases;
    for (const char* c : {"videoOutputFolder",
                          "hideEvfInVideoReadyScreen",
                          "spinnerAutoStart",
                          "hideEvfDuringVideoCountdownAndCapture",
                          "videoImageStabilization",
                          "videoCountdownText",
                          "videoCountdownInSecs",
                          "videoDuration",
                          "videoDisplayConfirmation",
                          "videoPlaybackTimeoutInSecs",
                          "videoAcceptAfterConfirmationTimeout",
                          "videoFrameRate",
                          "customVideoEditList",
                          "videoOverlaySuffix",
                          "videoBoomerang",
                          "videoLoops",
                          "videoPlaybackSpeed",
                          "videoResizeToFit",
                          "videoSize.w",
                          "videoPresetEffect",
                          "videoCaptureAudio",
                          "videoAudioGuestbook",
                          "effectsButton",
                          "editListButton"})
        cases.push_back({off, c, false});
    // saveOriginalVideo stays enabled even while video is off.
    cases.push_back({off, "videoEnable", true});
    cases.push_back({off, "saveOriginalVideo", true});
    for (const char* c : {"videoFrameRate", "customVideoEditList", "videoBoomerang", "videoLoops", "videoPlaybackSpeed",
                          "videoResizeToFit", "videoSize.h", "videoPresetEffect", "videoCaptureAudio",
                          "videoAudioGuestbook", "effectsButton"})
        cases.push_back({on, c, true});
    // The edit-list button needs customVideoEditList, which this setup leaves off; compare the
    // edit case further down.
    cases.push_back({on, "editListButton", false});
    // The minimum guestbook duration only applies in guestbook mode; compare the guest case.
    cases.push_back({on, "videoAudioGuestbookMinDuration", false});
    for (const char* c : {"videoFrameRate", "customVideoEditList", "videoOverlaySuffix", "editListButton",
                          "videoBoomerang", "videoResizeToFit", "videoSize.w", "videoPresetEffect", "effectsButton"})
        cases.push_back({guest, c, false});
    cases.push_back({guest, "videoAudioGuestbookMinDuration", true});
    // Both audio switches stay enabled in guestbook mode while the post-processing controls are
    // off.
    cases.push_back({guest, "videoCaptureAudio", true});
    cases.push_back({guest, "videoAudioGuestbook", true});
    cases.push_back({edit, "editListButton", true});
    cases.push_back({edit, "videoBoomerang", false});
    cases.push_back({edit, "videoLoops", false});
    cases.push_back({edit, "videoPlaybackSpeed", false});
    // The custom edit list also disables audio capture, which matches the edit-list note in
    // NoteSaysWhyAudioIsOff.
    cases.push_back({edit, "videoCaptureAudio", false});
    // Speed 1.5 disables audio capture, and the guestbook switch goes off with it.
    cases.push_back({slow, "videoCaptureAudio", false});
    cases.push_back({slow, "videoAudioGuestbook", false});
    // The preset "NONE" counts as no effect, so the effects button is off even though video is on.
    cases.push_back({plain({{"videoEnable", "true"}, {"videoPresetEffect", "NONE"}}), "effectsButton", false});
    expectRules<CVideoSettingsDialog>(cases);
}

TEST(VideosPage, NoteSaysWhyAudioIsOff) {
    struct Case {
        P settings;
        const char* note;
    };
    // The note names only the reasons that apply, joined with "or" in the order speed, boomerang,
    // loops, frame rate. The custom edit list brings its own note even when speed 2 and loops 4
    // are also set, and guestbook mode with audio replaces the note entirely, ignoring loops 4.
    const Case cases[] = {
        {plain({{"videoEnable", "true"}}), ""},
        {plain(
             {{"videoEnable", "true"}, {"videoPlaybackSpeed", "1.5"}, {"videoBoomerang", "true"}, {"videoLoops", "3"}}),
         "Note: audio capture is disabled if the playback speed is not set to 1 or boomerang is selected or the number "
         "of loops is more than 1."},
        {plain({{"videoEnable", "true"}, {"videoFrameRate", "60"}}),
         "Note: audio capture is disabled if the frame rate is more than 30fps."},
        {plain({{"videoEnable", "true"},
                {"customVideoEditList", "true"},
                {"videoPlaybackSpeed", "2"},
                {"videoLoops", "4"}}),
         "Note: audio capture is disabled if custom edit list is selected."},
        {plain({{"videoEnable", "true"},
                {"videoCaptureAudio", "true"},
                {"videoAudioGuestbook", "true"},
                {"videoLoops", "4"}}),
         "Audio guestbook mode: video postprocessing is disabled"},
        {plain({{"videoEnable", "false"}, {"videoAudioGuestbook", "true"}, {"videoLoops", "4"}}),
         "Note: audio capture is disabled if the number of loops is more than 1."},
    };
    for (const Case& c : cases) {
        CPhotoboothSettings working;
        // Pairs are applied in order, so a key added through plain overrides its default; for
        // example, speed 1.5 replaces 1.
        for (const auto& [k, v] : c.settings) setSetting(working, k, v);
        CVideoSettingsDialog page(&working);
        page.activate();
        EXPECT_EQ(page.table().get<QLabel>("videoNote")->text(), c.note);
    }
}

// The labels and the hint react to control changes straight away, without a deactivate.
TEST(VideosPage, LabelsFollowTheSizeAndFrameRateLists) {
    CPhotoboothSettings working;
    for (const auto& [k, v] : plain({{"videoEnable", "true"}, {"videoFrameRate", "180"}})) setSetting(working, k, v);
    CVideoSettingsDialog page(&working);
    page.activate();
    auto* hint = page.table().get<QLabel>("frameRateHint");
    // At 180 fps the hint warns about camera support; at 240 fps the hint is empty.
    EXPECT_EQ(hint->text(), "External cameras supporting 180 fps only");
    setControlText(page.table().control("videoFrameRate"), "240 fps");
    EXPECT_EQ(hint->text(), "");
    // The width label starts as "Max width" and turns into "Actual width" once "Actual size" is
    // picked, and the height label follows it.
    EXPECT_EQ(page.table().labelOf("videoSize.w")->text(), "Max width (pixels):");
    setControlText(page.table().control("videoResizeToFit"), "Actual size");
    EXPECT_EQ(page.table().labelOf("videoSize.w")->text(), "Actual width (pixels):");
    EXPECT_EQ(page.table().labelOf("videoSize.h")->text(), "Actual height (pixels):");
    // Leaving the loops box updates the note.
    auto* loops = page.table().get<QLineEdit>("videoLoops");
    loops->setText("2");
    // setText alone does not emit editingFinished, which is the signal the page reacts to here, so
    // the test emits it itself.
    emit loops->editingFinished();
    EXPECT_EQ(
        page.table().get<QLabel>("videoNote")->text(),
        "Note: audio capture is disabled if the number of loops is more than 1 or the frame rate is more than 30fps.");
}

// Builds a profile folder named landscape inside a temporary folder, with a screens subfolder;
// VideoAssetsText looks for files relative to the folder that holds settingsPath.
class VideoAssets : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings file itself is never written; only its folder is used. With screenFolder
        // "." that folder is where files are looked up, as the last test shows.
        settings.settingsPath = tmp.filePath("landscape/settings.xml");
        settings.screenFolder = "screens";
        settings.videoEnable = true;
        // Audio is off so that the guestbook wording is not chosen until a test asks for it.
        settings.videoCaptureAudio = false;
        // mkpath creates both landscape and its screens subfolder in one call.
        QDir().mkpath(tmp.filePath("landscape/screens"));
    }
    // The content is a single byte; the tests only check whether a file with that name exists.
    void touch(const char* name) { writeFile(tmp.filePath("landscape/screens/") + name, "x"); }

    // The folder and everything written to it are removed when the fixture ends.
    QTemporaryDir tmp;
    CPhotoboothSettings settings;
};

TEST_F(VideoAssets, ListsTheFilesFoundFirstOfEachPair) {
    // An empty screens folder gives the "none found" text, not an empty string.
    EXPECT_EQ(VideoAssetsText(settings), "No additional files found.");
    for (const char* f : {"video_intro.mp4", "video_intro.mov", "video_outro.mov", "video_overlay.png",
                          "video_background.mov", "video_background.mp4", "other.mp4"})
        touch(f);
    // other.mp4 matches no known name and is left out. Of each pair only one is named:
    // video_intro.mp4 where the mp4 was written first, and video_background.mov where the mov was
    // written first.
    EXPECT_EQ(VideoAssetsText(settings),
              "Additional files applied to video: video_intro.mp4, video_outro.mov, "
              "video_overlay.png, video_background.mov");
    settings.videoEnable = false;
    // With video off the text is empty, unlike the "No additional files found." shown for an empty
    // folder.
    EXPECT_EQ(VideoAssetsText(settings), "");
}

TEST_F(VideoAssets, AudioGuestbookUsesItsOwnVideo) {
    touch("video_soundtrack.mp3");
    // The chained assignment turns on both audio capture and guestbook mode, which is what the
    // guestbook wording needs here.
    settings.videoCaptureAudio = settings.videoAudioGuestbook = true;
    const QString prefix = "Audio guestbook mode: output video will contain audio capture + video track from: ";
    EXPECT_EQ(VideoAssetsText(settings), prefix + "video_soundtrack.mp3");  // none of its own: the list stays
    touch("video_audio_guestbook.mp4");
    EXPECT_EQ(VideoAssetsText(settings), prefix + "video_audio_guestbook.mp4");
    touch("video_audio_guestbook.mov");
    // With both guestbook videos present, the .mov is named.
    EXPECT_EQ(VideoAssetsText(settings), prefix + "video_audio_guestbook.mov");
}

TEST_F(VideoAssets, ScreenFolderIsTheProfileFolderForADotAndNeverOutsideIt) {
    writeFile(tmp.filePath("landscape/video_overlay.mov"), "x");
    settings.screenFolder = ".";
    // "." means the profile folder itself, so the overlay placed beside settings.xml is found.
    EXPECT_EQ(VideoAssetsText(settings), "Additional files applied to video: video_overlay.mov");
    // This overlay sits one level above the profile folder, in the temporary root.
    writeFile(tmp.filePath("video_overlay.png"), "x");
    settings.screenFolder = "..";
    // ".." would reach that file, yet nothing is found, so lookups stay inside the profile folder.
    EXPECT_EQ(VideoAssetsText(settings), "No additional files found.");
    CVideoSettingsDialog page(&settings);
    page.activate();
    // The page's assets label shows the same text VideoAssetsText returns.
    EXPECT_EQ(page.table().get<QLabel>("videoAssets")->text(), "No additional files found.");
}

// ---- Video Effects Settings --------------------------------------------------------------------

struct EffectsCase {
    // start is a fraction of the video length; startInSecs below 0 means the fraction is used
    // instead of a time in seconds; duration is the stored value, which the dialog shows with 2
    // added.
    double start, startInSecs, duration;
    int border;
    // The remaining fields are the texts expected in the start choice, seconds, duration and
    // border controls.
    const char* choiceShown;
    const char* secondsShown;
    const char* durationShown;
    const char* borderShown;
};

TEST(VideoEffects, OpeningShowsTheStoredPlacement) {
    // Fractions map to choices as 0.1 to start, 0.45 to 1/2, 0.7 to 2/3 and 0.71 to end. A
    // duration of 1.5 shows 3.5, while 0 and -5 both show 2, and a border of -2 shows 0. A
    // startInSecs of 0 counts as set, so the seconds box appears holding "0".
    const EffectsCase cases[] = {
        {0.1, -1, 4, 1, "start of video", "0", "6", "1"},
        {1.0 / 3, -1, 0, 0, "1/3 video duration", "0", "2", "0"},
        {0.45, -1, -5, -2, "1/2 video duration", "0", "2", "0"},
        {0.7, -1, 1.5, 3, "2/3 video duration", "0", "3.5", "3"},
        {0.71, -1, 4, 1, "end of video", "0", "6", "1"},
        {0.5, 0, 4, 1, "time from start (secs):", "0", "6", "1"},
        {0.5, 2.5, 4, 1, "time from start (secs):", "2.5", "6", "1"},
    };
    for (const EffectsCase& c : cases) {
        SCOPED_TRACE(c.choiceShown);
        CPhotoboothSettings copy;
        // A real effect is set, so the start and duration controls are active;
        // ControlsFollowTheEffectAndTheStartChoice shows them disabled for "none".
        copy.videoPresetEffect = "thirds";
        copy.videoPresetEffectStart = c.start;
        copy.videoPresetEffectStartInSecs = c.startInSecs;
        copy.videoPresetEffectDuration = c.duration;
        copy.videoPresetEffectBorder = c.border;
        // The dialog works on copy through the pointer and writes into it only on OK.
        CVideoEffectsSettings d(nullptr, &copy);
        d.activate();
        EXPECT_EQ(controlText(d.table().control("startChoice")), c.choiceShown);
        EXPECT_EQ(controlText(d.table().control("startSeconds")), c.secondsShown);
        EXPECT_EQ(controlText(d.table().control("shownDuration")), c.durationShown);
        EXPECT_EQ(controlText(d.table().control("border")), c.borderShown);
        EXPECT_EQ(d.table().control("startSeconds")->isHidden(), c.startInSecs < 0);
    }
}

TEST(VideoEffects, OkStoresThePlacement) {
    struct Case {
        const char* choice;
        const char* seconds;
        double start;  // stored start (the old one, 0.25, is kept for "time from start")
        double startInSecs;
    };
    // The fixed choices store 0, 1/3, 1/2, 2/3 or 1 with startInSecs -1 and ignore the seconds
    // text; "time from start" keeps the old fraction 0.25 and stores the seconds, with -2 raised
    // to 0.
    const Case cases[] = {
        {"start of video", "3", 0, -1},
        {"1/3 video duration", "3", 1.0 / 3, -1},
        {"1/2 video duration", "3", 0.5, -1},
        {"2/3 video duration", "3", 2.0 / 3, -1},
        {"end of video", "3", 1, -1},
        {"time from start (secs):", "3", 0.25, 3},
        {"time from start (secs):", "-2", 0.25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + " " + c.seconds);
        CPhotoboothSettings copy;
        copy.videoPresetEffect = "2x2";
        // 0.25 matches no fixed choice, so it shows whether "time from start" leaves the fraction
        // untouched.
        copy.videoPresetEffectStart = 0.25;
        CVideoEffectsSettings d(nullptr, &copy);
        d.activate();
        setControlText(d.table().control("startChoice"), c.choice);
        setControlText(d.table().control("startSeconds"), c.seconds);
        // A shown duration of 7.5 stores 5.5 (7.5 - 2), and a border of -4 is stored as 0.
        setControlText(d.table().control("shownDuration"), "7.5");
        setControlText(d.table().control("border"), "-4");
        d.OnOK();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(copy.videoPresetEffectStart, c.start);
        EXPECT_EQ(copy.videoPresetEffectStartInSecs, c.startInSecs);
        EXPECT_EQ(copy.videoPresetEffectDuration, 5.5);
        EXPECT_EQ(copy.videoPresetEffectBorder, 0);
    }
}

// The duration is shown with 2 seconds added; one shorter than 2 is refused rather than stored
// as some other duration.
TEST(VideoEffects, DurationShownAndStoredAgree) {
    // Records the text of each message box the dialog raises, so the refusal can be checked
    // without a user.
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings copy;
    copy.videoPresetEffect = "thirds";
    CVideoEffectsSettings d(nullptr, &copy);
    d.activate();
    // A shown "1" would mean a stored -1, below the minimum shown value of 2, so OK is refused and
    // the stored duration stays at 4, the value a fresh settings object has here.
    setControlText(d.table().control("shownDuration"), "1");
    d.OnOK();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList({"Enter a number of at least 2."}));
    EXPECT_EQ(copy.videoPresetEffectDuration, 4);
    // The lowest accepted shown value, 2, stores 0.
    setControlText(d.table().control("shownDuration"), "2");
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(copy.videoPresetEffectDuration, 0);
    CVideoEffectsSettings again(nullptr, &copy);
    again.activate();
    // Reopening shows 2 again, so a stored 0 makes the round trip.
    EXPECT_EQ(controlText(again.table().control("shownDuration")), "2");
}

TEST(VideoEffects, ControlsFollowTheEffectAndTheStartChoice) {
    CPhotoboothSettings copy;
    copy.videoPresetEffect = "none";
    CVideoEffectsSettings d(nullptr, &copy);
    d.activate();
    // With no effect, duration and start have nothing to act on and are disabled, while the border
    // stays usable.
    EXPECT_FALSE(d.table().control("shownDuration")->isEnabled());
    EXPECT_FALSE(d.table().control("startChoice")->isEnabled());
    EXPECT_TRUE(d.table().control("border")->isEnabled());
    setControlText(d.table().control("startChoice"), "time from start (secs):");
    // Picking "time from start" still keeps the seconds box hidden while no effect is chosen.
    EXPECT_TRUE(d.table().control("startSeconds")->isHidden());  // no effect: no start
    setControlText(d.table().control("videoPresetEffect"), "3x3");
    EXPECT_TRUE(d.table().control("shownDuration")->isEnabled());
    // Choosing an effect enables the duration and reveals the seconds box, because "time from
    // start" is still the selected start choice.
    EXPECT_FALSE(d.table().control("startSeconds")->isHidden());
    setControlText(d.table().control("startChoice"), "end of video");
    EXPECT_TRUE(d.table().control("startSeconds")->isHidden());
}

TEST(VideosPage, ButtonsOpenTheirDialogsOnACopy) {
    ScriptedMessageBoxes boxes;
    CPhotoboothSettings working;
    working.videoEnable = true;
    working.videoPresetEffect = "thirds";
    working.customVideoEditList = true;
    working.videoPlaybackSpeed = 1;
    int runs = 0;
    // Stands in for each modal run: the effects dialog gets "none" and is accepted, and any other
    // dialog is rejected, which is how the edit-list dialog is cancelled.
    SetModalHook([&](QDialog& dlg) {
        ++runs;
        if (auto* effects = dynamic_cast<CVideoEffectsSettings*>(&dlg)) {
            effects->activate();
            setControlText(effects->table().control("videoPresetEffect"), "none");
            effects->OnOK();
            return effects->result();
        }
        // Cast so that both returns have type int, the type effects->result() returns.
        return int(QDialog::Rejected);
    });
    CVideoSettingsDialog page(&working);
    page.activate();
    auto* effects = page.table().get<QPushButton>("effectsButton");
    // A disabled button ignores click, so the test stops here rather than checking results that
    // could never change.
    ASSERT_TRUE(effects->isEnabled());
    effects->click();
    // The accepted copy's effect is written back into the page's settings and into its effect
    // control.
    EXPECT_EQ(working.videoPresetEffect, "none");
    EXPECT_EQ(controlText(page.table().control("videoPresetEffect")), "none");
    EXPECT_FALSE(effects->isEnabled());  // the page's rules ran again
    auto* edit = page.table().get<QPushButton>("editListButton");
    // The button is enabled because customVideoEditList is on and speed is 1, as in the edit case
    // of EnableRules.
    ASSERT_TRUE(edit->isEnabled());
    const CPhotoboothSettings before = working;
    edit->click();  // Cancel
    // A cancelled dialog leaves every key of the working settings as it was.
    EXPECT_EQ(differingKeys(working, before), QStringList());
    // Two runs means each click opened exactly one dialog.
    EXPECT_EQ(runs, 2);
    // Clears the hook, whose lambda holds a reference to runs, a local that ends with this test.
    SetModalHook({});
}

TEST(VideosPage, HelpArticle) {
    CPhotoboothSettings working;
    CVideoSettingsDialog page(&working);
    // Only the end of the help link is compared, so whatever comes in front of it does not matter
    // here.
    EXPECT_TRUE(page.helpUrl().endsWith("/article/62-video-settings"));
}

}  // namespace
