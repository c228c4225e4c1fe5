#include "hub/app/TamselHubDlg.h"

#include "common/Cipher.h"
#include "common/EventInfo.h"
#include "common/ProgramIcon.h"
#include "common/Tokens.h"
#include "hub/app/AboutDlg.h"
#include "hub/app/EventInfoDialog.h"
#include "hub/app/HubLogic.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/StatusLogSettingsDialog.h"
#include "hub/email/EmailSender.h"
#include "hub/email/EmailSettingsDialog.h"
#include "hub/reports/ReportDialogs.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/print/PrintThread.h"
#include "hub/print/PrinterSetupDialog.h"
#include "hub/sharing/SendingThread.h"
#include "hub/text/TextSender.h"
#include "hub/text/TextSettingsDialog.h"
#include "hub/server/PurgeSettingsDialog.h"
#include "hub/server/PurgeWorker.h"
#include "hub/server/UploadServer.h"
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tamsel::hub {

namespace {

// Threads that finish stopping workers after a window has gone.
std::mutex stoppingMutex;
std::condition_variable stoppingDone;
int stoppingCount = 0;

}  // namespace

bool waitForStoppingWorkers(int timeoutMs) {
    std::unique_lock lock(stoppingMutex);
    return stoppingDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return stoppingCount == 0; });
}

int stoppingWorkerCount() {
    std::lock_guard lock(stoppingMutex);
    return stoppingCount;
}

std::unique_ptr<QLockFile> acquireHubInstanceLock() {
    return acquireInstanceLock(QStringLiteral("TamselHub"));
}

bool WriteEventInfoKey(const EventValues& values) {
    RegKey key = RegKey::open(QString::fromLatin1(kEventInfoKey));
    if (!key.isValid()) return false;
    RegValueMap changes;
    changes[QStringLiteral("PrintCounter")] = RegValue::fromDword(static_cast<std::uint32_t>(values.printCounter));
    changes[QStringLiteral("EventName")] = RegValue::fromString(values.eventName);
    for (int i = 0; i < 5; ++i)
        changes[QStringLiteral("EventString%1").arg(i + 1)] = RegValue::fromString(values.eventStrings[i]);
    return key.setValues(changes);
}

CTamselHubDlg::CTamselHubDlg(QList<QHostAddress> broadcastAddresses, QWidget* parent)
    : QDialog(parent),
      broadcastAddresses_(std::move(broadcastAddresses)),
      printers_(std::make_shared<CHubPrinters>()),
      printDevice_(std::make_shared<CupsPrintDevice>()) {
    // Single-instance probe: only a warning, start-up goes on.
    instanceLock_ = acquireHubInstanceLock();
    if (!instanceLock_) LogMessage(QStringLiteral("WARNING: another copy of Tamsel Hub is running"));
    buildWidgets();
    OnInitDialog();
}

CTamselHubDlg::~CTamselHubDlg() {
    OnDestroy();
}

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
    setMinimumSize(3 * button.width(), 12 * button.height());

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CTamselHubDlg::OnViewHelp);
    connect(sendingButton, &QPushButton::clicked, this, &CTamselHubDlg::OnStartStopSending);
    connect(stayOnTopCheck, &QCheckBox::clicked, this, &CTamselHubDlg::OnStayOnTop);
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
    logStatusAction = file->addAction(QStringLiteral("Log status messages..."), this, &CTamselHubDlg::OnLogStatusMessages);
    file->addSeparator();
    exitAction = file->addAction(QStringLiteral("E&xit"), this, &CTamselHubDlg::OnExit);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    sharingLogsAction = tools->addAction(QStringLiteral("Sharing log files..."), this, &CTamselHubDlg::OnSharingLogs);
    surveyAction = tools->addAction(QStringLiteral("Survey data..."), this, &CTamselHubDlg::OnSurveyData);
    statsAction = tools->addAction(QStringLiteral("Stats..."), this, &CTamselHubDlg::OnStats);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    helpAction = help->addAction(QStringLiteral("View help online"), this, &CTamselHubDlg::OnViewHelp);
    help->addSeparator();
    aboutAction = help->addAction(QStringLiteral("&About ") + kHubTitle + QStringLiteral("..."), this,
                                  &CTamselHubDlg::OnAbout);
}

void CTamselHubDlg::OnInitDialog() {
    programVersion = programVersionOfThisBuild();
    setWindowTitle(kHubTitle + QStringLiteral(" v") + programVersion);

    // Defaults, then the stored settings; the columns whether or not the key exists.
    settings = CHubSettings();
    if (settings.load()) printers_->LoadPrinterSettings(1);
    SetShortenerSettings(ShortenerSettingsFromStore());
    SetMap2TamselDidav(settings.map2TamselDidav);
    createDeviceColumns();
    if (settings.windowRect && settings.windowRect->isValid()) setGeometry(*settings.windowRect);

    sendingActive = settings.sendEmailsAndTextsAtStartup;
    stayOnTopCheck->setChecked(settings.stayOnTop);
    applyStayOnTop();

    syncWorkerSettings();
    hubTimer_ = std::make_unique<CHubTimer>(settings, state_, *this, programVersion, broadcastAddresses_);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (hubTimer_) hubTimer_->tick();
    });
    timer_.start(100);

    LayoutControls();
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
        if (i < kStoredColumnCount && settings.columnWidths[i]) width = *settings.columnWidths[i];
        deviceList->setColumnWidth(i, width);
    }
}

UploadServerConfig CTamselHubDlg::uploadConfig() const {
    UploadServerConfig cfg;
    cfg.port = settings.syncPort;
    cfg.password = settings.password;
    cfg.downloadDir = settings.downloadDir;
    cfg.print = settings.print;
    cfg.runCommandOnDownloadedFiles = settings.runCommandOnDownloadedFiles;
    cfg.cmdline = settings.cmdline;
    cfg.maxMessageBytes = qint64(settings.maxMessageMB) * 1024 * 1024;
    cfg.memoryBudgetBytes = qint64(settings.memoryBudgetMB) * 1024 * 1024;
    cfg.minBytesPerSecond = settings.minUploadBytesPerSecond;
    cfg.rateWindowSeconds = settings.uploadRateWindowSeconds;
    return cfg;
}

PrintConfig CTamselHubDlg::printConfig() const {
    PrintConfig cfg;
    cfg.print = settings.print;
    cfg.enableScanningForPrints = settings.enableScanningForPrints;
    cfg.printFolder = settings.printFolder;
    cfg.maxAgeForPrintingInHours = settings.maxAgeForPrintingInHours;
    cfg.suppressPrintingWhenQuotaUsed = settings.suppressPrintingWhenQuotaUsed;
    cfg.printWaitForOutputFileTimeout = settings.printWaitForOutputFileTimeout;
    cfg.resizeToFit = settings.resizeToFit;
    cfg.autoBleed = settings.autoBleed;
    cfg.printCopiesAsSeparateDocs = settings.printCopiesAsSeparateDocs;
    cfg.logPrintStatusInXmlSummaryFile = settings.logPrintStatusInXmlSummaryFile;
    cfg.Printer2Filter = settings.Printer2Filter;
    cfg.Printer3Filter = settings.Printer3Filter;
    return cfg;
}

void CTamselHubDlg::syncWorkerSettings() {
    state_->setPassword(settings.password);
    state_->setPurgeConfig(PurgeConfig{settings.purgeFiles, qMax(1, settings.purgeAgeInHours), settings.purgeBaseDir});
    if (server_) server_->setConfig(uploadConfig());
    if (print_) print_->setConfig(printConfig());
    if (emailSender_)
        emailSender_->setConfig(EmailConfig{settings.emailServer, settings.emailPort, settings.emailUsername,
                                            settings.emailPassword, settings.emailFromAddr, settings.emailAutoRotateJpegs});
    if (textSender_)
        textSender_->setConfig(TextConfig{settings.MmsTwilioFrom, settings.MmsTwilioAccountSID,
                                          settings.MmsTwilioAuthToken, settings.MmsCountryPrefix});
    if (sending_) {
        const MailServiceSettings& service = emailSender_->service();
        sending_->setConfig(SendingConfig{settings.sendEmails, settings.sendTexts, settings.emailFolder,
                                          settings.textFolder, service.retrySeconds, service.retryMaxSeconds});
        sending_->setSendingActive(sendingActive);
    }
}

void CTamselHubDlg::startWorkers() {
    state_->setRunWorkers(true);
    for (CHubState::Worker w : {CHubState::Worker::Listener, CHubState::Worker::Print, CHubState::Worker::Send,
                                CHubState::Worker::Purge})
        state_->setRunning(w, false);

    // Every callback holds the shared state, never this window.
    const std::shared_ptr<CHubState> st = state_;
    HubSink sink;
    sink.logMessage = [st](const QString& t) { st->LogMessage(t); };
    sink.queuePrintFile = [st](const QString& p) { st->QueuePrintFile(p); };
    sink.statusReceived = [st](std::uint32_t address, const StatusMessage& m) {
        st->ProcessStatus(address, m, QDateTime::currentSecsSinceEpoch());
    };
    server_ = std::make_unique<UploadServer>(sink);
    server_->start(uploadConfig());

    PrintThread::Hooks ph;
    ph.runWorkers = [st] { return st->runWorkers(); };
    ph.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Print, r); };
    ph.log = [st](const QString& t) { st->LogMessage(t); };
    ph.takePrintFile = [st] { return st->TakePrintFile(); };
    ph.queuePrintFile = [st](const QString& p) { st->QueuePrintFile(p); };
    print_ = std::make_unique<PrintThread>(ph, printers_, printDevice_);
    print_->setConfig(printConfig());
    print_->start();

    PurgeWorker::Hooks h;
    h.settings = [st] { return st->purgeConfig(); };
    h.runWorkers = [st] { return st->runWorkers(); };
    h.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Purge, r); };
    h.log = [st](const QString& t) { st->LogMessage(t); };
    h.progress = [st](const QString& t) { st->setPurgeProgress(t); };
    h.expandTokens = expandHubTokens;
    purge_ = std::make_unique<PurgeWorker>(h);
    purge_->start();

    // Emails and texts go out from the sending thread.
    const MailServiceSettings service = MailServiceSettings::fromStore();
    auto ledger = std::make_shared<UnsavedStatusLedger>(UnsavedStatusLedger::defaultPath());
    EmailSender::Hooks eh;
    eh.log = sink.logMessage;
    eh.ledger = ledger;
    emailSender_ = std::make_shared<EmailSender>(eh, service);
    SendingThread::Hooks sh;
    sh.runWorkers = [st] { return st->runWorkers(); };
    sh.setRunning = [st](bool r) { st->setRunning(CHubState::Worker::Send, r); };
    sh.log = sink.logMessage;
    sh.sent = [st](RequestKind k) { ++(k == RequestKind::Email ? st->sessionEmailCount : st->sessionTextCount); };
    sh.ledger = ledger;
    sending_ = std::make_unique<SendingThread>(sh, emailSender_);
    TextSender::Hooks th;
    th.log = sink.logMessage;
    th.ledger = ledger;
    textSender_ = std::make_shared<TextSender>(th, TextServiceSettings::fromStore());
    sending_->setTextSender(textSender_);
    syncWorkerSettings();
    sending_->start();
}

void CTamselHubDlg::done(int result) {
    OnDestroy();
    QDialog::done(result);
}

void CTamselHubDlg::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    timer_.stop();

    // 1. Workers stop.
    state_->setRunWorkers(false);

    // 2. A stopper thread owns the workers from here on: it stops the upload server (which
    // ends its listener and connection threads) and joins the purge thread, then frees them.
    // The window waits for it at most 2 s; a stopper still busy then is left to finish on its
    // own. It only touches the workers and the shared state, which it co-owns.
    struct Stopper {
        std::unique_ptr<UploadServer> server;
        std::unique_ptr<PurgeWorker> purge;
        std::unique_ptr<SendingThread> sending;
        std::unique_ptr<PrintThread> print;
        std::shared_ptr<CHubState> state;
        std::atomic<bool> finished{false};
    };
    auto stopper = std::make_shared<Stopper>();
    stopper->server = std::move(server_);
    stopper->purge = std::move(purge_);
    stopper->sending = std::move(sending_);
    stopper->print = std::move(print_);
    stopper->state = state_;
    {
        std::lock_guard lock(stoppingMutex);
        ++stoppingCount;
    }
    std::thread thread([stopper] {
        if (stopper->server) stopper->server->stop();
        if (stopper->purge) stopper->purge->join();
        if (stopper->sending) stopper->sending->join();
        if (stopper->print) stopper->print->join();
        stopper->server.reset();
        stopper->purge.reset();
        stopper->sending.reset();
        stopper->print.reset();
        stopper->finished = true;
        std::lock_guard lock(stoppingMutex);
        --stoppingCount;
        stoppingDone.notify_all();
    });
    // At most 100 looks and at most 2 s, however late a loaded machine wakes the window.
    if (!shutdownClock.nowMs)
        shutdownClock.nowMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    if (!shutdownClock.sleepMs)
        shutdownClock.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const qint64 waitStart = shutdownClock.nowMs();
    for (int i = 0; i < 100; ++i) {
        if (stopper->finished && !state_->anyWorkerRunning()) break;
        if (shutdownClock.nowMs() - waitStart >= 2000) break;
        shutdownClock.sleepMs(20);
    }
    shutdownWaitMs_ = shutdownClock.nowMs() - waitStart;
    if (stopper->finished)
        thread.join();
    else
        thread.detach();

    // 4. Settings, with the window's normal place and the column widths.
    if (isVisible() || testAttribute(Qt::WA_WState_Created)) settings.windowRect = normalGeometry();
    for (int i = 0; i < kStoredColumnCount; ++i)
        settings.columnWidths[i] = i < deviceList->columnCount() ? deviceList->columnWidth(i) : 0;
    settings.save();

    // 5. Sockets.
    hubTimer_.reset();
    instanceLock_.reset();
}

void CTamselHubDlg::UpdateSendingState() {
    const SendingState s = sendingStateFor(settings.sendEmails, settings.sendTexts, sendingActive);
    if (sending_) sending_->setSendingActive(sendingActive);
    sendingButton->setText(s.buttonText);
    sendingButton->setEnabled(s.buttonEnabled);
    sendingLabel->setText(s.labelText);
}

void CTamselHubDlg::LayoutControls() {
    deviceList->setVisible(settings.enableSyncService);
}

void CTamselHubDlg::OnStartStopSending() {
    toggleSending(settings.sendEmails, settings.sendTexts, sendingActive);
    UpdateSendingState();
}

void CTamselHubDlg::applyStayOnTop() {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, settings.stayOnTop);
    if (visible) show();
}

void CTamselHubDlg::OnStayOnTop() {
    settings.stayOnTop = stayOnTopCheck->isChecked();
    applyStayOnTop();
}

void CTamselHubDlg::OnPreferences() {
    CPreferencesDialog dlg(this);
    dlg.serverName = settings.serverName;
    dlg.password = DecryptString(settings.password);
    dlg.txPort = settings.txPort;
    dlg.rxPort = settings.rxPort;
    dlg.syncPort = settings.syncPort;
    dlg.downloadDir = settings.downloadDir;
    dlg.resizeToFit = settings.resizeToFit;
    dlg.autoBleed = settings.autoBleed;
    dlg.printCopiesAsSeparateDocs = settings.printCopiesAsSeparateDocs;
    dlg.print = settings.print;
    dlg.suppressPrintingWhenQuotaUsed = settings.suppressPrintingWhenQuotaUsed;
    dlg.runCommandOnDownloadedFiles = settings.runCommandOnDownloadedFiles;
    dlg.cmdline = settings.cmdline;
    dlg.sendEmails = settings.sendEmails;
    dlg.email = {settings.emailServer,  settings.emailPort,     settings.emailUsername,
                 DecryptString(settings.emailPassword), settings.emailFromAddr, settings.emailFolder};
    dlg.enableSyncService = settings.enableSyncService;
    dlg.sendEmailsAndTextsAtStartup = settings.sendEmailsAndTextsAtStartup;
    dlg.sendTexts = settings.sendTexts;
    dlg.text = {settings.MmsTwilioFrom, settings.MmsTwilioAccountSID, DecryptString(settings.MmsTwilioAuthToken),
                settings.MmsCountryPrefix, settings.textFolder};
    dlg.emailSettingsEditor = editEmailAccount;
    dlg.textSettingsEditor = editTextAccount;

    // Sending pauses while the dialog is open.
    const bool wasActive = sendingActive;
    const bool wasEmails = settings.sendEmails;
    const bool wasTexts = settings.sendTexts;
    sendingActive = false;
    settings.sendEmails = false;
    settings.sendTexts = false;
    syncWorkerSettings();

    if (dlg.exec() == QDialog::Accepted) {
        std::lock_guard lock(state_->stateLock());  // text settings change under the lock
        settings.serverName = dlg.serverName;
        settings.password = EncryptString(dlg.password);
        settings.txPort = dlg.txPort;
        settings.rxPort = dlg.rxPort;
        settings.syncPort = dlg.syncPort;
        settings.downloadDir = dlg.downloadDir;
        settings.resizeToFit = dlg.resizeToFit;
        settings.autoBleed = dlg.autoBleed;
        settings.printCopiesAsSeparateDocs = dlg.printCopiesAsSeparateDocs;
        settings.print = dlg.print;
        settings.suppressPrintingWhenQuotaUsed = dlg.suppressPrintingWhenQuotaUsed;
        settings.runCommandOnDownloadedFiles = dlg.runCommandOnDownloadedFiles;
        settings.cmdline = dlg.cmdline;
        settings.sendEmails = dlg.sendEmails;
        settings.emailServer = dlg.email.emailServer;
        settings.emailPort = dlg.email.emailPort;
        settings.emailUsername = dlg.email.emailUsername;
        settings.emailPassword = EncryptString(dlg.email.emailPassword);
        settings.emailFromAddr = dlg.email.emailFromAddr;
        settings.emailFolder = dlg.email.emailFolder;
        settings.enableSyncService = dlg.enableSyncService;
        settings.sendEmailsAndTextsAtStartup = dlg.sendEmailsAndTextsAtStartup;
        settings.sendTexts = dlg.sendTexts;
        settings.MmsTwilioFrom = dlg.text.MmsTwilioFrom;
        settings.MmsTwilioAccountSID = dlg.text.MmsTwilioAccountSID;
        settings.MmsTwilioAuthToken = EncryptString(dlg.text.MmsTwilioAuthToken);
        settings.MmsCountryPrefix = dlg.text.MmsCountryPrefix;
        settings.textFolder = dlg.text.textFolder;
    } else {
        settings.sendEmails = wasEmails;
        settings.sendTexts = wasTexts;
    }
    sendingActive = wasActive;
    syncWorkerSettings();
    UpdateSendingState();
    LayoutControls();
}

void CTamselHubDlg::OnPrinterSetup() {
    CPrinterSetupDialog dlg(printers_, printDevice_, this);
    dlg.Printer2Filter = settings.Printer2Filter;
    dlg.Printer3Filter = settings.Printer3Filter;
    if (dlg.exec() != QDialog::Accepted) return;
    settings.Printer2Filter = dlg.Printer2Filter;
    settings.Printer3Filter = dlg.Printer3Filter;
    syncWorkerSettings();
}

void CTamselHubDlg::OnEventInfo() {
    ReadEventInfo();
    const EventValues before = GetEventValues();
    CEventInfoDialog dlg(this);
    dlg.printCounter = before.printCounter;
    dlg.eventName = before.eventName;
    dlg.eventStrings = before.eventStrings;
    if (dlg.exec() != QDialog::Accepted) return;
    EventValues values = GetEventValues();  // keeps the print template and the prints made
    values.printCounter = dlg.printCounter;
    values.eventName = dlg.eventName;
    values.eventStrings = dlg.eventStrings;
    SetEventValues(values);
    WriteEventInfoKey(values);  // a key that cannot be written is not reported
}

void CTamselHubDlg::OnFilePurgingSettings() {
    CPurgeSettingsDialog dlg(this);
    dlg.purgeFiles = settings.purgeFiles;
    dlg.purgeAgeInHours = settings.purgeAgeInHours;
    dlg.purgeBaseDir = settings.purgeBaseDir;
    if (dlg.exec() != QDialog::Accepted) return;
    {
        std::lock_guard lock(state_->stateLock());
        settings.purgeFiles = dlg.purgeFiles;
        settings.purgeAgeInHours = dlg.purgeAgeInHours;
        settings.purgeBaseDir = dlg.purgeBaseDir;
    }
    syncWorkerSettings();
}

void CTamselHubDlg::OnLogStatusMessages() {
    CStatusLogSettingsDialog dlg(this);
    dlg.logStatusMsgs = settings.logStatusMsgs;
    dlg.statusLogPath = settings.statusLogPath;
    if (dlg.exec() != QDialog::Accepted) return;
    std::lock_guard lock(state_->stateLock());
    settings.logStatusMsgs = dlg.logStatusMsgs;
    settings.statusLogPath = dlg.statusLogPath;
}

void CTamselHubDlg::OnSharingLogs() {
    RunSharingLogsDialog(this, settings.sharingDir, [this](const QString& t) { LogMessage(t); });
}

void CTamselHubDlg::OnSurveyData() {
    RunSurveyDialog(this, settings.surveyDir, settings.surveyIncludeQRStrings,
                    [this](const QString& t) { LogMessage(t); });
}

void CTamselHubDlg::OnStats() {
    RunStatsDialog(this, settings.statsDir, [this](const QString& t) { LogMessage(t); });
}

void CTamselHubDlg::OnExit() {
    done(QDialog::Accepted);
}

void CTamselHubDlg::OnViewHelp() {
    openInBrowser(kHubHelpUrl);
}

void CTamselHubDlg::OnAbout() {
    CAboutDlg dlg(programVersion, this);
    dlg.exec();
}

// HubTimerView over the widgets.

void CTamselHubDlg::appendLogLines(const QStringList& lines) {
    logList->addItems(lines);
    // The list keeps the newest lines only, so that a hub running for weeks keeps its memory.
    const int excess = logList->count() - kMaxLogListLines;
    for (int i = 0; i < excess; ++i) delete logList->takeItem(0);
    logList->setCurrentRow(logList->count() - 1);
}

void CTamselHubDlg::setTitle(const QString& title) {
    setWindowTitle(title);
}

QString CTamselHubDlg::statusLine() const {
    return statusLineWidget->text();
}

void CTamselHubDlg::setStatusLine(const QString& text) {
    statusLineWidget->setText(text);
}

QString CTamselHubDlg::devicesLabel() const {
    return devicesLabelWidget->text();
}

void CTamselHubDlg::setDevicesLabel(const QString& text) {
    devicesLabelWidget->setText(text);
}

QString CTamselHubDlg::purgeLabel() const {
    return purgeLabelWidget->text();
}

void CTamselHubDlg::setPurgeLabel(const QString& text) {
    purgeLabelWidget->setText(text);
}

int CTamselHubDlg::columnCount() const {
    return deviceList->columnCount();
}

int CTamselHubDlg::columnWidth(int column) const {
    return deviceList->columnWidth(column);
}

void CTamselHubDlg::setColumnWidth(int column, int width) {
    deviceList->setColumnWidth(column, width);
}

int CTamselHubDlg::rowCount() const {
    return deviceList->topLevelItemCount();
}

QString CTamselHubDlg::cell(int row, int column) const {
    QTreeWidgetItem* item = deviceList->topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CTamselHubDlg::setCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = deviceList->topLevelItem(row)) item->setText(column, text);
}

void CTamselHubDlg::insertRow(int row) {
    deviceList->insertTopLevelItem(row, new QTreeWidgetItem);
}

void CTamselHubDlg::removeRow(int row) {
    delete deviceList->takeTopLevelItem(row);
}

}  // namespace tamsel::hub
