/*
 * Builds the mail settings from the hub's settings key by laying three read-only tables over the
 * compiled defaults: the sender's limits, the transfer settings, and the sign-in and send service
 * values. Texts replace a default only when non-empty, and the three secrets pass through
 * DecryptIfEncrypted. The transfer settings are read once and then copied into the service
 * settings, so the send call and sign-in use the same timeouts and certificates as the other mail
 * transfers.
 */
#include "hub/email/MailServiceSettings.h"

#include "common/Cipher.h"
#include "platform/RegSettings.h"
#include "platform/RegStore.h"

namespace tamsel::hub {

QString GmailSettings::sendUrl() const {
    QString base = apiUrl;
    while (base.endsWith(u'/')) base.chop(1);
    return base + QStringLiteral("/gmail/v1/users/me/messages/send?key=") + apiKey;
}

// The port is inserted as it stands; stored values are kept within 1..65535 by the table.
QString GmailSettings::redirectUri() const { return QStringLiteral("http://127.0.0.1:%1/").arg(redirectPort); }

namespace {

// Every value is only read. A text is taken unless empty, the secrets also as ":" + cipher hex; a
// number outside its range leaves the default.
std::optional<QString> unlessEmpty(const QString& stored) {
    // Returning nothing leaves the field's default in place.
    if (stored.isEmpty()) return std::nullopt;
    return stored;
}

std::optional<QString> decryptedUnlessEmpty(const QString& stored) {
    if (stored.isEmpty()) return std::nullopt;
    return DecryptIfEncrypted(stored);
}

constexpr RegSettingRule kMailText{.readOnly = true, .fromStore = unlessEmpty};
constexpr RegSettingRule kMailSecret{.readOnly = true, .fromStore = decryptedUnlessEmpty};
constexpr RegSettingRule kMailTimeout{.readOnly = true, .low = 1, .high = 3600};
constexpr RegSettingRule kMailCount{.readOnly = true, .low = 1, .high = 100000};
// Retry back-off may be stored as anything from one second up to 86400 seconds.
constexpr RegSettingRule kMailRetry{.readOnly = true, .low = 1, .high = 86400};

const RegSettingsTable<MailServiceSettings>& mailServiceTable() {
    using M = MailServiceSettings;
    // clang-format off
    static const RegSettingsTable<M> table{
        {
            {"emailAlwaysFromAccount", &M::alwaysFromAccount, kReadOnlySetting},  // any value but 0 is on
            {"emailMaxRecipients", &M::maxRecipients, kMailCount},
            {"emailMaxAttachments", &M::maxAttachments, kMailCount},
            {"sendRetrySeconds", &M::retrySeconds, kMailRetry},
            {"sendRetryMaxSeconds", &M::retryMaxSeconds, kMailRetry},
        },
        kAnyLengthTexts};
    // clang-format on
    return table;
}

// The mail servers' transfers, the sign-in's too.
const RegSettingsTable<HttpSettings>& mailTransportTable() {
    using H = HttpSettings;
    // clang-format off
    static const RegSettingsTable<H> table{
        {
            {"mailCaFile", &H::caFile, kMailText},
            {"mailConnectTimeout", &H::connectTimeoutSeconds, kMailTimeout},
            {"mailStallTimeout", &H::stallSeconds, kMailTimeout},
        },
        kAnyLengthTexts};
    // clang-format on
    return table;
}

const RegSettingsTable<GmailSettings>& gmailTable() {
    using G = GmailSettings;
    // clang-format off
    static const RegSettingsTable<G> table{
        {
            {"gmailAuthEndpoint", &G::authEndpoint, kMailText},
            {"gmailTokenEndpoint", &G::tokenEndpoint, kMailText},
            {"gmailApiUrl", &G::apiUrl, kMailText},
            {"gmailScope", &G::scope, kMailText},
            {"gmailApiKey", &G::apiKey, kMailSecret},
            {"gmailClientId", &G::clientId, kMailSecret},
            {"gmailClientSecret", &G::clientSecret, kMailSecret},
            {"gmailRedirectPort", &G::redirectPort, {.readOnly = true, .low = 1, .high = 65535}},
        },
        kAnyLengthTexts};
    // clang-format on
    return table;
}

}  // namespace

MailServiceSettings MailServiceSettings::fromStore(const QString& keyPath) {
    MailServiceSettings s;
    // Reading must not create the key.
    const RegKey key = RegKey::openExisting(keyPath);
    // Without the key every value keeps its default.
    if (!key.isValid()) return s;
    mailServiceTable().read(key, s);
    mailTransportTable().read(key, s.transport);
    gmailTable().read(key, s.gmail);
    // gmailTable does not read the transport, so without this copy the service calls would keep
    // the default timeouts and certificates instead of the stored ones; it must follow the
    // transport read.
    s.gmail.transport = s.transport;
    return s;
}

}  // namespace tamsel::hub
