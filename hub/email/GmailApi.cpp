/*
 * Sends one composed MIME file through the service's REST send call. gmailSend has
 * writeBase64UrlFile stream the file as base64url into a JSON body of the form {"raw":"..."} in a
 * private temporary file. It posts that body with the bearer token through httpRequest, removes
 * the file, and turns the reply into an error text with gmailReplyError. If the body cannot be
 * written or no reply comes, noResponse is set; otherwise status, body and error come from the
 * reply.
 */
#include "hub/email/GmailApi.h"

#include "hub/sharing/PrivateTempFolder.h"

#include <QFile>
#include <QUuid>
#include <nlohmann/json.hpp>

namespace tamsel::hub {

bool writeBase64UrlFile(const QString& source, const QString& target, const QByteArray& prefix,
                        const QByteArray& suffix) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly)) return false;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The body holds the whole message, so only the owner may read or write it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(prefix) != prefix.size()) return false;
    // A full chunk of 786432 bytes encodes to exactly 1048576 characters with no padding, so the
    // pieces join into one continuous text; only the last, shorter chunk can leave a remainder,
    // and its "=" are omitted.
    constexpr qint64 kChunk = 3 * 256 * 1024;  // a multiple of 3: no padding inside
    QByteArray chunk;
    for (;;) {
        chunk = in.read(kChunk);
        if (chunk.isEmpty()) break;
        const QByteArray encoded = chunk.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (out.write(encoded) != encoded.size()) return false;
    }
    // An empty read ends the loop both at the end of the file and on a read error; this check
    // tells the two apart.
    if (in.error() != QFileDevice::NoError) return false;
    return out.write(suffix) == suffix.size() && out.flush();
}

QString gmailReplyError(long status, const QByteArray& body) {
    // Parsing without exceptions: a body that is not JSON yields a discarded value instead of
    // throwing.
    const nlohmann::json j = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    const bool isObject = !j.is_discarded() && j.is_object();
    if (status == 200) {
        if (j.is_discarded()) return QStringLiteral("Error reading response: ") + QString::fromUtf8(body);
        QStringList others;
        if (isObject) {
            const auto labels = j.find("labelIds");
            if (labels != j.end() && labels->is_array())
                for (const auto& l : *labels) {
                    if (!l.is_string()) continue;
                    const QString label = QString::fromStdString(l.get<std::string>());
                    // "SENT" anywhere among the labels means success, even after other labels were
                    // collected.
                    if (label == QLatin1String("SENT")) return {};
                    others << label;
                }
        }
        // For example, {"labelIds":["DRAFT"]} gives "Error sending email: DRAFT"; valid JSON
        // without labels gives the prefix alone.
        return QStringLiteral("Error sending email: ") + others.join(QStringLiteral(", "));
    }
    if (isObject) {
        const auto error = j.find("error");
        if (error != j.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->get<std::string>().empty())
                return QString::fromStdString(message->get<std::string>());
        }
    }
    // The fallback for any other status, e.g. 503 with the body "busy" gives "Status code=503:
    // busy".
    return QStringLiteral("Status code=") + QString::number(status) + QStringLiteral(": ") + QString::fromUtf8(body);
}

GmailSendResult gmailSend(const QString& mimeFile, const QString& token, const GmailSettings& settings) {
    GmailSendResult out;
    const QString folder = PrivateTempFolder();
    const QString jsonFile =
        folder + QStringLiteral("/send-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json");
    // With no private folder the path would become "/send-...", so the request is refused before
    // anything is written.
    if (folder.isEmpty() || !writeBase64UrlFile(mimeFile, jsonFile, "{\"raw\":\"", "\"}")) {
        // Drops a partly written body.
        QFile::remove(jsonFile);
        out.noResponse = true;
        out.transportError = QStringLiteral("unable to write the request");
        out.error = QStringLiteral("Error sending email: ") + out.transportError;
        return out;
    }
    HttpRequest r;
    r.url = settings.sendUrl();
    r.contentType = "application/json";
    r.bodyFile = jsonFile;
    r.bearerToken = token;
    const HttpResponse reply = httpRequest(r, settings.transport);
    // The body is removed before the reply is looked at, so no path after the request leaves it
    // behind.
    QFile::remove(jsonFile);
    if (!reply.received) {
        out.noResponse = true;
        out.transportError = reply.error;
        out.unreachable = reply.unreachable;
        out.error = QStringLiteral("Error sending email: ") + reply.error;
        return out;
    }
    out.status = reply.status;
    out.body = reply.body;
    out.error = gmailReplyError(reply.status, reply.body);
    return out;
}

}  // namespace tamsel::hub
