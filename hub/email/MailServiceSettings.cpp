#include "hub/email/MailServiceSettings.h"

#include "common/Cipher.h"
#include "platform/RegStore.h"

#include <QFileInfo>

namespace tamsel::hub {

QString GmailSettings::sendUrl() const {
    QString base = apiUrl;
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/gmail/v1/users/me/messages/send?key=") + apiKey;
}

QString GmailSettings::redirectUri() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(redirectPort);
}

MailServiceSettings MailServiceSettings::fromStore(const QString& keyPath) {
    MailServiceSettings s;
    // Reading must not create the key.
    const QString file = regStoreRoot() + u'/' + QString(keyPath).replace(u'\\', u'/') + QStringLiteral(".reg");
    if (!QFileInfo::exists(file)) return s;
    const RegKey key = RegKey::open(keyPath);
    auto text = [&](const char* name, QString& into, bool secret = false) {
        if (std::optional<QString> v = key.string(QString::fromLatin1(name)); v && !v->isEmpty())
            into = secret ? DecryptIfEncrypted(*v) : *v;
    };
    auto number = [&](const char* name, int& into, int low, int high) {
        if (std::optional<std::uint32_t> v = key.dword(QString::fromLatin1(name)))
            if (qint64(*v) >= low && qint64(*v) <= high) into = int(*v);
    };
    text("mailCaFile", s.transport.caFile);
    number("mailConnectTimeout", s.transport.connectTimeoutSeconds, 1, 3600);
    number("mailStallTimeout", s.transport.stallSeconds, 1, 3600);
    int always = s.alwaysFromAccount ? 1 : 0;
    number("emailAlwaysFromAccount", always, 0, 1);
    s.alwaysFromAccount = always != 0;
    number("emailMaxRecipients", s.maxRecipients, 1, 100000);
    number("emailMaxAttachments", s.maxAttachments, 1, 100000);
    number("sendRetrySeconds", s.retrySeconds, 1, 86400);
    number("sendRetryMaxSeconds", s.retryMaxSeconds, 1, 86400);
    GmailSettings& g = s.gmail;
    text("gmailAuthEndpoint", g.authEndpoint);
    text("gmailTokenEndpoint", g.tokenEndpoint);
    text("gmailApiUrl", g.apiUrl);
    text("gmailScope", g.scope);
    text("gmailApiKey", g.apiKey, true);
    text("gmailClientId", g.clientId, true);
    text("gmailClientSecret", g.clientSecret, true);
    number("gmailRedirectPort", g.redirectPort, 1, 65535);
    g.transport = s.transport;
    return s;
}

}  // namespace tamsel::hub
