// The upload store: the iPad's download folder, the Base64 decoder with its MD5, and every way an
// upload ends.
#include "common/Cipher.h"
#include "common/Helpers.h"
#include "hub/server/BufferPool.h"
#include "hub/server/UploadStore.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>

using namespace tamsel;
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

// The clean-up of "__" and double blanks is for the template's and the iPad's text: a home
// folder that holds them (or a "%") stays the folder it is, so files never land outside it.
TEST(UploadFolder, FoldersOfTheStandardTokensStayAsTheyAre) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = tmp.path() + "/a__b  c %d_";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    qputenv("HOME", QFile::encodeName(home));
    const QString docs = tamsel::documentsFolder();
    qputenv("HOME", oldHome);
    ASSERT_EQ(docs, home + "/Documents");

    qputenv("HOME", QFile::encodeName(home));
    const QString folder = GetDownloadFolder("{documents}/d__l  x/{iPadName}", "A__B", "", "p.jpg");
    const QString upper = GetDownloadFolder("{upper,{documents}}/{iPadName}", "n", "", "p.jpg");
    qputenv("HOME", oldHome);
    EXPECT_EQ(folder, home + "/Documents/d_l x/A_B/");
    EXPECT_EQ(upper, home.toUpper() + "/DOCUMENTS/n/");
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
        for (char& c : in) c = g.bounded(strayEvery) == 0 ? char(g.bounded(1, 256)) : alphabet[g.bounded(64)];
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
        const std::size_t got =
            decodeBase64WithMd5(std::string_view(c.text.constData(), std::size_t(c.text.size())), out.data(), &md5);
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
// own and on; a block given back serves the next request of about its size, never a small one
// (which would hold far more than it asked for); the bytes in use follow every step.
TEST(UploadBuffers, GrowingKeepsTheBytesAndBlocksAreReused) {
    const std::size_t used = bufferpool::inUse();
    std::size_t cap = 1000;
    char* block = static_cast<char*>(bufferpool::take(&cap));
    ASSERT_GE(cap, 1000u);
    EXPECT_EQ(bufferpool::inUse(), used + cap);
    std::size_t filled = 0;
    for (std::size_t size : {std::size_t(4000), std::size_t(300000), std::size_t(5000000), std::size_t(40000000)}) {
        block = static_cast<char*>(bufferpool::grow(block, &cap, size));
        ASSERT_GE(cap, size);
        for (std::size_t i = 0; i < filled; i += 4093) ASSERT_EQ(block[i], char(i % 251)) << size << " at " << i;
        for (std::size_t i = filled; i < size; ++i) block[i] = char(i % 251);
        filled = size;
        EXPECT_EQ(bufferpool::inUse(), used + cap) << size;
    }
    bufferpool::give(block, cap);  // larger than a kept block: goes back to the system
    EXPECT_EQ(bufferpool::inUse(), used);
    std::size_t first = bufferpool::kMaxBlock;  // the largest a kept block can be
    char* a = static_cast<char*>(bufferpool::take(&first));
    a[first - 1] = 1;
    bufferpool::give(a, first);
    std::size_t small = 10;
    char* s = static_cast<char*>(bufferpool::take(&small));
    EXPECT_NE(s, a);
    EXPECT_LT(small, first);
    EXPECT_EQ(bufferpool::inUse(), used + small);
    bufferpool::give(s, small);
    std::size_t again = first;
    char* b = static_cast<char*>(bufferpool::take(&again));
    EXPECT_EQ(b, a);  // the idle block of the size asked for
    EXPECT_EQ(again, first);
    bufferpool::give(b, again);
    EXPECT_EQ(bufferpool::inUse(), used);
}

// A request that grows past a quarter MiB with no idle block of about its size gets the smallest
// idle block that holds it: it counts only what it asked for and grows into the rest in place
// (no copy, no fresh page); given back, the block is idle whole again.
TEST(UploadBuffers, AGrowingRequestGrowsIntoAnIdleBlockInPlace) {
    const std::size_t used = bufferpool::inUse();
    std::size_t big = 24u * 1024 * 1024;
    char* idle = static_cast<char*>(bufferpool::take(&big));
    idle[big - 1] = 7;
    bufferpool::give(idle, big);

    std::size_t cap = 4096;
    char* block = static_cast<char*>(bufferpool::take(&cap));
    std::memset(block, 'a', cap);
    // Not a close fit (which would be handed out whole): lent.
    constexpr std::size_t kPart = 17u * 1024 * 1024;
    block = static_cast<char*>(bufferpool::grow(block, &cap, kPart));
    EXPECT_EQ(block, idle);
    EXPECT_EQ(cap, kPart);
    EXPECT_EQ(bufferpool::inUse(), used + cap);
    EXPECT_EQ(std::string(block, 4096), std::string(4096, 'a'));
    for (std::size_t size : {kPart + 1, std::size_t(20000000), big}) {
        block = static_cast<char*>(bufferpool::grow(block, &cap, size));
        EXPECT_EQ(block, idle) << size;
        EXPECT_GE(cap, size);
        EXPECT_EQ(bufferpool::inUse(), used + cap) << size;
    }
    // Past the block's pages: it grows as a block of its own would, bytes kept.
    block = static_cast<char*>(bufferpool::grow(block, &cap, big + 4096));
    EXPECT_EQ(block[0], 'a');
    EXPECT_EQ(block[big - 1], 7);
    EXPECT_EQ(bufferpool::inUse(), used + cap);
    bufferpool::give(block, cap);
    EXPECT_EQ(bufferpool::inUse(), used);

    // Lent and given back before it grew whole: the next want of its full size gets it.
    std::size_t again = big;
    idle = static_cast<char*>(bufferpool::take(&again));
    bufferpool::give(idle, again);
    std::size_t part = kPart;
    char* lent = static_cast<char*>(bufferpool::take(&part));
    EXPECT_EQ(lent, idle);
    EXPECT_EQ(part, kPart);
    bufferpool::give(lent, part);
    std::size_t whole = again;
    EXPECT_EQ(bufferpool::take(&whole), idle);
    EXPECT_EQ(whole, again);
    bufferpool::give(idle, whole);
    EXPECT_EQ(bufferpool::inUse(), used);
}

// The operator's command runs through /bin/sh with the iPad's name and id in it, and the command
// may hand its text on to further shells (sh -c "...", eval, ...). The name and id reach it
// reduced to letters, digits, blanks, ".", "-" and "_", so no hostile name runs anything at any
// depth; the stored file's path arrives as it was stored, whatever it holds.
TEST(UploadCommand, PeerTextRunsNothingAtAnyShellDepthAndThePathArrivesExactly) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    const QString script = dir + "/args.sh";
    writeFile(script, "printf '%s|' \"$@\" > " + ShellQuote(dir + "/args").toUtf8() + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A peer's command would make "M" in the folder the command runs in.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));

    struct Name {
        QString sent, reduced;
    };
    const Name names[] = {
        {"$(touch M)", "__touch M_"},
        {"; touch M", "_ touch M"},
        {"`touch M`", "_touch M_"},
        {"x\ntouch M", "x_touch M"},
        {"a' ; touch M; '", "a_ _ touch M_ _"},
        {"\" ; touch M; \"", "_ _ touch M_ _"},
        {"{ipadId}%d\\", "_ipadId__d_"},
        {QString::fromUtf8("Caf\u00e9 \u5317\u4eac \u0663.x-y_z"),
         QString::fromUtf8("Caf\u00e9 \u5317\u4eac \u0663.x-y_z")},
        {QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9")},  // composed first
    };
    const QString id = "$(touch M)`touch M`";
    const QString idReduced = "__touch M__touch M_";
    struct Form {
        QString cmdline;
        bool pathPassed;  // the path reaches the script (not only the first shell)
    };
    const Form forms[] = {
        {script + " {ipadName} {ipadId}", true},
        {script + " \"{ipadName}\" '{ipadId}'", true},
        {"sh -c \"" + script + " {ipadName} {ipadId}\"", false},
        {"sh -c '" + script + " {ipadName} {ipadId}'", false},
        {"bash -c \"" + script + " '{ipadName}' {ipadId}\"", false},
        // (eval would read the path given after it as shell text as well: the operator ends it.)
        {"eval " + script + " {ipadName} {ipadId}; true", false},
        {"eval \"" + script + " \\\"{ipadName}\\\" {ipadId}\"; true", false},
    };
    const QString storedPath = "S1/{x} $(touch M) 'q' `id`.jpg";
    for (const Name& n : names) {
        for (const Form& form : forms) {
            UploadServerConfig cfg;
            cfg.downloadDir = dir + "/dl/{iPadName}";
            cfg.runCommandOnDownloadedFiles = true;
            cfg.cmdline = form.cmdline;
            QStringList shown;
            HubSink sink;
            sink.logMessage = [&](const QString& t) { shown << t; };
            sink.runCommand = [&](const QString& command, const QString& file) {
                return RunCommand(command, true, nullptr, {file});
            };
            FileMessage f;
            f.msg = "FILE";
            f.name = n.sent;
            f.id = id;
            f.path = storedPath;
            const QByteArray photo = "\xff\xd8 photo";
            f.md5 = Md5HexOfBuffer(photo);
            const QByteArray text = Base64Encode(photo).toLatin1();
            f.data = std::string_view(text.constData(), size_t(text.size()));
            QFile::remove(dir + "/args");
            const std::string what = (n.sent + " / " + form.cmdline).toStdString();
            ASSERT_EQ(storeUploadedFile(f, cfg, sink), "") << what;
            const QString file =
                GetDownloadFolder(cfg.downloadDir, n.sent, id, f.path) + "S1/{x} $(touch M) 'q' `id`.jpg";
            EXPECT_EQ(readFile(file), photo) << what;
            // Each form splits the reduced name at its blanks or keeps it whole: only the
            // reduced characters ever arrive.
            QString args = QString::fromUtf8(readFile(dir + "/args"));
            if (form.pathPassed) {
                EXPECT_TRUE(args.endsWith(file + '|')) << what << "\n" << args.toStdString();
                args.chop(file.size() + 1);
            }
            QString expected = n.reduced + ' ' + idReduced;
            args.replace('|', ' ');
            EXPECT_EQ(args.simplified().toStdString(), expected.simplified().toStdString()) << what;
            EXPECT_FALSE(QFileInfo::exists(dir + "/M")) << what;
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown[1].startsWith("Running command: ")) << shown[1].toStdString();
            EXPECT_TRUE(shown[1].endsWith(" \"" + file + "\"")) << shown[1].toStdString();
        }
    }
    QDir::setCurrent(oldCwd);
}

// Random operator commands (the token bare, quoted, after "\" or "$", in function tokens, in
// substitutions, in a comment, handed to a second shell) with hostile names and ids: the peer's
// "touch" never runs.
TEST(UploadCommand, RandomCommandsNeverRunPeerText) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    QRandomGenerator g(11);
    const QStringList words = {"T",
                               "\"T\"",
                               "'T'",
                               "\"x T y\"",
                               "'x T y'",
                               "\\T",
                               "\"\\T\"",
                               "$T",
                               "\"$T\"",
                               "xT",
                               "\"$(printf %s T)\"",
                               "`printf %s T`",
                               "{left,3,T}",
                               "\"{right,4,T}\"",
                               "'{upper,T}'",
                               "\"a\"T'b'",
                               "x=T",
                               "|| T",
                               "&& true T",
                               "$'T'",
                               "{left,5,T}x",
                               "{right,3,T}",
                               "\"{left,4,T}\"",
                               "\"`printf %s T`\"",
                               "${x:-T}",
                               "{upper,{left,6,T}}",
                               "T#T",
                               "\"x\\\"T\"",
                               "'\\'T",
                               "; sh -c \"echo T\"",
                               "; sh -c 'echo T'",
                               "; eval echo T",
                               "; bash -c \"echo 'T'\"",
                               "; eval \"echo \\\"T\\\"\""};
    const QStringList peer = {"'",   "\"",   "\\", "$",  "`",  "(",   ")",   ";",   "\n", " ",
                              "#",   "&",    "|",  "%",  "*",  "~",   "$(",  "; ",  "';", "\";",
                              "'$(", "\"$(", "`;", ");", ")'", ")\"", "\\'", "\\\""};
    auto hostile = [&] {
        QString v;
        for (int i = 0, n = int(g.bounded(0, 4)); i < n; ++i) v += peer[int(g.bounded(peer.size()))];
        v += "touch P";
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
        sink.runCommand = [&](const QString& command, const QString& file) {
            ran = command;
            ++runs;
            return RunCommand(command, true, nullptr, {file});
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
        ASSERT_FALSE(QFileInfo::exists(dir + "/P")) << cmd.toStdString() << "\n" << ran.toStdString();
    }
    EXPECT_EQ(runs, rounds);
    QDir::setCurrent(oldCwd);
}

// The operator's command on every downloaded file may never end (a viewer left open, a copy to
// a share that hangs): however many such commands run, none holds a thread of the hub, and each
// is collected once it ends, leaving no zombie.
TEST(UploadCommand, CommandsThatNeverEndHoldNoThreadEach) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray sleeper(
        "sleep\0"
        "3127\0",
        11);
    struct EndSleepers {
        QByteArray arguments;
        ~EndSleepers() { tamsel::test::killChildProcesses(arguments); }
    } endSleepers{sleeper};

    UploadServerConfig cfg;
    cfg.downloadDir = tmp.path() + "/dl/x";
    cfg.runCommandOnDownloadedFiles = true;
    cfg.cmdline = "exec sleep 3127 #";
    QStringList shown;
    HubSink sink;  // no runCommand of its own: the store runs the command as the hub does
    sink.logMessage = [&](const QString& t) { shown << t; };
    const QByteArray photo = "\xff\xd8 photo";
    const QByteArray text = Base64Encode(photo).toLatin1();

    const int before = tamsel::test::threadCount();
    constexpr int kUploads = 200;
    for (int i = 0; i < kUploads; ++i) {
        FileMessage f;
        f.msg = "FILE";
        f.name = "Booth";
        f.id = "B";
        f.path = QStringLiteral("s/p%1.jpg").arg(i);
        f.md5 = Md5HexOfBuffer(photo);
        f.data = std::string_view(text.constData(), size_t(text.size()));
        ASSERT_EQ(storeUploadedFile(f, cfg, sink), "") << i;
    }
    ASSERT_TRUE(
        tamsel::test::waitUntil([&] { return tamsel::test::childProcesses(sleeper).size() == kUploads; }, 30000));
    // The one reaper of the program, and room for a thread some other part starts meanwhile.
    EXPECT_LE(tamsel::test::threadCount(), before + 4);
    EXPECT_EQ(shown.filter("Running command: exec sleep 3127 # \"").size(), kUploads);

    QList<int> pids;
    for (const tamsel::test::ChildProcess& c : tamsel::test::childProcesses(sleeper)) pids << c.pid;
    EXPECT_EQ(tamsel::test::killChildProcesses(sleeper), kUploads);
    EXPECT_TRUE(tamsel::test::waitUntil(
        [&] {
            return std::none_of(pids.begin(), pids.end(),
                                [](int pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); });
        },
        30000));
}

namespace {

// One upload as the store takes it, with the settings and the disk it meets.
struct StoreCase {
    QString dir;  // the test's folder; downloads go to dir/dl/{iPadName}
    UploadServerConfig cfg;
    QString name = "Booth 1";
    QString id = "ID-1";
    QString path = "S1/p.jpg";
    QByteArray bytes = "jpeg bytes";
    QString md5;  // empty: the bytes' digest
    QString key;
    int rc = 0;  // what the operator's command gives
};

// Everything below dir: folders end in "/", links show where they lead, files their bytes.
QStringList treeOf(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const QString rel = base.relativeFilePath(fi.filePath());
        if (fi.isSymLink())
            out << rel + " -> " + base.relativeFilePath(fi.symLinkTarget());
        else if (fi.isDir())
            out << rel + "/";
        else
            out << rel + " = " + QString::fromUtf8(readFile(fi.filePath()));
    }
    out.sort();
    return out;
}

}  // namespace

// Every way the store can end an upload: the text it answers (empty: "OK"), what is on disk
// afterwards, what it logs, queues for printing and runs. Each case runs with the Base64 text
// to decode and with the bytes the reader decoded while they arrived.
TEST(UploadStoreOutcomes, EachWayAnUploadEnds) {
    using Setup = std::function<void(StoreCase&)>;
    struct Case {
        const char* what;
        Setup setup;
        QString reply;  // "<dl>" stands for the downloads folder
        QStringList tree;
        QStringList logs;
        QStringList queued;
        QStringList commands;  // "command | file"
    };
    const QString dl = "<dl>";
    const QStringList storedTree = {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/p.jpg = jpeg bytes"};
    const QString downloaded = "Downloaded S1/p.jpg from Booth 1 -> <dl>/Booth 1/S1/p.jpg";
    const QByteArray summary = "<tamsel_systems_photobooth><photo_information/></tamsel_systems_photobooth>";
    auto xml = [](const QByteArray& text) {
        return [text](StoreCase& u) {
            u.path = "S1/s.XML";
            u.bytes = text;
        };
    };
    auto printing = [xml](const QByteArray& text) {
        return [text, xml](StoreCase& u) {
            xml(text)(u);
            u.cfg.print = true;
        };
    };
    auto command = [](int rc) {
        return [rc](StoreCase& u) {
            u.cfg.runCommandOnDownloadedFiles = true;
            u.cfg.cmdline = "/bin/show {ipadName} {ipadId} {upper,x}";
            u.name = "Booth;1";
            u.rc = rc;
        };
    };
    const QString long256(256, 'a');
    const Case cases[] = {
        {"stored", [](StoreCase&) {}, "", storedTree, {downloaded}, {}, {}},
        {"an older file of that name is replaced",
         [](StoreCase& u) { writeFile(u.dir + "/dl/Booth 1/S1/p.jpg", "older"); },
         "",
         storedTree,
         {downloaded},
         {},
         {}},
        {"drive, backslashes and a rooted path",
         [](StoreCase& u) { u.path = "C:\\\\a\\b\\p.JPG"; },
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/a/", "dl/Booth 1/a/b/", "dl/Booth 1/a/b/p.JPG = jpeg bytes"},
         {"Downloaded C:\\\\a\\b\\p.JPG from Booth 1 -> <dl>/Booth 1/a/b/p.JPG"},
         {},
         {}},
        {"characters Windows refuses",
         [](StoreCase& u) { u.path = "x/a:b/c*d?.jpg"; },
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/x/", "dl/Booth 1/x/a_b/", "dl/Booth 1/x/a_b/c_d_.jpg = jpeg bytes"},
         {"Downloaded x/a:b/c*d?.jpg from Booth 1 -> <dl>/Booth 1/x/a_b/c_d_.jpg"},
         {},
         {}},
        {"a folder too long",
         [&](StoreCase& u) { u.path = long256 + "/p.jpg"; },
         "ERROR: path too long: " + long256 + "/p.jpg",
         {},
         {},
         {},
         {}},
        {"a name too long",
         [&](StoreCase& u) { u.path = "S1/" + long256 + ".jpg"; },
         "ERROR: path too long: S1/" + long256 + ".jpg",
         {},
         {},
         {},
         {}},
        {"an extension too long",
         [&](StoreCase& u) { u.path = "S1/p." + long256; },
         "ERROR: path too long: S1/p." + long256,
         {},
         {},
         {},
         {}},
        {"another kind",
         [](StoreCase& u) { u.path = "S1/p.png"; },
         "ERROR: only XML, JPEG, GIF, MP4 and TXT files allowed, path: S1/p.png",
         {},
         {},
         {},
         {}},
        {"no extension",
         [](StoreCase& u) { u.path = "S1/jpg"; },
         "ERROR: only XML, JPEG, GIF, MP4 and TXT files allowed, path: S1/jpg",
         {},
         {},
         {},
         {}},
        {"no key while the hub has a password",
         [](StoreCase& u) { u.cfg.password = EncryptString("pw"); },
         "Incorrect password downloading S1/p.jpg from Booth 1",
         {},
         {},
         {},
         {}},
        {"the right key",
         [](StoreCase& u) {
             u.cfg.password = EncryptString("pw");
             u.key = makeFileKey("pw", Md5HexOfBuffer(u.bytes)).toLower();
         },
         "",
         storedTree,
         {downloaded},
         {},
         {}},
        {"another digest",
         [](StoreCase& u) { u.md5 = QString(32, 'a'); },
         "Checksum error downloading S1/p.jpg from Booth 1",
         {},
         {},
         {},
         {}},
        {"the digest in upper case",
         [](StoreCase& u) { u.md5 = Md5HexOfBuffer(u.bytes).toUpper(); },
         "Checksum error downloading S1/p.jpg from Booth 1",
         {},
         {},
         {},
         {}},
        {"a path out of the iPad's folder",
         [](StoreCase& u) { u.path = "S1/../../x/p.jpg"; },
         "ERROR: path leads outside the download folder: S1/../../x/p.jpg",
         {},
         {},
         {},
         {}},
        {"a folder of a name the hub keeps for its own files",
         [](StoreCase& u) { u.path = "S1/.TamselHub-Claim.Lock/p.jpg"; },
         "ERROR: path uses a name the hub keeps for its own files: S1/.TamselHub-Claim.Lock/p.jpg from Booth 1",
         {},
         {},
         {},
         {}},
        {"the iPad's folder cannot be made",
         [](StoreCase& u) { writeFile(u.dir + "/dl", "a file"); },
         "Error creating folder: <dl>/Booth 1/S1",
         {"dl = a file"},
         {},
         {},
         {}},
        {"a link out of the iPad's folder",
         [](StoreCase& u) {
             QDir().mkpath(u.dir + "/out");
             QDir().mkpath(u.dir + "/dl/Booth 1");
             QFile::link(u.dir + "/out", u.dir + "/dl/Booth 1/S1");
         },
         "ERROR: path leads outside the download folder: S1/p.jpg",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1 -> out", "out/"},
         {},
         {},
         {}},
        {"the path's folder cannot be made",
         [](StoreCase& u) { writeFile(u.dir + "/dl/Booth 1/S1", "a file"); },
         "Error creating folder: <dl>/Booth 1/S1",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1 = a file"},
         {},
         {},
         {}},
        {"the file is a link out",
         [](StoreCase& u) {
             writeFile(u.dir + "/out/t.jpg", "theirs");
             QDir().mkpath(u.dir + "/dl/Booth 1/S1");
             QFile::link(u.dir + "/out/t.jpg", u.dir + "/dl/Booth 1/S1/p.jpg");
         },
         "ERROR: path leads outside the download folder: S1/p.jpg",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/p.jpg -> out/t.jpg", "out/", "out/t.jpg = theirs"},
         {},
         {},
         {}},
        {"a folder where the file goes",
         [](StoreCase& u) { QDir().mkpath(u.dir + "/dl/Booth 1/S1/p.jpg"); },
         "Error saving S1/p.jpg from Booth 1 to <dl>/Booth 1/S1/p.jpg",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/p.jpg/"},
         {},
         {},
         {}},
        {"a read-only file of that name",
         [](StoreCase& u) {
             writeFile(u.dir + "/dl/Booth 1/S1/p.jpg", "kept");
             QFile::setPermissions(u.dir + "/dl/Booth 1/S1/p.jpg", QFile::ReadOwner);
         },
         "Error saving S1/p.jpg from Booth 1 to <dl>/Booth 1/S1/p.jpg",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/p.jpg = kept"},
         {},
         {},
         {}},
        {"a summary while printing is off",
         xml(summary),
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/s.XML = " + summary},
         {"Downloaded S1/s.XML from Booth 1 -> <dl>/Booth 1/S1/s.XML"},
         {},
         {}},
        {"a summary while printing is on",
         printing(summary),
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/s.XML = " + summary},
         {"Downloaded S1/s.XML from Booth 1 -> <dl>/Booth 1/S1/s.XML"},
         {"<dl>/Booth 1/S1/s.XML"},
         {}},
        {"a request without print information",
         printing("<tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>"),
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/",
          "dl/Booth 1/S1/s.XML = <tamsel_systems_photobooth><email_info/></tamsel_systems_photobooth>"},
         {"Downloaded S1/s.XML from Booth 1 -> <dl>/Booth 1/S1/s.XML"},
         {},
         {}},
        {"print information under another root",
         printing("<other><photo_information/></other>"),
         "",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/s.XML = <other><photo_information/></other>"},
         {"Downloaded S1/s.XML from Booth 1 -> <dl>/Booth 1/S1/s.XML"},
         {},
         {}},
        {"unreadable XML while printing is on",
         printing("<not xml"),
         "Unable to read XML file: <dl>/Booth 1/S1/s.XML",
         {"dl/", "dl/Booth 1/", "dl/Booth 1/S1/", "dl/Booth 1/S1/s.XML = <not xml"},
         {"Downloaded S1/s.XML from Booth 1 -> <dl>/Booth 1/S1/s.XML"},
         {},
         {}},
        {"the command ends with 0",
         command(0),
         "",
         {"dl/", "dl/Booth;1/", "dl/Booth;1/S1/", "dl/Booth;1/S1/p.jpg = jpeg bytes"},
         {"Downloaded S1/p.jpg from Booth;1 -> <dl>/Booth;1/S1/p.jpg",
          "Running command: /bin/show Booth_1 ID-1 X \"<dl>/Booth;1/S1/p.jpg\""},
         {},
         {"/bin/show Booth_1 ID-1 X \"$1\" | <dl>/Booth;1/S1/p.jpg"}},
        {"the command ends with 1",
         command(1),
         "",
         {"dl/", "dl/Booth;1/", "dl/Booth;1/S1/", "dl/Booth;1/S1/p.jpg = jpeg bytes"},
         {"Downloaded S1/p.jpg from Booth;1 -> <dl>/Booth;1/S1/p.jpg",
          "Running command: /bin/show Booth_1 ID-1 X \"<dl>/Booth;1/S1/p.jpg\""},
         {},
         {"/bin/show Booth_1 ID-1 X \"$1\" | <dl>/Booth;1/S1/p.jpg"}},
        {"the command fails",
         command(127),
         "",
         {"dl/", "dl/Booth;1/", "dl/Booth;1/S1/", "dl/Booth;1/S1/p.jpg = jpeg bytes"},
         {"Downloaded S1/p.jpg from Booth;1 -> <dl>/Booth;1/S1/p.jpg",
          "Error 127 running editor command:\n/bin/show Booth_1 ID-1 X \"<dl>/Booth;1/S1/p.jpg\""},
         {},
         {"/bin/show Booth_1 ID-1 X \"$1\" | <dl>/Booth;1/S1/p.jpg"}},
        {"a summary queued, then the command",
         [&](StoreCase& u) {
             command(0)(u);
             printing(summary)(u);
         },
         "",
         {"dl/", "dl/Booth;1/", "dl/Booth;1/S1/", "dl/Booth;1/S1/s.XML = " + summary},
         {"Downloaded S1/s.XML from Booth;1 -> <dl>/Booth;1/S1/s.XML",
          "Running command: /bin/show Booth_1 ID-1 X \"<dl>/Booth;1/S1/s.XML\""},
         {"<dl>/Booth;1/S1/s.XML"},
         {"/bin/show Booth_1 ID-1 X \"$1\" | <dl>/Booth;1/S1/s.XML"}},
        {"unreadable XML runs no command",
         [&](StoreCase& u) {
             command(0)(u);
             printing("<not xml")(u);
         },
         "Unable to read XML file: <dl>/Booth;1/S1/s.XML",
         {"dl/", "dl/Booth;1/", "dl/Booth;1/S1/", "dl/Booth;1/S1/s.XML = <not xml"},
         {"Downloaded S1/s.XML from Booth;1 -> <dl>/Booth;1/S1/s.XML"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        for (const bool predecoded : {false, true}) {
            const std::string what = std::string(c.what) + (predecoded ? " (decoded on arrival)" : "");
            QTemporaryDir tmp;
            ASSERT_TRUE(tmp.isValid());
            StoreCase u;
            u.dir = tmp.path();
            u.cfg.downloadDir = u.dir + "/dl/{iPadName}";
            c.setup(u);
            QStringList logs, queued, commands;
            HubSink sink;
            sink.logMessage = [&](const QString& t) { logs << t; };
            sink.queuePrintFile = [&](const QString& p) { queued << p; };
            sink.runCommand = [&](const QString& command, const QString& file) {
                commands << command + " | " + file;
                return u.rc;
            };
            const QByteArray text = Base64Encode(u.bytes).toLatin1();
            FileMessage f;
            f.msg = "FILE";
            f.name = u.name;
            f.id = u.id;
            f.path = u.path;
            f.md5 = u.md5.isEmpty() ? Md5HexOfBuffer(u.bytes) : u.md5;
            f.key = u.key;
            f.data = std::string_view(text.constData(), size_t(text.size()));
            if (predecoded) {
                f.predecoded = true;
                f.decoded = u.bytes;
                f.decodedMd5 = Md5HexOfBuffer(u.bytes);
            }
            const QString downloads = u.dir + "/dl";
            auto placed = [&](QStringList list) {
                for (QString& s : list) s.replace(dl, downloads);
                return list;
            };
            EXPECT_EQ(storeUploadedFile(f, u.cfg, sink), QString(c.reply).replace(dl, downloads)) << what;
            EXPECT_EQ(treeOf(u.dir), c.tree) << what;
            EXPECT_EQ(logs, placed(c.logs)) << what;
            EXPECT_EQ(queued, placed(c.queued)) << what;
            EXPECT_EQ(commands, placed(c.commands)) << what;
        }
    }
}
