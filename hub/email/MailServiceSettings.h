// Where the hub's mail goes and how long it waits: the hosts, keys and certificates of the
// outside services (defaults: the real services) and the limits of the email sender. Read from
// the hub's settings key at start; not shown in a dialog.
//
// Store values (the hub's key, kHubSettingsKey):
//   mailCaFile (text)            certificates that sign the mail and sign-in servers' (empty: the system's)
//   mailConnectTimeout (DWORD)   seconds to reach a server (30)
//   mailStallTimeout (DWORD)     seconds a transfer may stand still (60); an SMTP server's answer to
//                                the end of a message is waited for 10 minutes whatever it says
//   emailAlwaysFromAccount (DWORD) 1: every email goes from emailFromAddr, whatever the request says (1)
//   emailMaxRecipients (DWORD)   most to + cc addresses of one request (50)
//   emailMaxAttachments (DWORD)  most file elements of one request (200)
//   sendRetrySeconds, sendRetryMaxSeconds (DWORD)  back-off after a server could not be reached (30, 600)
//   gmailAuthEndpoint, gmailTokenEndpoint, gmailApiUrl, gmailScope (text)
//   gmailApiKey, gmailClientId, gmailClientSecret (text; may be stored as ":" + cipher hex)
//   gmailRedirectPort (DWORD)    the local port the browser returns to after sign-in (55568)
#pragma once

#include "hub/core/HubSettings.h"
#include "hub/sharing/HttpClient.h"
#include "hub/sharing/RequestFile.h"

#include <QString>

namespace tamsel::hub {

struct GmailSettings {
    QString authEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString tokenEndpoint = QStringLiteral("https://www.googleapis.com/oauth2/v4/token");
    // The REST service; the send path "/gmail/v1/users/me/messages/send" follows it.
    QString apiUrl = QStringLiteral("https://gmail.googleapis.com");
    QString apiKey = QStringLiteral("Qx7Lm2Pv9Rt4Wk8Zc3Nb6Hd1Fg5Js0Ty4Ue7Ko2");
    QString clientId = QStringLiteral("73920518364-q8wz3mkt5xv0rnh2jc7bdy4lpf9sg6ae.apps.googleusercontent.com");
    QString clientSecret = QStringLiteral("Kp3Wq8Zt1Xm6Rv9Bn2Lc5Hj7");
    QString scope = QStringLiteral("https://www.googleapis.com/auth/gmail.send");
    int redirectPort = 55568;
    int browserWaitMs = 60000;  // how long the browser has for the user's decision
    // How long a peer of the redirect listener has for its whole request line and header.
    int redirectRequestMs = 5000;
    HttpSettings transport;

    QString sendUrl() const;      // apiUrl + send path + "?key=" + apiKey
    QString redirectUri() const;  // http://127.0.0.1:<port>/
};

struct MailServiceSettings {
    HttpSettings transport;
    // How long an SMTP server's answer to the end of a message is waited for (RFC 5321
    // 4.5.3.2.6); the stall limit keeps every other step.
    int messageReplySeconds = 600;
    GmailSettings gmail;
    bool alwaysFromAccount = true;
    int maxRecipients = 50;
    int maxAttachments = 200;
    qint64 maxRequestFileBytes = kDefaultMaxRequestFileBytes;
    int retrySeconds = 30;
    int retryMaxSeconds = 600;

    // The defaults, with the values stored under keyPath over them.
    static MailServiceSettings fromStore(const QString& keyPath = QString::fromLatin1(kHubSettingsKey));
};

}  // namespace tamsel::hub
