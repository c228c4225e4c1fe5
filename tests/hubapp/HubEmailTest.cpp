// The hub's window sends what lands in its email folder: settings from the store, the sending
// thread started with the window, the log line and the counter of the status line, and a clean
// stop; a Close while a message is being sent starts nothing more, and a hub started again
// meanwhile sends every request once. The Preferences' "Settings..." button opens the Email
// Settings dialog.
#include "hub/app/EmailSettingsDialog.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/app/TamselHubDlg.h"
#include "hub/core/HubSettings.h"
#include "hub/email/EmailSender.h"
#include "hub/sharing/RequestFile.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"

#include "common/Cipher.h"
#include "common/ui/MessageBox.h"
#include "platform/RegStore.h"
#include "tests/hub/EmailTestSupport.h"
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
#include <algorithm>
#include <atomic>
#include <thread>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

QString hubSettingsFile() { return regKeyFilePath(QString::fromLatin1(kHubSettingsKey)); }

// Fresh hub settings that send the email folder's requests through the peers' SMTP server, on
// a hub that has sent nothing yet (the tests write the same requests again).
void storeEmailSettings(const MailPeers& peers, const QString& folder) {
    QFile::remove(hubSettingsFile());
    QDir(UnsavedStatusLedger(UnsavedStatusLedger::defaultPath()).sentRecordFolder()).removeRecursively();
    RegKey key = RegKey::open(kHubSettingsKey);
    storeHubPorts();
    key.setDword("stayOnTop", 0);
    key.setDword("sendEmails", 1);
    key.setDword("sendEmailsAndTextsAtStartup", 1);
    key.setString("emailFolder", folder);
    key.setString("emailServer", "127.0.0.1");
    key.setDword("emailPort", std::uint32_t(peers.smtpPort));
    key.setString("emailUsername", "hub");
    key.setString("emailPassword", EncryptString("s3cret"));
    key.setString("emailFromAddr", "booth@example.com");
    key.setString("mailCaFile", peers.caFile());
}

TEST(HubEmail, RequestInTheEmailFolderGoesOut) {
    MailPeers* peers = MailPeers::get();
    ASSERT_NE(peers, nullptr);
    peers->clear();
    const QString folder = testHome() + "/hub-email/emails";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/ipad1");
    const QString keyFile = hubSettingsFile();
    storeEmailSettings(*peers, folder);
    ASSERT_TRUE(writeJpeg(folder + "/ipad1/IMG_1.jpg", quadrantImage(64, 48)));
    const QString request = folder + "/ipad1/email_1.xml";
    writeFile(request,
              "<tamsel_systems_photobooth><email_info><subject>Your photo</subject>"
              "<html_text>&lt;img src=\"[image]\"&gt;</html_text><to>guest@example.com</to>"
              "<attachments><file index=\"1\">IMG_1.jpg</file></attachments></email_info>"
              "</tamsel_systems_photobooth>");
    {
        CTamselHubDlg dlg({QHostAddress("10.99.0.255")});
        dlg.show();
        EXPECT_EQ(dlg.sendingButton->text(), "Stop emails");
        ASSERT_TRUE(waitUntil([&] { return !peers->received().empty(); }, 20000));
        ASSERT_TRUE(waitUntil([&] {
            for (int i = 0; i < dlg.logList->count(); ++i)
                if (dlg.logList->item(i)->text().endsWith("Sent email to guest@example.com, path: " + request))
                    return true;
            return false;
        }));
        EXPECT_TRUE(waitUntil([&] { return dlg.statusLineWidget->text().contains("1 emails"); }));
        dlg.OnExit();
    }
    EXPECT_TRUE(waitForBlockingJobs(5000));
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, request), RequestLoad::Ok);
    EXPECT_TRUE(hasStatusEntry(doc.document_element().child("email_info").child("send_status"), "sent"));
    EXPECT_EQ(peers->received().size(), 1u);
    QFile::remove(keyFile);
}

// Three email requests of one iPad, a mail server that holds every message in DATA until the
// test lets it go, and the hub open with its first request in DATA.
class HubClosingWhileSending : public ::testing::Test {
protected:
    void SetUp() override {
        peers = MailPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clear();
        folder = testHome() + "/hub-closing/emails";
        QDir(folder).removeRecursively();
        storeEmailSettings(*peers, folder);
        for (int i = 1; i <= 3; ++i) {
            requests << folder + QString("/ipad1/email_%1.xml").arg(i);
            writeFile(requests.last(), QString("<tamsel_systems_photobooth><email_info><subject>Your photo</subject>"
                                               "<html_text>Hello</html_text><to>guest%1@example.com</to><attachments/>"
                                               "</email_info></tamsel_systems_photobooth>")
                                           .arg(i)
                                           .toUtf8());
        }
        peers->setControl({{"hold_data", true}});
        hub = std::make_unique<CTamselHubDlg>(QList<QHostAddress>{QHostAddress("10.99.0.255")});
        hub->show();
        ASSERT_TRUE(waitUntil([&] { return peers->dataWaiting() == 1; }, 20000));
    }
    void TearDown() override {
        if (!peers) return;
        peers->releaseData();
        hub.reset();
        EXPECT_TRUE(waitForBlockingJobs(20000));
        EXPECT_TRUE(waitUntil([&] { return peers->dataWaiting() == 0; }, 5000));
        peers->clear();
        QFile::remove(hubSettingsFile());
    }

    MailPeers* peers = nullptr;
    QString folder;
    QStringList requests;
    std::unique_ptr<CTamselHubDlg> hub;
};

TEST_F(HubClosingWhileSending, NothingNewStartsAfterClose) {
    hub->closeButton->click();
    EXPECT_TRUE(hub->shutDown());
    EXPECT_EQ(peers->dataWaiting(), 1);  // the window has gone with the first message still in DATA
    peers->releaseData();
    ASSERT_TRUE(waitForBlockingJobs(20000));
    EXPECT_EQ(peers->guestsReached(), QStringList{"guest1@example.com"});  // only the message under way
    EXPECT_EQ(requestStatuses(requests[0]), QStringList{"sent"});
    EXPECT_EQ(requestStatuses(requests[1]), QStringList{});
    EXPECT_EQ(requestStatuses(requests[2]), QStringList{});
}

TEST_F(HubClosingWhileSending, AHubStartedAgainSendsEveryRequestOnce) {
    const CHubSettings settings = hub->settings;
    hub->closeButton->click();
    EXPECT_EQ(peers->dataWaiting(), 1);
    // Started again while the closed hub's message is still in DATA: the hub's sender and
    // sending thread on the same settings, with the rounds run here on a clock of their own.
    EmailSender::Hooks eh;
    eh.ledger = std::make_shared<UnsavedStatusLedger>(UnsavedStatusLedger::defaultPath());
    auto sender = std::make_shared<EmailSender>(eh, MailServiceSettings::fromStore());
    sender->setConfig(EmailConfig{settings.emailServer, settings.emailPort, settings.emailUsername,
                                  settings.emailPassword, settings.emailFromAddr, settings.emailAutoRotateJpegs});
    std::atomic<qint64> clock{1000000};
    SendingThread::Hooks h;
    h.now = [&] { return clock.load(); };
    h.ledger = eh.ledger;
    SendingThread again(h, sender);
    again.setConfig(SendingConfig{true, false, settings.emailFolder, {}});
    again.setSendingActive(true);
    again.RunRound();  // first sight
    clock += 3;
    std::atomic<bool> walked{false};
    std::thread walk([&] {
        again.RunRound();
        walked = true;
    });
    // The walk passes over what the closed hub holds; were it to send the first request too,
    // its message would wait in DATA beside the other.
    EXPECT_TRUE(waitUntil([&] { return walked || peers->dataWaiting() > 1; }, 20000));
    peers->releaseData();
    walk.join();
    EXPECT_TRUE(waitForBlockingJobs(20000));  // the closed hub has ended its send
    again.RunRound();
    EXPECT_EQ(peers->guestsReached(), (QStringList{"guest1@example.com", "guest2@example.com", "guest3@example.com"}));
    for (const QString& r : requests) EXPECT_EQ(requestStatuses(r), QStringList{"sent"}) << r.toStdString();
}

// A Close while the mail server leaves the AUTH command unanswered ends that session at once,
// long before the stall limit would (60 s): the request holds no error entry, and a hub started
// again sends it once.
TEST(HubEmail, ACloseEndsASessionTheServerHoldsWithoutAnErrorEntry) {
    MailPeers* peers = MailPeers::get();
    ASSERT_NE(peers, nullptr);
    peers->clear();
    const QString folder = testHome() + "/hub-close-auth/emails";
    QDir(folder).removeRecursively();
    storeEmailSettings(*peers, folder);
    const QString request = folder + "/ipad1/email_1.xml";
    writeFile(request,
              "<tamsel_systems_photobooth><email_info><subject>Your photo</subject><html_text>Hello</html_text>"
              "<to>guest@example.com</to><attachments/></email_info></tamsel_systems_photobooth>");
    peers->setControl({{"stall", "AUTH"}});
    {
        CTamselHubDlg dlg({QHostAddress("10.99.0.255")});
        dlg.show();
        ASSERT_TRUE(waitUntil([&] { return peers->stalling() == "AUTH"; }, 20000));
        dlg.closeButton->click();
        EXPECT_TRUE(dlg.shutDown());
    }
    EXPECT_TRUE(waitForBlockingJobs(5000));
    EXPECT_EQ(requestStatuses(request), QStringList{});
    EXPECT_TRUE(peers->received().empty());

    peers->setControl(nlohmann::json::object());
    {
        CTamselHubDlg dlg({QHostAddress("10.99.0.255")});
        dlg.show();
        EXPECT_TRUE(waitUntil([&] { return requestStatuses(request) == QStringList{"sent"}; }, 20000));
        dlg.OnExit();
    }
    EXPECT_TRUE(waitForBlockingJobs(5000));
    EXPECT_EQ(peers->guestsReached(), QStringList{"guest@example.com"});
    QFile::remove(hubSettingsFile());
}

TEST(HubEmail, PreferencesOpensTheEmailSettings) {
    ScriptedMessageBoxes boxes;
    CPreferencesDialog prefs;
    prefs.sendEmails = true;
    prefs.email = {"smtp.example.org", 587, "user", "pw", "from@example.org", "/data"};
    prefs.emailSettingsEditor = editEmailAccount;
    prefs.showMembers();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CEmailSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Email Settings");
        d->usernameEdit->setText("operator");
        d->okButton->click();
    });
    prefs.emailSettingsButton->click();
    EXPECT_EQ(prefs.email.emailUsername, "operator");
    EXPECT_EQ(prefs.email.emailServer, "smtp.example.org");
}

}  // namespace
