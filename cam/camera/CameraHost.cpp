/*
 * Keeps a snapshot of the camera's identity that refreshLocked rebuilds while mutex_ is held, so
 * readers take only snapshotMutex_ and never wait for the camera.
 */
#include "cam/camera/CameraHost.h"

namespace tamsel::cam {

CameraHost::CameraHost(std::unique_ptr<CCamera> camera) : camera_(std::move(camera)) {
    std::lock_guard lock(mutex_);
    refreshLocked();
}

CameraHost::~CameraHost() {
    std::lock_guard lock(mutex_);
    camera_->Disconnect();
}

void CameraHost::refreshLocked() {
    CameraSnapshot s;
    s.connected = camera_->IsConnected();
    // A disconnected camera leaves model, serial, artist and capabilities at their defaults.
    if (s.connected) {
        s.model = camera_->GetModel();
        s.serial = camera_->GetSerialNumber();
        s.artist = camera_->GetArtist();
        s.capabilities = camera_->capabilities();
    }
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(s);
}

CameraSnapshot CameraHost::snapshot() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

}  // namespace tamsel::cam
