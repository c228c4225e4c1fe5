/*
 * Builds the addresses of the media upload server and the messaging service from the configured
 * hosts, and fills TextServiceSettings from the hub's settings key through two tables: one for the
 * two hosts and one for the transport's certificate file and time-outs. A key that is missing
 * leaves every default in place.
 */
#include "hub/text/TextService.h"

#include "platform/RegSettings.h"
#include "platform/RegStore.h"

#include <QUrl>

namespace tamsel::hub {

QString TextServiceSettings::mediaBaseUrl() const { return QStringLiteral("https://") + mediaHost + u'/'; }

QString TextServiceSettings::uploadUrl() const { return mediaBaseUrl() + QStringLiteral("image_upload.php"); }

QString TextServiceSettings::messagesUrl(const QString& accountSid) const {
    // Percent-encoding keeps a "/" in the account inside one path part, so "AC/1" becomes
    // "AC%2F1".
    return GetTwilioBaseUrl(messagingHost) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(accountSid)) +
           QStringLiteral("/Messages");
}

namespace {

// Every value is only read: texts trimmed unless blank, time-outs of 1 to 3600 seconds (any other
// number leaves the default).
constexpr RegSettingRule kTextTimeout{.readOnly = true, .low = 1, .high = 3600};

const RegSettingsTable<TextServiceSettings>& textServiceTable() {
    using T = TextServiceSettings;
    // clang-format off
    static const RegSettingsTable<T> table{
        {
            {"textMediaHost", &T::mediaHost, kReadOnlyTrimmedText},
            {"textMessagingHost", &T::messagingHost, kReadOnlyTrimmedText},
        },
        kAnyLengthTexts};
    // clang-format on
    return table;
}

const RegSettingsTable<HttpSettings>& textTransportTable() {
    using H = HttpSettings;
    // clang-format off
    static const RegSettingsTable<H> table{
        {
            {"textCaFile", &H::caFile, kReadOnlyTrimmedText},
            {"textConnectTimeout", &H::connectTimeoutSeconds, kTextTimeout},
            {"textStallTimeout", &H::stallSeconds, kTextTimeout},
        },
        kAnyLengthTexts};
    // clang-format on
    return table;
}

}  // namespace

TextServiceSettings TextServiceSettings::fromStore(const QString& keyPath) {
    TextServiceSettings s;
    // Reading must not create the key.
    const RegKey key = RegKey::openExisting(keyPath);
    // A key that does not exist yields the defaults unchanged.
    if (!key.isValid()) return s;
    textServiceTable().read(key, s);
    // The transport fields sit in their own struct, so they are read with their own table from the
    // same key.
    textTransportTable().read(key, s.transport);
    return s;
}

}  // namespace tamsel::hub
