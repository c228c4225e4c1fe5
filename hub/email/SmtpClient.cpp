#include "hub/email/SmtpClient.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>

namespace tamsel::hub {

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The server's replies as they arrive; a reply may span lines ("250-...", then "250 ...").
// The last refusal is kept apart: after one, the session still ends with QUIT and "221".
struct Replies {
    QString current;
    QString last;
    int lastCode = 0;
    QString refusal;
    int refusalCode = 0;
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type != CURLINFO_HEADER_IN) return 0;  // never what we sent: it holds the credentials
    auto* r = static_cast<Replies*>(user);
    QString line = QString::fromUtf8(data, qsizetype(size));
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
    if (!r->current.isEmpty()) r->current += u'\n';
    r->current += line;
    const bool final = line.size() < 4 || line[3] != u'-';
    if (final) {
        r->last = r->current;
        r->lastCode = line.left(3).toInt();
        if (r->lastCode >= 400) {
            r->refusal = r->last;
            r->refusalCode = r->lastCode;
        }
        r->current.clear();
    }
    return 0;
}

struct Source {
    const MessageReader* read;
    QString why;
    bool failed = false;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<Source*>(user);
    const qint64 n = (*source->read)(buffer, qint64(size * count), &source->why);
    if (n < 0) {
        source->failed = true;
        return CURL_READFUNC_ABORT;  // the message never ends, so the server drops it
    }
    return size_t(n);
}

QByteArray angle(const QString& address) {
    return "<" + address.toUtf8() + ">";
}

}  // namespace

bool SmtpResult::transient() const {
    if (failure == Failure::Status) return status >= 400 && status < 500;
    return failure == Failure::Connect && unreachable;
}

bool isEnvelopeAddress(const QString& address) {
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0 || at == address.size() - 1) return false;
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'<' || c == u'>' || c.isSpace()) return false;
    return true;
}

QString smtpErrorText(const SmtpResult& r) {
    switch (r.failure) {
    case SmtpResult::Failure::None:
        return {};
    case SmtpResult::Failure::Connect:
        return QStringLiteral("Unable to connect to server");
    case SmtpResult::Failure::Login:
        return QStringLiteral("SMTP login failed - invalid username or password");
    case SmtpResult::Failure::Message:
        return r.detail;
    case SmtpResult::Failure::Status:
        break;
    }
    return QStringLiteral("SMTP status=") + QString::number(r.status) + QStringLiteral(", ") + r.statusText;
}

SmtpResult sendSmtp(const SmtpAccount& account, const QString& envelopeFrom, const QStringList& recipients,
                    const QString& mimeFile) {
    QFile file(mimeFile);
    if (!file.open(QIODevice::ReadOnly)) {
        SmtpResult out;
        out.failure = SmtpResult::Failure::Message;
        out.detail = QStringLiteral("unable to read ") + mimeFile;
        return out;
    }
    const MessageReader read = [&file](char* buffer, qint64 size, QString* why) {
        const qint64 n = file.read(buffer, size);
        if (n < 0) *why = file.errorString();
        return n;
    };
    return sendSmtp(account, envelopeFrom, recipients, read);
}

SmtpResult sendSmtp(const SmtpAccount& account, const QString& envelopeFrom, const QStringList& recipients,
                    const MessageReader& message, const std::function<void()>& accepted) {
    SmtpResult out;
    auto connectFailure = [&](const QString& detail) {
        out.failure = SmtpResult::Failure::Connect;
        out.detail = detail;
        return out;
    };
    std::unique_ptr<CURL, CurlDeleter> curl(newCurlHandle(account.transport));
    if (!curl) return connectFailure(QStringLiteral("unable to start an SMTP session"));
    CURL* c = curl.get();

    // Port 465 speaks TLS from the first byte; any other port must switch to TLS (STARTTLS)
    // before anything else is said.
    QString host = account.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    const bool implicitTls = account.port == 465;
    const QByteArray url = ((implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + u':' +
                            QString::number(account.port))
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = account.username.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = angle(envelopeFrom);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QString& r : recipients) rcpt.reset(curl_slist_append(rcpt.release(), angle(r).constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    Source source{&message, {}, false};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    Replies replies;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    // The transfer ends with the server's answer to the message; the connection stays in the
    // handle's cache, and QUIT goes out when the handle is cleaned up, after accepted() ran.
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) {
        if (accepted) accepted();
        return out;
    }
    if (source.failed) {
        out.failure = SmtpResult::Failure::Message;
        out.detail = source.why;
        return out;
    }
    out.detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    out.status = replies.refusalCode ? replies.refusalCode : replies.lastCode;
    out.statusText = replies.refusalCode ? replies.refusal : replies.last;
    if (rc == CURLE_LOGIN_DENIED) {
        out.failure = SmtpResult::Failure::Login;
    } else if (replies.refusalCode) {
        out.failure = SmtpResult::Failure::Status;  // a command refused (sender, recipient, data)
    } else {
        out.failure = SmtpResult::Failure::Connect;
        out.unreachable = isUnreachableResult(rc);
    }
    return out;
}

}  // namespace tamsel::hub
