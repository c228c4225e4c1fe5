// Shared pieces of the camera library's tests: lines collected from log sinks, and a simulated
// camera held at a gate.
#pragma once

#include "cam/camera/SimulatedCamera.h"
#include "platform/LogSink.h"
#include "tests/support/TestSupport.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tamsel::cam::test {

// Lines handed to a sink, kept in order (sinks are called from the link's threads).
class CollectedLines {
public:
    CollectedLines() = default;
    CollectedLines(const CollectedLines&) = delete;
    CollectedLines& operator=(const CollectedLines&) = delete;

    LogSink sink() {
        return [this](const QString& line) {
            QMutexLocker lock(&mutex_);
            lines_ << line;
        };
    }
    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    QString all() const { return lines().join(QString()); }
    bool contains(const QString& text) const { return all().contains(text); }
    void clear() {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

// The simulated camera, whose connecting and event rounds wait at a gate while the test holds it
// closed, and which notes the threads they ran on and the shots it handed on, in order. A connect
// or round of events may be made to throw once, as a driver's fault would.
class GatedCamera : public CSimulatedCamera {
public:
    using CSimulatedCamera::CSimulatedCamera;

    bool Connect() override {
        passGate();
        throwIfAsked(throwOnConnect_);
        return CSimulatedCamera::Connect();
    }
    void PollEvents() override {
        passGate();
        throwIfAsked(throwOnPoll_);
        struct Noting : CameraEvents {
            CameraEvents* inner;
            GatedCamera* camera;
            void cameraConnectionLost() override {
                if (inner) inner->cameraConnectionLost();
            }
            void cameraImageDownloaded(std::unique_ptr<CDownloadedImage> image) override {
                {
                    std::lock_guard lock(camera->mutex_);
                    camera->shots_ << image->fileName;
                }
                if (inner) inner->cameraImageDownloaded(std::move(image));
            }
        } noting;
        noting.inner = events_;
        noting.camera = this;
        events_ = &noting;
        CSimulatedCamera::PollEvents();
        events_ = noting.inner;
    }

    // The next connect, or the next round of events, throws std::runtime_error(what).
    void throwOnNextConnect(std::string what) {
        std::lock_guard lock(mutex_);
        throwOnConnect_ = std::move(what);
    }
    void throwOnNextPoll(std::string what) {
        std::lock_guard lock(mutex_);
        throwOnPoll_ = std::move(what);
    }

    void closeGate() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void openGate() {
        std::lock_guard lock(mutex_);
        closed_ = false;
        opened_.notify_all();
    }
    // A call waits at the closed gate.
    bool waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    QStringList shots() const {
        std::lock_guard lock(mutex_);
        return shots_;
    }
    // Whether a connect or an event round ran on this thread.
    bool ranOn(QThread* thread) const {
        std::lock_guard lock(mutex_);
        return std::find(threads_.begin(), threads_.end(), thread) != threads_.end();
    }

private:
    // Waits while the gate is closed; a caller that the gate held 20 s goes on (the bound of a
    // test that fails, never its verdict).
    void passGate() {
        std::unique_lock lock(mutex_);
        threads_.push_back(QThread::currentThread());
        waiting_ = true;
        opened_.wait_for(lock, std::chrono::seconds(20), [this] { return !closed_; });
        waiting_ = false;
    }
    void throwIfAsked(std::optional<std::string>& asked) {
        std::unique_lock lock(mutex_);
        if (!asked) return;
        const std::string what = std::move(*asked);
        asked.reset();
        lock.unlock();
        throw std::runtime_error(what);
    }

    mutable std::mutex mutex_;
    std::optional<std::string> throwOnConnect_, throwOnPoll_;
    std::condition_variable opened_;
    bool closed_ = false;
    bool waiting_ = false;
    QStringList shots_;
    std::vector<QThread*> threads_;
};

}  // namespace tamsel::cam::test
