// What the window's thread and the link share, under the window's one lock: the run flags,
// whether an iPad is connected (and who it is), the one queued command for it, the iPad's
// touchscreen actions, the last photo from the camera and what the iPad last reported. Each
// use holds the lock for a few statements; no other lock is taken while it is held.
#pragma once

#include "cam/camera/Camera.h"
#include "platform/Locked.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace tamsel::cam {

struct QueuedCommand {
    QString text;  // empty: none
    bool mustBeDefined = false;
};

class CamShared {
public:
    // Whether the link's thread is alive.
    bool threadAlive() const { return lockedCopy(mutex_, alive_); }
    void setThreadAlive(bool alive) { lockedAssign(mutex_, alive_, alive); }

    // The connected iPad.
    bool hasClient() const { return lockedCopy(mutex_, client_); }
    void setClient(bool connected);
    // Authorised and its device id (empty while not authorised).
    void setLinkIdentity(bool authorised, const QString& deviceId);
    bool authorised() const { return lockedCopy(mutex_, authorised_); }
    QString deviceId() const { return lockedCopy(mutex_, deviceId_); }

    // The window queues a command for the iPad: it replaces one not yet sent; without an
    // iPad it is dropped. The link is told through the hook (set by the link). True when
    // queued.
    bool QueueCommand(const QString& text, bool mustBeDefined);
    QueuedCommand TakeQueuedCommand();
    bool hasQueuedCommand() const;
    void setCommandQueuedHook(std::function<void()> hook) { lockedAssign(mutex_, queuedHook_, std::move(hook)); }

    // The iPad's touchscreen actions (link) and the window's view of them.
    void SetTouchscreenActions(const QStringList& actions);
    // The list when it changed since last taken (and clears the flag), else nothing.
    std::optional<QStringList> takeChangedTouchscreenActions();
    bool touchscreenActionsChanged() const { return lockedCopy(mutex_, actionsChanged_); }

    // The last photo from the camera, kept for GETPHOTO: a new one replaces an older one.
    void keepPhoto(std::unique_ptr<CDownloadedImage> photo, qint64 tickMs);
    std::unique_ptr<CDownloadedImage> takeKeptPhoto();
    // Frees the kept photo once it is older than maxAgeMs; true when it did.
    bool dropKeptPhotoOlderThan(qint64 nowMs, qint64 maxAgeMs);
    bool hasKeptPhoto() const;

    // What the iPad reported last.
    QString signedInAs() const { return lockedCopy(mutex_, signedInAs_); }
    void setSignedInAs(const QString& v) { lockedAssign(mutex_, signedInAs_, v); }
    QString dropboxAccount() const { return lockedCopy(mutex_, dropboxAccount_); }
    void setDropboxAccount(const QString& v) { lockedAssign(mutex_, dropboxAccount_, v); }
    QString boothStatus() const { return lockedCopy(mutex_, boothStatus_); }
    void setBoothStatus(const QString& v) { lockedAssign(mutex_, boothStatus_, v); }

    qint64 lastScreenshotTime() const { return lockedCopy(mutex_, lastScreenshot_); }
    void setLastScreenshotTime(qint64 secs) { lockedAssign(mutex_, lastScreenshot_, secs); }

private:
    mutable std::mutex mutex_;
    bool alive_ = false;
    bool client_ = false;
    bool authorised_ = false;
    QString deviceId_;
    QueuedCommand queued_;
    std::function<void()> queuedHook_;
    QStringList actions_;
    bool actionsChanged_ = false;
    std::unique_ptr<CDownloadedImage> kept_;
    qint64 keptTick_ = 0;
    QString signedInAs_, dropboxAccount_, boothStatus_;
    qint64 lastScreenshot_ = 0;
};

// The camera's events as the window and the link need them: a shot becomes the kept photo at
// once (so a GETPHOTO right after TAKEPHOTO finds it), and the loss of the camera is passed on.
// Called while the camera's lock is held: the handlers never call the camera.
class SharedCameraEvents : public CameraEvents {
public:
    SharedCameraEvents(CamShared& shared, std::function<qint64()> nowMs, std::function<void()> lost = {},
                       CamLogSinks logs = {})
        : shared_(shared), nowMs_(std::move(nowMs)), lost_(std::move(lost)), logs_(std::move(logs)) {}
    void cameraConnectionLost() override;
    void cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) override;

private:
    CamShared& shared_;
    std::function<qint64()> nowMs_;
    std::function<void()> lost_;
    CamLogSinks logs_;
};

// Texts and bars the link shows in the window. The link writes them from its threads; the
// window is told through the hook and reads them on its own thread.
struct LinkDisplayState {
    QString linkStatus = QStringLiteral("Connecting to client...");
    QString info = QStringLiteral("Connecting to client...");
    QString batteryText = QStringLiteral("Battery:");
    int batteryLevel = 0;
    unsigned batteryColor = 0xFF000000;  // QRgb
    QString storageText = QStringLiteral("Storage:");
    int storageLevel = 0;
    unsigned storageColor = 0xFF000000;
    bool operator==(const LinkDisplayState&) const = default;
};

class LinkDisplay {
public:
    LinkDisplayState state() const { return lockedCopy(mutex_, state_); }
    void setLinkStatus(const QString& text);
    QString info() const { return lockedCopy(mutex_, state_.info); }
    void setInfo(const QString& text);
    QString batteryText() const { return lockedCopy(mutex_, state_.batteryText); }
    void setBattery(const QString& text, int level, unsigned color);
    void setBatteryText(const QString& text);
    void setBatteryBar(int level, unsigned color);
    QString storageText() const { return lockedCopy(mutex_, state_.storageText); }
    void setStorageText(const QString& text);
    void setStorageBar(int level, unsigned color);
    // Called (from the writing thread) after every change.
    void setChangedHook(std::function<void()> hook);

private:
    template <typename F>
    void change(F&& f);
    mutable std::mutex mutex_;
    LinkDisplayState state_;
    std::function<void()> hook_;
};

}  // namespace tamsel::cam
