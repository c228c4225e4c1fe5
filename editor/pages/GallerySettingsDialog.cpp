/*
 * Builds the Gallery/Slideshow settings page. Each table row binds a control to a
 * CPhotoboothSettings member, with its label and, for numbers, the range the control accepts.
 * layOutPage then places those controls by name in two groups.
 */
#include "editor/pages/GallerySettingsDialog.h"

namespace tamsel::editor {

namespace {
// Shared by the in and out transition lists, which both offer these same texts.
QStringList transitionItems() {
    return {QStringLiteral("none"),      QStringLiteral("left"),  QStringLiteral("leftUp"),
            QStringLiteral("leftDown"),  QStringLiteral("right"), QStringLiteral("rightUp"),
            QStringLiteral("rightDown"), QStringLiteral("up"),    QStringLiteral("down")};
}
}  // namespace

CGallerySettingsDialog::CGallerySettingsDialog(CPhotoboothSettings* settings, QWidget* parent)
    : SettingsFormPage(settings, parent, nullptr) {
    auto& t = table_;
    t.integer(TAMSEL_SETTING(galleryOldestCreationDateInHours),
              "Maximum age of photos displayed in the gallery (hours):", 1, 10000);
    t.integer(TAMSEL_SETTING(galleryItemsPerRow), "Thumbnails per row:", 1, 10);
    // Spacing starts at 5, while the radius, the border width and the timeouts may be 0.
    t.integer(TAMSEL_SETTING(galleryCellSpacing), "Thumbnail spacing (pixels):", 5, 100);
    t.integer(TAMSEL_SETTING(galleryCellRadius), "Thumbnail radius (pixels):", 0, 50);
    t.integer(TAMSEL_SETTING(galleryHighlightBorderWidth), "Highlight border width (pixels):", 0, 50);
    t.integer(TAMSEL_SETTING(galleryTimeout), "Gallery screen timeout (secs):", 0, 1000);
    t.integer(TAMSEL_SETTING(galleryShareTimeout), "Sharing screen timeout (secs):", 0, 1000);
    t.integer(TAMSEL_SETTING(gallerySendingPrintingDuration), "Sending and printing screen display time (secs):", 0,
              100);
    t.check(TAMSEL_SETTING(standbySlideshow), "Enable slideshow in standby mode");
    // The slideshow age limit reaches 100000 hours, ten times the gallery's 10000.
    t.integer(TAMSEL_SETTING(slideshowOldestCreationDateInHours),
              "Maximum age of photos displayed in slideshow (hours):", 1, 100000);
    t.integer(TAMSEL_SETTING(standbySlideshowInterval), "Interval between photos (secs):", 1, 100);
    t.listByText(TAMSEL_SETTING(standbySlideshowInTransition), "Transition in, slide:", transitionItems());
    t.listByText(TAMSEL_SETTING(standbySlideshowOutTransition), "Transition out, slide:", transitionItems());
    t.listByText(TAMSEL_SETTING(standbySlideshowSortMethod), "Photo order:",
                 {QStringLiteral("newestFirst"), QStringLiteral("oldestFirst"), QStringLiteral("random")});
    // The highlight colour is added through colorRow; the layout refers to its row as
    // galleryHighlightColorRow.
    colorRow("galleryHighlightColor", &CPhotoboothSettings::galleryHighlightColor, "Highlight color:");

    // Gallery is placed in set 0 and Slideshow in set 1. Each inner list is one row of its group,
    // named as the controls were registered.
    layOutPage({
        {0,
         "Gallery",
         {{"galleryOldestCreationDateInHours"},
          {"galleryItemsPerRow"},
          {"galleryCellSpacing"},
          {"galleryCellRadius"},
          {"galleryHighlightBorderWidth"},
          {"galleryHighlightColorRow"},
          {"galleryTimeout"},
          {"galleryShareTimeout"},
          {"gallerySendingPrintingDuration"}}},
        {1,
         "Slideshow",
         {{"standbySlideshow"},
          {"slideshowOldestCreationDateInHours"},
          {"standbySlideshowInterval"},
          {"standbySlideshowInTransition"},
          {"standbySlideshowOutTransition"},
          {"standbySlideshowSortMethod"}}},
    });
}

}  // namespace tamsel::editor
