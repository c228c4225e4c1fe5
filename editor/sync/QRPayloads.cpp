/*
 * Builds the texts of the three QR payloads. Each builder fills an ordered_json object, so members
 * appear in insertion order, and dumps it in compact form back into a QString. The admin and
 * local-sync texts are then encrypted with EncryptString and URL-encoded after "c=". The secure
 * text travels unencrypted and carries a SHA-1 of the JSON plus the password as its authenticator.
 */
#include "editor/sync/QRPayloads.h"

#include "common/Cipher.h"
#include "common/UrlEncoding.h"
#include "common/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tamsel::editor {

namespace {

using ordered_json = nlohmann::ordered_json;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QString DefaultAdminQRBaseUrl() { return QStringLiteral("https://qr.tamsel.example/qs"); }
QString DefaultSecureQRBaseUrl() { return QStringLiteral("https://app.tamsel.example"); }

std::int32_t QRPayloadTime(std::int64_t t) {
    // Keeps the low 32 bits as a signed value: t = 4294967301 gives 5, t = 2147483648 gives
    // -2147483648, t = -1 stays -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) & 0xFFFFFFFFu));
}

QString BuildAdminQRJson(const AdminQRSettings& s) {
    ordered_json j = ordered_json::object();
    // Credentials are written only as a pair; a user name without a password (or the reverse)
    // leaves both out.
    if (!s.username.isEmpty() && !s.password.isEmpty()) {
        QString pw = EncryptString(s.password);
        std::reverse(pw.begin(), pw.end());
        j["user"] = utf8(s.username);
        j["pw"] = utf8(pw);
    }
    // POST writes nothing without a URL and "post_pw" only together with one; Dropbox (2) is
    // written even when empty; any other method is treated as GET.
    if (s.syncMethod == 1) {
        if (!s.syncUrl.isEmpty()) {
            j["post"] = utf8(s.syncUrl);
            if (!s.postPassword.isEmpty()) j["post_pw"] = utf8(s.postPassword);
        }
    } else if (s.syncMethod == 2) {
        j["dropbox"] = utf8(s.syncUrl);
    } else if (!s.syncUrl.isEmpty()) {
        j["sync"] = utf8(s.syncUrl);
    }
    if (!s.vendorId.isEmpty()) j["id"] = utf8(s.vendorId);
    if (s.autoRun) j["autorun"] = 1;
    if (s.expiryEnabled) j["expiry"] = QRPayloadTime(s.expiryTime);
    return fromUtf8(j.dump());
}

QString BuildAdminQRUrl(const AdminQRSettings& s) {
    return s.baseUrl + QStringLiteral("?c=") + tamsel::urlEncodeUtf8(EncryptString(BuildAdminQRJson(s)));
}

QString BuildSecureQRJson(const SecureQRSettings& s) {
    ordered_json j = ordered_json::object();
    if (!s.command1.isEmpty()) j["c1"] = utf8(s.command1);
    if (!s.autoEmail.isEmpty()) j["autoemail"] = utf8(s.autoEmail);
    if (!s.autoText.isEmpty()) j["autotext"] = utf8(s.autoText);
    if (!s.vendorId.isEmpty()) j["id"] = utf8(s.vendorId);
    // Unlike the other members, the expiry is always present, even when it is 0.
    j["expiry"] = QRPayloadTime(s.expiryTime);
    return fromUtf8(j.dump());
}

QString BuildSecureQRUrl(const SecureQRSettings& s) {
    const QString json = BuildSecureQRJson(s);
    // The same JSON string is hashed and sent in "j", so the reader can hash exactly what it
    // received together with the shared password.
    return s.baseUrl + QStringLiteral("?auth=") + Sha1Hex(json + s.password) + QStringLiteral("&j=") +
           tamsel::urlEncodeUtf8(json);
}

QString LocalSyncAddress(const QString& lanAddress, int port) {
    QString a = QStringLiteral("http://") + lanAddress;
    if (port != 80) a += QStringLiteral(":%1").arg(port);
    return a;
}

QString BuildLocalSyncQRJson(const QString& lanAddress, int port, int eventIndex) {
    ordered_json j = ordered_json::object();
    j["sync"] = utf8(LocalSyncAddress(lanAddress, port));
    // A negative index leaves out "event", which the header describes as meaning all events.
    if (eventIndex >= 0) j["event"] = eventIndex;
    return fromUtf8(j.dump());
}

QString BuildLocalSyncQRText(const QString& lanAddress, int port, int eventIndex) {
    return QStringLiteral("tamselbooth:?c=") +
           tamsel::urlEncodeUtf8(EncryptString(BuildLocalSyncQRJson(lanAddress, port, eventIndex)));
}

}  // namespace tamsel::editor
