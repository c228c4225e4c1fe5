// The texts inside TamselEditor's QR codes, which the booth app reads: the admin code, the
// secure single-use code and the local sync code.
//
// How callers use them: CQRCodeDlg and CQRSecureCodeDlg keep their members in AdminQRSettings /
// SecureQRSettings and call BuildAdminQRUrl / BuildSecureQRUrl on every drawing and save; the
// command-line QR mode fills the same structs from its options; CLocalSyncDialog calls
// BuildLocalSyncQRText. Each result goes to RenderQRCodeBitmap (QRCodeRenderer.h).
// JSON is compact with the members in the order the booth app expects.
#pragma once

#include <QString>
#include <cstdint>

namespace tamsel::editor {

// Admin QR code settings (the members of the Admin QR Code Generator, in its order).
struct AdminQRSettings {
    QString username;
    int quality = 0;   // error-correction index 0..3
    QString overlay;   // PNG drawn over the code, empty for none
    QString baseUrl;   // address in front of "?c="
    QString password;  // plain text; the caller stores it encrypted
    QString syncUrl;   // sync address, or the Dropbox prefix
    QString vendorId;
    int syncMethod = 0;    // 0 HTTP GET, 1 HTTP POST, 2 Dropbox
    QString postPassword;  // plain text; the caller stores it encrypted
    bool autoRun = false;
    bool expiryEnabled = false;
    std::int64_t expiryTime = 0;  // seconds since 1970-01-01 UTC
};

// Secure single-use QR code settings (the members of its generator, in its order).
struct SecureQRSettings {
    int quality = 1;
    QString password = QStringLiteral("<user_keyentry>");  // appended to the JSON before hashing
    QString command1 = QStringLiteral("switchToStillsAndStart");
    QString baseUrl;  // address in front of "?auth="
    QString vendorId;
    QString autoEmail;
    QString autoText;
    std::int64_t expiryTime = 0;
};

// The default base URLs of the dialogs when no stored setting supplies one.
QString DefaultAdminQRBaseUrl();   // the maker's QR landing host, path "/qs"
QString DefaultSecureQRBaseUrl();  // the maker's web site

// A time as the payloads carry it: the low 32 bits as a signed 32-bit number.
std::int32_t QRPayloadTime(std::int64_t secondsSince1970);

// {"user","pw","post","post_pw","dropbox","sync","id","autorun","expiry"} under their
// conditions; "pw" is the EncryptString hex of the password written backwards.
QString BuildAdminQRJson(const AdminQRSettings& s);
// baseUrl + "?c=" + urlEncodeUtf8(EncryptString(json)).
QString BuildAdminQRUrl(const AdminQRSettings& s);

// {"c1","autoemail","autotext","id","expiry"}; the first four only when not empty.
QString BuildSecureQRJson(const SecureQRSettings& s);
// baseUrl + "?auth=" + Sha1Hex(json + password) + "&j=" + urlEncodeUtf8(json).
QString BuildSecureQRUrl(const SecureQRSettings& s);

// "http://" + lanAddress, then ":" + port unless the port is 80.
QString LocalSyncAddress(const QString& lanAddress, int port);
// {"sync":address[,"event":eventIndex]} (eventIndex < 0: all events), encrypted:
// "tamselbooth:?c=" + urlEncodeUtf8(EncryptString(json)).
QString BuildLocalSyncQRJson(const QString& lanAddress, int port, int eventIndex);
QString BuildLocalSyncQRText(const QString& lanAddress, int port, int eventIndex);

}  // namespace tamsel::editor
