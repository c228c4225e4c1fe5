// The pages of the "Photo Didav Settings" sheet, one line each, in tab order.
#include "editor/pages/SettingsPage.h"

#include "editor/pages/GallerySettingsDialog.h"
#include "editor/pages/GeneralSettingsDialog.h"
#include "editor/pages/GifSettingsDialog.h"
#include "editor/pages/PhotoSettingsDialog.h"
#include "editor/pages/ShareSettingsDialog.h"
#include "editor/pages/SlideshowGifSettingsDialog.h"
#include "editor/pages/VideoSettingsDialog.h"

namespace tamsel::editor {

namespace {
// Wraps a page class into a registry entry whose create function builds the page with new, passing
// the settings pointer and parent through.
template <class Page>
SettingsPageEntry page(int order, const char* title) {
    return {order, QString::fromLatin1(title),
            [](CPhotoboothSettings* settings, QWidget* parent) -> SettingsPage* { return new Page(settings, parent); }};
}
}  // namespace

// The titles are distinct, so each call inserts, and the ascending orders keep the registry in
// this tab order; a second run replaces each entry by title instead of adding duplicates.
void RegisterSettingsPages() {
    registerSettingsPage(page<CGeneralSettingsDialog>(10, "General"));
    registerSettingsPage(page<CPhotoSettingsDialog>(20, "Photos"));
    registerSettingsPage(page<CSlideshowGifSettingsDialog>(30, "Slideshow"));
    registerSettingsPage(page<CGifSettingsDialog>(40, "Burst GIFs"));
    registerSettingsPage(page<CVideoSettingsDialog>(50, "Videos"));
    registerSettingsPage(page<CShareSettingsDialog>(60, "Share"));
    registerSettingsPage(page<CGallerySettingsDialog>(70, "Gallery/Slideshow"));
}

}  // namespace tamsel::editor
