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

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tamsel::hub {

// A request ends early: the text is logged as "Send email thread error: " + text.
struct EmailSender::Failure {
    QString text;
    SendOutcome outcome;
};

namespace {

// A peer's text as it may stand in a log line: control characters (line breaks that could
// forge further lines) become "?".
QString printable(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return text;
}

}  // namespace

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

SendOutcome EmailSender::SendRequest(const QString& path, qint64 firstSight, qint64 now) {
    const EmailConfig cfg = config();
    QList<CAttachmentInfo> attachments;
    QString mimeFile;
    SendOutcome outcome = SendOutcome::Failed;
    try {
        outcome = send(path, firstSight, now, cfg, attachments, mimeFile);
    } catch (const Failure& f) {
        log(QStringLiteral("Send email thread error: ") + f.text);
        outcome = f.outcome;
    } catch (...) {
        log(QStringLiteral("ERROR processing email XML file: ") + path);
        outcome = SendOutcome::Failed;
    }
    RemovePreparedFiles(attachments);
    if (!mimeFile.isEmpty()) QFile::remove(mimeFile);
    return outcome;
}

SendOutcome EmailSender::send(const QString& path, qint64 firstSight, qint64 now, const EmailConfig& cfg,
                              QList<CAttachmentInfo>& attachments, QString& mimeFile) {
    const auto logFn = [this](const QString& t) { log(t); };

    // 1-8. The request.
    pugi::xml_document doc;
    if (const QString error = loadRequestForSending(doc, path, service_.maxRequestFileBytes, QStringLiteral("email"));
        !error.isEmpty())
        throw Failure{error, SendOutcome::Failed};
    EmailInfo info;
    if (QString error = readEmailInfo(doc, path, info); !error.isEmpty()) throw Failure{error, SendOutcome::Failed};
    pugi::xml_node emailInfo = doc.document_element().child("email_info");
    const QString folder = QFileInfo(path).absolutePath();

    // A request the hub will not send as written gets its reason as its status.
    auto refuse = [&](const QString& text) {
        status_.write(doc, ensureSendStatus(emailInfo), path, QStringLiteral("error: ") + text, h_.now());
        return Failure{text, SendOutcome::Failed};
    };

    const QStringList stored = info.to + info.cc;
    if (stored.size() > service_.maxRecipients)
        throw refuse(QStringLiteral("Too many recipients (%1) in ").arg(stored.size()) + path);
    QStringList recipients;
    for (const QString& value : stored) {
        const QString address = DecryptIfEncrypted(value);
        if (!isEnvelopeAddress(address))
            throw refuse(QStringLiteral("Invalid email address '") + printable(value) + QStringLiteral("' in ") + path);
        recipients << address;
    }
    // The account's own address unless the operator lets requests choose the sender.
    const QString sender = service_.alwaysFromAccount || !info.from ? cfg.emailFromAddr : *info.from;
    if (!sender.isEmpty() && !isEnvelopeAddress(sender))
        throw refuse(QStringLiteral("Invalid sender address '") + printable(sender) + QStringLiteral("' in ") + path);
    if (info.files.size() > service_.maxAttachments)
        throw refuse(QStringLiteral("Too many attachments (%1) in ").arg(info.files.size()) + path);

    // 9. Every file must lie in the request's folder, be there and be whole.
    for (const RequestFileEntry& file : info.files) {
        const std::optional<QString> source = joinInside(folder, file.text);
        if (!source || !isInsideRealPath(folder, *source))
            throw refuse(QStringLiteral("Attachment '") + file.text +
                         QStringLiteral("' lies outside the request's folder, XML file: ") + path);
        if (!QFileInfo(*source).isFile())
            throw Failure{QStringLiteral("Attachment '") + file.text + QStringLiteral("' not found, XML file: ") + path,
                          SendOutcome::Failed};
        if (!file.md5.isEmpty() && Md5HexOfFile(*source).compare(file.md5, Qt::CaseInsensitive) != 0) {
            const bool late = firstSight < now - 20;
            throw Failure{(late ? QStringLiteral("Abort - ") : QStringLiteral("Retry later - ")) +
                              QStringLiteral("attachment chksum error (") + *source + QStringLiteral(") in ") + path,
                          late ? SendOutcome::Failed : SendOutcome::RetryLater};
        }
        CAttachmentInfo a = file.info;
        a.sourcePath = *source;
        a.sentPath = a.sourcePath;
        attachments << a;
    }

    // 10. The status container, written before anything is sent: a file that cannot take the
    // outcome is not sent (after a restart it would be sent again).
    pugi::xml_node sendStatus = ensureSendStatus(emailInfo);
    if (!h_.save(doc, path))
        throw Failure{QStringLiteral("Unable to write to the request file: ") + path, SendOutcome::Failed};

    // 11. Images.
    for (CAttachmentInfo& a : attachments) {
        QString error;
        if (!PrepareAttachment(a, cfg.emailAutoRotateJpegs, logFn, &error))
            throw Failure{error + QStringLiteral(", XML file: ") + path, SendOutcome::ServiceUnavailable};
    }

    // 12. The account.
    const bool gmail = IsGmailHost(cfg.emailServer);
    QString token;
    if (gmail) {
        token = GmailToken()->GetAccessToken(false);
        if (token.isEmpty()) log(QStringLiteral("GMail account has not been authenticated"));
    }

    // 13-18. The email.
    MimeEmail mail;
    mail.setSubject(info.subject);
    mail.setFrom(sender);
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        if (i < info.to.size())
            mail.addTo(recipients[i]);
        else
            mail.addCc(recipients[i]);
    }
    QString html = HtmlEncodeNonAscii(info.html);
    html.replace(QStringLiteral("[image]"), QStringLiteral("{image}"));
    TokenMap tokens;
    tokens.insert(QStringLiteral("{to}"), info.to.first());
    ExpandTextTokens(tokens, html);

    auto related = [&](const CAttachmentInfo& a) {
        const QString cid = mail.addRelatedFile(a.sentPath);
        if (cid.isEmpty())
            throw Failure{QStringLiteral("Unable to read attachment ") + a.sentPath + QStringLiteral(", XML file: ") + path,
                          SendOutcome::Failed};
        return cid;
    };
    for (CAttachmentInfo& a : attachments) {
        if (!a.attach || IsMovieFileName(a.sentPath)) continue;
        const QString marker = QStringLiteral("{image%1}").arg(a.index);
        QString cid;
        if (html.contains(marker) || (!a.name.isEmpty() && html.contains(a.name))) {
            cid = related(a);
            html.replace(marker, QStringLiteral("cid:") + cid);
            if (!a.name.isEmpty()) html.replace(a.name, QStringLiteral("cid:") + cid);
            a.inlined = true;
        }
        if (a.index == 1 && html.contains(QStringLiteral("{image}"))) {
            if (cid.isEmpty()) cid = related(a);
            html.replace(QStringLiteral("{image}"), QStringLiteral("cid:") + cid);
            a.inlined = true;
        }
    }
    mail.setHtmlBody(html);
    for (const CAttachmentInfo& a : attachments)
        if (a.attach && !a.inlined && !mail.addFileAttachment(a.sentPath))
            throw Failure{QStringLiteral("Unable to read attachment ") + a.sentPath + QStringLiteral(", XML file: ") + path,
                          SendOutcome::Failed};
    for (int i = 0; i < 100 && i < mail.attachmentCount(); ++i) {
        const QString name = mail.attachmentFilename(i);
        if (name.isEmpty()) break;
        const QString shown = displayedAttachmentName(name);
        if (shown != name) mail.setAttachmentFilename(i, shown);
    }
    // 19-20. Off it goes: by SMTP the message is written while it is sent; the REST call takes
    // it from a file. "sent" is written as soon as the server has the message: by SMTP before
    // the session's QUIT, which a slow server may take long to answer (a hub killed in that
    // time must not send the email again when it starts).
    QString error;
    bool transient = false;
    QDateTime t;
    bool recorded = false;
    auto recordSent = [&] {
        recorded = true;
        log(QStringLiteral("Sent email to ") + info.to.join(QStringLiteral(", ")) + QStringLiteral(", path: ") + path);
        status_.write(doc, sendStatus, path, QStringLiteral("sent"), t);
    };
    if (gmail) {
        mimeFile = PrivateTempFolder() + QStringLiteral("/mail-") + QUuid::createUuid().toString(QUuid::Id128) +
                   QStringLiteral(".eml");
        if (QString why; !mail.writeMime(mimeFile, &why))
            throw Failure{QStringLiteral("Error composing email: ") + why + QStringLiteral(", XML file: ") + path,
                          SendOutcome::ServiceUnavailable};
        t = h_.now();
        const GmailSendResult r = gmailSend(mimeFile, token, service_.gmail);
        error = r.error;
        transient = r.unreachable;
        if (!error.isEmpty()) log(error);
    } else {
        MimeStream message(mail);
        if (QString why; !message.start(&why))
            throw Failure{QStringLiteral("Error composing email: ") + why + QStringLiteral(", XML file: ") + path,
                          SendOutcome::ServiceUnavailable};
        SmtpAccount account;
        account.host = cfg.emailServer;
        account.port = cfg.emailPort;
        account.username = cfg.emailUsername;
        account.password = DecryptString(cfg.emailPassword);
        account.transport = service_.transport;
        t = h_.now();
        const SmtpResult r = sendSmtp(
            account, sender, recipients,
            [&message](char* buffer, qint64 size, QString* why) {
                const qint64 n = message.read(buffer, size);
                if (n < 0) *why = message.error();
                return n;
            },
            recordSent);
        // A message that could not be written whole was not sent: nothing to write back.
        if (r.failure == SmtpResult::Failure::Message)
            throw Failure{QStringLiteral("Error composing email: ") + r.detail + QStringLiteral(", XML file: ") + path,
                          SendOutcome::ServiceUnavailable};
        error = smtpErrorText(r);
        transient = r.transient();
        if (r.failure == SmtpResult::Failure::Connect && !r.detail.isEmpty())
            log(QStringLiteral("Email server ") + cfg.emailServer + QStringLiteral(": ") + r.detail);
    }

    // 21-22. The outcome, in the request file.
    if (error.isEmpty()) {
        if (!recorded) recordSent();
        return SendOutcome::Sent;
    }
    status_.write(doc, sendStatus, path, QStringLiteral("error: ") + error, t);
    throw Failure{error, transient ? SendOutcome::ServiceUnavailable : SendOutcome::Failed};
}

}  // namespace tamsel::hub
