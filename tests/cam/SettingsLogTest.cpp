// TamselCam's settings in the store, its log file, and its command line.
#include "cam/app/CamApp.h"
#include "cam/app/CamSettings.h"
#include "cam/log/CamLog.h"
#include "common/Cipher.h"
#include "platform/Paths.h"
#include "platform/RegStore.h"
#include "tests/cam/CamTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

class CamSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(RegKey::open(kCamSettingsKey).filePath()); }
    void TearDown() override { QFile::remove(RegKey::open(kCamSettingsKey).filePath()); }
};

TEST_F(CamSettingsTest, DefaultsWhenNothingIsStored) {
    CamSettings s;
    s.logErrorsAndWarningsToFile = true;
    EXPECT_TRUE(s.load());
    CamSettings defaults;
    EXPECT_EQ(s, defaults);  // the log flag was cleared before reading
    EXPECT_TRUE(s.enableCameraConnection);
    EXPECT_EQ(s.screenshotRefreshInterval, "never");
}

TEST_F(CamSettingsTest, RoundTripWithThePasswordEncrypted) {
    CamSettings s;
    s.enableCameraConnection = false;
    s.logErrorsAndWarningsToFile = true;
    s.screenshotRefreshInterval = "5 sec";
    s.method = "Post";
    s.getUrl = "http://get.example";
    s.postUrl = "http://post.example";
    s.postPassword = "p@ss word";
    s.dropboxPrefix = "/events";
    ASSERT_TRUE(s.save());
    CamSettings back;
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back, s);
    const RegKey key = RegKey::open(kCamSettingsKey);
    EXPECT_EQ(key.string("postPassword"), ":" + EncryptString("p@ss word"));
    EXPECT_FALSE(tamsel::test::readFile(key.filePath()).contains("p@ss word"));
    // The read-only values are not written.
    EXPECT_FALSE(key.value("simulateCamera"));
    EXPECT_FALSE(key.value("handshakeWord"));
}

TEST_F(CamSettingsTest, StoredValuesOfTheWrongKindKeepTheirDefaults) {
    RegKey key = RegKey::open(kCamSettingsKey);
    key.setString("enableCameraConnection", "0");  // not a DWORD
    key.setDword("screenshotRefreshInterval", 5);  // not a string
    key.setString("postPassword", "plain-old");    // a store from before encryption
    key.setString("getUrl", QString(kMaxCamSettingTextLength, 'x'));
    key.setDword("simulateCamera", 1);
    key.setString("handshakeWord", "qwerty");
    CamSettings s;
    s.load();
    EXPECT_TRUE(s.enableCameraConnection);
    EXPECT_EQ(s.screenshotRefreshInterval, "never");
    EXPECT_EQ(s.postPassword, "plain-old");
    EXPECT_EQ(s.getUrl, "");
    EXPECT_TRUE(s.simulateCamera);
    EXPECT_EQ(s.handshakeWord, "qwerty");
    EXPECT_EQ(s.handshakePiece, kDefaultHandshakePiece);
}

// Every value TamselCam writes, with the exact spelling and type of its name, and nothing else.
TEST_F(CamSettingsTest, StoredNamesAndTypesAreExact) {
    const RegType D = RegType::Dword, S = RegType::String;
    const std::map<QString, RegType> expected = {
        {"enableCameraConnection", D},
        {"logErrorsAndWarningsToFile", D},
        {"screenshotRefreshInterval", S},
        {"method", S},
        {"getUrl", S},
        {"postUrl", S},
        {"postPassword", S},
        {"dropboxPrefix", S},
    };
    ASSERT_TRUE(CamSettings().save());
    std::map<QString, RegType> stored;
    const RegKey key = RegKey::open(kCamSettingsKey);
    for (const auto& [name, value] : key.values()) stored[name] = value.type;
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(key.string("postPassword"), QString());  // no password: empty
}

// The values an operator sets by hand are read by their names, as strings only.
TEST_F(CamSettingsTest, ReadOnlyTextsAreReadByName) {
    const struct {
        const char* name;
        QString CamSettings::*member;
    } texts[] = {{"cameraPort", &CamSettings::cameraPort},       {"cameraModel", &CamSettings::cameraModel},
                 {"handshakeWord", &CamSettings::handshakeWord}, {"handshakePiece", &CamSettings::handshakePiece},
                 {"announceWord", &CamSettings::announceWord},   {"announceSuffix", &CamSettings::announceSuffix}};
    for (const auto& t : texts) {
        QFile::remove(RegKey::open(kCamSettingsKey).filePath());
        RegKey::open(kCamSettingsKey).setString(t.name, "usb:001,004");
        CamSettings s;
        ASSERT_TRUE(s.load());
        EXPECT_EQ(s.*t.member, "usb:001,004") << t.name;
        CamSettings expected;
        expected.*t.member = "usb:001,004";
        EXPECT_EQ(s, expected) << t.name;  // no other member took it
        RegKey::open(kCamSettingsKey).setValue(t.name, RegValue::fromExpandString("x"));
        CamSettings again;
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again, CamSettings()) << t.name;
    }
}

TEST(CamLogTest, FileOnlyWhenSwitchedOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TamselCam.log");
    SetLogFilePath(path);
    DebugCapture debug;
    SetLogToFile(false);
    WriteLog("first");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(debug.contains("first\n"));
    SetLogToFile(true);
    WriteLog("second");
    WriteLog("third\n");  // not given a second line end
    WriteLog("Café");
    SetLogToFile(false);
    const QByteArray text = tamsel::test::readFile(path);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(": second\r"));
    EXPECT_TRUE(lines[1].endsWith(": third\r"));
    EXPECT_TRUE(lines[2].endsWith(": Caf\xE9\r"));
    EXPECT_EQ(lines[0].size(), QByteArray("yyyymmdd_hhmmss: second\r").size());
    // Debug lines carry the time with milliseconds.
    debug.clear();
    TraceDebug("traffic");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: traffic\\n$").match(debug.all()).hasMatch());
    SetLogFilePath(QString());
}

// One log call is one line, whatever line breaks the text (an iPad's status among them)
// carries: a closing line end is the line's own, other CR and LF are written as \r and \n.
TEST(CamLogTest, OneCallIsOneLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TamselCam.log");
    SetLogFilePath(path);
    DebugCapture debug;
    struct Case {
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        {"Status: ready\r\n20250101_000000: Shutdown", "Status: ready\\r\\n20250101_000000: Shutdown"},
        {"Status: two\nlines", "Status: two\\nlines"},
        {"Status: \rback", "Status: \\rback"},
        {"Status: closing line end\n", "Status: closing line end"},
        {"Status: closing CR LF\r\n", "Status: closing CR LF"},
        {"Status: \n\n", "Status: \\n"},
    };
    SetLogToFile(true);
    for (const Case& c : cases) WriteLog(c.text);
    SetLogToFile(false);
    const QByteArray text = tamsel::test::readFile(path);
    ASSERT_TRUE(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].mid(17), cases[i].written + (i + 1 < std::size(cases) ? "\r" : ""));
    }
    // The debug output gets the same lines.
    const QStringList debugLines = debug.lines();
    ASSERT_EQ(debugLines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(debugLines[int(i)].mid(17), QString::fromLatin1(cases[i].written) + "\n");
    // Traffic details too.
    debug.clear();
    TraceDebug(cases[0].text);
    ASSERT_EQ(debug.lines().size(), 1);
    EXPECT_EQ(debug.lines()[0].mid(14), QString::fromLatin1(cases[0].written) + "\n");
    SetLogFilePath(QString());
}

TEST(CamLogTest, DefaultFileIsInTheDocumentsFolder) {
    SetLogFilePath(QString());
    SetLogToFile(true);
    WriteLog("into documents");
    SetLogToFile(false);
    EXPECT_EQ(LogFilePath(), QDir(tamsel::documentsFolder()).filePath("TamselCam.log"));
    EXPECT_TRUE(tamsel::test::readFile(LogFilePath()).contains("into documents"));
    QFile::remove(LogFilePath());
    SetLogFilePath(QString());
}

TEST(CamCommandLineTest, Options) {
    auto c = parseCamCommandLine({"TamselCam"});
    EXPECT_FALSE(c.simulateCamera);
    EXPECT_TRUE(c.error.isEmpty());
    c = parseCamCommandLine({"TamselCam", "--simulate-camera"});
    EXPECT_TRUE(c.simulateCamera);
    c = parseCamCommandLine({"TamselCam", "--touch", "paymentCancelled"});
    EXPECT_TRUE(c.sendTouch);
    EXPECT_EQ(c.touchText, "paymentCancelled");
    EXPECT_FALSE(parseCamCommandLine({"TamselCam", "--touch"}).error.isEmpty());
    EXPECT_FALSE(parseCamCommandLine({"TamselCam", "--bogus"}).error.isEmpty());
}

}  // namespace
