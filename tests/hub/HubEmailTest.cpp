// The hub's window sends what lands in its email folder: settings from the store, the sending
// thread started with the window, the log line and the counter of the status line, and a clean
// stop. The Preferences' "Settings..." button opens the Email Settings dialog.
#include "hub/app/EmailSettingsDialog.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/TamselHubDlg.h"
#include "hub/core/HubSettings.h"
#include "hub/sharing/RequestFile.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "platform/RegStore.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/HubPorts.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Traces one request end to end: settings go into the store, a request and its photo go into a
// device subfolder of the email folder, and a shown hub window must deliver it to the SMTP peer,
// log it, count it on the status line and write its status back into the file.
TEST(HubEmail, RequestInTheEmailFolderGoesOut) {
    MailPeers* peers = MailPeers::get();
    ASSERT_NE(peers, nullptr);
    // Clearing the peers first means the single message counted at the end can only come from this
    // request.
    peers->clear();
    const QString folder = testHome() + "/hub-email/emails";
    // Removing the folder and then recreating the ipad1 subfolder gives an empty email folder, so
    // no request left from an earlier run is picked up.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/ipad1");
    const QString keyFile = regStoreRoot() + "/TamselHub/100.reg";
    // The settings key's file is removed before and after the run, so stored values from other
    // runs cannot reach this window and this run's values do not outlive it.
    QFile::remove(keyFile);
    {
        // The settings are written in their own block, so the RegKey is out of scope before the
        // window is made and reads them.
        RegKey key = RegKey::open(kHubSettingsKey);
        storeHubPorts();
        key.setDword("stayOnTop", 0);
        // sendEmails together with sendEmailsAndTextsAtStartup makes the window start sending as
        // soon as it is shown, which the "Stop emails" caption checks.
        key.setDword("sendEmails", 1);
        key.setDword("sendEmailsAndTextsAtStartup", 1);
        key.setString("emailFolder", folder);
        key.setString("emailServer", "127.0.0.1");
        key.setDword("emailPort", std::uint32_t(peers->smtpPort));
        key.setString("emailUsername", "hub");
        // The password is stored through EncryptString, the same form the sending tests hand to
        // EmailConfig.
        key.setString("emailPassword", EncryptString("s3cret"));
        key.setString("emailFromAddr", "booth@example.com");
        key.setString("mailCaFile", peers->caFile());
    }
    ASSERT_TRUE(writeJpeg(folder + "/ipad1/IMG_1.jpg", quadrantImage(64, 48)));
    const QString request = folder + "/ipad1/email_1.xml";
    // html_text holds an escaped img tag with the [image] placeholder, and attachment index 1
    // names the JPEG written just above.
    writeFile(request, "<tamsel_systems_photobooth><email_info><subject>Your photo</subject>"
                       "<html_text>&lt;img src=\"[image]\"&gt;</html_text><to>guest@example.com</to>"
                       "<attachments><file index=\"1\">IMG_1.jpg</file></attachments></email_info>"
                       "</tamsel_systems_photobooth>");
    {
        // The window gets one broadcast address; its ports come from storeHubPorts, so test
        // programs running side by side do not meet on the same ports.
        CTamselHubDlg dlg({QHostAddress("10.99.0.255")});
        dlg.show();
        EXPECT_EQ(dlg.sendingButton->text(), "Stop emails");
        // The sending thread runs on its own, so only polling shows when the peer has the message;
        // the wait allows 20 s.
        ASSERT_TRUE(waitUntil([&] { return !peers->received().empty(); }, 20000));
        ASSERT_TRUE(waitUntil([&] {
            // endsWith skips the time stamp that the state puts in front of each log line; the
            // line must name both the recipient and the full request path.
            for (int i = 0; i < dlg.logList->count(); ++i)
                if (dlg.logList->item(i)->text().endsWith("Sent email to guest@example.com, path: " + request)) return true;
            return false;
        }));
        // "1 emails" is buildStatusLine's wording for a session email count of one.
        EXPECT_TRUE(waitUntil([&] { return dlg.statusLineWidget->text().contains("1 emails"); }));
        // OnExit stops the workers, and waitForStoppingWorkers gives them 5 s to end, so no writer
        // is still busy with the request file when it is read back.
        dlg.OnExit();
    }
    EXPECT_TRUE(waitForStoppingWorkers(5000));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, request), RequestLoad::Ok);
    // The "sent" entry is read from the request file itself, under email_info/send_status.
    EXPECT_TRUE(hasStatusEntry(doc.document_element().child("email_info").child("send_status"), "sent"));
    // Still one message after the stop shows that the request did not go out a second time.
    EXPECT_EQ(peers->received().size(), 1u);
    QFile::remove(keyFile);
}

// Checks that the Settings button opens the email dialog modally, that an edit made there comes
// back into prefs.email, and that fields left alone keep their values.
TEST(HubEmail, PreferencesOpensTheEmailSettings) {
    ScriptedMessageBoxes boxes;
    CPreferencesDialog prefs;
    prefs.sendEmails = true;
    prefs.email = {"smtp.example.org", 587, "user", "pw", "from@example.org", "/data"};
    // editEmailAccount is installed as the editor that the button calls.
    prefs.emailSettingsEditor = editEmailAccount;
    prefs.showMembers();
    // click() below blocks until the modal dialog closes, so a zero-delay timer does the dialog's
    // work from inside its event loop, finding it as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CEmailSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Email Settings");
        d->usernameEdit->setText("operator");
        d->okButton->click();
    });
    prefs.emailSettingsButton->click();
    // Only the username was edited; the server keeps the value it was given before the dialog
    // opened.
    EXPECT_EQ(prefs.email.emailUsername, "operator");
    EXPECT_EQ(prefs.email.emailServer, "smtp.example.org");
}

}  // namespace
