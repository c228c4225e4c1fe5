// TamselCam's log file and its command line.
#include "cam/app/CamApp.h"
#include "cam/log/CamLog.h"
#include "platform/Paths.h"
#include "tests/cam/CamTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tamsel;
using namespace tamsel::cam;
using namespace tamsel::cam::test;

namespace {

// When off, WriteLog reaches only the debug output and no file is made. When on, each call appends
// one line: a 15-character time, ': ', the text and CR LF. A closing line end in the text is not
// doubled, and é is written as the single Latin-1 byte E9.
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
    // Split on LF, each line keeps its CR and the piece after the last LF is empty, hence four
    // pieces for three lines.
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(": second\r"));
    EXPECT_TRUE(lines[1].endsWith(": third\r"));
    EXPECT_TRUE(lines[2].endsWith(": Caf\xE9\r"));
    EXPECT_EQ(lines[0].size(), QByteArray("yyyymmdd_hhmmss: second\r").size());
    // Debug lines carry the time with milliseconds.
    debug.clear();
    // TraceDebug writes to the debug output alone, prefixed with the time of day in milliseconds.
    TraceDebug("traffic");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: traffic\\n$").match(debug.all()).hasMatch());
    // An empty path restores the default file, so later tests do not write into this temporary
    // folder, which is deleted as the test ends.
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
    // A CR or LF inside the text becomes the two characters \r or \n. One closing LF or CR LF is
    // dropped; of two closing LFs only the last is dropped, so the other is escaped.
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
    // Chopping the final CR LF and splitting on LF leaves every line but the last ending in CR.
    // mid(17) skips the 15-character time and ': '.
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
    // The trace prefix, hh:mm:ss.zzz and ': ', is 14 characters, and the text is escaped the same
    // way.
    EXPECT_EQ(debug.lines()[0].mid(14), QString::fromLatin1(cases[0].written) + "\n");
    SetLogFilePath(QString());
}

// With no path set, the first write goes to TamselCam.log in the documents folder. The file is
// removed afterwards because it lies outside any temporary folder.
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

// With no options the defaults stay and error is empty. --touch needs a text after it, and an
// unknown option fills error.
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
