// "Remove Background Settings": how the booth treats the removed background of its photos and
// live view (transparency or colour wash, blur, saturation and contrast, an outline around the
// subject, the removal method), on a copy of the settings.
#pragma once

#include "editor/pages/SettingsFormDialog.h"

namespace tamsel::editor {

class CRemoveBgDialog : public SettingsFormDialog {
public:
    CRemoveBgDialog(QWidget* parent, CPhotoboothSettings* settings);
};

}  // namespace tamsel::editor
