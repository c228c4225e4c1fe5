#include "hub/text/TextSender.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "hub/sharing/RequestFile.h"
#include "hub/text/MediaUpload.h"
#include "hub/text/TextMessage.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace tamsel::hub {

namespace {

// The photo of a request, in its folder (no "..", no absolute path, no link out), whole.
OrFailure<QString> checkedPhoto(const TextPhoto& p, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const std::optional<QString> full = joinInside(folder, p.fileText);
    if (!full || !isInsideRealPath(folder, *full) || !QFileInfo(*full).isFile())
        return SendFailure{QStringLiteral("Attachment '") + p.fileText + QStringLiteral("' not found, XML file: ") +
                           path};
    if (p.md5.isEmpty())
        return SendFailure{QStringLiteral("Error: MD5 chksum missing for ") + p.fileText + QStringLiteral(" in ") +
                           path};
    return *full;
}

// The messaging service's request for one message (with the photo's address for an MMS).
HttpRequest messageRequest(const TextConfig& cfg, const TextServiceSettings& service, const TextRequest& r,
                           const QString& body, const QString& photoUrl) {
    HttpRequest request;
    request.url = service.messagesUrl(cfg.MmsTwilioAccountSID);
    request.userAgent = GetUserAgent();
    request.contentType = "application/x-www-form-urlencoded";
    request.headers = {
        "Authorization: " + messagingAuthorization(cfg.MmsTwilioAccountSID, DecryptString(cfg.MmsTwilioAuthToken)),
        "Cache-Control: no-cache", "Pragma: no-cache"};
    const bool mms = r.type == QLatin1String("2MMS");
    request.body = messagingForm(r.number, cfg.MmsTwilioFrom, body, mms ? photoUrl : QString());
    return request;
}

}  // namespace

TextSender::TextSender(Hooks hooks, TextServiceSettings service)
    : ConfiguredSender(QStringLiteral("text"), std::move(hooks), std::move(service)) {}

bool TextSender::CheckRequest(const QString& path) {
    return firstLook(path, [](const pugi::xml_document& doc, pugi::xml_node info) {
        pugi::xml_node status = info.child("send_status");
        if (!status) status = doc.document_element().child("send_status");
        if (!status) return true;
        // Five runs of the hub that tried it are enough (the retries of one run share one
        // entry); a sent (or queued) text is never sent again.
        return statusEntryCount(status) < 5 && !hasStatusEntry(status, QStringLiteral("sent")) &&
               !hasStatusEntry(status, QStringLiteral("queued"));
    });
}

SendOutcome TextSender::SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp& file) {
    return guarded(path, [&] { return send(path, firstSight, now, config(), file); });
}

SendOutcome TextSender::send(const QString& path, qint64 firstSight, qint64 now, const TextConfig& cfg,
                             FileStamp& file) {
    pugi::xml_document doc;
    pugi::xml_node textInfo;
    TextRequest r;
    // Each way the request ends unsent: a refusal's reason is written as its status, then logged
    // with the number once it is known.
    const auto ended = [&](const SendFailure& f) {
        recordRefusal(doc, textInfo, path, file, f);
        if (r.number.isEmpty())
            log(QStringLiteral("Send text error: ") + f.text);
        else
            log(QStringLiteral("Error sending text to ") + maskPhoneNumber(r.number) + QStringLiteral(": ") + f.text);
        return f.outcome;
    };

    // The request, its photo (on the media upload server) and the message.
    if (const std::optional<SendFailure> failure = loadRequest(doc, path, file)) return ended(*failure);
    if (QString error = readTextInfo(doc, path, cfg.MmsCountryPrefix, r); !error.isEmpty()) return ended({error});
    textInfo = doc.document_element().child("text_info");
    const OrFailure<QString> url = photoUrl(r, path, firstSight, now);
    if (!url) return ended(url.failure());
    const QString body = composeTextBody(r.message, r.type, r.number, *url, kMaxTextLength);
    const OrFailure<pugi::xml_node> sendStatus = writeStatusContainer(doc, textInfo, path, file);
    if (!sendStatus) return ended(sendStatus.failure());

    // The messaging service.
    const QDateTime t = h_.now();
    const HttpResponse reply = httpRequest(messageRequest(cfg, service_, r, body, *url), service_.transport);

    // The outcome.
    if (const QString error = messagingReplyError(reply); !error.isEmpty()) {
        status_.write(doc, *sendStatus, path, file, QStringLiteral("error: ") + error, t);
        // A service that could not be reached got nothing: the text waits and is tried again.
        return ended({error, reply.notConnected ? SendOutcome::ServiceUnavailable : SendOutcome::Failed});
    }
    log(QStringLiteral("Sent text to ") + maskPhoneNumber(r.number) + QStringLiteral(", ") + path);
    status_.write(doc, *sendStatus, path, file, QStringLiteral("sent"), t);
    return SendOutcome::Sent;
}

// The address of the request's photo once it is on the media upload server; empty for a
// text without one. A photo request that names no file can never be sent: it is refused, so
// it is finished, not read again and again.
OrFailure<QString> TextSender::photoUrl(const TextRequest& r, const QString& path, qint64 firstSight,
                                        qint64 now) const {
    if (r.attachment == TextRequest::Attachment::Empty)
        return refusal(QStringLiteral("<file> tag not found in <attachments>: ") + path);
    if (r.attachment != TextRequest::Attachment::File) return QString();
    const OrFailure<QString> full = checkedPhoto(r.photo, path);
    if (!full) return full.failure();
    if (Md5HexOfFile(*full).compare(r.photo.md5, Qt::CaseInsensitive) != 0)
        return digestMismatch(r.photo.fileText, path, firstSight, now);
    TextPhotoUpload upload;
    upload.fullPath = *full;
    upload.photo = r.photo;
    upload.marginTop = r.marginTop;
    upload.marginLeft = r.marginLeft;
    upload.marginBottom = r.marginBottom;
    upload.marginRight = r.marginRight;
    const TextPhotoUploadResult up = uploadTextPhoto(upload, service_, [this](const QString& t) { log(t); });
    if (!up.failure.isEmpty())
        return SendFailure{up.failure, up.notConnected ? SendOutcome::ServiceUnavailable : SendOutcome::Failed};
    return up.photoUrl;
}

}  // namespace tamsel::hub
