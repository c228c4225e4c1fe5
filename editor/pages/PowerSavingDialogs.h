// Three small dialogs on a copy of the settings: the booth's power saving screen (General page),
// the timeouts of the payment screens (Photos and Share pages) and the size and placement of the
// processed photo copies (Photos page).
#pragma once

#include "editor/pages/SettingsFormDialog.h"

namespace tamsel::editor {

class CPowerSavingDialog : public SettingsFormDialog {
public:
    CPowerSavingDialog(QWidget* parent, CPhotoboothSettings* settings);
};

class CPaymentTimeoutsDialog : public SettingsFormDialog {
public:
    CPaymentTimeoutsDialog(QWidget* parent, CPhotoboothSettings* settings);
};

class CProcessedPhotoSettingsDialog : public SettingsFormDialog {
public:
    CProcessedPhotoSettingsDialog(QWidget* parent, CPhotoboothSettings* settings);
};

}  // namespace tamsel::editor
