/*
 * Runs two dialogs for local sync: the "Local Syncing" dialog and the port settings dialog that
 * its Setup button opens. RunLocalSyncDialog starts the SyncServer if it is not running and passes
 * the events, the selected index and the stored run flag to CLocalSyncDialog before exec().
 * Afterwards it writes the checkbox back to the server and stops the server if the box is clear.
 * On first show the dialog fills the event list and draws the code from the server's LAN address
 * and port. A self-restarting single-shot timer keeps the status label in step with the server.
 */
#include "editor/syncui/LocalSyncDialog.h"

#include "common/Helpers.h"
#include "common/ui/MessageBox.h"
#include "editor/shared/EditorUi.h"
#include "editor/sync/QRCodeRenderer.h"
#include "editor/sync/QRPayloads.h"
#include "editor/sync/SyncServer.h"
#include "editor/syncui/QRCodeDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::editor {

// ---- CSyncServerSettingsDialog ------------------------------------------------------------

CSyncServerSettingsDialog::CSyncServerSettingsDialog(QWidget* parent) : QDialog(parent) {
    // The port field is filled on each show from the port member, so callers set port before
    // exec().
    setWindowTitle(QStringLiteral("Local Sync Server Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Port number (default=8080):"), this));
    portEdit = new QLineEdit(this);
    row->addWidget(portEdit);
    layout->addLayout(row);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Runs on each show, so a reused dialog shows the latest port value and not the last text typed.
void CSyncServerSettingsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    portEdit->setText(QString::number(port));
}

// Refuses text outside 1..65535 by returning before QDialog::accept(). For example "0", "70000" or
// "abc" show the range warning and select the text so it can be retyped; "8081" is stored and
// closes the dialog.
void CSyncServerSettingsDialog::accept() {
    const std::optional<int> value = ParseIntInRange(portEdit->text(), 1, 65535);
    if (!value) {
        tamsel::showMessage(this, EditorTitle(), IntegerRangeMessage(1, 65535), tamsel::MbIcon::Warning);
        portEdit->setFocus();
        portEdit->selectAll();
        return;
    }
    // The range check above makes the cast to unsigned lossless.
    port = unsigned(*value);
    QDialog::accept();
}

// ---- CLocalSyncDialog ---------------------------------------------------------------------

CLocalSyncDialog::CLocalSyncDialog(SyncServer& server, QWidget* parent) : QDialog(parent), server_(server) {
    setWindowTitle(QStringLiteral("Local Syncing"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Sync:"), this));
    eventCombo = new QComboBox(this);
    top->addWidget(eventCombo, 1);
    layout->addLayout(top);
    instructionLabel = new QLabel(QStringLiteral("Static"), this);
    instructionLabel->setWordWrap(true);
    layout->addWidget(instructionLabel);
    codeView = new QRCodeView(this);
    // The code view asks for its image on each paint. Until the first show sets opened_ there is
    // nothing to draw, because the combo and checkbox are not yet filled. The code is rendered at
    // quality 2 with no overlay.
    codeView->source = [this]() -> QImage {
        if (!opened_) return {};
        return RenderQRCodeBitmap(BuildSyncQRText(), 2, QString());
    };
    layout->addWidget(codeView, 1);
    auto* bottom = new QGridLayout;
    runCheck = new QCheckBox(QStringLiteral("Sync events via local network while Event Editor is running"), this);
    statusLabel = new QLabel(QStringLiteral("Local sync server"), this);
    setupButton = new QPushButton(QStringLiteral("Setup..."), this);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    setupButton->setAutoDefault(false);
    closeButton->setDefault(true);
    bottom->addWidget(runCheck, 0, 0);
    bottom->addWidget(setupButton, 0, 1);
    bottom->addWidget(statusLabel, 1, 0);
    bottom->addWidget(closeButton, 1, 1);
    bottom->setColumnStretch(0, 1);
    layout->addLayout(bottom);
    resize(460, 520);

    // Default for the seam. It edits a copy of the port and writes it back only when the dialog is
    // accepted, so on Cancel the caller's port is unchanged.
    runSettingsDialog = [this](unsigned& port) {
        CSyncServerSettingsDialog d(this);
        d.port = port;
        if (d.exec() != QDialog::Accepted) return false;
        port = d.port;
        return true;
    };

    // Changing the event only redraws after the first show. During filling the combo's signals are
    // blocked, so no redraw runs on a half-built list.
    connect(eventCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (opened_) DrawSyncQRCode();
    });
    connect(setupButton, &QPushButton::clicked, this, &CLocalSyncDialog::OnSetup);
    connect(closeButton, &QPushButton::clicked, this, &CLocalSyncDialog::accept);
    // Single-shot, restarted from the timeout handler with the interval OnTimer returns, so the
    // server decides each next delay.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { timer_.start(OnTimer()); });
}

// The setup is done on the first show only. The combo is rebuilt with signals blocked, then the
// code, instruction and status are drawn once, and the one-second timer starts.
void CLocalSyncDialog::showEvent(QShowEvent* e) {
    if (!opened_) {
        opened_ = true;
        runCheck->setChecked(checkboxValue);
        eventCombo->blockSignals(true);
        eventCombo->clear();
        eventCombo->addItem(QStringLiteral("All events"));
        if (events)
            for (const tamsel::editor::CEventInfo& ev : *events)
                eventCombo->addItem(ev.description.isEmpty() ? ev.title
                                                             : ev.title + QStringLiteral(": ") + ev.description);
        const int r = selectedEvent;
        // Entry 0 is "All events", so event index r maps to entry r + 1 when r is a valid index,
        // and to 0 otherwise. With 5 events (count 6), selectedEvent 2 gives entry 3, while -1 or
        // 7 gives entry 0.
        eventCombo->setCurrentIndex(r >= 0 && r < eventCombo->count() - 1 ? r + 1 : 0);
        eventCombo->blockSignals(false);
        DrawSyncQRCode();
        OnTimer();
        timer_.start(1000);
    }
    QDialog::showEvent(e);
}

void CLocalSyncDialog::readControls() {
    // Before the first show the checkbox still holds its initial state, so checkboxValue is left
    // as the caller set it.
    if (opened_) checkboxValue = runCheck->isChecked();
}

// Clamps the -1 that an empty combo reports to 0, the "All events" entry.
int CLocalSyncDialog::selectedEntry() const { return std::max(0, eventCombo->currentIndex()); }

QString CLocalSyncDialog::InstructionText() const {
    QString t =
        QStringLiteral("Connect your iPad to the same network as this computer and scan the QR code below to sync ");
    const int s = selectedEntry();
    // The bound check guards the entry-to-index mapping. An entry with no matching event falls
    // back to the "all events" wording.
    if (s > 0 && events && s - 1 < events->size())
        t += QStringLiteral("the \"") + (*events)[s - 1].title + QStringLiteral("\" event");
    else
        t += QStringLiteral("all events");
    return t + QStringLiteral(" to the iPad.");
}

QString CLocalSyncDialog::BuildSyncQRText() {
    readControls();
    const int s = selectedEntry();
    // Entry 0 becomes event index -1 for all events; entry s becomes index s - 1.
    return BuildLocalSyncQRText(server_.lanAddress(), server_.port(), s > 0 ? s - 1 : -1);
}

void CLocalSyncDialog::DrawSyncQRCode() {
    readControls();
    instructionLabel->setText(InstructionText());
    codeView->update();
}

int CLocalSyncDialog::OnTimer() {
    // The label is only rewritten when the text differs. Whether it changed is passed on so the
    // server can pick the next interval.
    const QString text = server_.statusText();
    const bool changed = text != statusLabel->text();
    if (changed) statusLabel->setText(text);
    return SyncServer::nextTimerIntervalMs(changed);
}

void CLocalSyncDialog::OnSetup() {
    // The current server port is the starting value. A missing seam or a cancelled dialog leaves
    // the server untouched.
    unsigned port = unsigned(server_.port());
    if (!runSettingsDialog || !runSettingsDialog(port)) return;
    server_.setPort(int(port));
    // The code and the status show the new port at once.
    DrawSyncQRCode();
    // The timer is restarted at once so the status reflects the new port without waiting out the
    // old interval.
    timer_.start(OnTimer());
}

// The checkbox is read before closing because RunLocalSyncDialog takes checkboxValue after exec()
// returns.
void CLocalSyncDialog::accept() {
    readControls();
    QDialog::accept();
}

void RunLocalSyncDialog(QWidget* parent, SyncServer& server, const QList<tamsel::editor::CEventInfo>& events,
                        int selectedEvent) {
    // The server runs while the dialog is open even when the run box is clear, so the QR code can
    // be scanned at once.
    if (!server.isRunning()) server.start();
    CLocalSyncDialog dialog(server, parent);
    // The dialog keeps a pointer to the caller's list, which stays valid because exec() returns
    // before this function does.
    dialog.events = &events;
    dialog.selectedEvent = selectedEvent;
    dialog.checkboxValue = server.runLocalSyncServer();
    dialog.exec();
    server.setRunLocalSyncServer(dialog.checkboxValue);
    // A cleared checkbox stops the server when the dialog closes; a checked one leaves it running.
    if (!dialog.checkboxValue) server.stop();
}

}  // namespace tamsel::editor
