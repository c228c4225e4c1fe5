// The three reports over a downloads tree of 100,000 booth files: 20 iPads, 30 days, session
// summaries (photo, GIF, video, with survey answers and QR strings), email and text requests
// (sent, failed, pending). Wall time and peak memory of each report with every processor this
// process may use, beside the anchor measured in the same run: the same report read on one
// thread. Also the time the sharing logs take to appear in the dialog's results box.
// Goal: each report under 2 s on 8 cores and under 5 s on 2 (taskset -c 0,1).
#include "bench/common/Median.h"
#include "bench/common/PeakMemory.h"
#include "hub/app/ReportDialogs.h"
#include "hub/reports/SharingLogsReport.h"
#include "hub/reports/StatsReport.h"
#include "hub/reports/SurveyReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace tamsel::hub;

namespace {

// The tree spreads files by number: iPad n % kIpads and day (n / kIpads) % kDays, so the 600
// folders hold about 166 files each (100000 / 600).
constexpr int kFiles = 100000;
constexpr int kIpads = 20;
constexpr int kDays = 30;

// Zero-pads to two digits, e.g. 7 gives "07". A longer number such as 123 stays whole, because
// rightJustified does not truncate here.
QByteArray two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// One booth file; n numbers it, kind: 0-5 photo, 6-8 GIF, 9 video, 10-15 email, 16-19 text.
QByteArray boothFile(int n, int ipad, const QDate& day, int kind) {
    const QByteArray date = day.toString("yyyy/MM/dd").toLatin1();
    // Hours run 10 to 21 from n % 12. For n = 25 the time is "11:25:55", since 25 % 12 = 1 and (25
    // * 7) % 60 = 175 % 60 = 55.
    const QByteArray time = two(10 + n % 12) + ":" + two(n % 60) + ":" + two((n * 7) % 60);
    // Each iPad gets its own name and an id written as upper-case hex, e.g. iPad 3 ends in "03".
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel_systems_photobooth name=\"Didav " +
                   QByteArray::number(ipad) + "\" id=\"" + QByteArray::number(0x5F2A00 + ipad, 16).toUpper() + "\">\n";
    // makeTree passes n % 20 as kind, so every 20 consecutive files hold 6 photo, 3 GIF and 1
    // video summaries, then 6 email and 4 text requests.
    if (kind < 10) {
        const char* tag = kind < 6 ? "photo_information" : kind < 9 ? "gif_information" : "video_information";
        x += QByteArray("  <") + tag + ">\n    <date>" + date + "</date>\n    <time>" + time + "</time>\n";
        x += "    <prints>1</prints>\n    <printerId></printerId>\n    <photos>\n";
        for (int p = 1; p <= 4; ++p)
            x += "      <photo md5=\"0123456789abcdef0123456789abcdef\">photo_" + QByteArray::number(n) + "_" +
                 QByteArray::number(p) + ".jpg</photo>\n";
        x +=
            "      <output md5=\"0123456789abcdef0123456789abcdef\">print_" + QByteArray::number(n) + ".jpg</output>\n";
        x += "    </photos>\n";
        // Only every third session carries survey answers and a QR string. That gives the survey
        // report and its includeQrStrings option something to read without every file being large.
        if (n % 3 == 0) {
            x += "    <survey_data><chkbox id=\"1\">" + QByteArray(n % 2 ? "true" : "false") +
                 "</chkbox><radio id=\"2\">Option " + QByteArray::number(n % 4) +
                 "</radio><text_input id=\"3\">Guest " + QByteArray::number(n) + "</text_input><Rating id=\"4\">" +
                 QByteArray::number(n % 5 + 1) + "</Rating></survey_data>\n";
            x += "    <qr_strings><qr_string index=\"1\">TICKET-" + QByteArray::number(n) +
                 "</qr_string></qr_strings>\n";
        }
        x += QByteArray("  </") + tag + ">\n";
    } else {
        x += "  <date>" + date + "</date>\n  <time>" + time + "</time>\n  <photobooth_summary>s" +
             QByteArray::number(n) + ".xml</photobooth_summary>\n";
        const bool email = kind < 16;
        x += email ? "  <email_info>\n    <subject>Your photos from the party</subject>\n"
                     "    <html_text>&lt;html&gt;&lt;body&gt;&lt;p&gt;Thanks for visiting our booth! Here are your "
                     "photos.&lt;/p&gt;&lt;img src=\"{image1}\"/&gt;&lt;/body&gt;&lt;/html&gt;</html_text>\n"
                     "    <to>guest" +
                         QByteArray::number(n) + "@example.com</to>\n    <cc>friend" + QByteArray::number(n) +
                         "@example.com</cc>\n"
                         "    <attachments><file index=\"1\" md5=\"0123456789abcdef0123456789abcdef\">photo_" +
                         QByteArray::number(n) + "_1.jpg</file></attachments>\n"
                   : "  <text_info>\n    <to>+1555" + QByteArray::number(1000000 + n) +
                         "</to>\n    <message>Your photo: {url}</message>\n    <type>SMS+image</type>\n"
                         "    <attachments><file>photo_" +
                         QByteArray::number(n) + "_1.jpg</file></attachments>\n";
        // The request's state comes from n % 4: 0 writes no send_status (pending), 3 writes an
        // error status, and 1 or 2 write "sent".
        if (n % 4 != 0)
            x += "    <send_status><status date=\"" + date + "\" time=\"" + time + "\">" +
                 QByteArray(n % 4 == 3 ? "error: timeout" : "sent") + "</status></send_status>\n";
        x += "    <user_data><chkbox index=\"1\">TRUE</chkbox><text_input index=\"2\">Guest " + QByteArray::number(n) +
             "</text_input></user_data>\n";
        x += email ? "  </email_info>\n" : "  </text_info>\n";
    }
    return x + "</tamsel_systems_photobooth>\n";
}

qint64 makeTree(const QString& root) {
    qint64 bytes = 0;
    // The first day is kDays - 1 days back, so the 30 day folders end with today.
    const QDate first = QDate::currentDate().addDays(-(kDays - 1));
    for (int n = 0; n < kFiles; ++n) {
        const int ipad = n % kIpads;
        const int day = (n / kIpads) % kDays;
        const QDate d = first.addDays(day);
        const QString folder = root + QStringLiteral("/Didav %1/%2").arg(ipad).arg(d.toString("yyyyMMdd"));
        // Files 0 to 599 meet each (iPad, day) pair exactly once, so each folder is created before
        // its first file. Later files reuse those folders.
        if (n < kIpads * kDays) QDir().mkpath(folder);
        const QByteArray data = boothFile(n, ipad, d, n % 20);
        QFile f(folder + QStringLiteral("/file%1.xml").arg(n));
        // A failed open or a short write stops the whole tree with -1, which main reports as an
        // error.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return -1;
        bytes += data.size();
    }
    return bytes;
}

// Processor time of the whole process (all threads, user and system), in ms.
double cpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds of user and system time are summed separately. For example, user 1
    // s 500000 us plus system 0 s 250000 us gives 1000 + 750 = 1750 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Figure {
    double ms;
    double mb;
    int length;
    double cpu;  // processor time, ms
};

// main passes threads 0 for the figure labelled with all processors and 1 for the one-thread
// anchor. The same job factory serves both.
Figure measure(const QString& root, int threads, const std::function<std::unique_ptr<ReportJob>()>& make) {
    ScanOptions o;
    o.folder = root;
    o.threads = threads;
    ScanCounters counters;
    std::atomic<bool> stop{false};
    std::unique_ptr<ReportJob> job = make();
    // The peak reset, the processor time and the clock all start after make(), so the figures
    // cover run() alone and not the job's construction.
    tamsel::bench::resetPeakMemory();
    const double cpu = cpuMs();
    QElapsedTimer t;
    t.start();
    const QString text = job->run(o, counters, stop);
    // The length is counted in QChars. main doubles it to get bytes of text.
    return {t.nsecsElapsed() / 1e6, tamsel::bench::peakMemoryMb(), int(text.size()), cpuMs() - cpu};
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the dialog be shown without a display, unless the caller has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which is raised to 1 run. Without an argument, 3
    // runs are made.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("downloads"));
    QElapsedTimer made;
    made.start();
    const qint64 bytes = makeTree(root);
    // A negative size means makeTree could not write a file.
    if (bytes < 0) {
        std::fprintf(stderr, "bench_hub_reports: cannot write the tree under %s\n", qPrintable(root));
        return 1;
    }
    const int cores = availableProcessors();
    std::printf("tree: %d files (%.0f MB) over %d days and %d iPads, made in %.1f s; %d processors\n", kFiles,
                bytes / 1048576.0, kDays, kIpads, made.elapsed() / 1000.0, cores);

    struct Report {
        const char* name;
        std::function<std::unique_ptr<ReportJob>()> make;
    } reports[] = {
        {"sharing logs", [] { return std::make_unique<SharingLogsReport>(); }},
        {"statistics", [] { return std::make_unique<StatsReport>(); }},
        {"survey results",
         [] {
             auto s = std::make_unique<SurveyReport>();
             s->includeQrStrings = true;
             return s;
         }},
    };
    // This unmeasured run reads every file once, so the first measured run does not pay for disk
    // reads the later ones skip.
    measure(root, 0, reports[0].make);  // the tree in the page cache
    {
        // The parts of a scan: the walk alone (one thread), then the walk and every file read
        // and parsed without a report.
        ScanOptions o;
        o.folder = root;
        ScanCounters counters;
        std::atomic<bool> stop{false};
        QElapsedTimer t;
        t.start();
        double walked = 0;
        const double cpu = cpuMs();
        // walked keeps the time of the walk callback's latest call. The file callback does
        // nothing, so the total time is reading and parsing with no report work.
        scanReportFolder(
            o, counters, stop, [&](size_t) { walked = t.nsecsElapsed() / 1e6; },
            [](size_t, const ReportFile&, const ReportFileKind&) {});
        std::printf("scan without a report: walk %.0f ms, walk and read %.0f ms (%.0f ms of processor time)\n", walked,
                    t.nsecsElapsed() / 1e6, cpuMs() - cpu);
    }
    for (const Report& r : reports) {
        std::vector<Figure> parallel, serial;
        // Parallel and serial runs alternate, so any drift in cache or machine load affects both
        // series alike.
        for (int i = 0; i < runs; ++i) {
            parallel.push_back(measure(root, 0, r.make));
            serial.push_back(measure(root, 1, r.make));
        }
        // The median is chosen by ms, and the whole Figure of that run is kept, so its processor
        // time and peak belong to the same run.
        const Figure p = tamsel::bench::median(parallel, &Figure::ms), s = tamsel::bench::median(serial, &Figure::ms);
        // Text size is length * 2 bytes. For example, 5,242,880 characters print as 10.0 MB.
        std::printf(
            "%-15s %d processors: %6.0f ms (%6.0f ms of processor time), peak %4.0f MB, %5.1f MB of text  | "
            "anchor, one thread: %6.0f ms (%6.0f ms of processor time), peak %4.0f MB  | goal: under 2000 ms "
            "on 8, under 5000 ms on 2\n",
            r.name, cores, p.ms, p.cpu, p.mb, p.length * 2 / 1048576.0, s.ms, s.cpu, s.mb);
    }

    // What the operator waits for on top: the sharing logs put into the results box.
    CSharingLogsDialog dlg;
    ScanOptions o;
    o.folder = root;
    ScanCounters counters;
    std::atomic<bool> stop{false};
    // The report is built before the timer starts, so the figure covers only filling the box and
    // showing the dialog.
    const QString text = SharingLogsReport().run(o, counters, stop);
    QElapsedTimer shown;
    shown.start();
    QString plain = text;
    // Carriage returns are dropped first. The line count is the number of '\n' plus one for the
    // last line.
    plain.remove(QLatin1Char('\r'));
    dlg.resultsBox->setPlainText(plain);
    dlg.resize(900, 600);
    dlg.show();
    // Processing events lets the show, layout and first paint happen before the elapsed time is
    // read.
    QApplication::processEvents();
    std::printf("sharing logs shown in the results box: %.0f ms (%d lines)\n", shown.nsecsElapsed() / 1e6,
                int(plain.count(QLatin1Char('\n')) + 1));
    return 0;
}
