// A private CUPS print server for the printing tests: cupsd runs inside the test's network
// namespace with its own configuration folder, spool and socket (the CUPS_SERVER socket the test
// home names), and its queues hand every job to a small backend that keeps it as a PDF file
// beside a record of the job (id, user, title, copies, options). The server starts on first use
// and stops when the test program ends; a system print server is never asked.
//
//   PrivateCups& cups = PrivateCups::instance();
//   ASSERT_TRUE(cups.running()) << cups.error();
//   cups.addPrinter("Photo", PaperSpec{});          // 4x6 in, 300 dpi, no margins
//   ... print ...
//   QList<CupsJob> jobs = cups.waitForJobs(1);
//   QImage page = renderPdfPage(jobs[0].pdfPath, 300);
#pragma once

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <memory>

class QProcess;

namespace tamsel::test {

struct PaperSpec {
    QString key = QStringLiteral("w288h432");
    QString name = QStringLiteral("4x6");
    double widthPt = 288;
    double heightPt = 432;
    QMarginsF marginsPt;  // unprintable edges
    int dpi = 300;
};

struct CupsJob {
    int id = 0;
    QString user;
    QString title;
    int copies = 0;
    QString options;
    QString printer;  // the queue
    QString pdfPath;
};

class PrivateCups {
public:
    static PrivateCups& instance();
    ~PrivateCups();

    bool running() const { return running_; }
    QString error() const { return error_; }
    QString socketPath() const { return socket_; }

    // A queue whose default paper is paper (Letter is offered too).
    bool addPrinter(const QString& name, const PaperSpec& paper = {}, bool makeDefault = false);
    bool removePrinter(const QString& name);
    // A queue that rejects jobs makes CUPS refuse them.
    bool setAccepting(const QString& name, bool accept);

    // The jobs kept so far, oldest first.
    QList<CupsJob> jobs() const;
    // Waits until at least count jobs are kept (or the time is up), then returns them.
    QList<CupsJob> waitForJobs(int count, int timeoutMs = 20000) const;
    void clearJobs();

    void stop();

private:
    PrivateCups();
    bool start();
    bool admin(const QStringList& arguments, QString* output = nullptr);

    std::unique_ptr<QProcess> cupsd_;
    QString dir_;
    QString socket_;
    QString out_;
    QString error_;
    bool running_ = false;
};

// Page `page` of a PDF rendered at dpi (a null image when it cannot be rendered).
QImage renderPdfPage(const QString& pdfPath, int dpi, int page = 1);
int pdfPageCount(const QString& pdfPath);

}  // namespace tamsel::test
