/*
 * Runs the hub's main window. It builds the widgets and menu, loads the stored settings, and
 * starts the hub service and a 100 ms timer that drives CHubTimer. The window also serves as the
 * HubTimerView through which that timer reads and writes the log list, labels and device table.
 * Settings reach the workers through syncWorkerSettings, which goes to the running service or,
 * before one exists, straight into the shared CHubState. OnDestroy, reached from done or the
 * destructor, runs once: it stops the timer and workers, saves the settings and releases the timer
 * and the instance lock.
 */
#include "hub/app/TamselHubDlg.h"

#include "common/EventInfo.h"
#include "common/JobPool.h"
#include "common/ProgramVersionText.h"
#include "common/Tokens.h"
#include "common/ui/EditInDialog.h"
#include "common/ui/ProgramIcon.h"
#include "common/ui/WindowHints.h"
#include "hub/app/AboutDlg.h"
#include "hub/app/DialogButtons.h"
#include "hub/app/EmailSettingsDialog.h"
#include "hub/app/EventInfoDialog.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/PrinterSetupDialog.h"
#include "hub/app/PurgeSettingsDialog.h"
#include "hub/app/ReportDialogs.h"
#include "hub/app/StatusLogSettingsDialog.h"
#include "hub/app/TextSettingsDialog.h"
#include "hub/core/HubLogic.h"
#include "hub/email/EmailSender.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/print/PrintThread.h"
#include "hub/server/PurgeWorker.h"
#include "hub/server/UploadServer.h"
#include "hub/service/HubService.h"
#include "hub/sharing/SendingThread.h"
#include "hub/text/TextSender.h"
#include "platform/InstanceLock.h"
#include "platform/RegStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tamsel::hub {

// Returns the shared job pool's answer: true when it went idle within the time-out.
bool waitForBlockingJobs(int timeoutMs) { return JobPool::shared().waitIdle(timeoutMs); }

std::unique_ptr<QLockFile> acquireHubInstanceLock() { return acquireInstanceLock(QStringLiteral("TamselHub")); }

CTamselHubDlg::CTamselHubDlg(QList<QHostAddress> broadcastAddresses, QWidget* parent)
    : QDialog(parent),
      broadcastAddresses_(std::move(broadcastAddresses)),
      printers_(std::make_shared<CHubPrinters>()),
      printDevice_(std::make_shared<CupsPrintDevice>()) {
    // Single-instance probe: only a warning, start-up goes on.
    instanceLock_ = acquireHubInstanceLock();
    if (!instanceLock_) LogMessage(QStringLiteral("WARNING: another copy of Tamsel Hub is running"));
    // What the settings store says of a settings file (one it cannot read whole, kept beside as a
    // copy) goes to the log, from the reading of the settings on until the window has gone.
    noticeSinkBefore_ = setRegStoreNoticeSink([state = state_](const QString& line) { state->LogMessage(line); });
    buildWidgets();
    // The notice sink above holds a copy of the state pointer, so store notices raised while the
    // settings load here reach the log. Widgets are built first because OnInitDialog fills the
    // check box and the device columns.
    OnInitDialog();
}

// Does nothing after a done() call, because OnDestroy returns early once destroyed_ is set.
CTamselHubDlg::~CTamselHubDlg() { OnDestroy(); }

void CTamselHubDlg::buildWidgets() {
    setWindowIcon(programIcon());
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    auto* top = new QHBoxLayout;
    stayOnTopCheck = new QCheckBox(QStringLiteral("Stay on top"), this);
    sendingLabel = new QLabel(QStringLiteral("Static"), this);
    sendingButton = new QPushButton(QStringLiteral("Start email/text"), this);
    top->addWidget(stayOnTopCheck);
    top->addStretch();
    top->addWidget(sendingLabel);
    top->addWidget(sendingButton);
    layout->addLayout(top);

    devicesLabelWidget = new QLabel(QStringLiteral("Connected devices:"), this);
    layout->addWidget(devicesLabelWidget);
    deviceList = new QTreeWidget(this);
    deviceList->setRootIsDecorated(false);
    deviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    deviceList->setUniformRowHeights(true);
    layout->addWidget(deviceList, 1);

    statusLineWidget = new QLabel(QStringLiteral("Log:"), this);
    layout->addWidget(statusLineWidget);
    logList = new QListWidget(this);
    layout->addWidget(logList, 1);

    auto* bottom = new QHBoxLayout;
    purgeLabelWidget = new QLabel(this);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    helpButton = new QPushButton(QStringLiteral("Help"), this);
    bottom->addWidget(purgeLabelWidget, 1);
    bottom->addWidget(closeButton);
    bottom->addWidget(helpButton);
    layout->addLayout(bottom);

    const QSize button = closeButton->sizeHint();
    // The minimum size scales with the Close button; for example, an 80x30 hint gives 240x360.
    setMinimumSize(3 * button.width(), 12 * button.height());

    // Close goes through reject and so through done, which runs the shutdown.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CTamselHubDlg::OnViewHelp);
    connect(sendingButton, &QPushButton::clicked, this, &CTamselHubDlg::OnStartStopSending);
    connect(stayOnTopCheck, &QCheckBox::clicked, this, &CTamselHubDlg::OnStayOnTop);
    // F1 opens the same help page as the Help button and the help menu item.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &CTamselHubDlg::OnViewHelp);
    buildMenu();
}

void CTamselHubDlg::buildMenu() {
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    preferencesAction = file->addAction(QStringLiteral("Preferences..."), this, &CTamselHubDlg::OnPreferences);
    printerSetupAction = file->addAction(QStringLiteral("Printer Setup..."), this, &CTamselHubDlg::OnPrinterSetup);
    file->addSeparator();
    eventInfoAction = file->addAction(QStringLiteral("Event info..."), this, &CTamselHubDlg::OnEventInfo);
    file->addSeparator();
    purgeSettingsAction =
        file->addAction(QStringLiteral("File purging settings..."), this, &CTamselHubDlg::OnFilePurgingSettings);
    logStatusAction =
        file->addAction(QStringLiteral("Log status messages..."), this, &CTamselHubDlg::OnLogStatusMessages);
    file->addSeparator();
    exitAction = file->addAction(QStringLiteral("E&xit"), this, &CTamselHubDlg::OnExit);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    sharingLogsAction = tools->addAction(QStringLiteral("Sharing log files..."), this, &CTamselHubDlg::OnSharingLogs);
    surveyAction = tools->addAction(QStringLiteral("Survey data..."), this, &CTamselHubDlg::OnSurveyData);
    statsAction = tools->addAction(QStringLiteral("Stats..."), this, &CTamselHubDlg::OnStats);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    helpAction = help->addAction(QStringLiteral("View help online"), this, &CTamselHubDlg::OnViewHelp);
    help->addSeparator();
    aboutAction =
        help->addAction(QStringLiteral("&About ") + kHubTitle + QStringLiteral("..."), this, &CTamselHubDlg::OnAbout);
}

void CTamselHubDlg::OnInitDialog() {
    // The version string is kept for the title and for the About dialog.
    programVersion = RunningProgramVersion(VersionDigits::UpToRevision);
    setWindowTitle(kHubTitle + QStringLiteral(" v") + programVersion);

    // Defaults, then the stored settings; the columns whether or not the key exists.
    settings = CHubSettings();
    // Printer settings load only when the stored settings were read.
    if (settings.load()) printers_->LoadPrinterSettings(1);
    SetShortenerSettings(ShortenerSettingsFromStore(QString::fromLatin1(kHubSettingsKey)));
    SetMap2TamselDidav(settings.map2TamselDidav);
    // Columns are built after loading because their set depends on displayStorage and their widths
    // on the stored columnWidths.
    createDeviceColumns();
    if (settings.windowRect && settings.windowRect->isValid()) setGeometry(*settings.windowRect);

    sendingActive = settings.sendEmailsAndTextsAtStartup;
    stayOnTopCheck->setChecked(settings.stayOnTop);
    applyStayOnTop();

    // No service exists yet, so this writes the settings straight into the shared state used by
    // the timer built next.
    syncWorkerSettings();
    hubTimer_ = std::make_unique<CHubTimer>(settings, state_, *this, programVersion, broadcastAddresses_);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Ticks are skipped once OnDestroy has reset the timer object.
        if (hubTimer_) hubTimer_->tick();
    });
    // Ticks every 100 ms until OnDestroy stops the timer.
    timer_.start(100);

    LayoutControls();
    // This runs while service_ is still null, so only the button and label change; startWorkers
    // hands sendingActive to the service itself.
    UpdateSendingState();
    startWorkers();
}

void CTamselHubDlg::createDeviceColumns() {
    const QList<DeviceColumn> cols = deviceColumns(settings.displayStorage);
    QStringList headings;
    for (const DeviceColumn& c : cols) headings << c.heading;
    deviceList->setColumnCount(int(cols.size()));
    deviceList->setHeaderLabels(headings);
    for (int i = 0; i < cols.size(); ++i) {
        int width = cols[i].defaultWidth;
        // A stored width replaces the default only within the first kStoredColumnCount columns,
        // and only when one was saved.
        if (i < kStoredColumnCount && settings.columnWidths[i]) width = *settings.columnWidths[i];
        deviceList->setColumnWidth(i, width);
    }
}

// Once the service runs it receives both the settings and sendingActive; before that only the
// settings reach the state.
void CTamselHubDlg::syncWorkerSettings() {
    if (service_)
        service_->apply(settings, sendingActive);
    else
        HubService::applyToState(*state_, settings);
}

void CTamselHubDlg::startWorkers() {
    service_ = std::make_shared<HubService>(state_, printers_, printDevice_);
    // From here on, syncWorkerSettings and UpdateSendingState go through this service.
    service_->start(settings, sendingActive);
}

void CTamselHubDlg::done(int result) {
    // The shutdown runs before QDialog::done, while the widgets whose geometry and column widths
    // are saved still exist.
    OnDestroy();
    QDialog::done(result);
}

void CTamselHubDlg::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The timer stops first, so no tick touches the workers or widgets during teardown.
    timer_.stop();

    // 1. Workers stop. 2. The service stops them on the blocking-job pool (the upload server
    // ends its listener and connections, the threads are joined); the window waits for that at
    // most 2 s and then goes on.
    const HubService::CloseWait wait = HubService::stopForClose(std::move(service_), *state_, shutdownClock);
    // The service has been moved out, so service_ is null from here on and the worker accessors
    // return nullptr.
    shutdownWaitMs_ = wait.waitedMs;
    workersStoppedInTime_ = wait.stoppedInTime;

    // 3. Settings, with the window's normal place and the column widths.
    if (isVisible() || testAttribute(Qt::WA_WState_Created)) settings.windowRect = normalGeometry();
    for (int i = 0; i < kStoredColumnCount; ++i)
        settings.columnWidths[i] = i < deviceList->columnCount() ? deviceList->columnWidth(i) : 0;
    settings.save();
    // What the store said of the last writes reaches the log list and the status log file.
    if (hubTimer_) hubTimer_->flushLog();
    setRegStoreNoticeSink(std::move(noticeSinkBefore_));

    // 4. Sockets.
    hubTimer_.reset();
    // The instance lock is released last, after the settings are saved.
    instanceLock_.reset();
}

void CTamselHubDlg::UpdateSendingState() {
    // sendingStateFor derives the button text, its enabled state and the label text from the two
    // send settings and sendingActive.
    const SendingState s = sendingStateFor(settings.sendEmails, settings.sendTexts, sendingActive);
    if (service_) service_->setSendingActive(sendingActive);
    sendingButton->setText(s.buttonText);
    sendingButton->setEnabled(s.buttonEnabled);
    sendingLabel->setText(s.labelText);
}

// The device list shows only while the sync service is enabled.
void CTamselHubDlg::LayoutControls() { deviceList->setVisible(settings.enableSyncService); }

void CTamselHubDlg::OnStartStopSending() {
    toggleSending(settings.sendEmails, settings.sendTexts, sendingActive);
    // The button and label are refreshed after toggleSending has run on the send settings and
    // sendingActive.
    UpdateSendingState();
}

void CTamselHubDlg::applyStayOnTop() {
    // In place: the window neither closes (it runs in exec()) nor moves.
    setWindowHint(this, Qt::WindowStaysOnTopHint, settings.stayOnTop);
}

void CTamselHubDlg::OnStayOnTop() {
    settings.stayOnTop = stayOnTopCheck->isChecked();
    applyStayOnTop();
}

// One field list serves both directions: IntoDialog fills the dialog from the settings,
// OutOfDialog copies back, and f.secret carries password, emailPassword and MmsTwilioAuthToken.
void CTamselHubDlg::OnPreferences() {
    CPreferencesDialog dlg(this);
    const auto fields = [](CHubSettings& s, CPreferencesDialog& d, auto f) {
        f(s.serverName, d.serverName);
        f.secret(s.password, d.password);
        f(s.txPort, d.txPort);
        f(s.rxPort, d.rxPort);
        f(s.syncPort, d.syncPort);
        f(s.downloadDir, d.downloadDir);
        f(s.resizeToFit, d.resizeToFit);
        f(s.autoBleed, d.autoBleed);
        f(s.printCopiesAsSeparateDocs, d.printCopiesAsSeparateDocs);
        f(s.print, d.print);
        f(s.suppressPrintingWhenQuotaUsed, d.suppressPrintingWhenQuotaUsed);
        f(s.runCommandOnDownloadedFiles, d.runCommandOnDownloadedFiles);
        f(s.cmdline, d.cmdline);
        f(s.sendEmails, d.sendEmails);
        f(s.emailServer, d.email.emailServer);
        f(s.emailPort, d.email.emailPort);
        f(s.emailUsername, d.email.emailUsername);
        f.secret(s.emailPassword, d.email.emailPassword);
        f(s.emailFromAddr, d.email.emailFromAddr);
        f(s.emailFolder, d.email.emailFolder);
        f(s.enableSyncService, d.enableSyncService);
        f(s.sendEmailsAndTextsAtStartup, d.sendEmailsAndTextsAtStartup);
        f(s.sendTexts, d.sendTexts);
        f(s.MmsTwilioFrom, d.text.MmsTwilioFrom);
        f(s.MmsTwilioAccountSID, d.text.MmsTwilioAccountSID);
        f.secret(s.MmsTwilioAuthToken, d.text.MmsTwilioAuthToken);
        f(s.MmsCountryPrefix, d.text.MmsCountryPrefix);
        f(s.textFolder, d.text.textFolder);
    };
    fields(settings, dlg, IntoDialog{});
    dlg.emailSettingsEditor = editEmailAccount;
    dlg.textSettingsEditor = editTextAccount;

    // Sending pauses while the dialog is open.
    const bool wasActive = sendingActive;
    const bool wasEmails = settings.sendEmails;
    const bool wasTexts = settings.sendTexts;
    // While the dialog runs, the workers see sending off and both send flags cleared.
    sendingActive = false;
    settings.sendEmails = false;
    settings.sendTexts = false;
    syncWorkerSettings();

    if (dlg.exec() == QDialog::Accepted) {
        std::lock_guard lock(state_->stateLock());  // text settings change under the lock
        fields(settings, dlg, OutOfDialog{});
    } else {
        // On cancel the send flags come back; on OK they come from the dialog. Either way
        // sendingActive returns to its old value, and UpdateSendingState then decides from the new
        // flags.
        settings.sendEmails = wasEmails;
        settings.sendTexts = wasTexts;
    }
    sendingActive = wasActive;
    syncWorkerSettings();
    UpdateSendingState();
    // Re-applied because enableSyncService may have changed in the dialog.
    LayoutControls();
}

void CTamselHubDlg::OnPrinterSetup() {
    CPrinterSetupDialog dlg(printers_, printDevice_, this);
    const bool ok = editInDialog(dlg, settings, [](CHubSettings& s, CPrinterSetupDialog& d, auto f) {
        f(s.Printer2Filter, d.Printer2Filter);
        f(s.Printer3Filter, d.Printer3Filter);
    });
    // The workers are updated only when the dialog was accepted.
    if (ok) syncWorkerSettings();
}

void CTamselHubDlg::OnEventInfo() {
    ReadEventInfo();
    const EventValues before = GetEventValues();
    CEventInfoDialog dlg(this);
    // Only printCounter, eventName and eventStrings pass through the dialog; the other event
    // values are left alone.
    const auto fields = [](auto& v, CEventInfoDialog& d, auto f) {
        f(v.printCounter, d.printCounter);
        f(v.eventName, d.eventName);
        f(v.eventStrings, d.eventStrings);
    };
    fields(before, dlg, IntoDialog{});
    if (dlg.exec() != QDialog::Accepted) return;
    EventValues values = GetEventValues();  // keeps the print template and the prints made
    fields(values, dlg, OutOfDialog{});
    SetEventValues(values);
    WriteEventInfo(values);  // a key that cannot be written is not reported
}

void CTamselHubDlg::OnFilePurgingSettings() {
    CPurgeSettingsDialog dlg(this);
    const auto fields = [](CHubSettings& s, CPurgeSettingsDialog& d, auto f) {
        f(s.purgeFiles, d.purgeFiles);
        f(s.purgeAgeInHours, d.purgeAgeInHours);
        f(s.purgeBaseDir, d.purgeBaseDir);
    };
    fields(settings, dlg, IntoDialog{});
    if (dlg.exec() != QDialog::Accepted) return;
    {
        std::lock_guard lock(state_->stateLock());
        // The lock is released when this block ends, before the settings are pushed to the
        // workers.
        fields(settings, dlg, OutOfDialog{});
    }
    syncWorkerSettings();
}

void CTamselHubDlg::OnLogStatusMessages() {
    CStatusLogSettingsDialog dlg(this);
    const auto fields = [](CHubSettings& s, CStatusLogSettingsDialog& d, auto f) {
        f(s.logStatusMsgs, d.logStatusMsgs);
        f(s.statusLogPath, d.statusLogPath);
    };
    fields(settings, dlg, IntoDialog{});
    if (dlg.exec() != QDialog::Accepted) return;
    // No worker push follows here; the lock guards the copy until the method returns.
    std::lock_guard lock(state_->stateLock());
    fields(settings, dlg, OutOfDialog{});
}

void CTamselHubDlg::OnSharingLogs() {
    // The dialog edits settings.sharingDir in place and reports the files a scan left out through
    // LogMessage to the shared state.
    RunSharingLogsDialog(this, settings.sharingDir, [this](const QString& t) { LogMessage(t); });
}

void CTamselHubDlg::OnSurveyData() {
    // Both the folder and the QR choice are written back into the settings when the dialog closes.
    RunSurveyDialog(this, settings.surveyDir, settings.surveyIncludeQRStrings,
                    [this](const QString& t) { LogMessage(t); });
}

void CTamselHubDlg::OnStats() {
    RunStatsDialog(this, settings.statsDir, [this](const QString& t) { LogMessage(t); });
}

// Exit ends the dialog as accepted and Close as rejected; both go through done and the shutdown.
void CTamselHubDlg::OnExit() { done(QDialog::Accepted); }

void CTamselHubDlg::OnViewHelp() { openHelpPage(this, kHubHelpUrl); }

void CTamselHubDlg::OnAbout() {
    CAboutDlg dlg(programVersion, this);
    dlg.exec();
}

// HubTimerView over the widgets.

void CTamselHubDlg::appendLogLines(const QStringList& lines) {
    logList->addItems(lines);
    // The list keeps the newest lines only, so that a hub running for weeks keeps its memory.
    const int excess = logList->count() - kMaxLogListLines;
    // Example: 20005 lines gives an excess of 5, so the five oldest go; a negative excess removes
    // nothing.
    for (int i = 0; i < excess; ++i) delete logList->takeItem(0);
    // Selecting the last row keeps the newest line in view.
    logList->setCurrentRow(logList->count() - 1);
}

void CTamselHubDlg::setTitle(const QString& title) { setWindowTitle(title); }

QString CTamselHubDlg::statusLine() const { return statusLineWidget->text(); }

void CTamselHubDlg::setStatusLine(const QString& text) { statusLineWidget->setText(text); }

QString CTamselHubDlg::devicesLabel() const { return devicesLabelWidget->text(); }

void CTamselHubDlg::setDevicesLabel(const QString& text) { devicesLabelWidget->setText(text); }

QString CTamselHubDlg::purgeLabel() const { return purgeLabelWidget->text(); }

void CTamselHubDlg::setPurgeLabel(const QString& text) { purgeLabelWidget->setText(text); }

int CTamselHubDlg::columnCount() const { return deviceList->columnCount(); }

int CTamselHubDlg::columnWidth(int column) const { return deviceList->columnWidth(column); }

void CTamselHubDlg::setColumnWidth(int column, int width) { deviceList->setColumnWidth(column, width); }

int CTamselHubDlg::rowCount() const { return deviceList->topLevelItemCount(); }

QString CTamselHubDlg::cell(int row, int column) const {
    QTreeWidgetItem* item = deviceList->topLevelItem(row);
    // Rows out of range read as empty text.
    return item ? item->text(column) : QString();
}

void CTamselHubDlg::setCell(int row, int column, const QString& text) {
    // Writes to rows that don't exist are ignored.
    if (QTreeWidgetItem* item = deviceList->topLevelItem(row)) item->setText(column, text);
}

// Inserts an empty row, whose cells setCell then fills.
void CTamselHubDlg::insertRow(int row) { deviceList->insertTopLevelItem(row, new QTreeWidgetItem); }

// takeTopLevelItem yields null for a bad row, and deleting null does nothing.
void CTamselHubDlg::removeRow(int row) { delete deviceList->takeTopLevelItem(row); }

}  // namespace tamsel::hub
