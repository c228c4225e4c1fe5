// The rules of a text message without any server: phone numbers and their masks, the reading
// of text_info, the body with its tokens and its length limit (never half a link), the photo's
// upload name, the messaging form and the replies of the messaging service.
#include "hub/text/TextMessage.h"

#include "common/Cipher.h"
#include "common/Helpers.h"
#include "hub/sharing/HttpClient.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// A number that does not start with '+' gets the prefix, its first '0' is dropped and blanks are
// removed. IsInternationalPhoneNumber then judges the result.
TEST(TextPhoneNumber, NormalisedAndChecked) {
    struct Case {
        const char* in;
        const char* prefix;
        const char* out;
        bool valid;
    } cases[] = {
        {"07700 900123", "+44", "+447700900123", true},
        {"007700900123", "+44", "+4407700900123", true},  // only the first zero goes
        {" 07700900123", "+44", "+4407700900123", true},  // a blank first keeps the zero
        {"+1 555 0100 22", "+44", "+1555010022", true},
        {"5550100", "+1", "+15550100", true},
        {"  +44 20 7946 0000  ", "+1", "+1+442079460000", false},  // the prefix goes before the trim
        {"555-0100", "+1", "+1555-0100", false},
        {"call me", "+1", "+1callme", false},
        {"+", "+1", "+", false},
        {"", "+1", "+1", true},  // nothing but the prefix: the service refuses it
    };
    // E.g. '07700 900123' with '+44': the first zero goes and the blank is removed, giving
    // +447700900123. A dash, letters or a second '+' survive normalising and make the number
    // invalid.
    for (const Case& c : cases) {
        const QString n = normalisePhoneNumber(c.in, c.prefix);
        EXPECT_EQ(n, QString(c.out)) << c.in;
        EXPECT_EQ(IsInternationalPhoneNumber(n), c.valid) << c.in;
    }
}

// Every character between an optional leading '+' and the last three becomes '*'. A number of
// three characters, or '+' and two, is left as it is; +15550100 has five digits to hide, giving
// +*****100.
TEST(TextPhoneNumber, MaskKeepsThePlusAndTheLastThree) {
    const std::pair<const char*, const char*> cases[] = {
        {"+447700900123", "+*********123"},
        {"+15550100", "+*****100"},
        {"123", "123"},
        {"+12", "+12"},
        {"", ""},
        {"ab\ncd", "***cd"},
    };
    // In 'ab\ncd' the newline is starred along with a and b, so that mask keeps only 'cd' and
    // holds no line break.
    for (const auto& [in, out] : cases) EXPECT_EQ(maskPhoneNumber(in), QString(out)) << in;
}

TEST(TextBody, CutNeverSplitsALink) {
    // The link is 25 characters. A '\n' and the link therefore take 26 of the 160 and leave 134
    // for text.
    const QString a150(150, u'a');
    const QString link = "https://short.test/abc123";
    // 16 characters of scheme, host and slash plus 38, 54 in all.
    const QString link1 = "http://one.test/" + QString(38, u'x');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    struct Case {
        QString body;
        int max;
        QString out;
    } cases[] = {
        {QString(200, u'x'), 160, QString(160, u'x')},
        {QString(160, u'x'), 160, QString(160, u'x')},
        {QString(200, u'x'), 0, QString(200, u'x')},
        // The photo's link at the end stays whole; the text before it gives way.
        {a150 + "\n" + link, 160, QString(160 - 26, u'a') + "\n" + link},
        {a150 + " b c\n" + link, 160, QString(160 - 26, u'a') + "\n" + link},
        // A link in the middle that the cut would split is left out whole.
        {QString(140, u'a') + " " + link + " and more words", 160, QString(140, u'a')},
        // A link longer than the limit cannot be kept.
        {"see " + QString("https://") + QString(200, u'p'), 160, "see"},
        // Half a surrogate pair is never sent.
        {QString(159, u'y') + emoji + "zz", 160, QString(159, u'y')},
        // Two links at the end: both stay whole, the text before them gives way.
        {QString(100, u'a') + " " + link1 + "\n" + link, 160, QString(79, u'a') + " " + link1 + "\n" + link},
    };
    // Two links at the end keep 1 + 54 + 1 + 25 = 81 characters, leaving 160 - 81 = 79 'a's. In
    // the 140-'a' case the link spans characters 142 to 166, so a cut at 160 would split it; it is
    // dropped whole with the blank before it.
    for (const Case& c : cases) {
        const QString out = cutTextMessage(c.body, c.max);
        EXPECT_EQ(out, c.out) << c.body.toStdString();
        // A limit of 0 means no cut, as the 200-'x' case shows, so the length is bounded only for
        // positive limits.
        if (c.max > 0) {
            EXPECT_LE(out.size(), c.max);
        }
    }
}

TEST(TextBody, TokensBlanksAndLength) {
    // The photo's upload address that {url} is replaced with.
    const QString url = "https://media.test/20240531_ab.jpg";
    struct Case {
        QString message;
        QString type;
        QString photo;
        QString out;
    } cases[] = {
        {"Hi {to}!", "SMS", "", "Hi +15550100!"},
        {"Photo: {url}", "2MMS", url, "Photo: " + url},
        {"Photo: {url}", "SMS+image", url, "Photo: " + url},  // placed by the message: no link added
        {"Your  photo {url}   is   here ", "SMS+image", "", "Your photo is here"},  // no upload: {url} goes
        {"  \n Hello\t  world \n", "SMS", "", "Hello\t world"},
        {"{upper,{to}} {left,3,abcdef}", "SMS", "", "+15550100 abc"},
        {QString(200, u'm'), "SMS", "", QString(160, u'm')},
    };
    // {to} becomes the number, and {url} becomes the photo's address or goes away when nothing was
    // uploaded. Runs of spaces shrink to one and the ends are trimmed, but a tab stays.
    // {upper,{to}} gives the number, {left,3,abcdef} keeps 'abc', and kMaxTextLength cuts 200
    // characters to 160.
    for (const Case& c : cases)
        EXPECT_EQ(composeTextBody(c.message, c.type, "+15550100", c.photo, kMaxTextLength), c.out)
            << c.message.toStdString();
}

pugi::xml_document parse(const char* xml) {
    pugi::xml_document doc;
    doc.load_string(xml);
    return doc;
}

TEST(TextRequestFile, ChecksInOrder) {
    const QString p = "/d/text.xml";
    const struct {
        const char* xml;
        QString error;
        bool numberKnown;
    } cases[] = {
        {"<other><text_info/></other>", "<tamsel_systems_photobooth> tag not found: " + p, false},
        {"<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>", "<text_info> tag not found: " + p,
         false},
        {"<tamsel_systems_photobooth><text_info><message/></text_info></tamsel_systems_photobooth>",
         "<to> tag not found: " + p, false},
        {"<tamsel_systems_photobooth><text_info><to>555-0100</to></text_info></tamsel_systems_photobooth>",
         "Invalid phone number: +******100", true},
        {"<tamsel_systems_photobooth><text_info><to>5550100</to></text_info></tamsel_systems_photobooth>",
         "<message> tag not found: " + p, true},
        {"<tamsel_systems_photobooth><text_info><to>5550100</to><message/><type/></text_info>"
         "</tamsel_systems_photobooth>",
         "<attachments> tag not found: " + p, true},
        {"<tamsel_systems_photobooth><text_info><to>5550100</to><message/></text_info></tamsel_systems_photobooth>", "",
         true},
    };
    // Checks run in this order and the first failure is the result: root, text_info, to, the
    // number's validity, message, then attachments. An invalid number is reported masked, so
    // +1555-0100 becomes +******100. <attachments> is required only when a <type> is present, as
    // the last two rows show.
    for (const auto& c : cases) {
        const pugi::xml_document doc = parse(c.xml);
        TextRequest r;
        EXPECT_EQ(readTextInfo(doc, p, "+1", r), c.error) << c.xml;
        // number is filled once <to> is read, before the validity check, so the invalid-number row
        // has it set.
        EXPECT_EQ(!r.number.isEmpty(), c.numberKnown) << c.xml;
    }
}

TEST(TextRequestFile, PhotoValues) {
    // The number is stored as ':' plus its encrypted form. readTextInfo decrypts it into number
    // and keeps the stored text in rawTo.
    const std::string xml =
        "<tamsel_systems_photobooth><text_info><to>:" + EncryptString("+447700900123").toStdString() +
        "</to><message>m</message><type>SMS+image</type>"
        "<printer_margins top=\"1\" left=\"2\" bottom=\"3\" right=\"4\"/><attachments>"
        "<file md5=\"ABC\" max_height=\"700\">\n  IMG_1.jpg\n<max_size w=\"640\" h=\"480\"/>"
        "<crop x=\"5\" y=\"6\" w=\"70\"/><rotate>90</rotate></file></attachments></text_info>"
        "</tamsel_systems_photobooth>";
    const pugi::xml_document doc = parse(xml.c_str());
    TextRequest r;
    ASSERT_EQ(readTextInfo(doc, "p", "+1", r), "");
    EXPECT_EQ(r.number, "+447700900123");
    EXPECT_TRUE(r.rawTo.startsWith(':'));
    EXPECT_EQ(r.type, "SMS+image");
    EXPECT_EQ(r.attachment, TextRequest::Attachment::File);
    EXPECT_EQ((std::vector<int>{r.marginTop, r.marginLeft, r.marginBottom, r.marginRight}),
              (std::vector<int>{1, 2, 3, 4}));
    const TextPhoto& f = r.photo;
    // The newline and blanks around the file name are trimmed.
    EXPECT_EQ(f.fileText, "IMG_1.jpg");
    EXPECT_EQ(f.md5, "ABC");
    // max_width missing: both limits come from max_size.
    EXPECT_EQ(f.maxWidth, 640);
    EXPECT_EQ(f.maxHeight, 480);
    // crop has no h attribute, so cropHeight is -1.
    EXPECT_EQ((std::vector<int>{f.cropX, f.cropY, f.cropWidth, f.cropHeight}), (std::vector<int>{5, 6, 70, -1}));
    EXPECT_EQ(f.rotate, 90);

    const std::pair<const char*, TextRequest::Attachment> kinds[] = {
        {"<attachments/>", TextRequest::Attachment::Empty},
        {"<attachments>  </attachments>", TextRequest::Attachment::Empty},
        {"<attachments><photo>x.jpg</photo><file md5=\"1\">y.jpg</file></attachments>",
         TextRequest::Attachment::NotFile},
    };
    for (const auto& [xml, kind] : kinds) {
        const std::string text = std::string(
                                     "<tamsel_systems_photobooth><text_info><to>5550100</to><message/>"
                                     "<type>2MMS</type>") +
                                 xml + "</text_info></tamsel_systems_photobooth>";
        const pugi::xml_document d = parse(text.c_str());
        TextRequest t;
        EXPECT_EQ(readTextInfo(d, "p", "+1", t), "") << xml;
        EXPECT_EQ(t.attachment, kind) << xml;
    }
}

TEST(TextUpload, NameAndAuth) {
    const QDateTime created(QDate(2024, 5, 31), QTime(23, 59));
    // The name is the created date as yyyyMMdd, '_', the Sha256Hex of the three texts joined, and
    // the path's extension with its case kept.
    const QString name = textUploadName(created, "ABCDEF", "1234", "IMG_1.JPG", "/d/IMG_1.JPG");
    EXPECT_EQ(name, "20240531_" + Sha256Hex("ABCDEF1234IMG_1.JPG") + ".JPG");
    // The file's name is never read as a date format.
    const QString odd = textUploadName(created, "%Y%m", "1", "%d%H.jpg", "/d/%d%H.jpg");
    EXPECT_EQ(odd, "20240531_" + Sha256Hex("%Y%m1%d%H.jpg") + ".jpg");
    EXPECT_EQ(textUploadName(created, "a", "1", "noext", "/d/noext"), "20240531_" + Sha256Hex("a1noext"));
    // The dot and 60 e's add 61 characters to the date and hash, which pushes the name past 127,
    // so no name is given.
    EXPECT_EQ(textUploadName(created, "a", "1", "x", "/d/x." + QString(60, u'e')), QString());  // over 127 characters
    // The auth is the Sha1Hex of the two texts joined as they are, newline included; the pattern
    // below requires 40 lowercase hex digits.
    EXPECT_EQ(textUploadAuth("k9Xw2\n", "1234"), Sha1Hex("k9Xw2\n1234"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(textUploadAuth("c", "1")).hasMatch());
}

TEST(TextMessaging, FormAndAuthorization) {
    // The body holds &, =, %, + and a newline, each of which must be encoded to survive the form.
    const QByteArray form = messagingForm("+15550100", "+15559999",
                                          QString::fromUtf8("Caf\xC3\xA9 & co = 100%+\nhttps://s.test/a?b=c"), "");
    const QUrlQuery q(QString::fromLatin1(form));
    const auto items = q.queryItems(QUrl::FullyDecoded);
    // With no media address the form has exactly To, From and Body, in that order.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QString("To"), QString("+15550100")));
    EXPECT_EQ(items[1], qMakePair(QString("From"), QString("+15559999")));
    EXPECT_EQ(items[2].first, "Body");
    // Body is last, so everything after 'Body=' must decode to the exact text.
    EXPECT_EQ(QUrl::fromPercentEncoding(form.mid(form.indexOf("Body=") + 5)),
              QString::fromUtf8("Caf\xC3\xA9 & co = 100%+\nhttps://s.test/a?b=c"));
    // A media address adds MediaUrl at the end, percent-encoded.
    EXPECT_TRUE(messagingForm("+1", "+2", "b", "https://m/x.jpg").endsWith("&MediaUrl=https%3A%2F%2Fm%2Fx.jpg"));
    // Basic authorization of the account and the token joined by ':'.
    EXPECT_EQ(messagingAuthorization("AC1", "tok"), "Basic " + QByteArray("AC1:tok").toBase64());
}

TEST(TextMessaging, ReplyErrors) {
    auto reply = [](long status, const char* reason, const char* body) {
        HttpResponse r;
        r.received = true;
        r.status = status;
        r.statusText = reason;
        r.body = body;
        return r;
    };
    const char* created = "<TwilioResponse><Message><Sid>SM1</Sid></Message></TwilioResponse>";
    const char* refused =
        "<?xml version='1.0'?><TwilioResponse><RestException><Code>21211</Code>"
        "<Message>The 'To' number is not valid</Message><Detail>check it</Detail>"
        "<MoreInfo>x</MoreInfo></RestException></TwilioResponse>";
    // received stays false, so only the error code describes this case.
    HttpResponse noReply;
    noReply.errorCode = 111;
    const struct {
        HttpResponse r;
        QString error;
    } cases[] = {
        {reply(201, "Created", created), ""},
        {reply(400, "Bad Request", refused),
         "Error, server returned 400 Bad Request, The 'To' number is not valid, check it"},
        {reply(400, "", refused), "Error, server returned 400, The 'To' number is not valid, check it"},
        {reply(401, "Unauthorized",
               "<TwilioResponse><RestException><Message></Message></RestException></TwilioResponse>"),
         "Error, server returned 401 Unauthorized"},
        {reply(201, "Created", "{\"sid\": \"SM1\"}"), "Unexpected exception uploading file"},
        {reply(500, "Oops", ""), "Unexpected exception uploading file"},
        {reply(201, "Created", "<Response/>"), "Unexpected exception uploading file"},
        {noReply, "Exception uploading file, error code=111"},
    };
    // A created reply gives no error. An error reply with a RestException gives the status, the
    // reason if any, Message and Detail, or just the status line when Message is empty. Any other
    // body or status, including a success body that is not the expected XML, gives the generic
    // text.
    for (const auto& c : cases) EXPECT_EQ(messagingReplyError(c.r), c.error) << c.r.body.toStdString();
}

}  // namespace
