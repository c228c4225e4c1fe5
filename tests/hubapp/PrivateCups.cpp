/*
 * Runs a private cupsd for the tests out of the test home, with a shell backend that turns each
 * job into a PDF plus an arguments file in a jobs folder, and reads those files back as CupsJob
 * records. instance() starts the server on first use and hands out the same object, and a global
 * test environment stops it after the last test. start() lays out the configuration, links the
 * system's CUPS helper programs, launches cupsd and polls until lpstat answers. addPrinter() then
 * writes a PPD from a PaperSpec and registers a queue through lpadmin. pdftoppm and pdfinfo turn
 * the captured PDFs back into pixels and page counts.
 */
#include "tests/hubapp/PrivateCups.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>

namespace tamsel::test {

namespace {

// The backend: keeps each job as job-<id>.pdf with job-<id>.args (id, user, title, copies,
// options, queue, one a line). Its device address is "tamselfile:<folder>".
const char kBackend[] = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'file tamselfile "Unknown" "Test file"'; exit 0; fi
dir="${DEVICE_URI#tamselfile:}"
n="$dir/job-$1"
printf '%s\n' "$1" "$2" "$3" "$4" "$5" "$PRINTER" > "$n.args"
if [ -n "$6" ]; then cat "$6" > "$n.tmp"; else cat > "$n.tmp"; fi
mv "$n.tmp" "$n.pdf"
exit 0
)";

// The PPD offers the spec's own size and Letter, with the spec's size as the default. Sizes and
// areas are in points, and the imageable area follows the PPD order left, bottom, right, top. For
// example, 288x432 pt paper with 18 pt margins gives the area "18 18 270 414".
QString ppdFor(const PaperSpec& p) {
    const QString size = QStringLiteral("%1 %2").arg(p.widthPt).arg(p.heightPt);
    const QString area = QStringLiteral("%1 %2 %3 %4")
                             .arg(p.marginsPt.left())
                             .arg(p.marginsPt.bottom())
                             .arg(p.widthPt - p.marginsPt.right())
                             .arg(p.heightPt - p.marginsPt.top());
    QString ppd = QStringLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TPHOTO.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Photo)\"\n"
        "*ModelName: \"Test Photo\"\n*ShortNickName: \"Test Photo\"\n*NickName: \"Test Photo\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
        "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
        "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n");
    // PageSize and PageRegion get the same choices so that either keyword selects the paper.
    for (const char* ui : {"PageSize", "PageRegion"}) {
        ppd +=
            QStringLiteral("*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n*Default%1: %2\n").arg(ui, p.key);
        ppd += QStringLiteral("*%1 %2/%3: \"<</PageSize[%4]/ImagingBBox null>>setpagedevice\"\n")
                   .arg(ui, p.key, p.name, size);
        ppd += QStringLiteral("*%1 Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n").arg(ui);
        ppd += QStringLiteral("*CloseUI: *%1\n").arg(ui);
    }
    ppd += QStringLiteral("*DefaultImageableArea: %1\n*ImageableArea %1/%2: \"%3\"\n").arg(p.key, p.name, area);
    ppd += QStringLiteral("*ImageableArea Letter/Letter: \"18 36 594 756\"\n");
    ppd += QStringLiteral("*DefaultPaperDimension: %1\n*PaperDimension %1/%2: \"%3\"\n").arg(p.key, p.name, size);
    ppd += QStringLiteral("*PaperDimension Letter/Letter: \"612 792\"\n");
    // Only one resolution is offered, so jobs are always described at p.dpi.
    ppd += QStringLiteral(
               "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
               "*DefaultResolution: %1dpi\n*Resolution %1dpi/%1 DPI: \"<</HWResolution[%1 %1]>>setpagedevice\"\n"
               "*CloseUI: *Resolution\n")
               .arg(p.dpi);
    return ppd;
}

// Registered at static initialisation; gtest takes ownership of the environment and runs TearDown
// once, after every test has finished.
class StopCupsAtEnd : public ::testing::Environment {
public:
    void TearDown() override { PrivateCups::instance().stop(); }
};
[[maybe_unused]] ::testing::Environment* const stopCupsAtEnd = ::testing::AddGlobalTestEnvironment(new StopCupsAtEnd);

}  // namespace

// A failed start leaves error_ non-empty, so later calls do not retry and callers must check
// running() or error(). After stop(), running_ is false and error_ is still empty, so the next
// call starts the server again.
PrivateCups& PrivateCups::instance() {
    static PrivateCups cups;
    if (!cups.running_ && cups.error_.isEmpty()) cups.start();
    return cups;
}

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups() { stop(); }

// CUPS_SERVER must already name a socket path inside the test home, so the client tools and the
// hub under test reach only this server.
bool PrivateCups::start() {
    socket_ = qEnvironmentVariable("CUPS_SERVER");
    if (!socket_.startsWith(testHome())) {
        error_ = QStringLiteral("CUPS_SERVER does not point into the test home: ") + socket_;
        return false;
    }
    dir_ = testHome() + QStringLiteral("/cups");
    out_ = dir_ + QStringLiteral("/jobs");
    QDir d;
    for (const char* sub : {"root", "spool", "cache", "state", "log", "bin/backend", "jobs", "ppd"})
        d.mkpath(dir_ + QLatin1Char('/') + QLatin1String(sub));
    // In Qt's permission flags 0x7777 sets read, write and execute for every class, so the backend
    // can write jobs whatever user cupsd runs it as.
    QFile::setPermissions(out_, QFileDevice::Permissions(0x7777));
    // ServerBin points under dir_, so the stock CGI, daemon, filter, monitor, notifier and driver
    // programs are linked in beside the custom backend.
    for (const char* link : {"cgi-bin", "daemon", "filter", "monitor", "notifier", "driver"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(link),
                    dir_ + QStringLiteral("/bin/") + QLatin1String(link));
    const QString backend = dir_ + QStringLiteral("/bin/backend/tamselfile");
    writeFile(backend, kBackend);
    // Owner-only: cupsd runs such a backend as the owner, who may write the jobs folder.
    QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Listens only on the socket, with browsing, the web interface and authentication off, and
    // every location open, so lpadmin needs no credentials.
    writeFile(dir_ + QStringLiteral("/root/cupsd.conf"),
              QStringLiteral("Listen %1\nBrowsing No\nLogLevel warn\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket_)
                  .toUtf8());
    // FileDevice Yes lets cupsd accept file-style device URIs such as the tamselfile one.
    writeFile(dir_ + QStringLiteral("/root/cups-files.conf"),
              QStringLiteral("ServerRoot %1/root\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                             "ServerBin %1/bin\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n")
                  .arg(dir_)
                  .toUtf8());
    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the test program, whatever way that ends.
    cupsd_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_->start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), dir_ + QStringLiteral("/root/cupsd.conf"),
                   QStringLiteral("-s"), dir_ + QStringLiteral("/root/cups-files.conf")});
    if (!cupsd_->waitForStarted(10000)) {
        error_ = QStringLiteral("cupsd did not start: ") + cupsd_->errorString();
        return false;
    }
    // Polls every 20 ms for up to 20 s. It gives up at once if cupsd has exited, reporting its
    // error log, and counts the server as ready only when the socket exists and lpstat -r exits
    // with 0.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (cupsd_->state() != QProcess::Running) {
            error_ =
                QStringLiteral("cupsd ended: ") + QString::fromUtf8(readFile(dir_ + QStringLiteral("/log/error_log")));
            return false;
        }
        if (QFileInfo::exists(socket_)) {
            QProcess p;
            p.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket_, QStringLiteral("-r")});
            if (p.waitForFinished(5000) && p.exitCode() == 0) {
                running_ = true;
                return true;
            }
        }
        QThread::msleep(20);
    }
    error_ = QStringLiteral("cupsd did not answer on ") + socket_;
    return false;
}

// Can be called more than once. It asks cupsd to terminate and kills it if it has not ended within
// 5 s.
void PrivateCups::stop() {
    running_ = false;
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning) {
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(5000)) {
            cupsd_->kill();
            cupsd_->waitForFinished(5000);
        }
    }
    cupsd_.reset();
}

// The first element is the program to run, and "-h socket" is inserted right after it. Output is
// merged from both channels, and on failure error_ holds the command line with that output.
bool PrivateCups::admin(const QStringList& arguments, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(arguments.first(), QStringList{QStringLiteral("-h"), socket_} + arguments.mid(1));
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString text = QString::fromUtf8(p.readAll());
    if (output) *output = text;
    if (!ok) error_ = arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") + text;
    return ok;
}

// -E enables the queue and makes it accept jobs. The device URI sends the backend's files to out_,
// and the default is set only once the queue exists.
bool PrivateCups::addPrinter(const QString& name, const PaperSpec& paper, bool makeDefault) {
    if (!running_) return false;
    const QString ppd = dir_ + QStringLiteral("/ppd/") + name + QStringLiteral(".ppd");
    writeFile(ppd, ppdFor(paper).toLatin1());
    if (!admin({QStringLiteral("lpadmin"), QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("tamselfile:") + out_, QStringLiteral("-P"), ppd}))
        return false;
    return !makeDefault || admin({QStringLiteral("lpadmin"), QStringLiteral("-d"), name});
}

bool PrivateCups::removePrinter(const QString& name) {
    return admin({QStringLiteral("lpadmin"), QStringLiteral("-x"), name});
}

bool PrivateCups::setAccepting(const QString& name, bool accept) {
    return admin({accept ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"), name});
}

// A PDF appears only when the backend renames its finished temporary file, so a job still being
// written is not listed. A job whose args file has fewer than six lines is skipped.
QList<CupsJob> PrivateCups::jobs() const {
    QList<CupsJob> list;
    const QFileInfoList pdfs = QDir(out_).entryInfoList({QStringLiteral("job-*.pdf")}, QDir::Files);
    for (const QFileInfo& fi : pdfs) {
        const QStringList lines =
            QString::fromUtf8(readFile(out_ + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".args")))
                .split(QLatin1Char('\n'));
        if (lines.size() < 6) continue;
        CupsJob j;
        j.id = lines[0].toInt();
        j.user = lines[1];
        j.title = lines[2];
        j.copies = lines[3].toInt();
        j.options = lines[4];
        j.printer = lines[5];
        j.pdfPath = fi.filePath();
        list << j;
    }
    // Sorted by numeric id because the directory order would compare names as text, putting job-10
    // before job-2.
    std::sort(list.begin(), list.end(), [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
    return list;
}

// Returns whatever exists when the time runs out, so callers must compare the size themselves.
QList<CupsJob> PrivateCups::waitForJobs(int count, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    QList<CupsJob> list = jobs();
    while (list.size() < count && t.elapsed() < timeoutMs) {
        QThread::msleep(20);
        list = jobs();
    }
    return list;
}

// Matches job-* so the PDF, the args file and any leftover temporary file all go.
void PrivateCups::clearJobs() {
    for (const QFileInfo& fi : QDir(out_).entryInfoList({QStringLiteral("job-*")}, QDir::Files))
        QFile::remove(fi.filePath());
}

// The PNG is written next to the PDF, and -singlefile keeps pdftoppm from adding a page number to
// the prefix. At 300 dpi a 4x6 in page comes out as 1200x1800 pixels, and a failed or timed-out
// run gives a null image.
QImage renderPdfPage(const QString& pdfPath, int dpi, int page) {
    const QString prefix = pdfPath + QStringLiteral("-page%1").arg(page);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdfPath, prefix});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

// Returns -1 if pdfinfo does not finish within 30 s or prints no "Pages:" line.
int pdfPageCount(const QString& pdfPath) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdfPath});
    if (!p.waitForFinished(30000)) return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace tamsel::test
