// The command-line QR mode's options, texts and Qt-free helpers, held against the editor's
// shared cipher, digest, URL encoding and QR renderer.
#include "common/Cipher.h"
#include "common/UrlEncoding.h"
#include "editor/model/XmlHelpers.h"
#include "editor/qrcli/QrCliSupport.h"
#include "editor/qrcli/QrCommandLine.h"
#include "editor/sync/QRCodeRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamsel;

using namespace tamsel::editor;
namespace qrcli = tamsel::editor::qrcli;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QByteArray readFileBytes(const std::string& path) {
    QFile f(q(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QrCommandLineOptions parse(std::initializer_list<const char*> args) {
    return ParseQrCommandLine(std::vector<std::string>(args.begin(), args.end()));
}

// The JSON inside an admin code text.
QString adminJsonOf(const std::string& text) {
    const size_t at = text.find("?c=");
    if (at == std::string::npos) return {};
    return DecryptString(QUrl::fromPercentEncoding(QByteArray::fromStdString(text.substr(at + 3))));
}

}  // namespace

TEST(QrCommandLineSplit, QuotesBlanksAndEscapedQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"-qr_path out.png", {"-qr_path", "out.png"}},
        {"  -qr_path   \"C:\\My Folder\\qr code.png\"  ", {"-qr_path", "C:\\My Folder\\qr code.png"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"say \\\"hi\\\" now", {"say", "\"hi\"", "now"}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;

    std::string rest = "first second third";
    EXPECT_EQ(SplitCommandLineArg(rest), "first");
    EXPECT_EQ(rest, " second third");  // the blank stays at the front
}

TEST(QrCommandLineOptions, ValuesFlagsAndSkippedArguments) {
    const auto o = parse({"junk", "-qr_auto_run", "-qr_vendor_id", "V1", "-qr_expiry", "123abc", "-qr_sync_method",
                          "-qr_path", "-QR_PATH", "x", "-qr_logo_path"});
    EXPECT_TRUE(o.autoRun);
    EXPECT_EQ(o.vendorId, "V1");
    EXPECT_EQ(o.expiry, 123);             // atoi reading
    EXPECT_EQ(o.syncMethod, "-qr_path");  // a value may start with "-"
    EXPECT_EQ(o.path, "");                // names compare with case; "-QR_PATH" and "x" skipped
    EXPECT_EQ(o.logoPath, "");            // option at the end: empty value

    const auto d = parse({});
    EXPECT_EQ(d.expiry, -1);
    EXPECT_EQ(d.syncMethod, "get");
    EXPECT_EQ(d.baseUrl, kMakerWebAppUrl);
    EXPECT_EQ(parse({"-qr_expiry", "99999999999"}).expiry, INT_MAX);
}

TEST(QrCommandLineAdmin, MembersInTheirOrderAndConditions) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* json;
    } cases[] = {
        {{"-qr_path", "o.png"}, "{}"},
        {{"-qr_username", "bob"}, "{}"},  // no password: neither user nor pw
        {{"-qr_sync_method", "post", "-qr_sync_url", "http://h/p", "-qr_post_password", "pp"},
         R"({"post":"http://h/p","post_pw":"pp"})"},
        {{"-qr_sync_method", "POST", "-qr_post_password", "pp"}, "{}"},
        {{"-qr_sync_method", "Dropbox"}, R"({"dropbox":""})"},
        {{"-qr_sync_method", "dropbox", "-qr_dropbox_prefix", "/ev", "-qr_sync_url", "ignored"},
         R"({"dropbox":"/ev"})"},
        {{"-qr_sync_url", "http://s"}, R"({"sync":"http://s"})"},
        {{"-qr_sync_method", "ftp", "-qr_sync_url", "http://s"}, R"({"sync":"http://s"})"},
        {{"-qr_auto_run", "-qr_vendor_id", "V", "-qr_expiry", "1700000000"},
         R"({"autorun":1,"id":"V","expiry":1700000000})"},
        {{"-qr_expiry", "0"}, "{}"},
        {{"-qr_vendor_id", "a\"b\\c"}, R"({"id":"a\"b\\c"})"},
    };
    for (const Case& c : cases) {
        const auto o = parse(c.args);
        EXPECT_EQ(BuildAdminQrJson(o), c.json);
        const std::string text = BuildAdminQrText(o);
        EXPECT_EQ(text.rfind(std::string(kMakerWebAppUrl) + "?c=", 0), 0u) << text;
        EXPECT_EQ(adminJsonOf(text), QString::fromUtf8(c.json));
    }

    // "pw" is the cipher hex of the password written backwards.
    const auto o = parse({"-qr_username", "bob", "-qr_password", "s3cr\xC3\xA9t", "-qr_base_url", "https://x/qs"});
    const auto json = nlohmann::ordered_json::parse(BuildAdminQrJson(o));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin().key(), "user");
    std::string pw = json["pw"];
    std::reverse(pw.begin(), pw.end());
    EXPECT_EQ(q(pw), EncryptString(QString::fromUtf8("s3cr\xC3\xA9t")));
    EXPECT_EQ(BuildAdminQrText(o).rfind("https://x/qs?c=", 0), 0u);
}

TEST(QrCommandLineSecure, DigestPlaceholderAndDefaultExpiry) {
    const std::int64_t now = 1'800'000'000;
    auto o = parse({"-qr_cmd", "switchToStillsAndStart", "-qr_base_url", "https://b", "-qr_path", "x.png"});
    EXPECT_EQ(BuildSecureQrJson(o, now), R"({"c1":"switchToStillsAndStart","expiry":1800086400})");
    const std::string text = BuildSecureQrText(o, now);
    const QUrlQuery query(QUrl(q(text)).query());
    const QString json = query.queryItemValue(QStringLiteral("j"), QUrl::FullyDecoded);
    EXPECT_EQ(json, q(BuildSecureQrJson(o, now)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("auth")), Sha1Hex(json + QStringLiteral("<user_keyentry>")));
    EXPECT_EQ(text.rfind("https://b?auth=", 0), 0u);

    o = parse(
        {"-qr_cmd", "go", "-qr_vendor_id", "V", "-qr_auto_email", "a@b.c", "-qr_expiry", "42", "-qr_password", "pw"});
    EXPECT_EQ(BuildSecureQrJson(o, now), R"({"c1":"go","id":"V","autoemail":"a@b.c","expiry":42})");
    EXPECT_NE(BuildSecureQrText(o, now).find("auth=" + Sha1Hex(q(BuildSecureQrJson(o, now)) + "pw").toStdString()),
              std::string::npos);

    // The expiry is the low 32 bits of the time, signed.
    EXPECT_EQ(BuildSecureQrJson(parse({"-qr_cmd", "c"}), 0x1FFFFFFFFLL - 86400), R"({"c1":"c","expiry":-1})");
}

TEST(QrCliSupport, AgreesWithTheSharedHelpers) {
    const char* texts[] = {"",
                           "abc",
                           "{\"user\":\"x\"}",
                           "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 5 + 3/4 ~_-.",
                           "\xF0\x9F\x98\x80 emoji",
                           "\xE4\xB8\xAD\xE6\x96\x87",
                           "a b/c,d&=?+%"};
    // Texts over one cipher block (64 bytes) and over one digest block (55 bytes).
    const std::string longText = std::string(55, 'a') + std::string(200, 'Z') + "\xC3\xA9";
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(longText);
    all.push_back(std::string(55, 'x'));
    all.push_back(std::string(64, 'y'));
    for (const std::string& text : all) {
        const char* t = text.c_str();
        const QString s = QString::fromUtf8(t);
        EXPECT_EQ(q(qrcli::encryptStringHex(t)), EncryptString(s)) << t;
        EXPECT_EQ(q(qrcli::sha1Hex(t)), Sha1Hex(s)) << t;
        EXPECT_EQ(q(tamsel::urlEncodeUtf8(text)), tamsel::urlEncodeUtf8(s)) << t;
        EXPECT_EQ(qrcli::jsonString(t), nlohmann::json(std::string(t)).dump()) << t;
    }
    EXPECT_EQ(qrcli::jsonString("\x01\t\n"), "\"\\u0001\\t\\n\"");
    EXPECT_EQ(qrcli::utf8ToWindows1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"), "\x80\xE9?");
}

TEST(QrCliSupport, ImageEqualsTheSharedRenderer) {
    for (int level = 0; level < 4; ++level) {
        const std::string text = "https://app.tamsel.example?c=0123456789ABCDEF" + std::to_string(level);
        const qrcli::QrImage mine = qrcli::renderQrImage(text, level, "");
        const QImage shared = RenderQRCodeBitmap(q(text), level, QString());
        ASSERT_FALSE(mine.empty());
        ASSERT_EQ(mine.size, shared.width());
        ASSERT_EQ(shared.height(), 500);
        int differing = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                if (mine.pixel(x, y) != (shared.pixel(x, y) & 0xFFFFFF)) ++differing;
        EXPECT_EQ(differing, 0) << "level " << level;
    }
    EXPECT_TRUE(qrcli::renderQrImage("", 1, "").empty());
    EXPECT_TRUE(qrcli::renderQrImage(std::string(3000, 'x'), 3, "").empty());  // too long at H
}

// A file name close to the system's limit of 255 bytes can be written, so the temporary
// name beside it must stay within the limit too; nothing temporary is left behind.
TEST(QrCliSupport, LongFileNamesAreWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qrcli::QrImage image = qrcli::renderQrImage("https://app.tamsel.example?c=7B12", 1, "");
    ASSERT_FALSE(image.empty());
    for (const size_t length : {size_t(200), size_t(247), size_t(255)}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        const std::string path = dir.path().toStdString() + "/" + name;
        std::string why;
        EXPECT_TRUE(qrcli::writePngAtomically(image, path, &why)) << length << ": " << why;
        EXPECT_TRUE(QFileInfo::exists(q(path))) << length;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    std::string why;
    EXPECT_FALSE(qrcli::writePngAtomically(image, dir.path().toStdString() + "/" + std::string(256, 'n'), &why));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Scripts may name a link or a pipe (/dev/stdout) as the output: the picture goes where the
// link points and into the pipe; neither is replaced by a file of its own.
TEST(QrCliSupport, LinksAndPipesAreWrittenThroughNotReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qrcli::QrImage image = qrcli::renderQrImage("https://app.tamsel.example?c=7B12", 1, "");
    ASSERT_FALSE(image.empty());
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(q(folder + "/pictures")));
    ASSERT_EQ(::symlink((folder + "/pictures/code.png").c_str(), (folder + "/link.png").c_str()), 0);
    std::string why;
    EXPECT_TRUE(qrcli::writePngAtomically(image, folder + "/link.png", &why)) << why;
    EXPECT_TRUE(QFileInfo(q(folder + "/link.png")).isSymLink());
    EXPECT_TRUE(QFileInfo(q(folder + "/pictures/code.png")).isFile());
    EXPECT_TRUE(readFileBytes(folder + "/pictures/code.png").startsWith("\x89PNG"));
    // A relative link to a file that is not there yet.
    ASSERT_EQ(::symlink("pictures/new.png", (folder + "/new.png").c_str()), 0);
    EXPECT_TRUE(qrcli::writePngAtomically(image, folder + "/new.png", &why)) << why;
    EXPECT_TRUE(QFileInfo(q(folder + "/new.png")).isSymLink());
    EXPECT_TRUE(readFileBytes(folder + "/pictures/new.png").startsWith("\x89PNG"));

    const std::string fifo = folder + "/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QByteArray received;
    std::thread reader([&] { received = readFileBytes(fifo); });
    EXPECT_TRUE(qrcli::writePngAtomically(image, fifo, &why)) << why;
    reader.join();
    EXPECT_TRUE(received.startsWith("\x89PNG"));
    EXPECT_TRUE(QFileInfo(q(fifo)).exists() && !QFileInfo(q(fifo)).isFile());
    EXPECT_EQ(QDir(q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);  // links, pipe
}
