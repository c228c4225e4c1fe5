/*
 * Builds the CAMS JSON datagram from an AnnouncementInput, and separately decides from
 * steady-clock times and the camera's model text whether one is due. The two parts do not call
 * each other; the caller asks due() and then builds the datagram.
 */
#include "cam/link/Announcement.h"

#include "common/Cipher.h"

#include <nlohmann/json.hpp>

namespace tamsel::cam {

QByteArray BuildAnnouncement(const AnnouncementInput& in) {
    // Keeps only the low 32 bits and reads them as signed: nowSecs 0x100000005 gives 5, 0xFFFFFFFF
    // gives -1. The hash uses this same t, so it matches the "t" member.
    const qint32 t = qint32(quint32(quint64(in.nowSecs) & 0xFFFFFFFFu));
    nlohmann::ordered_json j;
    j["msg"] = "CAMS";
    j["version"] = (QStringLiteral("Tamsel (Win) ") + in.versionText).toStdString();
    j["build"] = in.buildDate.toStdString();
    if (in.computerName) j["computerName"] = in.computerName->toStdString();
    j["port"] = in.port;
    j["t"] = t;
    j["hash"] = HashSha1Hex((in.word + QString::number(t) + in.suffix).toUtf8()).toStdString();
    if (!in.connectedTo.isEmpty()) j["connected_to"] = in.connectedTo.toStdString();
    if (in.camera) {
        nlohmann::ordered_json c;
        c["model"] = in.camera->model.toStdString();
        c["sn"] = in.camera->serial.toStdString();
        c["artist"] = in.camera->artist.toStdString();
        j["camera"] = c;
    }
    // Compact output; invalid UTF-8 is replaced rather than throwing.
    const std::string text = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool AnnounceSchedule::due(qint64 steadyMs, const QString& model) {
    // Whole seconds, truncated. With every_ 5 and the last announcement at 10 s, 15 s is not due
    // but 16 s is, being more than 5.
    const qint64 secs = steadyMs / 1000;
    if (first_ || secs - lastSecs_ > every_ || model != lastModel_) {
        first_ = false;
        lastSecs_ = secs;
        lastModel_ = model;
        return true;
    }
    return false;
}

}  // namespace tamsel::cam
