// The email sender against real peers on loopback: an SMTP server with STARTTLS and AUTH and
// an HTTPS REST send call with its sign-in service (tests/hub/mail_peers.py). The messages the
// servers received are checked part by part: recipients, sender, subject, HTML whose "cid:"
// references resolve to inline parts, attachment names and bytes, non-ASCII texts. Then the
// failures, the hostile requests and the status write-back.
#include "hub/email/EmailSender.h"
#include "hub/email/GmailAccessToken.h"
#include "hub/email/GmailApi.h"
#include "hub/email/MimeEmail.h"
#include "hub/email/SmtpClient.h"
#include "hub/sharing/AttachmentImages.h"
#include "hub/sharing/RequestFile.h"

#include "common/Cipher.h"
#include "platform/RegStore.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/MailPeers.h"
#include "tests/hub/SenderTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;
using nlohmann::json;

namespace {

QString qs(const json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }
// A text member of a received message's summary ("" when it has none).
QString field(const json& j, const char* key) { return j.is_object() && j.contains(key) ? qs(j.at(key)) : QString(); }

class EmailSend : public SenderFixture<EmailSender, MailServiceSettings, EmailConfig> {
protected:
    EmailSend() : SenderFixture("email", "email_info") {}
    void SetUp() override {
        SenderFixture::SetUp();
        if (HasFatalFailure()) return;
        service = serviceFor(*peers);
        config.emailServer = "127.0.0.1";
        config.emailPort = peers->smtpPort;
        config.emailUsername = "hub";
        config.emailPassword = EncryptString("s3cret");
        config.emailFromAddr = "booth@example.com";
        makeSender();
    }
    // A request to one address with one small photo.
    QString simpleRequest(const QString& name, const QString& to = "guest@example.com") {
        writeJpeg(folder + "/small.jpg", quadrantImage(40, 30));
        return request(name, "<subject>Your photo</subject><html_text>&lt;img src=\"[image]\"&gt;</html_text><to>" +
                                 to + "</to><attachments><file index=\"1\">small.jpg</file></attachments>");
    }
    QStringList leftInTemp() const { return QDir(PrivateTempFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // The peers' SMTP account, for the client alone.
    SmtpAccount smtpAccount() const {
        SmtpAccount a;
        a.host = "127.0.0.1";
        a.port = peers->smtpPort;
        a.username = "hub";
        a.password = "s3cret";
        a.transport = service.transport;
        return a;
    }
};

TEST_F(EmailSend, SmtpMessageWithInlinePhotosAndAttachments) {
    const QImage photo = quadrantImage(600, 400);
    for (const char* n : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "off.jpg", "IMG_7{{name{Ann Lee}}}_3.jpg"})
        ASSERT_TRUE(writeJpeg(folder + "/" + n, photo));
    ASSERT_TRUE(writeFile(folder + "/clip.mp4", QByteArray(5000, 'm')));
    const QString secondTo = ":" + EncryptString("second@example.com");
    const QString path = request(
        "req.xml",
        QString("<subject>Gr\u00FC\u00DFe aus der Fotobox \u2713</subject>"
                "<to>first@example.com</to><to>%1</to>"
                "<cc> copy@example.com <more>copy2@example.com</more></cc>"
                "<from>guest@evil.example</from>"
                "<html_text><![CDATA[<html><body><p>Fr\u00FChling f\u00FCr {to}</p><img src=\"[image]\"><img "
                "src=\"{image2}\"><img src=\"photo3.jpg\"><img src=\"{image5}\"><img src=\"{image6}\"></body></html>]]>"
                "</html_text><attachments>"
                "<file index=\"1\" md5=\"%2\">p1.jpg</file>"
                "<file index=\"2\" name=\"{second}\" max_width=\"300\" max_height=\"300\">p2.jpg</file>"
                "<file name=\"photo3.jpg\">p3.jpg</file>"
                "<file>p4.jpg</file>"
                "<file index=\"5\">clip.mp4</file>"
                "<file index=\"6\" attach=\"False\">off.jpg</file>"
                "<file>IMG_7{{name{Ann Lee}}}_3.jpg</file>"
                "</attachments>")
            .arg(secondTo, Md5HexOfFile(folder + "/p1.jpg").toUpper()));

    ASSERT_EQ(send(path), SendOutcome::Sent) << logged.join("\n").toStdString();
    EXPECT_EQ(logged, QStringList{"Sent email to first@example.com, " + secondTo + ", path: " + path});
    EXPECT_EQ(statuses(path), QStringList{"sent"});
    pugi::xml_document doc;
    loadRequestFile(doc, path);
    const pugi::xml_node entry = doc.document_element().child("email_info").child("send_status").child("status");
    EXPECT_STREQ(entry.attribute("date").value(), "2024/05/31");
    EXPECT_STREQ(entry.attribute("time").value(), "13:14:15");
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(",").toStdString();

    const auto received = peers->received();
    ASSERT_EQ(received.size(), 1u);
    const json& m = received[0];
    ASSERT_TRUE(m.is_object() && m.contains("parts")) << m.dump();
    EXPECT_EQ(m["via"], "smtp");
    EXPECT_EQ(m["login"], "hub");
    EXPECT_EQ(m["mail_from"], "booth@example.com");  // the account's, not the request's
    EXPECT_EQ(m["rcpt_tos"],
              json({"first@example.com", "second@example.com", "copy@example.com", "copy2@example.com"}));
    EXPECT_EQ(field(m, "subject"), QString("Gr\u00FC\u00DFe aus der Fotobox \u2713"));
    EXPECT_EQ(field(m, "header_from"), "booth@example.com");
    EXPECT_TRUE(field(m, "header_to").contains("second@example.com"));
    EXPECT_TRUE(field(m, "header_cc").contains("copy2@example.com"));
    EXPECT_FALSE(m["bare_lf"].get<bool>());

    const QString html = field(m, "html");
    EXPECT_TRUE(html.contains("<p>Fr&#252;hling f&#252;r first@example.com</p>")) << html.toStdString();
    EXPECT_TRUE(html.contains("{image5}"));  // a movie is never inlined
    EXPECT_TRUE(html.contains("{image6}"));  // nor a file switched off
    // Every reference names an inline part, and each photo is there once.
    std::map<QString, json> byCid;
    for (const json& p : m["parts"])
        if (!field(p, "cid").isEmpty()) byCid[field(p, "cid")] = p;
    const QRegularExpression ref("src=\"cid:([^\"]+)\"");
    QStringList cids;
    for (auto it = ref.globalMatch(html); it.hasNext();) cids << it.next().captured(1);
    ASSERT_EQ(cids.size(), 3);
    for (const QString& cid : cids) {
        ASSERT_TRUE(byCid.count(cid)) << cid.toStdString();
        EXPECT_EQ(field(byCid[cid], "disposition"), "inline");
        EXPECT_EQ(field(byCid[cid], "type"), "image/jpeg");
    }
    EXPECT_EQ(field(byCid[cids[0]], "md5"), Md5HexOfFile(folder + "/p1.jpg"));
    EXPECT_EQ(field(byCid[cids[1]], "filename"), "p2_second.jpg");  // the prepared photo
    EXPECT_NE(field(byCid[cids[1]], "md5"), Md5HexOfFile(folder + "/p2.jpg"));
    EXPECT_EQ(field(byCid[cids[2]], "md5"), Md5HexOfFile(folder + "/p3.jpg"));

    // What is not inline is attached, under its shown name, byte for byte.
    QStringList attached;
    for (const json& p : m["parts"]) {
        if (field(p, "disposition") != "attachment") continue;
        attached << field(p, "filename");
        const QString source = field(p, "filename") == "IMG_7_Ann Lee.jpg" ? folder + "/IMG_7{{name{Ann Lee}}}_3.jpg"
                                                                           : folder + "/" + field(p, "filename");
        EXPECT_EQ(field(p, "md5"), Md5HexOfFile(source)) << p.dump();
    }
    EXPECT_EQ(attached, (QStringList{"p4.jpg", "clip.mp4", "IMG_7_Ann Lee.jpg"}));
}

TEST_F(EmailSend, SenderAddressFollowsTheSetting) {
    service.alwaysFromAccount = false;
    makeSender();
    writeJpeg(folder + "/small.jpg", quadrantImage(40, 30));
    const auto body = [](const QString& from) {
        return "<subject>s</subject><html_text>x</html_text><to>guest@example.com</to>" + from + "<attachments/>";
    };
    ASSERT_EQ(send(request("a.xml", body("<from>event@example.org</from>"))), SendOutcome::Sent);
    ASSERT_EQ(send(request("b.xml", body(""))), SendOutcome::Sent);
    ASSERT_EQ(send(request("c.xml", body("<from/>"))), SendOutcome::Sent);
    const auto received = peers->received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0]["mail_from"], "event@example.org");
    EXPECT_EQ(received[1]["mail_from"], "booth@example.com");
    EXPECT_EQ(received[2]["mail_from"], "<>");  // the null sender
}

TEST_F(EmailSend, SmtpFailures) {
    // The mail server answers up to the command named, then says nothing.
    const auto stallAt = [this](const char* command) {
        return [this, command](EmailConfig&, MailServiceSettings& s) {
            peers->setControl({{"stall", command}});
            s.transport.stallSeconds = 2;
        };
    };
    struct Case {
        const char* what;
        std::function<void(EmailConfig&, MailServiceSettings&)> change;
        const char* to;
        QString status;
        SendOutcome outcome;
    } cases[] = {
        {"refused connection", [](EmailConfig& c, auto&) { c.emailPort = MailPeers::closedPort(); },
         "guest@example.com", "Unable to connect to server", SendOutcome::ServiceUnavailable},
        // A server that falls silent once connected: the status says where.
        {"no greeting",
         [this](EmailConfig& c, MailServiceSettings& s) {
             c.emailPort = peers->stallPort;
             s.transport.connectTimeoutSeconds = 1;  // the greeting belongs to the connection
             s.transport.stallSeconds = 1;
         },
         "guest@example.com", "The server did not answer with its greeting after the connection was made",
         SendOutcome::ServiceUnavailable},
        {"silent after STARTTLS", stallAt("STARTTLS"), "guest@example.com",
         "The server did not answer the STARTTLS command", SendOutcome::ServiceUnavailable},
        {"silent in the TLS handshake",
         [stallAt](EmailConfig& c, MailServiceSettings& s) {
             stallAt("TLS")(c, s);
             s.transport.connectTimeoutSeconds = 3;  // the handshake belongs to the connection
         },
         "guest@example.com", "The server did not answer during the TLS handshake after STARTTLS",
         SendOutcome::ServiceUnavailable},
        {"silent after AUTH", stallAt("AUTH"), "guest@example.com", "The server did not answer the AUTH command",
         SendOutcome::ServiceUnavailable},
        {"silent after MAIL FROM", stallAt("MAIL"), "guest@example.com",
         "The server did not answer the MAIL FROM command", SendOutcome::ServiceUnavailable},
        {"silent after the message",
         [stallAt](EmailConfig& c, MailServiceSettings& s) {
             stallAt("MESSAGE")(c, s);
             s.messageReplySeconds = 3;  // the answer to the message's end has a limit of its own
         },
         "guest@example.com", "The server did not answer after the message was sent", SendOutcome::ServiceUnavailable},
        {"certificate of an unknown signer",
         [](auto&, MailServiceSettings& s) { s.transport.caFile = "/etc/hostname"; }, "guest@example.com",
         "Unable to connect to server", SendOutcome::Failed},
        {"AUTH 535", [](EmailConfig& c, auto&) { c.emailPassword = EncryptString("wrong"); }, "guest@example.com",
         "SMTP login failed - invalid username or password", SendOutcome::Failed},
        {"RCPT 550", [](auto&, auto&) {}, "reject@example.com",
         "SMTP status=550, 550 5.1.1 <reject@example.com>: Recipient address rejected", SendOutcome::Failed},
        {"RCPT 451", [](auto&, auto&) {}, "busy@example.com", "SMTP status=451, 451 4.3.0 Try again later",
         SendOutcome::ServiceUnavailable},
    };
    const MailServiceSettings good = service;
    const EmailConfig goodConfig = config;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service = good;
        config = goodConfig;
        peers->clear();
        c.change(config, service);
        makeSender();
        logged.clear();
        const QString path = simpleRequest(QString("fail%1.xml").arg(n++), c.to);
        EXPECT_EQ(send(path), c.outcome);
        EXPECT_EQ(statuses(path), QStringList{"error: " + c.status});
        EXPECT_TRUE(logged.contains("Send email thread error: " + c.status)) << logged.join("\n").toStdString();
        for (const QString& line : logged) EXPECT_FALSE(line.contains("s3cret") || line.contains("wrong"));
    }
    EXPECT_TRUE(peers->received().empty());
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(EmailSend, HostileRequestsEndWithAClearStatusAndNoSend) {
    ASSERT_TRUE(writeJpeg(testHome() + "/email/outside.jpg", quadrantImage(20, 20)));
    ASSERT_TRUE(QFile::link(testHome() + "/email/outside.jpg", folder + "/link.jpg"));
    ASSERT_TRUE(writeJpeg(folder + "/ok.jpg", quadrantImage(20, 20)));
    const auto body = [](const QString& to, const QString& files, const QString& html = "x") {
        return "<subject>s</subject><html_text>" + html + "</html_text>" + to + "<attachments>" + files +
               "</attachments>";
    };
    const QString one = "<to>guest@example.com</to>";
    QString many;
    for (int i = 0; i < 10000; ++i) many += QString("<to>g%1@example.com</to>").arg(i);

    struct Case {
        const char* what;
        QString inner;
        QString status;  // the entry written, empty for none
        QString log;     // after "Send email thread error: "
    } cases[] = {
        {"parent folder", body(one, "<file>ok.jpg</file><file>../outside.jpg</file>"),
         "Attachment '../outside.jpg' lies outside the request's folder, XML file: %1", ""},
        {"absolute path", body(one, "<file>/etc/passwd</file>"),
         "Attachment '/etc/passwd' lies outside the request's folder, XML file: %1", ""},
        {"backslash parent", body(one, "<file>..\\outside.jpg</file>"),
         "Attachment '..\\outside.jpg' lies outside the request's folder, XML file: %1", ""},
        {"link out", body(one, "<file>link.jpg</file>"),
         "Attachment 'link.jpg' lies outside the request's folder, XML file: %1", ""},
        {"10,000 recipients", body(many, ""), "Too many recipients (10000) in %1", ""},
        {"commands in an address", body("<to>a@example.com&#13;&#10;RCPT TO:&lt;x@example.net&gt;</to>", ""),
         "Invalid email address 'a@example.com??RCPT TO:<x@example.net>' in %1", ""},
        {"missing file", body(one, "<file>nowhere.jpg</file>"), "", "Attachment 'nowhere.jpg' not found, XML file: %1"},
        {"a folder as file", body(one, "<file>.</file>"), "", "Attachment '.' not found, XML file: %1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        const QString path = request(QString("hostile%1.xml").arg(n++), c.inner);
        EXPECT_EQ(send(path), SendOutcome::Failed);
        const QString status = c.status.isEmpty() ? QString() : QString(c.status).arg(path);
        const QString log = c.log.isEmpty() ? status : QString(c.log).arg(path);
        EXPECT_EQ(statuses(path), c.status.isEmpty() ? QStringList() : QStringList{"error: " + status});
        EXPECT_EQ(logged, QStringList{"Send email thread error: " + log});
    }

    // Malformed XML and a request file too large to read: first sight says so, and so does a send.
    const QString broken = folder + "/broken.xml";
    writeFile(broken, "<tamsel_systems_photobooth><email_info><to>a@b.c</to>");
    const QString huge = folder + "/huge.xml";
    writeFile(huge, "<tamsel_systems_photobooth><email_info><html_text>" + QByteArray(9 * 1024 * 1024, 'h') +
                        "</html_text></email_info></tamsel_systems_photobooth>");
    logged.clear();
    EXPECT_FALSE(sender->CheckRequest(broken));
    EXPECT_FALSE(sender->CheckRequest(huge));
    EXPECT_EQ(send(broken), SendOutcome::Failed);
    EXPECT_EQ(send(huge), SendOutcome::Failed);
    EXPECT_EQ(logged, (QStringList{"Send email thread: invalid XML file: " + broken,
                                   "Send email thread: request file too large: " + huge,
                                   "Send email thread error: Send email thread: invalid XML file: " + broken,
                                   "Send email thread error: Send email thread: request file too large: " + huge}));
    EXPECT_TRUE(peers->received().empty());
}

// A plain file where the private temporary folder was: nothing can be written there until
// the guard goes (the next use makes a new folder).
class BlockedTempFolder {
public:
    BlockedTempFolder() : path_(PrivateTempFolder()) {
        QDir(path_).removeRecursively();
        writeFile(path_, "not a folder");
    }
    ~BlockedTempFolder() { QFile::remove(path_); }
    BlockedTempFolder(const BlockedTempFolder&) = delete;
    BlockedTempFolder& operator=(const BlockedTempFolder&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Each way a request ends between reading it and handing the message to the server: what is
// logged, what is written back and what the sending thread is told.
TEST_F(EmailSend, FailuresBeforeTheMessageGoes) {
    const QString html = "<html_text>&lt;img src=\"[image]\"&gt;</html_text>";
    const auto body = [](const QString& extra, const QString& files) {
        return "<subject>s</subject><to>guest@example.com</to>" + extra + "<attachments>" + files + "</attachments>";
    };
    struct Case {
        const char* what;
        std::function<void(EmailConfig&, MailServiceSettings&)> change;
        QString inner;
        QString gone;  // a file of the folder removed once the status container is written
        bool blockTemp;
        SendOutcome outcome;
        QString status;  // the "error: " entry written, empty for none; %1 the request, %2 the folder
        QString log;     // after "Send email thread error: "; empty: as the status
    } cases[] = {
        {"no recipient",
         {},
         "<subject>s</subject><html_text>x</html_text><attachments/>",
         "",
         false,
         SendOutcome::Failed,
         "",
         "<to> tag not found: %1"},
        {"account's sender not an address", [](EmailConfig& c, auto&) { c.emailFromAddr = "booth at example.com"; },
         body("<html_text>x</html_text>", ""), "", false, SendOutcome::Failed,
         "Invalid sender address 'booth at example.com' in %1", ""},
        {"request's sender with a line break", [](auto&, MailServiceSettings& s) { s.alwaysFromAccount = false; },
         body("<html_text>x</html_text><from>a@example.com&#13;&#10;DATA</from>", ""), "", false, SendOutcome::Failed,
         "Invalid sender address 'a@example.com??DATA' in %1", ""},
        {"too many attachments", [](auto&, MailServiceSettings& s) { s.maxAttachments = 2; },
         body("<html_text>x</html_text>", "<file>a.jpg</file><file>b.jpg</file><file>c.jpg</file>"), "", false,
         SendOutcome::Failed, "Too many attachments (3) in %1", ""},
        {"prepared photo cannot be saved",
         {},
         body(html, "<file index=\"1\" max_width=\"10\" max_height=\"10\">small.jpg</file>"),
         "",
         true,
         SendOutcome::ServiceUnavailable,
         "",
         "Error saving prepared image of %2/small.jpg, XML file: %1"},
        {"inline photo gone",
         {},
         body(html, "<file index=\"1\">gone.jpg</file>"),
         "gone.jpg",
         false,
         SendOutcome::Failed,
         "",
         "Unable to read attachment %2/gone.jpg, XML file: %1"},
        {"attached file gone",
         {},
         body("<html_text>x</html_text>", "<file>gone.jpg</file>"),
         "gone.jpg",
         false,
         SendOutcome::Failed,
         "",
         "Unable to read attachment %2/gone.jpg, XML file: %1"},
    };
    const MailServiceSettings good = service;
    const EmailConfig goodConfig = config;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service = good;
        config = goodConfig;
        if (c.change) c.change(config, service);
        save = {};
        if (!c.gone.isEmpty()) {
            save = [gone = folder + "/" + c.gone](const pugi::xml_document& d, const QString& p, FileStamp& file) {
                QFile::remove(gone);
                return saveRequestFileOver(d, p, file);
            };
        }
        makeSender();
        ASSERT_TRUE(writeJpeg(folder + "/small.jpg", quadrantImage(40, 30)));
        ASSERT_TRUE(writeJpeg(folder + "/gone.jpg", quadrantImage(40, 30)));
        logged.clear();
        const QString path = request(QString("before%1.xml").arg(n++), c.inner);
        SendOutcome outcome;
        {
            std::optional<BlockedTempFolder> blocked;
            if (c.blockTemp) blocked.emplace();
            outcome = send(path);
        }
        EXPECT_EQ(outcome, c.outcome);
        const QString status = QString(c.status).replace("%1", path).replace("%2", folder);
        const QString log = c.log.isEmpty() ? status : QString(c.log).replace("%1", path).replace("%2", folder);
        EXPECT_EQ(statuses(path), status.isEmpty() ? QStringList() : QStringList{"error: " + status});
        EXPECT_EQ(logged, QStringList{"Send email thread error: " + log});
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(",").toStdString();
    }
    EXPECT_TRUE(peers->received().empty());
}

TEST_F(EmailSend, DigestMismatchRetriesThenAborts) {
    writeJpeg(folder + "/late.jpg", quadrantImage(40, 30));
    const QString wanted = QString(32, 'a');
    const QString path = request("late.xml",
                                 "<subject>s</subject><html_text>x</html_text><to>g@example.com</to>"
                                 "<attachments><file md5=\"" +
                                     wanted + "\">late.jpg</file></attachments>");
    const QString text = "attachment chksum error (" + folder + "/late.jpg) in " + path;
    EXPECT_EQ(send(path, 1000, 1020), SendOutcome::RetryLater);
    EXPECT_EQ(send(path, 1000, 1021), SendOutcome::Failed);
    EXPECT_EQ(logged, (QStringList{"Send email thread error: Retry later - " + text,
                                   "Send email thread error: Abort - " + text}));
    EXPECT_TRUE(statuses(path).isEmpty());
    // The file completes in time: it goes.
    const QString good = request("good.xml",
                                 "<subject>s</subject><html_text>x</html_text><to>g@example.com</to>"
                                 "<attachments><file md5=\"" +
                                     Md5HexOfFile(folder + "/late.jpg") + "\">late.jpg</file></attachments>");
    EXPECT_EQ(send(good, 1000, 1010), SendOutcome::Sent);
}

TEST_F(EmailSend, FirstSightChecks) {
    const struct {
        const char* xml;
        bool pending;
    } cases[] = {
        {"<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>", true},
        {"<tamsel_systems_photobooth><email_info><send_status><status>error: x</status></send_status></email_info>"
         "</tamsel_systems_photobooth>",
         true},
        {"<tamsel_systems_photobooth><email_info><send_status><status>Sent</status></send_status></email_info>"
         "</tamsel_systems_photobooth>",
         false},
        {"<tamsel_systems_photobooth><photo_information/></tamsel_systems_photobooth>", false},
        {"<tamsel_systems_photobooth><text_info/></tamsel_systems_photobooth>", false},
        {"<other><email_info/></other>", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = folder + QString("/check%1.xml").arg(n++);
        writeFile(path, c.xml);
        EXPECT_EQ(sender->CheckRequest(path), c.pending) << c.xml;
    }
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(EmailSend, AStatusThatCannotBeSavedNeverLeadsToASecondSend) {
    // The file cannot be written at all: nothing is sent.
    makeSenderWithSaves([](int n) { return n > 1; });
    const QString first = simpleRequest("first.xml");
    EXPECT_EQ(send(first), SendOutcome::Failed);
    EXPECT_EQ(logged, QStringList{"Send email thread error: Unable to write to the request file: " + first});
    EXPECT_TRUE(peers->received().empty());

    // It fails only after the send: the email counts as sent, the ledger keeps it, and the
    // next round writes it into the file.
    makeSenderWithSaves([](int n) { return n != 2; });
    logged.clear();
    const QString second = simpleRequest("second.xml");
    EXPECT_EQ(send(second), SendOutcome::Sent);
    EXPECT_EQ(logged, (QStringList{"Sent email to guest@example.com, path: " + second,
                                   "Error adding sent status to email XML file " + second}));
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(ledger->contains("email_info", second), UnsavedStatusLedger::Listed::Yes);
    EXPECT_TRUE(sender->CheckRequest(second));  // the file alone would say "send me"
    EXPECT_EQ(ledger->retryWrites(), 0);
    EXPECT_EQ(statuses(second), QStringList{"sent"});
    EXPECT_FALSE(sender->CheckRequest(second));
}

TEST_F(EmailSend, RetriesWithinARunKeepOneStatusEntry) {
    // The server is out of reach for a while: the sending thread tries the request again and
    // again in one run, and the request keeps one entry for the run, brought up to date.
    const int goodPort = config.emailPort;
    config.emailPort = MailPeers::closedPort();
    makeSender();
    const QString path = simpleRequest("outage.xml");
    for (int attempt = 0; attempt < 4; ++attempt) EXPECT_EQ(send(path), SendOutcome::ServiceUnavailable);
    EXPECT_EQ(statuses(path), QStringList{"error: Unable to connect to server"});

    // The next run has an entry of its own; the server comes back during it.
    makeSender();
    EXPECT_EQ(send(path), SendOutcome::ServiceUnavailable);
    EXPECT_EQ(send(path), SendOutcome::ServiceUnavailable);
    config.emailPort = goodPort;
    sender->setConfig(config);
    EXPECT_EQ(send(path), SendOutcome::Sent);
    EXPECT_EQ(statuses(path), (QStringList{"error: Unable to connect to server", "sent"}));
    EXPECT_EQ(peers->received().size(), 1u);
}

TEST_F(EmailSend, SentIsWrittenOnceTheServerHasTheMessageBeforeQuit) {
    // The server takes the message (250) and then is slow to answer QUIT: the hub may be
    // killed in that time, and its next run must find the request sent.
    peers->setControl({{"hold_quit", true}});
    const QString path = simpleRequest("quit.xml");
    std::atomic<bool> done{false};
    SendOutcome outcome = SendOutcome::Failed;
    std::thread sending([&] {
        outcome = send(path);
        done = true;
    });
    const bool quitCame = waitUntil([&] { return peers->quitWaiting() || done; }, 30000);
    EXPECT_TRUE(quitCame && !done);
    EXPECT_EQ(peers->received().size(), 1u);
    EXPECT_EQ(statuses(path), QStringList{"sent"});
    EXPECT_FALSE(sender->CheckRequest(path));
    peers->releaseQuit();
    sending.join();
    EXPECT_EQ(outcome, SendOutcome::Sent);
    EXPECT_EQ(statuses(path), QStringList{"sent"});
    EXPECT_EQ(logged, QStringList{"Sent email to guest@example.com, path: " + path});
}

TEST(GmailReply, ErrorTexts) {
    const struct {
        long status;
        const char* body;
        const char* error;
    } cases[] = {
        {200, R"({"id":"1","labelIds":["SENT"]})", ""},
        {200, R"({"id":"1","labelIds":["INBOX","SENT","UNREAD"]})", ""},
        {200, R"({"labelIds":["INBOX","UNREAD"]})", "Error sending email: INBOX, UNREAD"},
        {200, R"({"labelIds":["sent"]})", "Error sending email: sent"},
        {200, R"({"id":"1"})", "Error sending email: "},
        {200, "oops", "Error reading response: oops"},
        {401, R"({"error":{"code":401,"message":"Invalid Credentials"}})", "Invalid Credentials"},
        {403, R"({"error":{"message":""}})", R"(Status code=403: {"error":{"message":""}})"},
        {500, "oops", "Status code=500: oops"},
        {502, "%d %s %1", "Status code=502: %d %s %1"},
    };
    for (const auto& c : cases) EXPECT_EQ(gmailReplyError(c.status, c.body), QString(c.error)) << c.body;
}

class GmailSend : public EmailSend {
protected:
    void SetUp() override {
        EmailSend::SetUp();
        config.emailServer = "smtp.gmail.com";
        config.emailUsername.clear();
        config.emailPassword.clear();
        makeSender();
    }
    void TearDown() override {
        storeGmailToken({});
        ResetGmailToken(service.gmail);
    }
};

TEST_F(GmailSend, RestSendWithARefreshedToken) {
    // A sign-in from an earlier run: the first use refreshes it once and stores the new token.
    storeGmailToken(R"({"access_token":"stale","expires_in":3600,"refresh_token":"rt-test","token_type":"Bearer"})");
    ResetGmailToken(service.gmail);
    writeJpeg(folder + "/p1.jpg", quadrantImage(60, 40));
    const QString path = request("rest.xml",
                                 "<subject>Gr\u00FC\u00DFe</subject><to>one@example.com</to>"
                                 "<html_text>&lt;img src=\"{image1}\"&gt; Fr\u00FChling</html_text>"
                                 "<attachments><file index=\"1\">p1.jpg</file></attachments>");
    ASSERT_EQ(send(path), SendOutcome::Sent) << logged.join("\n").toStdString();
    EXPECT_EQ(statuses(path), QStringList{"sent"});
    auto received = peers->received();
    ASSERT_EQ(received.size(), 1u);
    const json& m = received[0];
    EXPECT_EQ(m["via"], "rest");
    const QString token = field(m, "token");
    EXPECT_TRUE(token.startsWith("at-")) << token.toStdString();
    EXPECT_EQ(field(m, "subject"), QString("Gr\u00FC\u00DFe"));
    EXPECT_TRUE(field(m, "html").contains("Fr&#252;hling"));
    EXPECT_TRUE(field(m, "header_to").contains("one@example.com"));
    bool inline1 = false;
    for (const json& p : m["parts"])
        inline1 |= field(m, "html").contains("cid:" + field(p, "cid")) && !field(p, "cid").isEmpty();
    EXPECT_TRUE(inline1);

    // The new token is stored, in the cipher's form, and used again without a second refresh.
    const QString stored = *RegKey::open(kGmailTokenKey).string(kGmailTokenValue);
    EXPECT_TRUE(stored.startsWith(":"));
    EXPECT_FALSE(readFile(RegKey::open(kGmailTokenKey).filePath()).contains(token.toUtf8()));
    EXPECT_TRUE(DecryptIfEncrypted(stored).contains("\"access_token\":\"" + token + "\""));
    EXPECT_TRUE(DecryptIfEncrypted(stored).contains("rt-test"));
    ASSERT_EQ(send(simpleRequest("again.xml", "two@example.com")), SendOutcome::Sent);
    received = peers->received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(field(received[1], "token"), token);
}

TEST_F(GmailSend, NotAuthenticatedOrRefused) {
    storeGmailToken({});
    ResetGmailToken(service.gmail);
    const QString path = simpleRequest("none.xml");
    EXPECT_EQ(send(path), SendOutcome::Failed);
    const QString refused = "Request had invalid authentication credentials.";
    EXPECT_EQ(logged, (QStringList{"GMail account has not been authenticated", refused,
                                   "Send email thread error: " + refused}));
    EXPECT_EQ(statuses(path), QStringList{"error: " + refused});

    // The service answers with something else than SENT.
    storeGmailToken(R"({"access_token":"stale","expires_in":3600,"refresh_token":"rt-test"})");
    ResetGmailToken(service.gmail);
    peers->setControl({{"send_reply", {200, R"({"labelIds":["INBOX","UNREAD"]})"}}});
    const QString labels = simpleRequest("labels.xml");
    EXPECT_EQ(send(labels), SendOutcome::Failed);
    EXPECT_EQ(statuses(labels), QStringList{"error: Error sending email: INBOX, UNREAD"});

    // The service lets the token run out sooner than the stored lifetime says: refused.
    peers->clear();
    peers->setControl({{"expires_in", 1}});
    storeGmailToken(R"({"access_token":"stale","expires_in":3600,"refresh_token":"rt-test"})");
    ResetGmailToken(service.gmail);
    EXPECT_EQ(send(simpleRequest("fresh.xml")), SendOutcome::Sent);
    QThread::msleep(1200);
    const QString expired = simpleRequest("expired.xml");
    EXPECT_EQ(send(expired), SendOutcome::Failed);
    EXPECT_EQ(statuses(expired), QStringList{"error: " + refused});

    // Not reachable: tried again later.
    peers->clear();
    service.gmail.apiUrl = QString("https://127.0.0.1:%1").arg(MailPeers::closedPort());
    makeSender();
    const QString away = simpleRequest("away.xml");
    EXPECT_EQ(send(away), SendOutcome::ServiceUnavailable);
    ASSERT_EQ(statuses(away).size(), 1);
    EXPECT_TRUE(statuses(away)[0].startsWith("error: Error sending email: ")) << statuses(away)[0].toStdString();
    EXPECT_TRUE(peers->received().empty());
}

TEST_F(GmailSend, AMessageFileThatCannotBeWrittenIsTriedAgain) {
    storeGmailToken({});
    ResetGmailToken(service.gmail);
    const QString notAFolder = folder + "/not-a-folder";
    writeFile(notAFolder, "x");
    struct Case {
        const char* what;
        bool blocked;  // the private folder is a file now; else none can be made
    };
    for (const Case& c : {Case{"the private temporary folder is blocked", true},
                          Case{"no private temporary folder can be made", false}}) {
        SCOPED_TRACE(c.what);
        logged.clear();
        const QString path = simpleRequest("nofile.xml");
        SendOutcome outcome;
        QString why;
        if (c.blocked) {
            BlockedTempFolder blocked;
            why = "unable to write " + QRegularExpression::escape(blocked.path() + "/mail-") + "[0-9a-f]{32}\\.eml";
            outcome = send(path);
        } else {
            const TempPathAt unusable(notAFolder);  // nothing can be made below a file
            why = QRegularExpression::escape("unable to make a private temporary folder in " + notAFolder);
            outcome = send(path);
        }
        EXPECT_EQ(outcome, SendOutcome::ServiceUnavailable);
        ASSERT_EQ(logged.size(), 2) << logged.join("\n").toStdString();
        EXPECT_EQ(logged[0], "GMail account has not been authenticated");
        const QRegularExpression composing("^Send email thread error: Error composing email: " + why +
                                           ", XML file: " + QRegularExpression::escape(path) + "$");
        EXPECT_TRUE(composing.match(logged[1]).hasMatch()) << logged[1].toStdString();
        EXPECT_TRUE(statuses(path).isEmpty());
    }
    EXPECT_TRUE(peers->received().empty());
}

TEST_F(GmailSend, StoredTokenAndRefresh) {
    // What a start accepts from the store.
    const struct {
        const char* stored;
        bool authorised;
    } cases[] = {
        {R"({"access_token":"a","expires_in":11,"refresh_token":"rt-test"})", true},
        {R"({"access_token":"a","expires_in":10,"refresh_token":"rt-test"})", false},
        {R"({"access_token":"a","expires_in":3600})", false},
        {R"({"access_token":"","expires_in":3600,"refresh_token":"rt-test"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        storeGmailToken(c.stored);
        EXPECT_EQ(CGMailAccessToken(service.gmail).HasAuthorization(), c.authorised) << c.stored;
        storeGmailToken(":" + EncryptString(c.stored));
        EXPECT_EQ(CGMailAccessToken(service.gmail).HasAuthorization(), c.authorised) << c.stored;
    }

    // Refreshed on first use, then only when due (10 s before it ends) or forced.
    storeGmailToken(R"({"access_token":"a","expires_in":60,"refresh_token":"rt-test"})");
    CGMailAccessToken token(service.gmail);
    quint64 now = 1000000;
    token.setTickClock([&] { return now; });
    const QString first = token.GetAccessToken(false);
    EXPECT_TRUE(first.startsWith("at-"));
    now += 49000;
    EXPECT_EQ(token.GetAccessToken(false), first);
    now += 1000;
    const QString second = token.GetAccessToken(false);
    EXPECT_NE(second, first);
    const QString forced = token.GetAccessToken(true);
    EXPECT_NE(forced, second);
    // A refused refresh keeps the authorisation for a later try.
    CGMailAccessToken refused([&] {
        GmailSettings g = service.gmail;
        g.clientSecret = "wrong";
        return g;
    }());
    EXPECT_EQ(refused.GetAccessToken(true), "");
    EXPECT_TRUE(refused.HasAuthorization());
}

// A refresh under way holds up no status read, and the refreshes asked for meanwhile wait for it
// and share its answer (one request), unless their own cancel flag ends their wait.
TEST_F(GmailSend, ARefreshUnderWayHoldsUpNoStatusRead) {
    storeGmailToken(R"({"access_token":"a","expires_in":3600,"refresh_token":"rt-test"})");
    GmailSettings g = service.gmail;
    g.transport.stallSeconds = 120;  // the peer's own hold (60 s at most) ends first
    CGMailAccessToken token(g);
    // Until the first refresh has its answer, only a caller that looks at the deadline asks
    // for the time (under the token's lock, right before it waits for the refresh under way).
    std::atomic<int> looked{0};
    token.setTickClock([&] {
        ++looked;
        return quint64(1000);
    });
    peers->setControl({{"hold_token", true}});
    QString first, second, cancelled = "unset";
    std::thread a([&] { first = token.GetAccessToken(true); });
    ASSERT_TRUE(waitUntil([&] { return peers->tokenWaiting() == 1; }, 20000));

    EXPECT_TRUE(token.HasAuthorization());
    EXPECT_FALSE(token.Waiting());
    EXPECT_EQ(token.TakeStatusMessage(), "");
    EXPECT_EQ(peers->tokenAnswered(), 0);  // the reads returned while the request waits
    EXPECT_EQ(peers->tokenWaiting(), 1);

    std::atomic<bool> stop{false};
    std::thread b([&] { second = token.GetAccessToken(false); });
    std::thread c([&] { cancelled = token.GetAccessToken(false, &stop); });
    ASSERT_TRUE(waitUntil([&] { return looked == 2; }, 20000));
    EXPECT_TRUE(token.HasAuthorization());  // the lock is free again: both wait for the first
    stop = true;
    c.join();
    EXPECT_EQ(cancelled, "");
    EXPECT_EQ(peers->tokenAnswered(), 0);

    peers->releaseToken();
    a.join();
    b.join();
    EXPECT_TRUE(first.startsWith("at-")) << first.toStdString();
    EXPECT_EQ(second, first);
    EXPECT_EQ(peers->tokenAnswered(), 1);
}

// A message that breaks off while it is being sent never reaches the server as a whole one.
TEST_F(EmailSend, AMessageThatBreaksOffIsNeverSent) {
    SmtpAccount account = smtpAccount();
    qint64 given = 0;
    const SmtpResult r = sendSmtp(account, "booth@example.com", {"guest@example.com"},
                                  [&](char* buffer, qint64 size, QString* why) -> qint64 {
                                      if (given > 300000) {
                                          *why = "the photo went away";
                                          return -1;
                                      }
                                      const qint64 n = qMin<qint64>(size, 1000);
                                      memset(buffer, 'a', size_t(n));
                                      given += n;
                                      return n;
                                  });
    EXPECT_EQ(r.failure, SmtpResult::Failure::Message);
    EXPECT_EQ(smtpErrorText(r), "the photo went away");
    EXPECT_TRUE(peers->received().empty());

    // The composer's side: a file that cannot be read ends the stream with a failure, not an end.
    const QString gone = folder + "/gone.jpg";
    writeJpeg(gone, quadrantImage(64, 64));
    MimeEmail mail;
    mail.addTo("guest@example.com");
    mail.setHtmlBody("<img src=\"cid:" + mail.addRelatedFile(gone) + "\">");
    QFile::remove(gone);
    MimeStream stream(mail);
    stream.start();
    char buffer[4096];
    qint64 n;
    while ((n = stream.read(buffer, sizeof buffer)) > 0) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(stream.error(), "unable to read " + gone);

    // A reader that gives up early leaves no writer behind (blocked on a full pipe), and the
    // writer's failed writes do not end the program.
    ASSERT_TRUE(writeFile(gone, QByteArray(3 * 1024 * 1024, 'x')));
    MimeEmail big;
    big.addTo("guest@example.com");
    big.addFileAttachment(gone);
    {
        MimeStream early(big);
        early.start();
        EXPECT_GT(early.read(buffer, sizeof buffer), 0);
    }
}

// The answer to the message's end may take long (the server checks what it took): it is waited
// for past the stall limit, also through the hub's Close (the server may have the message by
// then), until the cancel flag (a dialog that closes) ends the wait.
TEST_F(EmailSend, TheAnswerToTheMessageIsWaitedForUntilCancelled) {
    peers->setControl({{"hold_data", true}});
    std::atomic<bool> cancel{false};
    std::atomic<bool> closing{false};
    SmtpAccount account = smtpAccount();
    account.transport.cancel = &cancel;
    account.closing = [&] { return closing.load(); };
    const QByteArray message = "Subject: s\r\n\r\nHello\r\n";
    qint64 given = 0;
    std::atomic<bool> done{false};
    SmtpResult r;
    std::thread sending([&] {
        r = sendSmtp(account, "booth@example.com", {"guest@example.com"}, [&](char* buffer, qint64 size, QString*) {
            const qint64 n = qMin(size, qint64(message.size()) - given);
            memcpy(buffer, message.constData() + given, size_t(n));
            given += n;
            return n;
        });
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return peers->dataWaiting() == 1 || done; }, 30000));
    closing = true;
    std::this_thread::sleep_for(std::chrono::seconds(service.transport.stallSeconds + 1));
    EXPECT_FALSE(done);
    cancel = true;
    sending.join();
    EXPECT_EQ(r.failure, SmtpResult::Failure::Cancelled);
    peers->releaseData();
    EXPECT_TRUE(waitUntil([&] { return peers->dataWaiting() == 0; }));
}

// The message the SMTP client takes piece by piece is, byte for byte, the one GMime writes
// whole (the form the REST call sends): files of every length around the base64 line and group
// sizes and the pieces the files are read in, inline and attached, with and without a
// plain-text part, read in pieces of any size.
TEST(MimeStreamText, ReadsAsGMimeWritesTheWholeMessage) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QRandomGenerator random(5);
    auto file = [&](int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes) c = char(random.generate());
        const QString path = tmp.filePath(QStringLiteral("f%1.jpg").arg(size));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    };
    // Boundaries, the message id and the date are made anew for each writing.
    auto comparable = [](QByteArray text) {
        static const QRegularExpression boundary(QStringLiteral("boundary=\"([^\"]+)\""));
        QStringList seen;
        for (const QRegularExpressionMatch& m : boundary.globalMatch(QString::fromLatin1(text))) seen << m.captured(1);
        for (int i = 0; i < seen.size(); ++i) text.replace(seen[i].toLatin1(), "BOUNDARY" + QByteArray::number(i));
        text.replace(QRegularExpression(QStringLiteral("Message-Id: <[^>]*>"))
                         .match(QString::fromLatin1(text))
                         .captured()
                         .toLatin1(),
                     "Message-Id: <id>");
        text.replace(
            QRegularExpression(QStringLiteral("Date: [^\r]*")).match(QString::fromLatin1(text)).captured().toLatin1(),
            "Date: date");
        return text;
    };
    struct Case {
        const char* what;
        QList<int> related;
        QList<int> attached;
        QString plain;
    } cases[] = {
        {"html only", {}, {}, {}},
        {"inline", {0, 1, 2, 3, 4, 56, 57, 58, 59}, {}, {}},
        {"attached", {}, {76, 77, 114, 4095, 4096, 4097, 233471, 233472, 233473, 300001}, {}},
        {"both with plain text", {57, 100000}, {1, 58}, QString::fromUtf8("Gr\u00fc\u00dfe aus der Fotobox")},
    };
    for (const Case& c : cases) {
        MimeEmail mail;
        mail.setSubject(QString::fromUtf8("Ihre Fotos \u2013 Caf\u00e9"));
        mail.setFrom("booth@example.com");
        mail.addTo("guest@example.com");
        mail.addCc("other@example.com");
        QString html = QString::fromUtf8("<p>Hall\u00f6</p>");
        for (int size : c.related) html += "<img src=\"cid:" + mail.addRelatedFile(file(size)) + "\">";
        mail.setHtmlBody(html);
        mail.setPlainBody(c.plain);
        for (int size : c.attached) ASSERT_TRUE(mail.addFileAttachment(file(size)));
        if (!c.attached.isEmpty()) mail.setAttachmentFilename(0, QString::fromUtf8("Foto \u00fc.jpg"));

        const QString whole = tmp.filePath("whole.eml");
        ASSERT_TRUE(mail.writeMime(whole, nullptr)) << c.what;
        MimeStream stream(mail);
        stream.start();
        QByteArray pieces;
        const qint64 sizes[] = {1, 3, 4096, 100000, 77};
        char buffer[100000];
        qint64 n;
        for (int i = 0; (n = stream.read(buffer, sizes[i % 5])) > 0; ++i) pieces.append(buffer, n);
        EXPECT_EQ(n, 0) << c.what << " " << stream.error().toStdString();
        EXPECT_EQ(stream.read(buffer, sizeof buffer), 0) << c.what;
        const QByteArray expected = comparable(readFile(whole));
        EXPECT_EQ(comparable(pieces).toStdString(), expected.toStdString()) << c.what;
    }
}

TEST(SmtpEnvelope, Addresses) {
    for (const char* good : {"a@b.c", "first.last+tag@example.co.uk", "x@localhost", "\u00FC@example.com"})
        EXPECT_TRUE(isEnvelopeAddress(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"", "@b.c", "a@", "a b@c.d", "a@b.c\r\nRCPT TO:<x@y>", "<a@b.c>", "a@b.c>", "a\t@b.c", "abc"})
        EXPECT_FALSE(isEnvelopeAddress(QString::fromUtf8(bad))) << bad;
}

}  // namespace
