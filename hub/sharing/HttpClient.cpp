#include "hub/sharing/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tamsel::hub {

namespace {

constexpr qsizetype kMaxReplyBytes = 16 * 1024 * 1024;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Keeps the reason phrase of the last status line ("HTTP/1.1 400 Bad Request").
size_t statusLine(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        QByteArray reason;
        if (parts.size() > 2) reason = line.mid(parts[0].size() + parts[1].size() + 2).trimmed();
        *static_cast<QByteArray*>(user) = reason;
    }
    return n;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<QByteArray*>(user);
    const size_t n = size * count;
    if (body->size() + qsizetype(n) > kMaxReplyBytes) return 0;  // ends the transfer
    body->append(data, qsizetype(n));
    return n;
}

size_t readFile(char* buffer, size_t size, size_t count, void* user) {
    auto* file = static_cast<QFile*>(user);
    const qint64 n = file->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

CURL* newCurlHandle(const HttpSettings& settings) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* c = curl_easy_init();
    if (!c) return nullptr;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMax(1, settings.connectTimeoutSeconds)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(qMax(1, settings.stallSeconds)));
    if (!settings.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.cancel) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(settings.cancel));
    }
    return c;
}

bool isUnreachableResult(int code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

HttpResponse httpRequest(const HttpRequest& request, const HttpSettings& settings) {
    HttpResponse out;
    std::unique_ptr<CURL, CurlDeleter> curl(newCurlHandle(settings));
    if (!curl) {
        out.error = QStringLiteral("unable to start an HTTP request");
        return out;
    }
    CURL* c = curl.get();
    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&](const QByteArray& h) { headers.reset(curl_slist_append(headers.release(), h.constData())); };
    if (!request.contentType.isEmpty()) addHeader("Content-Type: " + request.contentType);
    if (!request.bearerToken.isEmpty()) addHeader("Authorization: Bearer " + request.bearerToken.toUtf8());
    for (const QByteArray& h : request.headers) addHeader(h);
    addHeader("Expect:");  // no 100-continue round trip
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    const QByteArray agent = request.userAgent.toUtf8();
    if (!agent.isEmpty()) curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());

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
            if (!QFileInfo(p.filePath).isFile() || curl_mime_filedata(part, QFile::encodeName(p.filePath).constData()) != CURLE_OK) {
                out.error = QStringLiteral("unable to read ") + p.filePath;
                return out;
            }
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
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(c, CURLOPT_READDATA, &bodyFile);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(bodyFile.size()));
    } else if (request.method == "POST" || !request.body.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, statusLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &out.statusText);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        out.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
        out.unreachable = isUnreachableResult(rc);
        out.notConnected = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                           rc == CURLE_COULDNT_CONNECT;
        long osError = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osError);
        out.errorCode = osError ? int(osError) : int(rc);
        out.body.clear();
        return out;
    }
    out.received = true;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

}  // namespace tamsel::hub
