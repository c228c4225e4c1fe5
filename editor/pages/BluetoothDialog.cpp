/*
 * Edits the Bluetooth command for each state in DidavStateNames, reading and writing the
 * bluetooth_commands map of the settings object the dialog was given. The list shows one row per
 * state, and the line edit holds the command of the row recorded in selected_. TakeCommand copies
 * the edit back into the map before the selection moves, before OK and before export, so typed
 * text is not lost. Import replaces the whole map from a file and then rebuilds the list.
 */
#include "editor/pages/BluetoothDialog.h"

#include "common/ui/MessageBox.h"
#include "editor/model/PhotoboothSettings.h"
#include "editor/pages/PageFiles.h"
#include "editor/pagescore/PageTexts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace tamsel::editor {

QString BluetoothRowText(const QString& state, const CStringMap& commands) {
    // For a state "S", a stored command of "  on " gives "S: on", and a blank or missing one gives
    // just "S".
    const QString command = commands.value(state).trimmed();
    return command.isEmpty() ? state : state + QStringLiteral(": ") + command;
}

QString ImportBluetoothCommands(const QString& path, CStringMap& commands) {
    return ReadSettingsPart(path, "bluetooth_commands", QStringLiteral("Error reading Bluetooth settings"),
                            QStringLiteral("bluetooth_settings not found in XML file"),
                            [&commands](const pugi::xml_node& part) {
                                // A fresh map is filled and then assigned, so commands is replaced
                                // wholesale: states missing from the file lose their old command
                                // instead of keeping it.
                                CStringMap read;
                                ReadXmlStringMap(part, read);
                                commands = read;
                            })
        .message;
}

bool ExportBluetoothCommands(const CPhotoboothSettings& settings, const QString& path) {
    // SaveFile runs on a copy, so the caller's settings are left as they were passed in.
    CPhotoboothSettings copy(settings);
    return copy.SaveFile(path, SettingsXmlBluetooth);
}

CBluetoothDialog::CBluetoothDialog(QWidget* parent, CPhotoboothSettings* settings)
    : PageDialog(parent), settings_(settings), controls_(this) {
    setWindowTitle(QStringLiteral("Bluetooth Commands"));
    setSizeGripEnabled(true);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    controls_.add(QStringLiteral("stateList"), list_);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(INT_MAX);  // a long imported command is kept whole
    controls_.add(QStringLiteral("command"), edit_, new QLabel(QStringLiteral("Command string for state:"), this));
    controls_.button("importButton", QStringLiteral("Import..."), [this] { OnImport(); });
    controls_.button("exportButton", QStringLiteral("Export..."), [this] { OnExport(); });
    // Registered with the control set so that it holds this connection alongside the controls.
    controls_.track(connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelectionChange(); }));

    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(controls_.labelOf(QStringLiteral("command")));
    commandRow->addWidget(edit_, 1);
    QHBoxLayout* bottom = ButtonRow(
        {controls_.control(QStringLiteral("importButton")), controls_.control(QStringLiteral("exportButton"))},
        OkCancelButtons(this, [this] { OnOK(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(commandRow);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    setMinimumSize(360, 240);
    resize(520, 560);
}

void CBluetoothDialog::OnInitDialog() {
    PageDialog::OnInitDialog();
    FillList();
}

void CBluetoothDialog::FillList() {
    // selected_ is reset first and the list's signals are blocked, so clearing does not trigger
    // OnSelectionChange. That call would write the stale edit text into a state, overwriting a
    // command that was just imported.
    selected_ = -1;
    const QSignalBlocker block(list_);
    list_->clear();
    edit_->clear();
    for (const QString& state : DidavStateNames) list_->addItem(BluetoothRowText(state, settings_->bluetooth_commands));
}

void CBluetoothDialog::TakeCommand() {
    if (selected_ < 0 || selected_ >= DidavStateNames.size()) return;
    // An empty (after trimming) edit is stored as an empty command rather than removed from the
    // map.
    settings_->bluetooth_commands.insert(DidavStateNames[selected_], edit_->text().trimmed());
}

void CBluetoothDialog::OnSelectionChange() {
    const int now = list_->currentRow();
    // The command for the row being left is stored and that row's text refreshed before the edit
    // is reloaded below; reversing this order would lose what was typed.
    if (selected_ >= 0 && now != selected_) {
        TakeCommand();
        if (QListWidgetItem* item = list_->item(selected_))
            item->setText(BluetoothRowText(DidavStateNames[selected_], settings_->bluetooth_commands));
    }
    selected_ = now;
    edit_->setText(now >= 0 && now < DidavStateNames.size()
                       ? settings_->bluetooth_commands.value(DidavStateNames[now]).trimmed()
                       : QString());
}

void CBluetoothDialog::OnOK() {
    // Saves the command still in the edit, since leaving a row is the only other point where it is
    // stored.
    TakeCommand();
    accept();
}

void CBluetoothDialog::OnImport() {
    if (ImportFile(
            this, QStringLiteral("Load Bluetooth Settings"), QStringLiteral("Bluetooth settings (*.xml)"),
            [this](const QString& path) { return ImportBluetoothCommands(path, settings_->bluetooth_commands); }))
        FillList();
}

void CBluetoothDialog::OnExport() {
    // Stores the command being typed first, so the exported file includes it.
    TakeCommand();
    ExportFile(this, QStringLiteral("Save Bluetooth Settings"), QStringLiteral("Share Bluetooth settings (*.xml)"),
               QStringLiteral(".xml"), [this](const QString& path) {
                   // An empty string reports success; otherwise the message names the path that
                   // failed.
                   return ExportBluetoothCommands(*settings_, path)
                              ? QString()
                              : QStringLiteral("Error saving Bluetooth settings to file:\n") + path;
               });
}

}  // namespace tamsel::editor
