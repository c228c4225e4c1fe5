// "Burst GIFs": the burst mode, in which a rapid series of frames becomes an animated GIF and/or
// an MP4 movie.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

class CGifSettingsDialog : public SettingsFormPage {
public:
    CGifSettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);
};

}  // namespace tamsel::editor
