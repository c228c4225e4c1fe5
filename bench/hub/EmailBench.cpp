// 1,000 queued email requests, each with two 5 MB photos inline, sent by the hub's sending
// thread to a local SMTP server (STARTTLS, AUTH; a sink that reads each message in large pieces
// and drops it, bench/hub/smtp_sink.py). Prints requests per second and the peak memory after
// the first 100 requests and after all, beside the anchor measured in the same run: the same
// message, composed once beforehand, sent 1,000 times by `curl --mail-rcpt --upload-file`.
// Usage: bench_hub_email [requests]
#include "bench/common/PeakMemory.h"
#include "common/Cipher.h"
#include "hub/email/EmailSender.h"
#include "hub/email/MimeEmail.h"
#include "hub/sharing/RequestStatus.h"
#include "hub/sharing/SendingThread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace tamsel;
using namespace tamsel::hub;
using Clock = std::chrono::steady_clock;

namespace {

// 5 MiB, that is 5,242,880 bytes.
constexpr qint64 kPhotoBytes = 5 * 1024 * 1024;

// A photo of about 5 MB: noise compresses badly, as a camera's detail does.
QByteArray photoOfFiveMegabytes(quint32 seed) {
    QRandomGenerator rng(seed);
    // Starts at 1400x1050 and widens by 60 pixels, keeping a 4:3 shape, until the JPEG reaches
    // kPhotoBytes. Each try draws fresh noise from the same generator, so a seed always gives the
    // same photo.
    for (int side = 1400;; side += 60) {
        QImage img(side, side * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            // Format_RGB32 needs the top byte set to 0xff, so each random pixel has it forced to
            // that.
            for (int x = 0; x < img.width(); ++x) line[x] = rng.generate() | 0xff000000u;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG", 92);
        if (jpeg.size() >= kPhotoBytes) return jpeg;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least 1 request, 1000 by default.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString folder = dir.path();

    QProcess sink;
    sink.start("/usr/bin/python3", {QStringLiteral(TAMSEL_SOURCE_DIR "/bench/hub/smtp_sink.py"), folder});
    QByteArray ready;
    while (!ready.contains('\n') && sink.waitForReadyRead(20000)) ready += sink.readAllStandardOutput();
    // The port is the second space-separated word of the sink's first output line; for example
    // "word 2525" gives 2525. If no line arrives within the 20 s waits, or the word is missing,
    // this gives 0 and the run stops.
    const int port = ready.trimmed().split(' ').value(1).toInt();
    if (!port) {
        std::fprintf(stderr, "the SMTP sink did not start: %s\n", sink.readAllStandardError().constData());
        return 1;
    }

    // The requests: one folder, two photos, every request showing both inline.
    const QString requests = folder + "/requests";
    QDir().mkpath(requests);
    QStringList md5;
    // Seeds 1 and 2 give two different photos. Their MD5s go into every request's attachment list.
    for (int i = 1; i <= 2; ++i) {
        const QByteArray photo = photoOfFiveMegabytes(quint32(i));
        QFile f(requests + QString("/IMG_%1.jpg").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(photo);
        f.close();
        md5 << Md5HexOfBuffer(photo);
    }
    for (int i = 0; i < count; ++i) {
        // Names are zero-padded to five digits, for example email_00007.xml for i = 7.
        QFile f(requests + QString("/email_%1.xml").arg(i, 5, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        f.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tamsel_systems_photobooth><email_info>"
                        "<subject>Your photos</subject><to>guest%1@example.com</to>"
                        "<html_text>&lt;p&gt;Thanks!&lt;/p&gt;&lt;img src=\"{image1}\"&gt;&lt;img src=\"{image2}\"&gt;"
                        "</html_text><attachments><file index=\"1\" md5=\"%2\">IMG_1.jpg</file>"
                        "<file index=\"2\" md5=\"%3\">IMG_2.jpg</file></attachments></email_info>"
                        "</tamsel_systems_photobooth>\n")
                    .arg(i)
                    .arg(md5[0], md5[1])
                    .toUtf8());
    }

    // The hub: the sending thread's rounds, driven here with a clock that makes every request due.
    MailServiceSettings service;
    // cert.pem in the folder given to the sink is the CA file for the hub here and for curl below.
    service.transport.caFile = folder + "/cert.pem";
    EmailSender::Hooks eh;
    eh.ledger = std::make_shared<UnsavedStatusLedger>(folder + "/ledger.json");
    int errors = 0;
    // Any log line not starting with "Sent email" counts as an error. Only the first four are
    // printed, since errors has already been incremented when it is checked.
    eh.log = [&](const QString& t) {
        if (!t.startsWith("Sent email")) {
            ++errors;
            if (errors < 5) std::fprintf(stderr, "%s\n", qPrintable(t));
        }
    };
    auto sender = std::make_shared<EmailSender>(eh, service);
    // The config takes the password in encrypted form; the last argument is set to true.
    sender->setConfig(EmailConfig{"127.0.0.1", port, "bench", EncryptString("pw"), "booth@example.com", true});
    qint64 now = 1000000;
    int sent = 0;
    double rssAt100 = 0;
    SendingThread::Hooks sh;
    sh.now = [&] { return now; };
    sh.expandFolder = [](const QString& f) { return f; };
    // Records the peak at the 100th send, or at the last one when count is under 100; for example,
    // count = 50 records at the 50th.
    sh.sent = [&](RequestKind) {
        if (++sent == std::min(100, count)) rssAt100 = tamsel::bench::peakMemoryMb();
    };
    SendingThread thread(sh, sender);
    SendingConfig config;
    config.sendEmails = true;
    config.emailFolder = requests;
    thread.setConfig(config);
    thread.setSendingActive(true);
    thread.RunRound();  // first sight
    // The round after the first sees a clock 3 later. That single round is the timed one, and the
    // exit status needs every request sent in it.
    now += 3;
    tamsel::bench::resetPeakMemory();  // the photos made for the run stay out of it
    // Taken right after the reset. This is the resident memory before sending starts.
    const double atRest = tamsel::bench::residentMemoryMb();
    const auto t0 = Clock::now();
    thread.RunRound();
    const double hubSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The peak over the whole timed round, compared later with the figure at request 100.
    const double rssAtEnd = tamsel::bench::peakMemoryMb();

    // The anchor: the same message composed once, sent by curl, one process per message.
    MimeEmail mail;
    mail.setSubject("Your photos");
    mail.setFrom("booth@example.com");
    mail.addTo("guest@example.com");
    // addRelatedFile returns a content id, which the HTML body refers to as cid:<id> to show each
    // photo inline.
    const QString c1 = mail.addRelatedFile(requests + "/IMG_1.jpg");
    const QString c2 = mail.addRelatedFile(requests + "/IMG_2.jpg");
    mail.setHtmlBody("<p>Thanks!</p><img src=\"cid:" + c1 + "\"><img src=\"cid:" + c2 + "\">");
    const QString prebuilt = folder + "/prebuilt.eml";
    QString error;
    // Without the pre-built message there is no anchor to measure, so the run stops.
    if (!mail.writeMime(prebuilt, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // curl runs under time(1), which reports its peak memory.
    const QStringList curlArgs = {"-f",
                                  "%M",
                                  "curl",
                                  "-sS",
                                  "--url",
                                  QString("smtp://127.0.0.1:%1").arg(port),
                                  "--ssl-reqd",
                                  "--cacert",
                                  folder + "/cert.pem",
                                  "--mail-from",
                                  "booth@example.com",
                                  "--mail-rcpt",
                                  "guest@example.com",
                                  "--user",
                                  "bench:pw",
                                  "--upload-file",
                                  prebuilt};
    // curlPeakMb keeps the largest peak of any single curl process, not a sum.
    int curlFailures = 0;
    double curlPeakMb = 0;
    const auto t1 = Clock::now();
    for (int i = 0; i < count; ++i) {
        QProcess curl;
        curl.start("/usr/bin/time", curlArgs);
        // Waits at most 120 s per curl. A timeout or a non-zero exit counts as a failure, but the
        // loop goes on.
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) ++curlFailures;
        // time(1)'s %M is the peak resident size in kilobytes and is the last line it writes to
        // standard error, after anything curl printed. Dividing by 1024 gives MB.
        const QList<QByteArray> lines = curl.readAllStandardError().trimmed().split('\n');
        curlPeakMb = std::max(curlPeakMb, lines.last().toDouble() / 1024.0);
    }
    const double curlSeconds = std::chrono::duration<double>(Clock::now() - t1).count();

    // Requests sent per second of the timed round.
    const double hubRate = sent / hubSeconds;
    // Only successful curls count; for example, 1000 with none failed in 50 s gives 20 per second.
    const double curlRate = (count - curlFailures) / curlSeconds;
    std::printf("email: %d requests of %.1f MB (two inline photos), %d sent, %d errors\n", count,
                double(QFileInfo(prebuilt).size()) / 1e6, sent, errors);
    std::printf(
        "  hub sending thread: %.2f requests/s (%.1f s); peak memory while sending %.1f MB after %d, "
        "%.1f MB after %d (%.1f MB before sending, with the photos made for the run)\n",
        hubRate, hubSeconds, rssAt100, std::min(100, count), rssAtEnd, count, atRest);
    std::printf(
        "  anchor curl --upload-file of the pre-built message: %.2f requests/s (%.1f s), %d failed; "
        "peak memory of a curl %.1f MB\n",
        curlRate, curlSeconds, curlFailures, curlPeakMb);
    // Above 1 means the hub sent faster than curl. Growth is the peak at the end minus the peak at
    // request 100.
    std::printf("  ratio %.2f (goal >= 0.80); memory growth %.1f MB from request %d to %d (goal: flat)\n",
                hubRate / curlRate, rssAtEnd - rssAt100, std::min(100, count), count);
    // Closing the sink's input lets it end; it gets 3 s before the program exits.
    sink.closeWriteChannel();
    sink.waitForFinished(3000);
    // Exits 0 only if every request was sent and no error line was logged.
    return sent == count && errors == 0 ? 0 : 1;
}
