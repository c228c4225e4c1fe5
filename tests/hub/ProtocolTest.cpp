// The iPad link's messages without sockets: PING, STATUS, keys, HTTP replies, the incremental
// request reader and the device records.
#include "common/Cipher.h"
#include "common/JsonDepth.h"
#include "hub/server/DeviceList.h"
#include "hub/server/HubProtocol.h"
#include "hub/server/RequestReader.h"
#include "tests/hub/ServerIpad.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

using namespace tamsel;
using namespace tamsel::hub;

namespace {

// Builds a PING with every field set to something that must come out intact: a name with quotes
// and a non-ASCII letter, and a negative print counter. Both ping tests use it.
PingInfo samplePing() {
    PingInfo p;
    // The embedded quotes check JSON escaping (\"), and é checks that the JSON carries it as UTF-8
    // (C3 A9) while the datagram carries it as one UTF-16 unit.
    p.serverName = QStringLiteral("Hub \"A\" \u00e9");
    p.serverTime = 1700000000;
    p.printingAvailable = true;
    p.replyPort = 5501;
    p.syncPort = 5502;
    // A negative value checks that the counter is written signed, as -3 in the expected text.
    p.printCounter = -3;
    p.eventName = QStringLiteral("Wedding");
    // Fills eventStrings[0] to [4] with s1 to s5. The JSON numbers them from one, as eventString1
    // to eventString5.
    for (int i = 0; i < 5; ++i) p.eventStrings[i] = QStringLiteral("s%1").arg(i + 1);
    return p;
}

}  // namespace

// The expected text fixes the order of members and the absence of any blanks. version 103,
// emailingAvailable and textingAvailable are not set by samplePing, yet they appear in the output
// with those values.
TEST(ProtocolPing, JsonIsCompactWithMembersInWireOrder) {
    EXPECT_EQ(buildPingJson(samplePing()),
              "{\"msg\":\"PING\",\"serverName\":\"Hub \\\"A\\\" \xC3\xA9\",\"version\":103,\"serverTime\":1700000000,"
              "\"printingAvailable\":true,\"emailingAvailable\":false,\"textingAvailable\":false,\"replyPort\":5501,"
              "\"syncPort\":5502,\"printCounter\":-3,\"eventName\":\"Wedding\",\"eventString1\":\"s1\","
              "\"eventString2\":\"s2\",\"eventString3\":\"s3\",\"eventString4\":\"s4\",\"eventString5\":\"s5\"}");
}

TEST(ProtocolPing, DatagramIsUtf16LeWithoutMarkOrTerminator) {
    const PingInfo p = samplePing();
    const QByteArray d = buildPingDatagram(p);
    const QString text = QString::fromStdString(buildPingJson(p));
    // Each UTF-16 unit is two bytes, so a text of N units must give exactly 2N bytes. A byte-order
    // mark or a zero terminator would each add two more.
    ASSERT_EQ(d.size(), text.size() * 2);
    // The bytes '{' 00 '"' 00 show little-endian order (low byte first) with nothing in front of
    // the opening brace.
    EXPECT_EQ(d.left(4), QByteArray("{\0\"\0", 4));
    // The last unit is not zero, so no terminator follows the closing brace.
    EXPECT_NE(d.right(2), QByteArray("\0\0", 2));
    // Decoding the datagram gives back the very text the JSON builder made.
    EXPECT_EQ(decodePingDatagram(d), text);
    // "é" is one UTF-16 unit: E9 00.
    EXPECT_TRUE(d.contains(QByteArray("\xE9\0", 2)));
}

TEST(ProtocolStatus, ParsesMembersWithDefaults) {
    // totalStorage arrives as the string "64000", yet it is read as the number 64000. t is
    // negative, so signed values must survive.
    auto m = parseStatusJson(R"({"msg":"STATUS","name":"iPad 7","id":"X1","status":"Ready/.: go","key":"AB",
        "t":-42,"batteryLevel":85,"freeStorage":2048,"totalStorage":"64000","signedInAs":"ann"})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "iPad 7");
    EXPECT_EQ(m->id, "X1");
    EXPECT_EQ(m->t, -42);
    EXPECT_EQ(m->batteryLevel, 85);
    EXPECT_EQ(m->freeStorage, 2048);
    EXPECT_EQ(m->totalStorage, 64000);
    EXPECT_EQ(m->signedInAs, "ann");
    // An empty object is still a status. Every member takes its default: batteryLevel 0 and an
    // empty name.
    auto empty = parseStatusJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->batteryLevel, 0);
    EXPECT_TRUE(empty->name.isEmpty());
    // Empty input, a top-level array and a JSON text cut short each give no message at all.
    EXPECT_FALSE(parseStatusJson(""));
    EXPECT_FALSE(parseStatusJson("[1,2]"));
    EXPECT_FALSE(parseStatusJson("{\"a\":"));
    // A UTF-8 byte-order mark before the object is accepted.
    EXPECT_TRUE(parseStatusJson("\xEF\xBB\xBF{\"msg\":\"STATUS\"}"));
}

// A status nested deeper than peers may nest is refused before it is read, in either form.
TEST(ProtocolStatus, DeepNestingIsRefused) {
    // Makes a status whose member x holds `levels` nested empty arrays. For example, 2 gives
    // "x":[[]]. The total depth is therefore levels plus one for the outer object.
    auto status = [](int levels) {
        return QStringLiteral("{\"msg\":\"STATUS\",\"name\":\"a\",\"x\":%1}")
            .arg(QString(levels, QLatin1Char('[')) + QString(levels, QLatin1Char(']')));
    };
    // kMaxPeerJsonDepth-1 arrays plus the object reach exactly the bound and are accepted. One
    // array more is refused, and so is the extreme case of 16000.
    for (const auto& [levels, accepted] : {std::pair{tamsel::kMaxPeerJsonDepth - 1, true},
                                           std::pair{tamsel::kMaxPeerJsonDepth, false}, std::pair{16000, false}}) {
        const QString json = status(levels);
        // The same text goes through three paths: the JSON parser, the datagram parser given
        // UTF-8, and the datagram parser given UTF-16.
        EXPECT_EQ(bool(parseStatusJson(json.toUtf8())), accepted) << levels;
        EXPECT_EQ(bool(parseStatusDatagram(json.toUtf8())), accepted) << levels;
        // Copies the QString's UTF-16 units as raw bytes in host byte order. This gives the wide
        // form of the datagram.
        const QByteArray utf16(reinterpret_cast<const char*>(json.utf16()), json.size() * 2);
        EXPECT_EQ(bool(parseStatusDatagram(utf16)), accepted) << levels;
    }
}

TEST(ProtocolStatus, DatagramEncodings) {
    const QString json = QStringLiteral(R"({"msg":"STATUS","name":"Caf\u00e9"})");
    // UTF-8 bytes. The name's é is two bytes here.
    auto utf8 = parseStatusDatagram(json.toUtf8());
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->name, QStringLiteral("Caf\u00e9"));
    // The same text as raw UTF-16 units. Both forms must yield the same name.
    QByteArray utf16(reinterpret_cast<const char*>(json.utf16()), json.size() * 2);
    auto wide = parseStatusDatagram(utf16);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->name, QStringLiteral("Caf\u00e9"));
    // A terminating zero byte ends the UTF-8 text.
    EXPECT_TRUE(parseStatusDatagram(json.toUtf8() + QByteArray("\0garbage", 8)));
    // "msg" must be exactly STATUS.
    EXPECT_FALSE(parseStatusDatagram(R"({"msg":"status"})"));
    // A datagram without a msg member is refused, although parseStatusJson accepts "{}". Only the
    // datagram path demands msg to be STATUS.
    EXPECT_FALSE(parseStatusDatagram(R"({"name":"x"})"));
    // Text that is no JSON fails in either encoding.
    EXPECT_FALSE(parseStatusDatagram("not json"));
    // A UTF-16 datagram of 10 bytes or fewer is not re-read.
    const QString shortJson = QStringLiteral("{\"a\":1}");
    // "{"a":1}" is 7 units, or 14 bytes. Only its first 10 bytes are passed, which is the cut text
    // {"a":. It must be refused.
    EXPECT_FALSE(parseStatusDatagram(QByteArray(reinterpret_cast<const char*>(shortJson.utf16()), 10)));
}

TEST(ProtocolKeys, FileAndStatusKeys) {
    // The password in the encrypted form in which it is stored. fileKeyMatches is given this form,
    // not the clear one.
    const QString stored = EncryptString(QStringLiteral("secret"));
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The key a device would send for this file, made from the clear password and the file's MD5.
    const QString key = makeFileKey(QStringLiteral("secret"), md5);
    EXPECT_TRUE(fileKeyMatches(stored, md5, key));
    EXPECT_TRUE(fileKeyMatches(stored, md5, key.toLower()));  // hex digits in any case
    // With a password set, an empty key is refused.
    EXPECT_FALSE(fileKeyMatches(stored, md5, QString()));
    // A key made from another password does not match.
    EXPECT_FALSE(fileKeyMatches(stored, md5, makeFileKey(QStringLiteral("other"), md5)));
    EXPECT_TRUE(fileKeyMatches(QString(), md5, QString()));  // no password: no check
    // Status keys bind the password to the message's t. Here t is negative, -7.
    EXPECT_TRUE(statusKeyMatches(stored, -7, makeStatusKey(QStringLiteral("secret"), -7)));
    // The same key with t=7 instead of -7 is refused, so the sign of t is part of the key.
    EXPECT_FALSE(statusKeyMatches(stored, 7, makeStatusKey(QStringLiteral("secret"), -7)));
    // A status key is the encryption of the password followed by t in decimal. "pw" with 12 gives
    // EncryptString("pw12").
    EXPECT_EQ(makeStatusKey(QStringLiteral("pw"), 12), EncryptString(QStringLiteral("pw12")));
}

TEST(ProtocolHttp, RepliesByteForByte) {
    // An empty body with status 200 gives a Date line in RFC 1123 form, in GMT, and Content-length
    // 0, with no Content-type line.
    const QByteArray ok = buildHttpReply(QString(), 200);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^HTTP/1\\.1 200 OK\\r\\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                           "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\\r\\n"
                           "Content-length: 0\\r\\n\\r\\n$"))
            .match(QString::fromLatin1(ok))
            .hasMatch())
        << ok.toStdString();
    // "50% done " is 9 characters and é adds 2 UTF-8 bytes, so Content-length is 11. The length
    // counts bytes, not characters. The "%" checks that the body is not treated as a format
    // string.
    const QString body = QStringLiteral("50% done \u00e9");
    // withoutDate turns the Date value into "*" so the rest can be compared byte for byte. A
    // non-empty body adds Content-type text/plain, and 400 reads "Bad request".
    EXPECT_EQ(
        ipad::withoutDate(buildHttpReply(body, 400)),
        QByteArray("HTTP/1.1 400 Bad request\r\nDate: *\r\nContent-type: text/plain\r\nContent-length: 11\r\n\r\n") +
            body.toUtf8());
}

// ---- the request reader ----------------------------------------------------------------------

namespace {

// One reader case. bytes are fed in, afterData is the state once all of them have arrived, and
// afterIdle is the state after a pause. error is compared only when afterIdle is Failed.
struct ReaderCase {
    const char* what;
    QByteArray bytes;
    RequestReader::State afterData;
    RequestReader::State afterIdle;
    QString error;  // Failed: the error
};

// levels of arrays around a number.
QByteArray nestedValue(int levels) { return QByteArray(levels, '[') + "1" + QByteArray(levels, ']'); }

// A bare request with one more member in front.
QByteArray withMember(const QByteArray& bare, const QByteArray& value) {
    // Drops the opening brace of bare and puts an "extra" member first. A bare {"msg":...} with
    // value [1] becomes {"extra":[1],"msg":...}.
    return "{\"extra\":" + value + "," + bare.mid(1);
}

// Feeds whole, then one byte at a time; both must agree, however the bytes were split.
void check(const ReaderCase& c) {
    // Pass 0 feeds all bytes at once, pass 1 feeds them one at a time. The same states are
    // expected, so no split point may change the outcome.
    for (int piecewise = 0; piecewise < 2; ++piecewise) {
        // A limit of 1 << 20 (1048576 bytes), far above any case here.
        RequestReader r(1 << 20);
        if (piecewise) {
            for (char ch : c.bytes) r.feed(std::string_view(&ch, 1));
        } else {
            r.feed(std::string_view(c.bytes.constData(), size_t(c.bytes.size())));
        }
        EXPECT_EQ(r.state(), c.afterData) << c.what << " piecewise=" << piecewise;
        // onIdle is the reader's verdict at a pause in the data. Some requests change state only
        // here, such as a POST without Content-length, or a header line cut short.
        r.onIdle();
        EXPECT_EQ(r.state(), c.afterIdle) << c.what << " piecewise=" << piecewise;
        if (c.afterIdle == RequestReader::State::Failed) {
            EXPECT_EQ(r.error(), c.error) << c.what;
        }
    }
}

}  // namespace

TEST(ProtocolReader, RecognisesRequestsAsTheyComplete) {
    using S = RequestReader::State;
    // 12 bytes including FF D8 and a zero byte. These are bytes no text could carry unchanged, so
    // only Base64 brings them through.
    const QByteArray photo("\xFF\xD8 photo \x00\x01", 12);
    const QByteArray bare = ipad::bareFile(photo, {});
    const QByteArray status = ipad::post("/status.php", R"({"msg":"STATUS","name":"a"})", "application/json");
    // Highlights of the table. A bare FILE must span the bytes exactly, with only a UTF-8
    // byte-order mark allowed in front, so a leading blank, a trailing line break or a second
    // object never completes. Path case, query strings and GET are not requests it knows.
    const ReaderCase cases[] = {
        {"bare FILE", bare, S::Complete, S::Complete, {}},
        {"bare FILE after a byte-order mark", "\xEF\xBB\xBF" + bare, S::Complete, S::Complete, {}},
        {"bare FILE with a blank before", " " + bare, S::NeedMore, S::NeedMore, {}},
        {"bare FILE with a line break after", bare + "\n", S::NeedMore, S::NeedMore, {}},
        {"bare FILE twice", bare + bare, S::NeedMore, S::NeedMore, {}},
        {"braces and quotes inside strings",
         ipad::bareFile(photo, {.name = QStringLiteral("a}{\"b\\"), .path = QStringLiteral("x/{y}.jpg")}),
         S::Complete,
         S::Complete,
         {}},
        {"bare without data",
         R"({"msg":"FILE","name":"a","id":"b","path":"c.jpg","md5":"d"})",
         S::NeedMore,
         S::NeedMore,
         {}},
        {"not JSON", "{\"msg\":\"FILE\",}", S::NeedMore, S::NeedMore, {}},
        // The object is one level; a member adds the rest.
        {"bare FILE with a member nested to the bound",
         withMember(bare, nestedValue(tamsel::kMaxPeerJsonDepth - 1)),
         S::Complete,
         S::Complete,
         {}},
        {"bare FILE with a member nested past the bound", withMember(bare, nestedValue(tamsel::kMaxPeerJsonDepth)),
         S::Failed, S::Failed, QString::fromLatin1(tamsel::kJsonTooDeepText)},
        {"bare FILE nested 16,000 levels", withMember(bare, nestedValue(16000)), S::Failed, S::Failed,
         QString::fromLatin1(tamsel::kJsonTooDeepText)},
        {"POST upload", ipad::uploadPost(photo, {}), S::Complete, S::Complete, {}},
        {"POST status", status, S::Complete, S::Complete, {}},
        {"POST status with capital S", ipad::post("/Status.php", "{}"), S::NeedMore, S::NeedMore, {}},
        {"POST with a query string", ipad::post("/upload.php?x=1", "{}"), S::NeedMore, S::NeedMore, {}},
        {"POST header without a colon", "POST /status.php HTTP/1.1\r\nHost hub\r\n\r\n{}", S::Failed, S::Failed,
         QStringLiteral("Invalid HTTP header: type missing")},
        {"POST header beginning with a colon", "POST /status.php HTTP/1.1\r\n: x\r\n\r\n{}", S::Failed, S::Failed,
         QStringLiteral("Invalid HTTP header: type missing")},
        {"POST header without a value", "POST /status.php HTTP/1.1\r\nX-Thing: \r\n\r\n{}", S::Failed, S::Failed,
         QStringLiteral("Invalid HTTP header: value missing for X-Thing")},
        {"POST cut in a header line (judged at the pause)", "POST /status.php HTTP/1.1\r\nContent-le", S::NeedMore,
         S::Failed, QStringLiteral("Invalid HTTP header: type missing")},
        {"POST status without Content-length (judged at the pause)",
         "POST /status.php HTTP/1.1\r\nHost: h\r\n\r\n{\"a\":1}\r\n",
         S::NeedMore,
         S::Complete,
         {}},
        {"GET", "GET / HTTP/1.1\r\n\r\n", S::NeedMore, S::NeedMore, {}},
    };
    // Every case is run both whole and byte by byte through check.
    for (const auto& c : cases) check(c);
}

// Bytes that are no valid UTF-8 read as U+FFFD in either form of a FILE (the request is decoded
// as UTF-8 first), in names, paths and in the Base64 text, where they are skipped.
TEST(ProtocolReader, InvalidUtf8ReadsAlikeInBothForms) {
    using S = RequestReader::State;
    const QByteArray photo("\xFF\xD8 photo", 8);
    // "aQbQ" with each Q made an invalid byte. Each such byte reads as one U+FFFD, giving a, FFFD,
    // b, FFFD.
    const QString replaced = QString("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD);
    for (bool post : {false, true}) {
        // (Same lengths: the POST's Content-Length stays right.)
        QByteArray request = post ? ipad::uploadPost(photo, {.name = "aQbQ", .path = "s/pQ.jpg"})
                                  : ipad::bareFile(photo, {.name = "aQbQ", .path = "s/pQ.jpg"});
        // Every Q in the request becomes the single byte FF. Since the byte counts are the same,
        // the POST's header stays right.
        request.replace("Q", "\xFF");
        // A stray byte inside the Base64 text as well, in place of its padding.
        const qsizetype pad = request.lastIndexOf("=");
        ASSERT_GT(pad, 0);
        // C3 is a UTF-8 lead byte with no continuation after it. In place of the padding it
        // becomes a U+FFFD inside the Base64 text, which decoding must skip.
        request[pad] = '\xC3';
        for (bool piecewise : {false, true}) {
            RequestReader r(1 << 20);
            if (piecewise)
                for (char ch : request) r.feed(std::string_view(&ch, 1));
            else
                r.feed(std::string_view(request.constData(), size_t(request.size())));
            if (post) r.onIdle();
            ASSERT_EQ(r.state(), S::Complete) << "post=" << post << " piecewise=" << piecewise;
            EXPECT_EQ(r.file().name, replaced);
            EXPECT_EQ(r.file().path, QString("s/p") + QChar(0xFFFD) + ".jpg");
            // The photo comes back in one of two ways: decoded while it arrived (predecoded, in
            // decoded), or as Base64 text in data, decoded here.
            ASSERT_TRUE(r.file().predecoded || !r.file().data.empty());
            if (r.file().predecoded) {
                EXPECT_EQ(r.file().decoded, photo) << "post=" << post;
            } else {
                // Three bytes of room above the text's length. decodeBase64WithMd5 writes into out
                // and returns the count, to which out is cut. No MD5 is asked for here.
                QByteArray out(int(r.file().data.size()) + 3, 0);
                out.truncate(int(decodeBase64WithMd5(r.file().data, out.data(), nullptr)));
                EXPECT_EQ(out, photo) << "post=" << post;
            }
        }
    }
}

TEST(ProtocolReader, ExtractsFieldsWithoutCopyingData) {
    const QByteArray photo(3000, 'x');
    ipad::FileFields f;
    f.withKey = true;
    f.key = QStringLiteral("K");
    // A name with é and embedded quotes checks that escapes are undone.
    f.name = QStringLiteral("Caf\u00e9 \"1\"");
    // The booth app's JSON writer escapes "/" as "\/".
    QByteArray bare = ipad::bareFile(photo, f);
    // Every "/" becomes "\/", in the path and in the Base64 text alike. The path reading back as
    // "session1/photo1.jpg" shows the escape is undone.
    bare.replace("/", "\\/");
    RequestReader r(1 << 20);
    // feed itself returns the state the reader is in after the bytes.
    ASSERT_EQ(r.feed(std::string_view(bare.constData(), size_t(bare.size()))), RequestReader::State::Complete);
    EXPECT_EQ(r.kind(), RequestReader::Kind::File);
    EXPECT_EQ(r.file().name, f.name);
    EXPECT_EQ(r.file().path, "session1/photo1.jpg");
    EXPECT_EQ(r.file().key, "K");
    // data is a view into the request buffer.
    EXPECT_GE(r.file().data.data(), r.bytes().data());
    // The view's end also lies inside the request buffer, so data is a slice of it rather than a
    // copy.
    EXPECT_LE(r.file().data.data() + r.file().data.size(), r.bytes().data() + r.bytes().size());
    QByteArray out(int(photo.size() + 8), 0);
    QString md5;
    // Decoding also yields an MD5 of the decoded bytes, which must equal the MD5 of the photo
    // itself.
    const size_t n = decodeBase64WithMd5(r.file().data, out.data(), &md5);
    EXPECT_EQ(out.left(int(n)), photo);
    EXPECT_EQ(md5, Md5HexOfBuffer(photo));
}

// Each form a member of a bare request may take, read as the reader always has: the fields it
// yields, or no request at all (NeedMore). "QUJD" is the Base64 of "ABC", MD5 "m".
TEST(ProtocolReader, BareMembersInEveryForm) {
    // Each case defaults to name n, path p, no key and data ABC. Only the cases that differ
    // override them.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool complete;
        QString name = QStringLiteral("n"), path = QStringLiteral("p"), key = {};
        QByteArray data = "ABC";
    };
    // The members after name that every complete case needs: id, path, md5 and data.
    const QByteArray tail = R"("id":"i","path":"p","md5":"m","data":"QUJD"})";
    // Numbers and true are kept as their text. A null, object or array key counts as empty, while
    // a null name means no request. The last of repeated members wins. Escaped or numeric data
    // still decodes, and every malformed form stays NeedMore.
    const Case cases[] = {
        {"plain", R"({"msg":"FILE","name":"n",)" + tail, true},
        {"blanks around every token", "{ \"msg\" :\t\"FILE\" , \"name\":\"n\" ,\r\n" + tail, true},
        {"escaped key", R"({"msg":"FILE","n\u0061me":"n",)" + tail, true},
        {"key with a slash escape", R"({"msg":"FILE","name":"n","k\/":"x",)" + tail, true},
        {"non-ASCII key ignored", "{\"msg\":\"FILE\",\"n\xC3\xA9\":\"x\",\"name\":\"n\"," + tail, true},
        {"value with a slash escape", R"({"msg":"FILE","name":"a\/b",)" + tail, true, QStringLiteral("a/b")},
        {"value with other escapes", R"({"msg":"FILE","name":"a\n\u00e9\"",)" + tail, true,
         QStringLiteral("a\n\u00e9\"")},
        {"value with both escapes", R"({"msg":"FILE","name":"a\/\t",)" + tail, true, QStringLiteral("a/\t")},
        {"number as text", R"({"msg":"FILE","name": 12.5e1 ,)" + tail, true, QStringLiteral("12.5e1")},
        {"true as text", R"({"msg":"FILE","name":true,)" + tail, true, QStringLiteral("true")},
        {"null key is empty", R"({"msg":"FILE","name":"n","key":null,)" + tail, true},
        {"object key is empty", R"({"msg":"FILE","name":"n","key":{"a":[1,"}"]},)" + tail, true},
        {"array key is empty", R"({"msg":"FILE","name":"n","key":[1,2],)" + tail, true},
        {"key kept", R"({"msg":"FILE","name":"n","key":"K",)" + tail, true, QStringLiteral("n"), QStringLiteral("p"),
         QStringLiteral("K")},
        {"last of a repeated member", R"({"msg":"FILE","name":"x","name":"n",)" + tail, true},
        {"data last but not streamed: escaped",
         R"({"msg":"FILE","name":"n","id":"i","path":"p","md5":"m","data":"\u0051UJD"})", true},
        {"data first", R"({"data":"QUJD","msg":"FILE","name":"n","id":"i","path":"p","md5":"m"})", true},
        {"data as a number",
         R"({"msg":"FILE","name":"n","id":"i","path":"p","md5":"m","data":1234})",
         true,
         QStringLiteral("n"),
         QStringLiteral("p"),
         {},
         QByteArray::fromBase64("1234")},
        {"unknown members of every kind", R"({"a":[],"b":{},"c":-1,"d":false,"msg":"FILE","name":"n",)" + tail, true},
        {"null name", R"({"msg":"FILE","name":null,)" + tail, false},
        {"empty object", "{}", false},
        {"empty object with blanks", "{ }", false},
        {"missing md5", R"({"msg":"FILE","name":"n","id":"i","path":"p","data":"QUJD"})", false},
        {"empty data", R"({"msg":"FILE","name":"n","id":"i","path":"p","md5":"m","data":""})", false},
        {"bad number", R"({"msg":"FILE","name":01,)" + tail, false},
        {"bare word", R"({"msg":"FILE","name":nope,)" + tail, false},
        {"bad escape in a value", R"({"msg":"FILE","name":"a\x",)" + tail, false},
        {"bad escape in a key", R"({"msg":"FILE","n\x":"a",)" + tail, false},
        {"bad unicode escape", R"({"msg":"FILE","name":"\u12G4",)" + tail, false},
        {"control character in a value", "{\"msg\":\"FILE\",\"name\":\"a\tb\"," + tail, false},
        {"key not a string", R"({"msg":"FILE",name:"n",)" + tail, false},
        {"missing colon", R"({"msg":"FILE","name" "n",)" + tail, false},
        {"trailing comma", R"({"msg":"FILE","name":"n",)" + tail.chopped(1) + ",}", false},
        {"two values", R"({"msg":"FILE","name":"n" "m",)" + tail, false},
        {"bad nested value", R"({"msg":"FILE","name":"n","x":[1,],)" + tail, false},
    };
    // Each case is fed whole and byte by byte, then given a pause, so that even late verdicts are
    // seen.
    for (const Case& c : cases) {
        for (int piecewise = 0; piecewise < 2; ++piecewise) {
            RequestReader r(1 << 20);
            if (piecewise)
                for (char ch : c.bytes) r.feed(std::string_view(&ch, 1));
            else
                r.feed(std::string_view(c.bytes.constData(), size_t(c.bytes.size())));
            r.onIdle();
            SCOPED_TRACE(testing::Message() << c.what << " piecewise=" << piecewise);
            // Malformed or incomplete bare objects are never Failed. They simply never become a
            // request and stay NeedMore.
            if (!c.complete) {
                EXPECT_EQ(r.state(), RequestReader::State::NeedMore);
                continue;
            }
            ASSERT_EQ(r.state(), RequestReader::State::Complete);
            EXPECT_EQ(r.kind(), RequestReader::Kind::File);
            EXPECT_EQ(r.file().msg, "FILE");
            EXPECT_EQ(r.file().name, c.name);
            EXPECT_EQ(r.file().id, "i");
            EXPECT_EQ(r.file().path, c.path);
            EXPECT_EQ(r.file().md5, "m");
            EXPECT_EQ(r.file().key, c.key);
            // Takes the bytes from whichever form the reader left them in, so cases compare alike
            // whether the data was streamed or not.
            QByteArray data = r.file().decoded;
            if (!r.file().predecoded) {
                data = QByteArray(int(r.file().data.size()) + 3, 0);
                data.truncate(int(decodeBase64WithMd5(r.file().data, data.data(), nullptr)));
            }
            EXPECT_EQ(data, c.data);
        }
    }
}

TEST(ProtocolReader, DataDecodedWhileArrivingInAnyPieces) {
    // 40000 bytes from the pattern (i*7919)>>3, cut to a char, so the bytes vary across the whole
    // file.
    QByteArray photo(40000, Qt::Uninitialized);
    for (int i = 0; i < photo.size(); ++i) photo[i] = char((i * 7919) >> 3);
    QByteArray bare = ipad::bareFile(photo, {});
    bare.replace("/", "\\/");  // every "/" of the Base64 text escaped, as the booth app sends it
    // Piece sizes of 1, 2 and 3 split escapes and Base64 groups in every way. 64 and 4096 cross
    // many groups at once.
    for (int piece : {1, 2, 3, 5, 64, 4096}) {
        RequestReader r(1 << 20);
        // Stops once the state leaves NeedMore. The last piece is shortened to what remains: 10
        // bytes in pieces of 4 are fed as 4, 4 and 2.
        for (int i = 0; i < bare.size() && r.state() == RequestReader::State::NeedMore; i += piece)
            r.feed(std::string_view(bare.constData() + i, size_t(std::min<int>(piece, int(bare.size()) - i))));
        ASSERT_EQ(r.state(), RequestReader::State::Complete) << piece;
        // Data with only "\/" escapes is decoded while it arrives, and its MD5 is computed along
        // the way.
        EXPECT_TRUE(r.file().predecoded) << piece;
        EXPECT_EQ(r.file().decoded, photo) << piece;
        EXPECT_EQ(r.file().decodedMd5, Md5HexOfBuffer(photo)) << piece;
    }
    // Other escapes in "data" are unescaped first ("\n" is a line break, skipped, not an "n").
    QByteArray escaped = ipad::bareFile(photo, {});
    escaped.replace("\"data\":\"", "\"data\":\"\\n\\u0020");
    RequestReader r(1 << 20);
    ASSERT_EQ(r.feed(std::string_view(escaped.constData(), size_t(escaped.size()))), RequestReader::State::Complete);
    EXPECT_FALSE(r.file().predecoded);
    // data.size() bytes are enough, because Base64 text always decodes to fewer bytes than it has.
    QByteArray out(int(r.file().data.size()), 0);
    QString md5;
    out.truncate(int(decodeBase64WithMd5(r.file().data, out.data(), &md5)));
    EXPECT_EQ(out, photo);
    // A second "data" member wins over the first.
    QByteArray twice = ipad::bareFile(photo, {});
    // A short "QUJD" comes first and the real data second. The decoded bytes must be the photo's.
    twice.replace("\"data\":", "\"data\":\"QUJD\",\"data\":");
    RequestReader t(1 << 20);
    ASSERT_EQ(t.feed(std::string_view(twice.constData(), size_t(twice.size()))), RequestReader::State::Complete);
    EXPECT_EQ(t.file().decoded, photo);
}

TEST(ProtocolReader, MultipartDataDecodedWhileArriving) {
    QByteArray photo(30000, Qt::Uninitialized);
    // 30000 bytes from another multiplier, so this test's Base64 text differs from the bare
    // test's.
    for (int i = 0; i < photo.size(); ++i) photo[i] = char((quint32(i) * 104729u) >> 5);
    const QByteArray post = ipad::uploadPost(photo, {});
    // Without its last line break the final line still counts.
    QByteArray lastLine = ipad::post(
        "/upload.php",
        ipad::multipart({{"name", "n"}, {"id", "i"}, {"path", "p.jpg"}, {"md5", Md5HexOfBuffer(photo)}}) +
            "--XyZzY\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n" + Base64Encode(photo).toLatin1());
    lastLine.replace("Content-Length: ", "Content-Length: 0");  // corrected below
    // Keeps the body after the first blank line and posts it again, so the header block carries a
    // Content-Length that matches this body. The data part ends without a line break or a closing
    // boundary.
    lastLine = ipad::post("/upload.php", lastLine.mid(lastLine.indexOf("\r\n\r\n") + 4));
    // The normal upload and the one ending in its data line, each fed in pieces of 1, 3, 7 and
    // 1000 bytes.
    for (const QByteArray& request : {post, lastLine}) {
        for (int piece : {1, 3, 7, 1000}) {
            RequestReader r(1 << 20);
            for (int i = 0; i < request.size() && r.state() == RequestReader::State::NeedMore; i += piece)
                r.feed(
                    std::string_view(request.constData() + i, size_t(std::min<int>(piece, int(request.size()) - i))));
            ASSERT_EQ(r.state(), RequestReader::State::Complete) << piece;
            EXPECT_TRUE(r.file().predecoded);
            EXPECT_EQ(r.file().decoded, photo) << piece;
            EXPECT_EQ(r.file().decodedMd5, Md5HexOfBuffer(photo)) << piece;
            // Each request carries its own path: the helper's default in one, p.jpg in the other.
            EXPECT_EQ(r.file().path, request == post ? "session1/photo1.jpg" : "p.jpg");
        }
    }
}

TEST(ProtocolReader, MultipartRules) {
    using S = RequestReader::State;
    // An extra header line in a part leaves its value empty: a required part never completes.
    QByteArray body = ipad::multipart({{"name", "n"}, {"id", "i"}, {"path", "p.jpg"}, {"md5", "m"}});
    // Removes the 11-byte closing boundary so a data part with an extra header line can be
    // appended before a new one.
    body.chop(int(strlen("--XyZzY--\r\n")));
    body +=
        "--XyZzY\r\nContent-Disposition: form-data; name=\"data\"\r\nContent-Type: "
        "text/plain\r\n\r\nQUJD\r\n--XyZzY--\r\n";
    RequestReader r(1 << 20);
    // A string_view made from constData() alone takes its length up to the first zero byte. This
    // request has none.
    r.feed(std::string_view(ipad::post("/upload.php", body).constData()));
    r.onIdle();
    // The extra Content-Type line leaves the data value empty, so even after a pause the request
    // stays NeedMore.
    EXPECT_EQ(r.state(), S::NeedMore);
    // Unknown parts are ignored; the last of two equal parts wins.
    const QByteArray twice = ipad::post("/upload.php", ipad::multipart({{"name", "first"},
                                                                        {"x", "y"},
                                                                        {"name", "second"},
                                                                        {"id", "i"},
                                                                        {"path", "p.jpg"},
                                                                        {"md5", "m"},
                                                                        {"data", "QUJD"}}));
    RequestReader r2(1 << 20);
    ASSERT_EQ(r2.feed(std::string_view(twice.constData(), size_t(twice.size()))), S::Complete);
    EXPECT_EQ(r2.file().name, "second");
    // The multipart form counts as HTTP, unlike the bare form.
    EXPECT_TRUE(r2.isHttp());
}

TEST(ProtocolReader, MangledRequestsNeverBreakTheReader) {
    // Valid requests with bytes flipped, cut or repeated, fed in random pieces: the reader must
    // end in a clear state and stay inside its buffer (the sanitizers watch).
    const QByteArray photo(2000, 'p');
    const QByteArray seeds[] = {ipad::bareFile(photo, {}), ipad::uploadPost(photo, {}),
                                ipad::post("/status.php", R"({"msg":"STATUS","name":"x"})")};
    // A fixed seed, 99, makes the same 600 mangled requests on every run, so any failure repeats.
    QRandomGenerator g(99);
    // The bytes that carry meaning to the JSON and HTTP readers. sizeof - 1 leaves out the
    // string's terminating zero.
    const char specials[] = "{}\"\\:,\r\n/ ";
    for (int round = 0; round < 600; ++round) {
        QByteArray req = seeds[round % 3];
        // One to six edits per round, stopping early if the request has become empty.
        const int edits = 1 + int(g.bounded(6));
        for (int e = 0; e < edits && !req.isEmpty(); ++e) {
            const int at = int(g.bounded(req.size()));
            // Four kinds of edit: a special byte in place of another, a cut, a run of up to 39
            // bytes repeated in place, or a random byte.
            switch (g.bounded(4)) {
            case 0: req[at] = specials[g.bounded(int(sizeof specials - 1))]; break;
            case 1: req.truncate(at); break;
            case 2: req.insert(at, req.mid(at, int(g.bounded(40)))); break;
            default: req[at] = char(g.bounded(256)); break;
            }
        }
        RequestReader r(1 << 20);
        // Pieces of 1 to 300 bytes, with a pause after about one piece in four. The loop ends at
        // the end of the bytes or once the state leaves NeedMore.
        for (int i = 0; i < req.size() && r.state() == RequestReader::State::NeedMore;) {
            const int n = 1 + int(g.bounded(300));
            r.feed(std::string_view(req.constData() + i, size_t(std::min<int>(n, int(req.size()) - i))));
            i += n;
            if (g.bounded(4) == 0) r.onIdle();
        }
        // A last pause, with true, before the state is judged.
        r.onIdle(true);
        // Whatever the mangling, a completed FILE must carry a path and data.
        if (r.state() == RequestReader::State::Complete && r.kind() == RequestReader::Kind::File) {
            EXPECT_FALSE(r.file().path.isEmpty());
            EXPECT_FALSE(r.file().data.empty());
        }
        // A failure must always come with an error text.
        if (r.state() == RequestReader::State::Failed) {
            EXPECT_FALSE(r.error().isEmpty());
        }
    }
}

TEST(ProtocolReader, SizeLimit) {
    // A limit of 100 bytes, which the Base64 of a 200-byte photo alone exceeds.
    RequestReader r(100);
    const QByteArray big = ipad::bareFile(QByteArray(200, 'a'), {});
    EXPECT_EQ(r.feed(std::string_view(big.constData(), size_t(big.size()))), RequestReader::State::Failed);
    EXPECT_EQ(r.error(), "Message too large, more than 100 bytes");
    // A POST announcing a longer body is refused at its header block.
    RequestReader p(1000);
    // The announced Content-Length of 5000 is over the limit of 1000, so the header block alone
    // fails the request before any body arrives.
    EXPECT_EQ(p.feed("POST /upload.php HTTP/1.1\r\nContent-Length: 5000\r\n\r\n"), RequestReader::State::Failed);
    // The reader's size stays at most 1001, the limit plus one.
    EXPECT_LE(p.size(), 1001u);
}

TEST(ProtocolReader, IncompleteTexts) {
    RequestReader r(1000);
    // With nothing fed, the text speaks of an empty message.
    EXPECT_EQ(r.incompleteError(), "Empty message received");
    r.feed("{\"msg\":");
    // {"msg": is 7 bytes, the count given in the text.
    EXPECT_EQ(r.incompleteError(), "Incomplete message received, 7 bytes");
    // A complete object and a byte after it in a later read: every byte counts.
    const QByteArray bare = ipad::bareFile(QByteArray(50, 'p'), {});
    RequestReader late(1 << 20);
    late.feed(std::string_view(bare.constData(), size_t(bare.size())));
    // A complete bare object makes the reader wait for quiet before it accepts the request.
    ASSERT_TRUE(late.awaitingQuiet());
    // A byte arriving while the reader waits spoils the request. After the pause it is NeedMore,
    // and the count includes the late byte: bare.size() + 1.
    late.feed("\n");
    late.onIdle();
    EXPECT_EQ(late.state(), RequestReader::State::NeedMore);
    EXPECT_EQ(late.incompleteError(), QString("Incomplete message received, %1 bytes").arg(bare.size() + 1));
}

// ---- device records ----------------------------------------------------------------------------

TEST(ProtocolDevices, UpdateRenameExpiry) {
    DeviceList devices;
    StatusMessage m;
    m.name = QStringLiteral("A");
    m.status = QStringLiteral("Idle/.: waiting");
    m.batteryLevel = 50;
    // No stored password is given, so no key check applies. 1000 is the time of this message.
    ProcessStatusMessage(devices, 0x0A000002, m, QString(), 1000);
    ASSERT_EQ(devices.size(), 1);
    // Here the "/." before the colon is dropped from the status shown.
    EXPECT_EQ(devices.clients()[0].status, "Idle: waiting");
    EXPECT_EQ(FormatBatteryLevel(devices.clients()[0]), "50%");
    m.name = QStringLiteral("B");
    // The same address with a new name, ten seconds later, updates the one record.
    ProcessStatusMessage(devices, 0x0A000002, m, QString(), 1010);
    ASSERT_EQ(devices.size(), 1);  // same address: renamed, not added
    EXPECT_EQ(devices.clients()[0].name, "B");
    // A new address adds a second record. FindClientByAddress gives its index, 1, and -1 for an
    // address never seen.
    ProcessStatusMessage(devices, 0x0A000003, m, QString(), 1020);
    EXPECT_EQ(devices.FindClientByAddress(0x0A000003), 1);
    EXPECT_EQ(devices.FindClientByAddress(0x0A000009), -1);
    // 60 s of silence stays, 61 s goes.
    EXPECT_EQ(devices.removeSilent(1070), 0);
    // The first device was last heard at 1010, the second at 1020. At 1070 the first has been
    // silent 60 s and stays; at 1071 it has been silent 61 s and is removed, while the second at
    // 51 s stays.
    EXPECT_EQ(devices.removeSilent(1071), 1);
    // Only the second device remains, now at index 0.
    EXPECT_EQ(devices.clients()[0].address, 0x0A000003u);
    // A new CClient starts at 100, while a StatusMessage without the member reads 0.
    EXPECT_EQ(CClient().batteryLevel, 100);
}

TEST(ProtocolDevices, WrongKeyIsListedNotRefused) {
    DeviceList devices;
    StatusMessage m;
    m.status = QStringLiteral("Ready");
    const QString stored = EncryptString(QStringLiteral("pw"));
    // A password is stored and the message carries no key. The device is still listed, with its
    // status replaced by the error text.
    ProcessStatusMessage(devices, 1, m, stored, 5);
    EXPECT_EQ(devices.clients()[0].status, "ERROR: Incorrect password");
    m.t = 99;
    // A key in lower case, made for t=99, matches, since hex digits may come in any case.
    m.key = makeStatusKey(QStringLiteral("pw"), 99).toLower();
    ProcessStatusMessage(devices, 1, m, stored, 6);
    // With the right key the status is the one the message carries.
    EXPECT_EQ(devices.clients()[0].status, "Ready");
}
