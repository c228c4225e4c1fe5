// "Slideshow": how the booth turns the photos of a session into a slideshow, an animated GIF
// and/or an MP4 movie, or into an MP4 of the custom slideshow layout; and the doors to the GIF
// layout editor (slideshow mode) and the custom layout's layers.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

class CSlideshowGifSettingsDialog : public SettingsFormPage {
public:
    CSlideshowGifSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);

    // "Custom layout (MP4 only)" clicked: the custom layout always comes with the MP4 movie.
    void OnCustomLayout();
};

}  // namespace tamsel::editor
