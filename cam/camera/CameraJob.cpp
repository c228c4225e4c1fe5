#include "cam/camera/CameraJob.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"

#include <QPointer>

namespace tamsel::cam {

CameraJob::CameraJob(CameraHost& camera, Ended ended) : camera_(camera), ended_(std::move(ended)) {}

CameraJob::~CameraJob() { wait(); }

bool CameraJob::start(bool connect) {
    if (running_) return false;
    wait();  // the last one has ended: its end reached the GUI thread
    running_ = true;
    // The job uses the camera alone; its end comes back to this object on the GUI thread while
    // it exists, and it waits for the job before it goes.
    CameraHost* const camera = &camera_;
    const QPointer<QObject> self(this);
    job_ = runBlockingJobToWait([this, self, camera, connect] {
        std::optional<CameraSnapshot> connected;
        if (connect) {
            camera->tryWith([](CCamera& c) {
                if (!c.Connect()) return;
                if (c.capabilities().shootingMode) c.SendShootingModeCommand();
            });
            if (CameraSnapshot s = camera->snapshot(); s.connected) connected = std::move(s);
        } else {
            // Shots taken on the camera (each downloaded in full), and a camera that has gone away.
            camera->tryWith([](CCamera& c) { c.PollEvents(); });
        }
        postToGui(self, [this, connected] {
            running_ = false;
            if (ended_) ended_(connected);
        });
    });
    return true;
}

void CameraJob::wait() {
    if (!job_.valid()) return;
    job_.wait();
    job_ = {};
}

}  // namespace tamsel::cam
