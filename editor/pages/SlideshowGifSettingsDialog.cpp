/*
 * Builds the slideshow settings page: each control is bound in table_ to one setting, enable and
 * show rules are attached that read a view of the settings, and layOutPage places the controls in
 * three groups over two columns. The custom layout check box is the switch. While it is ticked,
 * GIF output is disabled and the playback, overlay and sharpening controls are hidden. That leaves
 * MP4 creation, its folder and the custom layers button. Clicking that box, to tick or to clear
 * it, also ticks MP4 creation and then reapplies the rules.
 */
#include "editor/pages/SlideshowGifSettingsDialog.h"

#include "editor/pagescore/PageTexts.h"

#include <QCheckBox>

namespace tamsel::editor {

namespace {
using S = CPhotoboothSettings;

// True when either output is on; the playback, overlay, sharpening and layout controls only matter
// then.
bool gifOrMp4(const S& v) { return v.slideshowCreateGif || v.slideshowCreateMp4; }
bool custom(const S& v) { return v.slideshowCustomLayout.enable; }
}  // namespace

CSlideshowGifSettingsDialog::CSlideshowGifSettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, kSlideshowSettingsArticle) {
    auto& t = table_;
    // The two numbers bound what the box accepts, here 0.03 to 10 seconds.
    t.number(TAMSEL_SETTING(slideshowPlaybackInterval), "Playback interval (secs):", 0.03, 10);
    t.integer(TAMSEL_SETTING(slideshowLoops), "Number of loops:", 1, 20);
    t.integer(TAMSEL_SETTING(slideshowOverlaysPerPhoto), "Overlays per photo:", 1, 200);
    t.check(TAMSEL_SETTING(slideshowCreateGif), "Create animated GIF, output folder:");
    t.check(TAMSEL_SETTING(slideshowCreateMp4), "Create MP4 movie, output folder:");
    t.check(TAMSEL_SETTING(slideshowBoomerang), "Boomerang (forward/backward)");
    t.number(TAMSEL_SETTING(slideshowMp4MinDuration), "Min duration(secs):", 1, 100);
    // The folder lists have no label of their own; the layout puts each on the row of its check
    // box, which serves as the label.
    t.listByText(TAMSEL_SETTING(slideshowGifOutputFolder), {}, OutputFolderItems());
    t.listByText(TAMSEL_SETTING(slideshowMp4OutputFolder), {}, OutputFolderItems());
    t.check(TAMSEL_SETTING(slideshowSharpenPhotos), "Sharpen photos");
    t.number(TAMSEL_SETTING(slideshowSharpenUnsharpMaskRadius), "Unsharp mask radius:", 0, 4);
    t.number(TAMSEL_SETTING(slideshowSharpenUnsharpMaskIntensity), "Unsharp mask intensity:", 0, 4);
    t.listByText(TAMSEL_SETTING(slideshowOverlayBlendMode), "Overlay blend mode:", BlendModeItems());

    // Bound by hand: the loader copies the setting into the box, and the storer writes it back and
    // never reports an error (empty optional).
    auto* customBox = new QCheckBox(QStringLiteral("Custom layout (MP4 only)"), this);
    t.custom(
        "slideshowCustomLayout.enable", customBox, nullptr,
        [customBox](const S& s) { customBox->setChecked(s.slideshowCustomLayout.enable); },
        [customBox](S& s) -> std::optional<QString> {
            s.slideshowCustomLayout.enable = customBox->isChecked();
            return {};
        });
    // QCheckBox::clicked fires only on user clicks, not on setChecked, so loading the page never
    // forces MP4 on.
    connect(customBox, &QCheckBox::clicked, this, [this] { OnCustomLayout(); });

    dialogButton("editLayoutButton", "Edit layout...", SettingsDialogKind::SlideshowGifLayout, AfterOk::AssignAndLoad);
    dialogButton("customSettingsButton", "Settings...", SettingsDialogKind::SlideshowCustomLayers, AfterOk::Assign);

    // For example, with GIF and custom layout both ticked, the GIF folder is disabled.
    t.enableWhen({"slideshowGifOutputFolder"}, [](const S& v) { return v.slideshowCreateGif && !custom(v); });
    t.enableWhen({"slideshowCreateGif"}, [](const S& v) { return !custom(v); });
    t.enableWhen({"slideshowMp4OutputFolder", "slideshowMp4MinDuration"},
                 [](const S& v) { return v.slideshowCreateMp4; });
    t.enableWhen({"editLayoutButton", "slideshowPlaybackInterval", "slideshowOverlaysPerPhoto", "slideshowBoomerang",
                  "slideshowSharpenPhotos"},
                 gifOrMp4);
    t.enableWhen({"slideshowSharpenUnsharpMaskRadius", "slideshowSharpenUnsharpMaskIntensity"},
                 [](const S& v) { return v.slideshowSharpenPhotos && gifOrMp4(v); });
    t.enableWhen({"customSettingsButton"}, custom);
    // Hidden rather than disabled, so in custom layout mode these rows leave the page entirely.
    t.showWhen({"slideshowMp4MinDuration", "editLayoutButton", "slideshowPlaybackInterval", "slideshowOverlaysPerPhoto",
                "slideshowBoomerang", "slideshowSharpenPhotos", "slideshowSharpenUnsharpMaskRadius",
                "slideshowSharpenUnsharpMaskIntensity", "slideshowLoops", "slideshowOverlayBlendMode"},
               [](const S& v) { return !custom(v); });

    layOutPage({
        {0,
         "Output",
         {{"slideshowCreateGif", "slideshowGifOutputFolder"},
          {"slideshowCreateMp4", "slideshowMp4OutputFolder"},
          {"slideshowMp4MinDuration"},
          {"slideshowCustomLayout.enable", "customSettingsButton"},
          {"editLayoutButton"}}},
        {1, "Playback", {{"slideshowPlaybackInterval"}, {"slideshowLoops"}, {"slideshowBoomerang"}}},
        {1,
         "Overlays and sharpening",
         {{"slideshowOverlaysPerPhoto"},
          {"slideshowOverlayBlendMode"},
          {"slideshowSharpenPhotos"},
          {"slideshowSharpenUnsharpMaskRadius"},
          {"slideshowSharpenUnsharpMaskIntensity"}}},
    });
}

// The MP4 box is ticked on the control itself, then UpdateControls reapplies the enable and show
// rules.
void CSlideshowGifSettingsDialog::OnCustomLayout() {
    // On every click, ticked or cleared: the MP4 movie is made.
    table_.get<QCheckBox>(QStringLiteral("slideshowCreateMp4"))->setChecked(true);
    UpdateControls();
}

}  // namespace tamsel::editor
