#include "hub/email/SmtpClient.h"

#include <curl/curl.h>
#include <exception>

namespace tamsel::hub {

namespace {

// The server's replies as they arrive; a reply may span lines ("250-...", then "250 ...").
// The last refusal is kept apart: after one, the session still ends with QUIT and "221".
// Of what was sent only the command's name is kept (the step a silent server stopped at),
// never the rest of a line: AUTH and the lines after it hold the credentials. Every line sent
// or received counts as bytes moved for the transfer's stall limit, which waits from the
// message's last byte to the server's answer to it.
struct Replies {
    CurlTransfer* transfer = nullptr;
    bool messageEnded = false;  // the message's last byte is out, its answer not yet in
    bool messageTaken = false;  // the server answered the message with 2xx
    const std::function<void()>* accepted = nullptr;
    std::exception_ptr acceptedError;  // thrown by accepted, passed on once the transfer is over
    QString current;
    QString last;
    int lastCode = 0;
    QString refusal;
    int refusalCode = 0;
    bool anyReply = false;
    QString command;       // the last command sent ("EHLO", "STARTTLS", "AUTH", "MAIL FROM", ...)
    bool answered = true;  // a whole reply came after the last line sent
};

// The name of the command a line sent begins with, empty for another line (one of AUTH's).
QString commandName(const char* data, size_t size) {
    static const char* const names[][2] = {
        {"EHLO", "EHLO"},    {"HELO", "HELO"}, {"STARTTLS", "STARTTLS"}, {"AUTH", "AUTH"}, {"MAIL", "MAIL FROM"},
        {"RCPT", "RCPT TO"}, {"DATA", "DATA"}, {"QUIT", "QUIT"},         {"RSET", "RSET"}, {"NOOP", "NOOP"}};
    size_t n = 0;
    while (n < size && n < 9 && data[n] != ' ' && data[n] != '\r' && data[n] != '\n') ++n;
    const QByteArray word = QByteArray(data, qsizetype(n)).toUpper();
    for (const auto& name : names)
        if (word == name[0]) return QString::fromLatin1(name[1]);
    return {};
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* r = static_cast<Replies*>(user);
    if (type != CURLINFO_TEXT) r->transfer->noteActivity();
    if (type == CURLINFO_HEADER_OUT) {
        const QString name = commandName(data, size);
        if (name == QLatin1String("QUIT")) {
            // The session's end, also after a silence: no step; its answer has the stall limit.
            if (r->messageEnded) {
                r->messageEnded = false;
                r->transfer->allowLongWait(false);
            }
            return 0;
        }
        if (!name.isEmpty()) r->command = name;
        r->answered = false;
        return 0;
    }
    if (type != CURLINFO_HEADER_IN) return 0;
    QString line = QString::fromUtf8(data, qsizetype(size));
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
    if (!r->current.isEmpty()) r->current += u'\n';
    r->current += line;
    const bool final = line.size() < 4 || line[3] != u'-';
    if (final) {
        r->anyReply = true;
        r->answered = true;
        r->last = r->current;
        r->lastCode = line.left(3).toInt();
        if (r->lastCode >= 400) {
            r->refusal = r->last;
            r->refusalCode = r->lastCode;
        }
        r->current.clear();
        if (r->messageEnded) {
            r->messageEnded = false;  // the answer to the message: back to the stall limit
            r->transfer->allowLongWait(false);
            if (r->lastCode / 100 == 2) {
                r->messageTaken = true;
                try {
                    if (r->accepted && *r->accepted) (*r->accepted)();
                } catch (...) {
                    r->acceptedError = std::current_exception();  // not through libcurl's frames
                }
                r->transfer->noteActivity();  // the time accepted took is not the server's silence
            }
        }
    }
    return 0;
}

// True when the connection to the server was made (whatever came after it).
bool connected(CURL* c) {
    curl_off_t us = 0;
    return curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &us) == CURLE_OK && us > 0;
}

QByteArray angle(const QString& address) { return "<" + address.toUtf8() + ">"; }

// Where a server that was connected to fell silent, as the text after "The server did not
// answer ".
QString silentStep(const Replies& r, bool implicitTls) {
    if (r.command.isEmpty() && !r.anyReply)
        return implicitTls
                   ? QStringLiteral("during the TLS handshake or with its greeting after the connection was made")
                   : QStringLiteral("with its greeting after the connection was made");
    if (r.command.isEmpty()) return QStringLiteral("after its greeting");
    if (!r.answered) return QStringLiteral("the ") + r.command + QStringLiteral(" command");
    if (r.command == QLatin1String("STARTTLS")) return QStringLiteral("during the TLS handshake after STARTTLS");
    if (r.command == QLatin1String("DATA")) return QStringLiteral("after the message was sent");
    return QStringLiteral("after the ") + r.command + QStringLiteral(" command");
}

}  // namespace

bool SmtpResult::transient() const {
    if (failure == Failure::Status) return status >= 400 && status < 500;
    if (failure == Failure::NoAnswer) return true;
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
    case SmtpResult::Failure::None: return {};
    case SmtpResult::Failure::Connect: return QStringLiteral("Unable to connect to server");
    case SmtpResult::Failure::NoAnswer: return QStringLiteral("The server did not answer ") + r.step;
    case SmtpResult::Failure::Login: return QStringLiteral("SMTP login failed - invalid username or password");
    case SmtpResult::Failure::Message: return r.detail;
    case SmtpResult::Failure::Cancelled: return QStringLiteral("Sending was cancelled");
    case SmtpResult::Failure::Status: break;
    }
    return QStringLiteral("SMTP status=") + QString::number(r.status) + QStringLiteral(", ") + r.statusText;
}

SmtpResult sendSmtp(const SmtpAccount& account, const QString& envelopeFrom, const QStringList& recipients,
                    const MessageReader& message, const std::function<void()>& accepted) {
    SmtpResult out;
    auto connectFailure = [&](const QString& detail) {
        out.failure = SmtpResult::Failure::Connect;
        out.detail = detail;
        return out;
    };
    // What the transfer's callbacks write to outlives it: QUIT goes out as it is destroyed.
    Replies replies;
    QString why;
    bool unreadable = false;
    CurlSettings transfer = curlSettings(account.transport);
    transfer.stallCountsEveryByte = true;  // the commands and replies are no body
    CurlTransfer t(transfer);
    if (!t.valid()) return connectFailure(QStringLiteral("unable to start an SMTP session"));
    CURL* c = t.handle();
    replies.transfer = &t;
    replies.accepted = &accepted;

    // Port 465 speaks TLS from the first byte; any other port must switch to TLS (STARTTLS)
    // before anything else is said.
    QString host = account.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    const bool implicitTls = account.port == 465;
    const QByteArray url = ((implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + u':' +
                            QString::number(account.port))
                               .toUtf8();
    t.setUrl(url, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = account.username.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = angle(envelopeFrom);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    QList<QByteArray> rcpt;
    for (const QString& r : recipients) rcpt << angle(r);
    t.setMailRecipients(rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // A message that cannot be read whole aborts the transfer: it never ends, so the server drops it.
    // Its end is read once everything before it is out: then only the final "." is left, and
    // the server's answer may take long.
    t.setReader([&](char* buffer, qint64 size) {
        const qint64 n = message(buffer, size, &why);
        if (n < 0) unreadable = true;
        if (n == 0) {
            replies.messageEnded = true;
            t.allowLongWait(true);
        }
        return n;
    });
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    // A command the server leaves unanswered ends the session within the stall limit (kept by
    // the transfer); libcurl's limit for every answer is the one for the message's end.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(qMax(qMax(1, account.messageReplySeconds), account.transport.stallSeconds)));
    // A Close ends the session up to the message's last byte; a server without the final "."
    // drops what it got.
    if (account.closing) t.setStopCheck([&] { return !replies.messageEnded && account.closing(); });
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // The session ends with QUIT inside the transfer, under its stall limit and its cancel
    // (a connection kept for later would say QUIT as the handle goes, waiting as long as the
    // answer to the message may take, and past any cancel).
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);

    // accepted() runs as the server's answer to the message comes in, before QUIT goes out.
    const CurlResult r = t.perform();
    if (replies.acceptedError) std::rethrow_exception(replies.acceptedError);
    if (replies.messageTaken) return out;  // whatever QUIT brought
    if (r.ok()) {
        if (accepted) accepted();
        return out;
    }
    if (unreadable) {
        out.failure = SmtpResult::Failure::Message;
        out.detail = why;
        return out;
    }
    if (r.cancelled) {
        out.failure = SmtpResult::Failure::Cancelled;
        return out;
    }
    out.detail = r.error;
    out.status = replies.refusalCode ? replies.refusalCode : replies.lastCode;
    out.statusText = replies.refusalCode ? replies.refusal : replies.last;
    if (r.code == CURLE_LOGIN_DENIED) {
        out.failure = SmtpResult::Failure::Login;
    } else if (replies.refusalCode) {
        out.failure = SmtpResult::Failure::Status;  // a command refused (sender, recipient, data)
    } else if (r.code == CURLE_OPERATION_TIMEDOUT && (connected(c) || replies.anyReply || !replies.command.isEmpty())) {
        out.failure = SmtpResult::Failure::NoAnswer;  // connected, then silence
        out.step = silentStep(replies, implicitTls);
        out.unreachable = true;
    } else {
        out.failure = SmtpResult::Failure::Connect;
        out.unreachable = r.unreachable();
    }
    return out;
}

}  // namespace tamsel::hub
