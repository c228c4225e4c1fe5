// The CAMS datagram by which TamselCam makes itself known on the LAN, when it goes out, and
// where to.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tamsel::cam {

struct AnnouncementInput {
    QString versionText;  // the program's version text ("1.0")
    QString buildDate;    // "Mar 21 2023"
    std::optional<QString> computerName;
    int port = 5010;
    qint64 nowSecs = 0;    // seconds since 1970
    QString word, suffix;  // of the hash
    QString connectedTo;   // the authorised iPad's id; empty: none
    struct Camera {
        QString model, serial, artist;
    };
    std::optional<Camera> camera;  // while a camera is connected
};

// UTF-8 JSON, members in the order msg, version, build, computerName, port, t, hash,
// connected_to, camera; no terminator.
QByteArray BuildAnnouncement(const AnnouncementInput& in);

// When to announce: at once the first time, then once more than announceEverySeconds whole
// seconds have passed, and at once whenever the camera's model text changes. Times are of a
// steady clock, so a change of the wall clock neither stops nor floods the announcements.
class AnnounceSchedule {
public:
    explicit AnnounceSchedule(int everySeconds = 5) : every_(everySeconds) {}
    // True when an announcement is due now (and records it as made).
    bool due(qint64 steadyMs, const QString& model);

private:
    int every_;
    bool first_ = true;
    qint64 lastSecs_ = 0;
    QString lastModel_;
};

}  // namespace tamsel::cam
