#include "platform/RegStore.h"

#include "platform/Locked.h"
#include "tests/platform/FlockStandIn.h"
#include "tests/platform/FsyncStandIn.h"
#include "tests/support/LockHoldingProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tamsel;
using tamsel::test::LockHoldingProcess;

TEST(RegStore, KeyFileLivesBelowConfigFolderAndIsCreatedEmpty) {
    RegKey k = RegKey::open("TamselHub\\100");
    ASSERT_TRUE(k.isValid());
    EXPECT_EQ(k.filePath(), test::testHome() + "/.config/TamselSystems/TamselHub/100.reg");
    EXPECT_TRUE(QFileInfo::exists(k.filePath()));
    EXPECT_TRUE(k.values().empty());
    EXPECT_EQ(QFileInfo(k.filePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(test::readFile(k.filePath()),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\TamselHub\\100]\n");
}

// A key's file is known without opening the key (which would create it), for either separator.
TEST(RegStore, KeyFilePathIsKnownWithoutCreatingTheKey) {
    const QString root = test::testHome() + "/.config/TamselSystems";
    const struct {
        const char* keyPath;
        QString file;
    } cases[] = {
        {"Path Test\\100", root + "/Path Test/100.reg"},
        {"Path Test/100", root + "/Path Test/100.reg"},
        {"\\Path Test\\100\\", root + "/Path Test/100.reg"},
        {"Path Event Info", root + "/Path Event Info.reg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regKeyFilePath(c.keyPath), c.file) << c.keyPath;
        EXPECT_FALSE(QFileInfo::exists(c.file)) << c.keyPath;
        EXPECT_FALSE(RegKey::openExisting(c.keyPath).isValid()) << c.keyPath;
        EXPECT_FALSE(QFileInfo::exists(c.file)) << c.keyPath;
        EXPECT_EQ(RegKey::open(c.keyPath).filePath(), c.file) << c.keyPath;
        ASSERT_TRUE(RegKey::open(c.keyPath).setDword("n", 7)) << c.keyPath;
        const RegKey existing = RegKey::openExisting(c.keyPath);
        EXPECT_TRUE(existing.isValid()) << c.keyPath;
        EXPECT_EQ(existing.dword("n"), 7u) << c.keyPath;
        QFile::remove(c.file);
    }
}

TEST(RegStore, EveryTypeRoundTripsThroughTheFile) {
    RegKey k = RegKey::open("Round Trip");
    QByteArray blob;
    for (int i = 0; i < 300; ++i) blob += char(i);
    ASSERT_TRUE(k.setDword("Count", 31));
    ASSERT_TRUE(k.setQword("Big", 0x0102030405060708ull));
    ASSERT_TRUE(k.setString("Name", "C:\\Users \"quoted\" \u00e9\u4e2d"));
    ASSERT_TRUE(k.setValue("Path", RegValue::fromExpandString("%USERPROFILE%\\x")));
    ASSERT_TRUE(k.setString("Multi", "line one\nline two"));
    ASSERT_TRUE(k.setBinary("Blob", blob));

    const QByteArray text = test::readFile(k.filePath());
    EXPECT_TRUE(text.contains("\"Count\"=dword:0000001f\n"));
    EXPECT_TRUE(text.contains("\"Big\"=hex(b):08,07,06,05,04,03,02,01\n"));
    EXPECT_TRUE(text.contains("\"Name\"=\"C:\\\\Users \\\"quoted\\\""));
    EXPECT_TRUE(text.contains("\"Path\"=hex(2):"));

    RegKey again = RegKey::open("Round Trip");
    EXPECT_EQ(again.dword("Count"), 31u);
    EXPECT_EQ(again.qword("Big"), 0x0102030405060708ull);
    EXPECT_EQ(again.string("Name"), QString("C:\\Users \"quoted\" \u00e9\u4e2d"));
    EXPECT_EQ(again.string("Path"), QString("%USERPROFILE%\\x"));
    EXPECT_EQ(again.typeOf("Path"), RegType::ExpandString);
    EXPECT_EQ(again.string("Multi"), QString("line one\nline two"));
    EXPECT_EQ(again.binary("Blob"), blob);
}

TEST(RegStore, TypedReadsRefuseOtherTypesAndNamesIgnoreCase) {
    RegKey k = RegKey::open("Types");
    k.setString("Port", "8080");
    k.setDword("Flag", 1);
    EXPECT_FALSE(k.dword("Port").has_value());
    EXPECT_FALSE(k.string("Flag").has_value());
    EXPECT_FALSE(k.qword("Flag").has_value());
    EXPECT_EQ(k.dword("FLAG"), 1u);
    k.setDword("flag", 2);
    EXPECT_EQ(RegKey::open("Types").values().size(), 2u);
    EXPECT_TRUE(k.deleteValue("Port"));
    EXPECT_EQ(RegKey::open("Types").typeOf("Port"), RegType::None);
}

TEST(RegStore, WritersOfOneKeyNeverLoseEachOthersValues) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            RegKey k = RegKey::open("Event Info");
            for (int i = 0; i < 20; ++i) k.setDword(QString("T%1_%2").arg(t).arg(i), i);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(RegKey::open("Event Info").values().size(), 80u);
}

TEST(RegStore, ParserReadsRegeditExportsWithContinuationsAndCrLf) {
    const QByteArray text =
        "\xef\xbb\xbfWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\X]\r\n"
        "@=\"default\"\r\n"
        "\"Bin\"=hex:00,01,02,\\\r\n  03,04\r\n"
        "\"D\"=dword:ffffffff\r\n";
    RegValueMap m;
    ASSERT_TRUE(parseRegFile(text, m));
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m["Bin"].bytes, QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ(m["D"].number, 0xffffffffu);

    // Hex lists: blanks around items and empty items are allowed; anything else drops the value.
    const struct {
        const char* list;
        const char* bytes;  // nullptr: the value is dropped
        int size;
    } lists[] = {
        {"00,ff, 1a ,,7", "\x00\xff\x1a\x07", 4},
        {"", "", 0},
        {"001", "\x01", 1},
        {"100", nullptr, 0},
        {"zz", nullptr, 0},
        {"1 2", nullptr, 0},
        {" ,", nullptr, 0},
    };
    for (const auto& c : lists) {
        RegValueMap one;
        ASSERT_TRUE(parseRegFile(QByteArray("REGEDIT4\n\"B\"=hex:") + c.list + "\n", one));
        if (c.bytes)
            EXPECT_EQ(one["B"].bytes, QByteArray(c.bytes, c.size)) << c.list;
        else
            EXPECT_EQ(one.count("B"), 0u) << c.list;
    }
}

// A value continued over lines reads as the text its lines join to (the backslash dropped, each
// further line trimmed), wherever the lines break: between items, inside one, after a blank, at
// the end of the file; a name or a string that the break splits is read from the joined text.
TEST(RegStore, ContinuedValuesReadAsTheirJoinedText) {
    const struct {
        const char* text;  // after "REGEDIT4\n"
        const char* name;
        const char* bytes;  // nullptr: compare the text instead
        int size;
        const char* joinedText;
    } cases[] = {
        {"\"B\"=hex:00,01,\\\n  02\n", "B", "\x00\x01\x02", 3, nullptr},
        {"\"B\"=hex:0\\\n  1,02\n", "B", "\x01\x02", 2, nullptr},
        {"\"B\"=hex:1,2,\\\n  3,4,5,6,7\n", "B", "\x01\x02\x03\x04\x05\x06\x07", 7, nullptr},
        {"\"B\"=hex:00, \\\n  \n\"C\"=dword:1\n", "B", "\x00", 1, nullptr},
        {"\"B\"=hex:00, \\\n  \n\"C\"=dword:1\n", "C", nullptr, 0, nullptr},
        {"\"B\"=hex:01,\\", "B", "\x01", 1, nullptr},
        {"  \"B\"=hex:01,\\\n  02  \n", "B", "\x01\x02", 2, nullptr},
        {"\"M\"=hex(7):61,00,\\\n  00,00,00,00\n", "M", nullptr, 0, "a"},
        {"\"a=hex\\\n  \"=hex:01\n", "a=hex", "\x01", 1, nullptr},
        {"\"S\"=\"x=hex\\\n  y\"\n", "S", nullptr, 0, "x=hexy"},
    };
    for (const auto& c : cases) {
        RegValueMap m;
        ASSERT_TRUE(parseRegFile(QByteArray("REGEDIT4\n") + c.text, m)) << c.text;
        ASSERT_EQ(m.count(c.name), 1u) << c.text;
        if (c.bytes) {
            EXPECT_EQ(m[c.name].bytes, QByteArray(c.bytes, c.size)) << c.text;
        } else if (c.joinedText) {
            EXPECT_EQ(m[c.name].text, QString(c.joinedText)) << c.text;
        }
    }
    // A list that joins to something other than hex bytes drops the value, as on one line.
    for (const char* bad : {"\"B\"=hex:00 \\\n  01\n", "\"B\"=hex:00,\\\n  zz\n", "\"B\"=hex:1\\\n  00\n"}) {
        RegValueMap m;
        ASSERT_TRUE(parseRegFile(QByteArray("REGEDIT4\n") + bad, m));
        EXPECT_EQ(m.count("B"), 0u) << bad;
    }
}

// The registry editor saves its exports as UTF-16LE with a byte-order mark: such a key file is
// read, and a later write keeps its values.
TEST(RegStore, Utf16ExportsAreReadAndKeptOnWrite) {
    const QString text = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\Exported]\r\n"
        "\"eventName\"=\"Gala \u00e9\u4e2d\"\r\n"
        "\"Count\"=dword:00000007\r\n");
    QByteArray utf16("\xff\xfe", 2);
    for (QChar c : text) {
        utf16 += char(c.unicode() & 0xff);
        utf16 += char(c.unicode() >> 8);
    }
    RegValueMap m;
    ASSERT_TRUE(parseRegFile(utf16, m));
    EXPECT_EQ(m["eventName"].text, QString::fromUtf8("Gala \u00e9\u4e2d"));
    EXPECT_EQ(m["Count"].number, 7u);

    RegKey k = RegKey::open("Exported");
    ASSERT_TRUE(test::writeFile(k.filePath(), utf16));
    k.reload();
    EXPECT_EQ(k.dword("Count"), 7u);
    ASSERT_TRUE(k.setDword("Other", 1));
    RegKey again = RegKey::open("Exported");
    EXPECT_EQ(again.string("eventName"), QString::fromUtf8("Gala \u00e9\u4e2d"));
    EXPECT_EQ(again.dword("Count"), 7u);
    EXPECT_EQ(again.dword("Other"), 1u);
}

// Text read from UTF-16 (a key file the registry editor saved, or a string value in hex form)
// may hold a surrogate without its partner. It reads as U+FFFD, so that the key written back and
// read again gives the same names and values; a whole pair stays as it is.
TEST(RegStore, UnpairedSurrogatesReadAsReplacementCharacters) {
    struct Case {
        const char* what;
        bool utf16File;  // the line stands in a UTF-16LE key file, else in a UTF-8 one
        std::u16string line;
        std::u16string name;
        std::u16string text;
    };
    const Case cases[] = {
        {"lone high in a name", true,
         u"\"a\xD800"
         u"b\"=\"v\"",
         u"a\xFFFD"
         u"b",
         u"v"},
        {"lone low in a name", true, u"\"\xDE42\"=\"v\"", u"\xFFFD", u"v"},
        {"reversed pair in a name", true, u"\"\xDC00\xD800\"=\"v\"", u"\xFFFD\xFFFD", u"v"},
        {"lone low in a value", true, u"\"s\"=\"x\xDE42y\"", u"s", u"x\xFFFDy"},
        {"high ending a value", true, u"\"s\"=\"x\xD83D\"", u"s", u"x\xFFFD"},
        {"reversed pair in a value", true, u"\"s\"=\"\xDE00\xD83D\"", u"s", u"\xFFFD\xFFFD"},
        {"whole pair in a name and a value", true, u"\"\xD83D\xDE00\"=\"\xD83D\xDE00\"", u"\xD83D\xDE00",
         u"\xD83D\xDE00"},
        {"hex string: lone low", false, u"\"s\"=hex(1):42,de,00,00", u"s", u"\xFFFD"},
        {"hex string: high before its zero", false, u"\"s\"=hex(1):41,00,3d,d8,00,00", u"s", u"A\xFFFD"},
        {"hex string: high ending the data", false, u"\"s\"=hex(2):41,00,3d,d8", u"s", u"A\xFFFD"},
        {"hex multi-string: reversed pair", false, u"\"s\"=hex(7):00,de,3d,d8,00,00,00,00", u"s", u"\xFFFD\xFFFD"},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral(
                                 "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\S]\r\n") +
                             QString::fromStdU16String(c.line) + QStringLiteral("\r\n");
        QByteArray file;
        if (c.utf16File) {
            file = QByteArray("\xff\xfe", 2);
            for (QChar ch : text) {
                file += char(ch.unicode() & 0xff);
                file += char(ch.unicode() >> 8);
            }
        } else {
            file = text.toUtf8();
        }
        RegValueMap m;
        ASSERT_TRUE(parseRegFile(file, m)) << c.what;
        ASSERT_EQ(m.size(), 1u) << c.what;
        EXPECT_EQ(m.begin()->first, QString::fromStdU16String(c.name)) << c.what;
        EXPECT_EQ(m.begin()->second.text, QString::fromStdU16String(c.text)) << c.what;

        RegValueMap again;
        ASSERT_TRUE(parseRegFile(formatRegFile("S", m), again)) << c.what;
        ASSERT_EQ(again.size(), 1u) << c.what;
        EXPECT_EQ(again.begin()->first, m.begin()->first) << c.what;
        EXPECT_EQ(again.begin()->second.text, m.begin()->second.text) << c.what;
        EXPECT_TRUE(again.begin()->second == m.begin()->second) << c.what;
    }
}

// Strings that other software stored in hex form: one of odd length or without its zero
// character is marked as such, and a write of another value keeps its bytes as they were.
TEST(RegStore, HexStringsWithoutTheirTerminatorAreMarkedAndKeptOnWrite) {
    struct Case {
        const char* line;
        const char* name;
        RegType type;
        const char* text;
        bool terminated;
    };
    const Case cases[] = {
        {"\"Whole\"=hex(1):41,00,42,00,00,00", "Whole", RegType::String, "AB", true},
        {"\"Empty\"=hex(1):", "Empty", RegType::String, "", true},
        {"\"Odd\"=hex(1):41,00,42", "Odd", RegType::String, "A", false},
        {"\"NoZero\"=hex(2):41,00,42,00", "NoZero", RegType::ExpandString, "AB", false},
        {"\"OddZero\"=hex(2):41,00,00", "OddZero", RegType::ExpandString, "A", false},
    };
    QByteArray text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\Hex]\n";
    for (const Case& c : cases) text += QByteArray(c.line) + "\n";
    RegValueMap m;
    ASSERT_TRUE(parseRegFile(text, m));
    for (const Case& c : cases) {
        EXPECT_EQ(m[c.name].type, c.type) << c.line;
        EXPECT_EQ(m[c.name].text, QString(c.text)) << c.line;
        EXPECT_EQ(m[c.name].terminated, c.terminated) << c.line;
    }

    RegKey k = RegKey::open("Hex");
    ASSERT_TRUE(test::writeFile(k.filePath(), text));
    ASSERT_TRUE(k.setDword("Other", 1));
    const QByteArray written = test::readFile(k.filePath());
    EXPECT_TRUE(written.contains("\"Odd\"=hex(1):41,00,42\n")) << written.constData();
    EXPECT_TRUE(written.contains("\"NoZero\"=hex(2):41,00,42,00\n")) << written.constData();
    RegValueMap again;
    ASSERT_TRUE(parseRegFile(written, again));
    for (const Case& c : cases) EXPECT_EQ(again[c.name].terminated, c.terminated) << c.line;
}

// A long binary value, wrapped over thousands of continued lines, reads back whole (reading
// takes time in proportion to its length; bench/platform measures it).
TEST(RegStore, LongContinuedHexValuesReadBackWhole) {
    QByteArray blob(256 << 10, Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i) blob[i] = char((i * 131) >> 3);
    RegKey k = RegKey::open("Long");
    ASSERT_TRUE(k.setBinary("Blob", blob));
    ASSERT_TRUE(k.setString("After", "last"));
    RegKey again = RegKey::open("Long");
    EXPECT_EQ(again.binary("Blob"), blob);
    EXPECT_EQ(again.string("After"), QString("last"));
}

namespace {

// The byte forms a key file is found in: UTF-8, or UTF-16 in either byte order, each with its
// mark or without one.
enum class Encoding { Utf8, Utf8Mark, Utf16Le, Utf16LeMark, Utf16Be, Utf16BeMark };

QByteArray encoded(const QString& text, Encoding e) {
    if (e == Encoding::Utf8) return text.toUtf8();
    if (e == Encoding::Utf8Mark) return "\xef\xbb\xbf" + text.toUtf8();
    const bool big = e == Encoding::Utf16Be || e == Encoding::Utf16BeMark;
    QByteArray out;
    if (e == Encoding::Utf16LeMark) out = QByteArray("\xff\xfe", 2);
    if (e == Encoding::Utf16BeMark) out = QByteArray("\xfe\xff", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

// A key's values as text (the store's own form), for comparisons that show what differs.
std::string asText(const RegValueMap& values) { return formatRegFile("K", values).toStdString(); }

// The copies of a key's file kept beside it before it was written over.
QStringList keptCopies(const QString& keyFile) {
    const QFileInfo f(keyFile);
    return QDir(f.absolutePath()).entryList({f.fileName() + ".unreadable-*"}, QDir::Files | QDir::Hidden);
}

void removeKeptCopies(const QString& keyFile) {
    for (const QString& name : keptCopies(keyFile)) QFile::remove(QFileInfo(keyFile).absolutePath() + '/' + name);
}

// The warnings the store logs while an instance lives.
class LoggedWarnings {
public:
    LoggedWarnings() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& line) {
            if (type == QtWarningMsg) lines() << line;
        });
    }
    ~LoggedWarnings() { qInstallMessageHandler(previous_); }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;
    static QStringList& lines() {
        static QStringList l;
        return l;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// Sets the store's waits for its two locks for the life of the object.
class StoreLockWait {
public:
    explicit StoreLockWait(std::chrono::milliseconds wait) : before_(setRegStoreLockWaits({wait, wait})) {}
    ~StoreLockWait() { setRegStoreLockWaits(before_); }
    StoreLockWait(const StoreLockWait&) = delete;
    StoreLockWait& operator=(const StoreLockWait&) = delete;

private:
    RegStoreLockWaits before_;
};

// The notices the store hands the program while an instance lives.
class StoreNotices {
public:
    StoreNotices()
        : previous_(
              setRegStoreNoticeSink([this](const QString& line) { lines_.with([&](QStringList& l) { l << line; }); })) {
    }
    ~StoreNotices() { setRegStoreNoticeSink(previous_); }
    StoreNotices(const StoreNotices&) = delete;
    StoreNotices& operator=(const StoreNotices&) = delete;
    QStringList lines() const { return lines_.get(); }

private:
    Locked<QStringList> lines_;
    LogSink previous_;
};

}  // namespace

// Key files saved by other software come in several byte forms and line ends. Each is read with
// its values, written back in the store's own form (byte for byte what the store writes) and
// read again with the same values; none of them is taken for a file that cannot be read.
TEST(RegStore, EveryFormOfAKeyFileIsReadAndWrittenBackWithItsValues) {
    const QString text = QString::fromUtf8(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\Forms\\100]\n"
        "\"serverName\"=\"Gala \u00e9\u4e2d\"\n"
        "\"downloadDir\"=\"/home/op/Tamsel Didav for iPad/downloads\"\n"
        "\"syncPort\"=dword:00001586\n"
        "\"Blob\"=hex:00,01,02,\\\n  03,04\n");
    RegValueMap expected{
        {"serverName", RegValue::fromString(QString::fromUtf8("Gala \u00e9\u4e2d"))},
        {"downloadDir", RegValue::fromString("/home/op/Tamsel Didav for iPad/downloads")},
        {"syncPort", RegValue::fromDword(5510)},
        {"Blob", RegValue::fromBinary(QByteArray("\x00\x01\x02\x03\x04", 5))},
    };
    const struct {
        const char* what;
        Encoding encoding;
        const char* lineEnd;
    } forms[] = {
        {"UTF-8, LF", Encoding::Utf8, "\n"},
        {"UTF-8, CR LF", Encoding::Utf8, "\r\n"},
        {"UTF-8, CR", Encoding::Utf8, "\r"},
        {"UTF-8 with its mark, CR LF", Encoding::Utf8Mark, "\r\n"},
        {"UTF-16LE with its mark, CR LF", Encoding::Utf16LeMark, "\r\n"},
        {"UTF-16LE without a mark, CR LF", Encoding::Utf16Le, "\r\n"},
        {"UTF-16LE without a mark, CR", Encoding::Utf16Le, "\r"},
        {"UTF-16BE with its mark, CR LF", Encoding::Utf16BeMark, "\r\n"},
        {"UTF-16BE with its mark, LF", Encoding::Utf16BeMark, "\n"},
        {"UTF-16BE without a mark, CR LF", Encoding::Utf16Be, "\r\n"},
    };
    const QString keyPath = "Forms\\100";
    const QString file = regKeyFilePath(keyPath);
    for (const auto& f : forms) {
        QString lines = text;
        lines.replace("\n", f.lineEnd);
        const QByteArray bytes = encoded(lines, f.encoding);
        RegValueMap m;
        EXPECT_TRUE(parseRegFile(bytes, m)) << f.what;
        EXPECT_EQ(asText(m), asText(expected)) << f.what;

        ASSERT_TRUE(test::writeFile(file, bytes)) << f.what;
        LoggedWarnings warnings;
        RegKey key = RegKey::openExisting(keyPath);
        ASSERT_TRUE(key.isValid()) << f.what;
        EXPECT_EQ(asText(key.values()), asText(expected)) << f.what;
        ASSERT_TRUE(key.setDword("written", 1)) << f.what;
        RegValueMap written = expected;
        written["written"] = RegValue::fromDword(1);
        EXPECT_EQ(test::readFile(file).toStdString(), formatRegFile(keyPath, written).toStdString()) << f.what;
        EXPECT_EQ(asText(RegKey::openExisting(keyPath).values()), asText(written)) << f.what;
        EXPECT_TRUE(keptCopies(file).isEmpty()) << f.what;
        EXPECT_TRUE(LoggedWarnings::lines().isEmpty())
            << f.what << ": " << LoggedWarnings::lines().join('\n').toStdString();
        removeKeptCopies(file);
    }
    QFile::remove(file);
}

// A key file the store cannot read whole (no header and no value understood, bytes that are not
// text in any form it reads, a line or a value it does not read) is kept beside the key, byte for
// byte, as soon as the key is read, with one notice naming the copy, on standard error and to the
// program's sink; the next write puts the key's new values in its place, and the values it holds
// that could be read stay in the key. Every key of the store is kept alike. A missing, empty or
// blank file, or one with comments, holds nothing to keep.
TEST(RegStore, AKeyFileThatCannotBeReadIsKeptBesideBeforeItIsWritten) {
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\x90\x91h6", 33);
    const struct {
        const char* what;
        QByteArray bytes;  // null: no file
        bool kept;
        RegValueMap readable;  // the values read from it, which stay in the key
    } cases[] = {
        {"binary bytes", png, true, {}},
        {"zero bytes", QByteArray(64, '\0'), true, {}},
        {"text without a header or a value", "serverName = Gala\nsyncPort: 5510\n", true, {}},
        {"a header followed by bytes that are not UTF-8",
         "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\TamselSystems\\X]\n"
         "\"serverName\"=\"Caf\xe9\"\n\"syncPort\"=dword:00001586\n",
         true,
         {{"serverName", RegValue::fromString(QString::fromUtf8("Caf\uFFFD"))},
          {"syncPort", RegValue::fromDword(5510)}}},
        {"UTF-16LE cut inside a character",
         encoded("REGEDIT4\r\n\"syncPort\"=dword:00001586\r\n", Encoding::Utf16LeMark) + 'x',
         true,
         {{"syncPort", RegValue::fromDword(5510)}}},
        {"a line that is no key file's",
         "REGEDIT4\n\"syncPort\"=dword:00001586\nserverName = Gala\n",
         true,
         {{"syncPort", RegValue::fromDword(5510)}}},
        {"a value of a form not read",
         "REGEDIT4\n\"emailServer\"=bogus:zz\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"a number that is not hex",
         "REGEDIT4\n\"syncPort\"=dword:zz\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"a hex list that is not bytes",
         "REGEDIT4\n\"Blob\"=hex:00,zz\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"a kind of value not read",
         "REGEDIT4\n\"Nothing\"=hex(0):\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"the default value",
         "REGEDIT4\n@=\"default\"\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"a string without its closing quote",
         "REGEDIT4\n\"emailServer\"=\"smtp\n\"emailPort\"=dword:0000024b\n",
         true,
         {{"emailPort", RegValue::fromDword(587)}}},
        {"text after a string",
         "REGEDIT4\n\"emailServer\"=\"smtp\" x\n",
         true,
         {{"emailServer", RegValue::fromString("smtp")}}},
        {"values without a header", "\"syncPort\"=dword:00001586\n", false, {{"syncPort", RegValue::fromDword(5510)}}},
        {"comments and blanks around the values",
         "; saved by hand\r\n\r\n\"syncPort\"=dword:00001586 \r\n  ; done\r\n",
         false,
         {{"syncPort", RegValue::fromDword(5510)}}},
        {"missing", QByteArray(), false, {}},
        {"empty", QByteArray(""), false, {}},
        {"blank lines", "\r\n  \r\n", false, {}},
        {"blank UTF-16LE lines", encoded("\r\n\r\n", Encoding::Utf16Le), false, {}},
    };
    for (const char* keyPath : {"TamselEditor\\100", "TamselHub\\100", "TamselCam\\100", "Event Info"}) {
        const QString file = regKeyFilePath(keyPath);
        for (const auto& c : cases) {
            const std::string what = std::string(keyPath) + ", " + c.what;
            QFile::remove(file);
            if (!c.bytes.isNull()) {
                ASSERT_TRUE(test::writeFile(file, c.bytes)) << what;
            }
            LoggedWarnings warnings;
            const StoreNotices notices;
            RegKey key = RegKey::open(keyPath);
            EXPECT_EQ(asText(key.values()), asText(c.readable)) << what;
            EXPECT_EQ(keptCopies(file).size(), c.kept ? 1 : 0) << what << ": kept when read";
            ASSERT_TRUE(key.setDword("written", 1)) << what;

            RegValueMap written = c.readable;
            written["written"] = RegValue::fromDword(1);
            EXPECT_EQ(asText(RegKey::openExisting(keyPath).values()), asText(written)) << what;
            const QStringList copies = keptCopies(file);
            if (c.kept) {
                ASSERT_EQ(copies.size(), 1) << what;
                const QString copy = QFileInfo(file).absolutePath() + '/' + copies[0];
                EXPECT_EQ(test::readFile(copy).toStdString(), c.bytes.toStdString()) << what;
                EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                          QFileDevice::Permissions())
                    << what;
                ASSERT_EQ(LoggedWarnings::lines().size(), 1) << what;
                EXPECT_TRUE(LoggedWarnings::lines()[0].contains(file)) << what;
                EXPECT_TRUE(LoggedWarnings::lines()[0].contains(copy)) << what;
                EXPECT_EQ(notices.lines(), LoggedWarnings::lines()) << what;
                // Written once in the store's form, the key is read again and nothing more is kept.
                ASSERT_TRUE(key.setDword("written", 2)) << what;
                EXPECT_EQ(keptCopies(file).size(), 1) << what;
            } else {
                EXPECT_TRUE(copies.isEmpty()) << what;
                EXPECT_TRUE(LoggedWarnings::lines().isEmpty()) << what;
                EXPECT_TRUE(notices.lines().isEmpty()) << what;
            }
            removeKeptCopies(file);
        }
        QFile::remove(file);
    }
}

// A key file not read whole is said once for each content while its copy is there: further reads
// and the write after them say nothing more of the same bytes. A file that breaks later (another
// program writes it) is said by the write that finds it, and a copy that was removed is kept
// again. The program's sink is called once the store has let go of its lock, so that it may use
// the store itself without waiting for it.
TEST(RegStore, AKeyFileNotReadWholeIsSaidOnceForEachContent) {
    const StoreLockWait shortWait(std::chrono::milliseconds(200));
    const QString keyPath = "Said Once";
    const QString file = regKeyFilePath(keyPath);
    const QByteArray first = "REGEDIT4\n\"a\"=dword:1\nnot a key file's line\n";
    const QByteArray second = "REGEDIT4\n\"a\"=dword:1\n\"emailServer\"=bogus:zz\n";
    const auto copyOf = [&file](const QString& notice) {  // the longest name it holds ("x-2" holds "x")
        QString copy;
        for (const QString& name : keptCopies(file))
            if (notice.contains(QFileInfo(file).absolutePath() + '/' + name) && name.size() > copy.size()) copy = name;
        return copy;
    };
    {
        const StoreNotices notices;
        ASSERT_TRUE(test::writeFile(file, first));
        RegKey key = RegKey::open(keyPath);
        EXPECT_TRUE(RegKey::openExisting(keyPath).isValid());
        ASSERT_TRUE(key.setDword("b", 1));
        ASSERT_EQ(notices.lines().size(), 1) << qPrintable(notices.lines().join('\n'));
        EXPECT_TRUE(notices.lines()[0].contains(file));
        EXPECT_EQ(test::readFile(QFileInfo(file).absolutePath() + '/' + copyOf(notices.lines()[0])), first);

        ASSERT_TRUE(test::writeFile(file, second));
        ASSERT_TRUE(key.setDword("c", 1));
        ASSERT_EQ(notices.lines().size(), 2) << qPrintable(notices.lines().join('\n'));
        EXPECT_EQ(test::readFile(QFileInfo(file).absolutePath() + '/' + copyOf(notices.lines()[1])), second);
        EXPECT_EQ(RegKey::openExisting(keyPath).dword("c"), 1u);

        removeKeptCopies(file);
        ASSERT_TRUE(test::writeFile(file, second));
        EXPECT_TRUE(RegKey::openExisting(keyPath).isValid());
        ASSERT_EQ(notices.lines().size(), 3) << qPrintable(notices.lines().join('\n'));
        EXPECT_EQ(test::readFile(QFileInfo(file).absolutePath() + '/' + copyOf(notices.lines()[2])), second);
        removeKeptCopies(file);
    }
    ASSERT_TRUE(test::writeFile(file, formatRegFile(keyPath, {})));
    RegKey key = RegKey::open(keyPath);
    ASSERT_TRUE(test::writeFile(file, first));
    LoggedWarnings warnings;
    const LogSink before =
        setRegStoreNoticeSink([](const QString& line) { RegKey::open("Said Once Log").setString("last", line); });
    EXPECT_TRUE(key.setDword("d", 1));
    setRegStoreNoticeSink(before);
    EXPECT_EQ(warnings.lines().filter("stayed locked").size(), 0) << qPrintable(warnings.lines().join('\n'));
    EXPECT_TRUE(RegKey::openExisting("Said Once Log").string("last").value_or(QString()).contains(file));
    removeKeptCopies(file);
    QFile::remove(file);
    QFile::remove(regKeyFilePath("Said Once Log"));
}

// Two writes in the same second each keep the file they found.
TEST(RegStore, CopiesKeptInOneSecondDoNotReplaceEachOther) {
    const QString keyPath = "Kept Twice";
    const QString file = regKeyFilePath(keyPath);
    for (const QByteArray& bytes : {QByteArray("first, not a key file"), QByteArray("second, not a key file")}) {
        ASSERT_TRUE(test::writeFile(file, bytes));
        ASSERT_TRUE(RegKey::open(keyPath).setDword("written", 1));
    }
    QByteArrayList kept;
    for (const QString& name : keptCopies(file)) kept << test::readFile(QFileInfo(file).absolutePath() + '/' + name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, QByteArrayList({"first, not a key file", "second, not a key file"}));
    removeKeptCopies(file);
    QFile::remove(file);
}

// A key file the store may not open for reading is not written over (its values could not be
// kept).
TEST(RegStore, AKeyFileThatCannotBeOpenedIsNotWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser opens every file";
    const QString keyPath = "Write Only";
    const QString file = regKeyFilePath(keyPath);
    const QByteArray bytes = formatRegFile(keyPath, {{"syncPort", RegValue::fromDword(5510)}});
    ASSERT_TRUE(test::writeFile(file, bytes));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    LoggedWarnings warnings;
    EXPECT_FALSE(RegKey::open(keyPath).setDword("written", 1));
    EXPECT_EQ(LoggedWarnings::lines().size(), 1);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(test::readFile(file), bytes);
    QFile::remove(file);
}

namespace {

// The calls of this program's flock that locked the store's lock file, and how many succeeded.
struct StoreLockCalls {
    int made = 0;
    int locked = 0;
};
StoreLockCalls storeLockCalls(const test::FlockFault& fault) {
    const std::string lockFile =
        QFile::encodeName(QFileInfo(regStoreRoot() + "/.lock").canonicalFilePath()).toStdString();
    StoreLockCalls counted;
    for (const test::FlockFault::Call& call : fault.calls())
        if (call.file == lockFile && (call.operation & LOCK_EX)) {
            ++counted.made;
            if (call.result == 0) ++counted.locked;
        }
    return counted;
}

}  // namespace

// Another process that keeps the store's lock holds up the making of a key and a write only for
// the store's wait; so does one that keeps the second lock as well, which the writers whose wait
// ran out take turns on. Past them they go on, with one warning each naming the locks, and the
// value is written. Once the holders let go, the lock is taken as before.
TEST(RegStore, AWriterThatKeepsTheLockHoldsOthersUpOnlyForABoundedWait) {
    const StoreLockWait shortWait(std::chrono::milliseconds(100));
    const QString keyPath = "Held Lock\\100";
    for (const QStringList& held : {QStringList{"/.lock"}, QStringList{"/.lock", "/.lock-overdue"}}) {
        const std::string what = held.join(", ").toStdString();
        std::vector<std::unique_ptr<LockHoldingProcess>> holders;
        for (const QString& lockFile : held) {
            holders.push_back(std::make_unique<LockHoldingProcess>(regStoreRoot() + lockFile));
            ASSERT_TRUE(holders.back()->holding()) << what;
        }
        LoggedWarnings warnings;
        QFile::remove(regKeyFilePath(keyPath));
        RegKey key = RegKey::open(keyPath);  // a missing key is made under the lock
        EXPECT_TRUE(key.isValid()) << what;
        EXPECT_EQ(LoggedWarnings::lines().size(), 1) << what;
        EXPECT_TRUE(key.setDword("n", 1)) << what;
        EXPECT_EQ(RegKey::openExisting(keyPath).dword("n"), 1u) << what;
        ASSERT_EQ(LoggedWarnings::lines().size(), 2) << what << qPrintable(LoggedWarnings::lines().join('\n'));
        for (const QString& line : LoggedWarnings::lines())
            for (const QString& lockFile : held)
                EXPECT_TRUE(line.contains(regStoreRoot() + lockFile)) << what << qPrintable(line);
        for (const auto& holder : holders)
            EXPECT_TRUE(holder->holding()) << what << ": the store waited until a holder let go by itself";
        // The last first: a holder forked later holds the earlier ones' pipes as well.
        while (!holders.empty()) holders.pop_back();
    }
    const test::FlockFault noFault(0);
    LoggedWarnings warnings;
    EXPECT_TRUE(RegKey::open(keyPath).setDword("n", 2));
    EXPECT_EQ(RegKey::openExisting(keyPath).dword("n"), 2u);
    EXPECT_TRUE(LoggedWarnings::lines().isEmpty()) << qPrintable(LoggedWarnings::lines().join('\n'));
    const StoreLockCalls calls = storeLockCalls(noFault);
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.locked, 1);
    QFile::remove(regKeyFilePath(keyPath));
}

// Writers in two programs that give up waiting for a lock kept by a stopped or hung program
// take turns among themselves: each writes four values, one write each, starting together
// (so that their waits end together), and the key ends with all eight. The key holds a long
// value, so that each write takes a while. Their wait for the kept lock is short; the one for
// their turn is the store's usual bound at the least (neither writer stops, however slow the
// machine).
TEST(RegStore, WritersThatGiveUpWaitingForAKeptLockKeepEachOthersValues) {
    const QString keyPath = "Overdue Writers\\100";
    ASSERT_TRUE(RegKey::open(keyPath).setBinary("Blob", QByteArray(64 << 10, 'x')));
    LockHoldingProcess holder(regStoreRoot() + "/.lock");
    ASSERT_TRUE(holder.holding());
    const QStringList prefixes{"a", "b"};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& prefix : prefixes) {
        QStringList args{"300", "60000", keyPath};
        for (int i = 0; i < 4; ++i) args << prefix + QString::number(i);
        auto& writer = writers.emplace_back(std::make_unique<QProcess>());
        writer->start(QStringLiteral(TAMSEL_REGSTORE_WRITER), args);
        ASSERT_TRUE(writer->waitForStarted(30000)) << qPrintable(writer->errorString());
        ASSERT_TRUE(writer->waitForReadyRead(30000)) << writer->readAllStandardError().constData();
    }
    for (auto& writer : writers) {
        writer->write("go\n");
        ASSERT_TRUE(writer->waitForBytesWritten(30000));
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().constData();
    }
    EXPECT_TRUE(holder.holding()) << "the writers waited until the holder let go by itself";
    const RegKey key = RegKey::openExisting(keyPath);
    for (const QString& prefix : prefixes)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(key.dword(prefix + QString::number(i)), std::uint32_t(i)) << qPrintable(prefix) << i;
    QFile::remove(regKeyFilePath(keyPath));
}

namespace {

// Holds the first sync of a new file that a write to `target` makes, as a slow disk or a share
// that stopped answering would, until release() (and for a minute at the most).
class HeldSync {
public:
    explicit HeldSync(const QString& target) : hook_(QFile::encodeName(target).toStdString(), [this] { hold(); }) {}
    ~HeldSync() { release(); }
    HeldSync(const HeldSync&) = delete;
    HeldSync& operator=(const HeldSync&) = delete;

    // True once the sync is held, after a wait of a minute at the most.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        if (held_ || released_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    test::FsyncHook hook_;  // last: gone before the members its hook uses
};

}  // namespace

// A writer held up in the sync of its new file while it holds the store's lock is passed by
// another writer once the store's wait has run out; that one stores values meanwhile. When the
// held writer goes on, the key file is no longer the one it read: it leaves it in place, reads it
// again and writes its own values into what is there, so the key ends with every value of both.
// So too when the held writer was making the missing key: the key the other made stays.
TEST(RegStore, AWriterHeldUpWhileItHoldsTheLockKeepsTheValuesOthersStoredMeanwhile) {
    const StoreLockWait shortWait(std::chrono::milliseconds(100));
    const QString keyPath = "Held Writer\\100";
    const QString file = regKeyFilePath(keyPath);
    const struct {
        const char* what;
        bool keyThere;  // else the held writer makes the key
    } cases[] = {{"held in a write", true}, {"held making the key", false}};
    constexpr int kFirstValues = 3, kSecondValues = 10;
    for (const auto& c : cases) {
        QFile::remove(file);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (c.keyThere) {
            ASSERT_TRUE(RegKey::open(keyPath).setDword("before", 1)) << c.what;
        }
        LoggedWarnings warnings;
        HeldSync held(file);
        bool firstStored = false;
        std::thread first([&] {
            RegKey key = RegKey::open(keyPath);
            firstStored = key.isValid();
            for (int i = 0; i < kFirstValues; ++i)
                firstStored = key.setDword(QString("a%1").arg(i), std::uint32_t(i)) && firstStored;
        });
        const bool wasHeld = held.waitUntilHeld();
        int secondStored = 0;
        if (wasHeld) {
            RegKey key = RegKey::open(keyPath);
            for (int i = 0; i < kSecondValues; ++i)
                if (key.setDword(QString("b%1").arg(i), std::uint32_t(i))) ++secondStored;
        }
        held.release();
        first.join();
        ASSERT_TRUE(wasHeld) << c.what;
        EXPECT_FALSE(warnings.lines().filter("stayed locked").isEmpty()) << c.what << ": the second writer waited";
        EXPECT_TRUE(firstStored) << c.what;
        EXPECT_EQ(secondStored, kSecondValues) << c.what;
        RegValueMap found;
        bool whole = false;
        ASSERT_TRUE(parseRegFile(test::readFile(file), found, &whole)) << c.what;
        EXPECT_TRUE(whole) << c.what;
        int secondKept = 0;
        for (int i = 0; i < kSecondValues; ++i)
            if (found.count(QString("b%1").arg(i))) ++secondKept;
        EXPECT_EQ(secondKept, kSecondValues) << c.what << ": values of the second writer kept";
        RegValueMap expected;
        if (c.keyThere) expected["before"] = RegValue::fromDword(1);
        for (int i = 0; i < kFirstValues; ++i) expected[QString("a%1").arg(i)] = RegValue::fromDword(std::uint32_t(i));
        for (int i = 0; i < kSecondValues; ++i) expected[QString("b%1").arg(i)] = RegValue::fromDword(std::uint32_t(i));
        EXPECT_EQ(asText(found), asText(expected)) << c.what;
    }
    QFile::remove(file);
}

// A writer that finds the key file replaced each time it is about to replace it (others write it
// without the store's lock) gives up after a bounded number of tries: the write fails with a
// warning naming the file, and the file stays whole, as the last other writer left it.
TEST(RegStore, AWriterThatAlwaysFindsTheKeyReplacedGivesUp) {
    const QString keyPath = "Replaced Key\\100";
    const QString file = regKeyFilePath(keyPath);
    RegKey key = RegKey::open(keyPath);
    ASSERT_TRUE(key.setDword("before", 1));
    int replacements = 0;
    const auto replaced = [&keyPath, &replacements] {
        return formatRegFile(keyPath, {{"other", RegValue::fromDword(std::uint32_t(replacements))}});
    };
    {
        const test::FsyncHook replace(QFile::encodeName(file).toStdString(), [&] {
            ++replacements;
            test::writeFile(file, replaced());
        });
        LoggedWarnings warnings;
        EXPECT_FALSE(key.setDword("lost", 1));
        ASSERT_EQ(LoggedWarnings::lines().size(), 1) << qPrintable(LoggedWarnings::lines().join('\n'));
        EXPECT_TRUE(LoggedWarnings::lines()[0].contains(file)) << qPrintable(LoggedWarnings::lines()[0]);
    }
    EXPECT_GT(replacements, 1);
    EXPECT_EQ(test::readFile(file), replaced());
    EXPECT_EQ(key.dword("before"), 1u);
    EXPECT_FALSE(key.value("lost").has_value());
    QFile::remove(file);
}

// On a file system that takes no lock at all, keys are made, written and read without one, at
// once (one try of the lock each, no wait) and without a warning.
TEST(RegStore, KeysAreWrittenWhereTheFileSystemTakesNoLock) {
    const QString keyPath = "No Locks\\100";
    const test::FlockFault noLocks(ENOLCK);
    LoggedWarnings warnings;
    RegKey key = RegKey::open(keyPath);
    EXPECT_TRUE(key.isValid());
    EXPECT_TRUE(key.setDword("n", 1));
    EXPECT_EQ(RegKey::openExisting(keyPath).dword("n"), 1u);
    EXPECT_TRUE(LoggedWarnings::lines().isEmpty()) << qPrintable(LoggedWarnings::lines().join('\n'));
    const StoreLockCalls calls = storeLockCalls(noLocks);
    EXPECT_EQ(calls.made, 2);
    EXPECT_EQ(calls.locked, 0);
    QFile::remove(regKeyFilePath(keyPath));
}
