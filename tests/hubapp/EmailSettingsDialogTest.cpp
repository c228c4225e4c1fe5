// The Email Settings dialog offscreen: the address rule, the Gmail host's controls, the checks
// before a test email, test emails to the real SMTP and REST peers, the sign-in button, and a
// close while a test email hangs on a silent server.
#include "hub/app/EmailSettingsDialog.h"

#include "common/ui/MessageBox.h"
#include "hub/app/PreferencesDialog.h"
#include "hub/core/HubLogic.h"
#include "hub/email/GmailAccessToken.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/MailPeers.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;

namespace {

// Each row gives an address and whether IsValidEmailAddress must accept it. Blanks around the
// address pass. Exactly one '@' is needed, with text before it and a dotted domain after it that
// has no empty first or last part.
TEST(EmailAddressRule, Cases) {
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.com", true},
        {"  ann@example.com  ", true},
        {"a@b.c", true},
        {"a@b.c.d", true},
        {"@example.com", false},
        {"ann@", false},
        {"ann@example", false},
        {"ann@.example.com", false},
        {"ann@example.", false},
        {"ann@ex@ample.com", false},
        {"ann", false},
        {"", false},
    };
    for (const auto& [address, valid] : cases) EXPECT_EQ(IsValidEmailAddress(address), valid) << address;
}

// The shared MailPeers is cleared, so received() holds only this test's messages. The dialog gets
// service settings aimed at those peers, and a picture folder that holds no image. dlg is declared
// after boxes, so it is destroyed first.
class EmailSettingsDlg : public ::testing::Test {
protected:
    void SetUp() override {
        peers = MailPeers::get();
        ASSERT_NE(peers, nullptr);
        peers->clear();
        dlg = std::make_unique<CEmailSettingsDialog>(nullptr, serviceFor(*peers));
        dlg->testImageFolder = testHome() + "/no-image-here";
        fill();
        dlg->show();
    }
    // The account of the SMTP peer, as the opener hands it over.
    void fill() {
        dlg->host = "127.0.0.1";
        dlg->port = peers->smtpPort;
        dlg->username = "hub";
        dlg->password = "s3cret";
        dlg->fromAddress = "booth@example.com";
        dlg->folder = "{documents}/Tamsel Didav for iPad";
        // OnInitDialog loads these members into the fields. fill is called again in loops to undo
        // the previous case's edits.
        dlg->OnInitDialog();
    }
    // Returns the progress list from top to bottom, i.e. the lines the dialog wrote for a test
    // email or a sign-in.
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < dlg->progressList->count(); ++i) out << dlg->progressList->item(i)->text();
        return out;
    }
    // Sends the test email and waits for its last line.
    QStringList testEmail(const QString& to) {
        dlg->testAddressEdit->setText(to);
        dlg->sendTestButton->click();
        // The email counts as done only when no test email runs and the send button is enabled
        // again.
        EXPECT_TRUE(waitUntil([&] { return !dlg->testEmailRunning() && dlg->sendTestButton->isEnabled(); }, 20000));
        return lines();
    }
    MailPeers* peers = nullptr;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CEmailSettingsDialog> dlg;
};

TEST_F(EmailSettingsDlg, GmailHostTurnsTheAccountFieldsOff) {
    EXPECT_TRUE(dlg->usernameEdit->isEnabled());
    EXPECT_FALSE(dlg->gmailButton->isVisible());
    // The host is compared without case, so "Smtp.Gmail.com" counts as Gmail. editingFinished is
    // emitted by hand, and the controls switch at once without OK; another host switches them
    // back.
    dlg->hostEdit->setText("Smtp.Gmail.com");
    emit dlg->hostEdit->editingFinished();  // the field loses the focus
    EXPECT_FALSE(dlg->usernameEdit->isEnabled());
    EXPECT_FALSE(dlg->passwordEdit->isEnabled());
    EXPECT_FALSE(dlg->portEdit->isEnabled());
    EXPECT_TRUE(dlg->gmailButton->isVisible());
    EXPECT_TRUE(dlg->isVisible());  // no OK needed
    dlg->hostEdit->setText("mail.example.org");
    emit dlg->hostEdit->editingFinished();
    EXPECT_TRUE(dlg->passwordEdit->isEnabled());
    EXPECT_FALSE(dlg->gmailButton->isVisible());
}

// Each row changes one field of an otherwise valid form. It expects exactly that message, the
// focus on that field, and no test email started. Each pass refills the form, so the rows do not
// depend on one another.
TEST_F(EmailSettingsDlg, ChecksBeforeATestEmail) {
    struct Case {
        std::function<void(CEmailSettingsDialog&)> change;
        const char* message;
        std::function<QLineEdit*(CEmailSettingsDialog&)> focus;
    } cases[] = {
        {[](auto& d) { d.hostEdit->clear(); }, "Please enter the name of the email host",
         [](auto& d) { return d.hostEdit; }},
        {[](auto& d) { d.usernameEdit->clear(); }, "Please enter the username", [](auto& d) { return d.usernameEdit; }},
        {[](auto& d) { d.passwordEdit->clear(); }, "Please enter the password", [](auto& d) { return d.passwordEdit; }},
        {[](auto& d) { d.fromEdit->clear(); }, "Please enter the email address", [](auto& d) { return d.fromEdit; }},
        {[](auto& d) { d.fromEdit->setText("booth@example"); }, "Please enter a valid email address",
         [](auto& d) { return d.fromEdit; }},
        {[](auto& d) { d.testAddressEdit->clear(); }, "Please enter the email address to send the test email to",
         [](auto& d) { return d.testAddressEdit; }},
        {[](auto& d) { d.testAddressEdit->setText("@example.com"); },
         "Please enter a valid email address to send the email to", [](auto& d) { return d.testAddressEdit; }},
        {[](auto& d) { d.portEdit->setText("25x"); }, "Please enter an integer.", [](auto& d) { return d.portEdit; }},
    };
    for (const Case& c : cases) {
        fill();
        dlg->testAddressEdit->setText("guest@example.com");
        c.change(*dlg);
        boxes.clear();
        dlg->sendTestButton->click();
        ASSERT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(boxes.shown()[0].caption, "Tamsel Hub");
        EXPECT_EQ(dlg->focusWidget(), c.focus(*dlg)) << c.message;
        EXPECT_FALSE(dlg->testEmailRunning());
    }
    // A Gmail host needs neither user name nor password.
    fill();
    dlg->hostEdit->setText("gmail.com");
    dlg->usernameEdit->clear();
    dlg->passwordEdit->clear();
    dlg->testAddressEdit->setText("guest@example.com");
    boxes.clear();
    // An empty stored token, reloaded by ResetGmailToken, makes the Gmail path report in the
    // progress list rather than in a box. Nothing reaches the peers.
    storeGmailToken({});
    ResetGmailToken(serviceFor(*peers).gmail);
    dlg->sendTestButton->click();
    EXPECT_TRUE(waitUntil([&] { return !dlg->testEmailRunning() && dlg->sendTestButton->isEnabled(); }));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(lines(),
              (QStringList{"Sending test email to: guest@example.com", "GMail account has not been authenticated."}));
    EXPECT_TRUE(peers->received().empty());
}

TEST_F(EmailSettingsDlg, TestEmailBySmtp) {
    // Blanks around the address pass; the notice comes first when there is no picture.
    EXPECT_EQ(testEmail("  guest@example.com "),
              (QStringList{"Sending test email to:   guest@example.com ",
                           "email_test.jpg image not found, sending test email without an image attachment...",
                           "Email sent successfully"}));
    auto received = peers->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["rcpt_tos"], nlohmann::json({"guest@example.com"}));
    EXPECT_EQ(received[0]["mail_from"], "booth@example.com");
    EXPECT_EQ(received[0]["subject"], "Photo booth test message");
    EXPECT_NE(received[0]["text"].get<std::string>().find("test message"), std::string::npos);
    EXPECT_EQ(received[0]["html"].get<std::string>().find("cid:"), std::string::npos);

    // With the picture beside the program: inline in the HTML.
    dlg->testImageFolder = testHome() + "/program";
    // With email_test.jpg written into testImageFolder, the second message's HTML must refer to a
    // part's non-empty content id. The text CONTENT_ID_STARFISH must not appear.
    ASSERT_TRUE(writeJpeg(dlg->testImageFolder + "/email_test.jpg", quadrantImage(200, 100)));
    EXPECT_EQ(testEmail("guest@example.com"),
              (QStringList{"Sending test email to: guest@example.com", "Email sent successfully"}));
    received = peers->received();
    ASSERT_EQ(received.size(), 2u);
    const std::string html = received[1]["html"].get<std::string>();
    std::string cid;
    for (const auto& p : received[1]["parts"])
        if (p.contains("cid") && !p["cid"].get<std::string>().empty()) cid = p["cid"].get<std::string>();
    ASSERT_FALSE(cid.empty());
    EXPECT_NE(html.find("cid:" + cid), std::string::npos);
    EXPECT_EQ(html.find("CONTENT_ID_STARFISH"), std::string::npos);

    // A wrong password, and a refused recipient.
    dlg->passwordEdit->setText("wrong");
    EXPECT_EQ(testEmail("guest@example.com").last(), "SMTP login failed - invalid username or password");
    dlg->passwordEdit->setText("s3cret");
    EXPECT_EQ(testEmail("reject@example.com").last(),
              "SMTP status=550, 550 5.1.1 <reject@example.com>: Recipient address rejected");
    dlg->portEdit->setText(QString::number(MailPeers::closedPort()));
    EXPECT_EQ(testEmail("guest@example.com").last(), "Unable to connect to server");
}

TEST_F(EmailSettingsDlg, TestEmailThroughTheRestCall) {
    // A stored token with a refresh token lets the "gmail" host send through the REST peer, which
    // marks the message via "rest". The peer's 500 answer then becomes the status line.
    storeGmailToken(R"({"access_token":"old","expires_in":3600,"refresh_token":"rt-test"})");
    ResetGmailToken(serviceFor(*peers).gmail);
    dlg->hostEdit->setText("gmail");
    EXPECT_EQ(testEmail("guest@example.com").last(), "Email sent successfully");
    auto received = peers->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["via"], "rest");
    peers->setControl({{"send_reply", {500, "oops"}}});
    EXPECT_EQ(testEmail("guest@example.com").last(), "Status code=500: oops");
    peers->clear();

    // No answer at all: the notice, then why on a line of its own.
    MailServiceSettings away = serviceFor(*peers);
    // Service settings are taken at construction, so a new dialog is built with apiUrl on the
    // closed port. Four lines are expected: the sending line, the no-image notice, "Error sending
    // email" and a non-empty reason.
    away.gmail.apiUrl = QString("https://127.0.0.1:%1").arg(MailPeers::closedPort());
    dlg = std::make_unique<CEmailSettingsDialog>(nullptr, away);
    dlg->testImageFolder = testHome() + "/no-image-here";
    fill();
    dlg->show();
    dlg->hostEdit->setText("gmail");
    const QStringList shown = testEmail("guest@example.com");
    ASSERT_EQ(shown.size(), 4) << shown.join("\n").toStdString();
    EXPECT_EQ(shown[2], "Error sending email");
    EXPECT_FALSE(shown[3].isEmpty());
    EXPECT_TRUE(peers->received().empty());
    // The token is emptied again so later tests do not find a sign-in.
    storeGmailToken({});
    ResetGmailToken(serviceFor(*peers).gmail);
}

TEST_F(EmailSettingsDlg, GmailAuthenticateRefreshesAStoredSignIn) {
    storeGmailToken(R"({"access_token":"old","expires_in":3600,"refresh_token":"rt-test"})");
    ResetGmailToken(serviceFor(*peers).gmail);
    dlg->hostEdit->setText("gmail.com");
    dlg->UpdateControls();
    // With a stored refresh token, the Gmail button refreshes access and writes exactly two lines.
    dlg->gmailButton->click();
    EXPECT_TRUE(waitUntil([&] { return lines().size() == 2; }, 20000));
    EXPECT_EQ(lines(), (QStringList{"Refreshing GMail access...", "GMail access refreshed"}));
    storeGmailToken({});
    ResetGmailToken(serviceFor(*peers).gmail);
}

// The window never waits for the token endpoint: the button and the status timer return while
// it holds the refresh, whose outcome comes later through the event loop.
TEST_F(EmailSettingsDlg, GmailAuthenticateLeavesTheWindowFreeWhileTheRefreshWaits) {
    storeGmailToken(R"({"access_token":"old","expires_in":3600,"refresh_token":"rt-test"})");
    GmailSettings held = serviceFor(*peers).gmail;
    held.transport.stallSeconds = 120;  // the peer's own hold (60 s at most) ends first
    ResetGmailToken(held);
    // hold_token makes the peer keep the token request unanswered until releaseToken. tokenWaiting
    // shows that the request arrived before OnTimer is called directly.
    peers->setControl({{"hold_token", true}});
    dlg->hostEdit->setText("gmail.com");
    dlg->UpdateControls();
    dlg->gmailButton->click();
    ASSERT_TRUE(waitUntil([&] { return peers->tokenWaiting() == 1; }, 20000));
    dlg->OnTimer();
    EXPECT_EQ(peers->tokenAnswered(), 0);  // both returned while the request waits
    EXPECT_EQ(lines(), QStringList{"Refreshing GMail access..."});
    EXPECT_FALSE(dlg->gmailButton->isEnabled());  // one refresh at a time

    // After the release, the refresh finishes through the event loop and the button is enabled
    // again.
    peers->releaseToken();
    EXPECT_TRUE(waitUntil([&] { return lines().size() == 2; }, 20000));
    EXPECT_EQ(lines(), (QStringList{"Refreshing GMail access...", "GMail access refreshed"}));
    EXPECT_TRUE(dlg->gmailButton->isEnabled());
    EXPECT_EQ(peers->tokenAnswered(), 1);
    storeGmailToken({});
    ResetGmailToken(serviceFor(*peers).gmail);
}

TEST_F(EmailSettingsDlg, ClosingWhileATestEmailHangs) {
    // A separate dialog aimed at the stall port with a 60-second stall. Cancel must end the
    // running test email within 3000 ms. It is reset explicitly before the fixture is torn down.
    MailServiceSettings slow = serviceFor(*peers);
    slow.transport.stallSeconds = 60;
    auto waiting = std::make_unique<CEmailSettingsDialog>(nullptr, slow);
    waiting->host = "127.0.0.1";
    waiting->port = peers->stallPort;
    waiting->username = "hub";
    waiting->password = "s3cret";
    waiting->fromAddress = "booth@example.com";
    waiting->OnInitDialog();
    waiting->show();
    waiting->testAddressEdit->setText("guest@example.com");
    waiting->sendTestButton->click();
    ASSERT_TRUE(waiting->testEmailRunning());
    QElapsedTimer t;
    t.start();
    waiting->cancelButton->click();
    EXPECT_FALSE(waiting->testEmailRunning());
    EXPECT_LT(t.elapsed(), 3000);
    waiting.reset();
}

// A close while the test email waits for the access token's refresh ends that request too.
TEST_F(EmailSettingsDlg, ClosingWhileTheTestEmailWaitsForTheToken) {
    storeGmailToken(R"({"access_token":"old","expires_in":3600,"refresh_token":"rt-test"})");
    MailServiceSettings held = serviceFor(*peers);
    held.gmail.transport.stallSeconds = 120;  // the peer's own hold (60 s at most) ends first
    ResetGmailToken(held.gmail);
    peers->setControl({{"hold_token", true}});
    dlg = std::make_unique<CEmailSettingsDialog>(nullptr, held);
    dlg->testImageFolder = testHome() + "/no-image-here";
    fill();
    dlg->show();
    dlg->hostEdit->setText("gmail");
    dlg->testAddressEdit->setText("guest@example.com");
    dlg->sendTestButton->click();
    ASSERT_TRUE(waitUntil([&] { return peers->tokenWaiting() == 1; }, 20000));
    dlg->cancelButton->click();
    EXPECT_FALSE(dlg->testEmailRunning());
    EXPECT_EQ(peers->tokenAnswered(), 0);  // closed while the request waits
    // The stored authorization survives the cancel. The held request is released only after the
    // dialog is destroyed, and the token is emptied for later tests.
    EXPECT_TRUE(GmailToken()->HasAuthorization());
    dlg.reset();
    peers->releaseToken();
    storeGmailToken({});
    ResetGmailToken(serviceFor(*peers).gmail);
}

TEST_F(EmailSettingsDlg, OkHandsTheValuesBack) {
    EmailAccount account{"smtp.example.org", 465, "user", "pw", "from@example.org", "/data/emails"};
    // editEmailAccount runs the dialog modally, so the checks are queued with singleShot(0) to run
    // inside its event loop on the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CEmailSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->hostEdit->text(), "smtp.example.org");
        EXPECT_EQ(d->portEdit->text(), "465");
        EXPECT_EQ(d->usernameEdit->text(), "user");
        EXPECT_EQ(d->passwordEdit->text(), "pw");
        EXPECT_EQ(d->passwordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->fromEdit->text(), "from@example.org");
        EXPECT_EQ(d->folderEdit->text(), "/data/emails");
        EXPECT_TRUE(d->testAddressEdit->text().isEmpty());
        d->portEdit->setText("2525");
        d->usernameEdit->setText("other user");
        d->passwordEdit->setText("other pw");
        d->fromEdit->setText("other@example.org");
        d->folderEdit->setText("/data/other");
        d->okButton->click();
    });
    // OK makes editEmailAccount return true and copy the fields back, with the port text 2525
    // parsed as an integer. The host is left as it was.
    ASSERT_TRUE(editEmailAccount(nullptr, account));
    EXPECT_EQ(account.emailServer, "smtp.example.org");
    EXPECT_EQ(account.emailPort, 2525);
    EXPECT_EQ(account.emailUsername, "other user");
    EXPECT_EQ(account.emailPassword, "other pw");
    EXPECT_EQ(account.emailFromAddr, "other@example.org");
    EXPECT_EQ(account.emailFolder, "/data/other");

    // Cancel returns false and leaves the account untouched despite the host edit.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CEmailSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->hostEdit->setText("changed");
        d->cancelButton->click();
    });
    EXPECT_FALSE(editEmailAccount(nullptr, account));
    EXPECT_EQ(account.emailServer, "smtp.example.org");
}

TEST_F(EmailSettingsDlg, HelpAndLook) {
    QStringList opened;
    UrlOpener previous = setUrlOpener([&](const QString& url) { opened << url; });
    // Help opens kMessageSettingsHelpUrl. Images of the plain and Gmail layouts are then saved
    // under testHome and copied to the folder named by TAMSEL_KEEP_PNG when it is set.
    dlg->helpButton->click();
    setUrlOpener(previous);
    EXPECT_EQ(opened, QStringList{kMessageSettingsHelpUrl});
    dlg->addProgressLine("Sending test email to: guest@example.com");
    dlg->addProgressLine("Email sent successfully");
    const QString png = testHome() + "/email-settings.png";
    EXPECT_TRUE(dlg->grab().save(png));
    dlg->hostEdit->setText("gmail.com");
    dlg->UpdateControls();
    EXPECT_TRUE(dlg->grab().save(testHome() + "/email-settings-gmail.png"));
    if (qEnvironmentVariableIsSet("TAMSEL_KEEP_PNG")) {
        QFile::copy(png, qEnvironmentVariable("TAMSEL_KEEP_PNG") + "/email-settings.png");
        QFile::copy(testHome() + "/email-settings-gmail.png",
                    qEnvironmentVariable("TAMSEL_KEEP_PNG") + "/email-settings-gmail.png");
    }
}

}  // namespace
