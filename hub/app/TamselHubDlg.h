// The main window of TamselHub: the settings, the shared state the workers use, the 100 ms
// timer (log, event information, STATUS, device list, PING), the menu commands and the
// shutdown. The workers themselves (upload server, print, sending, purge) are the hub service's
// (hub/service/HubService.h); the window starts it, hands it the settings and stops it at Close.
#pragma once

#include "common/ui/WidgetForwards.h"
#include "hub/core/HubSettings.h"
#include "hub/service/HubService.h"
#include "hub/service/HubState.h"
#include "hub/service/HubTimer.h"
#include "platform/LogSink.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QTimer>
#include <memory>

class QAction;
class QLockFile;

namespace tamsel::hub {

// The most lines the log list keeps (the oldest go first).
inline constexpr int kMaxLogListLines = 20000;

// The single-instance record: a per-user lock file held while a hub runs. Returns the held
// lock, or nothing when another hub holds it.
std::unique_ptr<QLockFile> acquireHubInstanceLock();

// Waits (bounded) until the blocking-job pool is idle: every job queued or running on it has
// ended, the stop of a hub service whose window closed before its workers ended among them (the
// one job nobody else waits for). main() waits so before the process ends, so that no job
// outlives what it uses. False when jobs still ran at the time-out.
bool waitForBlockingJobs(int timeoutMs);

class CTamselHubDlg : public QDialog, public HubTimerView {
    Q_OBJECT
public:
    // broadcastAddresses: one per local IPv4 adapter, found once at program start.
    explicit CTamselHubDlg(QList<QHostAddress> broadcastAddresses, QWidget* parent = nullptr);
    ~CTamselHubDlg() override;

    // The hub's state.
    CHubSettings settings;
    bool sendingActive = false;
    QString programVersion;
    const std::shared_ptr<CHubState>& state() const { return state_; }
    CHubTimer* hubTimer() const { return hubTimer_.get(); }
    // The running service's workers; none once the window has closed.
    const std::shared_ptr<HubService>& service() const { return service_; }
    UploadServer* uploadServer() const { return service_ ? service_->uploadServer() : nullptr; }
    SendingThread* sendingThread() const { return service_ ? service_->sendingThread() : nullptr; }
    const std::shared_ptr<CHubPrinters>& printers() const { return printers_; }
    PrintThread* printThread() const { return service_ ? service_->printThread() : nullptr; }

    void LogMessage(const QString& text) { state_->LogMessage(text); }
    void QueuePrintFile(const QString& path) { state_->QueuePrintFile(path); }
    void SetDeviceListChanged(bool changed) { state_->SetDeviceListChanged(changed); }

    void UpdateSendingState();
    void LayoutControls();

    // Button, check box and menu commands.
    void OnStartStopSending();
    void OnStayOnTop();
    void OnPreferences();
    void OnPrinterSetup();
    void OnEventInfo();
    void OnFilePurgingSettings();
    void OnLogStatusMessages();
    void OnSharingLogs();
    void OnSurveyData();
    void OnStats();
    void OnExit();
    void OnViewHelp();
    void OnAbout();

    // Stops the workers (bounded wait), saves the settings, closes the sockets. Runs once,
    // when the dialog ends (or is destroyed).
    void OnDestroy();
    bool shutDown() const { return destroyed_; }
    // The clock of the shutdown's wait for the workers (HubService::stopForClose); tests give
    // their own. shutdownWaitMs(): how long the wait lasted by that clock.
    HubService::WaitClock shutdownClock;
    qint64 shutdownWaitMs() const { return shutdownWaitMs_; }
    // Whether the workers had stopped when the shutdown's wait ended.
    bool workersStoppedInTime() const { return workersStoppedInTime_; }

    // Controls (public for tests).
    QMenuBar* menuBar;
    QAction* preferencesAction;
    QAction* printerSetupAction;
    QAction* eventInfoAction;
    QAction* purgeSettingsAction;
    QAction* logStatusAction;
    QAction* exitAction;
    QAction* sharingLogsAction;
    QAction* surveyAction;
    QAction* statsAction;
    QAction* helpAction;
    QAction* aboutAction;
    QCheckBox* stayOnTopCheck;
    QPushButton* sendingButton;
    QLabel* sendingLabel;
    QLabel* devicesLabelWidget;
    QTreeWidget* deviceList;
    QLabel* statusLineWidget;
    QListWidget* logList;
    QLabel* purgeLabelWidget;
    QPushButton* closeButton;
    QPushButton* helpButton;

    // HubTimerView
    void appendLogLines(const QStringList& lines) override;
    void setTitle(const QString& title) override;
    QString statusLine() const override;
    void setStatusLine(const QString& text) override;
    QString devicesLabel() const override;
    void setDevicesLabel(const QString& text) override;
    QString purgeLabel() const override;
    void setPurgeLabel(const QString& text) override;
    int columnCount() const override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    int rowCount() const override;
    QString cell(int row, int column) const override;
    void setCell(int row, int column, const QString& text) override;
    void insertRow(int row) override;
    void removeRow(int row) override;

public slots:
    void done(int result) override;

private:
    void buildWidgets();
    void buildMenu();
    void OnInitDialog();
    void createDeviceColumns();
    void applyStayOnTop();
    void startWorkers();
    // Pushes the settings that worker threads read into their copies.
    void syncWorkerSettings();

    std::shared_ptr<CHubState> state_ = std::make_shared<CHubState>();
    QList<QHostAddress> broadcastAddresses_;
    std::unique_ptr<QLockFile> instanceLock_;
    std::unique_ptr<CHubTimer> hubTimer_;
    QTimer timer_;
    std::shared_ptr<CHubPrinters> printers_;
    std::shared_ptr<PrintDevice> printDevice_;
    std::shared_ptr<HubService> service_;
    LogSink noticeSinkBefore_;  // the settings store's, put back when the window goes
    bool destroyed_ = false;
    qint64 shutdownWaitMs_ = -1;
    bool workersStoppedInTime_ = false;
};

}  // namespace tamsel::hub
