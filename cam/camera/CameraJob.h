// The camera's work of the window's tick, as a job on the blocking-job pool (common/JobPool.h):
// connecting the camera while none is connected (and sending the shooting-mode command to the
// cameras that need it), else taking the camera's events, which downloads each new shot in full
// and hands it on, in order, to the camera's events. One job at a time. The job only tries the
// camera's lock, so it never waits behind the link's use of the camera, and it touches nothing
// of its owner: its end (the camera's snapshot when the job connected it) comes back on the GUI
// thread through postToGui, dropped once this object has gone. The owner lets this object go
// (its destructor waits for a job under way) before the camera goes. A job that throws (a
// driver's fault), or one the pool cannot start, is written to the operator's log and ends all
// the same, so the next tick starts the next job.
#pragma once

#include "cam/camera/CamLogSinks.h"
#include "cam/camera/CameraHost.h"

#include <QObject>
#include <functional>
#include <future>
#include <optional>

namespace tamsel::cam {

class CameraJob : public QObject {
public:
    // Runs on the GUI thread at a job's end; connected: the job connected the camera.
    using Ended = std::function<void(const std::optional<CameraSnapshot>& connected)>;
    // Starts a job's work off the GUI thread and gives what to wait for; throws std::system_error
    // when it cannot (empty: runBlockingJobToWait, common/JobPool.h).
    using Runner = std::function<std::future<void>(std::function<void()> work)>;

    // Create and use on the GUI thread.
    CameraJob(CameraHost& camera, CamLogSinks logs, Ended ended, Runner runner = {});
    // Waits for a job under way.
    ~CameraJob();
    CameraJob(const CameraJob&) = delete;
    CameraJob& operator=(const CameraJob&) = delete;

    // A job has started and its end has not yet reached the GUI thread.
    bool running() const { return running_; }
    // Starts a job (connecting, or the camera's events); false while one is running, and when
    // the job could not be started (logged).
    bool start(bool connect);
    // Waits until a job under way has ended (its end may still be on its way to the GUI thread).
    void wait();

private:
    CameraHost& camera_;
    CamLogSinks logs_;
    Ended ended_;
    Runner runner_;
    std::future<void> job_;
    bool running_ = false;
};

}  // namespace tamsel::cam
