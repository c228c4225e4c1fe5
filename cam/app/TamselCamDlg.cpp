/*
 * Builds and runs TamselCam's main window. The constructor lays out the widgets. OnInitDialog then
 * starts the timer, loads the settings, builds the camera behind a CameraHost with its CameraJob,
 * opens the relay unless it is switched off, and starts the link on a LinkContext that points at
 * the window's shared state and display. After that, OnTimer drives each tick: it finishes a
 * requested close, refreshes the buttons and the command list, asks for screenshots and starts a
 * camera job only when none is running. Work from the camera and link threads reaches the widgets
 * only through postToGui. Closing takes two steps: OnCloseClicked notes the time and asks the link
 * to stop, and a later tick calls finishClose, which frees the link, the job and then the camera,
 * and saves the settings through OnDestroy.
 */
#include "cam/app/TamselCamDlg.h"

#include "cam/app/AboutDlg.h"
#include "cam/app/ColorBar.h"
#include "cam/app/LoginDialog.h"
#include "cam/app/ScreenshotDialog.h"
#include "cam/app/SyncDialog.h"
#include "cam/camera/GphotoCamera.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/log/CamLog.h"
#include "cam/service/RelayServer.h"
#include "common/GuiThread.h"
#include "common/Helpers.h"
#include "common/ProgramVersionText.h"
#include "common/ui/MessageBox.h"
#include "platform/RegStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamsel::cam {

namespace {

// The default steady clock: milliseconds since the first call, counted by a static QElapsedTimer
// started on first use. The +1 below is what lets OnCloseClicked store its first reading in
// closeTick_, since 0 there means no close.
qint64 steadyNowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0, so that 0 can mean "not set".
    return clock.elapsed() + 1;
}

// The program's two logs, as the camera and the link write to them.
CamLogSinks programLogSinks() {
    // The log sink writes to WriteLog and the trace sink to TraceDebug. Each call builds a new
    // pair, which is handed separately to the camera events, the camera, the camera job and the
    // link.
    return {[](const QString& line) { WriteLog(line); }, [](const QString& line) { TraceDebug(line); }};
}

}  // namespace

// Reads only the leading run of digits. "10 sec" gives 10, while "never" and an empty string stop
// at once with i == 0 and give nothing. A digit run too long for int makes toInt fail, which also
// gives nothing.
std::optional<int> refreshIntervalSeconds(const QString& interval) {
    int i = 0;
    while (i < interval.size() && interval[i].isDigit()) ++i;
    if (i == 0) return std::nullopt;
    bool ok = false;
    const int n = interval.left(i).toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Any clock left empty gets a default here, so later code calls options_.nowMs and nowSecs without
// checking them. The widgets must exist before OnInitDialog, which wires them to the timer and the
// settings.
CTamselCamDlg::CTamselCamDlg(CamWindowOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options)) {
    if (!options_.nowMs) options_.nowMs = steadyNowMs;
    if (!options_.nowSecs) options_.nowSecs = [] { return QDateTime::currentSecsSinceEpoch(); };
    buildWidgets();
    OnInitDialog();
}

CTamselCamDlg::~CTamselCamDlg() {
    // Stopping the timer first means no tick runs during teardown. After finishClose these resets
    // find empty pointers, and OnDestroy returns at once through destroyed_.
    timer_.stop();
    // The link and the camera job (which waits for a job under way) go before the camera.
    link_.reset();
    cameraJob_.reset();
    camera_.reset();
    OnDestroy();
}

void CTamselCamDlg::buildWidgets() {
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    // About is where a desktop user looks for it: the Help menu (F1), and the window's
    // context menu.
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    aboutAction =
        help->addAction(QStringLiteral("&About ") + kCamTitle + QStringLiteral("..."), this, &CTamselCamDlg::OnAbout);
    aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aboutAction);

    auto* top = new QHBoxLayout;
    screenshotButton = new QPushButton(QStringLiteral("Screenshot"), this);
    refreshCombo = new QComboBox(this);
    refreshCombo->addItems({QStringLiteral("never"), QStringLiteral("1 sec"), QStringLiteral("2 sec"),
                            QStringLiteral("5 sec"), QStringLiteral("10 sec"), QStringLiteral("30 sec")});
    loginButton = new QPushButton(QStringLiteral("Login..."), this);
    syncButton = new QPushButton(QStringLiteral("Sync..."), this);
    top->addWidget(screenshotButton);
    top->addWidget(new QLabel(QStringLiteral("Refresh interval:"), this));
    top->addWidget(refreshCombo);
    top->addStretch();
    top->addWidget(loginButton);
    top->addWidget(syncButton);
    layout->addLayout(top);

    auto* commandRow = new QHBoxLayout;
    commandCombo = new QComboBox(this);
    commandCombo->setMinimumWidth(200);
    sendButton = new QPushButton(QStringLiteral("Send"), this);
    commandRow->addWidget(new QLabel(QStringLiteral("Touchscreen command:"), this));
    commandRow->addWidget(commandCombo, 1);
    commandRow->addWidget(sendButton);
    layout->addLayout(commandRow);

    linkStatusLabel = new QLabel(QStringLiteral("Connecting to client..."), this);
    linkStatusLabel->setWordWrap(true);
    linkStatusLabel->setMinimumHeight(linkStatusLabel->fontMetrics().height() * 3);
    linkStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(linkStatusLabel);
    infoLabel = new QLabel(QStringLiteral("Connecting to client..."), this);
    infoLabel->setWordWrap(true);
    infoLabel->setMinimumHeight(infoLabel->fontMetrics().height() * 3);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(infoLabel);

    auto* bars = new QGridLayout;
    batteryLabel = new QLabel(QStringLiteral("Battery:"), this);
    batteryFrame = new QFrame(this);
    batteryFrame->setFrameShape(QFrame::Box);
    batteryFrame->setFixedHeight(batteryLabel->fontMetrics().height() + 4);
    batteryBar = new CColorBar(this);
    storageLabel = new QLabel(QStringLiteral("Storage:"), this);
    storageFrame = new QFrame(this);
    storageFrame->setFrameShape(QFrame::Box);
    storageFrame->setFixedHeight(storageLabel->fontMetrics().height() + 4);
    storageBar = new CColorBar(this);
    bars->addWidget(batteryLabel, 0, 0);
    bars->addWidget(batteryFrame, 1, 0);
    bars->addWidget(storageLabel, 0, 1);
    bars->addWidget(storageFrame, 1, 1);
    layout->addLayout(bars);

    cameraStatusLabel = new QLabel(QStringLiteral("Detecting camera"), this);
    layout->addWidget(cameraStatusLabel);

    auto* bottom = new QHBoxLayout;
    enableCameraCheck = new QCheckBox(QStringLiteral("Enable camera connection"), this);
    testButton = new QPushButton(QStringLiteral("test"), this);
    testButton->hide();
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(enableCameraCheck);
    bottom->addStretch();
    bottom->addWidget(testButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    // What the iPad and the camera report is shown as it is: never read as markup, line
    // breaks kept.
    for (QLabel* l : {linkStatusLabel, infoLabel, batteryLabel, storageLabel, cameraStatusLabel})
        l->setTextFormat(Qt::PlainText);

    // These controls need an iPad, so they start disabled; OnTimer enables them once shared_
    // reports a client.
    for (QPushButton* b : {screenshotButton, loginButton, syncButton, sendButton}) b->setEnabled(false);
    commandCombo->setEnabled(false);
    // With auto-default off, focus alone never makes one of these buttons the default that Enter
    // would press.
    for (QPushButton* b : {screenshotButton, loginButton, syncButton, sendButton, testButton, closeButton})
        b->setAutoDefault(false);
    resize(520, 360);

    connect(closeButton, &QPushButton::clicked, this, &CTamselCamDlg::OnCloseClicked);
    connect(sendButton, &QPushButton::clicked, this, &CTamselCamDlg::OnSendClicked);
    connect(screenshotButton, &QPushButton::clicked, this, &CTamselCamDlg::OnScreenshotClicked);
    connect(loginButton, &QPushButton::clicked, this, &CTamselCamDlg::OnLoginClicked);
    connect(syncButton, &QPushButton::clicked, this, &CTamselCamDlg::OnSyncClicked);
    connect(enableCameraCheck, &QCheckBox::clicked, this, &CTamselCamDlg::OnEnableCameraClicked);
    connect(testButton, &QPushButton::clicked, this, &CTamselCamDlg::OnTestClicked);
    // Connected after the items are added, so filling the combo does not call the handler. The
    // later setCurrentIndex in showSettings does call it, and readControls then reads a check box
    // that showSettings has already set.
    connect(refreshCombo, &QComboBox::currentIndexChanged, this, &CTamselCamDlg::OnRefreshIntervalChanged);
}

void CTamselCamDlg::OnInitDialog() {
    // 3. Timer; nothing kept yet.
    connect(&timer_, &QTimer::timeout, this, &CTamselCamDlg::OnTimer);
    // Ticks come only from an event loop. The members OnTimer dereferences (camera_, cameraJob_)
    // are assigned later in this method, before the closing message box.
    timer_.start(options_.timerIntervalMs);
    display_.setInfo(QString());
    infoLabel->clear();

    // 4. Bars in their frames.
    batteryBar->SetFrame(batteryFrame);
    storageBar->SetFrame(storageFrame);

    // 5. The screenshot window, hidden.
    screenshot_ = new CScreenshotDialog(this);
    screenshot_->hide();
    // With 0 here, the first tick that finds the screenshot window visible meets nowSecs() >= 0 +
    // n and asks for a screenshot at once.
    shared_.setLastScreenshotTime(0);

    // 8 (first, as the camera and the link depend on them). Settings. What the settings store
    // says of a settings file (one it cannot read whole, kept beside as a copy) is logged once
    // the log knows whether to write its file, and later notices as they come; what it said at
    // start is also shown in one message once the window is set up, as the log file is off by
    // default.
    settings = CamSettings();
    QStringList readNotices;
    {
        // The braces limit the collector's lifetime to settings.load(), so only what the load
        // reported is gathered before the program-wide sink is installed.
        const RegStoreNoticeCollector collected;
        settings.load();
        readNotices = collected.lines();
    }
    SetLogToFile(settings.logErrorsAndWarningsToFile);
    noticeSinkBefore_ = setRegStoreNoticeSink([](const QString& line) { WriteLog(line); });
    for (const QString& line : readNotices) WriteLog(line);
    showSettings();

    // 6. The camera. Its events and the link's come from their threads: what they show goes
    // through postToGui, which drops it once this window has gone.
    const QPointer<QObject> self(this);
    auto cameraLost = [this, self] { postToGui(self, [this] { OnCameraConnectionLost(); }); };
    cameraEvents_ = std::make_unique<SharedCameraEvents>(shared_, options_.nowMs, cameraLost, programLogSinks());
    std::unique_ptr<CCamera> camera;
    // The choice runs in this order: a factory in the options wins; then the simulated camera, if
    // the command line or the settings ask for it; otherwise libgphoto2 with the port and model
    // from the settings.
    if (options_.makeCamera)
        camera = options_.makeCamera(settings);
    else if (options_.simulateCamera || settings.simulateCamera)
        camera = std::make_unique<CSimulatedCamera>();
    else
        camera = std::make_unique<CGphotoCamera>(GphotoOptions{settings.cameraPort, settings.cameraModel});
    // Events and sinks are set before the camera goes into its CameraHost and before any job can
    // use it.
    camera->setEvents(cameraEvents_.get());
    camera->setLogSinks(programLogSinks());
    camera_ = std::make_unique<CameraHost>(std::move(camera));
    cameraJob_ = std::make_unique<CameraJob>(*camera_, programLogSinks(),
                                             [this](const std::optional<CameraSnapshot>& connected) {
                                                 // An empty result changes nothing, so the label
                                                 // keeps what OnTimer last wrote.
                                                 if (connected) showConnectedCamera(*connected);
                                             });

    // 7. Version and title.
    const QString version = RunningProgramVersion();
    setProgramVersionText(version);
    setWindowTitle(kCamTitle + QStringLiteral(" v") + version);

    // 9.
    WriteLog(QStringLiteral("Startup"));

    // The relay for other programs.
    if (options_.relayPath != QLatin1String("-")) {
        // The relay's handler returns an empty string when the command was queued and an error
        // text otherwise. If listen fails, the failure is only traced; relay_ stays set and the
        // window carries on.
        relay_ = new RelayServer(
            [this](const QString& command) {
                return QueueCommand(command, false) ? QString() : QStringLiteral("no iPad is connected");
            },
            this);
        QString error;
        const QString path = options_.relayPath.isEmpty() ? relaySocketPath() : options_.relayPath;
        if (!relay_->listen(path, &error)) TraceDebug(QStringLiteral("Relay not available: ") + error);
    }

    // 10. The link.
    linkContext_ = std::make_unique<LinkContext>();
    LinkContext& ctx = *linkContext_;
    ctx.config.handshakeWord = settings.handshakeWord;
    ctx.config.handshakePiece = settings.handshakePiece;
    ctx.config.announceWord = settings.announceWord;
    ctx.config.announceSuffix = settings.announceSuffix;
    // The adjustment runs after the stored values are copied, so whatever it sets overrides them.
    if (options_.adjustLink) options_.adjustLink(ctx.config);
    ctx.shared = &shared_;
    ctx.display = &display_;
    ctx.camera = camera_.get();
    ctx.logs = programLogSinks();
    ctx.nowMs = options_.nowMs;
    ctx.nowSecs = options_.nowSecs;
    // The image is copied into the GUI-thread lambda. screenshot_ is checked there because
    // finishClose deletes it and nulls it while the window object can still receive posted work.
    ctx.screenshot = [this, self](const QImage& image) {
        postToGui(self, [this, image] {
            if (!screenshot_) return;
            screenshot_->setScreenshot(image);
            screenshot_->show();
        });
    };
    display_.setChangedHook([this, self] { postToGui(self, [this] { refreshLinkDisplay(); }); });
    // A link that never starts leaves this false. With startLink off, OnTimer's close test then
    // finishes a close on the very next tick.
    shared_.setThreadAlive(false);
    if (options_.startLink) {
        link_ = std::make_unique<LinkService>(ctx, options_.broadcastList);
        link_->start();
    }

    // The notices collected at load are shown together, each separated from the next by a blank
    // line.
    if (!readNotices.isEmpty()) showMessage(this, kCamTitle, readNotices.join(QStringLiteral("\n\n")), MbIcon::Warning);
}

void CTamselCamDlg::showSettings() {
    enableCameraCheck->setChecked(settings.enableCameraConnection);
    // MatchFixedString compares without case. A stored value the combo lacks gives -1, which
    // leaves the combo empty: refreshIntervalSeconds then yields nothing, and readControls stores
    // an empty interval.
    const int index = refreshCombo->findText(settings.screenshotRefreshInterval, Qt::MatchFixedString);
    refreshCombo->setCurrentIndex(index);
}

void CTamselCamDlg::readControls() {
    settings.enableCameraConnection = enableCameraCheck->isChecked();
    settings.screenshotRefreshInterval = refreshCombo->currentText();
}

void CTamselCamDlg::refreshLinkDisplay() {
    const LinkDisplayState s = display_.state();
    if (linkStatusLabel->text() != s.linkStatus) linkStatusLabel->setText(s.linkStatus);
    if (infoLabel->text() != s.info) infoLabel->setText(s.info);
    if (batteryLabel->text() != s.batteryText) batteryLabel->setText(s.batteryText);
    if (storageLabel->text() != s.storageText) storageLabel->setText(s.storageText);
    batteryBar->SetLevel(s.batteryLevel);
    // QColor::fromRgb takes a QRgb here, so any alpha in the stored colour is ignored.
    batteryBar->SetColor(QColor::fromRgb(s.batteryColor));
    storageBar->SetLevel(s.storageLevel);
    storageBar->SetColor(QColor::fromRgb(s.storageColor));
}

bool CTamselCamDlg::QueueCommand(const QString& text, bool mustBeDefined) {
    // The text is masked before tracing, since login commands are built from the user name and
    // password.
    TraceDebug(QStringLiteral("QueueCommand: ") + MaskSecrets(text));
    return shared_.QueueCommand(text, mustBeDefined);
}

void CTamselCamDlg::addTouchscreenActions(const QStringList& actions) {
    const QString remembered = commandCombo->currentText();
    // Clearing drops the selection. The text remembered above is restored by a case-insensitive
    // match, and otherwise the first item is selected.
    commandCombo->clear();
    // The list is kept in alphabetical order, as the booth's operators look names up.
    CSortStringArray sorted(actions);
    sorted.Sort();
    commandCombo->addItems(sorted);
    // An empty list leaves the combo empty; OnTimer then keeps the combo and Send disabled.
    if (commandCombo->count() == 0) return;
    int index = 0;
    for (int i = 0; i < commandCombo->count(); ++i)
        if (commandCombo->itemText(i).compare(remembered, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    commandCombo->setCurrentIndex(index);
}

void CTamselCamDlg::OnTimer() {
    if (finished_) return;
    const qint64 now = options_.nowMs();

    // 1. A requested close ends once the link has stopped, or after 2 s at the latest.
    if (closeTick_ != 0 && (now - closeTick_ > 2000 || !shared_.threadAlive())) {
        // With closeTick_ at 5000, a tick at 7001 finishes even if the link is still alive.
        // Returning here keeps the rest of the tick off a window that has been torn down.
        finishClose();
        return;
    }

    // 2. The iPad's touchscreen actions.
    if (auto actions = shared_.takeChangedTouchscreenActions()) addTouchscreenActions(*actions);

    // 3. A photo nobody fetched within 10 s is dropped.
    shared_.dropKeptPhotoOlderThan(now, 10000);

    // 4. Buttons.
    const bool client = shared_.hasClient();
    screenshotButton->setEnabled(client);
    syncButton->setEnabled(client);
    loginButton->setEnabled(client);
    sendButton->setEnabled(client && commandCombo->count() > 0);
    commandCombo->setEnabled(client && commandCombo->count() > 0);
    // The button's label follows whether the iPad reports a signed-in name, which is the same test
    // OnLoginClicked uses to choose between logging in and logging out.
    const QString loginText = shared_.signedInAs().isEmpty() ? QStringLiteral("Login...") : QStringLiteral("Logout");
    if (loginButton->text() != loginText) loginButton->setText(loginText);

    // 5. Screenshots at the chosen interval while their window is open.
    if (screenshot_ && screenshot_->isVisible()) {
        if (const auto n = refreshIntervalSeconds(refreshCombo->currentText())) {
            // For example, with "5 sec", a last screenshot at 1000 s and nowSecs() at 1005, SCREEN
            // is queued; at 1004 nothing happens.
            if (options_.nowSecs() >= shared_.lastScreenshotTime() + *n) QueueCommand(QStringLiteral("SCREEN"), false);
        }
    }

    // 6. The camera, while the last tick's camera job is not still under way.
    if (cameraJob_->running()) return;
    // Returning here keeps at most one job under way. The label update and the next start wait for
    // a later tick.
    const bool connected = camera_->isConnected();
    // A connected camera keeps being served even after the box is unchecked; only an unconnected
    // one is left alone, because disabling a live connection goes through a close in
    // OnEnableCameraClicked.
    if (!settings.enableCameraConnection && !connected) {
        cameraStatusLabel->setText(QStringLiteral("Camera disabled"));
        return;
    }
    if (!connected) {
        // The dots cycle 1, 2, 3, 0, so successive ticks show "Detecting camera.", "..", "..." and
        // then no dots.
        dots_ = (dots_ + 1) % 4;
        cameraStatusLabel->setText(QStringLiteral("Detecting camera") + QString(dots_, QLatin1Char('.')));
    }
    // The argument is true when this tick's job should connect the camera rather than take its
    // events.
    cameraJob_->start(!connected);
}

void CTamselCamDlg::showConnectedCamera(const CameraSnapshot& camera) {
    const QString identity = camera.model + QStringLiteral(", S/N: ") + camera.serial;
    cameraStatusLabel->setText(QStringLiteral("Camera: ") + identity);
    WriteLog(QStringLiteral("Connected to ") + identity);
}

void CTamselCamDlg::OnCameraConnectionLost() {
    // A lost-camera notice posted before finishClose can arrive after it; the flag keeps it from
    // touching the label or the log.
    if (finished_) return;
    cameraStatusLabel->setText(QStringLiteral("Camera connection lost"));
    WriteLog(QStringLiteral("Camera connection lost"));
}

void CTamselCamDlg::OnCloseClicked() {
    // Only the first request records the time, so repeated clicks do not push back the 2 s
    // deadline OnTimer applies.
    if (closeTick_ == 0) closeTick_ = options_.nowMs();
    if (link_) link_->requestStop();
}

void CTamselCamDlg::reject() {
    // Esc and the close box close as the Close button does.
    OnCloseClicked();
}

void CTamselCamDlg::closeEvent(QCloseEvent* event) {
    // Once finishClose has run, the close is accepted. Before that, the event is ignored and a
    // stop is started, so the window stays up until the link has stopped or the deadline passes.
    if (finished_) {
        event->accept();
        return;
    }
    event->ignore();
    OnCloseClicked();
}

void CTamselCamDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(aboutAction);
    menu.exec(event->globalPos());
}

void CTamselCamDlg::finishClose() {
    // The window goes at once; the link is joined, and a camera job under way waited for (one
    // connect or one round of events, started by an earlier tick), before the camera is freed;
    // the end of that job no longer reaches the window.
    hide();
    timer_.stop();
    link_.reset();
    cameraJob_.reset();
    camera_.reset();
    // Nulling the pointer makes a screenshot still posted from the link see no window and do
    // nothing.
    delete screenshot_;
    screenshot_ = nullptr;
    // From here on, OnTimer, the lost-camera handler and closeEvent treat the window as finished.
    finished_ = true;
    OnDestroy();
    QDialog::done(QDialog::Rejected);
}

void CTamselCamDlg::OnDestroy() {
    // Runs from finishClose and again from the destructor; only the first call saves, logs and
    // restores the sink.
    if (destroyed_) return;
    destroyed_ = true;
    // The controls are read first, so the saved settings hold the current check box and interval.
    readControls();
    settings.save();
    WriteLog(QStringLiteral("Shutdown"));
    setRegStoreNoticeSink(std::move(noticeSinkBefore_));
}

void CTamselCamDlg::OnSendClicked() {
    // With no command selected nothing is sent. This is the only caller that passes mustBeDefined
    // as true.
    if (commandCombo->currentIndex() < 0) return;
    QueueCommand(commandCombo->currentText(), true);
}

void CTamselCamDlg::OnScreenshotClicked() { QueueCommand(QStringLiteral("SCREEN"), false); }

void CTamselCamDlg::OnTestClicked() { QueueCommand(QStringLiteral("paymentCancelled"), false); }

void CTamselCamDlg::OnRefreshIntervalChanged() { readControls(); }

void CTamselCamDlg::OnLoginClicked() {
    // While the iPad reports a signed-in name, the button logs out directly, without opening the
    // dialog.
    if (!shared_.signedInAs().isEmpty()) {
        QueueCommand(logoutCommandText(), false);
        return;
    }
    CLoginDialog dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    QueueCommand(loginCommandText(dlg.username, dlg.password), false);
}

void CTamselCamDlg::OnSyncClicked() {
    const QString dropboxAccount = shared_.dropboxAccount();
    // The method is chosen only when none is stored: Dropbox if the iPad reports an account,
    // otherwise Get. Once stored, the choice is kept on later opens.
    if (settings.method.isEmpty())
        settings.method = dropboxAccount.isEmpty() ? QStringLiteral("Get") : QStringLiteral("Dropbox");
    CSyncDialog dlg(this);
    dlg.method = settings.method;
    dlg.getUrl = settings.getUrl;
    dlg.postUrl = settings.postUrl;
    dlg.postPassword = settings.postPassword;
    dlg.dropboxPrefix = settings.dropboxPrefix;
    dlg.dropboxAccount = dropboxAccount;
    dlg.showMembers();
    if (dlg.exec() != QDialog::Accepted) return;
    // The settings take the dialog's values only when it is accepted; they reach the store when
    // OnDestroy saves. An empty command text queues nothing.
    settings.method = dlg.method;
    settings.getUrl = dlg.getUrl;
    settings.postUrl = dlg.postUrl;
    settings.postPassword = dlg.postPassword;
    settings.dropboxPrefix = dlg.dropboxPrefix;
    const QString command = syncCommandText(settings.method, settings.getUrl, settings.postUrl, settings.postPassword,
                                            settings.dropboxPrefix);
    if (!command.isEmpty()) QueueCommand(command, false);
}

void CTamselCamDlg::OnEnableCameraClicked() {
    readControls();
    // Nothing to do when the box is now checked or no camera is connected. Unchecking it while
    // connected asks whether to close.
    if (settings.enableCameraConnection || !camera_ || !camera_->isConnected()) return;
    const QString text = kCamTitle +
                         QStringLiteral(
                             " must close to disable the camera connection.\nDo you wish to "
                             "disable the camera connection and close ") +
                         kCamTitle + QStringLiteral("?");
    if (showMessage(this, kCamTitle, text, MbIcon::Question, MbButtons::YesNo) == MbAnswer::Yes) {
        OnCloseClicked();
        return;
    }
    // On No, both the setting and the box go back to enabled.
    settings.enableCameraConnection = true;
    enableCameraCheck->setChecked(true);
}

void CTamselCamDlg::OnAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

}  // namespace tamsel::cam
