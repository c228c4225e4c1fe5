// Shared pieces of the camera bridge tests: a link context on the simulated camera with a clock
// the test moves and its log lines collected, captured debug output, and helpers to build and
// read link frames.
#pragma once

#include "cam/camera/CameraHost.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/link/CamShared.h"
#include "cam/link/LinkSession.h"
#include "cam/log/CamLog.h"
#include "common/Cipher.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tamsel::cam::test {

using Json = nlohmann::ordered_json;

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

// Collects every line of the program's debug output (its log lines among them) while it lives.
class DebugCapture : public CollectedLines {
public:
    DebugCapture() { previous_ = SetDebugSink(sink()); }
    ~DebugCapture() { SetDebugSink(previous_); }

private:
    LogSink previous_;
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

// Renders a window to a PNG for a look: into $TAMSEL_PICTURES when set, else the test home.
inline QString testHomeFolder() { return tamsel::test::testHome(); }
inline void savePicture(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    const QString folder = qEnvironmentVariable("TAMSEL_PICTURES", testHomeFolder());
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + ".png"));
}

// A frame as the iPad sends it: the JSON text and a 0 byte.
inline QByteArray frame(const Json& j) {
    QByteArray b = QByteArray::fromStdString(j.dump());
    b.append('\0');
    return b;
}

inline QByteArray frame(const char* text) {
    QByteArray b(text);
    b.append('\0');
    return b;
}

// A JPEG of the given size (the bytes of a screenshot or photo).
inline QByteArray jpegOf(int w, int h, QColor color = Qt::darkCyan) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// One reply of TamselCam: its JSON and the raw bytes that followed.
struct Reply {
    Json json;
    QByteArray payload;
};

// Splits what the session sent into replies (the payload length from "EvfFrame" or "Photo").
inline std::vector<Reply> splitReplies(const QByteArray& sent) {
    std::vector<Reply> out;
    qsizetype at = 0;
    while (at < sent.size()) {
        const qsizetype nul = sent.indexOf('\0', at);
        if (nul < 0) break;
        Reply r;
        r.json = Json::parse(sent.mid(at, nul - at).toStdString(), nullptr, false);
        at = nul + 1;
        qint64 n = 0;
        if (r.json.is_object() && r.json.contains("EvfFrame")) n = r.json["EvfFrame"].get<qint64>();
        if (r.json.is_object() && r.json.contains("Photo")) n = r.json["Photo"].get<qint64>();
        r.payload = sent.mid(at, n);
        at += n;
        out.push_back(std::move(r));
    }
    return out;
}

// The test configuration of the handshake.
inline LinkConfig testLinkConfig() {
    LinkConfig c;
    c.handshakeWord = QStringLiteral("abcdef");
    c.handshakePiece = QStringLiteral("-seventeen-chars-");
    c.announceWord = QStringLiteral("ghijkl");
    c.announceSuffix = QStringLiteral("-twenty-four-characters-");
    return c;
}

inline Json connectMessage(const LinkConfig& c, const QString& seed = "s33d", const QString& id = "IPAD-1",
                           bool lowerCase = false) {
    QString hash = HandshakeHash(c, seed, id);
    if (lowerCase) hash = hash.toLower();
    return Json{{"cmd", "Connect"},       {"seed", seed.toStdString()}, {"hash", hash.toStdString()},
                {"id", id.toStdString()}, {"name", "Booth iPad"},       {"version", "7.2"}};
}

// A link context on a simulated camera with a clock the test moves.
struct SimulatedLink {
    explicit SimulatedLink(SimulatedCameraScript script = {}) {
        auto cam = std::make_unique<CSimulatedCamera>(std::move(script));
        sim = cam.get();
        events = std::make_unique<SharedCameraEvents>(
            shared, [this] { return nowMs; }, nullptr, logSinks());
        cam->setEvents(events.get());
        cam->setLogSinks(logSinks());
        host = std::make_unique<CameraHost>(std::move(cam));
        ctx.config = testLinkConfig();
        ctx.shared = &shared;
        ctx.display = &display;
        ctx.camera = host.get();
        ctx.logs = logSinks();
        ctx.nowMs = [this] { return nowMs; };
        ctx.nowSecs = [this] { return nowSecs; };
        ctx.screenshot = [this](const QImage& image) { screenshots.push_back(image); };
    }
    // The operator's log and the debug trace of the link and the camera.
    CamLogSinks logSinks() { return {log.sink(), trace.sink()}; }
    void connectCamera() {
        host->with([](CCamera& c) { c.Connect(); });
    }

    qint64 nowMs = 1000000;
    qint64 nowSecs = 1700000000;
    CollectedLines log, trace;
    CamShared shared;
    LinkDisplay display;
    CSimulatedCamera* sim = nullptr;
    std::unique_ptr<SharedCameraEvents> events;
    std::unique_ptr<CameraHost> host;
    LinkContext ctx;
    std::vector<QImage> screenshots;
};

}  // namespace tamsel::cam::test
