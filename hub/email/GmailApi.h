// Sending one composed message through the mail service's REST send call: the MIME text as
// base64url in {"raw": ...}, with the access token as bearer token.
#pragma once

#include "hub/email/MailServiceSettings.h"

#include <QString>

namespace tamsel::hub {

struct GmailSendResult {
    QString error;            // empty when the service answered "SENT"
    bool noResponse = false;  // no reply at all (error then is "Error sending email: " + transportError)
    QString transportError;
    bool unreachable = false;  // the service could not be reached in time
    long status = 0;
    QByteArray body;  // the reply
};

// token may be empty: the request then goes without authorisation (and is refused).
GmailSendResult gmailSend(const QString& mimeFile, const QString& token, const GmailSettings& settings);

// The error text of a reply (empty for success): status 200 with "SENT" among labelIds is
// success; 200 otherwise "Error sending email: " + the other labels, or "Error reading
// response: " + body; any other status the reply's error.message, or "Status code=N: " + body.
QString gmailReplyError(long status, const QByteArray& body);

// base64url (no padding) of a file, written to another file piece by piece, between prefix
// and suffix.
bool writeBase64UrlFile(const QString& source, const QString& target, const QByteArray& prefix,
                        const QByteArray& suffix);

}  // namespace tamsel::hub
