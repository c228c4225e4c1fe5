/*
 * Serves one iPad connection. feed() cuts the incoming bytes into frames with the FrameAssembler,
 * or swallows a screenshot payload whole. dispatch() checks nesting depth and parses each frame,
 * then sends it either to the handshake or to the command handlers. The handlers call the camera
 * under ctx_.camera->with and answer through SendJsonReply: JSON text, a 0 byte, then any binary
 * payload. The state lives in the session's flags (authorised_, linked_,
 * payloadLeft_/keepPayload_, prefetchDue_), which opened() and closed() reset; after a GETEVF,
 * feed() stops early so the caller can pause and call runPrefetch(). The free functions at the end
 * build the login, logout and sync command texts the window queues, and MaskSecrets hides their
 * secrets in logs.
 */
#include "cam/link/LinkSession.h"

#include "cam/camera/CameraHost.h"
#include "cam/link/CamShared.h"
#include "common/Cipher.h"
#include "common/Helpers.h"
#include "common/JsonDepth.h"
#include "common/Utf8.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace tamsel::cam {

using Json = nlohmann::ordered_json;

namespace {

// Smallest screenshot taken as a picture; smaller ones are read and dropped.
constexpr qint64 kMinScreenshotBytes = 1025;
// Smallest photo handed to the iPad.
constexpr qint64 kMinPhotoBytes = 1025;
// How long a kept photo waits for its GETPHOTO is the window's business; the reply codes here.
constexpr std::uint32_t kFocusFailed = kTakePhotoFocusFailed;

// The byte count is passed explicitly, so zero bytes inside the string are kept rather than ending
// the text.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A member read as text: strings as they are, other values as their JSON text; "" for null.
QString textOf(const Json& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    if (v.is_null()) return {};
    return qs(v.dump());
}

// Turns any JSON value into a qint64 without throwing. Integers come through as they are; unsigned
// values above INT64_MAX saturate; booleans give 1 or 0. Strings are trimmed and parsed, so " 42 "
// gives 42 and "abc" gives 0. Null, objects and arrays give 0.
qint64 intOf(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) return qint64(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT64_MAX));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Only NaN compares unequal to itself.
        if (!(d == d)) return 0;
        // The bounds lie just inside the qint64 range, so the cast is always defined, infinities
        // included. Fractions truncate toward zero: 3.9 gives 3.
        return qint64(std::clamp(d, -9.2e18, 9.2e18));
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return qs(v.get<std::string>()).trimmed().toLongLong();
    return 0;
}

// Only booleans and numbers count. A string "true" is false, and 0.5 is false because intOf
// truncates it to 0.
bool boolOf(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return intOf(v) != 0;
    return false;
}

// A missing key and a null value both give an empty string, so callers that must tell absence
// apart test has() first.
QString member(const Json& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? QString() : textOf(*it);
}

bool has(const Json& m, const char* key) { return m.contains(key); }

// Thresholds on the reported level: 9 or below (negatives too) is red, 10 to 24 yellow, 25 and up
// green.
unsigned batteryColor(qint64 level) {
    if (level < 10) return kBarRed;
    if (level < 25) return kBarYellow;
    return kBarGreen;
}

// 49 or below is red, 50 to 199 yellow, 200 and up green.
unsigned storageColor(qint64 freeMb) {
    if (freeMb < 50) return kBarRed;
    if (freeMb < 200) return kBarYellow;
    return kBarGreen;
}

// Saturates to the int range, so the %d format and FormatStorageSize never see a truncated 64-bit
// value.
int clampInt(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

// Each setting is assigned only when its key is present, so absent keys leave the request's
// defaults; a present null becomes an empty string. The whole message's JSON text is kept
// alongside.
CameraSettingsRequest settingsOf(const Json& m) {
    CameraSettingsRequest r;
    if (has(m, "tv")) r.tv = member(m, "tv");
    if (has(m, "av")) r.av = member(m, "av");
    if (has(m, "iso")) r.iso = member(m, "iso");
    if (has(m, "evfWB")) r.evfWB = member(m, "evfWB");
    if (has(m, "wb")) r.wb = member(m, "wb");
    r.jsonText = qs(m.dump());
    return r;
}

// The member names whose string values are replaced in logged JSON.
bool isSecretName(const std::string& key) {
    return key == "pw" || key == "password" || key == "eventSyncServerPostPassword";
}

// Walks objects and arrays recursively, replacing secret string values with asterisks. A string
// that begins with "{" is parsed as JSON, masked and dumped back, so a password inside a TOUCH
// command's value text is hidden too.
void maskInPlace(Json& j) {
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            if (isSecretName(key) && value.is_string()) {
                value = "********";
            } else if (value.is_string()) {
                // A command carried as JSON text inside a member (the touch command's value).
                const std::string& s = value.get_ref<const std::string&>();
                // The depth check comes before parsing because both parse and maskInPlace recurse
                // once per level.
                if (!s.empty() && s.front() == '{' && !JsonNestsDeeperThan(s)) {
                    Json inner = Json::parse(s, nullptr, false);
                    if (!inner.is_discarded()) {
                        maskInPlace(inner);
                        // The inner text is re-dumped compactly, so its formatting in the log can
                        // differ from what was sent.
                        value = inner.dump();
                    }
                }
            } else {
                maskInPlace(value);
            }
        }
    } else if (j.is_array()) {
        for (Json& e : j) maskInPlace(e);
    }
}

// A command's JSON text as it is queued for the iPad: compact, non-ASCII kept as it is (the
// touch command that carries it as its value escapes that on the wire).
QString commandText(const Json& j) { return qs(j.dump(-1, ' ', false, Json::error_handler_t::replace)); }

}  // namespace

// SHA-1 hex of word, seed, piece and id concatenated as UTF-8. The peer must send the same digest
// as its "hash"; handshake() compares it case-insensitively.
QString HandshakeHash(const LinkConfig& config, const QString& seed, const QString& id) {
    return HashSha1Hex((config.handshakeWord + seed + config.handshakePiece + id).toUtf8());
}

// Returns the input unchanged when it nests too deep or does not parse; otherwise returns the
// masked JSON as compact text.
QString MaskSecrets(const QString& jsonText) {
    const std::string text = jsonText.toStdString();
    if (JsonNestsDeeperThan(text)) return jsonText;
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return jsonText;
    maskInPlace(j);
    return qs(j.dump());
}

QByteArray WireJson(const Json& message) {
    const std::string text = message.dump(-1, ' ', true, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

LinkSession::LinkSession(LinkContext& context, Send send)
    : ctx_(context), send_(std::move(send)), assembler_(context.config.maxFrameBytes) {}

// The reply's own member (EvfFrame or Photo) tells the iPad how many payload bytes follow the 0
// byte. Without a send function nothing is sent.
void LinkSession::SendJsonReply(const Json& reply, const QByteArray& payload) {
    if (!send_) return;
    QByteArray bytes = WireJson(reply);
    bytes.reserve(bytes.size() + 1 + payload.size());
    bytes.append('\0');
    bytes.append(payload);
    send_(std::move(bytes));
}

// Resets all per-connection state. With no claim function there is no place to compete for, so the
// session counts as linked at once; otherwise linked_ becomes true only when the handshake claims
// the place.
void LinkSession::opened() {
    authorised_ = false;
    deviceId_.clear();
    assembler_.reset();
    payloadLeft_ = 0;
    payload_.clear();
    prefetchDue_ = false;
    linked_ = !place_.claim;
    if (linked_) {
        ctx_.shared->setClient(true);
        ctx_.shared->setLinkIdentity(false, QString());
    }
    // A peer still waiting shows its status only while no iPad holds the place, so it never
    // overwrites the served iPad's text.
    if (placeFree()) ctx_.display->setLinkStatus(QStringLiteral("Socket connected"));
}

void LinkSession::closed() {
    // A kept screenshot cut short by the close is logged with the SCREEN frame that announced it.
    if (payloadLeft_ > 0 && keepPayload_)
        ctx_.logs.traceDebug(QStringLiteral("ProcessMessage: Error reading JPEG data for ") +
                             QString::fromUtf8(payloadText_));
    payloadLeft_ = 0;
    payload_.clear();
    assembler_.reset();
    prefetchDue_ = false;
    if (!linked_) {
        // A peer that never held the link: the window shows it only while no iPad is served.
        authorised_ = false;
        deviceId_.clear();
        if (placeFree()) ctx_.display->setLinkStatus(kLinkDisconnectedText);
        return;
    }
    // Only the peer that held the link turns live view off and clears the window's battery,
    // storage and info.
    ctx_.camera->with([](CCamera& c) {
        if (c.IsConnected()) c.SetLiveView(false);
    });
    authorised_ = false;
    deviceId_.clear();
    ctx_.shared->setClient(false);
    ctx_.display->setStorageBar(0, ctx_.display->state().storageColor);
    ctx_.display->setStorageText(QStringLiteral("Storage:"));
    ctx_.display->setBatteryBar(0, ctx_.display->state().batteryColor);
    ctx_.display->setBatteryText(QStringLiteral("Battery:"));
    ctx_.display->setLinkStatus(kLinkDisconnectedText);
    ctx_.display->setInfo(QString());
}

// Returns how many bytes it took, which may be fewer than size. It stops after one dispatched
// frame, when a prefetch is due, or once closeReason_ is set; the caller feeds the rest later.
std::size_t LinkSession::feed(const char* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size && !prefetchDue_ && closeReason_.isEmpty()) {
        if (payloadLeft_ > 0) {
            // Payload bytes bypass the assembler. Example: with 30 payload bytes left and 100
            // bytes given, 30 are taken and the other 70 go on to frame assembly.
            const std::size_t take = std::size_t(std::min<qint64>(payloadLeft_, qint64(size - at)));
            if (keepPayload_) payload_.append(data + at, qsizetype(take));
            at += take;
            payloadLeft_ -= qint64(take);
            // The payload is finished only at exactly zero, so a payload split over many reads is
            // decoded once.
            if (payloadLeft_ == 0) finishPayload();
            continue;
        }
        std::size_t used = 0;
        const FrameAssembler::Result r = assembler_.feed(data + at, size - at, &used);
        at += used;
        if (r == FrameAssembler::Result::Frame) {
            dispatch(assembler_.frame());
            break;  // one frame at a time: between frames the transport checks that its peer is still there
        }
        // An overflow ends the link through closeReason_, which also stops the loop; rejected
        // frames are dropped and reading goes on.
        if (r == FrameAssembler::Result::Overflow)
            closeReason_ = QStringLiteral("frame longer than %1 bytes").arg(ctx_.config.maxFrameBytes);
    }
    return at;
}

void LinkSession::dispatch(const QByteArray& text) {
    // Measured before anything walks it: copying, masking and dumping recurse once per level.
    if (JsonNestsDeeperThan(std::string_view(text.constData(), std::size_t(text.size())))) {
        SendJsonReply({{"error", kJsonTooDeepText}});
        ctx_.logs.traceDebug(QStringLiteral("Error processing JSON message: ") + QString::fromLatin1(kJsonTooDeepText));
        return;
    }
    // Parsing without exceptions: malformed text gives a discarded value instead of throwing.
    Json message = Json::parse(text.begin(), text.end(), nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        SendJsonReply({{"error", "unable to parse JSON"}});
        ctx_.logs.traceDebug(QStringLiteral("Error processing JSON message: ") + QString::fromUtf8(text));
        return;
    }
    const auto cmd = message.find("cmd");
    // Messages with a cmd are logged masked. Before authorisation every cmd goes to the handshake,
    // and "Connect" always does, so an authorised peer can handshake again.
    if (cmd != message.end()) {
        Json shown = message;
        maskInPlace(shown);
        ctx_.logs.traceDebug(qs(shown.dump()));
        const bool isConnect = cmd->is_string() && cmd->get_ref<const std::string&>() == "Connect";
        if (!authorised_ || isConnect)
            handshake(message);
        else
            ProcessMessage(message, text);
        return;
    }
    // Messages without a cmd, such as SCREEN, reach ProcessMessage even before the handshake;
    // handleScreen then reads and drops their payload.
    ProcessMessage(message, text);
}

void LinkSession::handshake(const Json& m) {
    // Only with all three is the flag computed again; without one of them it keeps its value
    // (a peer that has passed stays authorised, one that has not stays refused).
    if (has(m, "seed") && has(m, "hash") && has(m, "id")) {
        const QString expected = HandshakeHash(ctx_.config, member(m, "seed"), member(m, "id"));
        // Case-insensitive, so an upper-case hex digest is accepted.
        authorised_ = member(m, "hash").compare(expected, Qt::CaseInsensitive) == 0;
    }
    if (authorised_ && !linked_) {
        // The first peer through the handshake takes the link.
        if (!place_.claim()) {
            authorised_ = false;
            closeReason_ = QStringLiteral("another iPad holds the link");
            return;
        }
        linked_ = true;
        ctx_.shared->setClient(true);
    }
    const QString name = member(m, "name");
    const QString version = member(m, "version");
    if (authorised_) {
        SendJsonReply({{"msg", "authorised"}});
        // The id is taken from this message even when it is a repeat handshake.
        deviceId_ = member(m, "id");
        ctx_.display->setLinkStatus(QStringLiteral("Device name: ") + name + QStringLiteral("\nDevice id: ") +
                                    deviceId_ + QStringLiteral("\nSoftware version: ") + version);
    } else {
        if (placeFree()) ctx_.display->setLinkStatus(QStringLiteral("Device authorisation failure"));
        SendJsonReply({{"error", "not authorised"}});
        deviceId_.clear();
    }
    // Only the peer holding the link publishes its identity to the shared state.
    if (linked_) ctx_.shared->setLinkIdentity(authorised_, deviceId_);
}

void LinkSession::ProcessMessage(const Json& m, const QByteArray& text) {
    const auto cmdIt = m.find("cmd");
    if (cmdIt != m.end()) {
        // A non-string cmd becomes a value that matches no command and so gets the unrecognised
        // reply.
        const std::string cmd = cmdIt->is_string() ? cmdIt->get<std::string>() : std::string("\x01");
        if (cmd == "STATUS") {
            handleStatus(m, text);
            return;
        }
        // STATUS is handled without a camera; every other cmd first needs a connected camera.
        if (!ctx_.camera->isConnected()) {
            SendJsonReply({{"error", "camera not connected"}});
            return;
        }
        if (cmd == "SET") {
            handleSet(m);
        } else if (cmd == "GETEVF") {
            handleGetEvf(m);
        } else if (cmd == "TAKEPHOTO") {
            handleTakePhoto(m);
        } else if (cmd == "GETPHOTO") {
            handleGetPhoto();
        } else {
            ctx_.logs.writeLog(QStringLiteral("ProcessMessage: unrecognised cmd: ") + qs(m.dump()));
            SendJsonReply({{"error", "unrecognised cmd"}});
        }
        return;
    }
    // A screenshot announcement carries no cmd, only a SCREEN member holding its byte count.
    if (has(m, "SCREEN")) {
        handleScreen(m, text);
        return;
    }
    ctx_.logs.traceDebug(QStringLiteral("ProcessMessage: Unexpected JSON: ") + QString::fromUtf8(text));
    SendJsonReply({{"error", "expecting JSON cmd"}});
}

void LinkSession::handleStatus(const Json& m, const QByteArray& text) {
    ctx_.logs.traceDebug(QStringLiteral("ProcessMessage: STATUS: ") + qs(m.dump()));
    LinkDisplay& d = *ctx_.display;
    if (has(m, "battery")) {
        // operator[] on the const object is used only after has() has confirmed the key.
        const qint64 b = intOf(m["battery"]);
        // The text shows the raw level while the bar is clamped: 150 shows "Battery: 150%" with a
        // full green bar.
        QString t = QString::asprintf("Battery: %d%%", clampInt(b));
        if (has(m, "batteryState")) {
            const QString state = member(m, "batteryState");
            // The battery state is appended unless it is "full", in any letter case.
            if (state.compare(QLatin1String("full"), Qt::CaseInsensitive) != 0) t += QStringLiteral(", ") + state;
        }
        if (has(m, "lowPowerMode") && boolOf(m["lowPowerMode"])) t += QStringLiteral(", low power mode");
        d.setBatteryBar(int(std::clamp<qint64>(b, 0, 100)), batteryColor(b));
        // Setters run only on change, so repeated STATUS messages do not redraw the window.
        if (t != d.batteryText()) d.setBatteryText(t);
    }
    if (has(m, "totalStorage") && has(m, "freeStorage")) {
        const qint64 total = intOf(m["totalStorage"]);
        const qint64 free = intOf(m["freeStorage"]);
        if (total > 0) {
            // Wide arithmetic: a peer's numbers never overflow it.
            const qint64 level = qint64(100 - __int128(free) * 100 / total);
            d.setStorageBar(int(std::clamp<qint64>(level, 0, 100)), storageColor(free));
            const QString t = QStringLiteral("Storage: ") + FormatStorageSize(clampInt(free)) + QStringLiteral(" of ") +
                              FormatStorageSize(clampInt(total)) + QStringLiteral(" remaining");
            if (t != d.storageText()) d.setStorageText(t);
        }
    }
    QString info;
    if (has(m, "signedInAs")) {
        const QString v = member(m, "signedInAs");
        ctx_.shared->setSignedInAs(v);
        info = QStringLiteral("Signed in as: ") + v;
    }
    if (has(m, "dropboxAccount")) {
        const QString v = member(m, "dropboxAccount");
        ctx_.shared->setDropboxAccount(v);
        if (!v.isEmpty()) {
            if (!info.isEmpty()) info += QLatin1Char('\n');
            info += QStringLiteral("Dropbox account: ") + v;
        }
    }
    if (has(m, "status")) {
        const QString v = member(m, "status");
        ctx_.shared->setBoothStatus(v);
        if (!info.isEmpty()) info += QLatin1Char('\n');
        info += QStringLiteral("Status: ") + v;
        // The status is logged only when the combined info text changes.
        if (info != d.info()) ctx_.logs.writeLog(QStringLiteral("Status: ") + v);
    }
    if (info != d.info()) d.setInfo(info);
    const auto actions = m.find("touchscreenActions");
    if (actions != m.end() && actions->is_array()) {
        QStringList list;
        // Non-string entries are kept as their JSON text.
        for (const Json& a : *actions) list << textOf(a);
        ctx_.shared->SetTouchscreenActions(list);
    }
    Q_UNUSED(text);
}

// Turning live view on applies the settings first, then starts it; turning it off stops live view
// before the settings. The reply echoes the evf value as read.
void LinkSession::handleSet(const Json& m) {
    Json reply = {{"msg", "SET"}};
    const CameraSettingsRequest settings = settingsOf(m);
    if (has(m, "evf")) {
        const qint64 evf = intOf(m["evf"]);
        ctx_.camera->with([&](CCamera& c) {
            if (evf != 0) {
                c.SetSettings(settings);
                c.SetLiveView(true);
            } else {
                c.SetLiveView(false);
                c.SetSettings(settings);
            }
        });
        reply["evf"] = evf;
    } else {
        ctx_.camera->with([&](CCamera& c) { c.SetSettings(settings); });
    }
    SendJsonReply(reply);
}

bool LinkSession::downloadFrame(QByteArray& jpeg) {
    return ctx_.camera->with([&](CCamera& c) { return c.DownloadEvfFrame(jpeg); });
}

// Live view is started only if it is off. Only in that case does a non-zero extFlashMode also set
// bulb Tv and auto white balance.
void LinkSession::handleGetEvf(const Json& m) {
    const qint64 extFlashMode = has(m, "extFlashMode") ? intOf(m["extFlashMode"]) : 0;
    ctx_.camera->with([&](CCamera& c) {
        if (c.IsLiveViewOn()) return;
        c.SetLiveView(true);
        if (extFlashMode != 0) {
            c.SetTv(QStringLiteral("bulb"));
            c.SetWhiteBalance(QStringLiteral("Auto"));
        }
    });
    const qint64 now = ctx_.nowMs();
    // A prefetched frame is used only while fresh. Example: with frameMaxAgeMs 200, a frame cached
    // at 1000 is dropped at 1250, since 250 > 200, and a new one is downloaded.
    if (!ctx_.evfCache.isEmpty() && now - ctx_.evfCacheTick > ctx_.config.frameMaxAgeMs) ctx_.evfCache.clear();
    QByteArray frame;
    if (!ctx_.evfCache.isEmpty()) {
        frame = std::move(ctx_.evfCache);
    } else if (!downloadFrame(frame)) {
        SendJsonReply({{"error", "unable to get EVF frame"}});
        return;
    }
    // The cache is emptied in either case, so a frame is never served twice.
    ctx_.evfCache.clear();
    SendJsonReply({{"EvfFrame", frame.size()}}, frame);
    // prefetchDue_ makes feed() return early; the caller waits until prefetchAt_ (say 5000 + 20 =
    // 5020) and calls runPrefetch before reading the iPad's next request.
    prefetchDue_ = true;
    prefetchAt_ = ctx_.nowMs() + ctx_.config.prefetchDelayMs;
}

// The cache is cleared first, so a failed download leaves no stale frame; the tick records when a
// successful frame was fetched.
void LinkSession::runPrefetch() {
    if (!prefetchDue_) return;
    prefetchDue_ = false;
    ctx_.evfCache.clear();
    QByteArray frame;
    if (ctx_.camera->isConnected() && downloadFrame(frame)) {
        ctx_.evfCache = std::move(frame);
        ctx_.evfCacheTick = ctx_.nowMs();
    }
}

void LinkSession::handleTakePhoto(const Json& m) {
    ctx_.logs.writeLog(QStringLiteral("TAKEPHOTO command received"));
    Json reply = {{"cmd", "TAKEPHOTO"}};
    // Live view is turned off only for an explicit evf of 0, and within the same camera call as
    // the settings and the shot.
    const bool evfOff = has(m, "evf") && intOf(m["evf"]) == 0;
    const CameraSettingsRequest settings = settingsOf(m);
    const std::uint32_t result = ctx_.camera->with([&](CCamera& c) {
        if (evfOff) c.SetLiveView(false);
        c.SetSettings(settings);
        return c.TakePhoto();
    });
    if (evfOff) reply["evf"] = 0;
    // The focus-failure code gets its own message; any other non-zero code goes into the error as
    // four hex digits, e.g. 0x002d.
    if (result == kFocusFailed) {
        reply["error"] = "unable to focus";
        ctx_.logs.writeLog(QStringLiteral("ERROR: unable to focus"));
    } else if (result != 0) {
        const QString text = QString::asprintf("Error taking photo, error code=0x%04x", result);
        ctx_.logs.writeLog(text);
        reply["error"] = utf8(text);
    } else {
        ctx_.logs.writeLog(QStringLiteral("TAKEPHOTO success"));
    }
    SendJsonReply(reply);
}

void LinkSession::handleGetPhoto() {
    std::unique_ptr<CDownloadedImage> photo = ctx_.shared->takeKeptPhoto();
    if (!photo) {
        SendJsonReply({{"error", "unable to get photo"}});
        return;
    }
    // Photos of 1024 bytes or fewer are refused with a size error instead of being sent.
    if (photo->data.size() < kMinPhotoBytes) {
        SendJsonReply({{"error", "photo size error"}});
        ctx_.logs.writeLog(QStringLiteral("GETPHOTO photo size error"));
        return;
    }
    SendJsonReply({{"Photo", photo->data.size()}}, photo->data);
    ctx_.logs.writeLog(QStringLiteral("GETPHOTO success"));
}

void LinkSession::handleScreen(const Json& m, const QByteArray& text) {
    // The caller has checked that SCREEN is present.
    const qint64 n = intOf(m["SCREEN"]);
    // Counts below 1025 are ignored and no payload is read. Counts above the configured maximum
    // end the link rather than being skipped.
    if (n < kMinScreenshotBytes) {
        // Too small to be a picture: no payload is read, the bytes that follow are frames.
        ctx_.logs.traceDebug(QStringLiteral("ProcessMessage: SCREEN cmd size too small: ") + QString::fromUtf8(text));
        return;
    }
    if (n > ctx_.config.maxScreenshotBytes) {
        closeReason_ = QStringLiteral("screenshot of %1 bytes refused").arg(n);
        return;
    }
    // The payload is read in every case, so its bytes are never taken for frames.
    payloadLeft_ = n;
    keepPayload_ = false;
    payload_.clear();
    payloadText_ = text;
    // Before the handshake the payload is still consumed but not kept; keepPayload_ decides this
    // in feed() and finishPayload().
    if (!authorised_) {
        ctx_.logs.traceDebug(QStringLiteral("ProcessMessage: SCREEN refused before the handshake: ") +
                             QString::fromUtf8(text));
    } else {
        keepPayload_ = true;
        payload_.reserve(qsizetype(n));
    }
}

// Decodes the collected bytes as JPEG. An unreadable or empty image is dropped silently, and the
// screenshot time is recorded only for a valid image.
void LinkSession::finishPayload() {
    if (!keepPayload_) return;
    keepPayload_ = false;
    QByteArray bytes = std::move(payload_);
    payload_.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    if (ctx_.screenshot) ctx_.screenshot(image);
    ctx_.shared->setLastScreenshotTime(ctx_.nowSecs());
}

// Sends at most one queued command per call. An empty text means nothing is queued; "SCREEN" asks
// for a screenshot, and any other text goes out as the value of a TOUCH command.
void LinkSession::SendQueuedCommand() {
    // Commands go only to a peer that has shown it is the booth app.
    if (!authorised_ || !idle()) return;
    const QueuedCommand c = ctx_.shared->TakeQueuedCommand();
    if (c.text.isEmpty()) return;
    Json m;
    if (c.text == QLatin1String("SCREEN")) {
        m["cmd"] = "SCREEN";
    } else {
        m["cmd"] = "TOUCH";
        m["value"] = utf8(c.text);
        m["mustBeDefined"] = c.mustBeDefined;
    }
    const QByteArray bytes = WireJson(m);
    QByteArray frame = bytes;
    frame.append('\0');
    if (send_) send_(std::move(frame));
    // Only the log copy is masked; the frame sent carries the command unmasked.
    ctx_.logs.traceDebug(QStringLiteral("Sending JSON cmd: ") + MaskSecrets(QString::fromUtf8(bytes)));
}

// The password is encrypted before it goes into pw. commandText keeps non-ASCII, which WireJson
// escapes when the text is later sent as a TOUCH value.
QString loginCommandText(const QString& user, const QString& password) {
    Json j;
    j["cmd"] = "login";
    j["user"] = user.toStdString();
    j["pw"] = EncryptString(password).toStdString();
    return commandText(j);
}

QString logoutCommandText() { return QStringLiteral("{\"cmd\":\"logout\"}"); }

// Only "Get", "Post" and "Dropbox" are accepted, with exact case; any other method gives an empty
// text. Only the post password is encrypted.
QString syncCommandText(const QString& method, const QString& getUrl, const QString& postUrl,
                        const QString& postPassword, const QString& dropboxPrefix) {
    Json j;
    j["cmd"] = "sync";
    if (method == QLatin1String("Get")) {
        j["method"] = "get";
        j["eventSyncServer"] = getUrl.toStdString();
    } else if (method == QLatin1String("Post")) {
        j["method"] = "post";
        j["eventSyncServer"] = postUrl.toStdString();
        j["eventSyncServerPostPassword"] = EncryptString(postPassword).toStdString();
    } else if (method == QLatin1String("Dropbox")) {
        j["method"] = "dropbox";
        j["dropboxPrefix"] = dropboxPrefix.toStdString();
    } else {
        return {};
    }
    return commandText(j);
}

}  // namespace tamsel::cam
