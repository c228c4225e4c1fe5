#include "cam/camera/CameraJob.h"

#include "common/GuiThread.h"
#include "common/JobPool.h"

#include <QPointer>
#include <exception>

namespace tamsel::cam {

namespace {

// What a job's exception says, for the log.
QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

CameraJob::CameraJob(CameraHost& camera, CamLogSinks logs, Ended ended, Runner runner)
    : camera_(camera), logs_(std::move(logs)), ended_(std::move(ended)), runner_(std::move(runner)) {
    if (!runner_) runner_ = runBlockingJobToWait;
}

CameraJob::~CameraJob() { wait(); }

bool CameraJob::start(bool connect) {
    if (running_) return false;
    wait();  // the last one has ended: its end reached the GUI thread
    running_ = true;
    // The job uses the camera alone; its end comes back to this object on the GUI thread while
    // it exists, and it waits for the job before it goes.
    CameraHost* const camera = &camera_;
    const QPointer<QObject> self(this);
    try {
        job_ = runner_([this, self, camera, connect, logs = logs_] {
            std::optional<CameraSnapshot> connected;
            try {
                if (connect) {
                    camera->tryWith([](CCamera& c) {
                        if (!c.Connect()) return;
                        if (c.capabilities().shootingMode) c.SendShootingModeCommand();
                    });
                    if (CameraSnapshot s = camera->snapshot(); s.connected) connected = std::move(s);
                } else {
                    // Shots taken on the camera (each downloaded in full), and a camera that has
                    // gone away.
                    camera->tryWith([](CCamera& c) { c.PollEvents(); });
                }
            } catch (...) {
                logs.writeLog((connect ? QStringLiteral("ERROR: connecting the camera failed: ")
                                       : QStringLiteral("ERROR: taking the camera's events failed: ")) +
                              errorText(std::current_exception()));
            }
            postToGui(self, [this, connected] {
                running_ = false;
                if (ended_) ended_(connected);
            });
        });
    } catch (...) {
        running_ = false;
        logs_.writeLog(QStringLiteral("ERROR: the camera job could not be started: ") +
                       errorText(std::current_exception()));
        return false;
    }
    return true;
}

void CameraJob::wait() {
    if (!job_.valid()) return;
    job_.wait();
    job_ = {};
}

}  // namespace tamsel::cam
