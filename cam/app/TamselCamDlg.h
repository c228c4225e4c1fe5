// TamselCam's main window. It owns everything that lives as long as the program: the camera
// (through its CameraHost), the link and the state it shares with it, the screenshot window,
// the local relay and the settings. A 1005 ms timer connects the camera, refreshes the buttons
// and the touchscreen commands, asks for screenshots and finishes a close. The camera's work of
// a tick (connecting it, or taking its events with the download of each new shot) is a
// CameraJob on the blocking-job pool, never two at once.
#pragma once

#include "cam/camera/CameraHost.h"
#include "cam/camera/CameraJob.h"
#include "cam/link/CamShared.h"
#include "cam/link/LinkService.h"
#include "cam/service/CamSettings.h"
#include "common/ui/WidgetForwards.h"
#include "platform/LogSink.h"

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;

namespace tamsel::cam {

class CColorBar;
class CScreenshotDialog;
class RelayServer;

// How the window is set up; the program uses the defaults, tests change what they need.
struct CamWindowOptions {
    // The simulated camera, whatever the setting says (command line).
    bool simulateCamera = false;
    // Makes the camera (default: simulated or libgphoto2 as the settings say).
    std::function<std::unique_ptr<CCamera>(const CamSettings&)> makeCamera;
    QList<QHostAddress> broadcastList;
    // Changes to the link's settings (ports, times) after the stored ones are applied.
    std::function<void(LinkConfig&)> adjustLink;
    bool startLink = true;
    // The relay socket; empty: relaySocketPath(). "-": no relay.
    QString relayPath;
    // Clocks (steady milliseconds, seconds since 1970).
    std::function<qint64()> nowMs;
    std::function<qint64()> nowSecs;
    int timerIntervalMs = 1005;
};

// The number a refresh interval begins with ("5 sec" -> 5); nothing for "never".
std::optional<int> refreshIntervalSeconds(const QString& interval);

class CTamselCamDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTamselCamDlg(CamWindowOptions options = {}, QWidget* parent = nullptr);
    ~CTamselCamDlg() override;

    CamSettings settings;

    CamShared& shared() { return shared_; }
    LinkDisplay& display() { return display_; }
    CameraHost* camera() { return camera_.get(); }
    LinkService* link() { return link_.get(); }
    CScreenshotDialog* screenshotWindow() { return screenshot_; }
    RelayServer* relay() { return relay_; }
    const LinkContext& linkContext() const { return *linkContext_; }

    // Queues a command for the iPad (dropped without an iPad); true when queued.
    bool QueueCommand(const QString& text, bool mustBeDefined);

    // Handlers.
    void OnTimer();
    void OnCloseClicked();
    void OnSendClicked();
    void OnScreenshotClicked();
    void OnLoginClicked();
    void OnSyncClicked();
    void OnEnableCameraClicked();
    void OnTestClicked();
    void OnRefreshIntervalChanged();
    void OnAbout();
    void OnCameraConnectionLost();
    // Shows the link's texts and bars.
    void refreshLinkDisplay();

    bool closing() const { return closeTick_ != 0; }
    bool closed() const { return finished_; }
    // A tick's camera job has started and its end has not yet reached the window.
    bool cameraJobRunning() const { return cameraJob_ && cameraJob_->running(); }

    // Controls (public for tests).
    QMenuBar* menuBar;
    QAction* aboutAction;           // Help > About TamselCam... (F1), also in the context menu
    QPushButton* screenshotButton;  // 1011
    QComboBox* refreshCombo;        // 1027
    QPushButton* loginButton;       // 1013
    QPushButton* syncButton;        // 1014
    QComboBox* commandCombo;        // 1012
    QPushButton* sendButton;        // 1010
    QLabel* linkStatusLabel;        // 1000
    QLabel* infoLabel;              // 1002
    QLabel* batteryLabel;           // 1003
    QFrame* batteryFrame;           // 1009
    CColorBar* batteryBar;          // 1008
    QLabel* storageLabel;           // 1005
    QFrame* storageFrame;           // 1007
    CColorBar* storageBar;          // 1006
    QLabel* cameraStatusLabel;      // 1001
    QCheckBox* enableCameraCheck;   // 1022
    QPushButton* testButton;        // 1025, hidden
    QPushButton* closeButton;       // 2

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWidgets();
    void OnInitDialog();
    void showSettings();
    void readControls();
    void finishClose();
    void OnDestroy();
    void addTouchscreenActions(const QStringList& actions);
    void showConnectedCamera(const CameraSnapshot& camera);

    CamWindowOptions options_;
    CamShared shared_;
    LinkDisplay display_;
    std::unique_ptr<SharedCameraEvents> cameraEvents_;
    std::unique_ptr<CameraHost> camera_;
    std::unique_ptr<CameraJob> cameraJob_;  // goes before the camera
    std::unique_ptr<LinkContext> linkContext_;
    std::unique_ptr<LinkService> link_;
    CScreenshotDialog* screenshot_ = nullptr;
    RelayServer* relay_ = nullptr;
    QTimer timer_;
    qint64 closeTick_ = 0;
    int dots_ = 0;
    bool finished_ = false;
    LogSink noticeSinkBefore_;  // the settings store's, put back when the window goes
    bool destroyed_ = false;
};

}  // namespace tamsel::cam
