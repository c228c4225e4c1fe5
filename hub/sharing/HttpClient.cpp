/*
 * Sends one HTTPS request through a CurlTransfer and gathers its status, reason phrase and body
 * into an HttpResponse. The body comes from one source, picked in this order: multipart form
 * parts, a streamed file, or the in-memory body. A header callback keeps the reason phrase. Setup
 * failures return with only error set; transfer failures also set unreachable, notConnected and
 * errorCode.
 */
#include "hub/sharing/HttpClient.h"

#include <curl/curl.h>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <memory>

namespace tamsel::hub {

namespace {

constexpr qsizetype kMaxReplyBytes = 16 * 1024 * 1024;

// Frees the multipart body when httpRequest returns, after perform is done with it.
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Keeps the reason phrase of the last status line ("HTTP/1.1 400 Bad Request").
size_t statusLine(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // Only status lines change the reason, so after a redirect or interim reply the last one wins.
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        QByteArray reason;
        // For "HTTP/1.1 400 Bad Request", the skipped prefix is 8 + 3 + 2 = 13 characters, leaving
        // "Bad Request". "HTTP/2 200" has two parts, so the reason is empty.
        if (parts.size() > 2) reason = line.mid(parts[0].size() + parts[1].size() + 2).trimmed();
        *static_cast<QByteArray*>(user) = reason;
    }
    // Returning the full count accepts the line; libcurl treats any other count as an error.
    return n;
}

}  // namespace

CurlSettings curlSettings(const HttpSettings& settings) {
    CurlSettings s;
    s.caFile = settings.caFile;
    // Zero or negative values become 1: a timeout of 0 gives 1 second.
    s.connectTimeoutSeconds = qMax(1, settings.connectTimeoutSeconds);
    s.stallSeconds = qMax(1, settings.stallSeconds);
    s.cancel = settings.cancel;
    return s;
}

HttpResponse httpRequest(const HttpRequest& request, const HttpSettings& settings) {
    HttpResponse out;
    CurlTransfer t(curlSettings(settings));
    if (!t.valid()) {
        out.error = QStringLiteral("unable to start an HTTP request");
        return out;
    }
    CURL* c = t.handle();
    t.setUrl(request.url.toUtf8(), "https");
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());

    QList<QByteArray> headers;
    if (!request.contentType.isEmpty()) headers << "Content-Type: " + request.contentType;
    if (!request.bearerToken.isEmpty()) headers << "Authorization: Bearer " + request.bearerToken.toUtf8();
    headers << request.headers;
    headers << "Expect:";  // no 100-continue round trip
    t.setHeaders(headers);
    t.setUserAgent(request.userAgent.toUtf8());

    // Declared outside the branches so the file stays open while perform() reads it through the
    // lambda, which captures it by reference.
    QFile bodyFile;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (!request.form.isEmpty()) {
        mime.reset(curl_mime_init(c));
        const QMimeDatabase types;
        for (const HttpFormPart& p : request.form) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.name.constData());
            if (p.filePath.isEmpty()) {
                curl_mime_data(part, p.value.constData(), size_t(p.value.size()));
                continue;
            }
            // A path that is not a regular file ends the request before anything is sent.
            if (!QFileInfo(p.filePath).isFile() ||
                curl_mime_filedata(part, QFile::encodeName(p.filePath).constData()) != CURLE_OK) {
                out.error = QStringLiteral("unable to read ") + p.filePath;
                return out;
            }
            // The content type comes from the file name's extension only.
            const QByteArray type = types.mimeTypeForFile(p.filePath, QMimeDatabase::MatchExtension).name().toUtf8();
            curl_mime_type(part, type.constData());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else if (!request.bodyFile.isEmpty()) {
        bodyFile.setFileName(request.bodyFile);
        if (!bodyFile.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("unable to read ") + request.bodyFile;
            return out;
        }
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());
        t.setReader([&bodyFile](char* buffer, qint64 size) { return bodyFile.read(buffer, size); });
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(bodyFile.size()));
    } else if (request.method == "POST" || !request.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    t.collectBody(&out.body, kMaxReplyBytes);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, statusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &out.statusText);

    const CurlResult r = t.perform();
    if (!r.ok()) {
        out.error = r.error;
        out.unreachable = r.unreachable();
        out.notConnected = r.notConnected();
        // The system's error number is preferred over the transfer's result code.
        out.errorCode = r.osError ? int(r.osError) : r.code;
        // A failed transfer leaves no partial body behind.
        out.body.clear();
        return out;
    }
    // Any reply counts, including error statuses; callers check status.
    out.received = true;
    out.status = t.responseCode();
    return out;
}

}  // namespace tamsel::hub
