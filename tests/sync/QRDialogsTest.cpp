// The admin and secure QR code dialogs and the expiry dialog (offscreen, scripted boxes).
#include "common/Cipher.h"
#include "common/UrlEncoding.h"
#include "common/ui/MessageBox.h"
#include "editor/model/XmlHelpers.h"
#include "editor/sync/QRCodeRenderer.h"
#include "editor/syncui/QRCodeDialogs.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::editor;

using tamsel::MbIcon;
using tamsel::ScriptedMessageBoxes;
using tamsel::test::waitUntil;

namespace {
std::int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

AdminQRSettings adminSettings() {
    AdminQRSettings s;
    s.username = QStringLiteral("user");
    s.password = QStringLiteral("pw");
    s.baseUrl = QStringLiteral("https://qr.example.test/qs");
    s.syncUrl = QStringLiteral("https://sync.example.test/");
    s.vendorId = QStringLiteral("V1");
    s.quality = 2;
    s.expiryTime = 1000;  // long past
    return s;
}
}  // namespace

// show() loads the settings into the widgets, each control change updates the URL and the other
// widgets, and accept() writes the widgets back into settings.
TEST(AdminQRDialog, OpensWithTheMembersAndFollowsTheControls) {
    CQRCodeDlg d;
    d.settings = adminSettings();
    d.show();
    EXPECT_NEAR(double(d.settings.expiryTime), double(now() + 86400), 5);  // moved, though expiry is disabled
    EXPECT_EQ(d.usernameEdit->text(), QStringLiteral("user"));
    EXPECT_EQ(d.qualityCombo->currentText(), QStringLiteral("High"));
    EXPECT_EQ(d.passwordEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d.postPasswordEdit->isVisibleTo(&d));
    EXPECT_EQ(d.syncUrlLabel->text(), QStringLiteral("Sync URL:"));
    EXPECT_FALSE(d.expiryButton->isEnabled());
    EXPECT_EQ(d.expiryCheck->text(), QStringLiteral("Expiry (disabled)"));

    // The two URLs are equal even though d.settings.expiryTime has moved, so with expiry off the
    // time does not enter the URL.
    EXPECT_EQ(d.BuildQRCodeURL(), BuildAdminQRUrl(adminSettings()));
    // Rendering happens later, so the test waits for the first image. It then compares that image
    // with a direct render that uses the settings' quality, 2.
    ASSERT_TRUE(waitUntil([&] { return !d.codeView->lastImage().isNull(); }));
    EXPECT_EQ(d.codeView->lastImage(), RenderQRCodeBitmap(d.BuildQRCodeURL(), 2, {}));

    // HTTP POST shows the POST password; Dropbox renames the sync label.
    d.syncMethodCombo->setCurrentIndex(1);
    EXPECT_TRUE(d.postPasswordEdit->isVisibleTo(&d));
    EXPECT_TRUE(d.postPasswordLabel->isVisibleTo(&d));
    d.postPasswordEdit->setText(QStringLiteral("pp"));
    // After the base URL and three more characters, the rest decrypts to JSON. The password is
    // carried as its encrypted form reversed, while the POST address, POST password and vendor id
    // are plain.
    EXPECT_EQ(DecryptString(d.BuildQRCodeURL().mid(d.settings.baseUrl.size() + 3)),
              QStringLiteral("{\"user\":\"user\",\"pw\":\"%1\",\"post\":\"https://sync.example.test/"
                             "\",\"post_pw\":\"pp\",\"id\":\"V1\"}")
                  .arg([] {
                      QString h = EncryptString(QStringLiteral("pw"));
                      std::reverse(h.begin(), h.end());
                      return h;
                  }()));
    // Index 2 hides the POST password again and relabels the URL field.
    d.syncMethodCombo->setCurrentIndex(2);
    EXPECT_FALSE(d.postPasswordEdit->isVisibleTo(&d));
    EXPECT_EQ(d.syncUrlLabel->text(), QStringLiteral("Sync prefix:"));

    // Expiry on: the button is enabled and the check box names the time.
    d.expiryCheck->click();
    EXPECT_TRUE(d.expiryButton->isEnabled());
    EXPECT_EQ(d.expiryCheck->text(), QStringLiteral("Expiry: ") + FormatExpiryTime(d.settings.expiryTime));
    // The hook gets the time by reference and returns true to accept it. The button then stores
    // the time in settings and puts it into the check box text.
    d.runExpiryDialog = [](std::int64_t& t) {
        t = 2000000000;
        return true;
    };
    d.expiryButton->click();
    EXPECT_EQ(d.settings.expiryTime, 2000000000);
    EXPECT_EQ(d.expiryCheck->text(), QStringLiteral("Expiry: ") + FormatExpiryTime(2000000000));

    // A chosen overlay lands in the edit.
    d.chooseOverlayPath = [] { return QStringLiteral("/some/logo.png"); };
    d.overlayButton->click();
    EXPECT_EQ(d.overlayEdit->text(), QStringLiteral("/some/logo.png"));

    d.usernameEdit->setText(QStringLiteral("other"));
    // accept() copies the widgets back into settings: the typed username, sync method index 2, the
    // expiry flag and the overlay path.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.settings.username, QStringLiteral("other"));
    EXPECT_EQ(d.settings.syncMethod, 2);
    EXPECT_TRUE(d.settings.expiryEnabled);
    EXPECT_EQ(d.settings.overlay, QStringLiteral("/some/logo.png"));
}

// Save appends ".png" unless the name already ends with it in any letter case. It writes a 500 by
// 500 image and reports the written path in an information box with the program's caption.
TEST(AdminQRDialog, SaveAsPng) {
    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    CQRCodeDlg d;
    d.settings = adminSettings();
    d.show();
    struct Case {
        QString chosen, written;
    };
    // The three names are one with no extension, one with an upper-case ".PNG" that is kept as it
    // is, and one with ".jpg" that gets ".png" added after it.
    const std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("code")), dir.filePath(QStringLiteral("code.png"))},
        {dir.filePath(QStringLiteral("Code.PNG")), dir.filePath(QStringLiteral("Code.PNG"))},
        {dir.filePath(QStringLiteral("code.jpg")), dir.filePath(QStringLiteral("code.jpg.png"))},
    };
    for (const Case& c : cases) {
        // The list is cleared for each case so that every click must raise exactly one box of its
        // own.
        boxes.clear();
        d.chooseSavePath = [&] { return c.chosen; };
        d.saveButton->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("QR code saved as:\n") + c.written);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Tamsel Didav Event Editor"));
        EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Information);
        EXPECT_EQ(QImage(c.written).size(), QSize(500, 500));
    }
    // A file that cannot be written.
    boxes.clear();
    // The folder "missing" is never created inside the temporary directory, so the write fails.
    const QString bad = dir.filePath(QStringLiteral("missing/code.png"));
    d.chooseSavePath = [&] { return bad; };
    d.saveButton->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Error saving QR code as:\n") + bad);
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    // A failed save reports an error but leaves the dialog open.
    EXPECT_TRUE(d.isVisible());
    // A payload too long for a code: the line under the code says so, in the command line's
    // words, counting what the operator typed (not the encrypted text, twice as long), and Save
    // refuses with the same words before it asks for a file name.
    ASSERT_TRUE(waitUntil([&] { return !d.codeView->lastImage().isNull(); }));
    // With the normal payload the problem line under the code is empty.
    EXPECT_EQ(d.codeProblemLabel->text(), QString());
    boxes.clear();
    d.vendorIdEdit->setText(QString(3500, QChar('v')));
    // 3500 typed in VendorId, with the base URL (26), user (4), password (2) and sync URL (26).
    const QString tooLong = QStringLiteral("Error: the QR code text is too long to encode (3558 characters)");
    EXPECT_GT(d.BuildQRCodeURL().size(), 7000);
    ASSERT_TRUE(waitUntil([&] { return !d.codeProblemLabel->text().isEmpty(); }));
    EXPECT_EQ(d.codeProblemLabel->text(), tooLong);
    // When the text cannot be encoded, the view holds no image at all.
    EXPECT_TRUE(d.codeView->lastImage().isNull());
    EXPECT_TRUE(d.codeProblemLabel->isVisible());
    if (qEnvironmentVariableIsSet("TAMSEL_PICTURES"))  // for a look at the dialog
        d.grab().save(QDir(qEnvironmentVariable("TAMSEL_PICTURES")).filePath(QStringLiteral("admin-qr-too-long.png")));
    const QString longPath = dir.filePath(QStringLiteral("long.png"));
    int asked = 0;
    d.chooseSavePath = [&] {
        ++asked;
        return longPath;
    };
    d.saveButton->click();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, tooLong);
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Tamsel Didav Event Editor"));
    // The refusal writes no file.
    EXPECT_FALSE(QFile::exists(longPath));
    // A shorter text brings the code back and empties the line.
    d.vendorIdEdit->setText(QStringLiteral("V1"));
    // Going back to "V1" brings the image back and clears the line, so the too-long state does not
    // persist.
    ASSERT_TRUE(waitUntil([&] { return !d.codeView->lastImage().isNull(); }));
    EXPECT_EQ(d.codeProblemLabel->text(), QString());
}

// TypedLength adds up the typed lengths of what the code carries. These are the base URL, and the
// user with the password only when a password is set. Then come the sync URL, the POST password
// only for method 1 with a sync URL, and the vendor id.
TEST(QRGenerators, TypedLengthCountsWhatTheCodeCarriesAsTyped) {
    struct Case {
        const char* what;
        AdminQRSettings s;
        qsizetype length;
    };
    // Starts from method 0, and each case changes one field. In the sums, 10 is the base URL, 6
    // the user plus password, 9 the sync URL, 4 the POST password and 2 the vendor id.
    auto admin = [](auto change) {
        AdminQRSettings s;
        s.baseUrl = QStringLiteral("https://b/");  // 10
        s.username = QStringLiteral("user");
        s.password = QStringLiteral("pw");
        s.syncUrl = QStringLiteral("http://s/");  // 9
        s.vendorId = QStringLiteral("V1");
        s.postPassword = QStringLiteral("post");
        change(s);
        return s;
    };
    const Case cases[] = {
        {"GET: no POST password", admin([](AdminQRSettings&) {}), 10 + 6 + 9 + 2},
        {"user without password: neither", admin([](AdminQRSettings& s) { s.password.clear(); }), 10 + 9 + 2},
        {"POST: with its password", admin([](AdminQRSettings& s) { s.syncMethod = 1; }), 10 + 6 + 9 + 4 + 2},
        {"POST without address: neither", admin([](AdminQRSettings& s) {
             s.syncMethod = 1;
             s.syncUrl.clear();
         }),
         10 + 6 + 2},
        {"Dropbox prefix", admin([](AdminQRSettings& s) { s.syncMethod = 2; }), 10 + 6 + 9 + 2},
        {"a character beyond the BMP counts once",
         admin([](AdminQRSettings& s) { s.vendorId = QString::fromUcs4(U"\U0001F600"); }), 10 + 6 + 9 + 1},
    };
    for (const Case& c : cases) EXPECT_EQ(TypedLength(c.s), c.length) << c.what;

    // For secure settings the count is the base URL, command1, vendor id and auto e-mail, which
    // gives 10+2+2+3. The password is not counted.
    SecureQRSettings secure;
    secure.baseUrl = QStringLiteral("https://b/");
    secure.command1 = QStringLiteral("go");
    secure.password = QStringLiteral("hashed, not carried");
    secure.vendorId = QStringLiteral("V1");
    secure.autoEmail = QStringLiteral("a@b");
    EXPECT_EQ(TypedLength(secure), 10 + 2 + 2 + 3);
}

// A future expiry is left as it is by show(), unlike the past one from adminSettings(). reject()
// just ends with Rejected.
TEST(AdminQRDialog, CancelLeavesTheCallerUntouchedUntilOk) {
    CQRCodeDlg d;
    d.settings = adminSettings();
    const qint64 future = now() + 1000;  // in the future: kept
    d.settings.expiryTime = future;
    d.show();
    EXPECT_EQ(d.settings.expiryTime, future);
    d.reject();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// plusWeek and plusDay each set the time from now rather than adding to it, so a week followed by
// a day ends at now plus one day. With a future time, accept() shows no box.
TEST(QRExpiryDialog, ShortcutsAndOk) {
    ScriptedMessageBoxes boxes;
    CQRExpiryDialog d;
    d.expiryTime = 2000000000;
    d.show();
    // On open, the date and time edits together show the given expiry time.
    EXPECT_EQ(QDateTime(d.dateEdit->date(), d.timeEdit->time()).toSecsSinceEpoch(), 2000000000);
    d.plusWeek->click();
    EXPECT_NEAR(double(d.expiryTime), double(now() + 604800), 3);
    d.plusDay->click();
    d.accept();
    EXPECT_NEAR(double(d.expiryTime), double(now() + 86400), 3);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // A time in the past is taken after a warning.
    CQRExpiryDialog past;
    // A past time is kept by accept(), which shows a single warning naming the formatted time and
    // still returns Accepted.
    past.expiryTime = 1000000000;
    past.show();
    past.accept();
    EXPECT_EQ(past.expiryTime, 1000000000);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("WARNING: expiry time is less than the current time: ") + FormatExpiryTime(1000000000));
    EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Warning);
    EXPECT_EQ(past.result(), QDialog::Accepted);
}

// show() moves the past expiry 5 to now plus a day and fills command1 with a default. It also
// shows the password as plain text rather than masked.
TEST(SecureQRDialog, PayloadFollowsTheControlsAndUpdate) {
    CQRSecureCodeDlg d;
    d.settings.baseUrl = QStringLiteral("https://b.example.test");
    d.settings.password = QStringLiteral("k");
    d.settings.expiryTime = 5;
    d.show();
    const std::int64_t opened = d.settings.expiryTime;
    EXPECT_NEAR(double(opened), double(now() + 86400), 5);
    EXPECT_EQ(d.command1Edit->text(), QStringLiteral("switchToStillsAndStart"));
    EXPECT_EQ(d.passwordEdit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d.expiryLabel->text(), QStringLiteral("Expiry: ") + FormatExpiryTime(opened));

    d.command1Edit->clear();
    d.autoEmailEdit->setText(QStringLiteral("a@b.test"));
    // With command1 empty, the JSON holds only autoemail and expiry in that order. The URL's auth
    // is the SHA-1 hex of the JSON followed by the password, and j is the URL-encoded JSON.
    const QString json = QStringLiteral("{\"autoemail\":\"a@b.test\",\"expiry\":%1}").arg(opened);
    EXPECT_EQ(d.BuildSecureURL(), QStringLiteral("https://b.example.test?auth=") + Sha1Hex(json + QStringLiteral("k")) +
                                      QStringLiteral("&j=") + tamsel::urlEncodeUtf8(json));

    // "Update" twice: two seconds later, three distinct codes.
    const QString first = d.BuildSecureURL();
    // Each Update click adds one second to the expiry, so after two clicks it is opened + 2 and
    // all three URLs differ.
    d.updateButton->click();
    const QString second = d.BuildSecureURL();
    d.updateButton->click();
    const QString third = d.BuildSecureURL();
    EXPECT_EQ(d.settings.expiryTime, opened + 2);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
    EXPECT_EQ(d.expiryLabel->text(), QStringLiteral("Expiry: ") + FormatExpiryTime(opened + 2));
    // Waits until the view shows the latest URL, rendered with 1 as the second argument.
    ASSERT_TRUE(waitUntil([&] { return d.codeView->lastImage() == RenderQRCodeBitmap(third, 1, {}); }));

    d.runExpiryDialog = [](std::int64_t& t) {
        t = 1900000000;
        return true;
    };
    d.expiryButton->click();
    EXPECT_EQ(d.settings.expiryTime, 1900000000);
    EXPECT_EQ(d.expiryLabel->text(), QStringLiteral("Expiry: ") + FormatExpiryTime(1900000000));
    // A cancelled choice keeps the time.
    d.runExpiryDialog = [](std::int64_t& t) {
        t = 5;
        return false;
    };
    d.expiryButton->click();
    EXPECT_EQ(d.settings.expiryTime, 1900000000);

    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    // The secure dialog's Save also appends ".png" to a name that has no extension.
    d.chooseSavePath = [&] { return dir.filePath(QStringLiteral("secure")); };
    d.saveButton->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("QR code saved as:\n") + dir.filePath(QStringLiteral("secure.png")));
    // accept() writes back the e-mail and the cleared command1.
    d.accept();
    EXPECT_EQ(d.settings.autoEmail, QStringLiteral("a@b.test"));
    EXPECT_TRUE(d.settings.command1.isEmpty());
}
