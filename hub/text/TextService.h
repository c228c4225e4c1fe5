// Where the hub's text messages go: the media upload server that hosts a text's photo and the
// messaging service's REST interface (defaults: the real services), the certificates that sign
// them and how long the hub waits. Read from the hub's settings key at start; not shown in a
// dialog. The short links come from the shortening service of the shared tokens
// (ShortenerSettings, common/Tokens.h: ShortenerApiUrl, ShortenerHost, ShortenerCaFile).
//
// Store values (the hub's key, kHubSettingsKey):
//   textMediaHost (text)          the media upload server, "host" or "host:port" (media.tamselsystems.com)
//   textMessagingHost (text)      the messaging service's REST host, "host" or "host:port" (api.twilio.com)
//   textCaFile (text)             certificates that sign both servers' (empty: the system's)
//   textConnectTimeout (DWORD)    seconds to reach a server (30)
//   textStallTimeout (DWORD)      seconds a transfer may stand still (60)
#pragma once

#include "common/Helpers.h"
#include "hub/core/HubSettings.h"
#include "hub/sharing/HttpClient.h"
#include "hub/sharing/RequestFile.h"

#include <QString>

namespace tamsel::hub {

struct TextServiceSettings {
    QString mediaHost = QStringLiteral("media.tamselsystems.com");
    QString messagingHost = GetTwilioApiHost();
    HttpSettings transport;
    qint64 maxRequestFileBytes = kDefaultMaxRequestFileBytes;

    // "https://" + media host + "/": the photo's address is this + the name the server gives.
    QString mediaBaseUrl() const;
    // The upload form's address: the media base + "image_upload.php".
    QString uploadUrl() const;
    // GetTwilioBaseUrl(messaging host) + "/" + account + "/Messages" (the account
    // percent-encoded, so that it stays one part of the path).
    QString messagesUrl(const QString& accountSid) const;

    static TextServiceSettings fromStore(const QString& keyPath = QString::fromLatin1(kHubSettingsKey));
};

}  // namespace tamsel::hub
