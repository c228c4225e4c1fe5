// Fuzz entry point: the camera link's bytes from a peer. The frame assembler gives the same
// frames however the bytes are split, every frame it accepts has the frame's form, and a session
// (before or after the handshake, without a camera) answers only well-formed JSON replies.
#include "cam/camera/CameraHost.h"
#include "cam/camera/SimulatedCamera.h"
#include "cam/link/CamShared.h"
#include "cam/link/FrameAssembler.h"
#include "cam/link/LinkSession.h"

#include <QList>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

using namespace tamsel::cam;

namespace {

QList<QByteArray> framesOf(const char* data, std::size_t size, std::size_t chunk, std::size_t max) {
    FrameAssembler a(max);
    QList<QByteArray> out;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(chunk, size - at);
        std::size_t pos = 0;
        while (pos < n) {
            std::size_t used = 0;
            const auto r = a.feed(data + at + pos, n - pos, &used);
            if (used == 0) std::abort();
            pos += used;
            if (r == FrameAssembler::Result::Frame) out << a.frame();
            // An overflow ends the link: what follows it is never read.
            if (r == FrameAssembler::Result::Overflow) return out << QByteArray("<overflow>");
        }
        at += n;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const char* data = reinterpret_cast<const char*>(bytes) + 1;
    const std::size_t n = size - 1;

    const std::size_t max = 256;
    const QList<QByteArray> whole = framesOf(data, n, n + 1, max);
    for (const QByteArray& f : whole) {
        if (f == "<overflow>") continue;
        if (f.size() < 5 || std::size_t(f.size()) >= max || !f.startsWith('{') || !f.endsWith('}') || f.contains('\0'))
            std::abort();
    }
    if (framesOf(data, n, 1 + bytes[0] % 7, max) != whole) std::abort();

    // A session on the same bytes.
    CamShared shared;
    LinkDisplay display;
    CameraHost camera(std::make_unique<CSimulatedCamera>());
    LinkContext ctx;
    ctx.shared = &shared;
    ctx.display = &display;
    ctx.camera = &camera;  // no log sinks: the session's lines are dropped
    ctx.config.maxScreenshotBytes = 4096;
    qint64 now = 1000;
    ctx.nowMs = [&] { return now; };
    ctx.nowSecs = [] { return qint64(1700000000); };
    QByteArray sent;
    LinkSession session(ctx, [&](QByteArray b) { sent += b; });
    session.opened();
    if (bytes[0] & 1) {
        nlohmann::ordered_json c = {{"cmd", "Connect"}, {"seed", "s"}, {"id", "i"}};
        c["hash"] = HandshakeHash(ctx.config, "s", "i").toStdString();
        QByteArray f = QByteArray::fromStdString(c.dump());
        f.append('\0');
        session.feed(f);
        if (!session.authorised()) std::abort();
        sent.clear();
    }
    std::size_t at = 0;
    while (at < n && !session.closeRequested()) {
        at += session.feed(data + at, n - at);
        if (session.prefetchDue()) session.runPrefetch();
    }
    // Every reply is a JSON object and its 0 byte (no camera: no raw bytes follow).
    for (const QByteArray& reply : sent.split('\0')) {
        if (reply.isEmpty()) continue;
        if (!nlohmann::json::accept(reply.toStdString())) std::abort();
    }
    session.closed();
    return 0;
}
