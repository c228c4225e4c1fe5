// TamselEditor run as a process in its command-line QR mode: the PNG it writes is read back
// with zbarimg; exit codes, standard output and standard error.
#include "common/Cipher.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tamsel;

namespace {

struct ProcessRun {
    int exitCode = -1;
    QByteArray out, err;
};

ProcessRun runEditor(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the QR mode needs no display at all
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAMSEL_EDITOR_PROGRAM), args);
    ProcessRun r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class QrProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg missing";
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(QrProgram, AdminCodeWithOnlyThePathHoldsTheEmptyObject) {
    const QString png = path(QStringLiteral("admin.png"));
    const ProcessRun r = runEditor({QStringLiteral("-qr_path"), png});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QImage img(png);
    EXPECT_EQ(img.size(), QSize(500, 500));
    const QString text = tamsel::test::decodeQrWithZbar(png);
    ASSERT_TRUE(text.startsWith(QStringLiteral("https://app.tamsel.example?c="))) << text.toStdString();
    EXPECT_EQ(DecryptString(QUrl::fromPercentEncoding(text.mid(text.indexOf(QStringLiteral("?c=")) + 3).toUtf8())),
              QStringLiteral("{}"));
}

TEST_F(QrProgram, SecureCodeExpiresInADayAndHashesThePlaceholder) {
    // A folder with a blank in its name comes through whole.
    const QString png = path(QStringLiteral("my codes/secure code.png"));
    QDir().mkpath(QFileInfo(png).absolutePath());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const ProcessRun r =
        runEditor({QStringLiteral("-qr_cmd"), QStringLiteral("switchToStillsAndStart"), QStringLiteral("-qr_vendor_id"),
                   QStringLiteral("V9"), QStringLiteral("-qr_base_url"), QStringLiteral("https://s.example/x"),
                   QStringLiteral("-qr_path"), png});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    const QString text = tamsel::test::decodeQrWithZbar(png);
    ASSERT_TRUE(text.startsWith(QStringLiteral("https://s.example/x?auth="))) << text.toStdString();
    const QUrlQuery query(QUrl(text).query());
    const QString json = query.queryItemValue(QStringLiteral("j"), QUrl::FullyDecoded);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("auth")), Sha1Hex(json + QStringLiteral("<user_keyentry>")));
    ASSERT_TRUE(json.startsWith(QStringLiteral("{\"c1\":\"switchToStillsAndStart\",\"id\":\"V9\",\"expiry\":")))
        << json.toStdString();
    const qint64 expiry = json.section(QLatin1Char(':'), -1).chopped(1).toLongLong();
    EXPECT_GE(expiry, before + 86400);
    EXPECT_LE(expiry, QDateTime::currentSecsSinceEpoch() + 86400);
}

TEST_F(QrProgram, FailuresExitNonZeroWithTheReasonOnStandardError) {
    const QString missingFolder = path(QStringLiteral("no such folder/qr.png"));
    ProcessRun r = runEditor({QStringLiteral("-qr_path"), missingFolder});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(QStringLiteral("Error saving QR code as:\n") + missingFolder))
        << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(missingFolder));

    // A text too long for any QR symbol: nothing written, the reason told.
    const QString png = path(QStringLiteral("long.png"));
    r = runEditor({QStringLiteral("-qr_cmd"), QString(4000, QLatin1Char('x')), QStringLiteral("-qr_path"), png});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("too long")) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());  // no temporary left
}

TEST_F(QrProgram, LogoIsStretchedOverTheCodeAndAMissingLogoIsLeftOut) {
    // A logo with a small opaque red square in its middle and transparency around it.
    QImage logo(40, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.fillRect(QRect(18, 18, 4, 4), QColor(255, 0, 0));
    }
    const QString logoPath = path(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath));
    const QString png = path(QStringLiteral("with logo.png"));
    ProcessRun r = runEditor({QStringLiteral("-qr_sync_url"), QStringLiteral("http://10.0.0.2:8080"),
                              QStringLiteral("-qr_logo_path"), logoPath, QStringLiteral("-qr_path"), png});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QImage img(png);
    ASSERT_EQ(img.size(), QSize(500, 500));
    EXPECT_EQ(img.pixelColor(250, 250), QColor(255, 0, 0));  // logo pixel (18..21 of 40 -> 225..274)
    EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 255, 255));  // quiet zone untouched
    EXPECT_FALSE(tamsel::test::decodeQrWithZbar(png).isEmpty());

    const QString plain = path(QStringLiteral("no logo.png"));
    r = runEditor(
        {QStringLiteral("-qr_logo_path"), path(QStringLiteral("missing.png")), QStringLiteral("-qr_path"), plain});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("logo was left out")) << r.err.constData();
    EXPECT_FALSE(tamsel::test::decodeQrWithZbar(plain).isEmpty());
}

TEST(EditorProgram, OptionsWithoutAPathOpenTheWindowProgram) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAMSEL_EDITOR_PROGRAM), {QStringLiteral("-qr_vendor_id"), QStringLiteral("V")});
    ASSERT_TRUE(p.waitForStarted());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(p.processId());
    const bool window = tamsel::test::waitUntil(
        [&] { return QFileInfo(exe).symLinkTarget().endsWith(QStringLiteral("/TamselEditorWindow")); }, 10000);
    EXPECT_TRUE(window) << QFileInfo(exe).symLinkTarget().toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
}

// Scripts call the QR mode many times over: the program that answers it loads no Qt library
// (Qt's start-up, its Unicode data among it, would be most of each call's time).
TEST(EditorProgram, QrModeLoadsNoQtLibrary) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(TAMSEL_EDITOR_PROGRAM)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    ASSERT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().constData();
    const QByteArray dynamic = readelf.readAllStandardOutput();
    ASSERT_TRUE(dynamic.contains("libqrencode")) << dynamic.constData();
    EXPECT_FALSE(dynamic.contains("libQt6")) << dynamic.constData();
}
