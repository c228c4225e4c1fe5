/*
 * Holds the state that the window's thread and the link's threads share, each call under one
 * mutex. The link hands camera photos into CamShared through SharedCameraEvents, and LinkDisplay
 * collects the texts and bars for the window. Hooks are copied under the lock and called after it
 * is released. Replaced photos are also freed after the lock is released.
 */
#include "cam/link/CamShared.h"

namespace tamsel::cam {

void CamShared::setClient(bool connected) {
    std::lock_guard lock(mutex_);
    client_ = connected;
    // Losing the client also clears its authorisation and device id, so the next iPad starts
    // unauthorised.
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

bool CamShared::QueueCommand(const QString& text, bool mustBeDefined) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (!client_) return false;
        queued_ = {text, mustBeDefined};
        hook = queuedHook_;
    }
    // Called outside the lock: a hook that calls back into CamShared, e.g. TakeQueuedCommand,
    // would otherwise deadlock on the non-recursive mutex.
    if (hook) hook();
    return true;
}

QueuedCommand CamShared::TakeQueuedCommand() {
    std::lock_guard lock(mutex_);
    QueuedCommand c = std::move(queued_);
    // Resetting explicitly guarantees that hasQueuedCommand reports nothing until the next
    // QueueCommand.
    queued_ = {};
    return c;
}

bool CamShared::hasQueuedCommand() const {
    std::lock_guard lock(mutex_);
    return !queued_.text.isEmpty();
}

void CamShared::SetTouchscreenActions(const QStringList& actions) {
    std::lock_guard lock(mutex_);
    // While a change is still untaken, each new list overwrites it without comparing. Once taken,
    // only a list that differs raises the flag again, so setting the same list twice does not.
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

void CamShared::keepPhoto(std::unique_ptr<CDownloadedImage> photo, qint64 tickMs) {
    // Declared before the lock_guard, so it is destroyed after the unlock: the replaced photo is
    // freed outside the lock.
    std::unique_ptr<CDownloadedImage> old;
    std::lock_guard lock(mutex_);
    old = std::move(kept_);
    kept_ = std::move(photo);
    keptTick_ = tickMs;
}

std::unique_ptr<CDownloadedImage> CamShared::takeKeptPhoto() {
    std::lock_guard lock(mutex_);
    // Leaves kept_ empty; a second take returns null.
    return std::move(kept_);
}

bool CamShared::dropKeptPhotoOlderThan(qint64 nowMs, qint64 maxAgeMs) {
    std::unique_ptr<CDownloadedImage> old;
    std::lock_guard lock(mutex_);
    // Strictly older only: now 10000, tick 5000, max 5000 keeps the photo.
    if (!kept_ || nowMs - keptTick_ <= maxAgeMs) return false;
    old = std::move(kept_);
    return true;
}

bool CamShared::hasKeptPhoto() const {
    std::lock_guard lock(mutex_);
    return kept_ != nullptr;
}

void SharedCameraEvents::cameraConnectionLost() {
    if (lost_) lost_();
}

void SharedCameraEvents::cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) {
    // A null image is ignored and does not replace the kept photo.
    if (!image) return;
    shared_.keepPhoto(std::move(image), nowMs_());
    logs_.writeLog(QStringLiteral("Image downloaded from camera"));
}

// ---- display ----

namespace {

// A bar's level (0 to 100) and colour.
void setBar(int& level, unsigned& color, int newLevel, unsigned newColor) {
    // Clamps the level: 150 becomes 100, and -5 becomes 0.
    level = qBound(0, newLevel, 100);
    color = newColor;
}

}  // namespace

template <typename F>
void LinkDisplay::change(F&& f) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        const LinkDisplayState before = state_;
        f(state_);
        // The whole state is compared, so a write that changes nothing does not call the hook.
        if (state_ == before) return;
        hook = hook_;
    }
    if (hook) hook();
}

void LinkDisplay::setLinkStatus(const QString& text) {
    change([&](LinkDisplayState& s) { s.linkStatus = text; });
}

void LinkDisplay::setInfo(const QString& text) {
    change([&](LinkDisplayState& s) { s.info = text; });
}

void LinkDisplay::setBatteryText(const QString& text) {
    change([&](LinkDisplayState& s) { s.batteryText = text; });
}

void LinkDisplay::setBatteryBar(int level, unsigned color) {
    change([&](LinkDisplayState& s) { setBar(s.batteryLevel, s.batteryColor, level, color); });
}

void LinkDisplay::setBattery(const QString& text, int level, unsigned color) {
    change([&](LinkDisplayState& s) {
        s.batteryText = text;
        setBar(s.batteryLevel, s.batteryColor, level, color);
    });
}

void LinkDisplay::setStorageText(const QString& text) {
    change([&](LinkDisplayState& s) { s.storageText = text; });
}

void LinkDisplay::setStorageBar(int level, unsigned color) {
    change([&](LinkDisplayState& s) { setBar(s.storageLevel, s.storageColor, level, color); });
}

void LinkDisplay::setChangedHook(std::function<void()> hook) { lockedAssign(mutex_, hook_, std::move(hook)); }

}  // namespace tamsel::cam
