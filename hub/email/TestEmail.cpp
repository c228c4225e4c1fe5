/*
 * Builds and sends the settings dialog's test email and reports progress through addLine. For a
 * Gmail host an access token is fetched first, and without one nothing is sent. The message has a
 * plain body and an HTML body. The HTML links the picture from imageFolder as a related part when
 * that file exists. Sending goes through deliverMail with the same service settings as any other
 * mail, and its outcome decides the final lines.
 */
#include "hub/email/TestEmail.h"

#include "common/Helpers.h"
#include "hub/email/EmailSender.h"
#include "hub/email/GmailAccessToken.h"
#include "hub/email/MimeEmail.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace tamsel::hub {

namespace {

// The test email's raw replies, for whoever debugs a mail account (off unless enabled with
// QT_LOGGING_RULES="tamsel.hub.email.debug=true").
Q_LOGGING_CATEGORY(emailTestLog, "tamsel.hub.email", QtWarningMsg)

const QString kMakerSite = QStringLiteral("https://www.tamselsystems.com");

}  // namespace

void SendTestEmailNow(const TestEmailValues& v, const MailServiceSettings& service, const QString& imageFolder,
                      const std::function<void(const QString&)>& addLine) {
    const QString to = v.testAddress.trimmed();
    addLine(QStringLiteral("Sending test email to: ") + v.testAddress);
    const bool gmail = IsGmailHost(v.host);
    QString token;
    // An empty token ends the test here, before any message is composed. For other hosts the token
    // stays empty and is passed on as it is.
    if (gmail) {
        token = GmailToken()->GetAccessToken(false, service.gmail.transport.cancel);
        if (token.isEmpty()) {
            addLine(QStringLiteral("GMail account has not been authenticated."));
            return;
        }
    }

    MimeEmail mail;
    mail.setSubject(QStringLiteral("Photo booth test message"));
    mail.setPlainBody(QStringLiteral("This is a test message from the photo booth software of Tamsel Systems.\r\n\r\n"
                                     "Visit us at ") +
                      kMakerSite + QStringLiteral(" to find out more about our photo booths."));
    mail.setFrom(v.fromAddress.trimmed());
    mail.addTo(to);
    QString html = QStringLiteral("<html><body><p>This is a test message from Tamsel Hub.</p>");
    const QString image = imageFolder + QStringLiteral("/email_test.jpg");
    if (QFileInfo::exists(image)) {
        // The returned content id replaces the marker in the img tag below, so the picture is
        // shown inline from the related part.
        const QString cid = mail.addRelatedFile(image);
        if (cid.isEmpty()) addLine(QStringLiteral("Unable to read ") + image);
        html += QStringLiteral("<p><a href=\"") + kMakerSite +
                QStringLiteral("\"><img src=\"cid:CONTENT_ID_STARFISH\" alt=\"Tamsel Systems\"></a></p>");
        html.replace(QStringLiteral("CONTENT_ID_STARFISH"), cid);
    } else {
        addLine(QStringLiteral("email_test.jpg image not found, sending test email without an image attachment..."));
    }
    html += QStringLiteral("<p>Visit us at <a href=\"") + kMakerSite + QStringLiteral("\">") + kMakerSite +
            QStringLiteral("</a> to find out more about our photo booths.</p></body></html>");
    mail.setHtmlBody(html);

    const MailAccount account{v.host, v.port, v.username, v.password};
    const MailDelivery r = deliverMail(mail, account, v.fromAddress.trimmed(), {to}, token, service);
    // The raw reply is logged only for Gmail and only when something was written (see
    // emailTestLog).
    if (gmail && !r.unwritten)
        qCDebug(emailTestLog).noquote() << "Test email reply:" << r.status << QString::fromUtf8(r.body);
    // unwritten reports error, noResponse reports detail, and otherwise a non-empty error replaces
    // the success line.
    if (r.unwritten || r.noResponse) {
        addLine(QStringLiteral("Error sending email"));
        addLine(r.unwritten ? r.error : r.detail);
    } else {
        addLine(r.error.isEmpty() ? QStringLiteral("Email sent successfully") : r.error);
    }
}

}  // namespace tamsel::hub
