// The "Local Syncing" dialog (a QR code that tells the booth app where the local sync server
// is and, optionally, which event to take) and the "Local Sync Server Settings" dialog (port).
//
// How the main window uses them: its "Local sync..." button calls
//   RunLocalSyncDialog(this, sync, currentEvents, selectedEventIndex);
// (sync = its SyncServer, selectedEventIndex = the array index stored with the selected row of
// the events list, -1 when none) and then lays itself out again (the status line shows only
// while sync.runLocalSyncServer()). RunLocalSyncDialog starts the server when it is not
// running, runs CLocalSyncDialog modally, stores the checkbox into RunLocalSyncServer and
// stops the server when it is now clear.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "editor/model/EventInfo.h"

#include <QDialog>
#include <QList>
#include <QTimer>

#include <functional>

namespace tamsel::editor {

class QRCodeView;
class SyncServer;

// "Local Sync Server Settings": one port number.
class CSyncServerSettingsDialog : public QDialog {
public:
    explicit CSyncServerSettingsDialog(QWidget* parent = nullptr);
    unsigned port = 8080;           // set before exec(); read after Accepted
    QLineEdit* portEdit = nullptr;  // 1106
    // Takes the edit's number; a text that is not a port from 1 to 65535 is refused with a
    // message and the dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent*) override;
};

class CLocalSyncDialog : public QDialog {
public:
    CLocalSyncDialog(SyncServer& server, QWidget* parent = nullptr);

    // Set before exec().
    const QList<tamsel::editor::CEventInfo>* events = nullptr;
    int selectedEvent = -1;      // index into *events, -1 when none
    bool checkboxValue = false;  // in: RunLocalSyncServer; out: the checkbox as last read

    // "All events" (0) or the event's entry (index + 1) of the drop-down list.
    int selectedEntry() const;
    // The instruction above the code for the current entry.
    QString InstructionText() const;
    // "tamselbooth:?c=" + the encrypted {"sync":...,"event":n} (reads the controls first).
    QString BuildSyncQRText();
    // Reads the controls, sets the instruction and redraws the code.
    void DrawSyncQRCode();
    void OnSetup();
    // The status label from the server (never restarts it); returns the next timer interval.
    int OnTimer();

    // Test seam: runs the settings dialog on a port (default: CSyncServerSettingsDialog).
    std::function<bool(unsigned&)> runSettingsDialog;

    QComboBox* eventCombo = nullptr;     // 1169
    QLabel* instructionLabel = nullptr;  // 1207
    QRCodeView* codeView = nullptr;
    QCheckBox* runCheck = nullptr;       // 1108
    QLabel* statusLabel = nullptr;       // 1208
    QPushButton* setupButton = nullptr;  // 1016 "Setup..."
    QPushButton* closeButton = nullptr;  // IDOK "Close"

    void accept() override;  // Close: reads the controls

protected:
    void showEvent(QShowEvent*) override;

private:
    void readControls();
    SyncServer& server_;
    QTimer timer_;
    bool opened_ = false;
};

// The main window's "Local sync..." command (see the header comment).
void RunLocalSyncDialog(QWidget* parent, SyncServer& server, const QList<tamsel::editor::CEventInfo>& events,
                        int selectedEvent);

}  // namespace tamsel::editor
