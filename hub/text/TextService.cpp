#include "hub/text/TextService.h"

#include "platform/RegStore.h"

#include <QFileInfo>
#include <QUrl>

namespace tamsel::hub {

QString TextServiceSettings::mediaBaseUrl() const {
    return QStringLiteral("https://") + mediaHost + u'/';
}

QString TextServiceSettings::uploadUrl() const {
    return mediaBaseUrl() + QStringLiteral("image_upload.php");
}

QString TextServiceSettings::messagesUrl(const QString& accountSid) const {
    return QStringLiteral("https://") + messagingHost + QStringLiteral("/2010-04-01/Accounts/") +
           QString::fromLatin1(QUrl::toPercentEncoding(accountSid)) + QStringLiteral("/Messages");
}

TextServiceSettings TextServiceSettings::fromStore(const QString& keyPath) {
    TextServiceSettings s;
    // Reading must not create the key.
    const QString file = regStoreRoot() + u'/' + QString(keyPath).replace(u'\\', u'/') + QStringLiteral(".reg");
    if (!QFileInfo::exists(file)) return s;
    const RegKey key = RegKey::open(keyPath);
    auto text = [&](const char* name, QString& into) {
        if (std::optional<QString> v = key.string(QString::fromLatin1(name)); v && !v->trimmed().isEmpty())
            into = v->trimmed();
    };
    auto number = [&](const char* name, int& into) {
        if (std::optional<std::uint32_t> v = key.dword(QString::fromLatin1(name)))
            if (*v >= 1 && *v <= 3600) into = int(*v);
    };
    text("textMediaHost", s.mediaHost);
    text("textMessagingHost", s.messagingHost);
    text("textCaFile", s.transport.caFile);
    number("textConnectTimeout", s.transport.connectTimeoutSeconds);
    number("textStallTimeout", s.transport.stallSeconds);
    return s;
}

}  // namespace tamsel::hub
