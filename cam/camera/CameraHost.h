// The one owner of the camera. Every call goes through here under one lock, so the window's
// camera job (connecting, events, on the blocking-job pool) and the link (live view, settings,
// photos) never use the camera at once; the camera job only tries the lock, so it never waits
// behind a long shot.
// What the announcement and the buttons need to know (connected, identity) is kept in a
// snapshot that is read without waiting for the camera.
#pragma once

#include "cam/camera/Camera.h"

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace tamsel::cam {

struct CameraSnapshot {
    bool connected = false;
    QString model, serial, artist;
    CameraCapabilities capabilities;
};

class CameraHost {
public:
    explicit CameraHost(std::unique_ptr<CCamera> camera);
    // Disconnects the camera (after any call under way has finished).
    ~CameraHost();
    CameraHost(const CameraHost&) = delete;
    CameraHost& operator=(const CameraHost&) = delete;

    // Runs fn(camera) under the lock, waiting for it.
    template <typename F>
    auto with(F&& fn) -> std::invoke_result_t<F, CCamera&> {
        std::lock_guard lock(mutex_);
        struct Refresh {
            CameraHost* host;
            ~Refresh() { host->refreshLocked(); }
        } refresh{this};
        return fn(*camera_);
    }

    // Runs fn(camera) only when the camera is free now; false when it was busy.
    template <typename F>
    bool tryWith(F&& fn) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        fn(*camera_);
        refreshLocked();
        return true;
    }

    CameraSnapshot snapshot() const;
    bool isConnected() const { return snapshot().connected; }
    QString model() const { return snapshot().model; }

private:
    void refreshLocked();

    std::mutex mutex_;
    std::unique_ptr<CCamera> camera_;
    mutable std::mutex snapshotMutex_;
    CameraSnapshot snapshot_;
};

}  // namespace tamsel::cam
