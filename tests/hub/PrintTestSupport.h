// Shared pieces of the printing tests: session summaries as the booth writes them, print
// images, a print device that records what it is given, and a print thread on a test clock.
#pragma once

#include "common/Cipher.h"
#include "hub/print/HubPrinters.h"
#include "hub/print/PrintDevice.h"
#include "hub/print/PrintThread.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tamsel::hub::printtest {

// A session summary; each optional part is left out when empty (nullopt).
struct Summary {
    QString root = QStringLiteral("tamsel_systems_photobooth");
    bool info = true;
    std::optional<QString> date = QStringLiteral("2024/05/01");
    std::optional<QString> prints = QStringLiteral("1");
    std::optional<QString> doubleStrip;
    std::optional<QString> printerId;
    bool photos = true;
    bool output = true;
    QString outputPath = QStringLiteral("prints/print.png");
    std::optional<QString> md5;  // nothing: the image's digest
    QStringList statuses;
};

inline QByteArray summaryXml(const Summary& s) {
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1>\n").arg(s.root);
    if (s.info) {
        x += QStringLiteral("  <photo_information>\n");
        if (s.date) x += QStringLiteral("    <date>%1</date>\n").arg(*s.date);
        if (s.prints) x += QStringLiteral("    <prints>%1</prints>\n").arg(*s.prints);
        if (s.doubleStrip) x += QStringLiteral("    <printAsDoubleStrip>%1</printAsDoubleStrip>\n").arg(*s.doubleStrip);
        if (s.printerId) x += QStringLiteral("    <printerId>%1</printerId>\n").arg(*s.printerId);
        if (s.photos) {
            x += QStringLiteral("    <photos>\n");
            if (s.output) {
                x += QStringLiteral("      <output md5=\"%1\">%2")
                         .arg(s.md5.value_or(QString()), s.outputPath.toHtmlEscaped());
                for (const QString& st : s.statuses)
                    x += QStringLiteral("<status date=\"2024/05/01\" time=\"10:00:00\">%1</status>").arg(st);
                x += QStringLiteral("</output>\n");
            }
            x += QStringLiteral("    </photos>\n");
        }
        x += QStringLiteral("  </photo_information>\n");
    }
    x += QStringLiteral("</%1>\n").arg(s.root);
    return x.toUtf8();
}

// An image of solid colour bands, left to right.
inline QImage bands(int w, int h, const QList<std::pair<int, QColor>>& widths) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    int x = 0;
    for (const auto& [bw, c] : widths) {
        p.fillRect(x, 0, bw, h, c);
        x += bw;
    }
    return img;
}

inline QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// True when the pixel is within tolerance of the colour in each channel.
inline bool near(QRgb px, QColor c, int tolerance = 40) {
    return std::abs(qRed(px) - c.red()) <= tolerance && std::abs(qGreen(px) - c.green()) <= tolerance &&
           std::abs(qBlue(px) - c.blue()) <= tolerance;
}

// Writes the summary folder/name and its image (the summary's output); returns its path.
inline QString writeSession(const QString& folder, const QString& name, Summary s, const QImage& image,
                            const char* format = "PNG") {
    const QString path = folder + QLatin1Char('/') + name;
    const QString imagePath = QFileInfo(path).absolutePath() + QLatin1Char('/') +
                              QString(s.outputPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An output that leaves the folder names no image of the test.
    const bool inside = !s.outputPath.contains(QLatin1String("..")) && !s.outputPath.startsWith(QLatin1Char('/'));
    if (inside) QDir().mkpath(QFileInfo(imagePath).absolutePath());
    if (inside && !image.isNull()) image.save(imagePath, format, 95);
    if (!s.md5 && inside && !image.isNull()) s.md5 = Md5HexOfFile(imagePath);
    tamsel::test::writeFile(path, summaryXml(s));
    return path;
}

// A print device that keeps what it is asked to print.
class RecordingDevice : public PrintDevice {
public:
    struct Document {
        PrinterSetup setup;
        QString title;
        int pages = 0;
        int copies = 0;
        QImage page;
    };
    PageMetrics metrics{1200, 1800, 1200, 1800};
    bool driverCopies = true;
    bool openFails = false;
    int refuseFrom = -1;  // documents from this index on are refused
    std::function<void()> onPrint;
    QList<Document> documents;
    QStringList opened;

    std::optional<PrinterTarget> open(const PrinterSetup& setup, QString*) override {
        opened << setup.printerName;
        if (openFails) return std::nullopt;
        PrinterTarget t;
        t.setup = setup;
        t.metrics = metrics;
        t.resolution = 300;
        t.driverCopies = driverCopies;
        return t;
    }
    bool printDocument(const PrinterTarget& target, const QString& title, const QImage& page, int pages, int copies,
                       QString* error) override {
        if (onPrint) onPrint();
        if (refuseFrom >= 0 && documents.size() >= refuseFrom) {
            *error = QStringLiteral("Destination \"%1\" is not accepting jobs.").arg(target.setup.printerName);
            return false;
        }
        documents << Document{target.setup, title, pages, copies, page};
        return true;
    }
};

inline PrinterSetup setupNamed(const QString& name) {
    PrinterSetup s;
    s.printerName = name;
    s.pageSizeKey = QStringLiteral("w288h432");
    s.pageSizeName = QStringLiteral("4x6");
    s.pageSizePoints = QSizeF(288, 432);
    return s;
}

// A print thread on a test clock: pause() moves the clock on and runs onPause.
struct ThreadRig {
    qint64 clock = QDateTime(QDate(2024, 5, 2), QTime(12, 0)).toSecsSinceEpoch();
    qint64 pausedMs = 0;
    std::atomic<bool> run{true};
    std::atomic<int> quota{100};
    std::atomic<int> printedTotal{0};
    std::mutex mutex;  // log and queue, when the thread runs
    QStringList log;
    QStringList queue;
    std::atomic<bool> running{false};
    std::function<void()> onPause;
    std::shared_ptr<CHubPrinters> printers = std::make_shared<CHubPrinters>(QStringLiteral("PrintTest\\100"));
    std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
    std::unique_ptr<PrintThread> thread;
    PrintConfig config;

    // realClock: the thread's own clock and sleep (for the thread's loop); else the test clock.
    // printDevice: where jobs go instead of the recording device.
    explicit ThreadRig(bool realClock = false, std::shared_ptr<PrintDevice> printDevice = nullptr) {
        printers->systemDefault = [] { return std::optional<PrinterSetup>(setupNamed(QStringLiteral("Default"))); };
        PrintThread::Hooks h;
        h.runWorkers = [this] { return run.load(); };
        h.log = [this](const QString& t) {
            std::lock_guard lock(mutex);
            log << t;
        };
        h.takePrintFile = [this] {
            std::lock_guard lock(mutex);
            return queue.isEmpty() ? QString() : queue.takeFirst();
        };
        h.queuePrintFile = [this](const QString& p) {
            std::lock_guard lock(mutex);
            if (!queue.contains(p)) queue << p;
        };
        h.setRunning = [this](bool r) { running = r; };
        if (!realClock) {
            h.now = [this] { return QDateTime::fromSecsSinceEpoch(clock + pausedMs / 1000); };
            h.waiter = std::make_shared<tamsel::Waiter>([this](int ms) {
                pausedMs += ms;
                if (onPause) onPause();
            });
        }
        h.expandFolder = [](const QString& f) { return f; };
        h.printCounter = [this] { return quota.load(); };
        h.updatePrintCounter = [this](int n) {
            quota = std::max(0, quota.load() - n);
            printedTotal += n;
        };
        thread = std::make_unique<PrintThread>(h, printers, printDevice ? printDevice : device);
        config.print = true;
        config.printWaitForOutputFileTimeout = 0;
        thread->setConfig(config);
    }
    void apply() { thread->setConfig(config); }
    QStringList logLines() {
        std::lock_guard lock(mutex);
        return log;
    }
    void enqueue(const QString& path) {
        std::lock_guard lock(mutex);
        queue << path;
    }
    PrintJobResult print(const QString& path) {
        apply();
        return thread->PrintJob(path);
    }
};

}  // namespace tamsel::hub::printtest
