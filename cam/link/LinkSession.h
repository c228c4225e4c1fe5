// The conversation with one iPad, without sockets: bytes in, replies out. The transport feeds
// the bytes it reads, writes what the session sends, waits the live-view pause when the
// session asks for it, and ends the connection when the session says so.
//
// Camera calls are made from inside feed() and runPrefetch(), so the transport runs them
// where blocking is allowed.
#pragma once

#include "cam/camera/CamLogSinks.h"
#include "cam/link/FrameAssembler.h"
#include "cam/link/LinkConfig.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace tamsel::cam {

class CamShared;
class CameraHost;
class LinkDisplay;

// Colours of the battery and storage bars.
inline constexpr unsigned kBarRed = 0xFFE20000;     // RGB(226,0,0)
inline constexpr unsigned kBarYellow = 0xFFE2C500;  // RGB(226,197,0)
inline constexpr unsigned kBarGreen = 0xFF06B025;   // RGB(6,176,37)

inline const QString kLinkWaitingText = QStringLiteral(
    "Waiting for iPad to connect...\nPlease ensure the iPad is connected to the same network and then enable "
    "external camera in the 'Camera Settings' screen.");
inline const QString kLinkDisconnectedText = QStringLiteral(
    "Device disconnected, waiting for iPad to reconnect...\nPlease ensure the iPad is connected to the same "
    "network and then enable external camera in the 'Camera Settings' screen.");

// Everything a session uses that outlives it.
struct LinkContext {
    LinkConfig config;
    CamShared* shared = nullptr;
    LinkDisplay* display = nullptr;
    CameraHost* camera = nullptr;
    // The operator's log and the debug trace of the link.
    CamLogSinks logs;
    // Milliseconds of a steady clock, and seconds since 1970.
    std::function<qint64()> nowMs;
    std::function<qint64()> nowSecs;
    // A screenshot arrived (called on the link's thread).
    std::function<void(const QImage&)> screenshot;

    // The prefetched live-view frame; it outlives connections.
    QByteArray evfCache;
    qint64 evfCacheTick = 0;
};

// The link's one place, held by the iPad being served. Peers that have not shaken hands wait
// side by side; the first to pass the handshake claims the place.
struct LinkPlace {
    std::function<bool()> isFree;  // no peer holds the place
    std::function<bool()> claim;   // takes it for this session; false when another holds it
};

class LinkSession {
public:
    using Send = std::function<void(QByteArray bytes)>;

    LinkSession(LinkContext& context, Send send);

    // Makes the session wait for the place: until its handshake succeeds and claims the place it
    // changes nothing of the link's shared state, and shows its texts only while the place is
    // free. Without a place (set before opened()) the session holds the link from the start.
    void setPlace(LinkPlace place) { place_ = std::move(place); }
    // The session holds the link (its peer is the one iPad served).
    bool linked() const { return linked_; }

    // A peer was accepted.
    void opened();
    // The peer has gone (or is being closed): live view off, bars and texts reset.
    void closed();

    // Takes received bytes; returns how many were taken. It stops after each frame it handled,
    // and when the live-view pause is due (prefetchDue) or the link must end (closeRequested):
    // the transport then feeds the rest (after runPrefetch()), or drops it.
    std::size_t feed(const char* data, std::size_t size);
    std::size_t feed(const QByteArray& bytes) { return feed(bytes.constData(), std::size_t(bytes.size())); }

    // Live view: after a frame went out, the next one is fetched once the pause has passed.
    bool prefetchDue() const { return prefetchDue_; }
    qint64 prefetchAtMs() const { return prefetchAt_; }
    void runPrefetch();

    // The link must end (an oversized frame or screenshot); the reason for the debug output.
    bool closeRequested() const { return !closeReason_.isEmpty(); }
    const QString& closeReason() const { return closeReason_; }

    // No frame and no payload half read: a queued command may go out.
    bool idle() const { return !assembler_.midFrame() && payloadLeft_ == 0; }
    bool authorised() const { return authorised_; }
    const QString& deviceId() const { return deviceId_; }

    // Sends the queued command, if any, to an authorised peer.
    void SendQueuedCommand();

    // The handlers (public for tests).
    void dispatch(const QByteArray& text);
    void SendJsonReply(const nlohmann::ordered_json& reply, const QByteArray& payload = QByteArray());

private:
    void handshake(const nlohmann::ordered_json& message);
    void ProcessMessage(const nlohmann::ordered_json& message, const QByteArray& text);
    void handleStatus(const nlohmann::ordered_json& message, const QByteArray& text);
    void handleSet(const nlohmann::ordered_json& message);
    void handleGetEvf(const nlohmann::ordered_json& message);
    void handleTakePhoto(const nlohmann::ordered_json& message);
    void handleGetPhoto();
    void handleScreen(const nlohmann::ordered_json& message, const QByteArray& text);
    void finishPayload();
    bool downloadFrame(QByteArray& jpeg);
    bool placeFree() const { return !place_.isFree || place_.isFree(); }

    LinkContext& ctx_;
    Send send_;
    FrameAssembler assembler_;
    LinkPlace place_;
    bool linked_ = true;
    bool authorised_ = false;
    QString deviceId_;
    // A payload being read: its bytes left, kept (a screenshot) or dropped.
    qint64 payloadLeft_ = 0;
    bool keepPayload_ = false;
    QByteArray payload_;
    QByteArray payloadText_;
    bool prefetchDue_ = false;
    qint64 prefetchAt_ = 0;
    QString closeReason_;
};

// The handshake's expected digest for a seed and id.
QString HandshakeHash(const LinkConfig& config, const QString& seed, const QString& id);
// A message's JSON text for the debug output, with every password replaced by "********"
// (also inside a JSON text carried as the "value" of a touch command).
QString MaskSecrets(const QString& jsonText);
// The JSON text of a message as it goes on the wire: compact, non-ASCII written as \u escapes.
QByteArray WireJson(const nlohmann::ordered_json& message);

// The JSON texts of the commands the window sends the booth app as touch commands (see
// SendQueuedCommand), their passwords encrypted with the message cipher.
QString loginCommandText(const QString& user, const QString& password);
QString logoutCommandText();
// Empty for a method that is none of "Get", "Post" and "Dropbox".
QString syncCommandText(const QString& method, const QString& getUrl, const QString& postUrl,
                        const QString& postPassword, const QString& dropboxPrefix);

}  // namespace tamsel::cam
