// The print thread: takes one queued session summary at a time (queued by the upload server, or
// by its own scan of the print folder), checks it, waits until the print image it names is
// complete (its MD5 equals the summary's), picks printer 1, 2 or 3 by the printer id, composes
// the page, prints the copies, lowers the print quota and marks the summary "printed".
//
// How the main dialog uses it:
//   PrintThread::Hooks h;  h.runWorkers = ...; h.setRunning = ...; h.log = ...;
//   h.takePrintFile = [state]{ return state->TakePrintFile(); }; h.queuePrintFile = ...;
//   thread = std::make_unique<PrintThread>(h, printers, std::make_shared<CupsPrintDevice>());
//   thread->setConfig(config);   // whenever the settings change
//   thread->start();  ...  runWorkers = false; thread->join();   // ends within about a second
//
// Summary fields read (root tamsel_systems_photobooth / photo_information): date (the scan
// only), prints, printAsDoubleStrip, printerId, photos / output (the image path relative to the
// summary's folder, attribute md5). Written: output / status "printed" with date and time.
#pragma once

#include "hub/sharing/OrFailure.h"
#include "platform/LogSink.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "common/Waiter.h"

namespace tamsel::hub {

class CHubPrinters;
class PrintDevice;

// The settings the print thread reads.
struct PrintConfig {
    bool print = false;
    bool enableScanningForPrints = false;
    QString printFolder;  // tokens
    int maxAgeForPrintingInHours = 48;
    bool suppressPrintingWhenQuotaUsed = false;
    int printWaitForOutputFileTimeout = 60;
    bool resizeToFit = false;
    bool autoBleed = false;
    bool printCopiesAsSeparateDocs = false;
    bool logPrintStatusInXmlSummaryFile = true;
    QString Printer2Filter;
    QString Printer3Filter;
};

// How a job ended.
enum class PrintJobResult {
    Printed,
    Refused,  // the summary itself cannot be printed (it must change first)
    Failed,   // something outside the summary stopped it (image, quota, printer)
    Stopped,  // the hub is closing
};

class PrintThread {
public:
    struct Hooks {
        std::function<bool()> runWorkers;        // false ends the thread (and a wait for an image)
        std::function<void(bool)> setRunning;    // printThreadRunning
        LogSink log;                             // LogMessage
        std::function<QString()> takePrintFile;  // the oldest queued summary, "" when none
        std::function<void(const QString&)> queuePrintFile;
        std::function<QDateTime()> now;  // local time; default: the clock
        // What the thread waits on between passes and for an image; stopped by join(), woken
        // when a job is queued. Default: a waiter of its own.
        std::shared_ptr<Waiter> waiter;
        std::function<QString(const QString&)> expandFolder;  // default: the hub's tokens
        std::function<int()> printCounter;                    // prints left in the quota; default: the event values
        std::function<void(int)> updatePrintCounter;          // default: UpdatePrintCounter
    };
    PrintThread(Hooks hooks, std::shared_ptr<CHubPrinters> printers, std::shared_ptr<PrintDevice> device);
    ~PrintThread();  // join()

    void setConfig(const PrintConfig& config);
    PrintConfig config() const;

    void start() {
        thread_.start([this] { PrintThreadLoop(); });
    }
    void join() { thread_.join(*h_.waiter); }

    // The thread's body; returns when runWorkers is cleared.
    void PrintThreadLoop();
    // One pass: the folder scan (when on), a pause, then at most one job. False when the
    // thread is to end.
    bool RunPass();
    // Queues each summary below folder that still needs printing.
    void ScanPrintFolder(const QString& folder);
    // Prints one summary.
    PrintJobResult PrintJob(const QString& path);

private:
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    // What the scan last found in a file that it did not queue, while the file stays as it was.
    enum class Verdict { Unreadable, NotPending, Dated };
    struct ScanMemo {
        Stamp stamp;
        Verdict verdict;
        QString date;  // Dated: the session date, too old at the last scan
    };
    // The end of the last job of a summary.
    struct JobMemo {
        Stamp stamp;
        PrintJobResult result;
        qint64 endedAt;  // seconds since 1970
    };
    static Stamp stampOf(const QString& path);
    void scan(const QString& folder, const QString& cutoff, bool ageLimit, int depth);
    void scanFile(const QString& path, const QString& cutoff, bool ageLimit);
    bool pauseUnlessStopped(int ms);
    PrintJobResult runJob(const QString& path, const PrintConfig& cfg);
    // The steps of a job, each giving its result or how the job ends (PrintThread.cpp).
    struct JobEnd;
    struct PrintOrder;
    struct ChosenPrinter;
    OrFailure<PrintOrder, JobEnd> readOrder(const QString& path, const PrintConfig& cfg);
    std::optional<JobEnd> waitForImage(const PrintOrder& order, const PrintConfig& cfg);
    OrFailure<ChosenPrinter, JobEnd> choosePrinter(const QString& printerId, const PrintConfig& cfg);
    OrFailure<int, JobEnd> printCopies(const PrintOrder& order, const PrintConfig& cfg, const ChosenPrinter& printer);
    void log(const QString& text) const;

    Hooks h_;
    std::shared_ptr<CHubPrinters> printers_;
    std::shared_ptr<PrintDevice> device_;
    mutable std::mutex configMutex_;
    PrintConfig config_;
    std::map<QString, ScanMemo> scanMemo_;  // the thread's own
    std::map<QString, JobMemo> jobMemo_;
    WorkerThread thread_;
};

// Seconds a summary whose job failed for an outside reason waits before the scan queues it again.
inline constexpr int kPrintRetrySeconds = 60;

}  // namespace tamsel::hub
