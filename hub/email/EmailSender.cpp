#include "hub/email/EmailSender.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "common/Tokens.h"
#include "hub/email/GmailAccessToken.h"
#include "hub/email/GmailApi.h"
#include "hub/email/MimeEmail.h"
#include "hub/email/SmtpClient.h"
#include "hub/sharing/AttachmentImages.h"
#include "hub/sharing/RequestFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tamsel::hub {

namespace {

// A peer's text as it may stand in a log line: control characters (line breaks that could
// forge further lines) become "?".
QString printable(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return text;
}

// The attachments of one request as they are sent: each photo may be prepared (shrunk, cut,
// turned) and a movie replaced by a still, into files of the private temporary folder that
// go again with this.
class SentFiles {
public:
    explicit SentFiles(QList<CAttachmentInfo> files) : files_(std::move(files)) {}
    ~SentFiles() { RemovePreparedFiles(files_); }
    SentFiles(const SentFiles&) = delete;
    SentFiles& operator=(const SentFiles&) = delete;

    // Prepares each file in turn; the error of the first whose prepared file could not be saved.
    std::optional<QString> prepare(bool autoRotateJpegs, const LogSink& log) {
        for (CAttachmentInfo& a : files_) {
            QString error;
            if (!PrepareAttachment(a, autoRotateJpegs, log, &error)) return error;
        }
        return std::nullopt;
    }
    const QList<CAttachmentInfo>& files() const { return files_; }

private:
    QList<CAttachmentInfo> files_;
};

// A file of the private temporary folder, removed when this goes.
class TemporaryFile {
public:
    explicit TemporaryFile(QString path) : path_(std::move(path)) {}
    ~TemporaryFile() { QFile::remove(path_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The message could not be written (why): the request waits and is tried again.
SendFailure composingFailed(const QString& why, const QString& path) {
    return {QStringLiteral("Error composing email: ") + why + QStringLiteral(", XML file: ") + path,
            SendOutcome::ServiceUnavailable};
}

// The HTML of the email: non-ASCII characters as references, "[image]" as "{image}", "{to}"
// as the first recipient (as stored).
QString htmlBody(const EmailInfo& info) {
    QString html = HtmlEncodeNonAscii(info.html);
    html.replace(QStringLiteral("[image]"), QStringLiteral("{image}"));
    TokenMap tokens;
    tokens.insert(QStringLiteral("{to}"), info.to.first());
    ExpandTextTokens(tokens, html);
    return html;
}

// The email: the photos the HTML refers to ({image<index>}, {image} for the first, or the
// file's name) inline, the other files attached under their shown names. A file that cannot
// be read ends the request.
OrFailure<MimeEmail> composeEmail(const EmailInfo& info, const QString& sender, const QStringList& recipients,
                                  QList<CAttachmentInfo> files, const QString& path) {
    MimeEmail mail;
    mail.setSubject(info.subject);
    mail.setFrom(sender);
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        if (i < info.to.size())
            mail.addTo(recipients[i]);
        else
            mail.addCc(recipients[i]);
    }
    const auto unreadable = [&path](const CAttachmentInfo& a) {
        return SendFailure{QStringLiteral("Unable to read attachment ") + a.sentPath + QStringLiteral(", XML file: ") +
                           path};
    };
    QString html = htmlBody(info);
    for (CAttachmentInfo& a : files) {
        if (!a.attach || IsMovieFileName(a.sentPath)) continue;
        const QString marker = QStringLiteral("{image%1}").arg(a.index);
        QString cid;
        if (html.contains(marker) || (!a.name.isEmpty() && html.contains(a.name))) {
            cid = mail.addRelatedFile(a.sentPath);
            if (cid.isEmpty()) return unreadable(a);
            html.replace(marker, QStringLiteral("cid:") + cid);
            if (!a.name.isEmpty()) html.replace(a.name, QStringLiteral("cid:") + cid);
            a.inlined = true;
        }
        if (a.index == 1 && html.contains(QStringLiteral("{image}"))) {
            if (cid.isEmpty()) cid = mail.addRelatedFile(a.sentPath);
            if (cid.isEmpty()) return unreadable(a);
            html.replace(QStringLiteral("{image}"), QStringLiteral("cid:") + cid);
            a.inlined = true;
        }
    }
    mail.setHtmlBody(html);
    for (const CAttachmentInfo& a : files)
        if (a.attach && !a.inlined && !mail.addFileAttachment(a.sentPath)) return unreadable(a);
    for (int i = 0; i < 100 && i < mail.attachmentCount(); ++i) {
        const QString name = mail.attachmentFilename(i);
        if (name.isEmpty()) break;
        const QString shown = displayedAttachmentName(name);
        if (shown != name) mail.setAttachmentFilename(i, shown);
    }
    return mail;
}

}  // namespace

// Who the email is from and to.
struct EmailSender::Envelope {
    QString sender;          // empty: the null sender
    QStringList recipients;  // the request's to, then its cc, decrypted
};

// What became of a message handed to the server.
struct EmailSender::Delivery {
    QString error;           // empty: the server has the message
    bool transient = false;  // the server could not be reached, or asked to try later
    QDateTime time;          // of the status entry
};

QString displayedAttachmentName(const QString& fileName) {
    static const QString open = QStringLiteral("{{name{");
    static const QString close = QStringLiteral("}}}_");
    const qsizetype at = fileName.indexOf(open);
    if (at < 0) return fileName;
    const qsizetype end = fileName.indexOf(close, at);
    if (end < 0) return fileName;
    QString shown = fileName.left(end);
    shown.replace(open, QStringLiteral("_"));
    return shown + QStringLiteral(".jpg");
}

EmailSender::EmailSender(Hooks hooks, MailServiceSettings service)
    : ConfiguredSender(QStringLiteral("email"), std::move(hooks), std::move(service)) {}

bool EmailSender::CheckRequest(const QString& path) {
    return firstLook(path, [](const pugi::xml_document&, pugi::xml_node info) {
        const pugi::xml_node status = info.child("send_status");
        return !(status && hasStatusEntry(status, QStringLiteral("sent")));  // sent before: never again
    });
}

SendOutcome EmailSender::SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp& file) {
    return guarded(path, [&] { return send(path, firstSight, now, config(), file); });
}

SendOutcome EmailSender::send(const QString& path, qint64 firstSight, qint64 now, const EmailConfig& cfg,
                              FileStamp& file) {
    pugi::xml_document doc;
    pugi::xml_node emailInfo;
    // Each way the request ends unsent: a refusal's reason is written as its status, then logged.
    const auto ended = [&](const SendFailure& f) {
        recordRefusal(doc, emailInfo, path, file, f);
        log(QStringLiteral("Send email thread error: ") + f.text);
        return f.outcome;
    };

    // The request, and what it asks for.
    if (const std::optional<SendFailure> failure = loadRequest(doc, path, file)) return ended(*failure);
    EmailInfo info;
    if (QString error = readEmailInfo(doc, path, info); !error.isEmpty()) return ended({error});
    emailInfo = doc.document_element().child("email_info");
    const OrFailure<Envelope> envelope = checkEnvelope(info, cfg, path);
    if (!envelope) return ended(envelope.failure());
    OrFailure<QList<CAttachmentInfo>> files = checkAttachments(info.files, path, firstSight, now);
    if (!files) return ended(files.failure());
    const OrFailure<pugi::xml_node> sendStatus = writeStatusContainer(doc, emailInfo, path, file);
    if (!sendStatus) return ended(sendStatus.failure());

    // The email: its photos prepared, the account's sign-in for a Gmail host, the message.
    SentFiles attachments(std::move(*files));
    if (const std::optional<QString> error =
            attachments.prepare(cfg.emailAutoRotateJpegs, [this](const QString& t) { log(t); }))
        return ended({*error + QStringLiteral(", XML file: ") + path, SendOutcome::ServiceUnavailable});
    const bool gmail = IsGmailHost(cfg.emailServer);
    const QString token = gmail ? gmailAccessToken() : QString();
    const OrFailure<MimeEmail> mail =
        composeEmail(info, envelope->sender, envelope->recipients, attachments.files(), path);
    if (!mail) return ended(mail.failure());

    // Off it goes. "sent" is written as soon as the server has the message: by SMTP before the
    // session's QUIT, which a slow server may take long to answer (a hub killed in that time
    // must not send the email again when it starts).
    bool recorded = false;
    const auto recordSent = [&](const QDateTime& t) {
        recorded = true;
        log(QStringLiteral("Sent email to ") + info.to.join(QStringLiteral(", ")) + QStringLiteral(", path: ") + path);
        status_.write(doc, *sendStatus, path, file, QStringLiteral("sent"), t);
    };
    const OrFailure<Delivery> delivery = deliver(*mail, *envelope, cfg, token, path, recordSent);
    if (!delivery) return ended(delivery.failure());

    // The outcome, in the request file.
    if (delivery->error.isEmpty()) {
        if (!recorded) recordSent(delivery->time);
        return SendOutcome::Sent;
    }
    status_.write(doc, *sendStatus, path, file, QStringLiteral("error: ") + delivery->error, delivery->time);
    return ended({delivery->error, delivery->transient ? SendOutcome::ServiceUnavailable : SendOutcome::Failed});
}

// Refused: too many recipients, an address that is none (it could carry SMTP commands).
OrFailure<EmailSender::Envelope> EmailSender::checkEnvelope(const EmailInfo& info, const EmailConfig& cfg,
                                                            const QString& path) const {
    const QStringList stored = info.to + info.cc;
    if (stored.size() > service_.maxRecipients)
        return refusal(QStringLiteral("Too many recipients (%1) in ").arg(stored.size()) + path);
    Envelope envelope;
    for (const QString& value : stored) {
        const QString address = DecryptIfEncrypted(value);
        if (!isEnvelopeAddress(address))
            return refusal(QStringLiteral("Invalid email address '") + printable(value) + QStringLiteral("' in ") +
                           path);
        envelope.recipients << address;
    }
    // The account's own address unless the operator lets requests choose the sender.
    envelope.sender = service_.alwaysFromAccount || !info.from ? cfg.emailFromAddr : *info.from;
    if (!envelope.sender.isEmpty() && !isEnvelopeAddress(envelope.sender))
        return refusal(QStringLiteral("Invalid sender address '") + printable(envelope.sender) +
                       QStringLiteral("' in ") + path);
    return envelope;
}

// Every file must lie in the request's folder (refused otherwise), be there and be whole.
OrFailure<QList<CAttachmentInfo>> EmailSender::checkAttachments(const QList<RequestFileEntry>& files,
                                                                const QString& path, qint64 firstSight,
                                                                qint64 now) const {
    if (files.size() > service_.maxAttachments)
        return refusal(QStringLiteral("Too many attachments (%1) in ").arg(files.size()) + path);
    const QString folder = QFileInfo(path).absolutePath();
    QList<CAttachmentInfo> checked;
    for (const RequestFileEntry& file : files) {
        const std::optional<QString> source = joinInside(folder, file.text);
        if (!source || !isInsideRealPath(folder, *source))
            return refusal(QStringLiteral("Attachment '") + file.text +
                           QStringLiteral("' lies outside the request's folder, XML file: ") + path);
        if (!QFileInfo(*source).isFile())
            return SendFailure{QStringLiteral("Attachment '") + file.text + QStringLiteral("' not found, XML file: ") +
                               path};
        if (!file.md5.isEmpty() && Md5HexOfFile(*source).compare(file.md5, Qt::CaseInsensitive) != 0)
            return digestMismatch(*source, path, firstSight, now);
        CAttachmentInfo a = file.info;
        a.sourcePath = *source;
        a.sentPath = a.sourcePath;
        checked << a;
    }
    return checked;
}

// The account's access token for the REST send call; empty (and logged) when not signed in.
QString EmailSender::gmailAccessToken() const {
    const QString token = GmailToken()->GetAccessToken(false);
    if (token.isEmpty()) log(QStringLiteral("GMail account has not been authenticated"));
    return token;
}

// accepted(time of the status entry) runs as soon as an SMTP server has the message.
OrFailure<EmailSender::Delivery> EmailSender::deliver(const MimeEmail& mail, const Envelope& envelope,
                                                      const EmailConfig& cfg, const QString& token, const QString& path,
                                                      const std::function<void(const QDateTime&)>& accepted) const {
    const MailAccount account{cfg.emailServer, cfg.emailPort, cfg.emailUsername, DecryptString(cfg.emailPassword)};
    Delivery d;
    d.time = h_.now();
    const MailDelivery r = deliverMail(
        mail, account, envelope.sender, envelope.recipients, token, service_, [&] { accepted(d.time); }, h_.closing);
    // A message that could not be written whole was not sent: nothing to write back.
    if (r.unwritten) return composingFailed(r.error, path);
    // Nor was one the hub's Close stopped short: the request is sent at the next start.
    if (r.cancelled)
        return SendFailure{QStringLiteral("The hub closed before the email went out, XML file: ") + path,
                           SendOutcome::Stopped};
    d.error = r.error;
    d.transient = r.transient;
    if (IsGmailHost(cfg.emailServer)) {
        if (!d.error.isEmpty()) log(d.error);
    } else if (!r.detail.isEmpty()) {
        log(QStringLiteral("Email server ") + cfg.emailServer + QStringLiteral(": ") + r.detail);
    }
    return d;
}

MailDelivery deliverMail(const MimeEmail& mail, const MailAccount& account, const QString& sender,
                         const QStringList& recipients, const QString& gmailToken, const MailServiceSettings& service,
                         const std::function<void()>& accepted, const std::function<bool()>& closing) {
    MailDelivery d;
    if (IsGmailHost(account.host)) {
        // The REST send call takes the message from a file.
        const QString folder = PrivateTempFolder();
        if (folder.isEmpty()) {
            d.unwritten = true;
            d.error = QStringLiteral("unable to make a private temporary folder in ") + QDir::tempPath();
            return d;
        }
        const TemporaryFile mimeFile(folder + QStringLiteral("/mail-") + QUuid::createUuid().toString(QUuid::Id128) +
                                     QStringLiteral(".eml"));
        if (!mail.writeMime(mimeFile.path(), &d.error)) {
            d.unwritten = true;
            return d;
        }
        const GmailSendResult r = gmailSend(mimeFile.path(), gmailToken, service.gmail);
        d.error = r.error;
        d.transient = r.unreachable;
        d.noResponse = r.noResponse;
        d.detail = r.transportError;
        d.status = r.status;
        d.body = r.body;
        return d;
    }
    MimeStream message(mail);
    message.start();
    SmtpAccount smtp;
    smtp.host = account.host;
    smtp.port = account.port;
    smtp.username = account.username;
    smtp.password = account.password;
    smtp.transport = service.transport;
    smtp.messageReplySeconds = service.messageReplySeconds;
    smtp.closing = closing;
    const SmtpResult r = sendSmtp(
        smtp, sender, recipients,
        [&message](char* buffer, qint64 size, QString* why) {
            const qint64 n = message.read(buffer, size);
            if (n < 0) *why = message.error();
            return n;
        },
        accepted);
    if (r.failure == SmtpResult::Failure::Message) {
        d.unwritten = true;
        d.error = r.detail;
        return d;
    }
    d.cancelled = r.failure == SmtpResult::Failure::Cancelled;
    d.error = smtpErrorText(r);
    d.transient = r.transient();
    if (r.failure == SmtpResult::Failure::Connect || r.failure == SmtpResult::Failure::NoAnswer) d.detail = r.detail;
    return d;
}

}  // namespace tamsel::hub
