// The link's fixed values and bounds in one place. The handshake's word and piece and the
// announcement's word and suffix are shared with the booth app; they are settings whose
// defaults stand here.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tamsel::cam {

inline const QString kDefaultHandshakeWord = QStringLiteral("tamcam");                     // 6 lower-case letters
inline const QString kDefaultHandshakePiece = QStringLiteral(".tamsel.booth.lnk");         // 17 characters
inline const QString kDefaultAnnounceWord = QStringLiteral("camsan");                      // 6 lower-case letters
inline const QString kDefaultAnnounceSuffix = QStringLiteral("/tamsel/cam/announcement");  // 24 characters

inline constexpr int kLinkTcpPort = 5010;
inline constexpr int kAnnounceUdpPort = 5500;

struct LinkConfig {
    QString handshakeWord = kDefaultHandshakeWord;
    QString handshakePiece = kDefaultHandshakePiece;
    QString announceWord = kDefaultAnnounceWord;
    QString announceSuffix = kDefaultAnnounceSuffix;

    int tcpPort = kLinkTcpPort;
    int udpPort = kAnnounceUdpPort;
    QString listenAddress;  // empty: every local address

    // A screenshot larger than this ends the link.
    std::int64_t maxScreenshotBytes = 32LL * 1024 * 1024;
    // A JSON frame larger than this ends the link.
    std::size_t maxFrameBytes = 64 * 1024;
    // A peer that has not shaken hands by then is dropped.
    int handshakeTimeoutMs = 5000;
    // Peers that have not shaken hands are served side by side, at most this many at once and
    // this many from one address; beyond either bound the oldest of the busiest address goes.
    int maxPendingPeers = 64;
    int maxPendingPerAddress = 8;
    // A frame or payload started and not continued for this long ends the link.
    int readTimeoutMs = 10000;
    // Live view: the pause before the next frame is fetched, and how long a fetched frame
    // may wait for its GETEVF.
    int prefetchDelayMs = 20;
    int frameMaxAgeMs = 200;
    // Announcements: every this many whole seconds, and at once when the camera changes.
    int announceEverySeconds = 5;
    // Waiting before the port is tried again when it cannot be bound.
    int listenRetryMs = 1000;
};

}  // namespace tamsel::cam
