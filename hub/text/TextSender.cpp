#include "hub/text/TextSender.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "hub/sharing/RequestFile.h"
#include "hub/text/MediaUpload.h"
#include "hub/text/TextMessage.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace tamsel::hub {

// A request ends early: logged as "Error sending text to <number>: " + text.
struct TextSender::Failure {
    QString text;
    SendOutcome outcome;
};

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

SendOutcome TextSender::SendRequest(const QString& path, qint64 firstSight, qint64 now) {
    const TextConfig cfg = config();
    TextRequest request;
    try {
        return send(path, firstSight, now, cfg, request);
    } catch (const Failure& f) {
        if (request.number.isEmpty())
            log(QStringLiteral("Send text error: ") + f.text);
        else
            log(QStringLiteral("Error sending text to ") + maskPhoneNumber(request.number) + QStringLiteral(": ") + f.text);
        return f.outcome;
    } catch (...) {
        log(QStringLiteral("ERROR processing text XML file: ") + path);
        return SendOutcome::Failed;
    }
}

SendOutcome TextSender::send(const QString& path, qint64 firstSight, qint64 now, const TextConfig& cfg,
                             TextRequest& r) {
    const auto logFn = [this](const QString& t) { log(t); };

    // A. The request.
    pugi::xml_document doc;
    if (const QString error = loadRequestForSending(doc, path, service_.maxRequestFileBytes, QStringLiteral("text"));
        !error.isEmpty())
        throw Failure{error, SendOutcome::Failed};
    if (QString error = readTextInfo(doc, path, cfg.MmsCountryPrefix, r); !error.isEmpty())
        throw Failure{error, SendOutcome::Failed};
    pugi::xml_node textInfo = doc.document_element().child("text_info");
    const QString folder = QFileInfo(path).absolutePath();

    // C, D. The photo.
    QString photoUrl;
    if (r.attachment == TextRequest::Attachment::Empty) {
        // A photo request that names no file can never be sent: it is finished, not read again and again.
        const QString error = QStringLiteral("<file> tag not found in <attachments>: ") + path;
        status_.write(doc, ensureSendStatus(textInfo), path, QStringLiteral("error: ") + error, h_.now());
        throw Failure{error, SendOutcome::Failed};
    }
    if (r.attachment == TextRequest::Attachment::File) {
        const TextPhoto& p = r.photo;
        // The photo must lie in the request's folder (no "..", no absolute path, no link out).
        const std::optional<QString> full = joinInside(folder, p.fileText);
        if (!full || !isInsideRealPath(folder, *full) || !QFileInfo(*full).isFile())
            throw Failure{QStringLiteral("Attachment '") + p.fileText + QStringLiteral("' not found, XML file: ") + path,
                          SendOutcome::Failed};
        if (p.md5.isEmpty())
            throw Failure{QStringLiteral("Error: MD5 chksum missing for ") + p.fileText + QStringLiteral(" in ") + path,
                          SendOutcome::Failed};
        if (Md5HexOfFile(*full).compare(p.md5, Qt::CaseInsensitive) != 0) {
            const bool late = firstSight < now - 20;
            throw Failure{(late ? QStringLiteral("Abort - ") : QStringLiteral("Retry later - ")) +
                              QStringLiteral("attachment chksum error (") + p.fileText + QStringLiteral(") in ") + path,
                          late ? SendOutcome::Failed : SendOutcome::RetryLater};
        }
        TextPhotoUpload upload;
        upload.fullPath = *full;
        upload.photo = p;
        upload.marginTop = r.marginTop;
        upload.marginLeft = r.marginLeft;
        upload.marginBottom = r.marginBottom;
        upload.marginRight = r.marginRight;
        const TextPhotoUploadResult up = uploadTextPhoto(upload, service_, logFn);
        if (!up.failure.isEmpty())
            throw Failure{up.failure, up.notConnected ? SendOutcome::ServiceUnavailable : SendOutcome::Failed};
        photoUrl = up.photoUrl;
    }

    // E. The message.
    const QString body = composeTextBody(r.message, r.type, r.number, photoUrl, kMaxTextLength);

    // F. The status container, written before anything is sent: a file that cannot take the
    // outcome is not sent (after a restart it would be sent again).
    pugi::xml_node sendStatus = ensureSendStatus(textInfo);
    if (!h_.save(doc, path))
        throw Failure{QStringLiteral("Unable to write to the request file: ") + path, SendOutcome::Failed};
    const QDateTime t = h_.now();

    // G. The messaging service.
    HttpRequest request;
    request.url = service_.messagesUrl(cfg.MmsTwilioAccountSID);
    request.userAgent = GetUserAgent();
    request.contentType = "application/x-www-form-urlencoded";
    request.headers = {"Authorization: " + messagingAuthorization(cfg.MmsTwilioAccountSID,
                                                                  DecryptString(cfg.MmsTwilioAuthToken)),
                       "Cache-Control: no-cache", "Pragma: no-cache"};
    const bool mms = r.type == QLatin1String("2MMS");
    request.body = messagingForm(r.number, cfg.MmsTwilioFrom, body, mms ? photoUrl : QString());
    const HttpResponse reply = httpRequest(request, service_.transport);

    // H. The outcome.
    const QString error = messagingReplyError(reply);
    if (!error.isEmpty()) {
        status_.write(doc, sendStatus, path, QStringLiteral("error: ") + error, t);
        // A service that could not be reached got nothing: the text waits and is tried again.
        throw Failure{error, reply.notConnected ? SendOutcome::ServiceUnavailable : SendOutcome::Failed};
    }
    log(QStringLiteral("Sent text to ") + maskPhoneNumber(r.number) + QStringLiteral(", ") + path);
    status_.write(doc, sendStatus, path, QStringLiteral("sent"), t);
    return SendOutcome::Sent;
}

}  // namespace tamsel::hub
