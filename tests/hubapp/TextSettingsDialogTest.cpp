// The Text Message Settings dialog offscreen: its checks in order, the values handed back as
// typed, Cancel, Help and its look; the Preferences' "Settings..." button opens it; and the
// hub's window sends what lands in its text folder with the services named in its settings.
#include "hub/app/TextSettingsDialog.h"

#include "common/Cipher.h"
#include "common/Tokens.h"
#include "common/ui/MessageBox.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/TamselHubDlg.h"
#include "hub/core/HubLogic.h"
#include "hub/core/HubSettings.h"
#include "hub/sharing/RequestFile.h"
#include "platform/RegStore.h"
#include "tests/hub/HubPorts.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Each test starts from a shown dialog holding known values; showMembers comes before show so that
// the edits hold them.
class TextSettingsDlg : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.phoneNumber = "+15550001111";
        dlg.accountSid = "AC0123";
        dlg.authToken = "tok";
        dlg.countryPrefix = "+1";
        dlg.folder = "{documents}/Tamsel Didav for iPad";
        dlg.showMembers();
        dlg.show();
    }
    // Declared before dlg, so it is built first and destroyed last, and it outlives every box the
    // dialog shows.
    ScriptedMessageBoxes boxes;
    CTextSettingsDialog dlg;
};

TEST_F(TextSettingsDlg, ChecksInOrder) {
    // The cases run in order on one dialog, so each accepted value stays in place; a field's case
    // only gets through once every earlier field is valid, and the first failing field takes the
    // focus.
    const struct {
        QLineEdit* edit;
        const char* value;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {dlg.phoneEdit, "   ", "Please enter the Twilio messaging phone number"},
        {dlg.phoneEdit, "5550001111", "The Twilio messaging phone number must be in the form +12345678"},
        {dlg.phoneEdit, "+1 555-0001", "The Twilio messaging phone number must be in the form +12345678"},
        {dlg.phoneEdit, "  +1 555 0001 111 ", nullptr},
        {dlg.sidEdit, " ", "Please enter the Twilio AccountSID"},
        {dlg.sidEdit, "AC0123", nullptr},
        {dlg.tokenEdit, "", "Please enter the Twilio AuthToken"},
        {dlg.tokenEdit, "tok", nullptr},
        {dlg.prefixEdit, "", "Please enter the country prefix"},
        {dlg.prefixEdit, "+", "The country must be in the form +1 or +12"},
        {dlg.prefixEdit, "44", "The country must be in the form +1 or +12"},
        {dlg.prefixEdit, "+4a", "The country must be in the form +1 or +12"},
        {dlg.prefixEdit, "+1234", nullptr},
        {dlg.folderEdit, "", nullptr},  // the folder is not checked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        c.edit->setText(c.value);
        // Shown again because an accepted case closes the dialog.
        dlg.show();
        boxes.clear();
        dlg.okButton->click();
        // nullptr means OK passes: no box shows and the dialog is accepted.
        if (!c.message) {
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, kHubTitle);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].icon, MbIcon::Error);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), c.edit);
    }
    // The values go back as typed, blanks and all.
    EXPECT_EQ(dlg.phoneNumber, "  +1 555 0001 111 ");
    EXPECT_EQ(dlg.countryPrefix, "+1234");
    EXPECT_EQ(dlg.folder, "");
}

// The button opens the dialog modally, so the checks run from a zero-delay timer that fires inside
// its event loop.
TEST_F(TextSettingsDlg, OpenedFromPreferencesAndTakenOnlyOnOk) {
    CPreferencesDialog prefs;
    prefs.sendTexts = true;
    // The fields are, in order: the from number, the SID, the token, the prefix and the text
    // folder, as the checks below read them.
    prefs.text = {"+15550001111", "AC0123", "tok", "+44", "/data/texts"};
    prefs.textSettingsEditor = editTextAccount;
    prefs.showMembers();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CTextSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Text Message Settings");
        EXPECT_EQ(d->phoneEdit->text(), "+15550001111");
        EXPECT_EQ(d->sidEdit->text(), "AC0123");
        EXPECT_EQ(d->tokenEdit->text(), "tok");
        EXPECT_EQ(d->prefixEdit->text(), "+44");
        EXPECT_EQ(d->folderEdit->text(), "/data/texts");
        EXPECT_EQ(d->tokenEdit->echoMode(), QLineEdit::Password);
        d->phoneEdit->setText("+15550002222");
        d->sidEdit->setText("AC9999");
        d->tokenEdit->setText("tok2");
        d->prefixEdit->setText("+1");
        d->okButton->click();
    });
    prefs.textSettingsButton->click();
    EXPECT_EQ(prefs.text.MmsTwilioFrom, "+15550002222");
    EXPECT_EQ(prefs.text.MmsTwilioAccountSID, "AC9999");
    EXPECT_EQ(prefs.text.MmsTwilioAuthToken, "tok2");
    EXPECT_EQ(prefs.text.MmsCountryPrefix, "+1");
    // The folder keeps its value because only the other four fields were edited.
    EXPECT_EQ(prefs.text.textFolder, "/data/texts");

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CTextSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->sidEdit->setText("changed");
        d->cancelButton->click();
    });
    // Cancel leaves the SID from the previous OK.
    prefs.textSettingsButton->click();
    EXPECT_EQ(prefs.text.MmsTwilioAccountSID, "AC9999");
}

TEST_F(TextSettingsDlg, HelpAndLook) {
    QStringList opened;
    // The URL opener is swapped for a recorder and then put back, so no other test opens anything.
    UrlOpener previous = setUrlOpener([&](const QString& url) { opened << url; });
    dlg.helpButton->click();
    setUrlOpener(previous);
    EXPECT_EQ(opened, QStringList{kHubHelpUrl});
    EXPECT_TRUE(dlg.noteLabel->text().startsWith("To send text messages you need an account with Twilio"));
    // OK, Cancel and Help in one row at the foot, in that order from the left, Help at the right.
    const int y = dlg.okButton->y();
    EXPECT_EQ(dlg.cancelButton->y(), y);
    EXPECT_EQ(dlg.helpButton->y(), y);
    EXPECT_LT(dlg.okButton->x(), dlg.cancelButton->x());
    EXPECT_LT(dlg.cancelButton->x(), dlg.helpButton->x());
    // Help's right edge lies within two thirds of its own width from the dialog's right edge; with
    // a 400-wide dialog and a 90-wide button it must pass 340.
    EXPECT_GT(dlg.helpButton->geometry().right(), dlg.width() - 2 * dlg.helpButton->width() / 3);
    EXPECT_GT(dlg.okButton->x(), dlg.width() / 3);
    const QString png = testHome() + "/text-settings.png";
    EXPECT_TRUE(dlg.grab().save(png));
    // The picture is also copied out when TAMSEL_KEEP_PNG names a folder.
    if (qEnvironmentVariableIsSet("TAMSEL_KEEP_PNG"))
        QFile::copy(png, qEnvironmentVariable("TAMSEL_KEEP_PNG") + "/text-settings.png");
}

TEST(HubText, RequestInTheTextFolderGoesOut) {
    MailPeers* peers = MailPeers::get();
    ASSERT_NE(peers, nullptr);
    peers->clear();
    // The peers' texts folder and the watched folder both start empty, so a single JSON file can
    // only mean this request.
    QDir(peers->folder() + "/texts").removeRecursively();
    const QString folder = testHome() + "/hub-text/texts";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/ipad1");
    const QString keyFile = regKeyFilePath(QString::fromLatin1(kHubSettingsKey));
    // The stored settings file is removed before and after the test, so no other test's values
    // leak in.
    QFile::remove(keyFile);
    // Both text hosts point at the local peer's HTTPS port, which is checked against its CA file.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(peers->httpsPort);
    {
        RegKey key = RegKey::open(kHubSettingsKey);
        storeHubPorts();
        key.setDword("stayOnTop", 0);
        key.setDword("sendTexts", 1);
        key.setDword("sendEmailsAndTextsAtStartup", 1);
        key.setString("textFolder", folder);
        key.setString("MmsTwilioFrom", "+15550001111");
        key.setString("MmsTwilioAccountSID", "AC0123");
        // The token is stored encrypted, as the hub reads it.
        key.setString("MmsTwilioAuthToken", EncryptString("tok-secret"));
        key.setString("MmsCountryPrefix", "+44");
        key.setString("textMediaHost", host);
        key.setString("textMessagingHost", host);
        key.setString("textCaFile", peers->caFile());
    }
    const QString request = folder + "/ipad1/text_1.xml";
    writeFile(request,
              "<tamsel_systems_photobooth><text_info><to>07700 900123</to><message>Hello</message>"
              "</text_info></tamsel_systems_photobooth>");
    {
        // The window starts sending at once because sendEmailsAndTextsAtStartup is set.
        CTamselHubDlg dlg({QHostAddress("10.99.0.255")});
        dlg.show();
        EXPECT_EQ(dlg.sendingButton->text(), "Stop texts");
        const bool arrived =
            waitUntil([&] { return QDir(peers->folder() + "/texts").entryList({"*.json"}).size() == 1; }, 20000);
        QStringList lines;
        for (int i = 0; i < dlg.logList->count(); ++i) lines << dlg.logList->item(i)->text();
        // If the text never arrived, the log lines are printed.
        ASSERT_TRUE(arrived) << lines.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] {
            for (int i = 0; i < dlg.logList->count(); ++i)
                if (dlg.logList->item(i)->text().endsWith("Sent text to +*********123, " + request)) return true;
            return false;
        }));
        EXPECT_TRUE(waitUntil([&] { return dlg.statusLineWidget->text().contains("1 texts"); }));
        // The plain token never appears in the log.
        for (int i = 0; i < dlg.logList->count(); ++i)
            EXPECT_FALSE(dlg.logList->item(i)->text().contains("tok-secret"));
        dlg.OnExit();
    }
    // Waits for the background jobs so that the request file's status is written before it is
    // read.
    EXPECT_TRUE(waitForBlockingJobs(5000));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, request), RequestLoad::Ok);
    EXPECT_TRUE(hasStatusEntry(doc.document_element().child("text_info").child("send_status"), "sent"));
    const QByteArray sent =
        readFile(peers->folder() + "/texts/" + QDir(peers->folder() + "/texts").entryList({"*.json"}).value(0));
    // The number sent is the local one with the +44 prefix: "07700 900123" loses its leading zero
    // and the space and becomes "+447700900123".
    EXPECT_TRUE(sent.contains("\"+447700900123\"")) << sent.toStdString();
    QFile::remove(keyFile);
    // Resets the shortener settings so later tests start from the defaults.
    SetShortenerSettings(ShortenerSettings{});
}

}  // namespace
