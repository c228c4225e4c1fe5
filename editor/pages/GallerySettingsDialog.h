// "Gallery/Slideshow": the booth's photo gallery and the slideshow it plays in standby.
#pragma once

#include "editor/pages/SettingsFormPage.h"

namespace tamsel::editor {

class CGallerySettingsDialog : public SettingsFormPage {
public:
    CGallerySettingsDialog(CPhotoboothSettings* settings, QWidget* parent = nullptr);
};

}  // namespace tamsel::editor
