#include "cam/link/CamShared.h"

namespace tamsel::cam {

bool CamShared::runFlag() const {
    std::lock_guard lock(mutex_);
    return run_;
}

void CamShared::setRunFlag(bool run) {
    std::lock_guard lock(mutex_);
    run_ = run;
}

bool CamShared::threadAlive() const {
    std::lock_guard lock(mutex_);
    return alive_;
}

void CamShared::setThreadAlive(bool alive) {
    std::lock_guard lock(mutex_);
    alive_ = alive;
}

bool CamShared::hasClient() const {
    std::lock_guard lock(mutex_);
    return client_;
}

void CamShared::setClient(bool connected) {
    std::lock_guard lock(mutex_);
    client_ = connected;
    if (!connected) {
        // A command meant for an iPad that has gone is not handed to the next one.
        queued_ = {};
        authorised_ = false;
        deviceId_.clear();
    }
}

void CamShared::setLinkIdentity(bool authorised, const QString& deviceId) {
    std::lock_guard lock(mutex_);
    authorised_ = authorised;
    deviceId_ = deviceId;
}

bool CamShared::authorised() const {
    std::lock_guard lock(mutex_);
    return authorised_;
}

QString CamShared::deviceId() const {
    std::lock_guard lock(mutex_);
    return deviceId_;
}

bool CamShared::QueueCommand(const QString& text, bool mustBeDefined) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (!client_) return false;
        queued_ = {text, mustBeDefined};
        hook = queuedHook_;
    }
    if (hook) hook();
    return true;
}

QueuedCommand CamShared::TakeQueuedCommand() {
    std::lock_guard lock(mutex_);
    QueuedCommand c = std::move(queued_);
    queued_ = {};
    return c;
}

bool CamShared::hasQueuedCommand() const {
    std::lock_guard lock(mutex_);
    return !queued_.text.isEmpty();
}

void CamShared::setCommandQueuedHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    queuedHook_ = std::move(hook);
}

void CamShared::SetTouchscreenActions(const QStringList& actions) {
    std::lock_guard lock(mutex_);
    if (actionsChanged_) {
        actions_ = actions;
        return;
    }
    if (actions != actions_) {
        actionsChanged_ = true;
        actions_ = actions;
    }
}

std::optional<QStringList> CamShared::takeChangedTouchscreenActions() {
    std::lock_guard lock(mutex_);
    if (!actionsChanged_) return std::nullopt;
    actionsChanged_ = false;
    return actions_;
}

bool CamShared::touchscreenActionsChanged() const {
    std::lock_guard lock(mutex_);
    return actionsChanged_;
}

void CamShared::keepPhoto(std::unique_ptr<CDownloadedImage> photo, qint64 tickMs) {
    std::unique_ptr<CDownloadedImage> old;
    std::lock_guard lock(mutex_);
    old = std::move(kept_);
    kept_ = std::move(photo);
    keptTick_ = tickMs;
}

std::unique_ptr<CDownloadedImage> CamShared::takeKeptPhoto() {
    std::lock_guard lock(mutex_);
    return std::move(kept_);
}

bool CamShared::dropKeptPhotoOlderThan(qint64 nowMs, qint64 maxAgeMs) {
    std::unique_ptr<CDownloadedImage> old;
    std::lock_guard lock(mutex_);
    if (!kept_ || nowMs - keptTick_ <= maxAgeMs) return false;
    old = std::move(kept_);
    return true;
}

bool CamShared::hasKeptPhoto() const {
    std::lock_guard lock(mutex_);
    return kept_ != nullptr;
}

QString CamShared::signedInAs() const {
    std::lock_guard lock(mutex_);
    return signedInAs_;
}

void CamShared::setSignedInAs(const QString& v) {
    std::lock_guard lock(mutex_);
    signedInAs_ = v;
}

QString CamShared::dropboxAccount() const {
    std::lock_guard lock(mutex_);
    return dropboxAccount_;
}

void CamShared::setDropboxAccount(const QString& v) {
    std::lock_guard lock(mutex_);
    dropboxAccount_ = v;
}

QString CamShared::boothStatus() const {
    std::lock_guard lock(mutex_);
    return boothStatus_;
}

void CamShared::setBoothStatus(const QString& v) {
    std::lock_guard lock(mutex_);
    boothStatus_ = v;
}

qint64 CamShared::lastScreenshotTime() const {
    std::lock_guard lock(mutex_);
    return lastScreenshot_;
}

void CamShared::setLastScreenshotTime(qint64 secs) {
    std::lock_guard lock(mutex_);
    lastScreenshot_ = secs;
}

void SharedCameraEvents::cameraConnectionLost() {
    if (lost_) lost_();
}

void SharedCameraEvents::cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) {
    if (!image) return;
    shared_.keepPhoto(std::move(image), nowMs_());
    logs_.writeLog(QStringLiteral("Image downloaded from camera"));
}

// ---- display ----

template <typename F>
void LinkDisplay::change(F&& f) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        const LinkDisplayState before = state_;
        f(state_);
        if (state_ == before) return;
        hook = hook_;
    }
    if (hook) hook();
}

LinkDisplayState LinkDisplay::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void LinkDisplay::setLinkStatus(const QString& text) {
    change([&](LinkDisplayState& s) { s.linkStatus = text; });
}

QString LinkDisplay::info() const {
    std::lock_guard lock(mutex_);
    return state_.info;
}

void LinkDisplay::setInfo(const QString& text) {
    change([&](LinkDisplayState& s) { s.info = text; });
}

QString LinkDisplay::batteryText() const {
    std::lock_guard lock(mutex_);
    return state_.batteryText;
}

void LinkDisplay::setBatteryText(const QString& text) {
    change([&](LinkDisplayState& s) { s.batteryText = text; });
}

void LinkDisplay::setBatteryBar(int level, unsigned color) {
    change([&](LinkDisplayState& s) {
        s.batteryLevel = qBound(0, level, 100);
        s.batteryColor = color;
    });
}

void LinkDisplay::setBattery(const QString& text, int level, unsigned color) {
    change([&](LinkDisplayState& s) {
        s.batteryText = text;
        s.batteryLevel = qBound(0, level, 100);
        s.batteryColor = color;
    });
}

QString LinkDisplay::storageText() const {
    std::lock_guard lock(mutex_);
    return state_.storageText;
}

void LinkDisplay::setStorageText(const QString& text) {
    change([&](LinkDisplayState& s) { s.storageText = text; });
}

void LinkDisplay::setStorageBar(int level, unsigned color) {
    change([&](LinkDisplayState& s) {
        s.storageLevel = qBound(0, level, 100);
        s.storageColor = color;
    });
}

void LinkDisplay::setChangedHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

}  // namespace tamsel::cam
