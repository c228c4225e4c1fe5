// The text sender against local HTTPS peers with a certificate authority made at start
// (tests/hub/text_peers.py on the mail peers' server): the media upload server with its
// challenge, the URL shortener and the messaging service. Every request the peers received is
// checked field by field (order, values, auth, user agent), then the replies: created, the
// error form, a body that is not XML, a timeout, a server that cannot be reached; then the
// checks of the request file and the status write-back.
#include "hub/text/TextSender.h"

#include "common/Cipher.h"
#include "common/Tokens.h"
#include "hub/sharing/AttachmentImages.h"
#include "hub/sharing/RequestFile.h"
#include "hub/text/TextMessage.h"
#include "tests/hub/EmailTestSupport.h"
#include "tests/hub/MailPeers.h"
#include "tests/hub/SenderTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace tamsel;
using namespace tamsel::hub;
using namespace tamsel::test;
using nlohmann::json;

namespace {

// Challenge text the upload peer hands back to the first form; the second form's auth field is
// expected to be the SHA-1 hex of this text followed by the file size.
const QString kChallenge = "k9Xw2\n";  // text_peers.py
// Every request to the upload server, the shortener and the messaging service is expected to carry
// exactly this user agent.
const QString kAgent = "Tamsel Systems User Agent v1.0";

// One request a text peer received.
struct PeerRequest {
    // Header values as the peer recorded them; each is empty when the peer's record lacks the key.
    QString path, userAgent, authorization, contentType;
    // Ordered name/value pairs as they arrived. Plain form fields hold JSON strings. Uploaded
    // files hold JSON objects whose keys include type, saved (where the peer stored the bytes) and
    // md5.
    QList<QPair<QString, json>> fields;
    QStringList names() const {
        QStringList out;
        for (const auto& f : fields) out << f.first;
        return out;
    }
    // Returns the first string field with this name. A missing name and a file field both give a
    // null QString, so the tests cannot tell absent from empty.
    QString value(const QString& name) const {
        for (const auto& f : fields)
            if (f.first == name && f.second.is_string()) return QString::fromStdString(f.second.get<std::string>());
        return {};
    }
    // Returns the first object-valued field with this name, or a null json when there is none.
    // Callers check is_object before reading keys.
    json file(const QString& name) const {
        for (const auto& f : fields)
            if (f.first == name && f.second.is_object()) return f.second;
        return {};
    }
};

class TextSend : public SenderFixture<TextSender, TextServiceSettings, TextConfig> {
protected:
    // The two strings select the request folder and the XML element the fixture's status helpers
    // read.
    TextSend() : SenderFixture("texts", "text_info") {}
    void SetUp() override {
        SenderFixture::SetUp();
        if (HasFatalFailure()) return;
        // Clears what the peers recorded for earlier tests, so received() sees only this test's
        // requests.
        QDir(peers->folder() + "/texts").removeRecursively();
        // The upload server and the messaging service share one HTTPS peer. Which one answers is
        // told apart by path.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(peers->httpsPort);
        service.mediaHost = host;
        service.messagingHost = host;
        service.transport.caFile = peers->caFile();
        // A short stall limit keeps the timeout cases quick. Tests that change these values call
        // makeSender() again so the sender picks them up.
        service.transport.connectTimeoutSeconds = 5;
        service.transport.stallSeconds = 2;
        ShortenerSettings s;
        s.apiUrl = peers->httpsUrl() + "/api-create.php";
        s.shortenerHost = "short.test";
        s.caFile = peers->caFile();
        s.timeoutSeconds = 5;
        // The shortener settings are set through a function rather than on this fixture, so
        // TearDown puts back empty settings for the tests that follow.
        SetShortenerSettings(s);
        config.MmsTwilioFrom = "+15550001111";
        config.MmsTwilioAccountSID = "AC0123";
        // The token is stored encrypted. The Authorization check in the first test shows the
        // sender decrypts it before building Basic auth.
        config.MmsTwilioAuthToken = EncryptString("tok-secret");
        config.MmsCountryPrefix = "+1";
        // The sender is built from the service and config above. Any later change to them needs
        // another makeSender() call.
        makeSender();
    }
    void TearDown() override { SetShortenerSettings(ShortenerSettings{}); }
    // A photo request: a 1200 x 800 photo whose orientation tag turns it upright (6).
    QString photoRequest(const QString& name, const QString& type, const QString& message,
                         const QString& extra = QString()) {
        // Orientation 6 makes the stored 1200 x 800 image upright at 800 x 1200. The size checks
        // in the upload tests rely on this.
        writeJpeg(folder + "/IMG_7.jpg", quadrantImage(1200, 800), 6);
        // The digest is upper-cased here and lower-case in the PNG case, so both spellings are
        // expected to be accepted. extra is placed inside the file element's start tag. It can add
        // attributes, or close the tag early and add child elements before the file name.
        return request(name, "<to>5550100</to><message>" + message + "</message><type>" + type +
                                 "</type><attachments><file md5=\"" + Md5HexOfFile(folder + "/IMG_7.jpg").toUpper() +
                                 "\"" + extra + ">IMG_7.jpg</file></attachments>");
    }
    // Reads the peer's JSON records sorted by file name. The tests index requests by position, so
    // they rely on the names sorting in arrival order.
    std::vector<PeerRequest> received() const {
        std::vector<PeerRequest> out;
        QDir dir(peers->folder() + "/texts");
        for (const QString& f : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            const json j = json::parse(readFile(dir.filePath(f)).toStdString(), nullptr, false);
            PeerRequest r;
            r.path = QString::fromStdString(j.value("path", ""));
            r.userAgent = QString::fromStdString(j.value("user_agent", ""));
            r.authorization = QString::fromStdString(j.value("authorization", ""));
            r.contentType = QString::fromStdString(j.value("content_type", ""));
            // Each field is a two-element array: the name at index 0, the value at index 1.
            for (const json& f : j.value("fields", json::array()))
                r.fields.append({QString::fromStdString(f[0].get<std::string>()), f[1]});
            out.push_back(r);
        }
        return out;
    }
    // Messaging path built from the account SID set in SetUp; a different SID would change it.
    QString messagesPath() const { return "/2010-04-01/Accounts/AC0123/Messages"; }
    QString mediaBase() const { return QStringLiteral("https://127.0.0.1:%1/").arg(peers->httpsPort); }
};

TEST_F(TextSend, SmsWithTheAccountsAuthAndAgent) {
    // Worked example: the spaces are dropped, the leading 0 goes and the +1 prefix is added,
    // giving +1555010022. {to} in the message is replaced with that same normalised number.
    const QString path = request("sms.xml", "<to>0555 0100 22</to><message>Hi {to}, thanks!</message>");
    EXPECT_EQ(send(path), SendOutcome::Sent) << logged.join("\n").toStdString();
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    const PeerRequest& m = got[0];
    EXPECT_EQ(m.path, messagesPath());
    EXPECT_EQ(m.userAgent, kAgent);
    // Basic auth is the account SID and the decrypted token joined by a colon and base64-encoded.
    EXPECT_EQ(m.authorization, "Basic " + QByteArray("AC0123:tok-secret").toBase64());
    EXPECT_EQ(m.contentType, "application/x-www-form-urlencoded");
    // The field order is checked as well, not just the field set.
    EXPECT_EQ(m.names(), (QStringList{"account", "To", "From", "Body"}));
    EXPECT_EQ(m.value("To"), "+1555010022");
    EXPECT_EQ(m.value("From"), "+15550001111");
    EXPECT_EQ(m.value("Body"), "Hi +1555010022, thanks!");

    // A send that succeeds writes exactly one "sent" entry. Its date and time attributes come from
    // the fixture's fixed clock, checked just below.
    EXPECT_EQ(statuses(path), QStringList{"sent"});
    pugi::xml_document doc;
    ASSERT_EQ(loadRequestFile(doc, path), RequestLoad::Ok);
    const pugi::xml_node entry = doc.document_element().child("text_info").child("send_status").child("status");
    EXPECT_STREQ(entry.attribute("date").value(), "2024/05/31");
    EXPECT_STREQ(entry.attribute("time").value(), "13:14:15");
    // The logged number keeps the plus sign and the last three digits. +1555010022 has 11
    // characters, so 7 are masked.
    EXPECT_EQ(logged, QStringList{"Sent text to +*******022, " + path});
    // After a "sent" entry the request no longer counts as pending.
    EXPECT_FALSE(sender->CheckRequest(path));  // never twice
}

TEST_F(TextSend, PhotoUploadWithChallengeAndShortLink) {
    // The double space and the trailing space test how the body is tidied; see the pattern at the
    // end of this test.
    const QString path = photoRequest("image.xml", "SMS+image", "Your photo  from the party ");
    const QString photo = folder + "/IMG_7.jpg";
    EXPECT_EQ(send(path), SendOutcome::Sent);
    const auto got = received();
    // Four requests, in this order: the asking form, the form with the answer and the photo, the
    // shortener call, and the message.
    ASSERT_EQ(got.size(), 4u);

    // The first form asks; the answer is a challenge.
    const QString size = QString::number(QFileInfo(photo).size());
    const QString md5 = Md5HexOfFile(photo).toUpper();
    // Falls back to the modification time on file systems that report no birth time, so the
    // expected name matches what the sender computes.
    const QDateTime born =
        QFileInfo(photo).birthTime().isValid() ? QFileInfo(photo).birthTime() : QFileInfo(photo).lastModified();
    const QString name = textUploadName(born.toLocalTime(), md5, size, "IMG_7.jpg", photo);
    // The upload name is eight digits, an underscore and 64 lower-case hex digits; the JPEG keeps
    // its .jpg extension.
    EXPECT_TRUE(QRegularExpression("^\\d{8}_[0-9a-f]{64}\\.jpg$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(got[0].path, "/image_upload.php");
    EXPECT_EQ(got[0].userAgent, kAgent);
    EXPECT_TRUE(got[0].contentType.startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(got[0].names(), (QStringList{"name", "size", "id"}));
    EXPECT_EQ(got[0].value("name"), name);
    EXPECT_EQ(got[0].value("size"), size);
    EXPECT_EQ(got[0].value("id"), "HUB");

    // The second carries the answer and the photo: upright, within 500 x 500.
    EXPECT_EQ(got[1].names(), (QStringList{"name", "size", "id", "auth", "fileToUpload"}));
    EXPECT_EQ(got[1].value("auth"), Sha1Hex(kChallenge + size));
    const json file = got[1].file("fileToUpload");
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file.value("type", ""), "image/jpeg");
    const QImage sent(QString::fromStdString(file.value("saved", "")));
    // Worked example: upright 800 x 1200 fitted within 500 x 500 scales by 500/1200, giving 333 x
    // 500 with the width rounded down.
    EXPECT_EQ(sent.size(), QSize(333, 500));
    // Orientation 6 turns the photo a quarter clockwise: blue comes to the top left.
    EXPECT_EQ(cornerHues(sent), (QList<Hue>{Hue::Blue, Hue::Red, Hue::White, Hue::Green}));

    // The short link of the photo's address ends the message.
    EXPECT_EQ(got[2].path.section('?', 0, 0), "/api-create.php");
    // The shortener is given the media host's base address followed by the upload name.
    EXPECT_EQ(got[2].value("url"), mediaBase() + name);
    EXPECT_EQ(got[2].userAgent, kAgent);
    EXPECT_EQ(got[3].path, messagesPath());
    EXPECT_EQ(got[3].names(), (QStringList{"account", "To", "From", "Body"}));
    // Runs of spaces collapse to one, and the trailing space before the newline is kept. The short
    // link follows on its own line.
    EXPECT_TRUE(QRegularExpression("^Your photo from the party \nhttps://short\\.test/s\\d+$")
                    .match(got[3].value("Body"))
                    .hasMatch())
        << got[3].value("Body").toStdString();
    EXPECT_TRUE(QDir(PrivateTempFolder()).entryList(QDir::Files).isEmpty());  // the prepared photo is gone
}

TEST_F(TextSend, TypesDecideLinkAndMedia) {
    const struct {
        const char* type;
        const char* message;
        bool media;
        // The expected body has %1 replaced with the uploaded photo's full address before it is
        // compared.
        const char* body;  // %1: the photo's address
    } cases[] = {
        {"SMS+image", "See {url} now", false, "See %1 now"},  // placed by the message: no short link
        {"2MMS", "Your photo", true, "Your photo"},          {"2MMS", "Photo {url}", true, "Photo %1"},
        {"MMS", "Photo {url}", false, "Photo %1"},           {"", "Photo", false, "Photo"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.message);
        // Cleared on each pass so got.back() is always this case's message.
        QDir(peers->folder() + "/texts").removeRecursively();
        const QString path = photoRequest(QString("t%1.xml").arg(n++), c.type, c.message);
        EXPECT_EQ(send(path), SendOutcome::Sent);
        const auto got = received();
        ASSERT_EQ(got.size(), 3u);
        // The address is rebuilt from the name sent in the first form, so the expected body tracks
        // the name actually used.
        const QString url = mediaBase() + got[0].value("name");
        const PeerRequest& m = got.back();
        EXPECT_EQ(m.value("Body"), QString(c.body).replace("%1", url));
        EXPECT_EQ(m.names().contains("MediaUrl"), c.media);
        if (c.media) {
            EXPECT_EQ(m.value("MediaUrl"), url);
        }
    }
}

TEST_F(TextSend, UploadRepliesAndPhotoLimits) {
    // The server holds the photo already: one form only.
    peers->setControl({{"upload_first", "FILE: kept/IMG.jpg"}});
    const QString held = photoRequest("held.xml", "2MMS", "x");
    EXPECT_EQ(send(held), SendOutcome::Sent);
    auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].value("MediaUrl"), mediaBase() + "kept/IMG.jpg");

    // An answer that is neither: the message goes without the photo.
    QDir(peers->folder() + "/texts").removeRecursively();
    // A reply that is neither a challenge nor FILE: drops the photo. In the log each CR and each
    // LF becomes a space, so "\r\n" turns into two spaces.
    peers->setControl({{"upload_first", "Server busy\r\nretry"}});
    logged.clear();
    const QString busy = photoRequest("busy.xml", "SMS+image", "Look {url}  here");
    EXPECT_EQ(send(busy), SendOutcome::Sent);
    got = received();
    ASSERT_EQ(got.size(), 2u);
    // "{url}" is removed and the spaces around it collapse, so "Look {url}  here" becomes "Look
    // here".
    EXPECT_EQ(got[1].value("Body"), "Look here");
    EXPECT_EQ(logged.value(0), "Error uploading file: Server busy  retry");

    // The photo is refused after the challenge.
    QDir(peers->folder() + "/texts").removeRecursively();
    peers->setControl({{"upload_second", "ERROR: too big"}});
    logged.clear();
    const QString refused = photoRequest("refused.xml", "2MMS", "Photo");
    EXPECT_EQ(send(refused), SendOutcome::Sent);
    got = received();
    // The two upload forms plus the message, which is still sent but has no MediaUrl.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[2].names().contains("MediaUrl"));
    EXPECT_EQ(logged.value(0), "Error uploading JPEG: " + folder + "/IMG_7.jpg");

    // The request's margins, crop, size and turn; a file that is not a JPEG goes as it is.
    QDir(peers->folder() + "/texts").removeRecursively();
    // An empty control object puts the peer back to its normal replies.
    peers->setControl(json::object());
    const QString shaped = photoRequest(
        "shaped.xml", "2MMS", "x",
        "  max_width=\"120\" max_height=\"120\"><crop x=\"0\" y=\"0\" w=\"600\" h=\"1200\"/><rotate>90</rotate");
    EXPECT_EQ(send(shaped), SendOutcome::Sent);
    got = received();
    ASSERT_EQ(got.size(), 3u);
    QImage img(QString::fromStdString(got[1].file("fileToUpload").value("saved", "")));
    // Upright 800 x 1200, its left 600 x 1200 kept, fitted to 60 x 120, then turned.
    EXPECT_EQ(img.size(), QSize(120, 60));

    QDir(peers->folder() + "/texts").removeRecursively();
    QImage png = quadrantImage(900, 900);
    ASSERT_TRUE(png.save(folder + "/shot.png"));
    const QString plain = request("plain.xml",
                                  "<to>5550100</to><message>m</message><type>2MMS</type><attachments>"
                                  "<file md5=\"" +
                                      Md5HexOfFile(folder + "/shot.png") + "\">shot.png</file></attachments>");
    EXPECT_EQ(send(plain), SendOutcome::Sent);
    got = received();
    ASSERT_EQ(got.size(), 3u);
    // The PNG arrives byte for byte: its digest matches the file on disk and its type is
    // image/png.
    EXPECT_EQ(got[1].file("fileToUpload").value("md5", ""), Md5HexOfFile(folder + "/shot.png").toStdString());
    EXPECT_EQ(got[1].file("fileToUpload").value("type", ""), "image/png");
}

// The upload fails in both cases. No status entry is written in either, and the messaging service
// is never called.
TEST_F(TextSend, UploadWithoutAReplySendsNothing) {
    // An upload server out of reach got nothing: the text waits for a later round. One that
    // took the connection and never answered ends it.
    const struct {
        const char* what;
        int port;
        SendOutcome outcome;
        QString says;  // in the client's error, after "Error: "
    } cases[] = {
        {"refused connection", MailPeers::closedPort(), SendOutcome::ServiceUnavailable, "Couldn't connect to server"},
        {"no answer", peers->stallPort, SendOutcome::Failed, "timeout"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the media host points away from the peers, so received() staying empty proves no
        // message went out.
        service.mediaHost = QStringLiteral("127.0.0.1:%1").arg(c.port);
        service.transport.connectTimeoutSeconds = 1;
        service.transport.stallSeconds = 1;
        makeSender();
        logged.clear();
        const QString path = photoRequest(QString("upload%1.xml").arg(n++), "2MMS", "m");
        EXPECT_EQ(send(path), c.outcome);
        ASSERT_EQ(logged.size(), 1) << logged.join("\n").toStdString();
        // The mask here covers +15550100: 9 characters, of which 5 are masked.
        EXPECT_TRUE(logged[0].startsWith("Error sending text to +*****100: Error: ")) << logged[0].toStdString();
        EXPECT_TRUE(logged[0].contains(c.says)) << logged[0].toStdString();
        EXPECT_TRUE(statuses(path).isEmpty());
    }
    EXPECT_TRUE(received().empty());
}

TEST_F(TextSend, MessagingServiceReplies) {
    const char* refused =
        "<?xml version='1.0' encoding='UTF-8'?>\n<TwilioResponse><RestException><Code>21211</Code>"
        "<Message>The 'To' number +15550100 is not a valid phone number.</Message>"
        "<Detail>Check the number</Detail></RestException></TwilioResponse>";
    const struct {
        const char* what;
        json control;
        // For the failure cases the status entry is "error: " followed by this text, and the log
        // line ends with the same text.
        QString status;  // "sent" or the error text
        SendOutcome outcome;
    } cases[] = {
        {"created", json::object(), "sent", SendOutcome::Sent},
        {"refused",
         {{"messaging", {400, "Bad Request", refused}}},
         "Error, server returned 400 Bad Request, The 'To' number +15550100 is not a valid phone number., Check the "
         "number",
         SendOutcome::Failed},
        {"not xml",
         {{"messaging", {201, "Created", "{\"sid\":\"SM1\"}"}}},
         "Unexpected exception uploading file",
         SendOutcome::Failed},
        {"server error",
         {{"messaging", {503, "Service Unavailable", "<TwilioResponse/>"}}},
         "Error, server returned 503 Service Unavailable",
         SendOutcome::Failed},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peers->setControl(c.control);
        logged.clear();
        const QString path = request(QString("reply%1.xml").arg(n++), "<to>+15550100</to><message>m</message>");
        EXPECT_EQ(send(path), c.outcome);
        const bool sent = c.status == "sent";
        EXPECT_EQ(statuses(path), QStringList{sent ? c.status : "error: " + c.status});
        EXPECT_EQ(logged, QStringList{sent ? "Sent text to +*****100, " + path
                                           : "Error sending text to +*****100: " + c.status});
    }

    // No answer in time: the message may have gone, so it is not tried again.
    service.messagingHost = QStringLiteral("127.0.0.1:%1").arg(peers->stallPort);
    service.transport.connectTimeoutSeconds = 1;
    makeSender();
    logged.clear();
    const QString slow = request("slow.xml", "<to>+15550100</to><message>m</message>");
    EXPECT_EQ(send(slow), SendOutcome::Failed);
    EXPECT_EQ(statuses(slow), QStringList{"error: Exception uploading file, error code=28"});

    // A service that cannot be reached got nothing: the text waits for a later round.
    service.messagingHost = QStringLiteral("127.0.0.1:%1").arg(MailPeers::closedPort());
    makeSender();
    logged.clear();
    const QString path = request("down.xml", "<to>+15550100</to><message>m</message>");
    // Unlike the upload case above, a refused connection to the messaging service does write an
    // error entry, while the outcome still allows a later round.
    EXPECT_EQ(send(path), SendOutcome::ServiceUnavailable);
    EXPECT_EQ(statuses(path), QStringList{"error: Exception uploading file, error code=111"});
}

TEST_F(TextSend, RetriesWithinARunKeepOneStatusEntrySoOnlyRunsCount) {
    // Minutes without internet at the venue: the sending thread tries the text again and again
    // in each run of the hub. Every run keeps one entry, so the text outlives four restarts in
    // that state, and only five runs that all failed end it.
    const TextServiceSettings good = service;
    service.messagingHost = QStringLiteral("127.0.0.1:%1").arg(MailPeers::closedPort());
    const QString path = request("outage.xml", "<to>+15550100</to><message>m</message>");
    // In each run five failed attempts leave only one new entry, so the count after run r is r.
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE(run);
        makeSender();
        ASSERT_TRUE(sender->CheckRequest(path));
        for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(send(path), SendOutcome::ServiceUnavailable);
        EXPECT_EQ(statuses(path), QStringList(run, "error: Exception uploading file, error code=111"));
    }
    makeSender();
    // Five error entries make the request no longer pending. The FirstLook test shows four are not
    // enough.
    EXPECT_FALSE(sender->CheckRequest(path));

    // A run in which a failed attempt is followed by a good one ends with one entry, "sent";
    // the entries of earlier runs stay as they are.
    service = good;
    makeSender();
    // Starts with one entry from an earlier run, which must stay untouched.
    const QString back = request("back.xml",
                                 "<to>+15550100</to><message>m</message><send_status>"
                                 "<status date=\"2024/05/30\" time=\"09:00:00\">error: earlier</status>"
                                 "</send_status>");
    peers->setControl({{"messaging", {503, "Service Unavailable", "<TwilioResponse/>"}}});
    EXPECT_EQ(send(back), SendOutcome::Failed);
    // A failed attempt in this run adds an entry, and a good attempt later in the same run
    // replaces it with "sent".
    EXPECT_EQ(statuses(back), (QStringList{"error: earlier", "error: Error, server returned 503 Service Unavailable"}));
    peers->setControl(json::object());
    EXPECT_EQ(send(back), SendOutcome::Sent);
    EXPECT_EQ(statuses(back), (QStringList{"error: earlier", "sent"}));
    // The 503 reply still means the peer received the first message, hence two.
    EXPECT_EQ(received().size(), 2u);  // the refused message and the sent one
}

TEST_F(TextSend, EncryptedNumberGoesWholeAndIsLoggedMasked) {
    // A leading colon marks an encrypted number. It is decrypted and sent whole, without the
    // country prefix being added.
    const QString path = request("enc.xml", "<to>:" + EncryptString("+447700900123") + "</to><message>Hello</message>");
    EXPECT_EQ(send(path), SendOutcome::Sent);
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value("To"), "+447700900123");
    EXPECT_EQ(logged, QStringList{"Sent text to +*********123, " + path});
    // Neither the token nor the middle digits of the number may appear in any log line.
    for (const QString& line : logged) EXPECT_FALSE(line.contains("tok-secret") || line.contains("7700900"));
}

TEST_F(TextSend, RequestChecksEndWithoutSending) {
    // The file lives outside the request folder. The link below points to it, testing that a link
    // leading out of the folder counts as not found.
    ASSERT_TRUE(writeJpeg(testHome() + "/texts/outside.jpg", quadrantImage(20, 20)));
    QFile::remove(folder + "/link.jpg");
    ASSERT_TRUE(QFile::link(testHome() + "/texts/outside.jpg", folder + "/link.jpg"));
    ASSERT_TRUE(writeJpeg(folder + "/ok.jpg", quadrantImage(20, 20)));
    const QString md5 = Md5HexOfFile(folder + "/ok.jpg");
    // Builds a 2MMS request with one file element. A null digest means the real MD5; an empty
    // string means an empty md5 attribute.
    auto photo = [&](const QString& file, const QString& digest = QString()) {
        return "<to>5550100</to><message>m</message><type>2MMS</type><attachments><file md5=\"" +
               (digest.isNull() ? md5 : digest) + "\">" + file + "</file></attachments>";
    };
    const struct {
        const char* what;
        QString inner;
        QString log;  // %1: the request's path
        bool status;  // an "error: " entry is written
    } cases[] = {
        {"no number", "<message>m</message>", "Send text error: <to> tag not found: %1", false},
        {"bad number", "<to>call me</to><message>m</message>",
         "Error sending text to +****lme: Invalid phone number: +****lme", false},
        {"no message", "<to>5550100</to>", "Error sending text to +*****100: <message> tag not found: %1", false},
        {"empty type", "<to>5550100</to><message>m</message><type/>",
         "Error sending text to +*****100: <attachments> tag not found: %1", false},
        {"parent folder", photo("../outside.jpg"),
         "Error sending text to +*****100: Attachment '../outside.jpg' not found, XML file: %1", false},
        {"backslash parent", photo("..\\outside.jpg"),
         "Error sending text to +*****100: Attachment '..\\outside.jpg' not found, XML file: %1", false},
        {"absolute", photo("/etc/passwd"),
         "Error sending text to +*****100: Attachment '/etc/passwd' not found, XML file: %1", false},
        {"link out", photo("link.jpg"),
         "Error sending text to +*****100: Attachment 'link.jpg' not found, XML file: %1", false},
        {"missing", photo("gone.jpg"), "Error sending text to +*****100: Attachment 'gone.jpg' not found, XML file: %1",
         false},
        {"no digest", photo("ok.jpg", ""),
         "Error sending text to +*****100: Error: MD5 chksum missing for ok.jpg in %1", false},
        {"no file element", "<to>5550100</to><message>m</message><type>2MMS</type><attachments/>",
         "Error sending text to +*****100: <file> tag not found in <attachments>: %1", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        const QString path = request(QString("check%1.xml").arg(n++), c.inner);
        EXPECT_EQ(send(path), SendOutcome::Failed);
        const QString log = QString(c.log).replace("%1", path);
        EXPECT_EQ(logged, QStringList{log});
        // Only the missing file element writes a status. Its text is the log line after the first
        // ": ", dropping the "Error sending text to ..." part.
        EXPECT_EQ(statuses(path), c.status ? QStringList{"error: " + log.section(": ", 1)} : QStringList());
    }
    EXPECT_TRUE(received().empty());

    // A file that is not XML.
    const QString broken = folder + "/broken.xml";
    writeFile(broken, "<tamsel_systems_photobooth><text_info>");
    logged.clear();
    EXPECT_EQ(send(broken), SendOutcome::Failed);
    EXPECT_EQ(logged, QStringList{"Send text error: Send text thread: invalid XML file: " + broken});
    // A file that does not parse stops the send before any status could be written into it.
    EXPECT_EQ(statuses(broken), QStringList{"<unreadable>"});

    // A first child that is not a file: the text goes without a photo.
    logged.clear();
    const QString other = request("other.xml",
                                  "<to>5550100</to><message>m {url}</message><type>2MMS</type>"
                                  "<attachments><movie>clip.mp4</movie></attachments>");
    EXPECT_EQ(send(other), SendOutcome::Sent);
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    // A first child that is not file means no upload. "{url}" is removed along with the space
    // before it.
    EXPECT_EQ(got[0].value("Body"), "m");
}

TEST_F(TextSend, DigestMismatchRetriesThenAborts) {
    writeJpeg(folder + "/late.jpg", quadrantImage(40, 30));
    const QString path = request("late.xml",
                                 "<to>5550100</to><message>m</message><type>2MMS</type><attachments>"
                                 "<file md5=\"" +
                                     QString(32, 'a') + "\">late.jpg</file></attachments>");
    const QString text = "attachment chksum error (late.jpg) in " + path;
    // The same digest mismatch first returns RetryLater and, on a call with a later third
    // argument, Failed. Neither call writes a status or sends anything.
    EXPECT_EQ(send(path, 1000, 1020), SendOutcome::RetryLater);
    EXPECT_EQ(send(path, 1000, 1021), SendOutcome::Failed);
    EXPECT_EQ(logged, (QStringList{"Error sending text to +*****100: Retry later - " + text,
                                   "Error sending text to +*****100: Abort - " + text}));
    EXPECT_TRUE(statuses(path).isEmpty());
    EXPECT_TRUE(received().empty());
}

TEST_F(TextSend, FirstLook) {
    // With underRoot set, send_status sits beside text_info rather than inside it. The cases show
    // it is still read there.
    auto withStatus = [](const char* entries, bool underRoot = false) {
        const std::string s = std::string("<send_status>") + entries + "</send_status>";
        return underRoot ? "<tamsel_systems_photobooth><text_info/>" + s + "</tamsel_systems_photobooth>"
                         : "<tamsel_systems_photobooth><text_info>" + s + "</text_info></tamsel_systems_photobooth>";
    };
    const std::string four =
        "<status>error: a</status><status>error: b</status><status>error: c</status>"
        "<status>error: d</status>";
    const struct {
        std::string xml;
        bool pending;
    } cases[] = {
        {"<tamsel_systems_photobooth><text_info/></tamsel_systems_photobooth>", true},
        {withStatus(four.c_str()), true},
        {withStatus((four + "<status>error: e</status>").c_str()), false},
        {withStatus("<status>SENT</status>"), false},
        {withStatus("<status>Queued</status>"), false},
        {withStatus("<status>sent</status>", true), false},
        {withStatus("<status>error: x</status>", true), true},
        {"<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>", false},
        {"<other><text_info/></other>", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = folder + QString("/look%1.xml").arg(n++);
        writeFile(path, QByteArray::fromStdString(c.xml));
        EXPECT_EQ(sender->CheckRequest(path), c.pending) << c.xml;
    }
    // Checking requests logs nothing, except for a file that does not parse.
    EXPECT_TRUE(logged.isEmpty());
    const QString broken = folder + "/broken.xml";
    writeFile(broken, "<tamsel_systems_photobooth><text_info>");
    EXPECT_FALSE(sender->CheckRequest(broken));
    EXPECT_EQ(logged, QStringList{"Send text thread: invalid XML file: " + broken});
}

TEST_F(TextSend, AStatusThatCannotBeSavedNeverLeadsToASecondText) {
    // The lambda gets the save's ordinal. With n > 1 the first save is refused, and the text is
    // not sent at all.
    makeSenderWithSaves([](int n) { return n > 1; });
    const QString first = request("first.xml", "<to>5550100</to><message>m</message>");
    EXPECT_EQ(send(first), SendOutcome::Failed);
    EXPECT_EQ(logged, QStringList{"Error sending text to +*****100: Unable to write to the request file: " + first});
    EXPECT_TRUE(received().empty());

    // Only the second save is refused, so the text goes out. The failed write of the sent status
    // is then recorded in the ledger.
    makeSenderWithSaves([](int n) { return n != 2; });
    logged.clear();
    const QString second = request("second.xml", "<to>5550100</to><message>m</message>");
    EXPECT_EQ(send(second), SendOutcome::Sent);
    EXPECT_EQ(logged, (QStringList{"Sent text to +*****100, " + second,
                                   "Error adding sent status to text XML file " + second}));
    EXPECT_EQ(received().size(), 1u);
    EXPECT_EQ(ledger->contains("text_info", second), UnsavedStatusLedger::Listed::Yes);
    EXPECT_EQ(ledger->retryWrites(), 0);
    EXPECT_EQ(statuses(second), QStringList{"sent"});
    // The ledger entry alone is enough to keep the request from being sent a second time.
    EXPECT_FALSE(sender->CheckRequest(second));
}

}  // namespace
