// Shared pieces of the camera link's tests: a link context on the simulated camera with a clock
// the test moves and its log lines collected, captured debug output, and helpers to build and
// read link frames.
#pragma once

#include "cam/camera/CameraHost.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/link/CamShared.h"
#include "cam/link/LinkSession.h"
#include "cam/log/CamLog.h"
#include "common/Cipher.h"
#include "tests/camcamera/CameraTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace tamsel::cam::test {

using Json = nlohmann::ordered_json;

// Collects every line of the program's debug output (its log lines among them) while it lives.
class DebugCapture : public CollectedLines {
public:
    DebugCapture() { previous_ = SetDebugSink(sink()); }
    ~DebugCapture() { SetDebugSink(previous_); }

private:
    LogSink previous_;
};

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
