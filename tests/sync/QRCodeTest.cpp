// QR renderer and QR payloads: images are read back with zbarimg, a real QR decoder.
#include "common/Cipher.h"
#include "editor/sync/QRCodeRenderer.h"
#include "editor/sync/QRPayloads.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

namespace {

// Renders the text, saves it as a PNG and returns what zbarimg reads, or a marker naming the step
// that failed.
QString renderAndDecode(const QString& text, int level, const QString& overlay = {}) {
    // One static folder serves every call. Files are named per level, and each is decoded right
    // after it is written, so overwriting is harmless.
    static QTemporaryDir dir;
    const QImage img = RenderQRCodeBitmap(text, level, overlay);
    if (img.isNull()) return QStringLiteral("<no image>");
    const QString path = dir.filePath(QStringLiteral("code%1.png").arg(level));
    if (!SaveQRCodePng(img, path)) return QStringLiteral("<not saved>");
    return tamsel::test::decodeQrWithZbar(path);
}

// This fills every admin member, including a sync URL with '&' and '?', so the URL must survive
// encoding.
AdminQRSettings sampleAdmin() {
    AdminQRSettings s;
    s.username = QStringLiteral("booth-user");
    s.password = QStringLiteral("s3cret");
    s.baseUrl = QStringLiteral("https://qr.example.test/qs");
    s.syncMethod = 1;
    s.syncUrl = QStringLiteral("https://sync.example.test/events?x=1&y=2");
    s.postPassword = QStringLiteral("postpw");
    s.vendorId = QStringLiteral("V42");
    s.autoRun = true;
    s.expiryEnabled = true;
    s.expiryTime = 1700000000;
    return s;
}

SecureQRSettings sampleSecure() {
    SecureQRSettings s;
    s.password = QStringLiteral("secret");
    s.baseUrl = QStringLiteral("https://www.example.test");
    s.vendorId = QStringLiteral("V42");
    s.autoEmail = QStringLiteral("guest@example.test");
    s.autoText = QStringLiteral("+15550001234");
    s.expiryTime = 1700000000;
    return s;
}

}  // namespace

TEST(QRRender, BothPayloadFormsDecodeAtEveryLevel) {
    const QString admin = BuildAdminQRUrl(sampleAdmin());
    const QString secure = BuildSecureQRUrl(sampleSecure());
    const QString sync = BuildLocalSyncQRText(QStringLiteral("10.99.0.1"), 8080, 2);
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        // Each payload must decode at all four error-correction levels, 0 to 3.
        EXPECT_EQ(renderAndDecode(admin, level), admin);
        EXPECT_EQ(renderAndDecode(secure, level), secure);
        EXPECT_EQ(renderAndDecode(sync, level), sync);
    }
}

TEST(QRRender, ImageGeometryAndCache) {
    // "A" at level L is a version 1 symbol: 21 modules, 27 with the border.
    EXPECT_EQ(QRCodeSymbolWidth(QStringLiteral("A"), 0), 21);
    const QImage a = RenderQRCodeBitmap(QStringLiteral("A"), 0, {});
    ASSERT_FALSE(a.isNull());
    // The symbol is scaled to a fixed 500 by 500 image, whatever its module count.
    EXPECT_EQ(a.size(), QSize(500, 500));
    EXPECT_EQ(a.format(), QImage::Format_RGB888);
    // The quiet zone ends where x * 27 / 500 reaches 3: pixel 56; the finder pattern starts there.
    EXPECT_EQ(a.pixelColor(55, 55), QColor(Qt::white));
    EXPECT_EQ(a.pixelColor(56, 56), QColor(Qt::black));
    EXPECT_EQ(a.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(a.pixelColor(499, 499), QColor(Qt::white));
    // Only black and white (no smoothing).
    for (int y = 0; y < 500; y += 7)
        for (int x = 0; x < 500; x += 3) {
            // The alpha byte is masked off so only the colour is compared.
            const QRgb c = a.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
        }
    // Same text and level: identical images; another level re-encodes.
    EXPECT_EQ(RenderQRCodeBitmap(QStringLiteral("A"), 0, {}), a);
    EXPECT_NE(RenderQRCodeBitmap(QStringLiteral("A"), 3, {}), a);
    // Asking for level 0 again after level 3 must return the level-0 image, so the cache must
    // depend on the level as well as the text.
    EXPECT_EQ(RenderQRCodeBitmap(QStringLiteral("A"), 0, {}), a);
}

TEST(QRRender, TextsThatCannotBeEncoded) {
    EXPECT_TRUE(RenderQRCodeBitmap(QString(), 1, {}).isNull());
    const QString tooLong(3000, QChar('x'));  // more than a version 40 symbol holds at level H
    EXPECT_TRUE(RenderQRCodeBitmap(tooLong, 3, {}).isNull());
    // The same failing request, made twice, must give a null image both times.
    EXPECT_TRUE(RenderQRCodeBitmap(tooLong, 3, {}).isNull());  // cached failure
    // A thousand bytes fit at the lowest level, so the failure above comes from the length at
    // level H.
    EXPECT_FALSE(RenderQRCodeBitmap(tooLong.left(1000), 0, {}).isNull());
}

TEST(QRRender, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // U+0100 is outside Windows-1252, so it turns into '?' and the two texts render alike.
    EXPECT_EQ(RenderQRCodeBitmap(QStringLiteral("a\u0100b"), 1, {}), RenderQRCodeBitmap(QStringLiteral("a?b"), 1, {}));
    // Windows-1252 characters are encoded as their single byte, not as UTF-8.
    EXPECT_EQ(QRCodeSymbolWidth(QString(17, QChar(0xE9)), 0), 21);  // 17 bytes fit version 1-L
}

TEST(QRRender, OverlayCoversTheWholeImage) {
    QTemporaryDir dir;
    // An opaque overlay of another shape covers everything.
    QImage red(10, 30, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QString redPath = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(redPath));
    // The 10 by 30 overlay is stretched over the whole 500 by 500 image. Every sampled pixel is
    // therefore the overlay's red, with no code showing through.
    const QImage covered = RenderQRCodeBitmap(QStringLiteral("overlay"), 1, redPath);
    ASSERT_EQ(covered.size(), QSize(500, 500));
    for (int y = 0; y < 500; y += 50)
        for (int x = 0; x < 500; x += 50) ASSERT_EQ(covered.pixelColor(x, y), QColor(255, 0, 0));

    // A logo with a transparent surround leaves the code readable.
    QImage logo(100, 100, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.fillRect(45, 45, 10, 10, QColor(0, 0, 255));
    }
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath));
    const QString url = QStringLiteral("https://example.test/with-logo");
    EXPECT_EQ(renderAndDecode(url, 3, logoPath), url);
    const QImage withLogo = RenderQRCodeBitmap(url, 3, logoPath);
    // The blue square covers 45 to 55 of 100 in the logo, which is 225 to 275 of 500 once scaled,
    // so the centre pixel 250 is blue.
    EXPECT_EQ(withLogo.pixelColor(250, 250), QColor(0, 0, 255));

    // A missing or broken overlay gives the plain code.
    const QImage plain = RenderQRCodeBitmap(url, 3, {});
    // An overlay that cannot be loaded, whether missing or not an image, is skipped and gives the
    // plain code.
    EXPECT_EQ(RenderQRCodeBitmap(url, 3, dir.filePath(QStringLiteral("missing.png"))), plain);
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    ASSERT_TRUE(tamsel::test::writeFile(junk, "not a picture"));
    EXPECT_EQ(RenderQRCodeBitmap(url, 3, junk), plain);
}

TEST(QRRender, SavePngFailsOnUnwritablePath) {
    const QImage img = RenderQRCodeBitmap(QStringLiteral("x"), 0, {});
    EXPECT_FALSE(SaveQRCodePng(img, QStringLiteral("/nonexistent-folder/x.png")));
    // A null image also fails to save, even to a writable path.
    EXPECT_FALSE(SaveQRCodePng(QImage(), tamsel::test::testHome() + QStringLiteral("/y.png")));
}

// ---- admin payload -------------------------------------------------------------------------

TEST(AdminQRPayload, MembersAndConditions) {
    // The admin JSON stores the password's cipher text reversed, so the expected value is built
    // the same way.
    const QString pwHex = [] {
        QString h = EncryptString(QStringLiteral("pw"));
        std::reverse(h.begin(), h.end());
        return h;
    }();
    struct Case {
        const char* name;
        AdminQRSettings s;
        QString json;
    };
    auto make = [](auto f) {
        AdminQRSettings s;
        f(s);
        return s;
    };
    // Members appear only under their conditions. User and password need each other; a POST needs
    // a URL; Dropbox is written even with an empty prefix; expiry needs expiryEnabled.
    const std::vector<Case> cases = {
        {"nothing set", make([](AdminQRSettings&) {}), QStringLiteral("{}")},
        {"autorun only", make([](AdminQRSettings& s) { s.autoRun = true; }), QStringLiteral("{\"autorun\":1}")},
        {"user without password", make([](AdminQRSettings& s) { s.username = QStringLiteral("u"); }),
         QStringLiteral("{}")},
        {"password without user", make([](AdminQRSettings& s) { s.password = QStringLiteral("pw"); }),
         QStringLiteral("{}")},
        {"user and password", make([](AdminQRSettings& s) {
             s.username = QStringLiteral("u");
             s.password = QStringLiteral("pw");
         }),
         QStringLiteral("{\"user\":\"u\",\"pw\":\"%1\"}").arg(pwHex)},
        {"GET with url", make([](AdminQRSettings& s) { s.syncUrl = QStringLiteral("http://h/e"); }),
         QStringLiteral("{\"sync\":\"http://h/e\"}")},
        {"POST with url and password", make([](AdminQRSettings& s) {
             s.syncMethod = 1;
             s.syncUrl = QStringLiteral("http://h/p");
             s.postPassword = QStringLiteral("pp");
         }),
         QStringLiteral("{\"post\":\"http://h/p\",\"post_pw\":\"pp\"}")},
        {"POST with url, no password", make([](AdminQRSettings& s) {
             s.syncMethod = 1;
             s.syncUrl = QStringLiteral("http://h/p");
         }),
         QStringLiteral("{\"post\":\"http://h/p\"}")},
        {"POST with empty url", make([](AdminQRSettings& s) {
             s.syncMethod = 1;
             s.postPassword = QStringLiteral("pp");
         }),
         QStringLiteral("{}")},
        {"Dropbox with empty prefix", make([](AdminQRSettings& s) { s.syncMethod = 2; }),
         QStringLiteral("{\"dropbox\":\"\"}")},
        {"Dropbox with prefix", make([](AdminQRSettings& s) {
             s.syncMethod = 2;
             s.syncUrl = QStringLiteral("pre");
         }),
         QStringLiteral("{\"dropbox\":\"pre\"}")},
        {"expiry disabled", make([](AdminQRSettings& s) { s.expiryTime = 5; }), QStringLiteral("{}")},
        {"expiry low 32 bits signed", make([](AdminQRSettings& s) {
             s.expiryEnabled = true;
             // Only the low 32 bits, 0x80000001, are kept. Read as a signed 32-bit number, that is
             // -2147483647.
             s.expiryTime = 0x1'8000'0001LL;
         }),
         QStringLiteral("{\"expiry\":-2147483647}")},
        {"everything, in order", make([](AdminQRSettings& s) {
             s.username = QStringLiteral("u");
             s.password = QStringLiteral("pw");
             s.syncMethod = 0;
             // The quote inside the URL must come out escaped as \" in the JSON.
             s.syncUrl = QStringLiteral("x\"y");
             s.vendorId = QStringLiteral("V");
             s.autoRun = true;
             s.expiryEnabled = true;
             s.expiryTime = 1700000000;
         }),
         QStringLiteral(
             "{\"user\":\"u\",\"pw\":\"%1\",\"sync\":\"x\\\"y\",\"id\":\"V\",\"autorun\":1,\"expiry\":1700000000}")
             .arg(pwHex)},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildAdminQRJson(c.s), c.json) << c.name;
}

TEST(AdminQRPayload, UrlCarriesTheEncryptedJson) {
    AdminQRSettings s = sampleAdmin();
    const QString url = BuildAdminQRUrl(s);
    const QString prefix = s.baseUrl + QStringLiteral("?c=");
    ASSERT_TRUE(url.startsWith(prefix));
    const QString hex = url.mid(prefix.size());
    // The payload is hex, so URL encoding leaves it unchanged and it matches the cipher text
    // directly.
    EXPECT_EQ(hex, EncryptString(BuildAdminQRJson(s)));  // hex passes URL encoding unchanged
    EXPECT_EQ(DecryptString(hex), BuildAdminQRJson(s));
    // The "pw" member reversed again is the cipher text of the password.
    const QString json = DecryptString(hex);
    // The 6 added characters skip over "pw":" to the value's first character.
    const int at = json.indexOf(QStringLiteral("\"pw\":\"")) + 6;
    QString pw = json.mid(at, json.indexOf('"', at) - at);
    std::reverse(pw.begin(), pw.end());
    EXPECT_EQ(DecryptString(pw), s.password);
}

// ---- secure payload ------------------------------------------------------------------------

TEST(SecureQRPayload, MembersAndDigest) {
    SecureQRSettings empty;
    // command1 has a default ("switchToStillsAndStart", as the sample's JSON shows). Clearing it
    // leaves expiry as the only member, and expiry is written even when it is 0.
    empty.command1.clear();
    empty.password = QStringLiteral("k");
    empty.baseUrl = QStringLiteral("https://b");
    EXPECT_EQ(BuildSecureQRJson(empty), QStringLiteral("{\"expiry\":0}"));
    // auth is the SHA-1 of the JSON followed by the password. j is the JSON percent-encoded, with
    // { " : } becoming %7B %22 %3A %7D.
    EXPECT_EQ(BuildSecureQRUrl(empty), QStringLiteral("https://b?auth=") + Sha1Hex(QStringLiteral("{\"expiry\":0}k")) +
                                           QStringLiteral("&j=%7B%22expiry%22%3A0%7D"));

    SecureQRSettings s = sampleSecure();
    EXPECT_EQ(BuildSecureQRJson(s),
              QStringLiteral("{\"c1\":\"switchToStillsAndStart\",\"autoemail\":\"guest@example.test\","
                             "\"autotext\":\"+15550001234\",\"id\":\"V42\",\"expiry\":1700000000}"));

    // The "j" value decoded is the JSON whose digest, with the password, is "auth".
    const QUrl url(BuildSecureQRUrl(s));
    const QUrlQuery q(url);
    const QString json = q.queryItemValue(QStringLiteral("j"), QUrl::FullyDecoded);
    EXPECT_EQ(json, BuildSecureQRJson(s));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("auth")), Sha1Hex(json + s.password));
    // A SHA-1 digest is 160 bits, which is 40 hex characters.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("auth")).size(), 40);

    // An empty password hashes the JSON alone; a later expiry changes JSON and digest.
    s.password.clear();
    // With an empty password the digest covers the JSON alone.
    EXPECT_TRUE(BuildSecureQRUrl(s).contains(Sha1Hex(BuildSecureQRJson(s))));
    SecureQRSettings later = s;
    later.expiryTime += 1;
    EXPECT_NE(BuildSecureQRUrl(later), BuildSecureQRUrl(s));
}

// ---- local sync payload --------------------------------------------------------------------

TEST(LocalSyncQRPayload, AddressPortAndEvent) {
    // Port 80 is left out of the address; any other port is written after a colon.
    EXPECT_EQ(LocalSyncAddress(QStringLiteral("192.168.1.20"), 80), QStringLiteral("http://192.168.1.20"));
    EXPECT_EQ(LocalSyncAddress(QStringLiteral("192.168.1.20"), 8080), QStringLiteral("http://192.168.1.20:8080"));
    EXPECT_EQ(BuildLocalSyncQRJson(QStringLiteral("10.0.0.2"), 80, -1),
              QStringLiteral("{\"sync\":\"http://10.0.0.2\"}"));
    EXPECT_EQ(BuildLocalSyncQRJson(QStringLiteral("10.0.0.2"), 8080, 2),
              QStringLiteral("{\"sync\":\"http://10.0.0.2:8080\",\"event\":2}"));
    const QString text = BuildLocalSyncQRText(QStringLiteral("10.0.0.2"), 8080, 2);
    ASSERT_TRUE(text.startsWith(QStringLiteral("tamselbooth:?c=")));
    // The text is the fixed prefix followed by the cipher text of the same JSON.
    EXPECT_EQ(DecryptString(text.mid(15)), BuildLocalSyncQRJson(QStringLiteral("10.0.0.2"), 8080, 2));
}
