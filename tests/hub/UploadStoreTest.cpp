// The upload store's pieces: the iPad's download folder and the Base64 decoder with its MD5.
#include "common/Cipher.h"
#include "common/Helpers.h"
#include "hub/server/BufferPool.h"
#include "hub/server/UploadStore.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::hub;
using tamsel::test::readFile;
using tamsel::test::writeFile;

TEST(UploadFolder, TemplateAndCleanUp) {
    const QString docs = tamsel::documentsFolder();
    struct Case {
        const char* templ;
        const char* name;
        const char* id;
        QString expected;
    };
    const Case cases[] = {
        {"{documents}\\Tamsel Didav for iPad\\downloads\\{iPadName}", "Booth 1", "X",
         docs + "/Tamsel Didav for iPad/downloads/Booth 1/"},
        {"/d/{ipadName}/{iPadId}/", "A  B", "C__D", "/d/A B/C_D/"},
        {"  /d/{ipadName} ", "n", "", "/d/n/"},
        {"/d/ {ipadName} /x", "n", "", "/d/n/x/"},
        {"/d/{ipadName}", "a/b\\c", "", "/d/a_b_c/"},
        {"/d/{ipadName}", "..", "", "/d/_/"},
        {"/d/{ipadName}/", "   ", "", "/d/_/"},
        {"/d/{ipadName}", "n", " ", "/d/n/"},
        {"/d/{ipadName}", "{ipadId}{upper,x}", "secret", "/d/(ipadId)(upper,x)/"},
        {"/d/{ipadName}", "a*b?c:d", "", "/d/a_b_c_d/"},
        // A peer's "%" never forms a time code (which could add folders: "%x" is a date with "/").
        {"/d/{ipadName}/{iPadId}", "a%xb%D%%", "%Y", "/d/a%xb%D%%/%Y/"},
        {"/d/{path}", "n", "", "/d/s/p.jpg/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDownloadFolder(c.templ, c.name, c.id, "../s/./p.jpg"), c.expected) << c.templ << " " << c.name;
}

TEST(UploadBase64, DecodesLikeTheSharedDecoderAndDigests) {
    QRandomGenerator g(7);
    for (int len : {0, 1, 2, 3, 4, 5, 47, 48, 49, 100000, 200003}) {
        QByteArray bytes(len, Qt::Uninitialized);
        for (char& c : bytes) c = char(g.generate());
        QByteArray text = Base64Encode(bytes).toLatin1();
        // Line breaks, JSON escapes of "/" and stray characters are skipped.
        QByteArray noisy;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == '/') noisy += '\\';
            noisy += text[i];
            if (i % 76 == 75) noisy += "\r\n";
        }
        for (const QByteArray& in : {text, noisy}) {
            QByteArray out(in.size() / 4 * 3 + 3, 0);
            QString md5;
            const size_t n = decodeBase64WithMd5(std::string_view(in.constData(), size_t(in.size())), out.data(), &md5);
            EXPECT_EQ(out.left(int(n)), bytes) << len;
            EXPECT_EQ(md5, Md5HexOfBuffer(bytes)) << len;
            // The shared lenient decoder agrees.
            QByteArray ref(in.size() + 3, 0);
            size_t refLen = size_t(ref.size());
            ASSERT_TRUE(Base64Decode(in.constData(), size_t(in.size()), ref.data(), &refLen));
            EXPECT_EQ(ref.left(int(refLen)), bytes) << len;
        }
    }
    // Text of every character but NUL, mostly the alphabet, with stray bytes at random places:
    // the vector and word paths must agree with the shared decoder.
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 300; ++round) {
        QByteArray in(int(g.bounded(1, 3000)), Qt::Uninitialized);
        const int strayEvery = int(g.bounded(2, 400));
        for (char& c : in)
            c = g.bounded(strayEvery) == 0 ? char(g.bounded(1, 256)) : alphabet[g.bounded(64)];
        QByteArray out(in.size() / 4 * 3 + 3, 0);
        const size_t n = decodeBase64WithMd5(std::string_view(in.constData(), size_t(in.size())), out.data(), nullptr);
        QByteArray ref(in.size() + 3, 0);
        size_t refLen = size_t(ref.size());
        ASSERT_TRUE(Base64Decode(in.constData(), size_t(in.size()), ref.data(), &refLen));
        ASSERT_EQ(out.left(int(n)), ref.left(int(refLen))) << round;
    }
    // Unpadded final groups of 2 and 3 characters give 1 and 2 bytes; a lone one gives none.
    char out[8];
    EXPECT_EQ(decodeBase64WithMd5("QQ", out, nullptr), 1u);
    EXPECT_EQ(decodeBase64WithMd5("QUI", out, nullptr), 2u);
    EXPECT_EQ(decodeBase64WithMd5("QUJDR", out, nullptr), 3u);
    EXPECT_EQ(std::string(out, 3), "ABC");
}

// A NUL inside a group is skipped like any other character outside the alphabet; a NUL where
// a group starts ends the text. The shared decoder, the upload decoder and the upload stream
// fed in pieces of every size agree.
TEST(UploadBase64, NulSkippedInsideAGroupEndsTextAtAGroupStart) {
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"NUL inside a group", QByteArray("YW\0Jj", 5), "abc"},
        {"NUL inside the second group", QByteArray("YWJjYW\0Jj", 9), "abcabc"},
        {"NUL after a line break between groups", QByteArray("YWJj\n\0YWJj", 10), "abcabc"},
        {"NUL where a group starts", QByteArray("YWJj\0YWJj", 9), "abc"},
        {"NUL first", QByteArray("\0YWJj", 5), ""},
        {"NULs inside a short last group", QByteArray("YWJjYW\0\0I=", 10), "abcab"},
    };
    for (const Case& c : cases) {
        std::size_t n = std::size_t(c.text.size()) + 3;
        QByteArray shared(qsizetype(n), 0);
        ASSERT_TRUE(Base64Decode(c.text.constData(), std::size_t(c.text.size()), shared.data(), &n)) << c.what;
        EXPECT_EQ(shared.left(qsizetype(n)), c.bytes) << c.what;
        QByteArray out(c.text.size() / 4 * 3 + 3, 0);
        QString md5;
        const std::size_t got = decodeBase64WithMd5(std::string_view(c.text.constData(), std::size_t(c.text.size())), out.data(), &md5);
        EXPECT_EQ(out.left(qsizetype(got)), c.bytes) << c.what;
        EXPECT_EQ(md5, Md5HexOfBuffer(c.bytes)) << c.what;
        for (int piece = 1; piece <= 4; ++piece) {
            Base64Stream stream;
            stream.reset();
            for (qsizetype i = 0; i < c.text.size(); i += piece)
                stream.feed(c.text.constData() + i, std::size_t(std::min<qsizetype>(piece, c.text.size() - i)));
            stream.finish();
            EXPECT_EQ(stream.bytes(), c.bytes) << c.what << ", pieces of " << piece;
            EXPECT_EQ(stream.md5(), Md5HexOfBuffer(c.bytes)) << c.what;
            EXPECT_FALSE(stream.clean()) << c.what;  // a NUL is no JSON text
        }
    }
}

// The stream over the "data" of a bare JSON upload: the "\/" escapes of the booths' writer keep
// the text clean wherever the pieces split it (also between the backslash and its "/"); any
// other backslash marks it unclean. The bytes and digest always match the shared decoder's.
TEST(UploadBase64, StreamDropsSlashEscapesAcrossPieces) {
    QRandomGenerator g(11);
    QByteArray photo(70001, Qt::Uninitialized);
    for (char& c : photo) c = char(g.generate());
    QByteArray escaped;
    for (char c : Base64Encode(photo).toLatin1()) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    ASSERT_TRUE(escaped.contains("\\/"));
    struct Case {
        const char* what;
        QByteArray text;
        bool clean;
    };
    const Case cases[] = {
        {"escaped photo", escaped, true},
        {"escapes only", "\\/\\/\\/\\/", true},
        {"backslash before another letter", "YW\\Jj", false},
        {"escaped backslash before a slash", "YW\\\\/Jj", false},
        {"backslash last", "YWJj\\", false},
        {"backslash first", "\\YWJj", false},
        {"padding", "YWI=", true},
        {"line break", "YWJj\nYWJj", false},
    };
    for (const Case& c : cases) {
        std::size_t n = std::size_t(c.text.size()) + 3;
        QByteArray expected(qsizetype(n), 0);
        ASSERT_TRUE(Base64Decode(c.text.constData(), std::size_t(c.text.size()), expected.data(), &n)) << c.what;
        expected.truncate(qsizetype(n));
        for (int piece : {1, 2, 3, 16, 17, 33, 4097, 100000}) {
            Base64Stream stream;
            stream.reset();
            for (qsizetype i = 0; i < c.text.size(); i += piece)
                stream.feed(c.text.constData() + i, std::size_t(std::min<qsizetype>(piece, c.text.size() - i)));
            stream.finish();
            EXPECT_EQ(stream.bytes(), expected) << c.what << ", pieces of " << piece;
            EXPECT_EQ(stream.md5(), Md5HexOfBuffer(expected)) << c.what << ", pieces of " << piece;
            EXPECT_EQ(stream.clean(), c.clean) << c.what << ", pieces of " << piece;
        }
    }
}

// Request and file buffers keep their bytes as they grow, from a small block to pages of their
// own and on; a block given back serves the next request.
TEST(UploadBuffers, GrowingKeepsTheBytesAndBlocksAreReused) {
    std::size_t cap = 1000;
    char* block = static_cast<char*>(bufferpool::take(&cap));
    ASSERT_GE(cap, 1000u);
    std::size_t filled = 0;
    for (std::size_t size : {std::size_t(4000), std::size_t(300000), std::size_t(5000000), std::size_t(40000000)}) {
        block = static_cast<char*>(bufferpool::grow(block, &cap, size));
        ASSERT_GE(cap, size);
        for (std::size_t i = 0; i < filled; i += 4093) ASSERT_EQ(block[i], char(i % 251)) << size << " at " << i;
        for (std::size_t i = filled; i < size; ++i) block[i] = char(i % 251);
        filled = size;
    }
    bufferpool::give(block, cap);  // larger than a kept block: goes back to the system
    std::size_t first = bufferpool::kMaxBlock;  // the largest a kept block can be
    char* a = static_cast<char*>(bufferpool::take(&first));
    a[first - 1] = 1;
    bufferpool::give(a, first);
    std::size_t again = 10;
    char* b = static_cast<char*>(bufferpool::take(&again));
    EXPECT_EQ(b, a);  // the largest idle block, whatever was asked
    EXPECT_EQ(again, first);
    bufferpool::give(b, again);
}

// The operator's command runs through /bin/sh with the iPad's name and id in it. Whatever quoting
// the operator put around the tokens, a hostile name or id arrives as the text it is and runs
// nothing.
TEST(UploadCommand, PeerTextRunsNothingInAnyQuoting) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    const QString script = dir + "/args.sh";
    writeFile(script, "printf '%s|' \"$@\" > " + ShellQuote(dir + "/args").toUtf8() + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString pwn = dir + "/pwned";
    const QString name = "100%% x'\"; touch " + pwn + "1; echo \"$(touch " + pwn + "2)`touch " + pwn + "3`\\\n touch " +
                         pwn + "4\n#";
    const QString id = "'; touch " + pwn + "5 #\\";
    const QByteArray photo = "\xff\xd8 photo";

    const auto plain = [](QString v) {
        for (QChar& c : v)
            if (c.unicode() < 0x80 && !c.isLetterOrNumber() && !QStringLiteral("_.,/:@+-").contains(c)) c = '_';
        return v;
    };
    struct Case {
        QString cmdline;
        QStringList args;
        bool fileLast = true;  // the stored file's path comes last
    };
    const Case cases[] = {
        {script + " {ipadName} {ipadId}", {name, id}},
        {script + " \"{ipadName}\" \"{ipadId}\"", {name, id}},
        {script + " '{ipadName}' '{ipadId}'", {name, id}},
        {script + " \"who: {ipadName}\"x 'id={ipadId}'", {"who: " + name + "x", "id=" + id}},
        {script + " \\{ipadName} \"\\{ipadId}\"", {name, "\\" + id}},
        // A function token sees the value with its marks, and may cut them off.
        {script + " {left,4,{ipadName}} \"{right,3,{ipadId}}\"", {name.left(3), id.right(2)}},
        {script + " {left,4,{ipadName}}x{right,3,{ipadId}}", {name.left(3) + "x" + id.right(2)}},
        {script + " {ipadId} # {ipadName}", {id}, false},
        // Forms the quoting cannot follow: the shell's special characters become "_".
        {script + " \"$(printf %s {ipadName})\"", {plain(name)}},
        {script + " {left,3,{ipadName}} \"$(printf %s {ipadId})\"", {plain(name.left(2)), plain(id)}},
    };
    for (const Case& c : cases) {
        UploadServerConfig cfg;
        cfg.downloadDir = dir + "/dl/{iPadName}";
        cfg.runCommandOnDownloadedFiles = true;
        cfg.cmdline = c.cmdline;
        QStringList commands;
        HubSink sink;
        sink.runCommand = [&](const QString& command) {
            commands << command;
            return RunCommand(command, true);
        };
        FileMessage f;
        f.msg = "FILE";
        f.name = name;
        f.id = id;
        f.path = "p.jpg";
        f.md5 = Md5HexOfBuffer(photo);
        const QByteArray text = Base64Encode(photo).toLatin1();
        f.data = std::string_view(text.constData(), size_t(text.size()));
        QFile::remove(dir + "/args");
        EXPECT_EQ(storeUploadedFile(f, cfg, sink), "") << c.cmdline.toStdString();
        ASSERT_EQ(commands.size(), 1);
        const QString file = GetDownloadFolder(cfg.downloadDir, name, id, f.path) + "p.jpg";
        const QStringList args = c.args + (c.fileLast ? QStringList{file} : QStringList{});
        EXPECT_EQ(readFile(dir + "/args").toStdString(), (args.join('|') + '|').toStdString())
            << commands[0].toStdString();
        for (int i = 1; i <= 5; ++i)
            EXPECT_FALSE(QFileInfo::exists(pwn + QString::number(i))) << i << " " << commands[0].toStdString();
    }
}

// Random operator commands (the token bare, in "...", in '...', after "\" or "$", in function
// tokens, in substitutions, in a comment) with hostile names and ids: the peer's "touch" never runs.
TEST(UploadCommand, RandomCommandsNeverRunPeerText) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    const QString pwn = dir + "/P";
    QRandomGenerator g(11);
    const QStringList words = {"T", "\"T\"", "'T'", "\"x T y\"", "'x T y'", "\\T", "\"\\T\"", "$T", "\"$T\"", "xT",
                               "\"$(printf %s T)\"", "`printf %s T`", "{left,3,T}", "\"{right,4,T}\"",
                               "'{upper,T}'", "\"a\"T'b'", "x=T", "|| T", "&& true T", "$'T'", "{left,5,T}x",
                               "{right,3,T}", "\"{left,4,T}\"", "\"`printf %s T`\"", "${x:-T}", "{upper,{left,6,T}}",
                               "T#T", "\"x\\\"T\"", "'\\'T"};
    const QStringList peer = {"'", "\"", "\\", "$", "`", "(", ")", ";", "\n", " ", "#", "&", "|", "%", "*", "~",
                              "$(", "; ", "';", "\";", "'$(", "\"$(", "`;", ");", ")'", ")\"", "\\'", "\\\""};
    auto hostile = [&] {
        QString v;
        for (int i = 0, n = int(g.bounded(0, 4)); i < n; ++i) v += peer[int(g.bounded(peer.size()))];
        v += "touch " + pwn;
        for (int i = 0, n = int(g.bounded(0, 4)); i < n; ++i) v += peer[int(g.bounded(peer.size()))];
        return v;
    };
    const int rounds = 150;
    int runs = 0;
    for (int round = 0; round < rounds; ++round) {
        QString cmd = "true";
        for (int i = 0, n = int(g.bounded(1, 4)); i < n; ++i) {
            QString w = words[int(g.bounded(words.size()))];
            w.replace("T", g.bounded(2) ? "{ipadName}" : "{ipadId}");
            cmd += ' ' + w;
        }
        if (g.bounded(5) == 0) cmd += " # {ipadName}";
        UploadServerConfig cfg;
        cfg.downloadDir = dir + "/dl/x";
        cfg.runCommandOnDownloadedFiles = true;
        cfg.cmdline = cmd;
        QString ran;
        HubSink sink;
        sink.runCommand = [&](const QString& command) {
            ran = command;
            ++runs;
            return RunCommand(command, true);
        };
        FileMessage f;
        f.name = hostile();
        f.id = hostile();
        f.path = "p.jpg";
        const QByteArray photo = "abc";
        f.md5 = Md5HexOfBuffer(photo);
        const QByteArray text = Base64Encode(photo).toLatin1();
        f.data = std::string_view(text.constData(), size_t(text.size()));
        storeUploadedFile(f, cfg, sink);
        ASSERT_FALSE(QFileInfo::exists(pwn)) << cmd.toStdString() << "\n" << ran.toStdString();
    }
    EXPECT_EQ(runs, rounds);
}
