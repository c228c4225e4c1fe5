// The email sender: turns each due email request into one HTML email with its photos inline
// and its other files attached, sends it by SMTP or, for a Gmail host, through the mail
// service's REST send call, and writes the outcome back into the request file.
//
// Runs on the sending thread (SendingThread, hub/sharing), one request at a time. The window
// pushes the account settings with setConfig() whenever they change; each request works on a
// copy taken when it starts.
#pragma once

#include "hub/email/MailServiceSettings.h"
#include "hub/sharing/AttachmentImages.h"
#include "hub/sharing/ConfiguredSender.h"

#include <QString>
#include <functional>

namespace tamsel::hub {

class MimeEmail;

// The account an email goes out through.
struct MailAccount {
    QString host;
    int port = 587;
    QString username;
    QString password;  // plain
};

// What became of a message handed to the mail server.
struct MailDelivery {
    QString error;            // empty: the server has the message
    bool transient = false;   // the server could not be reached, or asked to try later
    bool unwritten = false;   // the message could not be written whole (error: why): nothing was sent
    bool noResponse = false;  // Gmail: no reply at all (error: "Error sending email: " + detail)
    bool cancelled = false;   // SMTP: the cancel flag or closing ended the session before the server had the message
    QString detail;           // Gmail without a reply: the transport's error; SMTP: why no connection
    long status = 0;          // Gmail: the reply's status and body
    QByteArray body;
};

// The one way every email goes out, the requests' and the settings dialog's test email alike:
// by SMTP, the message written while it is sent (accepted runs as soon as the server has taken
// it; closing, asked while the session runs, ends it up to the message's last byte), or, for a
// Gmail host, through the mail service's REST send call with gmailToken as the bearer token,
// from a file of the whole message in the private temporary folder (removed again).
MailDelivery deliverMail(const MimeEmail& mail, const MailAccount& account, const QString& sender,
                         const QStringList& recipients, const QString& gmailToken, const MailServiceSettings& service,
                         const std::function<void()>& accepted = {}, const std::function<bool()>& closing = {});

// The hub settings the sender reads.
struct EmailConfig {
    QString emailServer;
    int emailPort = 587;
    QString emailUsername;
    QString emailPassword;  // cipher hex, as stored
    QString emailFromAddr;
    bool emailAutoRotateJpegs = true;
};

class EmailSender : public ConfiguredSender<EmailConfig, MailServiceSettings> {
public:
    EmailSender(Hooks hooks, MailServiceSettings service);

    bool CheckRequest(const QString& path) override;
    SendOutcome SendRequest(const QString& path, qint64 firstSight, qint64 now, FileStamp& file) override;

private:
    struct Envelope;
    struct Delivery;
    SendOutcome send(const QString& path, qint64 firstSight, qint64 now, const EmailConfig& cfg, FileStamp& file);
    OrFailure<Envelope> checkEnvelope(const EmailInfo& info, const EmailConfig& cfg, const QString& path) const;
    OrFailure<QList<CAttachmentInfo>> checkAttachments(const QList<RequestFileEntry>& files, const QString& path,
                                                       qint64 firstSight, qint64 now) const;
    QString gmailAccessToken() const;
    OrFailure<Delivery> deliver(const MimeEmail& mail, const Envelope& envelope, const EmailConfig& cfg,
                                const QString& token, const QString& path,
                                const std::function<void(const QDateTime&)>& accepted) const;
};

// "{{name{" renaming of attachment names: "IMG_7{{name{Ann Lee}}}_3.jpg" is shown as
// "IMG_7_Ann Lee.jpg"; names without the marks stay.
QString displayedAttachmentName(const QString& fileName);

}  // namespace tamsel::hub
