// "Bluetooth Commands": the command string the booth sends to a Bluetooth device when it enters
// each of its states, on a copy of the settings, with import and export of the commands as a
// file of their own.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/XmlHelpers.h"
#include "editor/pages/ControlSet.h"
#include "editor/pages/PageDialog.h"

namespace tamsel::editor {

class CPhotoboothSettings;

// A state's row: the state name, followed by ": " and the command when the command (blanks
// trimmed) is not empty.
QString BluetoothRowText(const QString& state, const CStringMap& commands);

// Reads the commands of a settings file (its `bluetooth_commands`) into commands, replacing
// them. Returns the message to show, commands unchanged, when the file is refused; else empty.
QString ImportBluetoothCommands(const QString& path, CStringMap& commands);
// Writes the commands of settings (those not blank) to path. False when it cannot be written.
bool ExportBluetoothCommands(const CPhotoboothSettings& settings, const QString& path);

class CBluetoothDialog : public PageDialog {
public:
    CBluetoothDialog(QWidget* parent, CPhotoboothSettings* settings);

    void OnInitDialog() override;
    // The selected state changed: the command typed for the state left is kept.
    void OnSelectionChange();
    void OnOK();
    void OnImport();
    void OnExport();

    const ControlSet& controls() const { return controls_; }
    QListWidget* stateList() const { return list_; }
    QLineEdit* commandEdit() const { return edit_; }

private:
    void FillList();
    // The edit's command (trimmed) becomes the selected state's.
    void TakeCommand();

    CPhotoboothSettings* settings_;
    ControlSet controls_;
    QListWidget* list_;
    QLineEdit* edit_;
    int selected_ = -1;
};

}  // namespace tamsel::editor
